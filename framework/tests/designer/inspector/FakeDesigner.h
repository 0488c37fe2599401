/*
 * Implements every Designer override over public members. Getters return a member and setters
 * write it, so a test can set the designed control, the active flag, the selection, the grid and
 * the can-copy/cut/paste answers directly. The action methods only append a short word to calls,
 * and changed() only counts. The two selection changers fire OnChangeSelection afterwards when a
 * handler is set.
 */
#pragma once
// A designer stand-in for the inspector tests: it keeps its state in plain members and records what it is asked.
#include "framework/designer/Designer.h"

#include <QStringList>
#include <QWidget>

namespace vamo::test {

class FakeDesigner : public designer::Designer {
public:
    QWidget* control = nullptr;
    bool on = false;
    QList<QWidget*> selected;
    QPoint step{8, 8};
    bool snap = false;
    bool copyOk = false, cutOk = false, pasteOk = false;
    QMenu* menu = nullptr;
    // Holds one word per action in call order, e.g. copy then delete gives {"copy", "delete"}, and
    // tests compare the whole list.
    QStringList calls;
    // Goes up once per changed() call, so a test can compare it before and after one edit to see
    // that exactly one change was reported.
    int changes = 0;

    QWidget* designedControl() const override { return control; }
    void setDesignedControl(QWidget* c) override { control = c; }
    bool active() const override { return on; }
    void setActive(bool a) override { on = a; }
    QList<QWidget*> selection() const override { return selected; }
    void clearSelection() override
    {
        selected.clear();
        // The handler is only called when set, and writing selected directly, as the tests also
        // do, fires nothing.
        if (OnChangeSelection)
            OnChangeSelection();
    }
    void addSelection(QWidget* c) override
    {
        selected << c;
        if (OnChangeSelection)
            OnChangeSelection();
    }
    QPoint gridStep() const override { return step; }
    void setGridStep(QPoint s) override { step = s; }
    bool snapToGrid() const override { return snap; }
    void setSnapToGrid(bool s) override { snap = s; }
    bool canCopy() const override { return copyOk; }
    bool canCut() const override { return cutOk; }
    bool canPaste() const override { return pasteOk; }
    void copy() override { calls << QStringLiteral("copy"); }
    void cut() override { calls << QStringLiteral("cut"); }
    void paste() override { calls << QStringLiteral("paste"); }
    void deleteSelection() override { calls << QStringLiteral("delete"); }
    void bringToFront() override { calls << QStringLiteral("front"); }
    void sendToBack() override { calls << QStringLiteral("back"); }
    void setContextMenu(QMenu* m) override { menu = m; }
    void changed() override { ++changes; }
};

} // namespace vamo::test
