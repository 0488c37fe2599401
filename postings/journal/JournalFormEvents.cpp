/*
 * Wires what both journal forms share onto the postings grid, the import summary and the selection
 * edit, and runs every reaction that can throw through parts_.guarded so an error becomes a
 * message. The constructor connects the header signals, the application-wide focus change and the
 * pop-up menus, and eventFilter takes the keys of the summary and the focus-out and Esc of the
 * selection. loadLayouts has to run before the pop-up item is used, because it captures the
 * designed layouts that loadDefaultLayout puts back. The focus handler, titleClick, leaveGrid and
 * eventFilter do nothing while parts_ has no JournalData.
 */
#include "postings/journal/JournalFormEvents.h"

#include "framework/controls/TsEdit.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/TsTable.h"
#include "shell/datamodule/TDM_Vamo.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <tuple>

namespace vamo::postings::journal {

using datamodule::DM_Vamo;
using datamodule::TDM_Vamo;
using grid::TColumnEh;
using grid::TsGrid;

JournalFormEvents::JournalFormEvents(forms::TsForm& form, JournalFormParts& parts, JournalMenus menus)
    : form_(form), parts_(parts), w_(parts.widgets()), menus_(menus)
{
    TsGrid* postings = w_.postings;
    connect(postings->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int col) { parts_.guarded([this, col] { titleClick(col); }); });
    connect(postings->horizontalHeader(), &QHeaderView::sectionMoved, this, [postings](int, int from, int to) {
        // The column order stays fixed for the keyboard rules.
        const QSignalBlocker block(postings->horizontalHeader());
        // moveSection(to, from) undoes the operator's move, and the blocker keeps that undo from
        // emitting sectionMoved again and re-entering this handler.
        postings->horizontalHeader()->moveSection(to, from);
    });
    connect(w_.summary, &QAbstractItemView::doubleClicked, this, [this] { parts_.guarded([this] { parts_.openImport(); }); });
    // Leaving the grid: the focus went from the grid (or its cell editor) to another control of the form; not to
    // the cell editor, a lookup or a message, which return to the grid.
    connect(qApp, &QApplication::focusChanged, this, [this, postings](QWidget* from, QWidget* to) {
        // The grid and any of its children count as inside, so focus moving into the cell editor
        // is not a leave.
        const auto inGrid = [postings](const QWidget* w) { return w && (w == postings || postings->isAncestorOf(w)); };
        if (parts_.data() && inGrid(from) && to && !inGrid(to) && form_.isAncestorOf(to))
            parts_.guarded([this] { leaveGrid(); });
    });
    // Both grids get the same wiring: a null menu skips that grid entirely, and a null item leaves
    // the menu without the layout reset.
    for (auto [grid, menu, item, isPostings] : {std::tuple{postings, menus_.postings, menus_.postingsDefault, true},
                                                std::tuple{w_.summary, menus_.summary, menus_.summaryDefault, false}}) {
        if (!menu)
            continue;
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [grid, menu](const QPoint& at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
        if (item)
            connect(item, &QAction::triggered, this,
                    [this, isPostings] { parts_.guarded([this, isPostings] { loadDefaultLayout(isPostings); }); });
    }
    // One filter serves both widgets, and eventFilter tells them apart by `watched`.
    w_.summary->installEventFilter(this);
    w_.filter->installEventFilter(this);
}

void JournalFormEvents::loadLayouts()
{
    TDM_Vamo& dm = DM_Vamo();
    // The designed layouts have to be read before LoadGridLayout replaces them with the stored
    // ones, or the pop-up would restore the operator's own layout.
    defaultLayout_ = dm.GetGridLayoutText(*w_.postings);
    defaultSummaryLayout_ = dm.GetGridLayoutText(*w_.summary);
    parts_.guarded([&] {
        dm.LoadGridLayout(*w_.postings, layoutWork_, true);
        dm.LoadGridLayout(*w_.summary, layoutWork_, true);
    });
}

void JournalFormEvents::loadDefaultLayout(bool postings)
{
    DM_Vamo().ApplyGridLayoutText(postings ? *w_.postings : *w_.summary, layoutWork_,
                                  postings ? defaultLayout_ : defaultSummaryLayout_);
}

void JournalFormEvents::titleClick(int viewColumn)
{
    JournalData* data = parts_.data();
    const TColumnEh* c = w_.postings->ShownColumn(viewColumn);
    // A column without a field of the open table changes nothing, not even the sort markers.
    if (!data || !c || !w_.table->FindField(c->FieldName))
        return;
    // The table field's own spelling of the name is passed rather than the column's.
    data->setOrderField(w_.table->FindField(c->FieldName)->FieldName());
    // The order is part of the statement, so the table has to be read again.
    data->reopen();
    // Only the clicked column carries a marker, and it always points up.
    for (TColumnEh& col : w_.postings->Columns())
        col.Title.SortMarker = &col == c ? QStringLiteral("smUpEh") : QStringLiteral("smNoneEh");
    w_.postings->ColumnsChanged();
}

void JournalFormEvents::leaveGrid()
{
    const TDataSetState state = w_.table->State();
    // A row that passes its check stays in its change; only a failing one is dropped, after its
    // message.
    if (parts_.data() && (state == dsInsert || state == dsEdit) && !parts_.data()->validateRow(true))
        w_.table->Cancel();
}

bool JournalFormEvents::summaryKey(int key)
{
    // Returning true swallows the key, and any other key goes on to the summary view.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        parts_.guarded([this] { parts_.openImport(); });
        return true;
    case Qt::Key_Escape:
        w_.filter->setFocus();
        return true;
    case Qt::Key_F5:
        // F5 refills the summary, then the tab flags; either callback may be unset.
        parts_.guarded([this] {
            if (parts_.fillSummary)
                parts_.fillSummary();
            if (parts_.computeTabFlags)
                parts_.computeTabFlags();
        });
        return true;
    default:
        return false;
    }
}

bool JournalFormEvents::eventFilter(QObject* watched, QEvent* e)
{
    if (!parts_.data())
        return false;
    if (watched == w_.summary && e->type() == QEvent::KeyPress)
        return summaryKey(static_cast<QKeyEvent*>(e)->key());
    if (watched == w_.filter) {
        // The focus-out is not consumed, so the edit still loses its focus normally.
        if (e->type() == QEvent::FocusOut)
            parts_.guarded([this] { parts_.filterExit(); });
        else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            // Consumed, so the edit does not handle the Esc as well.
            form_.close();
            return true;
        }
    }
    return false;
}

} // namespace vamo::postings::journal
