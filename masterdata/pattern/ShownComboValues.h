#pragma once
// What a combo list of a master form shows is what the row stores: a new row gets the combos' defaults, and a
// column still empty when the row is saved takes the first character of the item its combo shows (a combo shows
// its first item for an empty column).
#include <QStringList>

class QWidget;
class TsTable;

namespace vamo::masterdata {

// defaults: "COLUMN=value" lines added to the table's insert defaults (after those the form sets itself).
// Chains the table's BeforeInsert and BeforePost; call after the form's pattern is set up.
void keepShownComboValues(TsTable& table, QWidget& form, const QStringList& defaults);

} // namespace vamo::masterdata
