// The readers of the sibling products' databases through the import data module, on fixture databases.
#include "../import/ImportClient.h"
#include "SiblingDb.h"

#include "exchange/import/ImportKinds.h"
#include "exchange/import/Mapping.h"
#include "framework/core/MessageDialog.h"
#include "tests/DbFixture.h"

#include <gtest/gtest.h>

using namespace vamo::exchange::import;
using vamo::exchange::test::ImportClient;
using vamo::exchange::test::SiblingDb;
using vamo::exchange::test::SiblingKind;
using vamo::exchange::test::SiblingVariant;

namespace {

// Expected text of every read failure. %1 takes the source path and %2 takes the product's failure
// text. Most tests compare only a prefix of the message, because an engine reason can follow it.
const QString kReadError = QStringLiteral("Fehler: Beim Einlesen von '%1'. \n%2");

class SiblingReaderDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        c.dm.LogMode = true;
        // The lambda captures this rather than a copy. When a test reassigns fiscalYear, the next
        // ReadSource sees the new start month without SetUp running again.
        c.dm.fiscalYear = [this] { return fiscalYear; };
    }

    // A "K" definition of the kind on the database with the settings text; it becomes the current definition.
    void define(const QString& kind, const QString& path, const QString& settings = {})
    {
        // Deletes earlier definitions first, so calling define several times in one test does not
        // leave older rows in K_IMPORT next to the new one.
        c.client.exec(QStringLiteral("delete from K_IMPORT"));
        c.definition("K", 1, "K_BUCH", kind.toUtf8().constData(), path, {{"Kst", "Kst"}},
                     {{QStringLiteral("EINSTELLUNGEN"), settings}});
        // Opening the "K" definitions after writing them lets the next read use this definition's
        // settings text.
        c.dm.OpenDefinitions(QStringLiteral("K"));
    }

    // from and to are period numbers of the form yyyymm, e.g. 202401 to 202412, and 0 stands for
    // no period as the tests use it. The result lands in TA_W1, and the return value is true only
    // when the read succeeded.
    bool read(const QString& kind, const QString& path, int from, int to)
    {
        // Clears the log first, so the assertions after a read see only the lines written by that
        // read.
        c.dm.Log.clear();
        return c.dm.ReadSource(kind, path, QString(), c.dm.TA_W1, from, to);
    }

    // The target's rows as texts of the named fields joined by "|".
    QStringList rows(const QStringList& fields)
    {
        QStringList out;
        TMemTable& t = c.dm.TA_W1;
        // After a failed read the target can be inactive; an empty list is returned then, instead
        // of walking fields that do not exist.
        if (!t.Active())
            return out;
        // Moves the table's cursor, so after this call the cursor stands at Eof.
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList values;
            for (const QString& f : fields)
                values << t.FieldByName(f).AsString();
            out << values.join(u'|');
        }
        return out;
    }

    QString echo(const char* field)
    {
        const QStringList all = rows({QString::fromLatin1(field)});
        return all.isEmpty() ? QStringLiteral("<none>") : all.last();
    }

    ImportClient c;
    // A fiscal year that starts in January 2024. Tests that need another start month overwrite
    // this member before reading.
    vamo::ktools::FiscalYearSettings fiscalYear = vamo::ktools::FiscalYearSettings::forStart(2024, 1);
};

TEST_F(SiblingReaderDb, FinancialVersionsAndTheirTexts)
{
    struct Case {
        const char* version; // nullptr: no row
        const char* failure; // nullptr: read
    };
    const Case cases[] = {
        {"6.4", "Mit dieser Morvaversion können Sie keinen direkten Abgleich durchführen!"},
        {"6.5", nullptr},
        {"7.0", nullptr},
        {"10.0", "Mit dieser Morvaversion können Sie keinen direkten Abgleich durchführen!"},
        {nullptr, "Keine Morva-Datenbank!"},
    };
    for (const Case& k : cases) {
        SiblingDb sibling(SiblingKind::Morva, k.version ? QString::fromLatin1(k.version) : QString());
        sibling.release();
        define(kKindMorva, sibling.path());
        const bool ok = read(kKindMorva, sibling.path(), 202401, 202412);
        // Prints the version, or "none", to say which case failed.
        EXPECT_EQ(ok, k.failure == nullptr) << (k.version ? k.version : "none");
        if (k.failure)
            EXPECT_EQ(c.dm.Log, QStringList{kReadError.arg(sibling.path(), QString::fromUtf8(k.failure))})
                << (k.version ? k.version : "none");
        else
            EXPECT_EQ(c.dm.TA_W1.RecordCount(), 3) << k.version;
        // Holds after a successful read as well as after a refused one.
        EXPECT_FALSE(c.dm.FIB_Import.Connected()) << "the financial reader always closes";
    }
}

