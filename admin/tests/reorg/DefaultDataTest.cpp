/*
 * Drives DefaultDataImport and the base-record helpers against a temporary database built from a
 * small meta structure. Before each test the fixture writes the structure into a meta directory
 * and runs a reorganisation so the tables exist. It also points BasisDefs at the temporary
 * database, and TearDown clears that pointer. Tests write an XML data file with XmlDataWriter,
 * import it as a check and for real, and read results back with SelectRow. Protocol lines are
 * collected so exact messages can be compared.
 */
#include "admin/reorg/DefaultDataImport.h"
#include "admin/tests/reorg/QStringPrint.h"
#include "admin/tests/reorg/ReorgFixture.h"
#include "framework/core/BasisDefs.h"
#include "framework/formats/XmlDataWriter.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vamo::reorg;
using vamo::exchange::FieldType;
using vamo::exchange::XmlDataWriter;
using vamo::exchange::XmlField;
using vamo::test::ReorgRun;
using vamo::test::TempDatabase;
using vamo::test::TempDir;
using vamo::test::writeMeta;

namespace {

// Domain statements separated by -- lines, then [TABLE.FELDER] sections with NAME=domain lines and
// an [ARTIKEL.INDIZES] section. ARTIKEL's index on NR supplies the key the import matches rows by.
// OHNEKEY has no index and is expected to be rejected for that. BRQDEF, USERTABLE and MENUES are
// the tables the base-record helpers fill.
const char* const structure = R"(CREATE DOMAIN BRQ_LONG AS INTEGER;
--
CREATE DOMAIN BRQ_CHAR20 AS VARCHAR(20);
--
CREATE DOMAIN BRQ_CHAR3 AS CHAR(3);
--
CREATE DOMAIN BRQ_FLOAT AS DOUBLE PRECISION;
--
CREATE DOMAIN BRQ_DATE AS DATE;
--
CREATE DOMAIN BRQ_MEMO AS BLOB SUB_TYPE 1 SEGMENT SIZE 80;
--
[ARTIKEL.FELDER]
NR=BRQ_LONG NOT NULL
TEXT=BRQ_CHAR20
PREIS=BRQ_FLOAT
AENDBED=BRQ_CHAR20
AENDDATUM=BRQ_DATE
--
[ARTIKEL.INDIZES]
ARTIKEL_NR=*,+,NR
--
[OHNEKEY.FELDER]
A=BRQ_LONG
--
[BRQDEF.FELDER]
SATZART=BRQ_CHAR3 NOT NULL
IND1=BRQ_CHAR20
IND2=BRQ_CHAR20
IND3=BRQ_CHAR20
W1=BRQ_CHAR20
W5=BRQ_CHAR20
F1=BRQ_CHAR20
F2=BRQ_CHAR20
F3=BRQ_CHAR20
F4=BRQ_CHAR20
--
[USERTABLE.FELDER]
PROGRAMM=BRQ_CHAR20
BEDIENERNR=BRQ_CHAR20
BEDIENERNAME=BRQ_CHAR20
GRUPPE=BRQ_CHAR20
PASSWORT=BRQ_CHAR20
--
[MENUES.FELDER]
PROGRAMM=BRQ_CHAR20
GRUPPE=BRQ_CHAR20
MENUEMEMO=BRQ_MEMO
--
)";

using Row = std::vector<std::pair<QString, QString>>;

