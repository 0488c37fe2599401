/*
 * Checks the conversions between the periods 1 to 13 of a fiscal year, month keys of the form
 * yyyymm, period labels "pp (mm.yyyy)", "pp.yyyy" texts and day texts. Period 13 is the closing
 * period: its key is the end year times 100 plus 13, its label shows the year's last month, and
 * its days span the whole fiscal year. The table kPeriods drives the per-period checks. The last
 * test sweeps all twelve start months and checks the conversions against each other.
 */
#include "framework/core/Errors.h"
#include "framework/core/GermanLanguage.h"
#include "shell/ktools/PeriodLists.h"
#include "shell/ktools/Periods.h"

#include <gtest/gtest.h>

using namespace vamo::ktools;

namespace {

const FiscalYearSettings kJanuaryYear = FiscalYearSettings::forStart(2024, 1); // 01.2024-12.2024
const FiscalYearSettings kAprilYear = FiscalYearSettings::forStart(2024, 4); // 04.2024-03.2025
const FiscalYearSettings kJulyYear = FiscalYearSettings::forStart(2027, 7);  // 07.2027-06.2028

// p is the period, monat its month key, month its calendar month (13 for the closing period),
// followed by the expected label and the first and last day texts.
struct PeriodCase {
    const FiscalYearSettings* fy;
    int p;
    int monat;
    int month;
    const char* label;
    const char* firstDay;
    const char* lastDay;
};

const PeriodCase kPeriods[] = {
    {&kJanuaryYear, 1, 202401, 1, "01 (01.2024)", "01.01.2024", "31.01.2024"},
    {&kJanuaryYear, 2, 202402, 2, "02 (02.2024)", "01.02.2024", "29.02.2024"},
    {&kJanuaryYear, 12, 202412, 12, "12 (12.2024)", "01.12.2024", "31.12.2024"},
    {&kJanuaryYear, 13, 202413, 13, "13 (12.2024)", "01.01.2024", "31.12.2024"},
    {&kAprilYear, 1, 202404, 4, "01 (04.2024)", "01.04.2024", "30.04.2024"},
    {&kAprilYear, 9, 202412, 12, "09 (12.2024)", "01.12.2024", "31.12.2024"},
    {&kAprilYear, 10, 202501, 1, "10 (01.2025)", "01.01.2025", "31.01.2025"},
    {&kAprilYear, 11, 202502, 2, "11 (02.2025)", "01.02.2025", "28.02.2025"},
    {&kAprilYear, 12, 202503, 3, "12 (03.2025)", "01.03.2025", "31.03.2025"},
    {&kAprilYear, 13, 202513, 13, "13 (03.2025)", "01.04.2024", "31.03.2025"},
    {&kJulyYear, 13, 202813, 13, "13 (06.2028)", "01.07.2027", "30.06.2028"},
};

} // namespace

TEST(Periods, FiscalPeriodConversions)
{
    for (const PeriodCase& c : kPeriods) {
        SCOPED_TRACE(testing::Message() << "S=" << c.fy->startMonth() << " p=" << c.p);
        EXPECT_EQ(FiscalPeriodToMonat(*c.fy, c.p), c.monat);
        EXPECT_EQ(FiscalPeriodToMonth(*c.fy, c.p), c.month);
        EXPECT_EQ(FiscalPeriodLabel(*c.fy, c.p, c.fy->startYear()), c.label);
        EXPECT_EQ(FiscalPeriodDate(*c.fy, c.p, false), c.firstDay);
        EXPECT_EQ(FiscalPeriodDate(*c.fy, c.p, true), c.lastDay);
        EXPECT_EQ(PeriodLabelToMonat(c.label), c.monat);
        // Builds "pp.yyyy" from the fiscal start year, so April-year period 10 gives "10.2024" and
        // reads back as 202501.
        const QString periodYear = QStringLiteral("%1.%2").arg(c.p, 2, 10, QLatin1Char('0')).arg(c.fy->startYear());
        EXPECT_EQ(PeriodYearTextToMonat(*c.fy, periodYear), c.monat);
    }
}

