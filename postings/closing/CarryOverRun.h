#pragma once
// Running the four carry-over steps of the year-end closing and the prior-year take-over: each step writes its
// header and the line of the chosen item, copies its select through the data module (existing rows of the same
// key are updated, so a second run gives the same rows) and closes with an empty line. Once the abort flag of the
// data module is set, the remaining steps copy nothing; an error of a copy ends the steps and reaches the caller.
#include <QString>
#include <array>
#include <functional>

namespace vamo::datamodule {
class TDM_Vamo;
}
class TsTransaction;

namespace vamo::postings::closing {

struct CarryOverRange {
    int fromMonat = 0; // first month of the source fiscal year
    int toMonat = 0;   // its last month
};

// `positions`: the selected item of ED_KzLeistung, ED_KzPlan, ED_KzAPLAN and ED_KzAbgrenzung. `keyPrefix` is the
// wizard's ("kjahrab", "kvorjahruebern"). With `detailed` every copied row is logged (with the copy's summary).
void runCarryOver(datamodule::TDM_Vamo& dm, const std::array<int, 4>& positions, const CarryOverRange& range,
                  const QString& keyPrefix, bool detailed, const std::function<void(const QString&)>& log);

// The same inside the caller's transaction: each copy runs behind a savepoint. The abort flag of the data module,
// asked before every row (the window's events run between the rows), stops the running copy and takes back its
// rows; the remaining steps copy nothing. An error of a copy reaches the caller, who takes back the whole run.
// `afterRow` runs after every row written (tests stop there).
void runCarryOverIn(TsTransaction& transaction, datamodule::TDM_Vamo& dm, const std::array<int, 4>& positions,
                    const CarryOverRange& range, const QString& keyPrefix, bool detailed,
                    const std::function<void(const QString&)>& log, const std::function<void(int rows)>& afterRow = {});

} // namespace vamo::postings::closing