class DefaultData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the reorganisation runs, and reset in TearDown so the shared pointer does not
        // outlive t.
        BasisDefs().Database = &t.db();
        writeMeta(meta, QStringLiteral("basis.meta"), QString::fromUtf8(structure));
        ReorgRun run(t.path(), meta);
        ASSERT_TRUE(run.reorg->Check()) << run.all().toStdString();
        ASSERT_EQ(run.reorg->RunTodo(), 0) << run.all().toStdString();
    }
    void TearDown() override { BasisDefs().Database = nullptr; }

    QString writeXml(const QString& table, const std::vector<XmlField>& fields, const std::vector<Row>& rows)
    {
        // Every call truncates and rewrites the same daten.xml, so each case replaces the previous
        // case's file. That file name also appears in the expected error messages.
        const QString path = QDir(dir.path()).filePath(QStringLiteral("daten.xml"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        XmlDataWriter w(f, BasisDefs().formats());
        // The table definition goes first, so the declared field types and sizes reach the import.
        // The TEXT size, for one, is what values are cut to.
        w.writeTableDef(table, fields);
        w.beginTable(table);
        for (const Row& r : rows)
            w.writeRow(r);
        w.endTable();
        w.finish();
        return path;
    }
    // ARTIKEL's fields without AENDDATUM. With textSize 5 the stamping test expects a longer text
    // cut to five characters.
    static std::vector<XmlField> artikelFields(int textSize = 20)
    {
        return {{QStringLiteral("NR"), FieldType::Integer, 0},
                {QStringLiteral("TEXT"), FieldType::String, textSize},
                {QStringLiteral("PREIS"), FieldType::Float, 0},
                {QStringLiteral("AENDBED"), FieldType::String, 20}};
    }
    // A fresh importer is built per call, with its protocol lines appended to protocol. The tests
    // compare the returned flag against whether the case writes any row, in a check run as well as
    // a real one.
    bool import(const QString& path, bool checkOnly, bool neuanlage = false)
    {
        DefaultDataImport imp(t.db(), [this](const QString& text, int) { protocol << text; });
        imp.neuanlage = neuanlage;
        return imp.importFile(path, checkOnly);
    }
    // Returns <fehlt> when no row with that NR exists, so a missing row stays distinguishable from
    // an empty TEXT.
    QString text(int nr)
    {
        const QVariantList row =
            t.db().SelectRow(QStringLiteral("SELECT TEXT FROM ARTIKEL WHERE NR = :NR"), {{QStringLiteral("NR"), nr}});
        return row.isEmpty() ? QStringLiteral("<fehlt>") : row.value(0).toString();
    }

    TempDatabase t;
    TempDir dir;
    QString meta = QDir(dir.path()).filePath(QStringLiteral("meta"));
    QStringList protocol;
};

TEST_F(DefaultData, ModesDecideInsertAndUpdate)
{
    // Each case gives the BRQMODUS value put into both rows and the expected texts. An empty mode
    // leaves the column out entirely.
    struct Case {
        const char* mode;
        bool neuanlage;
        const char* whenMissing; // the text after the import of a missing row
        const char* whenPresent; // of a row present with the text "alt"
    };
    const Case cases[] = {
        {"I", false, "neu", "alt"},   {"U", false, "<fehlt>", "neu"}, {"IU", false, "neu", "neu"},
        {"", false, "neu", "neu"},    {"M", false, "<fehlt>", "alt"}, {"M", true, "neu", "neu"},
        {"X", false, "<fehlt>", "alt"}, {"i", false, "<fehlt>", "alt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode ") + c.mode + (c.neuanlage ? " during creation" : ""));
        // Every case starts from the same data: row 2 with the text alt and no row 1.
        t.db().ExecuteImmediate(QStringLiteral("DELETE FROM ARTIKEL"));
        t.db().ExecuteImmediate(QStringLiteral("INSERT INTO ARTIKEL (NR, TEXT) VALUES (2, 'alt')"));
        Row missing{{QStringLiteral("NR"), QStringLiteral("1")}, {QStringLiteral("TEXT"), QStringLiteral("neu")}};
        Row present{{QStringLiteral("NR"), QStringLiteral("2")}, {QStringLiteral("TEXT"), QStringLiteral("neu")}};
        if (*c.mode) {
            missing.emplace_back(QStringLiteral("BRQMODUS"), QString::fromLatin1(c.mode));
            present.emplace_back(QStringLiteral("BRQMODUS"), QString::fromLatin1(c.mode));
        }
        const QString path = writeXml(QStringLiteral("ARTIKEL"), artikelFields(), {missing, present});
        // A write is expected exactly when row 1 appears or row 2 changes.
        const bool expectWrite = QLatin1String(c.whenMissing) != QLatin1String("<fehlt>") ||
                                 QLatin1String(c.whenPresent) != QLatin1String("alt");
        EXPECT_EQ(import(path, true, c.neuanlage), expectWrite);
        EXPECT_EQ(text(1), QStringLiteral("<fehlt>")) << "a check writes nothing";
        EXPECT_EQ(text(2), QStringLiteral("alt"));
        EXPECT_EQ(import(path, false, c.neuanlage), expectWrite);
        EXPECT_EQ(text(1), QString::fromLatin1(c.whenMissing));
        EXPECT_EQ(text(2), QString::fromLatin1(c.whenPresent));
    }
}

