// The interface-file export: the records of KSTAM020.DAT, the lines of KSTKOART.VKN, and the export of a client
// through the import data module.
#include "exchange/export/KstamRecords.h"
#include "exchange/import/TDM_ImpExp.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "tests/client/ClientDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vamo::exchange::kstam;

namespace {

// A record of blanks with the given texts (latin-1 / already OEM bytes) at 1-based positions.
QByteArray record(const std::vector<std::pair<int, QByteArray>>& parts)
{
    // The record is 256 blanks; each part overwrites as many bytes as it holds, starting at its
    // 1-based position, so the size stays 256 while the parts fit. For example, {2, "4711"} writes
    // indexes 1 to 4.
    QByteArray r(256, ' ');
    for (const auto& [at, bytes] : parts)
        r.replace(at - 1, bytes.size(), bytes);
    return r;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as "<missing>" rather than as empty. It therefore fails
    // every comparison, even one with an expected empty file, and shows itself in the failure
    // output.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Each case places one value into a blank record between the 1-based positions from and to, both
// included. It then checks that span, that every byte before and after it stayed blank, and that
// the record still has 256 bytes.
TEST(InterfaceExport, ValuesArePlacedByTypeAndCutFromTheirSide)
{
    struct Case {
        const char* what;
        TFieldType type;
        QVariant value;
        int from, to;
        QByteArray span;
    };
    // Numbers are right-aligned and, when too long, keep their last characters: 123456789 in the 7
    // bytes from 2 to 8 keeps "3456789". Texts are left-aligned and keep their first characters:
    // the span 26 to 35 is 10 bytes, so only "Verwaltung" is left. A null value of either kind
    // leaves blanks.
    const Case cases[] = {
        {"cost centre 4711 right-aligned", ftFloat, 4711.0, 2, 13, "        4711"},
        {"two decimals with a point", ftFloat, 12.25, 2, 8, "  12.25"},
        {"negative number", ftFloat, -3.5, 2, 8, "   -3.5"},
        {"integer right-aligned", ftInteger, 42, 2, 8, "     42"},
        {"small integer", ftSmallint, 7, 2, 4, "  7"},
        {"too long number keeps its last digits", ftFloat, 123456789.0, 2, 8, "3456789"},
        {"text left-aligned", ftString, QStringLiteral("Abc"), 26, 35, "Abc       "},
        {"twelve characters fill the span", ftString, QStringLiteral("ABCDEFGHIJKL"), 2, 13, "ABCDEFGHIJKL"},
        {"too long text keeps its first characters", ftString, QStringLiteral("Verwaltung und Vertrieb"), 26, 35,
         "Verwaltung"},
        {"umlauts in code page 850", ftString, QStringLiteral("Müßig Ä"), 36, 42, "M\x81\xE1ig \x8E"},
        {"null leaves blanks", ftFloat, QVariant(), 2, 13, "            "},
        {"null text leaves blanks", ftString, QVariant(), 26, 35, "          "},
    };
    for (const Case& c : cases) {
        QByteArray r = blankRecord();
        placeInto(r, c.from, c.to, placedValue(c.type, c.value));
        // The span is to - from + 1 bytes, starting at index from - 1: for 2 to 13 that is 12
        // bytes from index 1. Below, mid(to) holds the remaining 256 - to bytes after it.
        EXPECT_EQ(r.mid(c.from - 1, c.to - c.from + 1), c.span) << c.what;
        EXPECT_EQ(r.left(c.from - 1), QByteArray(c.from - 1, ' ')) << c.what;
        EXPECT_EQ(r.mid(c.to), QByteArray(256 - c.to, ' ')) << c.what;
        EXPECT_EQ(r.size(), 256) << c.what;
    }
}

TEST(InterfaceExport, NumbersUseAPointWhateverTheRegionalSeparator)
{
    // The global separator is saved, set to a comma and put back right after the one call, before
    // any check, so a failing expectation cannot leave the comma behind for later tests.
    const QChar before = BasisDefs().formats().DecimalSeparator;
    BasisDefs().formats().DecimalSeparator = QLatin1Char(',');
    const PlacedValue v = placedValue(ftFloat, 4711.5);
    BasisDefs().formats().DecimalSeparator = before;
    // The value carries a point even though the separator was a comma. The KSTKOART.VKN line below
    // is instead built from the regional separator.
    EXPECT_EQ(v.bytes, QByteArray("4711.5"));
    EXPECT_TRUE(v.right);
}

TEST(InterfaceExport, RowsLeftOutByStatus)
{
    struct Case {
        KstamKind kind;
        const char *kzsperren, *kontenart, *kzmorva;
        bool skipped;
    };
    // Cost centres and cost objects are skipped for KZSPERREN "1" or "2" and kept for "", "0" or "
    // ". Cost types are skipped for KONTENART "6" or KZMORVA "N" in either case. The last case
    // shows that KZSPERREN "2" does not skip a cost type.
    const Case cases[] = {
        {KstamKind::CostCentre, "", "", "", false},  {KstamKind::CostCentre, "1", "", "", true},
        {KstamKind::CostCentre, "2", "", "", true},  {KstamKind::CostCentre, "0", "", "", false},
        {KstamKind::CostObject, "1", "", "", true},  {KstamKind::CostObject, "2", "", "", true},
        {KstamKind::CostObject, " ", "", "", false}, {KstamKind::CostType, "", "6", "", true},
        {KstamKind::CostType, "", "", "N", true},    {KstamKind::CostType, "", "", "n", true},
        {KstamKind::CostType, "", "4", "J", false},  {KstamKind::CostType, "", "3", "", false},
        {KstamKind::CostType, "2", "1", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skipsRow(c.kind, QString::fromLatin1(c.kzsperren), QString::fromLatin1(c.kontenart),
                           QString::fromLatin1(c.kzmorva)),
                  c.skipped)
            << int(c.kind) << " " << c.kzsperren << "/" << c.kontenart << "/" << c.kzmorva;
}

TEST(InterfaceExport, VknLinesByFirstAppearance)
{
    VknLines lines;
    // Values are grouped by key, and keys come out in the order they first appear. K100 leads and
    // still takes 4800, which was added after T A1. Values are joined by ';' exactly as given, and
    // each line ends in CR LF.
    lines.add(QStringLiteral("K100"), QStringLiteral("4711"));
    lines.add(QStringLiteral("K100"), QStringLiteral("4712,5"));
    lines.add(QStringLiteral("T A1"), QStringLiteral("4711"));
    lines.add(QStringLiteral("K100"), QStringLiteral("4800"));
    EXPECT_EQ(lines.text(), QByteArray("K100=4711;4712,5;4800\r\nT A1=4711\r\n"));
    EXPECT_EQ(VknLines().text(), QByteArray());
}

// A client with two cost centres (one blocked, one not yet open), a cost centre with a delete flag, one cost
// object, three cost types kept and three left out, and cost values on two accounts.
class InterfaceExportDb : public ::testing::Test {
protected:
    // SetUp points the global database at the client before inserting, and TearDown clears it
    // again, so no later test reaches this client through the global.
    void SetUp() override
    {
        BasisDefs().Database = &client.db();
        // KST 200 and 300 and KOART 4400 and 4500 are left out, as in RowsLeftOutByStatus. K4711
        // books 4100.25 in two months, yet the expected VKN line lists it only once.
        const char* const statements[] = {
            "insert into KST (KSTNR, UEBERKST, SUCHNAME, BEZEICH1, BEZEICH2, VIP) values (4711, 100, 'VERW', "
            "'Verwaltung', 'Haus Süd', 'J')",
            "insert into KST (KSTNR, BEZEICH1, KZSPERREN) values (200, 'Gesperrt', '2')",
            "insert into KST (KSTNR, BEZEICH1, KZSPERREN) values (300, 'Löschen', '1')",
            "insert into KTR (KTRNR, UEBERKTR, BEZEICH1) values ('AUFTRAG12345', 'A', 'Größe')",
            "insert into KOART (KOARTNR, SUCHNAME, BEZEICH1) values (4100.25, 'MAT', 'Material')",
            "insert into KOART (KOARTNR, BEZEICH1, KONTENART) values (4200, 'Verrechnung', '4')",
            "insert into KOART (KOARTNR, BEZEICH1, KONTENART) values (4300, 'Abgrenzung', '3')",
            "insert into KOART (KOARTNR, BEZEICH1, KONTENART) values (4400, 'Gesperrt', '6')",
            "insert into KOART (KOARTNR, BEZEICH1, KZMORVA) values (4500, 'Nicht Fibu', 'N')",
            "insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR) values ('K4711', 4200, 202401, 'IST', 1, 1)",
            "insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR) values ('K4711', 4100.25, 202401, 'IST', 2, 1)",
            "insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR) values ('K4711', 4100.25, 202402, 'IST', 3, 1)",
            "insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR) values ('TAUFTRAG12345', 4300, 202401, 'IST', 4, 1)",
        };
        for (const char* sql : statements)
            client.exec(QString::fromUtf8(sql));
    }
    void TearDown() override { BasisDefs().Database = nullptr; }

    QString folder(const char* name)
    {
        const QString path = QDir(client.folder()).filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        return path;
    }

    // client is declared before dm, so it is constructed first and its database exists when dm is
    // built from it.
    vamo::test::ClientDb client;
    vamo::exchange::import::TDM_ImpExp dm{&client.db()};
};

TEST_F(InterfaceExportDb, WritesTheMasterFileAndTheBookedCostTypes)
{
    const QString dir = folder("ziel");
    // The lower-case name still selects the master file writer, as the KSTKOART.VKN written beside
    // it shows.
    const QString target = QDir(dir).filePath(QStringLiteral("kstam020.dat"));
    ASSERT_TRUE(dm.ExportTable(QStringLiteral("KST"), target, false));

    // Six records: one all blanks, then cost centre K, cost object T and three cost types A. The
    // cost centre's numbers take 12 bytes at positions 2 and 14. Cost type numbers take 7 bytes at
    // position 2, and "4100.25" fills them.
    const QByteArray expected = record({})
        + record({{1, "K"}, {2, "        4711"}, {14, "         100"}, {26, "VERW"}, {36, "Verwaltung"},
                  {66, "Haus S\x81" "d"}, {158, "J"}})
        + record({{1, "T"}, {2, "AUFTRAG12345"}, {14, "A"}, {36, "Gr\x94\xE1" "e"}})
        + record({{1, "A"}, {2, "4100.25"}, {26, "MAT"}, {36, "Material"}})
        + record({{1, "A"}, {2, "   4200"}, {36, "Verrechnung"}})
        + record({{1, "A"}, {2, "   4300"}, {36, "Abgrenzung"}});
    const QByteArray written = readAll(target);
    ASSERT_EQ(written.size(), 6 * 256);
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(written.mid(r * 256, 256), expected.mid(r * 256, 256)) << "record " << r + 1;

    const QChar separator = BasisDefs().formats().DecimalSeparator;
    EXPECT_EQ(readAll(QDir(dir).filePath(QStringLiteral("KSTKOART.VKN"))),
              (QStringLiteral("K4711=4100") + separator + QStringLiteral("25;4200\r\nTAUFTRAG12345=4300\r\n")).toLatin1());
    // Exactly two files, so the export leaves nothing else, such as a temporary file, in the
    // folder.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2) << QDir(dir).entryList(QDir::Files).join(u' ').toStdString();
}

TEST_F(InterfaceExportDb, TheFileNameDecidesTheWriter)
{
    const QString dir = folder("namen");
    struct Case {
        const char* name;
        bool written;
        const char* startsWith;
    };
    // Only a known extension, in any case, or the master file name picks a writer: CSV begins with
    // KSTNR, XML with '<', and the master file with its blank record. The other names return false
    // and write no file.
    const Case cases[] = {
        {"KST.csv", true, "KSTNR"},
        {"kst.XML", true, "<"},
        {"KSTAM020.DAT", true, " "},
        {"KSTAM021.DAT", false, nullptr},
        {"kstam.txt", false, nullptr},
    };
    for (const Case& c : cases) {
        const QString path = QDir(dir).filePath(QString::fromLatin1(c.name));
        EXPECT_EQ(dm.ExportTable(QStringLiteral("KST"), path, false), c.written) << c.name;
        EXPECT_EQ(QFileInfo::exists(path), c.written) << c.name;
        if (c.startsWith) {
            // The raw check serves the master file, whose expected start is a blank that trimmed()
            // would remove.
            EXPECT_TRUE(readAll(path).trimmed().startsWith(c.startsWith) || readAll(path).startsWith(c.startsWith))
                << c.name << ": " << readAll(path).left(40).toStdString();
        }
    }
    // Only the master file brings KSTKOART.VKN along.
    EXPECT_TRUE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("KSTKOART.VKN"))));
    EXPECT_FALSE(readAll(QDir(dir).filePath(QStringLiteral("KST.csv"))).contains("K4711="));
}

