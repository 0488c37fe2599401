/*
 * The form behind a lookup list. It reads one select into TA_1, which GR_1 shows, and narrows it
 * by the words left in ED_Mask. A click on a column title reorders it, and a chosen row is written
 * into ReturnValue with modal result 1; a cancel gives 2. The handlers connect the navigator
 * buttons, the search line, grid keys, double clicks and title clicks to Search, SortBy and
 * Choose. The table actions are wrapped in guarded, so a table error is shown and the list stays
 * open. FormInit runs readList once, which records baseSelect_ and orderBy_. Every later read goes
 * through apply, which keeps appliedSearch_ and orderBy_ matching what the table shows. With
 * Design set, FormInit hands the form to the designer and the actions return at once.
 */
#include "framework/lookup/GridButton.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/designer/inspector/DesignClasses.h"
#include "framework/forms/SystemMenu.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/lookup/DoubleClickHook.h"
#include "framework/lookup/LookupList.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>

namespace vamo::lookup {

namespace {

// The hourglass for the time of a step list, also when a step fails.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Looks the name up in TA_1's field definitions and answers the definition's own name and data
// type, or nullopt when the table defines no such field.
std::optional<ListField> fieldDefOf(TsTable* table, const QString& name)
{
    if (const TFieldDef* d = table->FieldDefs().Find(name))
        return ListField{d->Name, d->DataType};
    return std::nullopt;
}

// Runs a handler's action; an error of the table layer goes to the message display and the list stays open.
void guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        controls::showActionError(e, QStringLiteral("!"));
    }
}

} // namespace

TFGridButton::TFGridButton(QWidget* owner) : TsForm(owner)
{
    // These three ensure calls run in the constructor, before any definition text is read into the
    // form.
    controls::ensureControlClasses();
    grid::ensureGridClasses();
    table::ensureTableClasses();
}

TFGridButton* TFGridButton::CreateFromFile(QWidget* owner, const QString& fileName)
{
    TFGridButton* form = create<TFGridButton>(owner, fileName);
    // Design is cleared after create, whatever the file's text left in it, so a list read this way
    // runs with live handlers.
    form->Design = false;
    return form;
}

void TFGridButton::registerHandlers(forms::HandlerTable& h)
{
    h.addNotify(QStringLiteral("FormClose"), [](QObject*) {}); // closing hides the list; its opener frees it
    h.add(QStringLiteral("NavBarButtonClick"), std::any(grid::TsNavBar::ButtonClickEvent([this](QObject* sender, bool& ok) {
              // ok is cleared first, so every return path below reports false to the navigator.
              ok = false;
              if (!sender)
                  return;
              // Buttons are told apart by the sender's object name in upper case, so "Save" and
              // "SAVE" both count as the save button.
              const QString word = sender->objectName().toUpper();
              if (Design) {
                  // A designed list chooses nothing; once the designer is off, either button ends the editing.
                  if (word == QLatin1String("SAVE") || word == QLatin1String("CANCEL"))
                      SetModalResult(2);
                  return;
              }
              if (word == QLatin1String("SAVE"))
                  guarded([this] { Choose(false); });
              else if (word == QLatin1String("CANCEL"))
                  SetModalResult(2);
          })));
    // Leaving ED_Mask runs Search, which re-reads only when the text differs from the search
    // already applied.
    h.addNotify(QStringLiteral("ED_MaskExit"), [this](QObject*) { guarded([this] { Search(); }); });
    // fromTitleRow is true here, so a double click while the cursor is above the viewport, on the
    // header, chooses nothing.
    h.addNotify(QStringLiteral("GR_1DblClick"), [this](QObject*) { guarded([this] { Choose(true); }); });
    h.add(QStringLiteral("GR_1KeyDown"),
          std::any(grid::TsGrid::KeyDownEvent([this](grid::TsGrid&, int& key, Qt::KeyboardModifiers) {
              if (Design)
                  return;
              // Escape in the grid is consumed and moves focus to the search line; a second Escape
              // there closes the list through eventFilter.
              if (key == Qt::Key_Escape) {
                  key = 0;
                  if (ED_Mask)
                      ED_Mask->setFocus();
              } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                  // Enter and Return are consumed the same way as Escape and choose the current
                  // row; a failed choice leaves the list open.
                  key = 0;
                  guarded([this] { Choose(false); });
              }
          })));
    h.add(QStringLiteral("GR_1TitleBtnClick"),
          std::any(grid::TsGrid::TitleBtnClickEvent([this](grid::TsGrid&, int col, grid::TColumnEh&) { guarded([this, col] { SortBy(col); }); })));
}

