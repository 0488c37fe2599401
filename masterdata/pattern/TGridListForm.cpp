/*
 * Implements the grid list form. setupGridList stores the parts, takes the table's key fields as
 * the first sort order, hooks scroll and post to refresh the status panel, and installs the key
 * filters and edit shortcuts. FormInit opens the table and shows the status. Filtering and title
 * sorting each store their part (filter_ or orderField_) and call reopen. reopen rebuilds the
 * whole select from the table name, the filter's WHERE clause and the sort field, binds the
 * filter's parameters and opens the table again. Both first ask whether to save an open change.
 */
#include "masterdata/pattern/TGridListForm.h"

#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/data/DataSet.h"
#include "framework/data/Field.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "masterdata/pattern/TMasterForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>

namespace vamo::masterdata {

namespace {

QString fieldText(const TDataSet& ds, const char* name)
{
    const TField* f = ds.FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}

bool editing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

} // namespace

// A blank condition or order field leaves out its clause: gridListSelect("PERS", "", "persnr")
// gives "select * from PERS order by persnr".
QString gridListSelect(const QString& tableName, const QString& where, const QString& orderField)
{
    QString sql = QStringLiteral("select * from ") + tableName;
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" where ") + where;
    if (!orderField.trimmed().isEmpty())
        sql += QStringLiteral(" order by ") + orderField;
    return sql;
}

// A column is skipped if its field name is blank or names no field of the data set. The name
// stored is the field's own, so the data set's spelling wins over the column's.
std::vector<table::FilterColumn> bareFilterColumns(const grid::TsGrid& grid, const TDataSet& dataSet)
{
    std::vector<table::FilterColumn> out;
    for (const grid::TColumnEh& c : grid.Columns()) {
        const TField* f = dataSet.FindField(c.FieldName.trimmed());
        if (f && !c.FieldName.trimmed().isEmpty())
            out.push_back({f->FieldName(), f->DataType()});
    }
    return out;
}

QString changedStatusText(const TDataSet& dataSet)
{
    // A missing field adds an empty text, so a data set without these columns gives "Geändert: /".
    return QStringLiteral("Geändert: ") + fieldText(dataSet, "AENDDATUM") + QLatin1Char('/') + fieldText(dataSet, "AENDBED");
}

TGridListForm::TGridListForm(QWidget* owner) : TsForm(owner) {}

TGridListForm::~TGridListForm()
{
    // An open edit is cancelled, not saved. AfterScroll is cleared because its handler captures
    // this.
    if (p_.table) {
        if (p_.table->Active() && editing(*p_.table))
            controls::runGuarded([this] { p_.table->Cancel(); });
        p_.table->AfterScroll = nullptr;
    }
}

