/*
 * Draws the owner-drawn tab captions of the master forms: splitAccelerator cuts a caption at its
 * first "&", tabCaptionColor picks the colour, and drawTabCaption paints the three parts side by
 * side with only the accelerator character underlined.
 */
#include "masterdata/pattern/TabCaption.h"

#include <QFontMetrics>
#include <QPainter>

namespace vamo::masterdata {

AccelParts splitAccelerator(const QString& caption)
{
    // Only the first "&" counts: "&Daten" gives "", "D" and "aten"; a trailing "&" gives an empty
    // accelerator and an empty rest.
    const qsizetype amp = caption.indexOf(QLatin1Char('&'));
    if (amp < 0)
        return {caption, {}, {}};
    return {caption.left(amp), caption.mid(amp + 1, 1), caption.mid(amp + 2)};
}

QColor tabCaptionColor(bool hasContent, const QColor& windowText)
{
    return hasContent ? QColor(0, 128, 0) : windowText;
}

void drawTabCaption(QPainter& painter, const QRect& rect, const QString& caption, const QColor& color)
{
    const AccelParts parts = splitAccelerator(caption);
    painter.setPen(color);
    QFont plain = painter.font();
    QFont underlined = plain;
    underlined.setUnderline(true);
    // The baseline sits one ascent plus 2 pixels below the tab's top, so the text's top keeps a
    // 2-pixel margin.
    const int top = rect.top() + QFontMetrics(plain).ascent() + 2;
    int x = rect.left() + 2;
    const auto draw = [&](const QString& text, const QFont& font) {
        if (text.isEmpty())
            return;
        painter.setFont(font);
        painter.drawText(x, top, text);
        // Each part is measured in its own font, so the part after the underlined character starts
        // right where that character ends.
        x += QFontMetrics(font).horizontalAdvance(text);
    };
    draw(parts.before, plain);
    draw(parts.accel, underlined);
    draw(parts.after, plain);
    // The plain font is put back so later painting does not inherit the underline.
    painter.setFont(plain);
}

} // namespace vamo::masterdata
