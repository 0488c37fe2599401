/*
 * Checks TImportExport against a temporary database whose K_BUCH table holds five rows. It covers
 * export by SQL or table name, with the format chosen by file extension, and the refusal of
 * statements that are no select. It also covers export inside the caller's transaction, round
 * trips back into a TMemTable, the XML and CSV import forms, and whether messages land in Log() or
 * go through the message seam. The fixture fills the table in SetUp and offers tableTexts and
 * dataSetTexts, so that database rows and an imported data set can be compared as the same lists
 * of texts. Tests without the fixture use a TempDir and a default-constructed TImportExport.
 */
#include "framework/core/MessageDialog.h"
#include "framework/data/FieldValues.h"
#include "framework/data/MemTable.h"
#include "framework/db/TsDatabase.h"
#include "framework/formats/DataSetXml.h"
#include "framework/formats/ImportExport.h"
#include "tests/DbFixture.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using namespace vamo::exchange;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file simply
// compares unequal to the expected bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Plants a file with known content before an export that is expected to leave it untouched.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// A table shaped like the cost postings, with a handful of rows.
class ImportExportDb : public ::testing::Test {
protected:
    // Creates K_BUCH with 23 columns and inserts five rows, each in its own committed transaction;
    // only 11 columns get values, and the other 12 stay NULL in every row.
    void SetUp() override
    {
        db().ExecuteImmediate(QStringLiteral(
            "create table K_BUCH (UEBERJRNR integer, JOURNALNR integer not null, HERKUNFT varchar(2), BUDATUM date, "
            "MONAT integer, KTNR varchar(13), KSTNR double precision, KTRNR varchar(12), KOARTNR double precision, "
            "GKTNR varchar(13), VERRECHNR integer, KZSH varchar(1), BTRFIXVAR varchar(1), BETRAG double precision, "
            "BELEGNR varchar(20), BELEGART varchar(2), BELEGTYP varchar(10), BUTEXT varchar(30), "
            "GEGENKTO double precision, IMPORTNR smallint, MORVAPERIODE smallint, AENDBED varchar(5), "
            "AENDDATUM date)"));
        // The five BUTEXT values exercise escaping in CSV and XML: an embedded double quote,
        // non-ASCII letters with the euro sign, the CSV separator, an empty text and a CR LF
        // break; the longest, Miete "Halle", has 13 characters.
        const char* texts[] = {"Miete \"Halle\"", "Größe €", "a;b", "", "Zeile\r\nzwei"};
        for (int i = 1; i <= 5; ++i) {
            TsTransaction tr(db());
            TsStatement st(db(), QStringLiteral(
                "insert into K_BUCH (UEBERJRNR, JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, BETRAG, BUTEXT, "
                "IMPORTNR, AENDDATUM) values (0, :J, 'M', :D, 202501, :K, 4711, :B, :T, :I, :AD)"));
            // Row i gets JOURNALNR i and BUDATUM 2025-01-i; KTNR is K followed by 100*i, so row 5
            // holds K500, the longest KTNR at four characters.
            st.SetParam(QStringLiteral("J"), i);
            st.SetParam(QStringLiteral("D"), QDateTime(QDate(2025, 1, i), QTime(0, 0)));
            st.SetParam(QStringLiteral("K"), QStringLiteral("K%1").arg(100 * i));
            // BETRAG = i * 10.25 - 30: -19.75 for row 1 and 21.25 for row 5, so amounts are
            // negative and positive with two decimals.
            st.SetParam(QStringLiteral("B"), i * 10.25 - 30);
            st.SetParam(QStringLiteral("T"), QString::fromUtf8(texts[i - 1]));
            // Only row 3 stores NULL in IMPORTNR, so the round trip also carries a missing number
            // between filled ones.
            st.SetParam(QStringLiteral("I"), i == 3 ? QVariant() : QVariant(i));
            // The same timestamp with a nonzero time in every row checks that date-time columns
            // keep their time part.
            st.SetParam(QStringLiteral("AD"), QDateTime(QDate(2025, 2, 1), QTime(13, 45, 10)));
            st.Execute(tr);
            tr.Commit();
        }
    }
    TsDatabase& db() { return temp_.db(); }
    // Path of a file inside the fixture's temporary folder; exports and imports write only there.
    QString file(const char* name) const { return temp_.folder() + QLatin1Char('/') + QLatin1String(name); }

