#pragma once
// The source-selection settings of a definition that reads a sibling product's database: the selection file of its
// import kind is taken from the client folder (copied there from the shipped MetaDaten folder when missing), the
// selection plug-in lets the operator fill it in, and the reply becomes the definition's settings name and text.
#include <QString>

class QWidget;
class TDataSet;

namespace vamo::exchange::import {

// The selection file in the client folder, copied from MetaDaten when missing; empty (after the message naming the
// MetaDaten path) when MetaDaten lacks it too.
QString selectionSettingsFile(const QString& kind, const QString& caption);

// Runs the plug-in for the current definition row; true when the operator confirmed (the row then holds the
// settings and is in edit state).
bool editSelectionSettings(QWidget* owner, TDataSet& definitions, const QString& kind, const QString& caption);

} // namespace vamo::exchange::import