void TGridListForm::setupGridList(const GridListParts& parts)
{
    p_ = parts;
    orderField_ = p_.table->KeyFields.trimmed().toLower();
    p_.table->AfterScroll = [this](TDataSet&) { RecordDisplay(); };
    p_.table->AfterPost = [this](TDataSet&) { RecordDisplay(); };
    if (p_.filterEdit)
        p_.filterEdit->installEventFilter(this);
    if (p_.grid) {
        // Tab leaves the grid for the next control instead of moving through its cells.
        p_.grid->setTabKeyNavigation(false);
        p_.grid->installEventFilter(this);
        p_.grid->setSelectionMode(p_.multiSelect ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
        if (p_.titleSort)
            connect(p_.grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                    [this](int column) { controls::runGuarded([this, column] { SortByColumn(column); }); });
        if (p_.editActions) {
            // Each action is owned by the grid and fires only while the grid has focus
            // (WidgetShortcut). Its method runs through runGuarded.
            const auto add = [this](const QString& text, const QKeySequence& keys, void (TGridListForm::*run)()) {
                auto* action = new QAction(text, p_.grid);
                action->setShortcut(keys);
                action->setShortcutContext(Qt::WidgetShortcut);
                connect(action, &QAction::triggered, this, [this, run] { controls::runGuarded([this, run] { (this->*run)(); }); });
                p_.grid->addAction(action);
            };
            add(QStringLiteral("Ausschneiden"), QKeySequence(Qt::CTRL | Qt::Key_X), &TGridListForm::CutSelection);
            add(QStringLiteral("Kopieren"), QKeySequence(Qt::CTRL | Qt::Key_C), &TGridListForm::CopySelection);
            add(QStringLiteral("Einfügen"), QKeySequence(Qt::CTRL | Qt::Key_V), &TGridListForm::PasteIntoCell);
            add(QStringLiteral("Löschen"), QKeySequence(Qt::CTRL | Qt::Key_Delete), &TGridListForm::DeleteCell);
            add(QStringLiteral("Alles markieren"), QKeySequence(Qt::CTRL | Qt::Key_A), &TGridListForm::SelectAllRows);
        }
    }
}

void TGridListForm::FormInit()
{
    TsForm::FormInit();
    if (!p_.table)
        return;
    if (!p_.table->Active())
        p_.table->Open();
    RecordDisplay();
    if (p_.filterEdit)
        p_.filterEdit->setFocus();
}

void TGridListForm::RecordDisplay()
{
    if (!p_.statusBar || !p_.table || !p_.table->Active())
        return;
    const QString text = changedStatusText(*p_.table);
    // Only the first "_vamo_panel" label directly under the status bar gets the text. The tooltip
    // carries it as well, so the text can still be seen without such a label.
    const auto panels = p_.statusBar->findChildren<QLabel*>(QStringLiteral("_vamo_panel"), Qt::FindDirectChildrenOnly);
    if (!panels.isEmpty())
        panels.first()->setText(text);
    p_.statusBar->setToolTip(text);
}

QString TGridListForm::StatusText() const
{
    if (!p_.statusBar)
        return {};
    const auto panels = p_.statusBar->findChildren<QLabel*>(QStringLiteral("_vamo_panel"), Qt::FindDirectChildrenOnly);
    return panels.isEmpty() ? QString() : panels.first()->text();
}

void TGridListForm::reopen()
{
    withWaitCursor([this] {
        p_.table->Close();
        // The select is rebuilt from scratch each time. Filter and sort survive only through
        // filter_ and orderField_, never through the old SQL.
        p_.table->SetSQL(gridListSelect(p_.table->Tablename.trimmed(), filter_.where, orderField_));
        // names and patterns are parallel lists, so parameter i gets pattern i.
        for (qsizetype i = 0; i < filter_.names.size(); ++i)
            p_.table->ParamByName(filter_.names[i]).Value = filter_.patterns[i];
        p_.table->Open();
    });
    RecordDisplay();
}

void TGridListForm::ApplyFilter()
{
    if (!p_.filterEdit || !p_.table || !p_.grid)
        return;
    const QString text = p_.filterEdit->Text();
    // Leaving the filter line without changing it does not read the table again.
    if (text == appliedFilter_)
        return;
    // When AskSaveChanges returns false, the filter is not applied and appliedFilter_ keeps its
    // old text, so the next focus-out tries again.
    if (p_.table->Active() && editing(*p_.table) && !AskSaveChanges(*p_.table))
        return;
    appliedFilter_ = text;
    filter_ = table::buildWordFilter(text, bareFilterColumns(*p_.grid, *p_.table));
    reopen();
}

void TGridListForm::SortByColumn(int viewColumn)
{
    if (!p_.grid || !p_.table)
        return;
    const grid::TColumnEh* column = p_.grid->ShownColumn(viewColumn);
    if (!column || column->FieldName.trimmed().isEmpty() || !p_.table->FindField(column->FieldName.trimmed()))
        return;
    if (p_.table->Active() && editing(*p_.table) && !AskSaveChanges(*p_.table))
        return;
    // The field is a column of the table (checked above), never typed text.
    orderField_ = p_.table->FindField(column->FieldName.trimmed())->FieldName().toLower();
    reopen();
    // The header is marked only after reopen returns. If reopen throws, the marks stay as they
    // were.
    grid::markSortedAscending(p_.grid->Columns(), orderField_);
    p_.grid->ColumnsChanged();
}

// --- Edit actions

void TGridListForm::CopySelection()
{
    if (!p_.grid || !p_.grid->model())
        return;
    QAbstractItemModel* m = p_.grid->model();
    // Collects the rows of all selected cells, each row once, in ascending order.
    QList<int> rows;
    for (const QModelIndex& i : p_.grid->selectionModel()->selectedIndexes())
        if (!rows.contains(i.row()))
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    // With no selection, only the current cell's text is copied. With no current cell either, the
    // loop has no rows and the clipboard gets an empty text.
    if (rows.isEmpty() && p_.grid->currentIndex().isValid()) {
        QApplication::clipboard()->setText(m->data(p_.grid->currentIndex(), Qt::DisplayRole).toString());
        return;
    }
    // Each row becomes all model columns joined by tabs, and the rows are joined by CR LF: rows 2
    // and 5 of a three-column model give "a\tb\tc\r\nd\te\tf".
    QStringList lines;
    for (int r : rows) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->data(m->index(r, c), Qt::DisplayRole).toString();
        lines << cells.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
}

void TGridListForm::PasteIntoCell()
{
    if (!p_.grid || !p_.table || !p_.table->Active() || p_.table->IsEmpty())
        return;
    TField* f = p_.grid->SelectedField();
    if (!f || p_.grid->editTriggers() == QAbstractItemView::NoEditTriggers)
        return;
    QString text = QApplication::clipboard()->text();
    // Only the first cell of the clipboard is used: the text up to the first CR or LF, then up to
    // the first tab. "12\t34\r\n56" pastes "12".
    text = text.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0).section(QLatin1Char('\t'), 0, 0);
    // The field is changed in edit state; nothing is posted here.
    if (!editing(*p_.table))
        p_.table->Edit();
    f->SetAsString(text);
}

