#pragma once
// The calculation of plan costs per fiscal period: from the totals typed in the plan editor, the entry method
// (A variator, S seasonal factors, V distribute, Z assign) and its range, the fixed and variable amounts of
// fiscal periods 1 to 12. Period 13 is never calculated. Pure: the editor hands in what its fields hold and the
// seasonal factors it read, and writes the result into its period table.
//
// Rounding: round(x) is the "+" rounding to 2 decimals (add 0.501 to the magnitude in cents, truncate);
// Floor-cent(x) is floor(x * 100 + 0.5) / 100. The last period of a yearly or ranged calculation takes the
// remainder, so that the periods add up to the total.
#include <QChar>

#include <array>
#include <optional>

namespace vamo::postings::plan {

// The amounts of one period row; empty when the period holds no line.
struct PeriodAmounts {
    std::optional<double> fix;
    std::optional<double> var;
    bool operator==(const PeriodAmounts&) const = default;
};

using PeriodRows = std::array<PeriodAmounts, 12>; // fiscal periods 1..12

// The seasonal factors of a K_SAISON row: factor i belongs to fiscal period i + 1.
struct SeasonalFactors {
    std::array<double, 12> factor{};
    double gesamt = 0;
};

struct PlanCalcInput {
    QChar method = QLatin1Char('M'); // A, S, V or Z; anything else calculates nothing
    int von = 1;                     // range of V and Z (A and S always 1..12)
    int bis = 12;
    bool clearOthers = false;        // periods outside the range become 0
    bool yearly = false;             // the reference begins with "J": the totals are per year
    double fix = 0;                  // fixed total
    double var = 0;                  // variable total
    double variator = 0;             // tenths of the variable share (A, and S with fixed mode A)
    SeasonalFactors seasonal;        // S only
    QChar fixedSeasonalMode = QLatin1Char('M'); // the method of the fixed part under S
};

// The range of V and Z lies within 1..12 with von <= bis (the other methods take the whole year).
bool validPlanRange(QChar method, int von, int bis);

double planRound(double x);
double floorCent(double x);

// The period rows after the calculation; rows the calculation does not touch keep their amounts. A range that is
// not valid calculates nothing.
PeriodRows calculatePlan(const PlanCalcInput& in, const PeriodRows& current);

} // namespace vamo::postings::plan
