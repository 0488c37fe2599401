// The selection plug-in: field types, the conditions built from the entries, the shipped files and the window.
#include <QWidget> // the client-database fixture needs it complete
#include "plugins/selektion/Selection.h"
#include "plugins/selektion/SelectionCatalogue.h"
#include "plugins/selektion/SelectionDialog.h"

#include "framework/core/Codec.h"
#include "tests/DbFixture.h"
#include "tests/TestSupport.h"
#include "tests/client/ClientDb.h"


#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace vamo::selection;

namespace {

// A selection file with one field of each type; each field line reads
// caption;type;default;list;column;operator. "gesperrt" names no column, so it gets a value in the
// reply but never a condition; "art" picks from A|B|C and starts at A.
const char* kKst = R"([Selektion]
Titel=Kostenstellen
Tabelle=KST
[Felder]
name=Bezeichnung;Text;;;BEZEICH1;LIKE
vonnr=Nummer ab;Zahl;;;KSTNR;>=
bis=Eröffnet bis;Datum;;;EROEFDATUM;<=
gesperrt=Gesperrt;JaNein;NEIN
art=Art;Auswahl;A;A|B|C;ABTEILUNG;=
VonPeriode=Von Periode;Periode;;;SELEKTION;STARTING
)";

// Builds a bare field of one type; name and caption are both "F", and `list` matters only to the
// types that choose from it.
SelectionField field(FieldType type, QStringList list = {})
{
    SelectionField f;
    f.name = f.caption = QStringLiteral("F");
    f.type = type;
    f.list = std::move(list);
    return f;
}

} // namespace

