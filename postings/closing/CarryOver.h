#pragma once
// The carry-over of plan and quantity data into the following fiscal year (year-end closing, prior-year take-over):
// four steps, each chosen by the position of its combo's item, reading a range of `monat` keys and writing the rows
// one year on into the same table. Closing-period rows (month part 13) are never carried.
//
// The cost lines hold one line per posting side, so the selects sum the lines of an account, cost type and moved
// month and write them as the one plan line of that key (JOURNALNR 0, POSNR 0).
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vamo::postings::closing {

enum class CarryOverStep { Leistung, Plan, APlan, Abgrenzung };

struct CarryOverCopy {
    QString line;      // the protocol line of the choice
    QString lineKey;   // its number (the wizard adds its key prefix)
    QString select;    // empty: nothing is copied ("Keine Übernahme.")
    QString table;
    QString keyFields; // empty: the table's primary key
};

// The step's header ("1. Leistung", ...) and its key number.
QString carryOverStepTitle(CarryOverStep step);
int carryOverStepKey(CarryOverStep step);
// The items of the step's combo, in order.
QStringList carryOverChoices(CarryOverStep step);

// What the item at `index` of the step's combo copies from the months from..to (the source fiscal year). An index
// past the last item counts as the last one (no carry-over).
CarryOverCopy carryOverCopy(CarryOverStep step, int index, int fromMonat, int toMonat);

} // namespace vamo::postings::closing
