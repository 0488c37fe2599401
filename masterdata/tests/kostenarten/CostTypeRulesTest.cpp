// The pure rules of the cost-type form: the third value column, the variator display, the cost split, the
// fixed/variable mark, the insert defaults and the delete links.
#include "masterdata/kostenarten/CostTypeRules.h"
#include "shell/datamodule/ValueKinds.h"

#include <gtest/gtest.h>

using namespace vamo::masterdata;

// The third column is 19 when a and b are added and 20 when b is taken from a; the captions start
// with Sum. and Abw. to match.
TEST(CostTypeRules, ThirdColumnSumsAlikeKindsAndSubtractsOthers)
{
    struct Case {
        int a, b;
        int third;
        const char* expr;
    } cases[] = {
        {2, 3, 19, " (b.ISTFIX + b.ISTVAR) "},    // Ist fix + Ist variabel
        {1, 4, 20, " (b.ISTGES - b.PLANGES) "},   // Ist - Plan
        {7, 16, 19, " (b.SOLLGES + b.STATGES) "}, // Soll + Statistik
        {10, 13, 19, " (b.APLANGES + b.ASOLLGES) "},
        {4, 10, 20, " (b.PLANGES - b.APLANGES) "},
    };
    // Each expression reads the b columns of the costs procedure and is padded with spaces, as the
    // statement embeds it.
    for (const Case& c : cases) {
        const CostColumns cols = costTypeColumns(c.a, c.b);
        EXPECT_EQ(cols.c, c.third) << c.a << "/" << c.b;
        EXPECT_EQ(costColumnExpr(cols.c, cols.opA, cols.opB), QLatin1String(c.expr)) << c.a << "/" << c.b;
    }
    EXPECT_TRUE(costColumnCaption(19, 2, 3).startsWith(QStringLiteral("Sum. ")));
    EXPECT_TRUE(costColumnCaption(20, 1, 4).startsWith(QStringLiteral("Abw. ")));
}

TEST(CostTypeRules, StatementFiltersTheAccountsByTheSelection)
{
    const CostColumns c = costTypeColumns(2, 3);
    const QString both = costTypeCostsStatement(0, c);
    // Selection 0 keeps every account except the empty one and 0, groups by account and origin,
    // and puts the three columns into WERTA, WERTB and WERTC.
    EXPECT_EQ(both, QStringLiteral("select b.rktnr as ktnr, b.rherkunft as herkunft, sum (b.ISTFIX) as WERTA, "
                                   "sum(b.ISTVAR) as WERTB, sum( (b.ISTFIX + b.ISTVAR) ) as WERTC  from  "
                                   "brq_vamo_kosten_koart(:koartnr,:von,:bis,\"N\",\"J\",\"E\") b  where  b.rktnr <> "
                                   "\"\" and b.rktnr <> \"0\"  group by b.rktnr, b.rherkunft Order by b.rktnr, b.rherkunft "));
    EXPECT_TRUE(costTypeCostsStatement(1, c).contains(QStringLiteral(" where b.rktnr starting with \"K\"  and  b.rktnr <> ")));
    EXPECT_TRUE(costTypeCostsStatement(2, c).contains(QStringLiteral(" where b.rktnr starting with \"T\"  and  b.rktnr <> ")));
    // An unknown selection such as -1 builds the same statement as 0.
    EXPECT_EQ(costTypeCostsStatement(-1, c), both);
}