    // The rows of the table as texts, in journal order.
    std::vector<QStringList> tableTexts()
    {
        std::vector<QStringList> rows;
        TsTransaction tr(db());
        TsStatement st(db(), QStringLiteral("select * from K_BUCH order by JOURNALNR"));
        st.Execute(tr);
        while (st.Next()) {
            QStringList row;
            for (int c = 0; c < st.ColumnCount(); ++c) {
                const QVariant v = st.Value(c);
                // QDateTime values get dateTimeText and everything else variantText; the
                // round-trip test compares these texts with AsString() of the imported fields, so
                // both formattings must agree.
                row << (v.metaType().id() == QMetaType::QDateTime ? vamo::data::dateTimeText(v.toDateTime())
                                                                  : vamo::data::variantText(v));
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Walks the data set from First to Eof, collecting AsString() of every field per row; the
    // cursor is left at Eof afterwards.
    static std::vector<QStringList> dataSetTexts(TDataSet& ds)
    {
        std::vector<QStringList> rows;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList row;
            for (int i = 0; i < ds.FieldCount(); ++i)
                row << ds.Fields(i)->AsString();
            rows.push_back(row);
        }
        return rows;
    }

    // Owns the temporary database and folder that db() and file() hand out.
    vamo::test::TempDatabase temp_;
};

TEST_F(ImportExportDb, ExportChoosesTheFormatByExtension)
{
    TImportExport ie(&db());
    const QString sql = QStringLiteral("select JOURNALNR, BUTEXT from K_BUCH order by JOURNALNR");
    // The last argument decides whether XML carries field definitions: with false a.xml has no
    // METADATEN, with true b.XML describes BUTEXT as VARCHAR of size 30.
    EXPECT_EQ(ie.ExportSQL(sql, file("a.xml"), QStringLiteral("Buchungen"), false), 5);
    EXPECT_EQ(ie.ExportSQL(sql, file("b.XML"), QStringLiteral("Buchungen"), true), 5);
    EXPECT_EQ(ie.ExportSQL(sql, file("c.csv"), QString(), false), 5);
    // Extensions are matched regardless of case; .TXT is no known format, so the export returns 0,
    // writes no file and adds no log line.
    EXPECT_EQ(ie.ExportSQL(sql, file("d.TXT"), QString(), false), 0);
    EXPECT_TRUE(readAll(file("a.xml")).startsWith("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<BRQDATEN>"));
    EXPECT_FALSE(readAll(file("a.xml")).contains("METADATEN"));
    EXPECT_TRUE(readAll(file("b.XML")).contains("<FIELD NAME=\"BUTEXT\" TYPE=\"VARCHAR\" SIZE=\"30\"/>"));
    // CSV starts with a header of column names joined by semicolons, lines end in CR LF, and a
    // quote inside a quoted value is doubled.
    EXPECT_TRUE(readAll(file("c.csv")).startsWith("JOURNALNR;BUTEXT\r\n1;\"Miete \"\"Halle\"\"\"\r\n"));
    EXPECT_FALSE(QFile::exists(file("d.TXT")));
    EXPECT_TRUE(ie.Log().isEmpty());
    // Nothing else lies in the folder: the temporary files were renamed.
    EXPECT_EQ(QDir(temp_.folder()).entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML"),
                                              QStringLiteral("*.csv")}, QDir::Files).size(), 3);
}

TEST_F(ImportExportDb, EmptyExportLeavesAnExistingFile)
{
    TImportExport ie(&db());
    for (const char* name : {"keep.csv", "keep.xml"}) {
        writeAll(file(name), "old content\r\n");
        // The select matches no row (MONAT is always 202501), so for both formats the export
        // returns 0 and the old bytes stay.
        EXPECT_EQ(ie.ExportSQL(QStringLiteral("select * from K_BUCH where MONAT = 0"), file(name), {}, true), 0);
        EXPECT_EQ(readAll(file(name)), "old content\r\n");
    }
    // Each refused empty export adds one log line, hence two equal lines after the loop.
    EXPECT_EQ(ie.Log(), QStringList(2, QStringLiteral("Leere Datenmenge nicht exportiert!")));
}

