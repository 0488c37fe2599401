#pragma once
// TGridproperty: the editor of one collection property of a component (a grid's Columns): the items listed by
// index and display name, the selected item's properties in Propgrid, items added, deleted and dragged to a
// new place. Every change is written back to the component through the component model at once.
#include "framework/forms/ComponentClass.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QListWidget;
class QPushButton;
class QSplitter;

namespace vamo::designer {

class PropertyGrid;

class TGridproperty : public QDialog {
    Q_OBJECT
public:
    TGridproperty(QWidget* owner, QObject* component, const QString& propertyName = QStringLiteral("Columns"));

    // Lists the items and selects the entry at index (clamped); Propgrid shows the selected item.
    void Fill(int index);
    void LB_ColumnsClick();
    void BT_AddClick();
    void BT_DeleteClick();
    // The item at `from` takes the place `to` (the others close up), as dropping a dragged entry does.
    void MoveItem(int from, int to);

    // The collection as the component holds it now.
    const forms::StreamCollection& items() const { return items_; }
    // The entry text of an item: "<index> - <display name>", or "<index> - Column" without a display name.
    static QString entryText(int index, const forms::StreamItem& item);

    // Called after every change written to the component.
    std::function<void()> OnChanged;

    PropertyGrid* Propgrid = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* Panel1 = nullptr;
    QListWidget* LB_Columns = nullptr;
    QWidget* Panel2 = nullptr;
    QPushButton* BT_Delete = nullptr;
    QPushButton* BT_Add = nullptr;
    QPushButton* zqButton1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void reload();
    void writeBack();
    void showItem(int index);

    QPointer<QObject> component_;
    const forms::PropertyInfo* property_ = nullptr;
    forms::StreamCollection items_;
    int dragged_ = -1;
};

// The grid designer of the command GRIDDESIGNER: the grid's Columns in TGridproperty, shown modally.
void openGridDesigner(QWidget* owner, QObject* grid);

} // namespace vamo::designer
