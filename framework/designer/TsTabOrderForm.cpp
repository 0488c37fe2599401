/*
 * Builds the tab-order dialog in code: a fixed-size, single-selection list whose entries the user
 * reorders by dragging them inside it. setEntries fills the list, and entries reads the texts back
 * in their current order.
 */
#include "framework/designer/TsTabOrderForm.h"

#include "framework/designer/DialogParts.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace vamo::designer {

TsTabOrderForm::TsTabOrderForm(QWidget* parent) : QDialog(parent)
{
    setupDesignDialog(this, QStringLiteral("TsTabOrderForm"), QStringLiteral("Tabulatorreihenfolge"), 11);
    setFixedSize(305, 310);
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setFixedSize(270, 220);
    // Entries are dragged to their new place inside the list.
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(list_, 0, Qt::AlignHCenter);
    addDialogButtons(this, layout, QStringLiteral("OK"), QStringLiteral("Abbrechen"));
}

void TsTabOrderForm::setEntries(const QStringList& entries)
{
    list_->clear();
    list_->addItems(entries);
}

QStringList TsTabOrderForm::entries() const
{
    QStringList out;
    for (int i = 0; i < list_->count(); ++i)
        out << list_->item(i)->text();
    return out;
}

// The target is clamped after the entry is taken out. With three entries, moveEntry(0, 9) leaves a
// count of 2, so the entry goes to index 2, the end. An invalid from is ignored.
void TsTabOrderForm::moveEntry(int from, int to)
{
    if (from < 0 || from >= list_->count())
        return;
    QListWidgetItem* item = list_->takeItem(from);
    list_->insertItem(std::clamp(to, 0, list_->count()), item);
    list_->setCurrentItem(item);
}

} // namespace vamo::designer