TEST_F(DefaultData, EqualRowsAreNotUpdatedAndWrittenRowsAreStamped)
{
    // The operator name set here is what a written row's AENDBED is expected to receive.
    BasisDefs().SetValue(QStringLiteral("Bedname"), QStringLiteral("PETRA"));
    t.db().ExecuteImmediate(QStringLiteral("INSERT INTO ARTIKEL (NR, TEXT, PREIS, AENDBED) VALUES (1, 'gleich', 2.5, 'X')"));
    // The lower-case table name still finds ARTIKEL. Row 1 differs from the stored row only by
    // surrounding blanks, a price off by 0.000001 and AENDBED, so it counts as equal and stays
    // unchanged. Row 2 is new, its text is longer than the declared size 5, and its price uses a
    // decimal comma.
    const QString path = writeXml(QStringLiteral("artikel"), artikelFields(5),
                                  {{{QStringLiteral("NR"), QStringLiteral("1")},
                                    {QStringLiteral("TEXT"), QStringLiteral("  gleich  ")},
                                    {QStringLiteral("PREIS"), QStringLiteral("2.500001")},
                                    {QStringLiteral("AENDBED"), QStringLiteral("FILE")}},
                                   {{QStringLiteral("NR"), QStringLiteral("2")},
                                    {QStringLiteral("TEXT"), QStringLiteral("Größenangabe")},
                                    {QStringLiteral("PREIS"), QStringLiteral("1,5")}}});
    EXPECT_TRUE(import(path, false));
    EXPECT_TRUE(protocol.contains(QStringLiteral(" Tabelle ARTIKEL angelegt: 1 Sätze eingefügt und 0 Sätze geändert")))
        << protocol.join('\n').toStdString();
    const QVariantList one = t.db().SelectRow(QStringLiteral("SELECT TEXT, AENDBED FROM ARTIKEL WHERE NR = 1"));
    EXPECT_EQ(one.value(0).toString(), QStringLiteral("gleich"));
    EXPECT_EQ(one.value(1).toString(), QStringLiteral("X")) << "an equal row is left alone";
    const QVariantList two =
        t.db().SelectRow(QStringLiteral("SELECT TEXT, PREIS, AENDBED, AENDDATUM FROM ARTIKEL WHERE NR = 2"));
    EXPECT_EQ(two.value(0).toString(), QStringLiteral("Größe")) << "cut to the file's size";
    EXPECT_DOUBLE_EQ(two.value(1).toDouble(), 1.5);
    EXPECT_EQ(two.value(2).toString(), QStringLiteral("PETRA")) << "AENDBED never comes from the file";
    // AENDDATUM is filled on the written row although the file has no such field.
    EXPECT_TRUE(two.value(3).toDateTime().isValid());
    protocol.clear();
    // Row 2 now matches the file, so nothing is written and import returns false.
    EXPECT_FALSE(import(path, false)) << "a second import finds nothing to do";
}

