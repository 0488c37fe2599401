/*
 * Lays out component controls the VCL way and rescales whole control trees by a zoom percentage.
 * alignChildren fills one container's client area with the aligned groups and then places the
 * unaligned controls against an anchor origin (a recorded rectangle and parent client size) that
 * recordAnchors and setControlBounds keep. layoutTree walks the containers and installs an
 * AlignFilter on each one, so later resizes realign it unless its window carries the suspended
 * flag. scaleControls sets that flag, collects the tree, neutralises anchors and size constraints,
 * scales geometry and fonts, restores them, and then lays the tree out again. The tab-order
 * functions sort by TabOrder and then by creation sequence.
 */
#include "framework/forms/VclLayout.h"

#include "framework/forms/Component.h"
#include "framework/forms/ControlProps.h"

#include <QEvent>
#include <QWidget>
#include <cmath>
#include <limits>

namespace vamo::forms {
namespace {

// Set on the window while scaleControls moves controls, so filters skip the resizes of half-scaled
// containers; layoutTree realigns everything once the flag is cleared.
const char* const kSuspended = "_vamo_align_suspended";
// The object name lets watch find an existing filter, so each container gets at most one.
const char* const kFilterName = "_vamo_align_filter";

bool isControl(const QObject* o)
{
    const ComponentState* s = componentState(o);
    // Non-visual components and components without a class are not controls, even when they are
    // widgets.
    return s && s->cls && s->cls->visual && o->isWidgetType();
}

QString alignOf(const QWidget* w)
{
    const QString a = storedIdent(w, QStringLiteral("Align"));
    // No stored Align counts as alNone.
    return a.isEmpty() ? QStringLiteral("alNone") : a;
}

QStringList anchorsOf(const QWidget* w)
{
    auto v = storedOrDefault(w, QStringLiteral("Anchors"));
    if (v && v->is(StreamValue::Set))
        return v->setElements();
    return {QStringLiteral("akLeft"), QStringLiteral("akTop")};
}

// The component controls whose geometry this container manages.
QList<QWidget*> childControls(const QWidget* container)
{
    QList<QWidget*> result;
    for (QObject* o : container->children())
        if (isControl(o))
            result << static_cast<QWidget*>(o);
    // A stable sort by creation sequence; componentState is non-null here because isControl
    // already checked it.
    std::stable_sort(result.begin(), result.end(), [](QWidget* a, QWidget* b) {
        return componentState(a)->sequence < componentState(b)->sequence;
    });
    return result;
}

class AlignFilter : public QObject {
public:
    explicit AlignFilter(QWidget* container) : QObject(container) { setObjectName(QLatin1String(kFilterName)); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Reacts only to resizes of the container the filter belongs to, and returns false so the
        // widget still gets the event.
        if (event->type() == QEvent::Resize && watched == parent()) {
            auto* w = static_cast<QWidget*>(watched);
            if (!w->window()->property(kSuspended).toBool())
                alignChildren(w);
        }
        return false;
    }
};

// The component controls directly inside a widget, looking through widgets that are no components (the page
// area of a page control).
void directControls(const QWidget* w, QList<QWidget*>& out)
{
    for (QObject* o : w->children()) {
        if (!o->isWidgetType())
            continue;
        auto* child = static_cast<QWidget*>(o);
        if (isControl(child))
            out << child;
        else if (!componentState(child))
            directControls(child, out);
    }
}

void collectPreOrder(QWidget* w, QList<QWidget*>& tree)
{
    // Stops adding controls at 9999 entries, which bounds the recursion and the list scaleControls
    // works on.
    if (tree.size() >= 9999)
        return;
    tree << w;
    QList<QWidget*> children;
    directControls(w, children);
    std::stable_sort(children.begin(), children.end(), [](QWidget* a, QWidget* b) {
        return componentState(a)->sequence < componentState(b)->sequence;
    });
    for (QWidget* c : children)
        collectPreOrder(c, tree);
}

void watch(QWidget* container)
{
    // The filter is parented to the container, so a direct-child search is enough.
    if (container->findChild<AlignFilter*>(QLatin1String(kFilterName), Qt::FindDirectChildrenOnly))
        return;
    container->installEventFilter(new AlignFilter(container));
}

// Worked example with both anchors: a 100 wide control in a parent growing from 400 to 500 becomes
// 200 wide. High only shifts it by 100, and low only keeps it in place. With neither, the centre
// keeps its proportion: origin 100 and size 50 with the parent going from 400 to 800 gives a
// centre of 250 and an origin of 225.
int axis(int origin, int size, int parentNow, int parentThen, bool low, bool high, int* newSize)
{
    *newSize = size;
    const int delta = parentNow - parentThen;
    if (low && high) {
        *newSize = std::max(0, size + delta);
        return origin;
    }
    if (high)
        return origin + delta;
    if (low)
        return origin;
    // A parent that had no size recorded keeps the origin and avoids a division by zero.
    if (parentThen <= 0)
        return origin;
    return int(std::lround((origin + size / 2.0) * parentNow / parentThen - size / 2.0));
}

} // namespace

// A zero denominator returns the value unchanged. llround rounds half away from zero, so
// mulDiv(5,1,2) is 3 and mulDiv(-5,1,2) is -3.
int mulDiv(qint64 value, int numerator, int denominator)
{
    if (denominator == 0)
        return int(value);
    return int(std::llround(double(value) * numerator / denominator));
}

QRect clientRectOf(const QWidget* container)
{
    if (const ComponentState* s = componentState(container); s && s->cls) {
        // The nearest class in the base chain that has a clientRect hook decides.
        for (const ClassInfo* c = s->cls; c; c = c->base)
            if (c->clientRect)
                return c->clientRect(container);
    }
    return container->rect();
}

void recordAnchors(QWidget* control)
{
    ComponentState* s = componentState(control);
    if (!s)
        return;
    s->anchorRect = control->geometry();
    // A control without a parent records an empty size, which axis treats as no proportional
    // origin.
    s->anchorParentSize = control->parentWidget() ? clientRectOf(control->parentWidget()).size() : QSize();
    s->anchorValid = true;
}

void setControlBounds(QWidget* control, const QRect& bounds)
{
    control->setGeometry(bounds);
    recordAnchors(control);
}

void setReading(QObject* root, bool reading) { root->setProperty("_vamo_reading", reading); }

void realignParent(QWidget* control)
{
    QWidget* parent = control->parentWidget();
    if (!parent)
        return;
    // A reading mark on the parent or on any ancestor suppresses realignment.
    for (QObject* o = parent; o; o = o->parent())
        if (o->property("_vamo_reading").toBool())
            return;
    alignChildren(parent, control);
}

void alignChildren(QWidget* container, const QWidget* changed)
{
    QRect r = clientRectOf(container);
    const QList<QWidget*> controls = childControls(container);
    int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();

    const auto group = [&](const QString& align, auto key) {
        QList<QWidget*> list;
        for (QWidget* w : controls)
            if (!w->isHidden() && alignOf(w).compare(align, Qt::CaseInsensitive) == 0)
                list << w;
        std::stable_sort(list.begin(), list.end(), [&](QWidget* a, QWidget* b) {
            // On equal keys the changed control sorts first, so it takes the outer slot of its
            // group.
            return key(a) < key(b) || (key(a) == key(b) && a == changed && b != changed);
        });
        return list;
    };
    // alTop controls stack downward in order of y; each takes the full remaining width and keeps
    // its height.
    for (QWidget* w : group(QStringLiteral("alTop"), [](QWidget* w) { return w->y(); })) {
        w->setGeometry(left, top, std::max(0, right - left), w->height());
        top += w->height();
    }
    // The key is the negated bottom edge, so the lowest control is placed first, against the
    // bottom.
    for (QWidget* w : group(QStringLiteral("alBottom"), [](QWidget* w) { return -(w->y() + w->height()); })) {
        w->setGeometry(left, bottom - w->height(), std::max(0, right - left), w->height());
        bottom -= w->height();
    }
    // Left and right groups get only the height left between the top and bottom groups.
    for (QWidget* w : group(QStringLiteral("alLeft"), [](QWidget* w) { return w->x(); })) {
        w->setGeometry(left, top, w->width(), std::max(0, bottom - top));
        left += w->width();
    }
    for (QWidget* w : group(QStringLiteral("alRight"), [](QWidget* w) { return -(w->x() + w->width()); })) {
        w->setGeometry(right - w->width(), top, w->width(), std::max(0, bottom - top));
        right -= w->width();
    }
    // Each alClient control receives the whole remaining rectangle, so several of them overlap.
    for (QWidget* w : group(QStringLiteral("alClient"), [](QWidget*) { return 0; }))
        w->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));

    const QSize now = r.size();
    for (QWidget* w : controls) {
        // Hidden unaligned controls are still re-anchored; only the aligned groups skip hidden
        // controls.
        if (alignOf(w).compare(QLatin1String("alNone"), Qt::CaseInsensitive) != 0)
            continue;
        ComponentState* s = componentState(w);
        // The first time a control is met, its current geometry becomes its origin and it is not
        // moved.
        if (!s->anchorValid) {
            recordAnchors(w);
            continue;
        }
        const QStringList anchors = anchorsOf(w);
        const auto has = [&](const char* a) { return anchors.contains(QLatin1String(a), Qt::CaseInsensitive); };
        int width = 0, height = 0;
        const int x = axis(s->anchorRect.x(), s->anchorRect.width(), now.width(), s->anchorParentSize.width(),
                           has("akLeft"), has("akRight"), &width);
        const int y = axis(s->anchorRect.y(), s->anchorRect.height(), now.height(), s->anchorParentSize.height(),
                           has("akTop"), has("akBottom"), &height);
        // The origin itself is left untouched, so repeated resizes are computed from it and
        // rounding does not accumulate.
        w->setGeometry(x, y, width, height);
    }
}

