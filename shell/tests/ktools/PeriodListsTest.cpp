#include "shell/ktools/PeriodCombos.h"
#include "shell/ktools/PeriodLists.h"
#include "shell/ktools/Periods.h"

#include <gtest/gtest.h>

using namespace vamo::ktools;

namespace {
const FiscalYearSettings kApr = FiscalYearSettings::forStart(2024, 4);
const FiscalYearSettings kJan = FiscalYearSettings::forStart(2024, 1);
} // namespace

TEST(PeriodLists, FiscalYearLabels)
{
    const QStringList labels = FiscalYearLabels(kApr, 2024);
    ASSERT_EQ(labels.size(), 13);
    EXPECT_EQ(labels.first(), "01 (04.2024)");
    EXPECT_EQ(labels[9], "10 (01.2025)");
    EXPECT_EQ(labels.last(), "13 (03.2025)");
}

TEST(PeriodLists, PeriodComboLabelsAppendTheCurrentYear)
{
    EXPECT_EQ(PeriodComboLabels(kApr, std::nullopt), FiscalYearLabels(kApr, 2024));
    const QStringList booked = PeriodComboLabels(kApr, std::pair{2021, 2022});
    ASSERT_EQ(booked.size(), 39);
    EXPECT_EQ(booked[0], "01 (04.2021)");
    EXPECT_EQ(booked[26], "01 (04.2024)"); // the current year after the others
    EXPECT_EQ(PeriodComboLabels(kApr, std::pair{2023, 2025}).size(), 39);
}

TEST(PeriodLists, PresetPeriods)
{
    struct {
        int voreinper;
        bool isFrom;
        std::optional<int> period;
    } cases[] = {{0, true, 1}, {1, true, 5}, {2, true, 1},  {0, false, 5},
                 {1, false, 5}, {2, false, 13}, {3, true, {}}, {-1, false, {}}};
    for (const auto& c : cases)
        EXPECT_EQ(PresetPeriod(c.voreinper, 5, c.isFrom), c.period) << c.voreinper << c.isFrom;
}

TEST(PeriodLists, PeriodLabelsText)
{
    const QString text = PeriodLabelsText(kJan, 2023, 2024, ";");
    EXPECT_EQ(text.count(';'), 25);
    EXPECT_TRUE(text.startsWith("01 (01.2023);02 (02.2023);"));
    EXPECT_TRUE(text.endsWith(";13 (12.2024)"));
}

TEST(PeriodLists, BookedYearRanges)
{
    // Bookings from February to May 2024 with fiscal years starting in April.
    const int lower = AlignToFiscalYearStart(kApr, 202402);
    const int upper = AlignToFiscalYearEnd(kApr, 202405);
    EXPECT_EQ(lower, 202304);
    EXPECT_EQ(upper, 202503);
    EXPECT_EQ(BookedYearRangeLines(kApr, lower, upper),
              (QStringList{"01 (04.2023) - 13 (03.2024)", "01 (04.2024) - 13 (03.2025)"}));
    EXPECT_EQ(BookedYearRangeLines(kJan, AlignToFiscalYearStart(kJan, 202402), AlignToFiscalYearEnd(kJan, 202405)),
              (QStringList{"01 (01.2024) - 13 (12.2024)"}));
    // A closing key begins the fiscal year it closes.
    EXPECT_EQ(AlignToFiscalYearStart(FiscalYearSettings::forStart(2024, 7), 202413), 202307);
    EXPECT_EQ(AlignToFiscalYearStart(kApr, 202413), 202304);
    EXPECT_EQ(AlignToFiscalYearStart(kJan, 202413), 202401);
    // A closing-period key moves the end a year on.
    EXPECT_EQ(AlignToFiscalYearEnd(kJan, 202413), 202512);
    EXPECT_TRUE(BookedYearRangeLines(kJan, 202412, 202412).isEmpty());
    EXPECT_TRUE(BookedYearRangeLines(kJan, 202501, 202412).isEmpty());
}