TEST_F(DefaultData, UnknownTablesMissingKeysAndBrokenFilesAreProtocolledAndSkipped)
{
    struct Case {
        const char* table;
        std::vector<XmlField> fields;
        const char* message;
    };
    // Each case makes import return false and leave exactly one protocol line naming the file. The
    // names here are not tables of the structure, or carry a statement after a semicolon that must
    // not run. OHNEKEY has no unique index, and the ARTIKEL file lacks the key field NR.
    const std::vector<Case> cases = {
        {"GIBTSNICHT", artikelFields(), "   Fehler: Tabelle 'GIBTSNICHT' wurde nicht gefunden. (Datei:daten.xml)"},
        {"RDB$RELATIONS", artikelFields(), "   Fehler: Tabelle 'RDB$RELATIONS' wurde nicht gefunden. (Datei:daten.xml)"},
        {"ARTIKEL; DROP TABLE ARTIKEL", artikelFields(),
         "   Fehler: Tabelle 'ARTIKEL; DROP TABLE ARTIKEL' wurde nicht gefunden. (Datei:daten.xml)"},
        {"OHNEKEY", {{QStringLiteral("A"), FieldType::Integer, 0}},
         "   Fehler: Die Tabelle \"OHNEKEY\" besitzt keinen eindeutigen Index. (Datei:daten.xml)"},
        {"ARTIKEL", {{QStringLiteral("TEXT"), FieldType::String, 20}},
         "   Fehler: IndexFeld 'NR' wurde nicht gefunden. (Datei:daten.xml Tabelle:ARTIKEL)"},
    };
    for (const Case& c : cases) {
        protocol.clear();
        // Every file gets the same row with both NR and A, whatever fields it declares.
        const QString path = writeXml(QString::fromLatin1(c.table), c.fields,
                                      {{{QStringLiteral("NR"), QStringLiteral("1")}, {QStringLiteral("A"), QStringLiteral("1")}}});
        EXPECT_FALSE(import(path, false));
        EXPECT_EQ(protocol, QStringList{QString::fromUtf8(c.message)});
    }
    protocol.clear();
    // A file that does not exist yields one XML error line. After all the cases ARTIKEL still
    // holds no row.
    EXPECT_FALSE(import(QDir(dir.path()).filePath(QStringLiteral("fehlt.xml")), false));
    ASSERT_EQ(protocol.size(), 1);
    EXPECT_TRUE(protocol[0].startsWith(QStringLiteral("   Fehler: XML-Datei '")));
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("SELECT COUNT(*) FROM ARTIKEL")).value(0).toInt(), 0);
}

TEST_F(DefaultData, BaseRecordsKeepThePasswordAndAdvanceTheVersionOnlyAfterACleanRun)
{
    BasisDefs().SetValue(QStringLiteral("ProgName"), QStringLiteral("vamo"));
    BasisDefs().SetValue(QStringLiteral("PROGVERSION"), QStringLiteral("3.1"));
    std::vector<std::pair<QString, int>> lines;
    auto sink = [&](const QString& text, int level) { lines.emplace_back(text, level); };
    BaseRecords r{QStringLiteral("7"), QStringLiteral("Firma"), QString(), QStringLiteral("Weg 1"),
                  QStringLiteral("Ulm"), QStringLiteral("$argon2id$hash"), QStringLiteral("geheim"),
                  QStringLiteral("menu 1"), false};
    // With advanceVersion false no VI row is written, and exactly one line reaches the sink, at
    // level 10.
    ASSERT_TRUE(writeBaseRecords(t.db(), r, sink));
    EXPECT_TRUE(t.db().SelectRow(QStringLiteral("SELECT F1 FROM BRQDEF WHERE SATZART = 'VI'")).isEmpty())
        << "a run with failures leaves the version";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].second, 10);

    r.advanceVersion = true;
    r.name1 = QStringLiteral("Firma neu");
    r.adminPassword = QStringLiteral("anderes");
    r.menuText = QStringLiteral("menu 2");
    // The second run advances the version. The VI row, keyed by the upper-cased program name,
    // takes PROGVERSION. The FA1 row takes the new name1. W5 and USERTABLE's single PASSWORT stay
    // as before although adminPassword changed, and the menu memo keeps the first menu text.
    ASSERT_TRUE(writeBaseRecords(t.db(), r, sink));
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("SELECT F1 FROM BRQDEF WHERE SATZART = 'VI' AND IND1 = 'VAMO'"))
                  .value(0)
                  .toString(),
              QStringLiteral("3.1"));
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("SELECT F1, W5 FROM BRQDEF WHERE SATZART = 'FA1'")),
              (QVariantList{QStringLiteral("Firma neu"), QStringLiteral("geheim")}));
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("SELECT COUNT(*), MAX(PASSWORT), MAX(BEDIENERNAME) FROM USERTABLE")),
              (QVariantList{1, QStringLiteral("$argon2id$hash"), QStringLiteral("Administrator")}));
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("SELECT MENUEMEMO FROM MENUES WHERE PROGRAMM = 'VAMO'")).value(0).toString(),
              QStringLiteral("menu 1"));
}