// Calendar month to period number without a leading zero. In an April year month 3 is period 12
// and month 1 is period 10; 13 stays 13.
TEST(Periods, MonthToFiscalPeriodText)
{
    struct {
        const FiscalYearSettings* fy;
        int month;
        const char* text;
    } cases[] = {{&kAprilYear, 3, "12"}, {&kAprilYear, 4, "1"}, {&kAprilYear, 1, "10"}, {&kAprilYear, 13, "13"},
                 {&kJanuaryYear, 1, "1"},  {&kJanuaryYear, 12, "12"}, {&kJanuaryYear, 13, "13"}};
    for (const auto& c : cases)
        EXPECT_EQ(MonthToFiscalPeriodText(*c.fy, c.month), c.text) << c.month;
}

TEST(Periods, MonatToPeriodLabel)
{
    EXPECT_EQ(MonatToPeriodLabel(kJanuaryYear, 202413), "13 (12.2024)");
    // A July year starting in 2026 ends in 06.2027, so its closing key 202713 is labelled with
    // month 06.
    EXPECT_EQ(MonatToPeriodLabel(FiscalYearSettings::forStart(2026, 7), 202713), "13 (06.2027)");
    EXPECT_EQ(MonatToPeriodLabel(kAprilYear, 202501), "10 (01.2025)");
    EXPECT_EQ(MonatToPeriodLabel(kAprilYear, 202404), "01 (04.2024)");
    EXPECT_EQ(PeriodLabelToMonat(MonatToPeriodLabel(kAprilYear, 202513)), 202513);
}

TEST(Periods, PeriodYearTextOfTheClosingPeriodIsTheCurrentYears)
{
    // For period 13 the given year is ignored and the settings' own end year is used. Ordinary
    // periods use the given start year, as 10.2023 giving 202401 shows.
    EXPECT_EQ(PeriodYearTextToMonat(kAprilYear, "13.2020"), 202513);
    EXPECT_EQ(PeriodYearTextToMonat(kJanuaryYear, "13.2020"), 202413);
    EXPECT_EQ(PeriodYearTextToMonat(kAprilYear, "10.2023"), 202401);
}

TEST(Periods, MonatToDateText)
{
    // A key with 13 reads as December of its year.
    EXPECT_EQ(MonatToDateText(202413, true), "31.12.2024");
    EXPECT_EQ(MonatToDateText(202413, false), "01.12.2024");
    EXPECT_EQ(MonatToDateText(202402, true), "29.02.2024");
    EXPECT_EQ(MonatToDateText(202502, true), "28.02.2025");
    EXPECT_EQ(MonatToDateText(202407, false), "01.07.2024");
    // Month 00 and period 0 both throw EConvertError.
    EXPECT_THROW(MonatToDateText(202400, false), EConvertError);
    EXPECT_THROW(FiscalPeriodDate(kJanuaryYear, 0, false), EConvertError);
}

TEST(Periods, DateTextToMonat)
{
    // Read as typed dates are read: short days, months and years.
    struct {
        const char* text;
        int monat;
    } dates[] = {{"31.01.2025", 202501}, {"1.2.2024", 202402}, {"15.03.25", 202503},
                 {"1.12.99", 199912},    {"31.12.69", 206912}};
    for (const auto& d : dates)
        EXPECT_EQ(DateTextToMonat(d.text), d.monat) << d.text;
    // Rejected: an empty text, ISO order, letters, month 13, day 00 and a missing year.
    for (const char* bad : {"", "2024-01-31", "x", "01.13.2024", "00.01.2024", "31.01"})
        EXPECT_THROW(DateTextToMonat(bad), EConvertError) << bad;
}

TEST(Periods, NormalizePeriodText)
{
    // Periods are clamped to 1..13 and a two-digit year is widened.
    EXPECT_EQ(NormalizePeriodText("00.2024"), "01.2024");
    EXPECT_EQ(NormalizePeriodText("15.2024"), "13.2024");
    EXPECT_EQ(NormalizePeriodText("03.24"), "03.2024");
    EXPECT_EQ(NormalizePeriodText("13.2025"), "13.2025");
}