void layoutTree(QWidget* root)
{
    // Only containers that hold controls get a filter, but every container is still aligned once.
    if (!childControls(root).isEmpty())
        watch(root);
    alignChildren(root);
    QList<QWidget*> children;
    directControls(root, children);
    for (QWidget* child : children)
        layoutTree(child);
}

void sortByTabOrder(QList<QWidget*>& controls)
{
    const auto order = [](QWidget* w) {
        const qint64 t = storedInt(w, QStringLiteral("TabOrder"), -1);
        // A missing or negative TabOrder maps to the maximum, which puts such controls after the
        // numbered ones.
        return t < 0 ? std::numeric_limits<qint64>::max() : t;
    };
    std::stable_sort(controls.begin(), controls.end(), [&](QWidget* a, QWidget* b) {
        const qint64 ta = order(a), tb = order(b);
        return ta != tb ? ta < tb : componentState(a)->sequence < componentState(b)->sequence;
    });
}

namespace {

void collectTabChain(QWidget* container, QList<QWidget*>& out)
{
    QList<QWidget*> children;
    directControls(container, children);
    sortByTabOrder(children);
    for (QWidget* c : children) {
        out << c;
        collectTabChain(c, out);
    }
}

bool takesTabFocus(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden();
}

} // namespace

void applyTabOrder(QWidget* window)
{
    QList<QWidget*> chain;
    collectTabChain(window, chain);
    QWidget* previous = nullptr;
    for (QWidget* w : chain) {
        // Focus proxies stand in for their control, so the chain links the widgets that actually
        // receive focus.
        QWidget* target = w->focusProxy() ? w->focusProxy() : w;
        if (!(target->focusPolicy() & Qt::TabFocus))
            continue;
        if (previous)
            QWidget::setTabOrder(previous, target);
        previous = target;
    }
}

