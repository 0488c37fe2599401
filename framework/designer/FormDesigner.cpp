#include "framework/designer/FormDesigner.h"

#include "framework/designer/DesignAlgorithms.h"
#include "framework/forms/FormBuilder.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/StreamWriter.h"
#include "framework/forms/VclLayout.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSet>
#include <QTimer>
#include <QToolTip>

namespace vamo::designer {

using namespace vamo::forms;

namespace {

constexpr int kHandle = 6; // side of a selection handle in pixels

bool isDesignControl(const QObject* o)
{
    const ComponentState* s = componentState(o);
    return s && s->cls && s->cls->visual && o->isWidgetType();
}

bool isWindowed(const QWidget* w)
{
    const ComponentState* s = componentState(w);
    return s && s->cls && s->cls->inherits(QStringLiteral("TWinControl"));
}

// Controls that take other controls as children.
bool acceptsControls(const QWidget* w)
{
    const ComponentState* s = componentState(w);
    if (!s || !s->cls)
        return false;
    for (const char* name : {"TForm", "TPanel", "TsPanel", "TGroupBox", "TScrollBox", "TTabSheet"})
        if (s->cls->inherits(QLatin1String(name)))
            return true;
    return false;
}

// The input the designed controls do not get while designing (key presses go to the designer instead).
bool isBlockedInput(QEvent::Type type)
{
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

QString classNameOf(const QObject* o)
{
    const ComponentState* s = componentState(o);
    return !s ? QString() : s->cls ? s->cls->name : s->streamClassName;
}

// The handle rectangles around a control's rectangle: corners and edge centres clockwise from the top left.
std::array<QRect, 8> handleRects(const QRect& r)
{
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
        return QRect(c->mapTo(parentWidget(), QPoint(0, 0)), c->size());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QList<QWidget*> selected = d_.selection();
        for (qsizetype i = 0; i < selected.size(); ++i) {
            if (selected[i] == parentWidget())
                continue;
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
        setFocus();
        const QPoint pos = e->position().toPoint();
        press_ = pos;
        origins_.clear();
        if (e->button() == Qt::RightButton) {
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
            if (delta.manhattanLength() < QApplication::startDragDistance())
                return;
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
        const QList<QObject*> before = ownedComponents(parentWidget());
        if (d_.OnDragDrop)
            d_.OnDragDrop(e->source(), target, at.x(), at.y());
        // What the drop created is selected.
        QList<QWidget*> created;
        for (QObject* o : ownedComponents(parentWidget()))
            if (!before.contains(o) && isDesignControl(o))
                created << static_cast<QWidget*>(o);
        raise();
        if (!created.isEmpty()) {
            d_.selection_.clear();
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
        if (!mime || !mime->hasFormat(QLatin1String(kDesignerClassMime))
            || mime->data(QLatin1String(kDesignerClassMime)).trimmed().isEmpty())
            return false;
        const QPoint pos = e->position().toPoint();
        target = d_.dropContainerAt(pos);
        if (!target)
            return false;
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
        for (const auto& [c, origin] : std::as_const(origins_))
            if (c == pressed_)
                lead = origin;
        int dx = delta.x(), dy = delta.y();
        if (d_.snap_) {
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
        int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
        const auto snapX = [this](int v) { return d_.snap_ ? snapToGrid(v, d_.grid_.x()) : v; };
        const auto snapY = [this](int v) { return d_.snap_ ? snapToGrid(v, d_.grid_.y()) : v; };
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
        if (!container || band_.width() + band_.height() < QApplication::startDragDistance())
            return;
        QList<QWidget*> hits;
        for (QObject* o : streamChildren(parentWidget(), container))
            if (isDesignControl(o) && static_cast<QWidget*>(o)->isVisibleTo(parentWidget())
                && rectOf(static_cast<QWidget*>(o)).intersects(band_))
                hits << static_cast<QWidget*>(o);
        if (hits.isEmpty())
            return;
        if (!bandAdds_)
            d_.selection_.clear();
        d_.selection_.removeAll(QPointer<QWidget>(parentWidget()));
        for (QWidget* w : std::as_const(hits))
            if (!d_.selection().contains(w))
                d_.selection_ << w;
        d_.selectionChanged();
    }

    FormDesigner& d_;
    Mode mode_ = Mode::None;
    QPoint press_;
    QPointer<QWidget> pressed_;
    int handle_ = -1;
    QList<std::pair<QPointer<QWidget>, QRect>> origins_;
    QRect band_;
    QPointer<QWidget> bandContainer_;
    bool bandAdds_ = false;
};

FormDesigner::FormDesigner(QObject* parent) : Designer(parent) {}

FormDesigner::~FormDesigner() { detach(); }

QWidget* FormDesigner::glass() const { return glass_; }

void FormDesigner::setContextMenu(QMenu* menu) { menu_ = menu; }

QMenu* FormDesigner::contextMenu() const { return menu_; }

void FormDesigner::setDesignedControl(QWidget* control)
{
    if (control == control_)
        return;
    const bool wasActive = active_;
    detach();
    selection_.clear();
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
    if (!control_ || glass_)
        return;
    glass_ = new DesignGlass(*this, control_);
    glass_->show();
    glass_->raise();
    glass_->setFocus();
    QCoreApplication::instance()->installEventFilter(this);
}

void FormDesigner::detach()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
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
    if (!ok)
        setControlBounds(control, bounds);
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
    for (QWidget* c = w; c && c != control_; c = c->parentWidget())
        if (isDesignControl(c))
            return c;
    return control_;
}

QWidget* FormDesigner::dropContainerAt(QPoint pos) const
{
    QWidget* c = controlAt(pos);
    while (c && c != control_ && !isWindowed(c))
        c = c->parentWidget();
    return c;
}

QString FormDesigner::hintFor(QWidget* control) const
{
    if (OnControlHint)
        return OnControlHint(control);
    return control->objectName() + QLatin1Char(':') + classNameOf(control);
}

bool FormDesigner::eventFilter(QObject* watched, QEvent* event)
{
    if (!active_ || !control_ || !watched->isWidgetType())
        return false;
    const QEvent::Type type = event->type();
    if (!isBlockedInput(type) && type != QEvent::KeyPress && type != QEvent::Close && type != QEvent::Resize
        && type != QEvent::ChildAdded)
        return false; // the rest of the program's events pass untouched
    auto* w = static_cast<QWidget*>(watched);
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
        return !close;
    }
    case QEvent::Resize:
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
    if (controls.isEmpty())
        return;
    if (glass_)
        glass_->update();
    emit modified();
}

bool FormDesigner::canCopy() const { return active_ && !movableSelection().isEmpty(); }

bool FormDesigner::canCut() const { return canCopy(); }

bool FormDesigner::canPaste() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    return active_ && control_ && mime && mime->hasFormat(QLatin1String(kComponentsMime));
}

QByteArray FormDesigner::selectionText() const
{
    const QList<QWidget*> top = movableSelection();
    if (!control_ || top.isEmpty())
        return {};
    const StreamObject all = dumpComponents(control_);
    StreamObject clip;
    clip.name = QStringLiteral("Clipboard");
    clip.className = QStringLiteral("TForm");
    for (QWidget* w : top) {
        // The path from the form to the control, as indices among stream children (the order of the dump).
        QList<qsizetype> path;
        for (QObject* o = w; o && o != control_;) {
            QObject* parent = componentState(o)->streamParent;
            path.prepend(streamChildren(control_, parent).indexOf(o));
            o = parent;
        }
        const StreamObject* node = &all;
        for (qsizetype i : std::as_const(path))
            node = i >= 0 && i < qsizetype(node->children.size()) ? &node->children[size_t(i)] : nullptr;
        if (node && node != &all)
            clip.children.push_back(*node);
    }
    return writeStreamBytes(clip);
}

void FormDesigner::copy()
{
    const QByteArray text = selectionText();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (text.isEmpty() || !clipboard)
        return;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kComponentsMime), text);
    mime->setText(QString::fromLatin1(text));
    clipboard->setMimeData(mime);
}

void FormDesigner::cut()
{
    if (!canCut())
        return;
    copy();
    deleteSelection();
}

void FormDesigner::paste()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!active_ || !mime || !mime->hasFormat(QLatin1String(kComponentsMime)))
        return;
    pasteText(mime->data(QLatin1String(kComponentsMime)));
}