TEST(Periods, MonthNames)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    // The closing period has no month name. In an April year period 10 is January.
    EXPECT_EQ(FiscalPeriodMonthName(kAprilYear, 13, german), "Per. 13");
    EXPECT_EQ(FiscalPeriodMonthName(kAprilYear, 10, german), german.monthName(1, QLocale::ShortFormat));
    EXPECT_EQ(FiscalPeriodMonthName(kJanuaryYear, 10, german), german.monthName(10, QLocale::ShortFormat));
    // The program's names are German on a machine with an English locale.
    QLocale::setDefault(QLocale::c());
    {
        const GermanLanguage program;
        EXPECT_EQ(FiscalPeriodMonthName(kJanuaryYear, 3), "März");
        EXPECT_EQ(FiscalPeriodMonthName(kAprilYear, 7), "Okt.");
    }
    // Restores the system default so later tests see the usual locale.
    QLocale::setDefault(QLocale::system());
}

// Every start month, every period: the conversions agree with each other.
TEST(Periods, RoundTripsForEveryStartMonth)
{
    for (int s = 1; s <= 12; ++s) {
        const FiscalYearSettings fy = FiscalYearSettings::forStart(2023, s);
        // Only a January start keeps the end year equal to the start year 2023.
        const int ye = s == 1 ? 2023 : 2024;
        ASSERT_EQ(fy.endYear(), ye);
        int previous = 0;
        for (int p = 1; p <= 13; ++p) {
            SCOPED_TRACE(testing::Message() << "S=" << s << " p=" << p);
            const int monat = FiscalPeriodToMonat(fy, p);
            // Period 13's key (end year times 100 plus 13) exceeds period 12's, so the keys rise
            // strictly.
            EXPECT_GT(monat, previous); // periods ascend, the closing period last
            previous = monat;
            const QString label = FiscalPeriodLabel(fy, p, fy.startYear());
            EXPECT_EQ(PeriodLabelToMonat(label), monat);
            if (p <= 12) {
                EXPECT_GE(monat, fy.startMonat);
                EXPECT_LE(monat, fy.endMonat);
                EXPECT_EQ(MonthToFiscalPeriodText(fy, monat % 100), QString::number(p));
                EXPECT_EQ(FiscalPeriodToMonth(fy, p), monat % 100);
                EXPECT_EQ(MonatToPeriodLabel(fy, monat), label);
                EXPECT_EQ(DateTextToMonat(FiscalPeriodDate(fy, p, false)), monat);
                EXPECT_EQ(DateTextToMonat(FiscalPeriodDate(fy, p, true)), monat);
                EXPECT_EQ(MonatToDateText(monat, true), FiscalPeriodDate(fy, p, true));
                EXPECT_EQ(FiscalStartYearOfMonat(fy, monat), 2023);
            } else {
                EXPECT_EQ(monat, ye * 100 + 13);
                EXPECT_EQ(MonatToPeriodLabel(fy, monat), label);
                // Its date lies inside its fiscal year.
                for (const bool lastDay : {false, true})
                    EXPECT_EQ(FiscalStartYearOfMonat(fy, DateTextToMonat(FiscalPeriodDate(fy, p, lastDay))), 2023);
                EXPECT_EQ(FiscalPeriodToMonth(fy, p), 13);
                EXPECT_EQ(FiscalStartYearOfMonat(fy, monat), 2023);
            }
            EXPECT_EQ(PeriodYearTextToMonat(fy, QStringLiteral("%1.2023").arg(p, 2, 10, QLatin1Char('0'))), monat);
            EXPECT_EQ(AlignToFiscalYearStart(fy, monat % 100 > 12 ? fy.startMonat : monat), fy.startMonat);
            // Only ordinary periods are checked, because a closing key moves the end a year on:
            // January 2023's 202313 would align to 202412, not 202312.
            if (p <= 12) {
                EXPECT_EQ(AlignToFiscalYearEnd(fy, monat), fy.endMonat);
            }
        }
        // Period 12 is always the fiscal year's last month.
        EXPECT_EQ(FiscalPeriodToMonat(fy, 12), fy.endMonat);
        EXPECT_EQ(FiscalYearLabels(fy, 2023).size(), 13);
    }
}