QWidget* firstTabStop(QWidget* window)
{
    QList<QWidget*> chain;
    collectTabChain(window, chain);
    for (QWidget* w : chain) {
        QWidget* target = w->focusProxy() ? w->focusProxy() : w;
        bool shown = true;
        // The control and each parent up to, but not including, the window must not be hidden.
        for (QWidget* p = w; p && p != window; p = p->parentWidget())
            shown = shown && !p->isHidden();
        // TabStop counts as true when it is not stored.
        if (shown && takesTabFocus(target) && storedBool(w, QStringLiteral("TabStop"), true))
            return target;
    }
    return nullptr;
}

void scaleControls(QWidget* window, int newZoom, int oldZoom, const ScaleAnnouncer& announce)
{
    // A missing window, equal zooms or a non-positive zoom leave everything unchanged and announce
    // nothing.
    if (!window || newZoom == oldZoom || newZoom <= 0 || oldZoom <= 0)
        return;
    if (announce)
        announce(QStringLiteral("BeforeScaleForm"), window, newZoom, oldZoom);
    // Set before any geometry changes, so no filter realigns during scaling.
    window->setProperty(kSuspended, true);

    // The window first, then each control followed by its own controls.
    QList<QWidget*> tree;
    collectPreOrder(window, tree);

    struct Saved {
        std::optional<StreamValue> anchors;
        int constraints[4];
    };
    static const char* const kConstraints[4] = {"Constraints.MaxHeight", "Constraints.MaxWidth",
                                                "Constraints.MinHeight", "Constraints.MinWidth"};
    std::vector<Saved> saved;
    saved.reserve(size_t(tree.size()));
    // Saves each control's stored anchors and constraints by tree index, then zeroes the
    // constraints and forces akLeft/akTop. It also lifts the Qt size limits so that neither clips
    // the scaled sizes.
    for (QWidget* w : tree) {
        ComponentState* s = componentState(w);
        Saved entry{s ? s->value(QStringLiteral("Anchors")) : std::nullopt, {}};
        for (int k = 0; k < 4; ++k) {
            entry.constraints[k] = int(storedInt(w, QLatin1String(kConstraints[k])));
            if (s)
                s->put(QLatin1String(kConstraints[k]), StreamValue(qint64(0)));
        }
        if (s)
            s->put(QStringLiteral("Anchors"), StreamValue::set({QStringLiteral("akLeft"), QStringLiteral("akTop")}));
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        saved.push_back(entry);
    }

    for (QWidget* w : tree) {
        const QRect g = w->geometry();
        // The window keeps its position and is only resized. For controls, zooming from 100 to 125
        // turns x 40 into 50 and width 90 into 113.
        if (w == window)
            w->resize(mulDiv(g.width(), newZoom, oldZoom), mulDiv(g.height(), newZoom, oldZoom));
        else
            w->setGeometry(mulDiv(g.x(), newZoom, oldZoom), mulDiv(g.y(), newZoom, oldZoom),
                           mulDiv(g.width(), newZoom, oldZoom), mulDiv(g.height(), newZoom, oldZoom));
        ComponentState* s = componentState(w);
        if (!s || !s->cls)
            continue;
        // A control has its own font when its class has no ParentFont or stores it as false. A
        // missing height counts as -11, which 100→150 turns into -17.
        const bool ownFont = !s->cls->property(QStringLiteral("ParentFont"))
                          || !storedBool(w, QStringLiteral("ParentFont"), true);
        if (ownFont && s->cls->property(QStringLiteral("Font.Height"))) {
            s->put(QStringLiteral("Font.Height"),
                   StreamValue(qint64(mulDiv(storedInt(w, QStringLiteral("Font.Height"), -11), newZoom, oldZoom))));
            applyFont(w);
        }
        // Only the nearest class's scaled hook runs.
        for (const ClassInfo* c = s->cls; c; c = c->base)
            if (c->scaled) {
                c->scaled(w, newZoom, oldZoom);
                break;
            }
    }

    for (qsizetype i = 0; i < tree.size(); ++i) {
        QWidget* w = tree[i];
        ComponentState* s = componentState(w);
        if (s) {
            if (saved[size_t(i)].anchors)
                s->put(QStringLiteral("Anchors"), *saved[size_t(i)].anchors);
            else
                s->store.remove(QStringLiteral("ANCHORS"));
            for (int k = 0; k < 4; ++k)
                s->put(QLatin1String(kConstraints[k]),
                       StreamValue(qint64(mulDiv(saved[size_t(i)].constraints[k], newZoom, oldZoom))));
            applyConstraints(w);
        }
        if (w != window)
            recordAnchors(w);
    }

    window->setProperty(kSuspended, false);
    // The flag is cleared first, because layoutTree's alignment relies on the filters that check
    // it on later resizes.
    layoutTree(window);
    if (announce)
        announce(QStringLiteral("AfterScaleForm"), window, newZoom, oldZoom);
}

} // namespace vamo::forms
