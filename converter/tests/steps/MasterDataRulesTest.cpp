// The rules of the base-data, seasonal-key, activity-type and import-definition conversion, without a database.
#include "converter/steps/BasisIni.h"
#include "converter/steps/MasterDataRules.h"
#include "converter/steps/MasterRecordConversion.h"
#include "converter/steps/NumberRanges.h"
#include "converter/steps/RerunLedger.h"
#include "framework/core/Errors.h"

#include <optional>

#include <gtest/gtest.h>

using namespace vamo::converter;

// oldMonthStart and oldMonthEnd read an old MM.YY or MM.YYYY month into its first and last day. A
// month outside 1 to 12, a missing year, an empty text or letters give a null QDate.
TEST(stepsRules, OldMonthsGiveTheirFirstAndLastDay)
{
    // Each case pairs an old month text with the expected dates. The spaces around " 9.95 " are
    // ignored. The boundary at 71 puts 70 in 2070 and 71 in 1971.
    struct Case {
        const char* text;
        QDate start, end;
    } cases[] = {
        {"03.96", {1996, 3, 1}, {1996, 3, 31}},
        {"02.96", {1996, 2, 1}, {1996, 2, 29}}, // leap year
        {"02.00", {2000, 2, 1}, {2000, 2, 29}}, // two-digit years below 71 are 20xx
        {"02.70", {2070, 2, 1}, {2070, 2, 28}},
        {"12.71", {1971, 12, 1}, {1971, 12, 31}},
        {"06.1997", {1997, 6, 1}, {1997, 6, 30}},
        {" 9.95 ", {1995, 9, 1}, {1995, 9, 30}},
        {"13.96", {}, {}},
        {"00.96", {}, {}},
        {"6", {}, {}},
        {"", {}, {}},
        {"ab.cd", {}, {}},
    };
    for (const Case& c : cases) {
        // Streaming the text names the failing case.
        EXPECT_EQ(oldMonthStart(QString::fromLatin1(c.text)), c.start) << c.text;
        EXPECT_EQ(oldMonthEnd(QString::fromLatin1(c.text)), c.end) << c.text;
    }
    // dayText writes a date as DD.MM.YYYY with leading zeros.
    EXPECT_EQ(dayText({1996, 2, 29}), QStringLiteral("29.02.1996"));
}

