#pragma once
// The designer's calculations, free of widgets: unique component names, snapping to the grid, aligning a
// selection of controls, and the tab-order list of a container.
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

namespace vamo::designer {

// Whether a component name is already in use (compared without regard to case by the caller).
using NameTaken = std::function<bool(const QString& name)>;

// A unique component name from a base name (normally the class name): the base name loses its first character
// and is cut to 100 characters; when a digit follows at its second character or later, the text before the
// first such digit is the prefix and the number from there the start number, else (or when that number is 0)
// the whole is the prefix and the start number is 1. The number grows while prefix + number is taken.
// "TsEdit" gives sEdit1, then sEdit2.
QString uniqueComponentName(const QString& baseName, const NameTaken& taken);

// The nearest multiple of step (a step below 2 leaves the value as it is).
int snapToGrid(int value, int step);

// The choices of the alignment dialog, in the order of its radio buttons.
enum class HAlign { None, Left, Center, Right, Space, CenterInWindow };
enum class VAlign { None, Top, Center, Bottom, Space, CenterInWindow };

// The new bounds of the selected controls (given in selection order; the first is the reference R). `parent`
// is the client size of the reference's parent, for "Zentriert im Fenster".
// - H Space ("Gleicher Abstand"): by Left, with L the smallest Left, Rt the largest right edge, W the sum of the
//   widths and n the count, gap = (Rt - L - W + 1) / (n - 1); when gap > 0 the controls are laid out from L
//   with that gap between them. V is ignored then.
// - else V Space: the same vertically.
// - else per control: Left := R.Left / centred on R / right-aligned with R / moved by
//   (parent width - R.Width - 1) / 2 - R.Left; vertically the same with Top and Height.
// Fewer than two controls space nothing.
QList<QRect> alignRects(const QList<QRect>& rects, HAlign h, VAlign v, QSize parent);

// A windowed control of a container as the tab-order dialog lists it.
struct TabControl {
    QString name;
    QString className;
    int tabOrder = 0;
};
// The dialog's entries: "%03d%s: %s" of tab order, name and class name, sorted, the three digits removed.
QStringList tabOrderList(const QList<TabControl>& controls);
// The component name of an entry: the text before ":" (the whole entry when ":" is missing or first).
QString tabOrderEntryName(const QString& entry);

struct TabAssignment {
    QString name;
    int tabOrder = 0;
};
// The new tab orders: each entry's name with its 0-based position in the list; names `known` refuses are
// skipped (their positions stay taken).
QList<TabAssignment> tabOrderAssignments(const QStringList& entries, const std::function<bool(const QString&)>& known);

} // namespace vamo::designer