TEST_F(ImportExportDb, ExportRefusesWhatIsNoSelectOrNoTable)
{
    TImportExport ie(&db());
    // A delete passed as SQL, a table name with an appended statement and an unknown table all
    // throw EDatabaseError; the count after them proves nothing was deleted.
    EXPECT_THROW(ie.ExportSQL(QStringLiteral("delete from K_BUCH"), file("x.xml"), {}, false), EDatabaseError);
    EXPECT_THROW(ie.ExportTable(QStringLiteral("K_BUCH; delete from K_BUCH"), file("x.xml"), false), EDatabaseError);
    EXPECT_THROW(ie.ExportTable(QStringLiteral("NO_SUCH_TABLE"), file("x.xml"), false), EDatabaseError);
    EXPECT_EQ(db().SelectRow(QStringLiteral("select count(*) from K_BUCH")).value(0).toInt(), 5);
    // The lower-case table name k_buch still finds K_BUCH.
    EXPECT_EQ(ie.ExportTable(QStringLiteral("k_buch"), file("t.csv"), false), 5);
}

TEST_F(ImportExportDb, ExportInsideTheCallersTransaction)
{
    TImportExport ie(&db());
    // The export runs inside this snapshot transaction with :N = 3; the test then deletes through
    // the same transaction and commits, so the export must leave it open and usable.
    TsTransaction tr(db(), {TsIsolation::Snapshot, true, true, false});
    const qint64 rows = ie.ExportSQL(tr, QStringLiteral("select * from K_BUCH where JOURNALNR <= :N"),
                                     {{QStringLiteral("N"), 3}}, file("tr.xml"), QStringLiteral("Buchungen"), true);
    EXPECT_EQ(rows, 3);
    TsStatement del(db(), QStringLiteral("delete from K_BUCH where JOURNALNR <= 3"));
    del.Execute(tr);
    tr.Commit();
    EXPECT_EQ(db().SelectRow(QStringLiteral("select count(*) from K_BUCH")).value(0).toInt(), 2);
}

// The table exported to CSV and to XML reads back with the same values.
TEST_F(ImportExportDb, RoundTripThroughCsvAndXml)
{
    // Expected texts are read from the database before anything is exported.
    const auto expected = tableTexts();
    TImportExport ie(&db());
    for (const char* name : {"rt.csv", "rt.xml"}) {
        SCOPED_TRACE(name);
        // For each format the five rows must come back in a fresh TMemTable with all 23 columns
        // and equal texts, and the mapping table must hold one record per column.
        ASSERT_EQ(ie.ExportTable(QStringLiteral("K_BUCH"), file(name), true), 5);
        TMemTable target;
        // The import function is picked from the file name here, by the test itself.
        if (QString::fromLatin1(name).endsWith(QLatin1String("csv")))
            ASSERT_TRUE(ie.ImportCSV(file(name), target));
        else
            ASSERT_TRUE(ie.ImportXML(file(name), target, QString()));
        ASSERT_EQ(target.FieldCount(), 23);
        auto got = dataSetTexts(target);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t r = 0; r < got.size(); ++r)
            EXPECT_EQ(got[r], expected[r]) << "row " << r;
        EXPECT_EQ(ie.MappingTable().RecordCount(), 23);
    }
}

TEST_F(ImportExportDb, XmlReadBackGivesTextColumnsAsWideAsTheirValues)
{
    TImportExport ie(&db());
    ASSERT_EQ(ie.ExportSQL(QStringLiteral("select JOURNALNR, KTNR, BUTEXT, BELEGNR from K_BUCH"), file("w.xml"),
                           QStringLiteral("Buchungen"), true), 5);
    TMemTable target;
    ASSERT_TRUE(ie.ImportXML(file("w.xml"), target, QString()));
    ASSERT_EQ(target.FieldCount(), 4);
    // Every column comes back as ftString, even JOURNALNR, and each width is the longest value
    // read: 1 for JOURNALNR (1 to 5), 4 for KTNR, 13 for BUTEXT, and 0 for BELEGNR, which is NULL
    // in every row.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(target.Fields(i)->DataType(), ftString);
    EXPECT_EQ(target.Fields(0)->Size(), 1);
    EXPECT_EQ(target.Fields(1)->Size(), 4);                               // "K500"
    EXPECT_EQ(target.Fields(2)->Size(), 13);                              // Miete "Halle"
    EXPECT_EQ(target.Fields(3)->Size(), 0);                               // never a value
    // The mapping table follows column order: its first record's Quelle is JOURNALNR, and its
    // last, for the never-filled BELEGNR, has autolen 0.
    ie.MappingTable().First();
    EXPECT_EQ(ie.MappingTable().FieldByName(QStringLiteral("Quelle")).AsString(), QStringLiteral("JOURNALNR"));
    ie.MappingTable().Last();
    EXPECT_EQ(ie.MappingTable().FieldByName(QStringLiteral("autolen")).AsInteger(), 0);
}