// seasonPeriodOfMonth takes a month and the first month of the fiscal year and returns the fiscal
// period. The expected values equal (month - first + 12) % 12 + 1; January with a July start gives
// (1 - 7 + 12) % 12 + 1 = 7.
TEST(stepsRules, SeasonalFactorsMoveToTheFiscalPeriodOfTheirMonth)
{
    // A January start leaves every month as its own period.
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(seasonPeriodOfMonth(m, 1), m);
    // A July-June year: July is period 1, December period 6, January period 7, June period 12.
    const int julyJune[13] = {0, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(seasonPeriodOfMonth(m, 7), julyJune[m]) << m;
}

// sectionWithoutPosition finds the entry by its name, regardless of case, and cuts it back to
// name=type by dropping everything after the first comma. Other lines come back unchanged.
TEST(stepsRules, ASectionEntryLosesOnlyItsPosition)
{
    const QStringList lines = {QStringLiteral("VOREINPER=BRQ_CHAR1,126,126,1,Vorgabe"),
                               QStringLiteral("BUCHUNGENAB=BRQ_DATE,145,149,5,Buchungen geloescht bis")};
    EXPECT_EQ(sectionWithoutPosition(lines, QStringLiteral("buchungenab")),
              (QStringList{lines[0], QStringLiteral("BUCHUNGENAB=BRQ_DATE")}));
}

// proposeActivityNumbers maps each old activity type to a new number. A description matching an
// inserted type, ignoring case and surrounding spaces, takes that type's number even with another
// unit. An entry equal to an existing one keeps its number. Everything else gets a new number
// above highest, one per distinct description and unit.
TEST(stepsRules, ActivityNumbersProposed)
{
    const std::vector<ActivityType> inserted = {{1, QStringLiteral("Maschinenstunden"), QStringLiteral("Std")}};
    const std::vector<ActivityType> existing = {{1, QStringLiteral("Maschinenstunden"), QStringLiteral("Std")},
                                                {5, QStringLiteral("Fräsen"), QStringLiteral("Std")},
                                                {40, QStringLiteral("Drehen"), QStringLiteral("Std")}};
    const std::vector<ActivityType> toAssign = {
        {2, QStringLiteral(" maschinenstunden "), QStringLiteral("h")}, // same description as one inserted
        {5, QStringLiteral("Fräsen"), QStringLiteral("Std")},           // the client's own: a second run
        {5, QStringLiteral("Schleifen"), QStringLiteral("Std")},        // number taken by another one
        {9, QStringLiteral("Bohren"), QStringLiteral("Std")},
        {12, QStringLiteral("BOHREN"), QStringLiteral("std ")},         // equal to the one before
        {3, QStringLiteral("Bohren"), QStringLiteral("Stk")},           // other unit
    };
    // Passed by reference: starts at the highest number in use and is raised to the last one
    // handed out.
    int highest = 40;
    const std::vector<int> p = proposeActivityNumbers(toAssign, inserted, existing, highest);
    // New numbers in the order of description and unit: Bohren/Std 41, Bohren/Stk 42, Schleifen 43.
    EXPECT_EQ(p, (std::vector<int>{1, 5, 43, 41, 41, 42}));
    EXPECT_EQ(highest, 43);
}

// readIniSection takes the first section whose name matches regardless of case; a later section of
// the same name, other sections and ';' lines are ignored. iniDefinitionValues returns the trimmed
// values under prefix.N in index order, ignoring key case. It keeps the first of a repeated key
// and skips empty values and indexes above 19.
TEST(stepsRules, BasisIniSectionAndDefinitions)
{
    const QByteArray ini = "[Andere]\r\ndialoggrid.0=99 Falsch     x\r\n"
                           "[VAMO5890]\r\n; Kommentar\r\n"
                           "DialogGrid.0=03 Lohn5     C:\\IMPORT\\LOHN.DAT, Teil 2  \r\n"
                           "dialoggrid.0=04 Zweiter   y\r\n"
                           "dialoggrid.2=05           z\r\n"
                           "dialoggrid.3=\r\n"
                           "dialoggrid.20=07 Zu weit   z\r\n"
                           "identgrid.19=6 Stunden   \r\n"
                           "[vamo5890]\r\nidentgrid.0=08 Spaet     z\r\n";
    const auto values = readIniSection(ini, QStringLiteral("vamo5890"));
    EXPECT_EQ(iniDefinitionValues(values, QStringLiteral("dialoggrid.")),
              (QStringList{QStringLiteral("03 Lohn5     C:\\IMPORT\\LOHN.DAT, Teil 2"), QStringLiteral("05           z")}));
    EXPECT_EQ(iniDefinitionValues(values, QStringLiteral("identgrid.")), QStringList{QStringLiteral("6 Stunden")});
    // Empty input yields an empty section.
    EXPECT_TRUE(readIniSection(QByteArray(), QStringLiteral("vamo5890")).isEmpty());

    // parseOldImportDefinition reads fixed positions: the number from the first two characters,
    // the name from the ten characters starting at character 4, and the file after them. A blank
    // name becomes the default text. A short line gives a shorter name and an empty file. A
    // non-numeric number gives 0.
    struct Case {
        const char* value;
        int number;
        const char* name;
        const char* file;
    } cases[] = {
        {"03 Lohn5     C:\\IMPORT\\LOHN.DAT", 3, "Lohn5     ", "C:\\IMPORT\\LOHN.DAT"},
        {"05           z", 5, "Alte Importbuchungen Vers. 2.x", "z"},
        {"06 Stunden", 6, "Stunden", ""},
        {"6 Stunden", 6, "tunden", ""}, // fixed positions: the name starts at character 4
        {"12 Abcdefghij", 12, "Abcdefghij", ""},
        {"xx Name", 0, "Name", ""},
    };
    for (const Case& c : cases) {
        const OldImportDefinition d = parseOldImportDefinition(QString::fromLatin1(c.value));
        EXPECT_EQ(d.number, c.number) << c.value;
        EXPECT_EQ(d.name, QString::fromLatin1(c.name)) << c.value;
        EXPECT_EQ(d.file, QString::fromLatin1(c.file)) << c.value;
    }
}

// readBabSurchargeLines keeps records starting with ZG in either case, keyed by the number in
// characters 3 to 9. Records of another kind are skipped. The first ZG record of a key wins, so
// the second record's surcharge 9 is not taken.
TEST(stepsRules, BabSurchargeLinesByTheirLine)
{
    // QByteArray::replace counts from 0, so offset 82 is character 83, where the step test writes
    // the same surcharge with raw(83, ...).
    QByteArray first(256, ' '), second(256, ' '), other(256, ' ');
    first.replace(0, 9, "zg     10");
    first.replace(82, 7, "      7");
    // Four amounts of six characters with a decimal comma, in the order plan fixed, actual fixed,
    // plan variable, actual variable.
    first.replace(89, 6, "   1,5");
    first.replace(95, 6, "   2,5");
    first.replace(101, 6, "   3,5");
    first.replace(107, 6, "   4,5");
    second.replace(0, 9, "ZG     10");
    second.replace(82, 7, "      9");
    other.replace(0, 9, "L      10");
    const auto lines = readBabSurchargeLines({other, first, second});
    ASSERT_EQ(lines.size(), 1);
    const BabSurchargeLine l = lines.value(10);
    EXPECT_EQ(l.surcharge, 7);
    EXPECT_DOUBLE_EQ(l.planFix, 1.5);
    EXPECT_DOUBLE_EQ(l.actualFix, 2.5);
    EXPECT_DOUBLE_EQ(l.planVar, 3.5);
    EXPECT_DOUBLE_EQ(l.actualVar, 4.5);
}

// ledgerBlockKey joins range name and number with a colon. A key that would not fit the index
// column throws EVamo.
TEST(stepsRules, LedgerBlockKeysFitTheIndexColumn)
{
    EXPECT_EQ(ledgerBlockKey(QStringLiteral("JOURNALNR"), 3), QStringLiteral("JOURNALNR:3"));
    EXPECT_THROW(ledgerBlockKey(QStringLiteral("EINSEHRLANGERNUMMERNKREIS"), 1), EVamo);
}

// The number drawn last of a range rises to the highest number within the range, never down.
TEST(stepsRules, NumberRangeRaisedToTheHighestNumberWithinIt)
{
    // Fields: the numbers in use, first and last of the range, the number drawn last, and the
    // expected result, which is nullopt when nothing raises it.
    const struct {
        QStringList numbers;
        const char *first, *last, *drawn;
        std::optional<qint64> raised;
    } cases[] = {
        {{"1", "5", "3"}, "1", "9999", "0", 5},
        {{"2", "12000"}, "1", "9999", "0", 2},   // beyond the range's end: not counted
        {{"7"}, "1", "9999", "9", std::nullopt}, // below the number drawn last: stays
        {{"x", "4.7"}, "1", "", "0", 4},         // no end; a text is no number; whole part
        {{"3"}, "5", "9", "0", std::nullopt},    // below the range's start
        {{}, "1", "9999", "0", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(raisedLastNumber(c.numbers, c.first, c.last, c.drawn), c.raised) << c.numbers.join(',').toStdString();
}
