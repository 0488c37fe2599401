/*
 * A child widget covers the designed control and turns the mouse, keys, drops and tool-tip
 * requests meant for it into designer actions. A press picks a mode: Size on a handle of a movable
 * control, Rubber on the form or with Ctrl, and Pending on a control. Later moves drive moveTo,
 * sizeTo or the band, and release ends the mode. The geometries recorded when moving or sizing
 * starts let each move be applied from the starting bounds, and let release tell whether anything
 * changed. The glass edits the FormDesigner's selection, grid and snap state directly and calls
 * selectionChanged after each edit.
 */
#include "framework/designer/DesignGlass.h"

#include "framework/designer/DesignAlgorithms.h"
#include "framework/designer/DesignControls.h"
#include "framework/designer/FormDesigner.h"
#include "framework/forms/Component.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QToolTip>
#include <array>

namespace vamo::designer {

using namespace vamo::forms;

namespace {

constexpr int kHandle = 6; // side of a selection handle in pixels

// The handle rectangles around a control's rectangle: corners and edge centres clockwise from the top left.
std::array<QRect, 8> handleRects(const QRect& r)
{
    // rr and b are left+width and top+height, one past QRect::right()/bottom(). For
    // r=(10,20,30,40) the handle centres are
    // (10,20),(25,20),(40,20),(40,40),(40,60),(25,60),(10,60),(10,40).
    const int l = r.left(), t = r.top(), rr = r.left() + r.width(), b = r.top() + r.height();
    const int cx = l + r.width() / 2, cy = t + r.height() / 2;
    const QPoint centres[8] = {{l, t}, {cx, t}, {rr, t}, {rr, cy}, {rr, b}, {cx, b}, {l, b}, {l, cy}};
    std::array<QRect, 8> out;
    for (int i = 0; i < 8; ++i)
        out[i] = QRect(centres[i].x() - kHandle / 2, centres[i].y() - kHandle / 2, kHandle, kHandle);
    return out;
}

} // namespace


// The transparent glass over the designed control: it draws selection and rubber band and takes the mouse,
// the keys, drops and tool-tip requests meant for the designed controls.
class DesignGlass : public QWidget {
public:
    DesignGlass(FormDesigner& designer, QWidget* control) : QWidget(control), d_(designer)
    {
        setObjectName(QStringLiteral("_vamo_design_glass"));
        setAcceptDrops(true);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setGeometry(control->rect());
    }

    QRect rectOf(const QWidget* c) const
    {
        // The glass lies at (0,0) over its parent, the designed control, so this rectangle is in
        // glass coordinates as well.
        return QRect(c->mapTo(parentWidget(), QPoint(0, 0)), c->size());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QList<QWidget*> selected = d_.selection();
        for (qsizetype i = 0; i < selected.size(); ++i) {
            // The designed control itself gets no handles.
            if (selected[i] == parentWidget())
                continue;
            // The first selected control, the alignment reference, is drawn black and the others
            // dark grey.
            const QColor colour = i == 0 ? Qt::black : Qt::darkGray;
            for (const QRect& h : handleRects(rectOf(selected[i])))
                p.fillRect(h, colour);
        }
        if (mode_ == Mode::Rubber) {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.drawRect(band_.normalized());
        }
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        // Takes focus so that later key presses reach this glass.
        setFocus();
        const QPoint pos = e->position().toPoint();
        press_ = pos;
        origins_.clear();
        if (e->button() == Qt::RightButton) {
            // A right click selects the target only when it is not already selected, so the
            // context menu can act on an existing multiple selection.
            QWidget* target = d_.controlAt(pos);
            if (!d_.selection().contains(target)) {
                d_.selection_.clear();
                d_.selection_ << target;
                d_.selectionChanged();
            }
            return;
        }
        if (e->button() != Qt::LeftButton)
            return;
        // A handle of a selected control sizes it.
        const QList<QWidget*> selected = d_.movableSelection();
        for (QWidget* c : selected) {
            const auto handles = handleRects(rectOf(c));
            for (int i = 0; i < 8; ++i) {
                // Gives one pixel of slack around each handle. The first control in movable order
                // with a hit wins, and only that control is sized.
                if (handles[i].adjusted(-1, -1, 1, 1).contains(pos)) {
                    mode_ = Mode::Size;
                    handle_ = i;
                    pressed_ = c;
                    origins_.append({c, c->geometry()});
                    return;
                }
            }
        }
        QWidget* target = d_.controlAt(pos);
        const bool shift = e->modifiers() & Qt::ShiftModifier;
        // A press on the form itself, or any press with Ctrl, starts a band. With Ctrl the band's
        // container is the windowed control under the point, so a band can be drawn inside a panel
        // without dragging the panel.
        if (target == parentWidget() || (e->modifiers() & Qt::ControlModifier)) {
            QWidget* container = target == parentWidget() ? target : d_.dropContainerAt(pos);
            if (!shift) {
                d_.selection_.clear();
                d_.selection_ << container;
                d_.selectionChanged();
            }
            mode_ = Mode::Rubber;
            bandContainer_ = container;
            bandAdds_ = shift;
            band_ = QRect(pos, QSize(1, 1));
            return;
        }
        if (shift) {
            // A Shift-click removes the form from the selection, so the form is never selected
            // together with its controls.
            d_.selection_.removeAll(QPointer<QWidget>(parentWidget()));
            if (d_.selection().contains(target))
                d_.selection_.removeAll(QPointer<QWidget>(target));
            else
                d_.selection_ << target;
            d_.selectionChanged();
        } else if (!d_.selection().contains(target)) {
            d_.selection_.clear();
            d_.selection_ << target;
            d_.selectionChanged();
        }
        // A Shift-click that just deselected the target starts no drag.
        if (!d_.selection().contains(target))
            return;
        mode_ = Mode::Pending;
        pressed_ = target;
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        const QPoint pos = e->position().toPoint();
        const QPoint delta = pos - press_;
        switch (mode_) {
        case Mode::Pending:
            // Movement shorter than the start drag distance is still a click.
            if (delta.manhattanLength() < QApplication::startDragDistance())
                return;
            // The origins are recorded only now, when moving really starts; falling through lets
            // this first move already shift the controls.
            mode_ = Mode::Move;
            for (QWidget* c : d_.movableSelection())
                origins_.append({c, c->geometry()});
            [[fallthrough]];
        case Mode::Move: moveTo(delta); return;
        case Mode::Size: sizeTo(delta); return;
        case Mode::Rubber:
            band_ = QRect(press_, pos).normalized();
            update();
            return;
        case Mode::None: return;
        }
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const Mode mode = std::exchange(mode_, Mode::None);
        if (mode == Mode::Move || mode == Mode::Size) {
            bool moved = false;
            for (const auto& [c, origin] : std::as_const(origins_))
                moved = moved || (c && c->geometry() != origin);
            origins_.clear();
            if (moved)
                emit d_.modified();
        } else if (mode == Mode::Rubber) {
            finishBand();
        }
        update();
    }

