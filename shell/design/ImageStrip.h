#pragma once
// The toolbar picture strip (Design/<ProgName>_ImageList.bmp): square pictures side by side, one picture height
// wide each, on a background of the transparent colour. Reading cuts the squares and makes that colour
// see-through; writing puts pictures side by side and fills their see-through pixels with it.
#include <QColor>
#include <QImage>
#include <QList>

namespace vamo::design {

// The background colour of the strips the toolbar symbol tools write (fuchsia).
inline const QColor StripTransparentColor{0xFF, 0x00, 0xFF};

// The pictures of a strip: squares of the strip's height from the left; a rest narrower than a square is dropped.
// Pixels of `transparent` become fully transparent (ARGB32 pictures).
QList<QImage> splitImageStrip(const QImage& strip, const QColor& transparent = StripTransparentColor);

// A strip of `size` × `size` squares (pictures of another size are scaled); pixels that are not fully opaque get
// the transparent colour (the file format has no alpha channel).
QImage joinImageStrip(const QList<QImage>& pictures, int size, const QColor& transparent = StripTransparentColor);

} // namespace vamo::design
