/*
 * Implements Designer over one designed control. While it is active, it holds a glass child over
 * the control and an application-wide event filter. The filter swallows mouse, drag and
 * key-release input aimed at the control's descendants and sends key presses to handleKey; detach
 * removes both the glass and the filter. The selection is held as QPointers, so destroyed controls
 * drop out of selection(). Moving, sizing, deleting and restacking act on movableSelection and
 * write bounds as component properties through setDesignedBounds, and each emits modified when it
 * changed something.
 */
#include "framework/designer/FormDesigner.h"

#include "framework/designer/DesignAlgorithms.h"
#include "framework/designer/DesignControls.h"
#include "framework/designer/DesignGlass.h"
#include "framework/forms/Component.h"
#include "framework/forms/VclLayout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QSet>
#include <QTimer>

namespace vamo::designer {

using namespace vamo::forms;

namespace {

// The input the designed controls do not get while designing (key presses go to the designer instead).
bool isBlockedInput(QEvent::Type type)
{
    // KeyPress is not listed here, because eventFilter handles it separately and sends it to
    // handleKey.
    switch (type) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

FormDesigner::FormDesigner(QObject* parent) : Designer(parent) {}

FormDesigner::~FormDesigner() { detach(); }

QWidget* FormDesigner::glass() const { return glass_; }

void FormDesigner::setContextMenu(QMenu* menu) { menu_ = menu; }

QMenu* FormDesigner::contextMenu() const { return menu_; }

void FormDesigner::setDesignedControl(QWidget* control)
{
    // Setting the same control again changes nothing and keeps the selection.
    if (control == control_)
        return;
    // The active state carries over: the glass is attached to the new control, or designing ends
    // when there is no new control.
    const bool wasActive = active_;
    detach();
    selection_.clear();
    // The old connection is dropped, so destroying a control that was designed before has no
    // effect.
    disconnect(destroyedConnection_);
    control_ = control;
    // A designed control that goes away ends designing.
    if (control_)
        destroyedConnection_ = connect(control_, &QObject::destroyed, this, [this] {
            if (!active_)
                return;
            active_ = false;
            detach();
            selection_.clear();
            emit activeChanged(false);
        });
    if (wasActive && control_)
        attach();
    else if (wasActive) {
        active_ = false;
        emit activeChanged(false);
    }
}

void FormDesigner::setActive(bool on)
{
    // The designer cannot become active without a designed control.
    on = on && control_;
    if (on == active_)
        return;
    active_ = on;
    if (on) {
        attach();
    } else {
        detach();
        if (!selection_.isEmpty()) {
            selection_.clear();
            selectionChanged();
        }
    }
    emit activeChanged(on);
}

void FormDesigner::attach()
{
    // The glass_ check prevents a second glass and a second filter installation.
    if (!control_ || glass_)
        return;
    glass_ = createDesignGlass(*this, control_);
    glass_->show();
    glass_->raise();
    glass_->setFocus();
    QCoreApplication::instance()->installEventFilter(this);
}

void FormDesigner::detach()
{
    // Guarded because the destructor may run after the application object is gone.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    // Deleting a null glass does nothing; after a deletion the QPointer reads null, so attach can
    // run again.
    delete glass_.data();
}

QList<QWidget*> FormDesigner::selection() const
{
    QList<QWidget*> out;
    for (const QPointer<QWidget>& w : selection_)
        if (w)
            out << w;
    return out;
}

void FormDesigner::clearSelection()
{
    if (selection_.isEmpty())
        return;
    selection_.clear();
    selectionChanged();
}

void FormDesigner::addSelection(QWidget* control)
{
    // Ignores null, duplicates and widgets that are neither the designed control nor inside it.
    if (!control || !control_ || selection().contains(control)
        || (control != control_ && !control_->isAncestorOf(control)))
        return;
    selection_ << control;
    selectionChanged();
}

void FormDesigner::selectionChanged()
{
    if (glass_)
        glass_->update();
    if (OnChangeSelection)
        OnChangeSelection();
}

QList<QWidget*> FormDesigner::movableSelection() const
{
    const QList<QWidget*> selected = selection();
    QList<QWidget*> out;
    for (QWidget* w : selected) {
        // Skips the form and any control inside another selected control, because moving the
        // ancestor already moves it. The rest is sorted by creation sequence.
        if (w == control_ || !isDesignControl(w))
            continue;
        bool inside = false;
        for (QWidget* other : selected)
            inside = inside || (other != w && other != control_ && other->isAncestorOf(w));
        if (!inside)
            out << w;
    }
    std::stable_sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) {
        return componentState(a)->sequence < componentState(b)->sequence;
    });
    return out;
}

void setDesignedBounds(QWidget* control, const QRect& bounds)
{
    const QRect old = control->geometry();
    // Equal bounds write nothing and trigger no realignment.
    if (old == bounds)
        return;
    bool ok = true;
    const auto set = [&](const char* name, int now, int before) {
        if (now != before)
            ok = setComponentProperty(control, QLatin1String(name), StreamValue(qint64(now))) && ok;
    };
    set("Left", bounds.x(), old.x());
    set("Top", bounds.y(), old.y());
    set("Width", bounds.width(), old.width());
    set("Height", bounds.height(), old.height());
    // If any property write failed, the geometry is set directly.
    if (!ok)
        setControlBounds(control, bounds);
    // When Align holds a value other than alNone, the parent's children are realigned after the
    // change.
    if (storedIdent(control, QStringLiteral("Align")) != QLatin1String("alNone")
        && !storedIdent(control, QStringLiteral("Align")).isEmpty())
        realignParent(control);
}

QWidget* FormDesigner::controlAt(QPoint pos) const
{
    if (!control_)
        return nullptr;
    QWidget* w = control_;
    QPoint p = pos;
    // Descends at most 64 levels. At each level it takes the topmost child (last in the list) that
    // contains the point, skipping the glass, windows and hidden widgets. p is converted into that
    // child's coordinates before going deeper.
    for (int depth = 0; depth < 64; ++depth) {
        QWidget* hit = nullptr;
        const QObjectList& kids = w->children();
        for (auto it = kids.crbegin(); it != kids.crend() && !hit; ++it) {
            if (!(*it)->isWidgetType())
                continue;
            auto* c = static_cast<QWidget*>(*it);
            if (c == glass_ || c->isWindow() || !c->isVisibleTo(control_))
                continue;
            if (c->geometry().contains(p))
                hit = c;
        }
        if (!hit)
            break;
        p -= hit->pos();
        w = hit;
    }
    // Climbs from the deepest widget to the first design control, so a plain inner widget resolves
    // to the control that contains it; otherwise the result is the form.
    for (QWidget* c = w; c && c != control_; c = c->parentWidget())
        if (isDesignControl(c))
            return c;
    return control_;
}

QWidget* FormDesigner::dropContainerAt(QPoint pos) const
{
    QWidget* c = controlAt(pos);
    // Climbs to the nearest windowed control, or to the form.
    while (c && c != control_ && !isWindowedControl(c))
        c = c->parentWidget();
    return c;
}

QString FormDesigner::hintFor(QWidget* control) const
{
    if (OnControlHint)
        return OnControlHint(control);
    // The default hint is "name:class", for example "Edit1:TsEdit".
    return control->objectName() + QLatin1Char(':') + designClassName(control);
}

bool FormDesigner::eventFilter(QObject* watched, QEvent* event)
{
    if (!active_ || !control_ || !watched->isWidgetType())
        return false;
    const QEvent::Type type = event->type();
    // Only blocked input, key presses, close, resize and child-added events are looked at.
    if (!isBlockedInput(type) && type != QEvent::KeyPress && type != QEvent::Close && type != QEvent::Resize
        && type != QEvent::ChildAdded)
        return false; // the rest of the program's events pass untouched
    auto* w = static_cast<QWidget*>(watched);
    // The glass's own events pass, since the glass is what takes the mouse.
    if (glass_ && (w == glass_ || glass_->isAncestorOf(w)))
        return false;
    if (w != control_ && !control_->isAncestorOf(w))
        return false;
    switch (type) {
    case QEvent::Close: {
        if (w != control_)
            return false;
        // Closing the designed form ends designing; the next close closes it.
        bool close = false;
        if (OnDesignFormClose)
            OnDesignFormClose(control_, close);
        if (!close)
            event->ignore();
        setActive(false);
        // Returning true when the form stays open swallows the close; designing ends either way.
        return !close;
    }
    case QEvent::Resize:
        // The glass follows the designed control's size.
        if (w == control_ && glass_)
            glass_->setGeometry(control_->rect());
        return false;
    case QEvent::ChildAdded:
        // A control added to the form itself would lie above the glass.
        if (w == control_ && glass_)
            QTimer::singleShot(0, glass_, [g = glass_] { if (g) g->raise(); });
        return false;
    case QEvent::KeyPress:
        handleKey(static_cast<QKeyEvent*>(event));
        return true;
    default:
        return true; // mouse and keys of the designed controls
    }
}

bool FormDesigner::handleKey(QKeyEvent* key)
{
    if (OnKeyDown)
        OnKeyDown(key);
    // Arrows move by a pixel, with Ctrl by the grid step; with Shift they size instead.
    const Qt::KeyboardModifiers mods = key->modifiers();
    const bool size = mods & Qt::ShiftModifier;
    // With Ctrl the step is the grid step but at least 1, even when a grid step is zero or
    // negative.
    const QPoint grid = (mods & Qt::ControlModifier) ? QPoint(std::max(1, grid_.x()), std::max(1, grid_.y())) : QPoint(1, 1);
    switch (key->key()) {
    case Qt::Key_Left: moveSelectionBy(-grid.x(), 0, size); return true;
    case Qt::Key_Right: moveSelectionBy(grid.x(), 0, size); return true;
    case Qt::Key_Up: moveSelectionBy(0, -grid.y(), size); return true;
    case Qt::Key_Down: moveSelectionBy(0, grid.y(), size); return true;
    case Qt::Key_Delete: deleteSelection(); return true;
    default: break;
    }
    if (key->matches(QKeySequence::Copy))
        copy();
    else if (key->matches(QKeySequence::Cut))
        cut();
    else if (key->matches(QKeySequence::Paste))
        paste();
    // Every key is consumed, including keys that did nothing here.
    return true;
}

void FormDesigner::moveSelectionBy(int dx, int dy, bool size)
{
    const QList<QWidget*> controls = movableSelection();
    for (QWidget* c : controls) {
        QRect r = c->geometry();
        if (size)
            r.setSize(QSize(std::max(1, r.width() + dx), std::max(1, r.height() + dy)));
        else
            r.translate(dx, dy);
        setDesignedBounds(c, r);
    }
    // modified is emitted only when there was something to move.
    if (controls.isEmpty())
        return;
    if (glass_)
        glass_->update();
    emit modified();
}

void FormDesigner::deleteSelection()
{
    const QList<QWidget*> victims = movableSelection();
    if (victims.isEmpty())
        return;
    // Components written inside a deleted control that Qt does not own through it go with it.
    QList<QObject*> extras;
    // Non-widget components are collected before anything is removed: one goes with the deletion
    // when its stream-parent chain reaches a deleted control.
    for (QObject* o : ownedComponents(control_)) {
        if (o->isWidgetType())
            continue;
        // The walk stops at the form or at an object without component state.
        for (QObject* p = componentState(o)->streamParent; p && p != control_; p = componentState(p) ? componentState(p)->streamParent.data() : nullptr)
            if (victims.contains(p)) {
                extras << o;
                break;
            }
    }
    // The selection is cleared first, so no handle refers to a control that is about to go.
    selection_.clear();
    QSet<QWidget*> parents;
    for (QObject* o : std::as_const(extras)) {
        o->setParent(nullptr);
        o->deleteLater();
    }
    for (QWidget* w : victims) {
        if (QWidget* parent = w->parentWidget())
            parents.insert(parent);
        // Out of the form now (the mask no longer sees it); freed once the current event is done.
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    }
    // Each former parent is realigned once, however many of its children were deleted.
    for (QWidget* parent : std::as_const(parents))
        alignChildren(parent);
    selectionChanged();
    emit modified();
}

void FormDesigner::restack(bool front)
{
    const QList<QWidget*> controls = movableSelection();
    for (QWidget* w : controls) {
        // The Qt stacking changes first. Then the siblings' existing sequence values are handed
        // out again in the new list order. For example, listed A,B,C with 3,5,9, bringing A to the
        // front gives B=3, C=5 and A=9.
        front ? w->raise() : w->lower();
        QObject* parent = componentState(w)->streamParent;
        QList<QObject*> siblings = streamChildren(control_, parent);
        QList<quint64> sequences;
        for (QObject* s : std::as_const(siblings))
            sequences << componentState(s)->sequence;
        siblings.removeOne(w);
        front ? siblings.append(w) : siblings.prepend(w);
        for (qsizetype i = 0; i < siblings.size(); ++i)
            componentState(siblings[i])->sequence = sequences[i];
        if (QWidget* p = w->parentWidget())
            alignChildren(p);
    }
    // Raising controls can put them above the glass, so the glass is raised back.
    if (glass_)
        glass_->raise();
    if (!controls.isEmpty())
        emit modified();
}

void FormDesigner::bringToFront() { restack(true); }

void FormDesigner::sendToBack() { restack(false); }

void FormDesigner::changed()
{
    if (!glass_)
        return;
    // Changes made outside the designer may have placed controls above the glass, so it is raised
    // before it repaints.
    glass_->raise();
    glass_->update();
}

} // namespace vamo::designer
