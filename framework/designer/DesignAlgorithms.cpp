/*
 * The designer's widget-free helpers share no state: a name generator counts up until the caller's
 * predicate accepts a name, snapping rounds to the grid, and alignment either spaces a selection
 * along one axis or moves every rectangle relative to the first. One spacing routine serves both
 * axes through the Axis table of QRect member pointers. The tab-order list encodes each order as a
 * sortable text prefix, and its entries are later turned back into name and position pairs.
 */
#include "framework/designer/DesignAlgorithms.h"

#include "framework/core/Helpers.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vamo::designer {

QString uniqueComponentName(const QString& baseName, const NameTaken& taken)
{
    // "TLabel10" gives "Label10", and the scan below splits it into prefix "Label" and start 10.
    const QString text = baseName.mid(1, 100);
    QString prefix = text;
    qint64 number = 1;
    for (qsizetype i = 1; i < text.size(); ++i) {
        // Only ASCII digits count; the scan starts at 1, so a leading digit never becomes the
        // number.
        if (!text.at(i).isDigit() || text.at(i).unicode() > 127)
            continue;
        const qint64 start = sStrToInt(text.mid(i));
        if (start > 0) {
            prefix = text.left(i);
            number = start;
        }
        // Only the first digit decides: the scan stops here even when its number is not positive.
        break;
    }
    // Bounded so that a predicate that takes every name cannot hang the designer.
    for (int guard = 0; guard < 1000000; ++guard, ++number) {
        const QString name = prefix + QString::number(number);
        if (!taken || !taken(name))
            return name;
    }
    // Reached only when the guard runs out; this name may still be taken.
    return prefix + QString::number(number);
}

int snapToGrid(int value, int step)
{
    if (step < 2)
        return value;
    // lround rounds halves away from zero: 15 with step 10 gives 20, and -15 gives -20.
    return int(std::lround(double(value) / step)) * step;
}

namespace {

// One axis of the alignment: positions and sizes of the controls.
struct Axis {
    int (QRect::*pos)() const;
    int (QRect::*size)() const;
    void (QRect::*moveTo)(int);
};

const Axis kHorizontal{&QRect::x, &QRect::width, &QRect::moveLeft};
const Axis kVertical{&QRect::y, &QRect::height, &QRect::moveTop};

// "Gleicher Abstand" on one axis; false when the gap would not be positive.
bool spaceEvenly(QList<QRect>& rects, const Axis& a)
{
    const qsizetype n = rects.size();
    if (n < 2)
        return false;
    QList<qsizetype> order(n);
    std::iota(order.begin(), order.end(), 0);
    // A stable sort lets controls at equal positions keep their selection order.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype l, qsizetype r) { return (rects[l].*a.pos)() < (rects[r].*a.pos)(); });
    qint64 low = (rects[order.first()].*a.pos)();
    qint64 high = low;
    qint64 total = 0;
    for (const QRect& r : std::as_const(rects)) {
        high = std::max<qint64>(high, qint64((r.*a.pos)()) + (r.*a.size)());
        total += (r.*a.size)();
    }
    // At x 0, 50 and 100, each 10 wide: (110 - 0 - 30 + 1) / 2 = 40, which puts them back at 0, 50
    // and 100.
    const qint64 gap = (high - low - total + 1) / (n - 1);
    if (gap <= 0)
        return false;
    qint64 next = low;
    for (qsizetype i : std::as_const(order)) {
        (rects[i].*a.moveTo)(int(next));
        next += (rects[i].*a.size)() + gap;
    }
    return true;
}

// The new position of one control on one axis; `choice` 1 low edge, 2 centre, 3 high edge, 5 centred in the
// parent (4, spacing, is handled apart).
int alignOne(int choice, int pos, int size, int refPos, int refSize, int parentSize)
{
    switch (choice) {
    case 1: return refPos;
    case 2: return refPos + refSize / 2 - size / 2;
    case 3: return refPos + refSize - size;
    // Every control moves by the same offset taken from the reference, so the selection keeps its
    // own layout. With parent 300 and reference x 20, w 100, that is 99 - 20 = 79.
    case 5: return pos + ((parentSize - refSize - 1) / 2 - refPos);
    default: return pos;
    }
}

} // namespace

QList<QRect> alignRects(const QList<QRect>& rects, HAlign h, VAlign v, QSize parent)
{
    QList<QRect> out = rects;
    if (rects.isEmpty() || (h == HAlign::None && v == VAlign::None))
        return out;
    if (h == HAlign::Space) {
        spaceEvenly(out, kHorizontal);
        return out;
    }
    if (v == VAlign::Space) {
        spaceEvenly(out, kVertical);
        return out;
    }
    const QRect ref = rects.first();
    for (QRect& r : out) {
        // The enum's order gives choice numbers Left 1 to CenterInWindow 5; None, being 0, leaves
        // the position as it is.
        r.moveLeft(alignOne(int(h), r.x(), r.width(), ref.x(), ref.width(), parent.width()));
        r.moveTop(alignOne(int(v), r.y(), r.height(), ref.y(), ref.height(), parent.height()));
    }
    return out;
}

QStringList tabOrderList(const QList<TabControl>& controls)
{
    QStringList entries;
    for (const TabControl& c : controls)
        entries << QString::asprintf("%03d", c.tabOrder) + c.name + QStringLiteral(": ") + c.className;
    std::sort(entries.begin(), entries.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    for (QString& e : entries)
        e.remove(0, 3);
    return entries;
}

QString tabOrderEntryName(const QString& entry)
{
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    return colon > 0 ? entry.left(colon) : entry;
}

QList<TabAssignment> tabOrderAssignments(const QStringList& entries, const std::function<bool(const QString&)>& known)
{
    QList<TabAssignment> out;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString name = tabOrderEntryName(entries[i]);
        // A skipped entry still uses up its index, so later entries keep their list positions.
        if (!known || known(name))
            out.append({name, int(i)});
    }
    return out;
}

} // namespace vamo::designer
