#pragma once
// The database side of the cost allocation sheet's lines: the number range of a list's lines, the cost types and
// surcharges of a line saved together in one transaction, and what goes with a deleted line.
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class TsDatabase;
class TsTransaction;

namespace vamo::allocation::bab {

// A surcharge row of a line (K_BABZUSCH); the alternative-plan percentages are written as they were loaded.
struct SurchargeRow {
    QString ktnr;
    QVariant istvar, istfix, planvar, planfix, aplanvar, aplanfix;
};

// What a save writes: a part that is nullopt is left as it is (no statement at all).
struct LineDetails {
    std::optional<std::vector<double>> costTypes;
    std::optional<std::vector<SurchargeRow>> surcharges;
};

// Writes the details of line `babnr` of list `list` in one transaction: the rows of each given part are replaced.
// A cost type that another line of the list holds refuses the whole save with a message naming that line; the
// database's unique index on list and cost type refuses it also when another operator saves the cost type on
// another line at the same time. Throws; nothing is written then. Answers the statements it ran.
int saveLineDetails(TsDatabase& db, int list, int babnr, const LineDetails& details);

// The "TI" row of the lines of a list (IND1 "K_BAB", IND2 the list, F2 "BABNR", 1..9999); made when missing.
void ensureLineNumberRange(TsDatabase& db, int list);

// Deletes the cost types and surcharges of a line, in the transaction that deletes the line row.
void deleteLineDependants(TsTransaction& tr, int list, int babnr);

// The lines of a list as (BABNR, level), in order.
std::vector<std::pair<int, QString>> listLevels(TsDatabase& db, int list);

} // namespace vamo::allocation::bab