// Reads one fixture database three times, each with its own fiscal year and settings. It then
// checks the rows, the mapping and the field definitions left by the last read.
TEST_F(SiblingReaderDb, FinancialRowsMappingAndArguments)
{
    SiblingDb sibling(SiblingKind::Morva, QStringLiteral("6.5.3"));
    sibling.release();
    struct Case {
        const char* what;
        int startMonth;
        int from, to;
        const char* settings;
        const char* echo;
    };
    const Case cases[] = {
        {"January year", 1, 202402, 202404, "", "2024|2|4|0|0|0"},
        {"April year", 4, 202404, 202503, "koartaussachk=Ja,ebwerte=W", "2024|1|12|1|0|1"},
        {"without periods", 1, 0, 0, "mitsteuerkonten=T", "0|0|0|0|1|0"},
    };
    for (const Case& k : cases) {
        // With an April start, periods 202404 to 202503 become months 1 to 12 of one fiscal year.
        // The second case's echo shows exactly this: "2024|1|12".
        fiscalYear = vamo::ktools::FiscalYearSettings::forStart(2024, k.startMonth);
        define(kKindMorva, sibling.path(), QString::fromLatin1(k.settings));
        // ASSERT stops the test at the first failed read and prints the whole log.
        ASSERT_TRUE(read(kKindMorva, sibling.path(), k.from, k.to)) << k.what << c.dm.Log.join(u'\n').toStdString();
        // Flags given as "Ja", "W" or "T" arrive as 1 in the echoed arguments, and absent flags
        // arrive as 0. With both periods at 0, year and months arrive as 0.
        EXPECT_EQ(echo("BUCHTEXT"), QString::fromLatin1(k.echo)) << k.what;
    }
    // The table still holds the last case's read. Only its first two rows are compared. An empty
    // cost centre or cost unit shows as an empty field, and the amount is shown with a decimal
    // comma.
    EXPECT_EQ(rows({"Kst", "Ktr", "KontierExt", "Koart", "Belegnr", "Buchdatum", "Buchtext", "BuchSeite", "Buchbetrag",
                    "GegenKonto", "Periode"})
                  .mid(0, 2),
              (QStringList{"100||K|4711|B1|15.01.2024|Miete Januar|S|100,5|1200|1",
                           "|A1|T|4711|B2|10.02.2024|Gutschrift|H|20|1200|2"}));
    // Mapping rows: source, width (the column's size, else the default), target, in the order of the mapping.
    QStringList mapping;
    // Buchtext has width 60 here, while the default width in the mapping rules is 20. This matches
    // defs[8].Size below, so the column's size wins over the default.
    for (const MappingRow& r : mappingRows(c.dm.TA_Zuord))
        mapping << QStringLiteral("%1 %2 %3").arg(r.quelle).arg(r.autolen).arg(r.ziel);
    EXPECT_EQ(mapping, (QStringList{"Kst 12 Kst", "Ktr 12 Ktr", "GegenKst 12 GegenKst", "GegenKtr 12 GegenKtr",
                                    "KontierExt 3 KontierSL", "Koart 7 Kostenart", "Belegnr 20 Belegnummer",
                                    "Buchdatum 10 Belegdatum", "Buchtext 60 Buchungstext", "BuchSeite 1 SollHaben",
                                    "Buchbetrag 12 Betrag", "GegenKonto 7 GegenKonto", "Periode 2 Buchungsperiode"}));
    const TFieldDefs& defs = c.dm.TA_W1.FieldDefs();
    // The target has as many fields as the mapping has rows, 13, in the same order.
    ASSERT_EQ(defs.Count(), 13);
    EXPECT_EQ(defs[0].Name, QStringLiteral("Kst"));
    EXPECT_EQ(defs[0].DataType, ftString);
    EXPECT_EQ(defs[0].Size, 12);
    EXPECT_EQ(defs[5].DataType, ftFloat);
    EXPECT_EQ(defs[7].DataType, ftDateTime);
    EXPECT_EQ(defs[8].Size, 60);
    EXPECT_EQ(defs[12].DataType, ftSmallint);
}