TEST(ImportExport, XmlFormsAndTables)
{
    vamo::test::TempDir dir;
    TImportExport ie;
    TMemTable target;
    // BRQSQL: three rows of KTNR and BETRAG.
    const QString sql = dir.write(QStringLiteral("s.xml"),
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<BRQSQL>"
        "<BRQDATEN><KTNR>K100</KTNR><BETRAG>12,50</BETRAG></BRQDATEN>"
        "<BRQDATEN><KTNR>K2</KTNR><BETRAG>1000,00</BETRAG></BRQDATEN>"
        "<BRQDATEN><KTNR>T\xE4</KTNR><BETRAG>-1</BETRAG></BRQDATEN></BRQSQL>");
    // BRQSQL form: one BRQDATEN element per row, child elements as fields; the widths follow the
    // longest text, 4 from K100 and 7 from 1000,00.
    ASSERT_TRUE(ie.ImportXML(sql, target, QString()));
    ASSERT_EQ(target.RecordCount(), 3);
    ASSERT_EQ(target.FieldCount(), 2);
    EXPECT_EQ(target.Fields(0)->Size(), 4);
    EXPECT_EQ(target.Fields(1)->Size(), 7);
    target.Last();
    // The non-ASCII byte of the third KTNR is decoded with the windows-1252 encoding named in the
    // declaration.
    EXPECT_EQ(target.Fields(0)->AsString(), QStringLiteral("Tä"));

    // Two tables in DATEN: the second wins; with a table name, the rows of that element.
    const QString two = dir.write(QStringLiteral("t.xml"),
        "<BRQDATEN><DATEN><Table TableName=\"A\"><ROW X=\"1\"/></Table>"
        "<Table TableName=\"B\"><ROW Y=\"22\"/><ROW Y=\"3\" Z=\"q\"/></Table></DATEN>"
        "<EXTRA><R P=\"v\"/></EXTRA></BRQDATEN>");
    ASSERT_TRUE(ie.ImportXML(two, target, QString()));
    EXPECT_EQ(target.RecordCount(), 2);
    EXPECT_EQ(target.Fields(0)->FieldName(), QStringLiteral("Y"));
    // The name extra finds the EXTRA element written in capitals, and its single R row gives field
    // P.
    ASSERT_TRUE(ie.ImportXML(two, target, QStringLiteral("extra")));
    EXPECT_EQ(target.RecordCount(), 1);
    EXPECT_EQ(target.Fields(0)->FieldName(), QStringLiteral("P"));

    // Neither form: no message, the target unchanged, true.
    const QString other = dir.write(QStringLiteral("o.xml"), "<OTHER><ROW A=\"1\"/></OTHER>");
    EXPECT_TRUE(ie.ImportXML(other, target, QString()));
    // Field P from the previous import shows the target kept its old structure.
    EXPECT_EQ(target.Fields(0)->FieldName(), QStringLiteral("P"));
    EXPECT_TRUE(ie.Log().isEmpty());

    // A file that is no XML: reported, nothing read, false.
    const QString broken = dir.write(QStringLiteral("b.xml"), "<BRQDATEN><DATEN>");
    EXPECT_FALSE(ie.ImportXML(broken, target, QString()));
    // The log holds just this one line, so none of the earlier imports in this test logged
    // anything.
    EXPECT_EQ(ie.Log(), QStringList{QStringLiteral("Fehler: XML-Datei '%1' kann nicht geöffnet werden.").arg(broken)});
}