TEST_F(InterfaceExportDb, AFailedExportKeepsTheEarlierFiles)
{
    const QString dir = folder("alt");
    const QString target = QDir(dir).filePath(QStringLiteral("KSTAM020.DAT"));
    const QString vkn = QDir(dir).filePath(QStringLiteral("KSTKOART.VKN"));
    for (const auto& [path, content] : {std::pair{target, QByteArray("alte Stammdatei")}, std::pair{vkn, QByteArray("K1=1\r\n")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // KSTKOART.VKN cannot be written (a folder stands where its new file would go): the master file was complete.
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("KSTKOART.VKN.neu")));
    // The export must throw EVamo with the text for a file that could not be created; returning
    // without an exception counts as a failure.
    try {
        dm.ExportTable(QStringLiteral("KST"), target, false);
        ADD_FAILURE() << "no error";
    } catch (const EVamo& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Datei konnte nicht angelegt werden!"));
    }
    // Neither earlier file changed and no new file is left. QDir::Files does not count the
    // blocking folder.
    EXPECT_EQ(readAll(target), QByteArray("alte Stammdatei"));
    EXPECT_EQ(readAll(vkn), QByteArray("K1=1\r\n"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2) << QDir(dir).entryList(QDir::Files).join(u' ').toStdString();
    ASSERT_TRUE(QDir(dir).rmdir(QStringLiteral("KSTKOART.VKN.neu")));

    // Both new files are complete, but KSTKOART.VKN cannot be put in place (a folder stands there): the earlier
    // master file stays.
    const QString other = folder("ort");
    const QString otherTarget = QDir(other).filePath(QStringLiteral("KSTAM020.DAT"));
    {
        QFile f(otherTarget);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alte Stammdatei");
    }
    // mkpath puts a non-empty folder where KSTKOART.VKN belongs, so the new file cannot take its
    // place.
    ASSERT_TRUE(QDir(other).mkpath(QStringLiteral("KSTKOART.VKN/belegt")));
    EXPECT_THROW(dm.ExportTable(QStringLiteral("KST"), otherTarget, false), EVamo);
    EXPECT_EQ(readAll(otherTarget), QByteArray("alte Stammdatei"));
    EXPECT_EQ(QDir(other).entryList(QDir::Files), QStringList{QStringLiteral("KSTAM020.DAT")});
    // Without an earlier master file there is none afterwards either.
    ASSERT_TRUE(QFile::remove(otherTarget));
    EXPECT_THROW(dm.ExportTable(QStringLiteral("KST"), otherTarget, false), EVamo);
    EXPECT_TRUE(QDir(other).entryList(QDir::Files).isEmpty());

    // The same target succeeds afterwards with all 6 records, so the failed runs left nothing in
    // the way.
    EXPECT_TRUE(dm.ExportTable(QStringLiteral("KST"), target, false));
    EXPECT_EQ(readAll(target).size(), 6 * 256);

}

} // namespace