QWidget* FormDesigner::pasteContainer() const
{
    const QList<QWidget*> selected = selection();
    QWidget* c = selected.isEmpty() ? control_.data() : selected.constFirst();
    while (c && c != control_ && !acceptsControls(c))
        c = c->parentWidget();
    return c ? c : control_.data();
}

QList<QWidget*> FormDesigner::pasteText(const QByteArray& text)
{
    const ClassInfo* rootClass = componentClasses().find(QStringLiteral("TForm"));
    if (!control_ || !rootClass || text.isEmpty() || text.size() > kMaxPasteBytes)
        return {};
    QWidget* container = pasteContainer();
    StreamObject tree;
    QWidget scratch;
    try {
        StreamReaderLimits limits;
        limits.maxTextSize = kMaxPasteBytes;
        tree = readStreamBytes(text, limits);
        tree.properties.clear(); // the clipboard's root is no component
        // Tolerant: classes and properties that do not fit are skipped.
        ComponentBuilder builder(componentClasses(), [](const ReaderIssue&) { return true; });
        builder.build(tree, &scratch, *rootClass);
    } catch (const EVamo&) {
        return {};
    }

    QList<QWidget*> pasted;
    QHash<QString, QString> renamed; // old name (upper case) -> new name
    const QList<QObject*> components = ownedComponents(&scratch);
    for (QObject* o : components) {
        ComponentState* s = componentState(o);
        if (s->streamParent == &scratch) {
            if (isDesignControl(o)) {
                auto* w = static_cast<QWidget*>(o);
                const bool hidden = w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden();
                w->setParent(container);
                s->streamParent = container;
                if (!hidden)
                    w->show();
                pasted << w;
            } else {
                o->setParent(control_);
                s->streamParent = control_;
            }
        } else if (o->parent() == &scratch) {
            o->setParent(control_); // a component written inside a pasted control
        }
        const auto taken = [&](const QString& name) {
            QObject* found = findComponent(control_, name);
            return found && found != o;
        };
        const QString old = o->objectName();
        if (!old.isEmpty() && !taken(old))
            continue;
        const QString base = classNameOf(o);
        QString name = OnGetUniqueName ? OnGetUniqueName(base) : QString();
        if (name.isEmpty() || taken(name))
            name = uniqueComponentName(base, taken);
        o->setObjectName(name);
        if (!old.isEmpty())
            renamed.insert(old.toUpper(), name);
    }
    // References among the pasted components follow their new names.
    for (QObject* o : components) {
        ComponentState* s = componentState(o);
        for (const PropertyInfo& p : s->cls->all) {
            if (p.kind != PropertyKind::Reference)
                continue;
            const auto v = s->value(p.name);
            if (v && v->is(StreamValue::Ident) && renamed.contains(v->identName().toUpper()))
                s->put(p.name, StreamValue::ident(renamed.value(v->identName().toUpper())));
        }
    }
    for (QWidget* w : std::as_const(pasted))
        layoutTree(w);
    alignChildren(container);
    if (glass_)
        glass_->raise();
    if (!pasted.isEmpty()) {
        selection_.clear();
        for (QWidget* w : std::as_const(pasted))
            selection_ << w;
        selectionChanged();
        emit modified();
    }
    return pasted;
}

void FormDesigner::deleteSelection()
{
    const QList<QWidget*> victims = movableSelection();
    if (victims.isEmpty())
        return;
    // Components written inside a deleted control that Qt does not own through it go with it.
    QList<QObject*> extras;
    for (QObject* o : ownedComponents(control_)) {
        if (o->isWidgetType())
            continue;
        for (QObject* p = componentState(o)->streamParent; p && p != control_; p = componentState(p) ? componentState(p)->streamParent.data() : nullptr)
            if (victims.contains(p)) {
                extras << o;
                break;
            }
    }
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
    for (QWidget* parent : std::as_const(parents))
        alignChildren(parent);
    selectionChanged();
    emit modified();
}

void FormDesigner::restack(bool front)
{
    const QList<QWidget*> controls = movableSelection();
    for (QWidget* w : controls) {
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
    glass_->raise();
    glass_->update();
}

} // namespace vamo::designer
