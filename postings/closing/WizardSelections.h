#pragma once
// The saved selections of the year-end closing and the prior-year take-over: the selection combos ED_KzPlan,
// ED_KzAPLAN, ED_KzAbgrenzung and ED_KzLeistung, kept as Name=Value lines (the combo's name and the text of its
// selected item) in BRQDEF M2.
#include <QString>
#include <QStringList>

class QObject;

namespace vamo::postings::closing {

// The names of the selection combos, in the order they are written.
const QStringList& selectionComboNames();

// The Name=Value lines of the combos found below `root`.
QString selectionsText(const QObject& root);

// Selects in each combo found below `root` the item whose text equals its value in `text`; an empty text gives
// every combo its first item. A value that names no item leaves the combo as it is.
void applySelections(QObject& root, const QString& text);

} // namespace vamo::postings::closing