// Covers how the fixed-asset reader marks the months it read. Marks made by a read are written
// only when the read is ended with true. Rows that already carry a mark are read again and keep
// their old mark.
TEST_F(SiblingReaderDb, FixedAssetMonthsAreMarkedOnceAndReadAgainAlike)
{
    SiblingDb sibling(SiblingKind::Teska, QStringLiteral("4.3"));
    sibling.release();
    define(kKindTeska, sibling.path());
    const QStringList fields{"Kst", "Ktr", "Konto", "Belegnr", "Datum", "Text", "Soll", "Haben", "GegenKonto"};
    const QStringList expected{"100||4711|AfA 01|31.01.2024|Januar|11|0|200", "|A1|4711|AfA 02|29.02.2024|Februar|0|12|200",
                               "100||4711|AfA 03|01.03.2024|März|13|0|200"};
    // Counts marked rows through the sibling's own connection. Marks that are still uncommitted in
    // the import's transaction are therefore not counted.
    const auto markCount = [&] {
        return sibling.rows(QStringLiteral("select count(*) from AVAMOEX where KZVAMO = 'A'"))[0][0].toInt();
    };
    ASSERT_TRUE(read(kKindTeska, sibling.path(), 202401, 202403)) << c.dm.Log.join(u'\n').toStdString();
    EXPECT_EQ(rows(fields), expected);
    // The marks wait in the open transaction until the import's end step; a read taken back marks nothing.
    EXPECT_TRUE(c.dm.FIB_Import.Connected());
    EXPECT_TRUE(c.dm.SiblingTransactionActive());
    // The one row counted here was already marked in the fixture; it is the "AfA 02 A ALT" row
    // below.
    EXPECT_EQ(markCount(), 1);
    // Ending with false discards the marks of this read, so the count stays at 1.
    c.dm.EndSiblingRead(false);
    EXPECT_EQ(markCount(), 1);
    ASSERT_TRUE(read(kKindTeska, sibling.path(), 202401, 202403)) << c.dm.Log.join(u'\n').toStdString();
    // Ending with true writes the marks of the second read: AfA 01 and AfA 03 join the pre-marked
    // row, which gives 3.
    c.dm.EndSiblingRead(true);
    EXPECT_EQ(markCount(), 3);
    ASSERT_TRUE(read(kKindTeska, sibling.path(), 202401, 202403)) << c.dm.Log.join(u'\n').toStdString();
    // A third read over the now marked months returns the same three rows, so marking does not
    // hide rows from later reads.
    EXPECT_EQ(rows(fields), expected);
    c.dm.EndSiblingRead(false);

    QStringList marks;
    for (const QVariantList& r : sibling.rows(QStringLiteral(
             "select BELEGNR, coalesce(KZVAMO, '-'), coalesce(VAMOBED, '-'), VAMODAT from AVAMOEX order by BUCHNR")))
        marks << QStringLiteral("%1 %2 %3 %4").arg(r[0].toString(), r[1].toString(), r[2].toString(),
                                                   r[3].isNull() ? QStringLiteral("-") : QStringLiteral("t"));
    // AfA 12 and AfA 04 lie outside 202401 to 202403 and stay unmarked. AfA 02 keeps its old
    // VAMOBED value and its null VAMODAT, because rows that already carry 'A' are not updated
    // again.
    EXPECT_EQ(marks, (QStringList{"AfA 12 - - -", "AfA 01 A TST t", "AfA 02 A ALT -", "AfA 03 A TST t",
                                  "AfA 04 - - -"}));
    // The mapping of the fixed-asset reader: a debit amount as wide as the credit amount.
    QStringList mapping;
    for (const MappingRow& r : mappingRows(c.dm.TA_Zuord))
        mapping << QStringLiteral("%1 %2 %3").arg(r.quelle).arg(r.autolen).arg(r.ziel);
    EXPECT_EQ(mapping, (QStringList{"Kst 12 Kst", "Ktr 12 Ktr", "Konto 7 Kostenart", "Belegnr 20 Belegnummer",
                                    "Datum 10 Belegdatum", "Text 20 Buchungstext", "Soll 12 SollBetrag",
                                    "Haben 12 HabenBetrag", "GegenKonto 7 GegenKonto"}));
}

