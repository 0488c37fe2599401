#pragma once
// FormDesigner: the program's run-time form designer. While active it lays a transparent glass over the
// designed control that draws the selection handles and the rubber band and takes the mouse: a click selects,
// Shift+click adds or removes, dragging moves, the handles size, a drag on the form's free area (or with Ctrl
// inside a container) selects by rubber band; moving and sizing snap to the grid when snapping is on. Keys:
// arrows move by one pixel (Ctrl: by the grid step), Shift+arrows size, Del deletes, Ctrl+C/X/V copy, cut and
// paste. The designed controls get no mouse or keys meanwhile. Every change goes through the component model,
// so that the form's mask writes it.
#include "framework/designer/Designer.h"

#include <QPointer>
#include <QRect>

class QMimeData;

namespace vamo::designer {

class DesignGlass;

// Sets a designed control's bounds through its Left, Top, Width and Height properties (so that its mask writes
// them) and realigns its parent when the control is aligned.
void setDesignedBounds(QWidget* control, const QRect& bounds);

class FormDesigner : public Designer {
    Q_OBJECT
public:
    explicit FormDesigner(QObject* parent = nullptr);
    ~FormDesigner() override;

    QWidget* designedControl() const override { return control_; }
    void setDesignedControl(QWidget* control) override;
    bool active() const override { return active_; }
    void setActive(bool on) override;

    QList<QWidget*> selection() const override;
    void clearSelection() override;
    void addSelection(QWidget* control) override;

    QPoint gridStep() const override { return grid_; }
    void setGridStep(QPoint step) override { grid_ = step; }
    bool snapToGrid() const override { return snap_; }
    void setSnapToGrid(bool on) override { snap_ = on; }

    bool canCopy() const override;
    bool canCut() const override;
    bool canPaste() const override;
    void copy() override;
    void cut() override;
    void paste() override;
    void deleteSelection() override;
    void bringToFront() override;
    void sendToBack() override;

    void setContextMenu(QMenu* menu) override;
    QMenu* contextMenu() const;
    void changed() override;

    // The glass over the designed control while active (nullptr otherwise).
    QWidget* glass() const;
    // The component control under a point of the designed control (the designed control itself on free area).
    QWidget* controlAt(QPoint pos) const;
    // The windowed control that takes a control dropped at that point: the control there or its nearest
    // windowed ancestor (a label's parent).
    QWidget* dropContainerAt(QPoint pos) const;
    // The selection as component-stream text, and pasting such text (what copy and paste put on and take from
    // the clipboard); paste answers the pasted top-level controls.
    QByteArray selectionText() const;
    QList<QWidget*> pasteText(const QByteArray& text);
    // Largest clipboard text paste takes.
    static constexpr qsizetype kMaxPasteBytes = 1 << 20;

signals:
    // Designing started or ended (also when closing the designed form ended it).
    void activeChanged(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DesignGlass;
    void attach();
    void detach();
    void selectionChanged();
    // The selected controls without the designed control and without those inside another selected one.
    QList<QWidget*> movableSelection() const;
    QWidget* pasteContainer() const;
    void restack(bool front);
    bool handleKey(QKeyEvent* key);
    void moveSelectionBy(int dx, int dy, bool size);
    QString hintFor(QWidget* control) const;

    QPointer<QWidget> control_;
    QMetaObject::Connection destroyedConnection_;
    QPointer<QWidget> glass_;
    QPointer<QMenu> menu_;
    QList<QPointer<QWidget>> selection_;
    QPoint grid_{8, 8};
    bool snap_ = true;
    bool active_ = false;
};

} // namespace vamo::designer