TEST_F(DefaultData, BaseRecordsAndTheCleanUpLeaveNoNullKeysInBrqdef)
{
    BasisDefs().SetValue(QStringLiteral("ProgName"), QStringLiteral("vamo"));
    BaseRecords r{QStringLiteral("7"), QStringLiteral("Firma"), QString(), QString(), QString(), QStringLiteral("x"),
                  QString(), QString(), true};
    // An empty sink is accepted. The FA1 row must get empty strings, not NULL, in IND1 to IND3.
    ASSERT_TRUE(writeBaseRecords(t.db(), r, {}));
    EXPECT_EQ(countNullKeyRows(t.db()), 0);
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("SELECT COUNT(*) FROM BRQDEF WHERE SATZART = 'FA1' AND IND1 = '' "
                                              "AND IND2 = '' AND IND3 = ''")).value(0).toInt(),
              1);

    // Rows of older writers: a NULL row alone becomes "", one whose "" form exists (or came first) stays.
    for (const char* sql : {"INSERT INTO BRQDEF (SATZART, IND1, F1) VALUES ('TI', 'K_X', 'a')",
                            "INSERT INTO BRQDEF (SATZART, IND1, IND2, IND3, F1) VALUES ('TI', 'K_Y', '', '', 'b')",
                            "INSERT INTO BRQDEF (SATZART, IND1, F1) VALUES ('TI', 'K_Y', 'c')",
                            "INSERT INTO BRQDEF (SATZART, F1) VALUES ('KZU', 'd')",
                            "INSERT INTO BRQDEF (SATZART, F1) VALUES ('KZU', 'e')"})
        t.db().SelectRow(QString::fromLatin1(sql));
    // All inserted rows but the K_Y one with empty strings leave key columns NULL, so 4 of the 5
    // count.
    EXPECT_EQ(countNullKeyRows(t.db()), 4);
    QStringList lines;
    // Two rows are converted: the K_X row and the first of the two KZU rows. The K_Y row with
    // NULLs stays because its empty-string form exists, and the run writes one summary line.
    EXPECT_EQ(clearNullKeys(t.db(), [&](const QString& text, int) { lines << text; }), 2);
    EXPECT_EQ(lines.size(), 1);
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("SELECT IND2, IND3 FROM BRQDEF WHERE F1 = 'a'")),
              (QVariantList{QString(), QString()}));
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("SELECT COUNT(*) FROM BRQDEF WHERE F1 = 'c' AND IND2 IS NULL")).value(0).toInt(), 1);
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("SELECT COUNT(*) FROM BRQDEF WHERE SATZART = 'KZU' AND IND1 = ''")).value(0).toInt(), 1);
}

} // namespace