TEST(PeriodLists, DefaultPeriodLabel)
{
    // Fiscal year 04.2024 - 03.2025: period p is month p + 3.
    struct {
        int firstOpen;
        int voreinper;
        int aktper;
        bool isFrom;
        const char* label;
    } cases[] = {
        // Nothing closed: the current period as stored, the from label of presets 0 and others period 1.
        {1, 0, 5, true, "01 (04.2024)"},
        {1, 0, 5, false, "05 (08.2024)"},
        {1, 1, 5, true, "05 (08.2024)"},
        {1, 2, 5, true, "01 (04.2024)"},
        {1, 2, 5, false, "13 (03.2025)"},
        {1, 7, 5, true, "01 (04.2024)"},
        {1, 7, 5, false, ""},
        // Periods 1 to 7 closed: a current period before period 8 and the default start become period 9.
        {8, 0, 3, true, "09 (12.2024)"},
        {8, 0, 3, false, "09 (12.2024)"},
        {8, 1, 3, true, "09 (12.2024)"},
        {8, 1, 8, true, "08 (11.2024)"},
        {8, 1, 10, false, "10 (01.2025)"},
        {8, 2, 3, true, "01 (04.2024)"},
        {2, 7, 1, true, "03 (06.2024)"},
        // A closed year: everything beyond 13 stays at the closing period.
        {13, 0, 12, false, "13 (03.2025)"},
        {13, 7, 12, true, "13 (03.2025)"},
        {12, 1, 3, true, "13 (03.2025)"},
    };
    for (const auto& c : cases) {
        FiscalYearSettings fy = kApr;
        fy.firstOpenPeriod = c.firstOpen;
        EXPECT_EQ(DefaultPeriodLabel(fy, c.voreinper, c.aktper, 2024, c.isFrom).toStdString(), c.label)
            << "first open " << c.firstOpen << ", VOREINPER " << c.voreinper << ", AKTPER " << c.aktper
            << (c.isFrom ? ", from" : ", to");
    }
}

TEST(PeriodLists, OpenPeriods)
{
    FiscalYearSettings fy = kApr;
    fy.firstOpenPeriod = 11;
    EXPECT_EQ(OpenPeriodLines(fy, 0), (QStringList{"11 (01.02.2025 - 28.02.2025)", "12 (01.03.2025 - 31.03.2025)",
                                                   "13 (01.04.2024 - 31.03.2025)"}));
    EXPECT_EQ(OpenPeriodLines(fy, 1), (QStringList{"11 (01.02.2025)", "12 (01.03.2025)", "13 (01.04.2024)"}));
    EXPECT_EQ(OpenPeriodLines(fy, 2), (QStringList{"11 (28.02.2025)", "12 (31.03.2025)", "13 (31.03.2025)"}));
    EXPECT_EQ(OpenPeriodLines(fy, 3), (QStringList{"11 (02.2025)", "12 (03.2025)", "13 (03.2025)"}));
    EXPECT_EQ(OpenPeriodListText(fy, 3), "11 (02.2025)\r\n12 (03.2025)\r\n13 (03.2025)\r\n");
    fy.firstOpenPeriod = 1;
    EXPECT_EQ(OpenPeriodLines(fy, 0).size(), 13);
}

// The period list of a job's ILV action and of the output selections offers what the period combos offer: every
// booked year and the current fiscal year, also where nothing is booked in it yet.
TEST(PeriodLists, BookedPeriodsTextHoldsTheCurrentYear)
{
    // A July client after the year-end: the current year 2029/30 has no rows yet.
    const FiscalYearSettings kJul = FiscalYearSettings::forStart(2029, 7);
    const struct {
        const FiscalYearSettings* fy;
        std::optional<std::pair<int, int>> booked;
        const char* first;
        const char* last;
        qsizetype count;
    } cases[] = {
        {&kJul, std::pair{2025, 2028}, "01 (07.2025)", "13 (06.2030)", 5 * 13},
        {&kJul, std::pair{2029, 2029}, "01 (07.2029)", "13 (06.2030)", 13},
        {&kJul, std::nullopt, "01 (07.2029)", "13 (06.2030)", 13},
        {&kJul, std::pair{2027, 2030}, "01 (07.2027)", "13 (06.2031)", 4 * 13},
        {&kApr, std::pair{2021, 2022}, "01 (04.2021)", "13 (03.2025)", 3 * 13},
        {&kJan, std::pair{2024, 2024}, "01 (01.2024)", "13 (12.2024)", 13},
    };
    for (const auto& c : cases) {
        const QStringList labels = BookedPeriodsText(*c.fy, c.booked, QStringLiteral(";")).split(u';');
        ASSERT_EQ(labels.size(), c.count) << c.first;
        EXPECT_EQ(labels.first(), QString::fromLatin1(c.first));
        EXPECT_EQ(labels.last(), QString::fromLatin1(c.last));
        EXPECT_TRUE(labels.contains(FiscalPeriodLabel(*c.fy, 1, c.fy->startYear()))) << c.first;
        EXPECT_EQ(labels, PeriodComboLabels(*c.fy, c.booked)) << c.first;
    }
}
