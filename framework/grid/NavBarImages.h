#pragma once
// The pictures of the navigation bar's image list, drawn rather than loaded: index 0-25 two images each
// (normal, disabled) for FIRST, PRIOR, NEXT, LAST, DELETE, INSERT, COPY, REFRESH, SAVE, CANCEL, GRID, PRINTER,
// FILTER; 26 PIN, 27 EXIT, 28 and 29 DIALOG. An image is 18 pixels wide and `height` high (18 scaled by Zoom),
// the picture drawn at its bottom.
#include <QPixmap>
#include <QString>

namespace vamo::grid {

QString navImageName(int index);
QPixmap navImage(int index, int height);
// A glyph by button word (the speed buttons' "S_" glyphs use 16 × 16).
QPixmap navGlyph(const QString& name, int width, int height, bool disabled = false);

} // namespace vamo::grid
