#pragma once
// The reference selection editor ("Selektion") as its callers use it: a comma list of single values and ranges of
// cost centres ('K'), cost objects ('T'), cost types ('A') or activity types ('L') is edited in a modal dialog.
#include <QChar>
#include <QString>

#include <optional>

class QWidget;

namespace vamo::allocation {

// Opens the dialog with the owner for one account kind and selection text; the new selection text on OK (empty
// when every entry was removed), nothing on any other close (callers then keep their old selection).
std::optional<QString> EditSelection(QWidget* owner, QChar accountKind, const QString& selectionText);

} // namespace vamo::allocation
