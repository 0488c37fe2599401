/*
 * Draws the navigator's button pictures as vector glyphs. navImageName maps an image-list index to
 * a bitmap name, navImage derives the disabled state from that index, and navGlyph paints the
 * named glyph into a transparent pixmap, grey when disabled and dark blue otherwise. drawGlyph
 * draws each known name inside the square it is given, and any other name, the empty one included,
 * as a form.
 */
#include "framework/grid/NavBarImages.h"

#include <QPainter>
#include <algorithm>
#include <QPainterPath>
#include <QPolygon>

namespace vamo::grid {

namespace {

// The bitmaps of the image list in order; each of the first 13 gives two images (normal, disabled).
const char* const kPairs[] = {"FIRST", "PRIOR", "NEXT", "LAST", "DELETE", "INSERT", "COPY",
                              "REFRESH", "SAVE", "CANCEL", "GRID", "PRINTER", "FILTER"};

void drawGlyph(QPainter& p, const QString& name, const QRect& r, const QColor& c)
{
    p.setPen(QPen(c, 2));
    p.setBrush(c);
    // The glyph keeps 3 pixels from each edge: an 18-pixel square gives w = h = 12 and a centre 9
    // pixels in from its corner.
    const int l = r.left() + 3, t = r.top() + 3, w = r.width() - 6, h = r.height() - 6;
    const int cx = l + w / 2, cy = t + h / 2;
    // A triangle spanning the full height, with its tip on the centre line at x0 (pointing left)
    // or at x1 (pointing right).
    const auto tri = [&](bool left, int x0, int x1) {
        QPolygon poly;
        if (left)
            poly << QPoint(x1, t) << QPoint(x0, cy) << QPoint(x1, t + h);
        else
            poly << QPoint(x0, t) << QPoint(x1, cy) << QPoint(x0, t + h);
        p.drawPolygon(poly);
    };
    if (name == QLatin1String("FIRST")) {
        // A bar at the left edge before a left-pointing triangle; LAST mirrors this with a bar at
        // the right edge.
        p.drawLine(l, t, l, t + h);
        tri(true, l + 2, l + w);
    } else if (name == QLatin1String("PRIOR"))
        tri(true, l + 2, l + w - 2);
    else if (name == QLatin1String("NEXT"))
        tri(false, l + 2, l + w - 2);
    else if (name == QLatin1String("LAST")) {
        tri(false, l, l + w - 2);
        p.drawLine(l + w, t, l + w, t + h);
    } else if (name == QLatin1String("DELETE") || name == QLatin1String("DDELETE"))
        p.drawLine(l, cy, l + w, cy);
    else if (name == QLatin1String("INSERT") || name == QLatin1String("DINSERT")) {
        p.drawLine(l, cy, l + w, cy);
        p.drawLine(cx, t, cx, t + h);
    } else if (name == QLatin1String("COPY")) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(l, t, w * 2 / 3, h * 2 / 3);
        p.drawRect(l + w / 3, t + h / 3, w * 2 / 3, h * 2 / 3);
    } else if (name == QLatin1String("REFRESH")) {
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: the arc starts at 30° and runs 300°, leaving a 60°
        // gap.
        p.drawArc(QRect(l, t, w, h), 30 * 16, 300 * 16);
    } else if (name == QLatin1String("SAVE")) {
        // Two strokes meeting just left of the centre at the bottom form a check mark.
        p.drawLine(l, cy, cx - 1, t + h);
        p.drawLine(cx - 1, t + h, l + w, t);
    } else if (name == QLatin1String("CANCEL")) {
        p.drawLine(l, t, l + w, t + h);
        p.drawLine(l + w, t, l, t + h);
    } else if (name == QLatin1String("GRID")) {
        p.setPen(QPen(c, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(l, t, w, h);
        p.drawLine(l, cy, l + w, cy);
        p.drawLine(cx, t, cx, t + h);
    } else if (name == QLatin1String("PRINTER") || name == QLatin1String("DRUCKER")) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(l, cy - 2, w, h / 2);
        p.drawRect(l + 3, t, w - 6, h / 3);
    } else if (name == QLatin1String("FILTER")) {
        QPolygon poly;
        poly << QPoint(l, t) << QPoint(l + w, t) << QPoint(cx + 1, cy) << QPoint(cx + 1, t + h)
             << QPoint(cx - 1, t + h) << QPoint(cx - 1, cy);
        p.drawPolygon(poly);
    } else if (name == QLatin1String("PIN")) {
        p.drawEllipse(QPoint(cx, t + h / 3), w / 4, h / 4);
        p.drawLine(cx, t + h / 3, cx, t + h);
    } else if (name == QLatin1String("EXIT")) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(l, t, w * 2 / 3, h);
        p.drawLine(cx, cy, l + w, cy);
    } else if (name == QLatin1String("BILDSCHIRM")) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(l, t, w, h * 2 / 3);
        p.drawLine(cx, t + h * 2 / 3, cx, t + h);
    } else { // DIALOG, DUPDATE and the rest: a form
        p.setPen(QPen(c, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(l, t, w, h);
        p.drawLine(l + 2, t + h / 3, l + w - 2, t + h / 3);
        p.drawLine(l + 2, t + 2 * h / 3, l + w - 2, t + 2 * h / 3);
    }
}

} // namespace

QString navImageName(int index)
{
    // Indices 0 to 25 are 13 pairs sharing a name: index 7 gives 7 / 2 = 3, "LAST". Any index
    // outside 0 to 29 gives an empty name.
    if (index >= 0 && index < 26)
        return QLatin1String(kPairs[index / 2]);
    if (index == 26)
        return QStringLiteral("PIN");
    if (index == 27)
        return QStringLiteral("EXIT");
    if (index == 28 || index == 29)
        return QStringLiteral("DIALOG");
    return {};
}

QPixmap navImage(int index, int height)
{
    const QString name = navImageName(index);
    // The odd index of each pair, and 29, are drawn disabled: index 5 is PRIOR greyed, while 28
    // and 29 are both DIALOG, normal and greyed.
    const bool disabled = (index < 26 && index % 2 == 1) || index == 29;
    // Always 18 pixels wide; the height is kept at least 1 so the pixmap is never empty.
    return navGlyph(name, 18, std::max(1, height), disabled);
}

QPixmap navGlyph(const QString& name, int width, int height, bool disabled)
{
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The picture sits at the bottom of the scaled bitmap.
    const int side = std::min(width, height);
    // The square is centred across and pushed to the bottom: width 18 and height 24 give the
    // square (0, 6, 18, 18).
    drawGlyph(p, name, QRect((width - side) / 2, height - side, side, side), disabled ? Qt::gray : QColor(0, 64, 128));
    return pm;
}

} // namespace vamo::grid
