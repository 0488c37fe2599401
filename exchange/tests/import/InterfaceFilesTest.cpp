// The readers of BRQVAMO.STD and BRQLART.STD: record layouts, account rules, blank records, code page.
#include "InterfaceRecord.h"
#include "exchange/import/InterfaceFiles.h"
#include "exchange/import/Mapping.h"
#include "framework/core/Errors.h"
#include "framework/data/MemTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace vamo::exchange::import;
using vamo::exchange::test::InterfaceRecord;

namespace {

QString valueOf(const QStringList& values, const std::vector<InterfaceColumn>& columns, const QString& name)
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return values[qsizetype(i)];
    ADD_FAILURE() << "no column " << name.toStdString();
    return {};
}

QString writeFile(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath(QStringLiteral("BRQVAMO.STD"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return path;
}

struct PostingCase {
    const char* name;
    std::vector<std::pair<int, QString>> fields; // position, text
    std::map<QString, QString> expected;          // columns checked; all others of Kst..GegenKtr, KontierSL empty
};

class PostingRecord : public ::testing::TestWithParam<PostingCase> {};

TEST_P(PostingRecord, Values)
{
    InterfaceRecord r = InterfaceRecord::posting();
    for (const auto& [pos, text] : GetParam().fields)
        r.at(pos, text);
    const QStringList v = postingRecordValues(r.bytes());
    const auto& columns = postingInterfaceColumns();
    ASSERT_EQ(v.size(), qsizetype(columns.size()));
    for (const char* account : {"Kst", "Ktr", "GegenKst", "GegenKtr", "KontierSL"}) {
        const QString name = QString::fromLatin1(account);
        if (!GetParam().expected.count(name))
            EXPECT_EQ(valueOf(v, columns, name), QString()) << account;
    }
    for (const auto& [column, value] : GetParam().expected)
        EXPECT_EQ(valueOf(v, columns, column), value) << column.toStdString();
}

const QString S = QStringLiteral("S");
INSTANTIATE_TEST_SUITE_P(
    Layout, PostingRecord,
    ::testing::Values(
        PostingCase{"KeyRecordCostCentreB",
                    {{177, S}, {179, QStringLiteral("123")}, {182, QStringLiteral("K")}, {183, QStringLiteral("4711")}},
                    {{QStringLiteral("KontierSL"), QStringLiteral("123")}, {QStringLiteral("GegenKst"), QStringLiteral("4711")}}},
        PostingCase{"KeyRecordSwapped",
                    {{177, S}, {179, QStringLiteral("123")}, {182, QStringLiteral("K")}, {183, QStringLiteral("4711")},
                     {195, QStringLiteral("*")}},
                    {{QStringLiteral("KontierSL"), QStringLiteral("123")}, {QStringLiteral("Kst"), QStringLiteral("4711")}}},
        PostingCase{"PlainCostObjectB",
                    {{170, QStringLiteral("100")}, {182, QStringLiteral("T")}, {183, QStringLiteral("AUFTRAG1")}},
                    {{QStringLiteral("Kst"), QStringLiteral("100")}, {QStringLiteral("GegenKtr"), QStringLiteral("AUFTRAG1")}}},
        PostingCase{"PlainSwappedCostObjectB",
                    {{170, QStringLiteral("100")}, {182, QStringLiteral("T")}, {183, QStringLiteral("AUFTRAG1")},
                     {195, QStringLiteral("*")}},
                    {{QStringLiteral("Ktr"), QStringLiteral("AUFTRAG1")}, {QStringLiteral("GegenKst"), QStringLiteral("100")}}},
        PostingCase{"CounterCostTypeWithComma",
                    {{57, QStringLiteral("1234,56")}},
                    {{QStringLiteral("GegenKonto"), QStringLiteral("1234,56")}}},
        PostingCase{"CounterCostTypeWithPointCutToFourAndTwo",
                    {{57, QStringLiteral("12345.678")}},
                    {{QStringLiteral("GegenKonto"), QStringLiteral("1234,6")}}},
        PostingCase{"CounterCostTypeDigitsAndBlanks",
                    {{57, QStringLiteral("  4400 ")}},
                    {{QStringLiteral("GegenKonto"), QStringLiteral("4400")}}},
        PostingCase{"LongDocumentNumberWins",
                    {{10, QStringLiteral("KURZ")}, {321, QStringLiteral("LANGE-NUMMER-0001")}},
                    {{QStringLiteral("Belegnummer"), QStringLiteral("LANGE-NUMMER-0001")}}},
        PostingCase{"ShortDocumentNumber",
                    {{10, QStringLiteral("KURZ")}},
                    {{QStringLiteral("Belegnummer"), QStringLiteral("KURZ")},
                     {QStringLiteral("Belegdatum"), QStringLiteral("31.03.2024")},
                     {QStringLiteral("Kostenart"), QStringLiteral("4711")}}},
        PostingCase{"TextsAmountPeriodAndUmlauts",
                    {{24, QStringLiteral("Miete März")}, {44, QStringLiteral("H")}, {45, QStringLiteral("  -1234,50")},
                     {159, QStringLiteral("03")}, {211, QStringLiteral("Büromiete")}},
                    {{QStringLiteral("Buchungstext"), QStringLiteral("Miete März")},
                     {QStringLiteral("SollHaben"), QStringLiteral("H")},
                     {QStringLiteral("Betrag"), QStringLiteral("-1234,5")},
                     {QStringLiteral("Buchungsperiode"), QStringLiteral("03")},
                     {QStringLiteral("BezeichKostenart"), QStringLiteral("Büromiete")},
                     {QStringLiteral("Belegart"), QString()}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InterfaceFiles, InvalidDocumentDateRaises)
{
    InterfaceRecord r = InterfaceRecord::posting();
    r.at(18, QStringLiteral("310224"));
    EXPECT_THROW(postingRecordValues(r.bytes()), EConvertError);
}

TEST(InterfaceFiles, IdentRecordOfBothLengths)
{
    for (int length : {110, 512}) {
        InterfaceRecord r(length);
        r.at(4, QStringLiteral("ID-1")).at(18, QStringLiteral("LA1")).at(23, QStringLiteral("310324"));
        r.at(29, QStringLiteral("Zwanzig Zeichen Text")).at(50, QStringLiteral("12,5"));
        r.at(63, QStringLiteral("K")).at(64, QStringLiteral("100")).at(76, QStringLiteral("T")).at(77, QStringLiteral("AUF1"));
        if (length == 512)
            r.at(89, QStringLiteral("Montagestunden Größe")).at(109, QStringLiteral("Std"));
        const QStringList v = identRecordValues(r.bytes(), length);
        const auto& c = identInterfaceColumns();
        EXPECT_EQ(valueOf(v, c, QStringLiteral("Identnummer")), QStringLiteral("ID-1"));
        EXPECT_EQ(valueOf(v, c, QStringLiteral("Leistungsart")), QStringLiteral("LA1"));
        EXPECT_EQ(valueOf(v, c, QStringLiteral("Buchungsdatum")), QStringLiteral("310324"));
        EXPECT_EQ(valueOf(v, c, QStringLiteral("Buchungstext")), QStringLiteral("Zwanzig Zeic"));
        EXPECT_EQ(valueOf(v, c, QStringLiteral("Menge")), QStringLiteral("12,5"));
        EXPECT_EQ(valueOf(v, c, QStringLiteral("EmpfangsKst")), QStringLiteral("100"));
        EXPECT_EQ(valueOf(v, c, QStringLiteral("SendeKtr")), QStringLiteral("AUF1"));
        EXPECT_EQ(valueOf(v, c, QStringLiteral("SendeKst")), QString());
        EXPECT_EQ(valueOf(v, c, QStringLiteral("Buchungsperiode")), QString());
        EXPECT_EQ(valueOf(v, c, QStringLiteral("BezeichLart")), length == 512 ? QStringLiteral("Montagestund") : QString());
        EXPECT_EQ(valueOf(v, c, QStringLiteral("EinheitLart")), length == 512 ? QStringLiteral("Std") : QString());
    }
}

TEST(InterfaceFiles, FileSkipsBlankRecordsAndFillsMapping)
{
    QTemporaryDir dir;
    QByteArray content = InterfaceRecord::posting().at(24, QStringLiteral("eins")).bytes();
    content += QByteArray(512, ' ');
    content += InterfaceRecord(512).at(512, QStringLiteral("X")).bytes(); // only the last byte: blank
    content += InterfaceRecord::posting().at(24, QStringLiteral("zwei")).bytes();
    const QString path = writeFile(dir, content);
    TMemTable target, mapping;
    defineMappingTable(mapping);
    readPostingInterfaceFile(path, target, mapping);
    ASSERT_EQ(target.RecordCount(), 2);
    target.First();
    EXPECT_EQ(target.FieldByName(QStringLiteral("Buchungstext")).AsString(), QStringLiteral("eins"));
    EXPECT_EQ(target.FieldByName(QStringLiteral("Buchungstext")).Size(), 20);
    const auto rows = mappingRows(mapping);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[0], (MappingRow{QStringLiteral("Kst"), 12, QStringLiteral("Kst"), {}}));
}

TEST(InterfaceFiles, BadRecordKeepsTheRowsBeforeAndRaises)
{
    QTemporaryDir dir;
    QByteArray content = InterfaceRecord::posting().bytes();
    content += InterfaceRecord::posting().at(18, QStringLiteral("xx0324")).bytes();
    content += InterfaceRecord::posting().bytes();
    const QString path = writeFile(dir, content);
    TMemTable target, mapping;
    defineMappingTable(mapping);
    EXPECT_THROW(readPostingInterfaceFile(path, target, mapping), EConvertError);
    EXPECT_EQ(target.RecordCount(), 1);
    EXPECT_THROW(readPostingInterfaceFile(dir.filePath(QStringLiteral("fehlt.STD")), target, mapping), EVamo);
}

} // namespace