// The merchandise reader without periods reads the whole fiscal year with default ranges. The log
// starts with the version line, and the transaction stays open after a successful read until
// EndSiblingRead.
TEST_F(SiblingReaderDb, MerchandiseArgumentsLogAndOpenTransaction)
{
    SiblingDb sibling(SiblingKind::Quila, QStringLiteral("2.0"));
    sibling.release();
    define(kKindQuila, sibling.path());
    ASSERT_TRUE(read(kKindQuila, sibling.path(), 0, 0)) << c.dm.Log.join(u'\n').toStdString();
    // Periods 0 and 0 become the first and last day of the January fiscal year. The address range
    // defaults to 1 to 99999, the cost type range to 1.00 to 9999.99, and the five flags are all
    // N.
    EXPECT_EQ(echo("RTEXT"), QStringLiteral("01.01.2024|31.12.2024|1|99999|||||1.00|9999.99||NNNNN"));
    EXPECT_EQ(c.dm.Log, (QStringList{"QuiLa-Version: 2.0", "Adressnummer: von  / bis  ",
                                     "Kostenstellen: von  / bis  ", "Kostenträger: von  / bis  ",
                                     "Kostenart: von  / bis  ", "Belegarten: \"\""}));
    EXPECT_TRUE(c.dm.SiblingTransactionActive());
    EXPECT_EQ(c.dm.TA_W1.RecordCount(), 3);

    // The settings narrow the ranges and choose invoices and credit notes. kzwgralskoart turns the
    // third flag into J, which gives "NNJNN".
    define(kKindQuila, sibling.path(),
           QStringLiteral("vonadressnr=5,bisadressnr=7,vonkstnr=100,biskstnr=200,vonkoartnr=4000,biskoartnr=4999.5,"
                          "kzrechnungen=JA,kzgutschriften=JA,kzwgralskoart=JA"));
    ASSERT_TRUE(read(kKindQuila, sibling.path(), 202402, 202403)) << c.dm.Log.join(u'\n').toStdString();
    EXPECT_EQ(echo("RTEXT"), QStringLiteral("01.02.2024|31.03.2024|5|7|100|200|||4000.00|4999.50|RE GU |NNJNN"));
    EXPECT_EQ(c.dm.Log.last(), QStringLiteral("Belegarten: \"Rechnungen, Gutschriften\""));
    // Ending the read also closes the connection to the sibling.
    c.dm.EndSiblingRead(false);
    EXPECT_FALSE(c.dm.FIB_Import.Connected());
}

