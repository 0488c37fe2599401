/*
 * Holds the widgets and the form shared by both journal forms and runs on their JournalData the
 * steps they take alike: reloading a tab, opening one import, applying the selection, moving
 * through the cells of the postings grid, the shared keys, the info table, the navigator buttons
 * and the close check. The optional callbacks applyTabMode, fillSummary, computeTabFlags and
 * forgetNames let each form add its own part in the middle of these steps. guarded swallows
 * EAbort, shows any other EVamo as a message and lets everything else through. Nearly every step
 * returns early while no JournalData is attached.
 */
#include "postings/journal/JournalFormParts.h"

#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/GridButton.h"

#include <QApplication>
#include <QPalette>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>

namespace vamo::postings::journal {

using datamodule::DM_Vamo;
using grid::TColumnEh;

namespace {

// A row is being changed: inserted or edited.
bool partsEditing(const TDataSet& ds) { return ds.State() == dsInsert || ds.State() == dsEdit; }

} // namespace

namespace {

// The view scrolls to its current cell when it is shown, before the form has given it its width: with no width the
// date column goes to the left edge and the first column out of sight. Once the grid has its width, the cell is
// brought into view again from the left.
class ScrollAfterShow : public QObject {
public:
    // Parented to the view, so it lives as long as the view does, and it installs itself as the
    // view's filter right away.
    explicit ScrollAfterShow(QAbstractItemView& view) : QObject(&view), view_(view) { view.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Queued, so the reset runs after the show has finished and the view has its width.
        if (watched == &view_ && e->type() == QEvent::Show)
            QMetaObject::invokeMethod(this, [this] {
                // Scrolling to 0 first makes scrollTo bring the cell in from the left edge, so the
                // first column stays visible.
                view_.horizontalScrollBar()->setValue(0);
                if (view_.currentIndex().isValid())
                    view_.scrollTo(view_.currentIndex());
            }, Qt::QueuedConnection);
        // The event is never consumed.
        return false;
    }

private:
    QAbstractItemView& view_;
};

} // namespace

JournalFormParts::JournalFormParts(forms::TsForm& form, JournalWidgets widgets) : form_(form), w_(widgets)
{
    // The grid owns the helper through its parent, so no pointer is kept.
    if (w_.postings)
        new ScrollAfterShow(*w_.postings);
}

void showGridReadOnly(QWidget& grid, bool readOnly)
{
    static const char* const editableBase = "journalEditableBase";
    QPalette palette = grid.palette();
    // The editable base colour is stored as a property the first time, so switching back restores
    // it even after the palette has taken the button colour.
    if (!grid.property(editableBase).isValid())
        grid.setProperty(editableBase, palette.color(QPalette::Base));
    const QColor base = readOnly ? palette.color(QPalette::Button) : grid.property(editableBase).value<QColor>();
    // The palette is set only when the colour actually changes.
    if (palette.color(QPalette::Base) == base)
        return;
    palette.setColor(QPalette::Base, base);
    grid.setPalette(palette);
}

void JournalFormParts::guarded(const std::function<void()>& work)
{
    // EAbort ends the work silently, as when a store is refused; any other EVamo shows a "!"
    // message under the form's title, and other exceptions propagate.
    try {
        work();
    } catch (const EAbort&) {
    } catch (const EVamo& e) {
        vamo::controls::showActionError(e, QStringLiteral("!"), form_.windowTitle());
    }
}

// --- period and tabs

void JournalFormParts::selectPeriod(int period)
{
    // The first two characters of an item carry the period number: an item beginning "3 " trims to
    // "3" and matches period 3. Without a match the selection stays as it is.
    for (int i = 0; i < w_.period->Items().size(); ++i)
        if (sStrToInt(w_.period->Items()[i].left(2).trimmed()) == period) {
            w_.period->SelectItem(i);
            return;
        }
}

int JournalFormParts::chosenPeriod() const
{
    const int i = w_.period->ItemIndex();
    // No selection or an index out of range gives 0.
    if (i < 0 || i >= w_.period->Items().size())
        return 0;
    return sStrToInt(w_.period->Items()[i].left(2).trimmed());
}

void JournalFormParts::reloadTab()
{
    if (!data_)
        return;
    w_.table->Close();
    data_->setYearOnly(w_.yearOnly->isChecked());
    // Without a tab widget the tab is 0, "Manuelle".
    data_->setTab(w_.tabs ? w_.tabs->currentIndex() : 0);
    w_.filter->SetText(QString());
    // The text and filterText_ are cleared together so they stay equal, and a later focus-out of
    // the empty selection does not read again.
    filterText_.clear();
    // applyTabMode runs after the tab is set and before the rows are read, so the form can adapt
    // to the new tab first.
    if (applyTabMode)
        applyTabMode();
    data_->reopen();
    if (fillSummary)
        fillSummary();
    w_.postings->viewport()->update();
}

void JournalFormParts::openImport()
{
    // Needs an open, non-empty summary whose current row gives the import number.
    if (!data_ || !w_.summaryTable->Active() || w_.summaryTable->IsEmpty())
        return;
    // The postings are restricted to that import until a tab change clears it.
    data_->setImportNr(w_.summaryTable->FieldByName(QStringLiteral("importnr")).AsInteger());
    data_->reopen();
    w_.pages->setCurrentWidget(w_.postingsPage);
    w_.postings->setFocus();
}

void JournalFormParts::filterExit()
{
    // Only a changed selection reads the postings again (a message or a dialog taking the focus changes none).
    if (!data_ || w_.filter->Text() == filterText_)
        return;
    filterText_ = w_.filter->Text();
    // Every shown column with a field of the open table takes part in the word filter, with its
    // name and data type.
    std::vector<table::FilterColumn> columns;
    for (const TColumnEh& c : w_.postings->Columns())
        if (TField* f = w_.table->FindField(c.FieldName))
            columns.push_back({f->FieldName(), f->DataType()});
    const table::WordFilter filter = journalFilter(w_.filter->Text(), columns);
    // The wait cursor is restored on both paths, and the rethrow passes the error on to the
    // caller's guard.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        w_.table->Close();
        data_->setFilter(filter);
        data_->reopen();
        if (fillSummary)
            fillSummary();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

// --- grid

int JournalFormParts::columnOf(const QString& fieldName) const
{
    // The shown index of a field, compared trimmed and case-insensitively; -1 when no shown column
    // has it.
    for (int i = 0; i < w_.postings->gridModel()->ColumnCountShown(); ++i)
        if (const TColumnEh* c = w_.postings->ShownColumn(i);
            c && c->FieldName.trimmed().compare(fieldName.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString JournalFormParts::selectedField() const
{
    const TColumnEh* c = w_.postings->SelectedColumn();
    return c ? c->FieldName : QString();
}

void JournalFormParts::runLookup(const QString& fieldName)
{
    const int col = columnOf(fieldName);
    if (col < 0)
        return;
    // The column is selected first because CallGridButton opens the lookup of the selected cell.
    w_.postings->SetSelectedIndex(col);
    ktools::CallGridButton(w_.postings, &form_);
}

void JournalFormParts::selectStartColumn()
{
    if (!data_)
        return;
    // The start column is the date field of the journal's config.
    w_.postings->SetSelectedIndex(columnOf(data_->config().dateField));
}

void JournalFormParts::showStartColumn()
{
    selectStartColumn();
    grid::TsGrid& g = *w_.postings;
    g.horizontalScrollBar()->setValue(0);
    if (g.currentIndex().isValid())
        g.scrollTo(g.currentIndex());
}

void JournalFormParts::nextCell()
{
    grid::TsGrid& g = *w_.postings;
    // Checked before the move, because only a step from the last column can end the row.
    const bool last = g.SelectedIndex() == g.gridModel()->ColumnCountShown() - 1;
    g.NextCell();
    // When the step from the last column stored the row and the table is back in browse, the view
    // returns to the start column.
    if (last && w_.table->Active() && w_.table->State() == dsBrowse)
        showStartColumn();
}

bool JournalFormParts::enterAsTab(Qt::KeyboardModifiers modifiers)
{
    // Enter with a modifier, or while the cell editor is open, is left to the grid.
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier) || w_.postings->EditorShown())
        return false;
    nextCell();
    return true;
}

bool JournalFormParts::tabKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Backtab and Shift+Tab both go back.
    const bool back = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
    grid::TsGrid& g = *w_.postings;
    // Only while a row is changed and no editor is open; otherwise the grid handles the key.
    if (!partsEditing(*w_.table) || g.EditorShown() || (modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    if (!back) {
        nextCell();
        return true;
    }
    // Back to the previous cell that can be typed into; from the first one the row's first column.
    for (int col = g.SelectedIndex() - 1; col >= 0; --col) {
        const TColumnEh* c = g.ShownColumn(col);
        const TField* f = g.gridModel()->ColumnField(col);
        // A cell can be typed into when neither its column nor its field is read-only.
        if (c && !c->ReadOnly && !(f && f->ReadOnly)) {
            g.SetSelectedIndex(col);
            return true;
        }
    }
    // With every earlier column read-only, say columns 0 and 1 when going back from 2, column 0 is
    // selected anyway.
    g.SetSelectedIndex(0);
    return true;
}

void JournalFormParts::copySnapshotCell()
{
    TsTable& t = *w_.table;
    // Edit mode is needed before the field can be set.
    if (!partsEditing(t))
        t.Edit();
    if (TField* f = t.FindField(selectedField())) {
        const QVariantList row = data_ ? data_->insertionSnapshot().toList() : QVariantList();
        QString text;
        // The snapshot's first element is a ';'-separated list of upper-case field names; a field
        // outside it, or an empty snapshot, empties the cell.
        if (!row.isEmpty() && row.front().toString().split(u';').contains(f->FieldName().toUpper()))
            text = QVariant(sVarValue(row, f->FieldName())).toString();
        f->SetAsString(text);
    }
}

std::optional<bool> JournalFormParts::commonKey(int key)
{
    // true: the key was handled; false: it is left to the grid; nullopt: the key is not one of
    // these.
    if (!data_)
        return std::nullopt;
    TsTable& t = *w_.table;
    switch (key) {
    case Qt::Key_Up:
        // The key becomes Esc: a row that passes its check is stored, otherwise its changes are dropped.
        if (!partsEditing(t))
            return false;
        if (data_->validateRow(false))
            t.Post();
        else
            t.Cancel();
        return true;
    case Qt::Key_Escape:
        t.Cancel();
        w_.filter->setFocus();
        return true;
    case Qt::Key_Insert:
        // Insert is consumed on every tab but appends only on "Manuelle".
        if (data_->manualTab())
            t.Append();
        return true;
    case Qt::Key_F5:
        // The grid stays disabled while it reads and is enabled again even when reading throws.
        if (forgetNames)
            forgetNames();
        w_.postings->setEnabled(false);
        try {
            data_->reopen();
            if (computeTabFlags)
                computeTabFlags();
        } catch (...) {
            w_.postings->setEnabled(true);
            throw;
        }
        w_.postings->setEnabled(true);
        return true;
    default:
        return std::nullopt;
    }
}

// --- info, navigator, closing

void JournalFormParts::fillInfo(const InfoLines& lines, bool keepPlace)
{
    TMemTable& info = *w_.info;
    // The label of the current info row is remembered and found again after the rebuild; an empty
    // label or one not found goes to the first row.
    const QString remembered = keepPlace && info.Active() && !info.IsEmpty()
                                   ? info.FieldByName(QStringLiteral("Bezeich")).AsString()
                                   : QString();
    // Bound controls are switched off while the rows are rebuilt one by one.
    info.DisableControls();
    info.Close();
    info.CreateTable();
    info.Open();
    for (const InfoRow& r : lines.rows()) {
        info.Append();
        info.FieldByName(QStringLiteral("Bezeich")).SetAsString(r.label);
        info.FieldByName(QStringLiteral("Info")).SetAsString(r.info);
        info.FieldByName(QStringLiteral("Info2")).SetAsString(r.info2);
        info.FieldByName(QStringLiteral("Info3")).SetAsString(r.info3);
        info.Post();
    }
    if (remembered.isEmpty() || !info.Locate(QStringLiteral("Bezeich"), remembered))
        info.First();
    info.EnableControls();
}

void JournalFormParts::navBarClick(QObject* sender, bool& ok)
{
    if (!data_)
        return;
    // The button is told by the sender's object name in upper case.
    const QString word = sender->objectName().toUpper();
    guarded([&] {
        // Every navigator button on a tab other than "Manuelle" first returns to tab 0.
        if (!data_->manualTab() && w_.tabs)
            w_.tabs->setCurrentIndex(0); // runs the tab change
        if (word == QStringLiteral("SAVE")) {
            // What was typed into a cell whose editor is still open belongs to the row.
            ok = w_.postings->commitOpenEditor() && data_->validateRow(true);
            // Once the bar has stored the row, the grid shows its first column again, as after the store by Enter
            // from the last column.
            if (ok && partsEditing(*w_.table))
                QMetaObject::invokeMethod(
                    &form_,
                    [this] {
                        if (w_.table->Active() && w_.table->State() == dsBrowse)
                            showStartColumn();
                    },
                    Qt::QueuedConnection);
        } else if (word == QStringLiteral("INSERT")) {
            // The bar does not insert by itself; going to the last row first places the new row at
            // the end.
            ok = false;
            w_.table->Last();
            w_.table->Append();
            w_.postings->setFocus();
        } else if (word == QStringLiteral("REFRESH")) {
            // The bar's own refresh is replaced by a full reload of the tab.
            ok = false;
            reloadTab();
        }
    });
}

bool JournalFormParts::closeQuery(bool loaded, bool wholeTable)
{
    TsTable& t = *w_.table;
    // What was typed into a cell whose editor is still open is part of the change the question is about.
    if (data_ && t.Active() && w_.postings && !w_.postings->commitOpenEditor())
        return false;
    // With wholeTable any non-empty table is asked about; otherwise only a row being changed.
    if (data_ && t.Active() && (wholeTable ? !t.IsEmpty() : partsEditing(t))) {
        // A row that passes goes to AskSaveChanges; a failing one can only be dropped, after the
        // operator agrees to close without saving.
        if (data_->validateRow(true)) {
            if (!AskSaveChanges(t))
                return false;
        } else if (sMessageDlg(QStringLiteral("!J_N"), form_.windowTitle(),
                               QStringLiteral("Wollen Sie beenden ohne zu speichern?"), QStringLiteral("kbuch_253"), {})
                   != mrYes) {
            return false;
        } else {
            t.Cancel();
        }
    }
    // The layouts are stored only when they were loaded.
    if (loaded) {
        DM_Vamo().SaveGridLayout(*w_.postings);
        DM_Vamo().SaveGridLayout(*w_.summary);
    }
    // The form closes only after all three tables are closed.
    w_.info->Close();
    t.Close();
    w_.summaryTable->Close();
    return true;
}

} // namespace vamo::postings::journal
