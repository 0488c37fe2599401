#pragma once
// The colour dialog of a colour edit (desktop colours): it starts with the colour the edit's text names (the window
// colour when it names none) and answers the chosen colour as text, its identifier when it has one. On a form whose
// rights level allows no change (3 or above) nothing is chosen and the dialog does not open.
#include <QColor>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace vamo::design {

// Answers instead of the dialog when set (tests): the chosen colour, or nothing for cancel.
using ColorSeam = std::function<std::optional<QColor>(const QColor& start)>;

// The chosen colour's text ("clRed", "$00123456"), or nothing when the dialog was cancelled.
std::optional<QString> chooseColorText(const QString& text, QWidget* parent, const ColorSeam& seam);

} // namespace vamo::design