// Each failure is read twice: once in log mode and once in dialog mode. Either way the read fails,
// leaves no fields, no mapping rows and no open transaction, and shows the error text once.
TEST_F(SiblingReaderDb, EachFailureTextInLogAndDialog)
{
    struct Case {
        const char* what;
        SiblingKind sibling;
        const char* version;
        SiblingVariant variant;
        const QString& kind;
        // An empty start means only the generic prefix is checked, and the text after it comes
        // from the engine.
        const char* failure; // the start of the error text
        const char* logKey;
        const char* dialogKey;
    };
    const Case cases[] = {
        {"Teska too old", SiblingKind::Teska, "4.2", SiblingVariant::Complete, kKindTeska,
         "Mit dieser Teskaversion können Sie keinen direkten Abgleich durchführen!", "kimpexp790", "kimpexp793"},
        {"Teska none", SiblingKind::Teska, nullptr, SiblingVariant::Complete, kKindTeska, "Keine Teska-Datenbank!",
         "kimpexp790", "kimpexp793"},
        {"Teska missing column", SiblingKind::Teska, "4.3", SiblingVariant::MissingColumn, kKindTeska, "",
         "kimpexp790", "kimpexp793"},
        {"QuiLa too old", SiblingKind::Quila, "1.9", SiblingVariant::Complete, kKindQuila,
         "Mit dieser QuiLa-Datenbank können Sie keinen direkten Abgleich durchführen!", "kimpexp1167", "kimpexp1170"},
        {"QuiLa none", SiblingKind::Quila, nullptr, SiblingVariant::Complete, kKindQuila, "Keine QuiLa-Datenbank!",
         "kimpexp1167", "kimpexp1170"},
        {"QuiLa without procedure", SiblingKind::Quila, "2.1", SiblingVariant::WithoutProcedure, kKindQuila,
         "Die QuiLa-Datenbank verfügt nicht über die notwendige Procedure um die Daten aufzubereiten!", "kimpexp1167",
         "kimpexp1170"},
        {"QuiLa missing column", SiblingKind::Quila, "2.1", SiblingVariant::MissingColumn, kKindQuila, "",
         "kimpexp1167", "kimpexp1170"},
        {"Morva without procedure", SiblingKind::Morva, "6.5", SiblingVariant::WithoutProcedure, kKindMorva, "",
         "kimpexp790", "kimpexp793"},
        {"Morva missing column", SiblingKind::Morva, "6.5", SiblingVariant::MissingColumn, kKindMorva, "",
         "kimpexp790", "kimpexp793"},
    };
    std::vector<MessageRequest> shown;
    for (const Case& k : cases) {
        SiblingDb sibling(k.sibling, k.version ? QString::fromLatin1(k.version) : QString(), k.variant);
        sibling.release();
        define(k.kind, sibling.path());
        for (const bool logMode : {true, false}) {
            c.dm.LogMode = logMode;
            shown.clear();
            // Records every dialog instead of showing it, and answers each one with 1.
            setMessageSeam([&](const MessageRequest& r) {
                shown.push_back(r);
                return 1;
            });
            const bool ok = read(k.kind, sibling.path(), 202401, 202403);
            // The seam is reset before any ASSERT can leave the loop. That way it never keeps a
            // reference to the local vector after the test returns.
            setMessageSeam({});
            EXPECT_FALSE(ok) << k.what;
            EXPECT_EQ(c.dm.TA_W1.FieldDefs().Count(), 0) << k.what;
            EXPECT_TRUE(mappingRows(c.dm.TA_Zuord).empty()) << k.what;
            EXPECT_FALSE(c.dm.SiblingTransactionActive()) << k.what;
            const QString prefix = kReadError.arg(sibling.path(), QString::fromUtf8(k.failure));
            QString text;
            if (logMode) {
                ASSERT_FALSE(c.dm.Log.isEmpty()) << k.what;
                text = c.dm.Log.last();
                EXPECT_TRUE(shown.empty()) << k.what;
            } else {
                ASSERT_EQ(shown.size(), 1u) << k.what;
                text = shown[0].text;
                EXPECT_EQ(shown[0].caption, QStringLiteral("XML-Fehler")) << k.what;
                // The dialog key is compared in upper case with the case's key.
                EXPECT_EQ(shown[0].key, QString::fromLatin1(k.dialogKey).toUpper()) << k.what;
            }
            EXPECT_TRUE(text.startsWith(prefix)) << k.what << ": " << text.toStdString();
            // The text must be longer than the prefix built with an empty failure text, so
            // something follows the path, even when the case gives no failure text.
            EXPECT_GT(text.size(), kReadError.arg(sibling.path(), QString()).size()) << k.what;
        }
        // Ends any read state of this sibling before the next case builds a different database.
        c.dm.EndSiblingRead(false);
    }
    // Puts log mode back as SetUp set it, since the loop ends in dialog mode.
    c.dm.LogMode = true;
}