void TFGridButton::bindFields(forms::ComponentBinder& b)
{
    b.bind(NavBar, QStringLiteral("NavBar"))
        .bind(PN_1, QStringLiteral("PN_1"))
        .bind(PN_2, QStringLiteral("PN_2"))
        .bind(ED_Mask, QStringLiteral("ED_Mask"))
        .bind(GR_1, QStringLiteral("GR_1"))
        .bind(DS_1, QStringLiteral("DS_1"))
        .bind(TA_1, QStringLiteral("TA_1"));
    // The filter lets eventFilter catch Escape in the search line before the edit itself sees it.
    if (ED_Mask)
        ED_Mask->installEventFilter(this);
    if (!GR_1)
        return; // the binder reports the missing grid
    // The list is read only: typed characters search incrementally, Enter chooses.
    GR_1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click on the viewport also goes to Choose(true); because the viewport lies below
    // the header, mouseOnTitleRow is false there.
    new DoubleClickHook(GR_1->viewport(), [this] { guarded([this] { Choose(true); }); });
}

bool TFGridButton::eventFilter(QObject* watched, QEvent* e)
{
    // Returning true keeps Escape from reaching ED_Mask. In design mode, and for every other
    // event, TsForm's own filter decides.
    if (!Design && watched == ED_Mask && e->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        SetModalResult(2);
        if (isVisible())
            close();
        return true;
    }
    return TsForm::eventFilter(watched, e);
}

void TFGridButton::FormInit()
{
    TsForm::FormInit();
    if (Design) {
        // The run-time designer edits the list instead: the main window switches it on for this form.
        if (QWidget* main = designer::designModeTarget())
            QCoreApplication::postEvent(main, new forms::DesignModeEvent(0, this));
        return;
    }
    // A list whose select cannot be read says why and stays empty.
    guarded([this] { readList(); });
}

void TFGridButton::readList()
{
    // The search line and appliedSearch_ are cleared first, so Search never treats text from an
    // earlier reading as already applied.
    ED_Mask->setText(QString());
    appliedSearch_.clear();
    WaitCursor wait;
    TA_1->CheckDatabase();
    TA_1->Close();
    // The filter is unmasked before use, and filtering is switched on only when the resulting text
    // is not empty.
    const QString filter = sMaskSpecial(Filter, false);
    TA_1->SetFilter(filter);
    TA_1->SetFiltered(!filter.isEmpty());

    TA_1->PrepareSql();
    const StartKeys keys = startKeysOf(sMaskSpecial(StartValue, false),
                                       [this](const QString& name) { return fieldDefOf(TA_1, name); });
    // baseSelect_ is read after PrepareSql, so it holds the prepared statement text that every
    // later listSelect builds on.
    baseSelect_ = TA_1->SQL().join(QLatin1Char('\n'));
    // The start keys order the list; without them the select keeps its own order.
    orderBy_ = keys.empty() ? QString() : keys.fields.join(QLatin1Char(','));
    TA_1->SetSQL(listSelect(baseSelect_, {}, orderBy_));
    // With start keys the table is opened through LocateKey, which positions it on those values;
    // without them it is only opened.
    if (!keys.empty())
        TA_1->LocateKey(keys.fields.join(QLatin1Char(';')), keys.values);
    else
        TA_1->Open();

    // The arrow's field is the first start key, or else the first field of the select's own ORDER
    // BY; it stays empty when there is neither.
    const QString sortField = keys.empty() ? firstOrderField(baseSelect_) : keys.fields.first();
    int arrow = -1;
    for (int i = 0; i < int(GR_1->Columns().size()); ++i) {
        grid::TColumnEh& c = GR_1->Columns()[size_t(i)];
        c.Title.TitleButton = true;
        // Every column gets a title button. Only the first visible column whose trimmed field name
        // matches the arrow field, ignoring case, gets the arrow.
        if (arrow < 0 && c.Visible && !sortField.isEmpty()
            && c.FieldName.trimmed().compare(sortField, Qt::CaseInsensitive) == 0)
            arrow = i;
    }
    // ColumnsChanged runs after the title buttons are set and before ShownColumn is asked to map
    // design columns to view columns.
    GR_1->ColumnsChanged();
    // The arrow goes on the view column of that design column.
    int viewArrow = -1;
    // The loop walks view columns until ShownColumn returns null; viewArrow stays -1 when no
    // column matched, and that value is passed on as it is.
    for (int v = 0; GR_1->ShownColumn(v); ++v)
        if (arrow >= 0 && GR_1->ShownColumn(v) == &GR_1->Columns()[size_t(arrow)])
            viewArrow = v;
    GR_1->SetSortArrow(viewArrow);
    // The key is located a second time, after the columns changed and the arrow was set.
    if (!keys.empty())
        TA_1->LocateKey(keys.fields.join(QLatin1Char(';')), keys.values);
}

