#include "shell/design/ColorChoice.h"

#include "framework/core/Helpers.h"
#include "framework/table/FormWrite.h"

#include <QApplication>
#include <QColorDialog>
#include <QPalette>

namespace vamo::design {

std::optional<QString> chooseColorText(const QString& text, QWidget* parent, const ColorSeam& seam)
{
    // A colour the form could not store is not chosen: the dialog does not open.
    if (!table::formAllowsWrite(parent, data::WriteKind::Edit))
        return std::nullopt;
    const QColor start = sStrToColor(text, QApplication::palette().color(QPalette::Base));
    std::optional<QColor> chosen;
    if (seam) {
        chosen = seam(start);
    } else if (const QColor c = QColorDialog::getColor(start, parent); c.isValid()) {
        chosen = c;
    }
    if (!chosen)
        return std::nullopt;
    return sColorToStr(*chosen);
}

} // namespace vamo::design