void TGridListForm::DeleteCell()
{
    if (!p_.grid || !p_.table || !p_.table->Active() || p_.table->IsEmpty())
        return;
    TField* f = p_.grid->SelectedField();
    if (!f || p_.grid->editTriggers() == QAbstractItemView::NoEditTriggers)
        return;
    if (!editing(*p_.table))
        p_.table->Edit();
    f->Clear();
}

void TGridListForm::CutSelection()
{
    // Copying comes first, so the cleared text is on the clipboard. The whole selection is copied,
    // but only the selected cell's field is cleared.
    CopySelection();
    DeleteCell();
}

void TGridListForm::SelectAllRows()
{
    if (p_.grid && p_.multiSelect)
        p_.grid->selectAll();
}

// --- Keys and closing

bool TGridListForm::eventFilter(QObject* watched, QEvent* e)
{
    // Focus leaving the filter line applies the filter, and Esc there closes the form. Every other
    // event goes on to the line itself.
    if (p_.filterEdit && watched == p_.filterEdit) {
        if (e->type() == QEvent::FocusOut)
            controls::runGuarded([this] { ApplyFilter(); });
        else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        return false;
    }
    // Keys are taken only while no cell editor is open, so Esc and Tab inside an editor keep their
    // usual meaning.
    if (p_.grid && watched == p_.grid && e->type() == QEvent::KeyPress && !p_.grid->EditorShown()) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Esc moves to the filter only when no change is open; otherwise the key reaches the grid.
        if (k->key() == Qt::Key_Escape && p_.filterEdit && p_.table && !editing(*p_.table)) {
            p_.filterEdit->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // Shift+Tab can arrive as Backtab or as Tab with Shift. Both are checked before plain Tab,
        // which would otherwise catch the second form.
        if (k->key() == Qt::Key_Backtab || (k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ShiftModifier))) {
            focusNextPrevChild(false);
            return true;
        }
        if (k->key() == Qt::Key_Tab) {
            focusNextPrevChild(true);
            return true;
        }
    }
    return TsForm::eventFilter(watched, e);
}

bool TGridListForm::FormCloseQuery()
{
    if (!p_.table || !p_.table->Active())
        return true;
    bool mayClose = false;
    // What was typed into a cell whose editor is still open is part of the change the question is about.
    controls::runGuarded([this, &mayClose] {
        // If committing the editor fails, the question is skipped and the form stays open.
        // mayClose starts false, so if the lambda stops before the assignment the form also stays
        // open.
        mayClose = (!p_.grid || p_.grid->commitOpenEditor()) && AskSaveChanges(*p_.table);
    });
    return mayClose;
}

void TGridListForm::closeEvent(QCloseEvent* e)
{
    // A refused close is ignored before the base class sees the event.
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

} // namespace vamo::masterdata