TEST(ImportExport, CsvImportsStartWithAnEmptyMapping)
{
    vamo::test::TempDir dir;
    TImportExport ie;
    TMemTable target;
    ASSERT_TRUE(ie.ImportCSV(dir.write(QStringLiteral("a.csv"), "A;B;C\r\n1;2;3\r\n"), target));
    // One mapping record per CSV column: A, B and C.
    EXPECT_EQ(ie.MappingTable().RecordCount(), 3);
    ASSERT_TRUE(ie.ImportCSV(dir.write(QStringLiteral("b.csv"), "X;Y\r\n\"long value\";2\r\n"), target));
    // The second import rebuilds the mapping for X and Y instead of appending to the three earlier
    // records.
    EXPECT_EQ(ie.MappingTable().RecordCount(), 2);
    ie.MappingTable().First();
    EXPECT_EQ(ie.MappingTable().FieldByName(QStringLiteral("Quelle")).AsString(), QStringLiteral("X"));
    // autolen 10 is the length of "long value", the only value in column X.
    EXPECT_EQ(ie.MappingTable().FieldByName(QStringLiteral("autolen")).AsInteger(), 10);

    // The header line only: a CSV file without data rows, told so; the mapping from the target's existing
    // definitions. An empty file is no CSV file.
    const QString one = dir.write(QStringLiteral("one.csv"), "P;Q;R\r\n");
    // With only the header line the mapping has 2 records, from X and Y still defined in the
    // target, not 3 from P, Q and R.
    ASSERT_TRUE(ie.ImportCSV(one, target));
    EXPECT_EQ(ie.MappingTable().RecordCount(), 2);
    EXPECT_EQ(ie.Log(), QStringList{QStringLiteral("Die Datei \"%1\" enthält nur die Kopfzeile, keine Datenzeilen.").arg(one)});
    const QString none = dir.write(QStringLiteral("none.csv"), "");
    ie.ImportCSV(none, target);
    // The empty file's message is the second log entry, after the header-only one.
    EXPECT_EQ(ie.Log().value(1), QStringLiteral("Die Datei \"%1\" ist keine CSV Datei.").arg(none));
}

TEST(ImportExport, LogModeAgainstDialogMode)
{
    std::vector<MessageRequest> shown;
    // The seam replaces the dialog: it records every request and answers mrOk, so nothing waits
    // for a user.
    setMessageSeam([&](const MessageRequest& r) {
        shown.push_back(r);
        return int(mrOk);
    });
    vamo::test::TempDir dir;
    TImportExport ie;
    TMemTable empty;
    empty.FieldDefs().Add(QStringLiteral("A"), ftString, 5);
    empty.CreateTable();
    empty.Open();
    const QString one = dir.write(QStringLiteral("one.csv"), "A\r\n");
    // An empty data set and a header-only CSV give one message each; in the default log mode both
    // go to Log() and none to the seam.
    ie.ExportDataSet(empty, dir.file(QStringLiteral("e.csv")), {}, false);
    ie.ImportCSV(one, empty);
    EXPECT_EQ(ie.Log().size(), 2);
    EXPECT_TRUE(shown.empty());

    // With LogMode false the same two calls plus a malformed XML read from a buffer reach the seam
    // as three dialogs, each with its own key and caption, while Log() keeps only the two earlier
    // lines.
    ie.LogMode = false;
    ie.ExportDataSet(empty, dir.file(QStringLiteral("e.csv")), {}, false);
    ie.ImportCSV(one, empty);
    QBuffer bad;
    bad.setData("<BRQDATEN><DATEN><Table><ROW A=\"1\"/>");
    bad.open(QIODevice::ReadOnly);
    EXPECT_FALSE(ie.ImportDatenXml(bad, empty, QString()));
    // The seam is reset before the assertions, so a failing ASSERT cannot leave installed a lambda
    // that refers to this test's local vector.
    setMessageSeam(nullptr);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].key, QStringLiteral("SIMPEXP_183"));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Datenexport"));
    EXPECT_EQ(shown[0].style.kind, MessageKind::Warning);
    EXPECT_EQ(shown[1].key, QStringLiteral("KIMPEXP1002"));
    EXPECT_EQ(shown[1].caption, QStringLiteral("Datei Erkennung"));
    EXPECT_EQ(shown[1].text, QStringLiteral("Die Datei \"%1\" enthält nur die Kopfzeile, keine Datenzeilen.").arg(one));
    EXPECT_EQ(shown[2].key, QStringLiteral("KIMPEXP480"));
    EXPECT_TRUE(shown[2].text.startsWith(QStringLiteral("Fehler: XML-Datei")));
    EXPECT_EQ(ie.Log().size(), 2);
}

} // namespace