// A null `out` means normalisedValue must throw SelectionError. Traced cases: "1.234,50" loses its
// thousands dot to give "1234,50"; "1.2.2026" is padded to "01.02.2026"; "31.02.2026" is no real
// date; "ja" and "True" both become "JA", while "" and "0" become "NEIN"; "D" is not in the list
// {A, B}; an empty number stays empty.
TEST(Fields, EveryTypeTakesItsValuesAndRefusesOthers)
{
    struct Case {
        FieldType type;
        const char* in;
        const char* out; // nullptr: refused
    } cases[] = {
        {FieldType::Text, " a,b ", " a,b "},
        {FieldType::Zahl, "1.234,50", "1234,50"},
        {FieldType::Zahl, "-17", "-17"},
        {FieldType::Zahl, "12a", nullptr},
        {FieldType::Zahl, "1=1", nullptr},
        {FieldType::Datum, "1.2.2026", "01.02.2026"},
        {FieldType::Datum, "31.02.2026", nullptr},
        {FieldType::JaNein, "ja", "JA"},
        {FieldType::JaNein, "True", "JA"},
        {FieldType::JaNein, "", "NEIN"},
        {FieldType::JaNein, "0", "NEIN"},
        {FieldType::Auswahl, "B", "B"},
        {FieldType::Auswahl, "D", nullptr},
        {FieldType::Periode, "03/2026", "03/2026"},
        {FieldType::Zahl, "", ""},
    };
    for (const Case& c : cases) {
        // Every case gets the list {A, B}; only the Auswahl cases read it.
        const SelectionField f = field(c.type, {QStringLiteral("A"), QStringLiteral("B")});
        if (c.out)
            EXPECT_EQ(normalisedValue(f, QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
        else
            EXPECT_THROW(normalisedValue(f, QString::fromUtf8(c.in)), SelectionError) << c.in;
    }
}

TEST(Fields, ConditionsQuoteValuesAsLiteralsOfTheirType)
{
    const SelectionFile file = parseSelectionFile(QString::fromUtf8(kKst));
    const QSet<QString> columns{QStringLiteral("BEZEICH1"), QStringLiteral("KSTNR"), QStringLiteral("EROEFDATUM"),
                                QStringLiteral("ABTEILUNG"), QStringLiteral("SELEKTION")};
    // The values follow the file's field order. An empty name makes `bezeichnung` fall back to the
    // file's title "Kostenstellen".
    const SelectionResult r = evaluate(file, {},
                                       {QStringLiteral("O'Brien*' or '1'='1"), QStringLiteral("1.000,5"),
                                        QStringLiteral("1.1.2026"), QStringLiteral("ja"), QStringLiteral("B"),
                                        QStringLiteral("2026")},
                                       columns);
    // In the LIKE entry each quote is doubled and '*' becomes '%', so the whole entry stays one
    // string literal. "1.000,5" becomes the bare number 1000.5, while the date stays quoted.
    // "gesperrt" adds nothing, STARTING is written STARTING WITH, and conditions are joined by "
    // and ".
    EXPECT_EQ(r.sqlWhere, QStringLiteral("BEZEICH1 LIKE 'O''Brien%'' or ''1''=''1' and KSTNR >= 1000.5 and "
                                         "EROEFDATUM <= '01.01.2026' and ABTEILUNG = 'B' and SELEKTION STARTING WITH '2026'"));
    // The readable condition uses captions instead of columns and keeps the decimal comma. It
    // joins with "und", reads STARTING as "beginnt mit", and keeps the entry unquoted.
    EXPECT_EQ(r.textWhere, QString::fromUtf8("Bezeichnung LIKE O'Brien*' or '1'='1 und Nummer ab >= 1000,5 und "
                                             "Eröffnet bis <= 01.01.2026 und Art = B und Von Periode beginnt mit 2026"));
    EXPECT_EQ(r.bezeichnung, QStringLiteral("Kostenstellen"));
    // The reply is Win-1252 text with CRLF lines: ModalResult, Selektion_Bezeichnung, each field's
    // normalised value in file order, then TextWhere and SQLWhere.
    EXPECT_EQ(r.replyBytes(),
              vamo::codec::toWin1252(QString::fromUtf8(
                  "ModalResult=True\r\nSelektion_Bezeichnung=Kostenstellen\r\nname=O'Brien*' or '1'='1\r\n"
                  "vonnr=1000,5\r\nbis=01.01.2026\r\ngesperrt=JA\r\nart=B\r\nVonPeriode=2026\r\nTextWhere=")) +
                  vamo::codec::toWin1252(r.textWhere) + "\r\nSQLWhere=" + vamo::codec::toWin1252(r.sqlWhere) + "\r\n");
    // Empty entries add no condition.
    EXPECT_EQ(evaluate(file, QStringLiteral("Alle"), {}, columns).sqlWhere, QString());
}

// The catalogue lookup accepts the table name in lower case ("kst") and throws for a table the
// database does not have.
TEST(Fields, ColumnsOutsideTheTablesCatalogueAreRefused)
{
    vamo::test::ClientDb client;
    const vamo::plugin::Params params({QStringLiteral("DatabaseName=") + client.path(),
                                       QStringLiteral("DBUserName=SYSDBA")});
    const std::optional<QSet<QString>> columns = tableColumns(params, QStringLiteral("kst"));
    ASSERT_TRUE(columns);
    EXPECT_TRUE(columns->contains(QStringLiteral("BEZEICH1")));
    EXPECT_THROW(tableColumns(params, QStringLiteral("GIBTESNICHT")), SelectionError);

    // Each of these columns is refused when a catalogue is given. Without one, only the entry
    // containing a space is also checked here, since that is all the plain-name rule is tested
    // for.
    for (const char* column : {"PASSWORT", "KSTNR) or (1=1", "RDB$DB_KEY"}) {
        SelectionFile file = parseSelectionFile(QString::fromUtf8(kKst));
        file.fields[0].column = QString::fromUtf8(column);
        EXPECT_THROW(evaluate(file, {}, {QStringLiteral("x")}, columns), SelectionError) << column;
        // Without a catalogue only plain names pass.
        if (QString::fromUtf8(column).contains(u' ')) {
            EXPECT_THROW(evaluate(file, {}, {QStringLiteral("x")}, std::nullopt), SelectionError) << column;
        }
    }
    // A table name that is not a plain name is refused even with no values and no catalogue.
    SelectionFile file = parseSelectionFile(QString::fromUtf8(kKst));
    file.table = QStringLiteral("KST; drop table KST");
    EXPECT_THROW(evaluate(file, {}, {}, std::nullopt), SelectionError);
}

// Runs only when a test server is configured; otherwise the test is skipped with the reason.
TEST(Fields, TheCatalogueIsReadOverTcpWithTheCallsCredentials)
{
    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    vamo::test::ServerDatabase database(*server);
    database.db().ExecuteImmediate("create table KST (KSTNR integer, BEZEICH1 varchar(40))");
    const vamo::plugin::Params withLogin({QStringLiteral("DatabaseName=") + database.name(),
                                          QStringLiteral("DBUserName=") + server->user,
                                          QStringLiteral("DBpassword=") + server->password});
    // The catalogue holds exactly the two columns the statement above created, upper-cased as the
    // engine stores them.
    const std::optional<QSet<QString>> columns = tableColumns(withLogin, QStringLiteral("kst"));
    ASSERT_TRUE(columns);
    EXPECT_EQ(*columns, (QSet<QString>{QStringLiteral("KSTNR"), QStringLiteral("BEZEICH1")}));
    // Without the login the server refuses: no catalogue, only plain names pass.
    EXPECT_FALSE(tableColumns(vamo::plugin::Params({QStringLiteral("DatabaseName=") + database.name()}),
                              QStringLiteral("kst")));
}

// The shipped files are read from VAMO_SOURCE_DIR as Win-1252. Their field names, in file order,
// must equal the keys listed here, and their defaults must evaluate without a catalogue.
TEST(Files, ShippedSettingsFilesHoldTheReadersKeys)
{
    const QString dir = QString::fromUtf8(qgetenv("VAMO_SOURCE_DIR")) + QStringLiteral("/db/MetaDaten/");
    struct Case {
        const char* file;
        QStringList keys;
    } cases[] = {
        {"VA_MorvaImportEinstellungen.sel", {"koartaussachk", "mitsteuerkonten", "ebwerte"}},
        {"VA_QuilaImportEinstellungen.sel",
         {"vonadressnr", "bisadressnr", "vonkstnr", "biskstnr", "vonktrnr", "bisktrnr", "vonkoartnr", "biskoartnr",
          "kzrechnungen", "kzgutschriften", "kzmaterial", "kzwgralskoart", "kzadressnralskstktr", "kzadressnralskst"}},
        {"VA_ImportEinstellungen.sel", {"VonPeriode", "BisPeriode"}},
    };
    for (const Case& c : cases) {
        QFile f(dir + QString::fromUtf8(c.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file;
        const SelectionFile file = parseSelectionFile(vamo::codec::fromWin1252(f.readAll()));
        QStringList names;
        QStringList values;
        for (const SelectionField& field : file.fields) {
            names.append(field.name);
            values.append(field.defaultValue);
        }
        EXPECT_EQ(names, c.keys) << c.file;
        EXPECT_FALSE(file.title.isEmpty());
        EXPECT_NO_THROW(evaluate(file, {}, values, std::nullopt)) << c.file;
    }
}

// One identical file is written both inside the client folder (MandPfad) and outside it.
TEST(Files, TheFileMustLieInTheClientFolder)
{
    vamo::test::TempDir client, elsewhere;
    const QByteArray text = "[Selektion]\r\nTitel=T\r\n[Felder]\r\na=A;Text\r\n";
    client.write(QStringLiteral("VA_Test.sel"), text);
    elsewhere.write(QStringLiteral("VA_Test.sel"), text);
    const auto read = [&](const QString& path) {
        return readSelectionFile(vamo::plugin::Params({QStringLiteral("Selektion=") + path,
                                                       QStringLiteral("MandPfad=") + client.path()}));
    };
    EXPECT_EQ(read(client.file(QStringLiteral("VA_Test.sel"))).title, QStringLiteral("T"));
    EXPECT_THROW(read(elsewhere.file(QStringLiteral("VA_Test.sel"))), SelectionError);
    // A path that starts in the client folder but climbs out through "/../" into the other folder
    // is refused like the direct outside path.
    EXPECT_THROW(read(client.path() + QStringLiteral("/../") + QDir(elsewhere.path()).dirName() +
                      QStringLiteral("/VA_Test.sel")),
                 SelectionError);
}

TEST(Window, EditsFollowTheTypesAndTheCallsValues)
{
    SelectionFile file = parseSelectionFile(QString::fromUtf8(kKst));
    // A call value sets the field's current entry; "<name>.Liste" supplies the choices, here three
    // periods with 02/2026 selected.
    applyCallValues(file, vamo::plugin::Params({QStringLiteral("VonPeriode=02/2026"),
                                                QStringLiteral("VonPeriode.Liste=01/2026;02/2026;03/2026")}));
    SelectionDialog dlg(file, [&](const QString& name, const QStringList& values) {
        return evaluate(file, name, values, std::nullopt);
    });
    // There is one editor per field in file order. Text gives a line edit, JaNein a check box,
    // Auswahl a fixed combo box and Periode a combo box filled from the call's list.
    ASSERT_EQ(dlg.editors().size(), 6);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(dlg.editors()[0]));
    auto* gesperrt = qobject_cast<QCheckBox*>(dlg.editors()[3]);
    auto* art = qobject_cast<QComboBox*>(dlg.editors()[4]);
    auto* periode = qobject_cast<QComboBox*>(dlg.editors()[5]);
    ASSERT_TRUE(gesperrt && art && periode);
    EXPECT_FALSE(art->isEditable());
    EXPECT_EQ(periode->count(), 3);
    EXPECT_EQ(periode->currentText(), QStringLiteral("02/2026"));

    // "zwölf" is no number, so takeValues fails and the error names the field's caption.
    qobject_cast<QLineEdit*>(dlg.editors()[1])->setText(QStringLiteral("zwölf"));
    EXPECT_FALSE(dlg.takeValues());
    EXPECT_TRUE(dlg.lastError().contains(QStringLiteral("Nummer ab")));
    qobject_cast<QLineEdit*>(dlg.editors()[1])->setText(QStringLiteral("12"));
    gesperrt->setChecked(true);
    dlg.bezeichnung()->setText(QStringLiteral("Meine Auswahl"));
    ASSERT_TRUE(dlg.takeValues());
    EXPECT_EQ(dlg.result().bezeichnung, QStringLiteral("Meine Auswahl"));
    EXPECT_EQ(dlg.result().values[3].second, QStringLiteral("JA"));
    // Empty entries add nothing and "gesperrt" has no column. Only "art" at its default A and the
    // period from the call remain beside the number 12.
    EXPECT_EQ(dlg.result().sqlWhere, QStringLiteral("KSTNR >= 12 and ABTEILUNG = 'A' and SELEKTION STARTING WITH '02/2026'"));
}