TEST(CostTypeRules, VariatorDisplayClampsAndShowsTheShares)
{
    // Values above 10 are clamped to 10 and values below 0 to 0. The variable share is the
    // variator times ten percent, so 4,5 gives 45 % and 55 %. An empty entry stays empty and
    // counts as 0.
    struct Case {
        const char* typed;
        VariatorDisplay shown;
    } cases[] = {
        {"12", {"10", "100,00 %", " 0,00 %"}},
        {"-1", {"0", " 0,00 %", "100,00 %"}},
        {"4,5", {"4,5", "45,00 %", "55,00 %"}},
        {"10", {"10", "100,00 %", " 0,00 %"}},
        {"", {"", " 0,00 %", "100,00 %"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(variatorDisplay(QString::fromUtf8(c.typed)), c.shown) << c.typed;
}

TEST(CostTypeRules, SplitSetsTheVariatorAndTheSavedMark)
{
    // Nullopt means the variator is left as it is. Split 3 writes 0 and split 4 writes 10 in the
    // cases shown, but 0.0005 and 10.7 bring no write, and splits 1 and 2 never write here.
    struct Case {
        char split;
        double variator;
        std::optional<double> written;
    } cases[] = {{'3', 4.5, 0.0},   {'3', 0.0005, std::nullopt}, {'3', -0.002, 0.0}, {'4', 4.5, 10.0},
                 {'4', 10.7, std::nullopt}, {'2', 4.5, std::nullopt}, {'1', 4.5, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(variatorForSplit(QLatin1Char(c.split), c.variator), c.written) << c.split << " " << c.variator;
    EXPECT_TRUE(variatorEnabled(QLatin1Char('2')));
    EXPECT_FALSE(variatorEnabled(QLatin1Char('3')));
    EXPECT_FALSE(percentagesVisible(QLatin1Char('1')));
    EXPECT_TRUE(percentagesVisible(QLatin1Char('4')));

    // Splits 1 and 2 save a space, 3 saves F and 4 saves V; an empty or unknown split keeps the
    // current mark.
    struct Mark {
        const char* split;
        const char* current;
        const char* saved;
    } marks[] = {{"1", "F", " "}, {"2", "V", " "}, {"3", " ", "F"}, {"4", "", "V"}, {"", "F", "F"}, {"9", "V", "V"}};
    for (const Mark& m : marks)
        EXPECT_EQ(fixVarMark(QLatin1String(m.split), QLatin1String(m.current)), QLatin1String(m.saved)) << m.split;
}

TEST(CostTypeRules, InsertDefaultsKeepTheCodesThatHaveAValue)
{
    // Names match regardless of case. With true, a code that has a value is kept, while an empty
    // value such as B= is replaced, and the line takes the given spelling of the name.
    EXPECT_EQ(SetDefaultFieldValue(QStringLiteral("A=1\r\nB="), QStringLiteral("b"), QStringLiteral("2"), true),
              QStringLiteral("A=1\r\nb=2"));
    EXPECT_EQ(SetDefaultFieldValue(QStringLiteral("A=1"), QStringLiteral("a"), QStringLiteral("2"), true), QStringLiteral("A=1"));
    // With false, the value is overwritten even when present, and the line takes the given
    // lower-case name.
    EXPECT_EQ(SetDefaultFieldValue(QStringLiteral("A=1"), QStringLiteral("a"), QStringLiteral("2"), false), QStringLiteral("a=2"));
    EXPECT_EQ(SetDefaultFieldValue(QString(), QStringLiteral("A"), QStringLiteral("2"), true), QStringLiteral("A=2"));

    // KZKostAuft and KZILV keep their values, a single space counting as a value; ANLBED is
    // overwritten with the second argument, and the empty KONTENART gets 1.
    const QString d = costTypeInsertDefaults(QStringLiteral("KZKostAuft=3\r\nKZILV= \r\nANLBED=OLD\r\nKONTENART="),
                                             QStringLiteral("ADMIN"));
    const QStringList lines = d.split(QStringLiteral("\r\n"));
    for (const char* line : {"KZKostAuft=3", "KZILV= ", "ANLBED=ADMIN", "ANLDATUM=\"NOW\"", "variator=0", "KZMorva=J",
                             "KZSH=S", "KONTENART=1", "KZGEZUORD=E"})
        EXPECT_TRUE(lines.contains(QLatin1String(line))) << line << " in " << d.toStdString();
    // Nine lines means no code is written twice.
    EXPECT_EQ(lines.size(), 9);
}

TEST(CostTypeRules, DeleteLinksBindTheNumberAndEndWithPostingsAndBabLines)
{
    const std::vector<DeleteLink> links = costTypeDeleteLinks();
    // The last two links are the postings and the BAB lines.
    ASSERT_EQ(links.size(), 8u);
    EXPECT_EQ(links[6].key, QStringLiteral("kostenarten_1802"));
    EXPECT_EQ(links[7].key, QStringLiteral("kostenarten_906"));
    for (const DeleteLink& l : links)
        for (const QString& q : l.countQueries) {
            // Each count query binds the number as a parameter and none formats it into the text,
            // so 4110.5 is matched as a number.
            EXPECT_TRUE(q.contains(QStringLiteral("koartnr = :koartnr"))) << q.toStdString();
            EXPECT_FALSE(q.contains(QStringLiteral("FloatToStr"), Qt::CaseInsensitive)) << q.toStdString();
        }
}
