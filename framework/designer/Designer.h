#pragma once
// What the program needs of a run-time form designer: the designed control and an active flag, the selection,
// a snap grid, the clipboard operations on the selection, a context menu and the events the inspector serves.
// The main window owns one (FormDesigner); the inspector and the dialogs work through this interface, so that
// they are tested with a small stand-in.
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>

class QKeyEvent;
class QMenu;
class QWidget;

namespace vamo::designer {

// A drag from the palette carries the class name to create (UTF-8) under this type.
inline constexpr char kDesignerClassMime[] = "application/x-vamo-designer-class";
// The designer's clipboard: the copied components as component-stream text (ASCII) under this type.
inline constexpr char kComponentsMime[] = "application/x-vamo-components";

class Designer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Designer() override = default;

    // The form (or any top control) being designed; nullptr when none.
    virtual QWidget* designedControl() const = 0;
    virtual void setDesignedControl(QWidget* control) = 0;
    // While active, the designed controls get no mouse or keys; the designer moves, sizes and selects them.
    virtual bool active() const = 0;
    virtual void setActive(bool on) = 0;

    // The selected controls, in the order they were selected (the first is the alignment reference).
    virtual QList<QWidget*> selection() const = 0;
    virtual void clearSelection() = 0;
    virtual void addSelection(QWidget* control) = 0;

    // The snap grid: X and Y steps in pixels, and whether moving and sizing snap to it.
    virtual QPoint gridStep() const = 0;
    virtual void setGridStep(QPoint step) = 0;
    virtual bool snapToGrid() const = 0;
    virtual void setSnapToGrid(bool on) = 0;

    // The selection to and from the clipboard as component-stream text, and deleting it.
    virtual bool canCopy() const = 0;
    virtual bool canCut() const = 0;
    virtual bool canPaste() const = 0;
    virtual void copy() = 0;
    virtual void cut() = 0;
    virtual void paste() = 0;
    virtual void deleteSelection() = 0;
    // Raises or lowers the selected controls among their siblings (and in the stream order).
    virtual void bringToFront() = 0;
    virtual void sendToBack() = 0;

    // The menu shown on a right click into the designed form (not owned).
    virtual void setContextMenu(QMenu* menu) = 0;

    // Every change of a designed component's properties or bounds made outside the designer (inspector,
    // dialogs) is announced here, so that the designer redraws its handles.
    virtual void changed() = 0;

    // The events. Empty ones are skipped.
    std::function<void()> OnChangeSelection;
    std::function<QString(QWidget* control)> OnControlHint;         // the hint shown over a control
    std::function<void(QWidget* form, bool& close)> OnDesignFormClose; // close=false keeps the form open
    std::function<void(QKeyEvent* key)> OnKeyDown;
    std::function<QString(const QString& baseName)> OnGetUniqueName;
    // A drag over and a drop onto a designed control at (x, y) in that control's coordinates. `source` is what
    // is dragged (the palette's tree widget).
    std::function<void(QObject* source, QWidget* target, int x, int y, bool& accept)> OnDragOver;
    std::function<void(QObject* source, QWidget* target, int x, int y)> OnDragDrop;

signals:
    // Emitted after every change the designer made to the designed form (move, size, paste, delete, create).
    void modified();
};

} // namespace vamo::designer