// A path to a file that does not exist in a fresh temporary folder. The log then holds one line:
// the product's open text, a newline, and the engine's reason.
TEST_F(SiblingReaderDb, OpenFailuresShowTheProductTextAndTheReason)
{
    vamo::test::TempDir dir;
    const QString missing = dir.file(QStringLiteral("fehlt.gdb"));
    struct Case {
        const QString& kind;
        const char* text;
    };
    const Case cases[] = {
        {kKindMorva, "Morva-Datenbank konnte nicht geöffnet werden!"},
        {kKindTeska, "Teska-Datenbank konnte nicht geöffnet werden!"},
        {kKindQuila, "QuiLa-Datenbank konnte nicht geöffnet werden!"},
    };
    for (const Case& k : cases) {
        define(k.kind, missing);
        EXPECT_FALSE(read(k.kind, missing, 202401, 202401));
        ASSERT_EQ(c.dm.Log.size(), 1) << k.text;
        const QString prefix = kReadError.arg(missing, QString::fromUtf8(k.text) + QLatin1Char('\n'));
        EXPECT_TRUE(c.dm.Log[0].startsWith(prefix)) << c.dm.Log[0].toStdString();
        EXPECT_GT(c.dm.Log[0].size(), prefix.size()) << "the engine's reason follows";
    }
}

// The path names a host other than the client database's server. The read is refused with the host
// named in the text, and no connection is left open.
TEST_F(SiblingReaderDb, AForeignHostIsRefusedWithoutConnecting)
{
    define(kKindMorva, QStringLiteral("fremd.example/3050:/daten/BRQ.GDB"));
    EXPECT_FALSE(read(kKindMorva, QStringLiteral("fremd.example/3050:/daten/BRQ.GDB"), 202401, 202401));
    ASSERT_EQ(c.dm.Log.size(), 1);
    EXPECT_TRUE(c.dm.Log[0].contains(QStringLiteral("Morva-Datenbank konnte nicht geöffnet werden!\nDie Datenbank "
                                                    "liegt nicht auf dem Server der Mandantendatenbank (fremd.example).")))
        << c.dm.Log[0].toStdString();
    EXPECT_FALSE(c.dm.FIB_Import.Connected());
}

// Runs only when a test server is available. It reads through a host-and-path name on the same
// server as the client database, then checks that the same file behind another port is refused.
TEST(SiblingReaderTcp, ReadsOverTheClientDatabasesServer)
{
    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    vamo::test::ServerDatabase client(*server);
    SiblingDb sibling(SiblingKind::Morva, QStringLiteral("7.0"));
    sibling.release();
    TDM_ImpExp dm(&client.db());
    dm.LogMode = true;
    dm.fiscalYear = [] { return vamo::ktools::FiscalYearSettings::forStart(2024, 1); };
    // Same host and port as the client database, so the login may be sent there.
    const QString name = server->server + QLatin1Char(':') + sibling.path();
    ASSERT_TRUE(dm.ReadSource(kKindMorva, name, QString(), dm.TA_W1, 202401, 202402)) << dm.Log.join(u'\n').toStdString();
    EXPECT_EQ(dm.TA_W1.RecordCount(), 3);
    EXPECT_FALSE(dm.FIB_Import.Connected());

    // Another port is another server: the login is not sent there.
    const QString other = server->host + QStringLiteral("/1:") + sibling.path();
    EXPECT_FALSE(dm.ReadSource(kKindMorva, other, QString(), dm.TA_W1, 202401, 202402));
    ASSERT_FALSE(dm.Log.isEmpty());
    EXPECT_TRUE(dm.Log.last().contains(QStringLiteral("nicht auf dem Server der Mandantendatenbank")))
        << dm.Log.last().toStdString();
}

} // namespace