    void contextMenuEvent(QContextMenuEvent* e) override
    {
        if (d_.menu_)
            d_.menu_->popup(e->globalPos());
        e->accept();
    }

    void keyPressEvent(QKeyEvent* e) override { d_.handleKey(e); }

    bool event(QEvent* e) override
    {
        // Shows the hint for a control and none over the form itself; the event is consumed in
        // both cases.
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            QWidget* c = d_.controlAt(help->pos());
            if (c && c != parentWidget())
                QToolTip::showText(help->globalPos(), d_.hintFor(c), this);
            else
                QToolTip::hideText();
            return true;
        }
        // Tab and Backtab move nothing while designing.
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // Tab would otherwise move focus out of the glass, so Tab and Backtab go to the
            // designer's key handling instead.
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                d_.handleKey(k);
                return true;
            }
        }
        return QWidget::event(e);
    }

    void dragEnterEvent(QDragEnterEvent* e) override { dragOver(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { dragOver(e); }
    void dropEvent(QDropEvent* e) override
    {
        QWidget* target = nullptr;
        QPoint at;
        if (!dropPlace(e, target, at)) {
            e->ignore();
            return;
        }
        e->acceptProposedAction();
        // This snapshot is taken before the handler runs, so the components it creates are found
        // as the difference afterwards.
        const QList<QObject*> before = ownedComponents(parentWidget());
        if (d_.OnDragDrop)
            d_.OnDragDrop(e->source(), target, at.x(), at.y());
        // What the drop created is selected.
        QList<QWidget*> created;
        for (QObject* o : ownedComponents(parentWidget()))
            if (!before.contains(o) && isDesignControl(o))
                created << static_cast<QWidget*>(o);
        // Components created by the drop may lie above the glass, so the glass is raised again.
        raise();
        if (!created.isEmpty()) {
            d_.selection_.clear();
            // Only the last created control is selected.
            d_.selection_ << created.constLast();
            d_.selectionChanged();
            emit d_.modified();
        }
    }

private:
    enum class Mode { None, Pending, Move, Size, Rubber };

    // The windowed control a palette drop goes to and the drop point in its coordinates (snapped).
    bool dropPlace(const QDropEvent* e, QWidget*& target, QPoint& at) const
    {
        const QMimeData* mime = e->mimeData();
        // The drag must carry a non-blank class name under the designer's MIME type.
        if (!mime || !mime->hasFormat(QLatin1String(kDesignerClassMime))
            || mime->data(QLatin1String(kDesignerClassMime)).trimmed().isEmpty())
            return false;
        const QPoint pos = e->position().toPoint();
        target = d_.dropContainerAt(pos);
        if (!target)
            return false;
        // Glass coordinates equal the designed control's, so the point is used as is for the form
        // and mapped for any other target.
        at = target == parentWidget() ? pos : target->mapFrom(parentWidget(), pos);
        if (d_.snap_)
            at = QPoint(snapToGrid(at.x(), d_.grid_.x()), snapToGrid(at.y(), d_.grid_.y()));
        return true;
    }

    void dragOver(QDragMoveEvent* e)
    {
        QWidget* target = nullptr;
        QPoint at;
        bool accept = dropPlace(e, target, at);
        // OnDragOver runs only for an acceptable place and may set accept to false to refuse the
        // drop.
        if (accept && d_.OnDragOver)
            d_.OnDragOver(e->source(), target, at.x(), at.y(), accept);
        if (accept)
            e->acceptProposedAction();
        else
            e->ignore();
    }

    void moveTo(QPoint delta)
    {
        if (origins_.isEmpty())
            return;
        // The pressed control lands on the grid; the others keep their distance to it.
        QRect lead = origins_.constFirst().second;
        // The lead is the pressed control's origin, or the first recorded origin when the pressed
        // control is not among them.
        for (const auto& [c, origin] : std::as_const(origins_))
            if (c == pressed_)
                lead = origin;
        int dx = delta.x(), dy = delta.y();
        if (d_.snap_) {
            // With snap on, dx becomes the offset that puts the lead's new left edge on the grid;
            // the same dx and dy go to every control, so their spacing is kept.
            dx = snapToGrid(lead.x() + dx, d_.grid_.x()) - lead.x();
            dy = snapToGrid(lead.y() + dy, d_.grid_.y()) - lead.y();
        }
        for (const auto& [c, origin] : std::as_const(origins_))
            if (c)
                setDesignedBounds(c, origin.translated(dx, dy));
        update();
    }

    void sizeTo(QPoint delta)
    {
        if (origins_.isEmpty() || !origins_.constFirst().first)
            return;
        const QRect r = origins_.constFirst().second;
        // right and bottom are one past the last pixel, as in handleRects.
        int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
        const auto snapX = [this](int v) { return d_.snap_ ? snapToGrid(v, d_.grid_.x()) : v; };
        const auto snapY = [this](int v) { return d_.snap_ ? snapToGrid(v, d_.grid_.y()) : v; };
        // The handle indices run 0 top left, 1 top, 2 top right, 3 right, 4 bottom right, 5
        // bottom, 6 bottom left and 7 left. The clamps keep width and height at least 1. For
        // example, r=(10,10,20,20) with handle 4, delta (-30,5) and no snap gives
        // right=max(0,11)=11 and bottom=35, so the result is (10,10,1,25).
        if (handle_ == 0 || handle_ == 6 || handle_ == 7)
            left = std::min(snapX(left + delta.x()), right - 1);
        if (handle_ >= 2 && handle_ <= 4)
            right = std::max(snapX(right + delta.x()), left + 1);
        if (handle_ <= 2)
            top = std::min(snapY(top + delta.y()), bottom - 1);
        if (handle_ >= 4 && handle_ <= 6)
            bottom = std::max(snapY(bottom + delta.y()), top + 1);
        setDesignedBounds(origins_.constFirst().first, QRect(left, top, right - left, bottom - top));
        update();
    }

    void finishBand()
    {
        QWidget* container = bandContainer_;
        // A band whose width plus height is below the drag distance counts as a click, and the
        // selection stays as the press set it.
        if (!container || band_.width() + band_.height() < QApplication::startDragDistance())
            return;
        QList<QWidget*> hits;
        // Only the container's direct stream children that are design controls, visible and
        // touching the band are hit.
        for (QObject* o : streamChildren(parentWidget(), container))
            if (isDesignControl(o) && static_cast<QWidget*>(o)->isVisibleTo(parentWidget())
                && rectOf(static_cast<QWidget*>(o)).intersects(band_))
                hits << static_cast<QWidget*>(o);
        if (hits.isEmpty())
            return;
        if (!bandAdds_)
            d_.selection_.clear();
        // The form is never kept in a selection of controls.
        d_.selection_.removeAll(QPointer<QWidget>(parentWidget()));
        for (QWidget* w : std::as_const(hits))
            if (!d_.selection().contains(w))
                d_.selection_ << w;
        d_.selectionChanged();
    }

    // d_ is the designer whose selection, grid and snap state the glass reads and edits.
    FormDesigner& d_;
    Mode mode_ = Mode::None;
    // press_ is the press point in glass coordinates; every move delta is taken from it.
    QPoint press_;
    // pressed_ is the control pressed for a move (the lead that snaps) or the control being sized.
    QPointer<QWidget> pressed_;
    // handle_ is the index (0–7) of the handle being dragged in Size mode.
    int handle_ = -1;
    // origins_ holds each moved or sized control with its geometry when the gesture started;
    // sizeTo uses only the first entry.
    QList<std::pair<QPointer<QWidget>, QRect>> origins_;
    QRect band_;
    // bandContainer_ is the container whose children a band can select, and bandAdds_ tells
    // whether the band adds to the selection (Shift) instead of replacing it.
    QPointer<QWidget> bandContainer_;
    bool bandAdds_ = false;
};

// The glass is a child of the control, so Qt deletes it with the control; FormDesigner::detach
// also deletes it.
QWidget* createDesignGlass(FormDesigner& designer, QWidget* control) { return new DesignGlass(designer, control); }

} // namespace vamo::designer