void TFGridButton::reopen()
{
    const std::vector<grid::TColumnEh>& columns = GR_1->Columns();
    // Only grid columns whose field exists in TA_1's field definitions are searched; a column
    // without a field definition is skipped.
    std::vector<ListField> searchColumns;
    for (const grid::TColumnEh& c : columns)
        if (const auto f = fieldDefOf(TA_1, c.FieldName.trimmed()))
            searchColumns.push_back(*f);
    const table::WordFilter search = listSearch(appliedSearch_, searchColumns);
    // The scope guard pairs DisableControls with EnableControls even when Close, SetSQL or Open
    // throws, and it swallows its own error so the first one goes on.
    TA_1->DisableControls();
    // Runs while an error unwinds too: it must not throw.
    auto enable = qScopeGuard([this] {
        try {
            TA_1->EnableControls();
        } catch (...) {
        }
    });
    TA_1->Close();
    TA_1->SetSQL(listSelect(baseSelect_, search.where, orderBy_));
    // search.names and search.patterns are parallel lists; each named parameter gets the pattern
    // at the same index.
    for (qsizetype i = 0; i < search.names.size(); ++i)
        TA_1->ParamByName(search.names[i]).Value = search.patterns[i];
    TA_1->Open();
}

void TFGridButton::apply(const QString& search, const QString& orderBy)
{
    // The old values are kept so that a failed read can restore both fields together.
    const QString oldSearch = appliedSearch_;
    const QString oldOrder = orderBy_;
    appliedSearch_ = search;
    orderBy_ = orderBy;
    try {
        reopen();
    } catch (...) {
        // The list goes back to what it showed before; the error goes on to the display.
        appliedSearch_ = oldSearch;
        orderBy_ = oldOrder;
        try {
            // The second read is only best effort: an error from it is dropped, and the error from
            // the first read is the one rethrown.
            reopen();
        } catch (...) {
        }
        throw;
    }
}

void TFGridButton::Search()
{
    // Leaving the search line without changing it does not re-read the table.
    if (Design || !ED_Mask || ED_Mask->text() == appliedSearch_)
        return;
    WaitCursor wait;
    apply(ED_Mask->text(), orderBy_);
}

void TFGridButton::SortBy(int viewColumn)
{
    if (Design)
        return;
    const grid::TColumnEh* c = GR_1->ShownColumn(viewColumn);
    if (!c)
        return;
    // Only by a field of the select: a column name goes into the statement.
    const auto field = fieldDefOf(TA_1, c->FieldName.trimmed());
    // Only a field of the select whose name passes isSqlIdentifier may go into the ORDER BY text;
    // any other click does nothing.
    if (!field || !table::isSqlIdentifier(field->name))
        return;
    // The header flips its own arrow on the click: the arrow follows the order the list really has.
    int shownArrow = -1;
    // The arrow shown before the read is captured here, so a failed sort can put it back after the
    // header has already moved it.
    for (int v = 0; shownArrow < 0 && GR_1->ShownColumn(v); ++v)
        if (GR_1->ShownColumn(v)->Title.SortMarker.compare(QLatin1String("smNoneEh"), Qt::CaseInsensitive) != 0)
            shownArrow = v;
    WaitCursor wait;
    try {
        // The new order replaces any start-key order, and the current search stays applied.
        apply(appliedSearch_, field->name);
    } catch (...) {
        GR_1->SetSortArrow(shownArrow);
        throw;
    }
    GR_1->SetSortArrow(viewColumn);
}

bool TFGridButton::mouseOnTitleRow() const
{
    // The cursor is mapped into viewport coordinates; a negative y means it is above the viewport,
    // on the header row or higher.
    const QPoint p = GR_1->viewport()->mapFromGlobal(QCursor::pos());
    return p.y() < 0;
}

bool TFGridButton::Choose(bool fromTitleRow)
{
    // Nothing is chosen in design mode, on a header double click, when the table is closed or when
    // it has no rows.
    if (Design || (fromTitleRow && mouseOnTitleRow()) || !TA_1->Active() || TA_1->IsEmpty())
        return false;
    // ReturnValue is unmasked, each line naming a field takes that field's text from the current
    // row, and the result replaces ReturnValue.
    ReturnValue = replyOf(sMaskSpecial(ReturnValue, false), [this](const QString& name) -> std::optional<QString> {
        if (TField* f = TA_1->FindField(name))
            return f->Text();
        return std::nullopt;
    });
    SetModalResult(1);
    // When modal is false, the form closes itself after setting the result.
    if (!modal)
        close();
    return true;
}

void TFGridButton::PopupBelow(QWidget* control)
{
    // Without a control the list opens at the screen origin.
    if (!control) {
        PopupAt(0, 0);
        return;
    }
    const QPoint p = control->mapToGlobal(QPoint(0, 0));
    QScreen* screen = QGuiApplication::screenAt(p);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The fixed 1024×768 rectangle is used only when Qt reports no screen at all.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The current size() is only trimmed to fit the work area, never enlarged.
    setGeometry(popupGeometry(area, p, control->height(), size()));
}

void TFGridButton::PopupAt(int x, int y)
{
    const QPoint p(x, y);
    QScreen* screen = QGuiApplication::screenAt(p);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // controlHeight is 0 here, so the list opens one pixel below the point.
    setGeometry(popupGeometry(area, p, 0, size()));
}

} // namespace vamo::lookup
