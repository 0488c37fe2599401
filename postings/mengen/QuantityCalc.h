#pragma once
// The calculation of the quantity editor: the planned and actual quantities of fiscal periods 1 to 12 from totals,
// by "V" (distribute: each period of the range total / n rounded to the client's quantity decimals, without a
// remainder correction) or "Z" (assign: the totals in every period of the range); with the clear-others flag the
// periods outside the range become 0. Period 13 is never calculated. Actual quantities are touched only when they
// are editable (not captured).
#include <QChar>
#include <array>
#include <optional>

namespace vamo::postings::mengen {

struct PeriodQuantity {
    std::optional<double> plan;
    std::optional<double> actual;
    bool operator==(const PeriodQuantity&) const = default;
};

using PeriodQuantities = std::array<PeriodQuantity, 13>; // fiscal periods 1..13

struct QuantityInput {
    QChar method;          // "M", "Z" or "V"
    int von = 1, bis = 12; // fiscal periods of the range
    double plan = 0, actual = 0;
    int decimals = 0;      // NKOMMAMENGEN
    bool actualEditable = true;
    bool clearOthers = false;
};

// Whether the range asks the clear-others question (it does not cover periods 1 to 12).
bool asksClearOthers(int von, int bis);
void calculateQuantities(PeriodQuantities& periods, const QuantityInput& in);

} // namespace vamo::postings::mengen
