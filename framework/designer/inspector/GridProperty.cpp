/*
 * Collection editor for a component's collection property, which openGridDesigner opens for
 * Columns. It holds a copy of the items in items_. Adding, deleting, moving or editing an item
 * changes that copy, writes the whole collection back, reloads it as the component stores it and
 * calls OnChanged. Fill then rebuilds the list, and showItem points the property grid at one item
 * through read and write closures over items_.
 */
#include "framework/designer/inspector/GridProperty.h"

#include "framework/designer/inspector/PropertyGrid.h"
#include "framework/forms/Component.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace vamo::designer {

using forms::PropertyInfo;
using forms::StreamItem;
using forms::StreamValue;

namespace {

// The first property whose name matches without regard to case, or nullptr.
const forms::StreamProperty* itemProperty(const StreamItem& item, const QString& name)
{
    for (const forms::StreamProperty& p : item.properties)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

} // namespace

TGridproperty::TGridproperty(QWidget* owner, QObject* component, const QString& propertyName)
    : QDialog(owner), component_(component)
{
    setObjectName(QStringLiteral("Gridproperty"));
    setWindowTitle(QStringLiteral("Gridproperty"));
    resize(544, 473);
    // property_ stays null unless the component has state and the named property is a collection.
    // The list then stays empty and edits write nothing.
    if (const forms::ComponentState* state = forms::componentState(component); state && state->cls)
        if (const PropertyInfo* p = state->cls->property(propertyName); p && p->kind == forms::PropertyKind::Collection)
            property_ = p;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Propgrid = new PropertyGrid(Splitter1);
    Propgrid->setObjectName(QStringLiteral("Propgrid"));
    Propgrid->horizontalHeader()->resizeSection(0, 119);
    Panel1 = new QWidget(Splitter1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* right = new QVBoxLayout(Panel1);
    right->setContentsMargins(2, 2, 2, 2);
    LB_Columns = new QListWidget(Panel1);
    LB_Columns->setObjectName(QStringLiteral("LB_Columns"));
    LB_Columns->setDragDropMode(QAbstractItemView::InternalMove);
    right->addWidget(LB_Columns, 1);
    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* buttons = new QHBoxLayout(Panel2);
    buttons->setContentsMargins(0, 0, 0, 0);
    BT_Delete = new QPushButton(QStringLiteral("Löschen"), Panel2);
    BT_Delete->setObjectName(QStringLiteral("BT_Delete"));
    BT_Add = new QPushButton(QStringLiteral("Hinzufügen"), Panel2);
    BT_Add->setObjectName(QStringLiteral("BT_Add"));
    zqButton1 = new QPushButton(QStringLiteral("Beenden"), Panel2);
    zqButton1->setObjectName(QStringLiteral("zqButton1"));
    // With auto-default off, Enter pressed in the property grid does not trigger one of these
    // buttons.
    for (QPushButton* b : {BT_Delete, BT_Add, zqButton1}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    right->addWidget(Panel2);
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 2);
    layout->addWidget(Splitter1);

    connect(LB_Columns, &QListWidget::currentRowChanged, this, [this] { LB_ColumnsClick(); });
    connect(BT_Add, &QPushButton::clicked, this, [this] { BT_AddClick(); });
    connect(BT_Delete, &QPushButton::clicked, this, [this] { BT_DeleteClick(); });
    // Beenden only closes the dialog, because every change has already been written back.
    connect(zqButton1, &QPushButton::clicked, this, &QDialog::accept);
    // A drop reorders the list's rows; the collection follows once the list is done with the drop.
    connect(LB_Columns->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                // rowsMoved gives the destination as it was before the move, so a downward move
                // lands one lower. Dragging row 0 below row 2 reports row 3, giving a target of 2.
                // The move is deferred until the list has finished the drop.
                dragged_ = start;
                const int target = row > start ? row - 1 : row;
                QTimer::singleShot(0, this, [this, target] { MoveItem(dragged_, target); });
            });
    reload();
    Fill(0);
}

void TGridproperty::showEvent(QShowEvent* e)
{
    dragged_ = -1;
    QDialog::showEvent(e);
}

QString TGridproperty::entryText(int index, const StreamItem& item)
{
    const forms::StreamProperty* name = itemProperty(item, QStringLiteral("FieldName"));
    const QString shown = name && name->value.is(StreamValue::String) ? name->value.toString().trimmed() : QString();
    // Gives "3 - Name" from a string FieldName, or "3 - Column" when FieldName is missing, not a
    // string or blank.
    return QStringLiteral("%1 - %2").arg(index).arg(shown.isEmpty() ? QStringLiteral("Column") : shown);
}

void TGridproperty::reload()
{
    items_.clear();
    if (component_ && property_) {
        const StreamValue v = forms::readProperty(component_, *property_);
        // A value that is not a collection leaves the list empty.
        if (v.is(StreamValue::Collection))
            items_ = v.collection();
    }
}

void TGridproperty::writeBack()
{
    if (!component_ || !property_)
        return;
    forms::setComponentProperty(component_, property_->name, StreamValue(items_));
    // The reload can change items_ to the normalized form, so the list and grid show what the
    // component actually holds.
    reload(); // the component's own form of the items
    if (OnChanged)
        OnChanged();
}

void TGridproperty::Fill(int index)
{
    // Signals stay blocked so that clearing and setting the row do not each call showItem; it runs
    // once below. The index is clamped: deleting the last of three items calls Fill(2), which
    // selects row 1.
    LB_Columns->blockSignals(true);
    LB_Columns->clear();
    for (int i = 0; i < int(items_.size()); ++i)
        LB_Columns->addItem(entryText(i, items_[i]));
    index = std::clamp(index, 0, std::max(0, int(items_.size()) - 1));
    LB_Columns->setCurrentRow(items_.empty() ? -1 : index);
    LB_Columns->blockSignals(false);
    showItem(items_.empty() ? -1 : index);
}

void TGridproperty::LB_ColumnsClick() { showItem(LB_Columns->currentRow()); }

void TGridproperty::showItem(int index)
{
    if (index < 0 || index >= int(items_.size()) || !property_ || !property_->itemClass) {
        Propgrid->clearSource();
        return;
    }
    PropertyGrid::Source source;
    for (const PropertyInfo& p : property_->itemClass->all)
        source.properties.push_back(&p);
    // The stored value, normalized by the property; otherwise the property's default, otherwise an
    // empty value. The index check covers items_ having shrunk since the closure was made.
    source.read = [this, index](const PropertyInfo& p) -> StreamValue {
        if (index < int(items_.size()))
            if (const forms::StreamProperty* sp = itemProperty(items_[index], p.name))
                if (auto v = p.normalize(sp->value))
                    return *v;
        return p.defaultValue ? *p.defaultValue : StreamValue();
    };
    // An existing entry, found without regard to case, is replaced; otherwise one is appended. The
    // list text is refreshed because the edit may have changed FieldName. Returns false once the
    // item no longer exists.
    source.write = [this, index](const PropertyInfo& p, const StreamValue& value) {
        if (index >= int(items_.size()))
            return false;
        std::vector<forms::StreamProperty>& props = items_[index].properties;
        const auto at = std::find_if(props.begin(), props.end(), [&](const forms::StreamProperty& sp) {
            return sp.name.compare(p.name, Qt::CaseInsensitive) == 0;
        });
        const StreamValue stored = p.toStream(value);
        if (at != props.end())
            at->value = stored;
        else
            props.push_back({p.name, stored, 0});
        writeBack();
        if (QListWidgetItem* entry = LB_Columns->item(index); entry && index < int(items_.size()))
            entry->setText(entryText(index, items_[index]));
        return true;
    };
    Propgrid->setSource(std::move(source));
}

void TGridproperty::BT_AddClick()
{
    // A new item starts with no properties, so it reads as defaults, and it becomes the current
    // row.
    items_.push_back(StreamItem{});
    writeBack();
    Fill(int(items_.size()) - 1);
}

void TGridproperty::BT_DeleteClick()
{
    const int index = LB_Columns->currentRow();
    if (index < 0 || index >= int(items_.size()))
        return;
    items_.erase(items_.begin() + index);
    writeBack();
    Fill(index);
}

void TGridproperty::MoveItem(int from, int to)
{
    dragged_ = -1;
    // When the source row is out of range, only the list is rebuilt from items_, undoing its own
    // reorder.
    if (from < 0 || from >= int(items_.size())) {
        Fill(LB_Columns->currentRow());
        return;
    }
    to = std::clamp(to, 0, int(items_.size()) - 1);
    StreamItem item = std::move(items_[from]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
    writeBack();
    Fill(to);
}

void openGridDesigner(QWidget* owner, QObject* grid)
{
    if (!grid)
        return;
    // The dialog runs modally. Its edits reach the grid as they are made, and nothing remains to
    // apply when it closes.
    TGridproperty dialog(owner, grid, QStringLiteral("Columns"));
    dialog.exec();
}

} // namespace vamo::designer
