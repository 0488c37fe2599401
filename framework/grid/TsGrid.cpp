#include "framework/grid/TsGrid.h"

#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/KeyState.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSet.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/Component.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/GridEditors.h"
#include "framework/grid/GridFooter.h"
#include "framework/grid/GridTree.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QWheelEvent>

namespace vamo::grid {

namespace {

int settingZoom() { return effectiveZoom(BasisDefs().GetInt(QStringLiteral("Zoom"))); }

QWidget* ownerForm(QWidget* w)
{
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (qobject_cast<forms::TsForm*>(p))
            return p;
    return w ? w->window() : nullptr;
}

} // namespace

// An error of an action the user started: shown, never passed into the event loop.
void TsGrid::reportError(const std::exception& e) { controls::showActionError(e, QStringLiteral("!")); }

QColor stdHighColor() { return sStrToColor(BasisDefs().GetValue(QStringLiteral("StdHighColor")), QColor(0, 255, 0)); }

bool highlightUsesWindowText(const QColor& c)
{
    const int lum = (61 * c.red() + 174 * c.green() + 21 * c.blue()) / 256;
    const int gray = (61 * 128 + 174 * 128 + 21 * 128) / 256;
    return lum > gray;
}

TsGrid::TsGrid(QWidget* parent)
    : QTableView(parent), model_(new TsGridModel(this)), footer_(new TsGridFooter(this)),
      windowBar_(new QScrollBar(Qt::Vertical, this))
{
    windowBar_->setRange(0, 2);
    windowBar_->setSingleStep(1);
    windowBar_->setPageStep(1);
    windowBar_->hide();
    // It takes the place of the view's own bar, which stays hidden in its container while the grid scrolls a
    // window (the view still scrolls within the window through it).
    addScrollBarWidget(windowBar_, Qt::AlignTop);
    windowBar_->installEventFilter(this);
    setModel(model_);
    // A header's size follows its own data only, yet a header measures its sections again after every change of
    // the cells, and the grid announces the rows it re-reads as changed cells at every move of a paged window.
    for (QHeaderView* h : {horizontalHeader(), verticalHeader()})
        disconnect(model_, &QAbstractItemModel::dataChanged, h, nullptr);
    setItemDelegate(new TsGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(12);
    horizontalHeader()->installEventFilter(this);
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(model_, &TsGridModel::currentRowChanged, this, &TsGrid::followCursor);
    // The data set asks for the open editor before it leaves the record; a record changed from elsewhere (a
    // lookup) shows in the editor.
    model_->OnUpdateEditor = [this] { return commitOpenEditor(); };
    connect(model_, &TsGridModel::recordChanged, this, [this] { refreshEditor(); });
    // The header takes the columns' widths again after a reset; until then its sizes are no user's choice.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { applyingView_ = true; });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { applyColumnView(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TsGrid::columnResized);
    // Footer totals follow changes of the data, not moves of the cursor (which only repaint the footer).
    connect(model_, &TsGridModel::contentChanged, footer_, &TsGridFooter::invalidate);
    connect(model_, &TsGridModel::currentRowChanged, footer_, [f = footer_] { f->update(); });
    connect(model_, &TsGridModel::dataSetStateChanged, this, [this] { updateWindowMode(); });
    connect(windowBar_, &QAbstractSlider::actionTriggered, this, &TsGrid::windowBarAction);
    connect(windowBar_, &QAbstractSlider::sliderReleased, this, &TsGrid::syncWindowBar);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section < 0 || section >= model_->ColumnCountShown() || !OnTitleBtnClick)
            return;
        TColumnEh& c = const_cast<TColumnEh&>(model_->Column(section));
        if (!c.Title.TitleButton)
            return;
        try {
            OnTitleBtnClick(*this, section, c);
        } catch (const std::exception& ex) {
            reportError(ex);
        }
    });
    buildPopup();
}

void TsGrid::SetSortArrow(int viewColumn)
{
    for (int i = 0; i < model_->ColumnCountShown(); ++i)
        const_cast<TColumnEh&>(model_->Column(i)).Title.SortMarker =
            QLatin1String(i == viewColumn ? "smUpEh" : "smNoneEh");
    applyColumnView();
}

TsGrid::~TsGrid()
{
    delete popup_; // created without owner
}

void TsGrid::SetDataSource(TDataSource* source)
{
    updateRecht();
    model_->SetBufferCount(VisibleRowCount());
    model_->SetDataSource(source);
    model_->SetColumns(&columns_);
}

void TsGrid::SetColumns(std::vector<TColumnEh> columns)
{
    columns_ = std::move(columns);
    ColumnsChanged();
}

void TsGrid::ColumnsChanged()
{
    model_->SetColumns(&columns_);
    updateGeometries();
}

const TColumnEh* TsGrid::ShownColumn(int viewColumn) const
{
    if (viewColumn < 0 || viewColumn >= model_->ColumnCountShown())
        return nullptr;
    return &model_->Column(viewColumn);
}

int TsGrid::SelectedIndex() const
{
    const int n = model_->ColumnCountShown();
    if (n == 0)
        return -1;
    if (currentIndex().isValid())
        return currentIndex().column();
    return std::clamp(selectedColumn_, 0, n - 1);
}

void TsGrid::SetSelectedIndex(int viewColumn)
{
    if (viewColumn < 0 || viewColumn >= model_->ColumnCountShown())
        return;
    const QModelIndex cur = currentIndex();
    if (cur.isValid())
        setCurrentIndex(model_->index(cur.row(), viewColumn)); // currentChanged takes the column (or refuses it)
    else
        selectedColumn_ = viewColumn;
    viewport()->update();
}

TField* TsGrid::SelectedField() const { return model_->ColumnField(SelectedIndex()); }

void TsGrid::applyColumnView()
{
    QHeaderView* h = horizontalHeader();
    applyingView_ = true;
    int sortCol = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (int i = 0; i < model_->ColumnCountShown(); ++i) {
        const TColumnEh& c = model_->Column(i);
        h->setSectionResizeMode(i, c.AutoFitColWidth ? QHeaderView::Stretch : QHeaderView::Interactive);
        if (!c.AutoFitColWidth)
            setColumnWidth(i, std::max(0, c.Width));
        if (sortCol < 0 && c.Title.SortMarker.compare(QLatin1String("smNoneEh"), Qt::CaseInsensitive) != 0) {
            sortCol = i;
            order = c.Title.SortMarker.compare(QLatin1String("smUpEh"), Qt::CaseInsensitive) == 0 ? Qt::AscendingOrder
                                                                                                    : Qt::DescendingOrder;
        }
    }
    h->setSortIndicatorShown(sortCol >= 0);
    if (sortCol >= 0)
        h->setSortIndicator(sortCol, order);
    applyingView_ = false;
    followCursor(model_->CurrentRow(), true);
}

// A width the user dragged goes into the column, so that a reset of the view keeps it and saving writes it.
void TsGrid::columnResized(int viewColumn, int, int newSize)
{
    if (applyingView_ || viewColumn < 0 || viewColumn >= model_->ColumnCountShown())
        return;
    const TColumnEh& shown = model_->Column(viewColumn);
    if (shown.AutoFitColWidth || horizontalHeader()->sectionResizeMode(viewColumn) != QHeaderView::Interactive)
        return;
    // The design's or layout's column; the columns made for every field (no columns) are not kept.
    for (TColumnEh& c : columns_)
        if (&c == &shown) {
            c.Width = newSize;
            return;
        }
}

void TsGrid::followCursor(int row, bool rowsChanged)
{
    if (rowsChanged && !moving_)
        refreshEditor();
    if (syncing_ || moving_)
        return;
    if (Windowed()) {
        // Rows that hold other records keep the current record on its line; a move over the rows shown moves
        // it on the screen (scrolling only as far as needed to show it).
        const int line = rowsChanged || !currentIndex().isValid() ? line_ : row - verticalScrollBar()->value();
        placeWindow(line, false);
        return;
    }
    if (row < 0 || row >= model_->rowCount())
        return;
    if (currentIndex().row() == row)
        return;
    syncing_ = true;
    const int col = std::max(0, SelectedIndex());
    if (model_->columnCount() > 0) {
        setCurrentIndex(model_->index(row, std::min(col, model_->columnCount() - 1)));
        scrollTo(currentIndex());
    }
    syncing_ = false;
    // The record indicator is read when the header paints; announcing changed header data instead would make the
    // view measure every row's header section again at its next layout (the header's width is fixed anyway).
    verticalHeader()->viewport()->update();
}

void TsGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    escCount_ = 0;
    if (current.column() != incColumn_)
        incText_.clear();
    // The view moves its current cell by itself while the model removes the rows under it: no move of the
    // data set (the grid follows the data set's cursor afterwards).
    const bool fromUser = !syncing_ && !model_->Changing();
    if (fromUser && current.isValid()) {
        bool can = true;
        if (OnsSelectCell)
            OnsSelectCell(*this, current.column(), current.row(), can);
        // The open editor writes into its own record before the cursor leaves it; a value its check refuses
        // keeps the cell.
        if (can && current != previous) {
            try {
                can = commitOpenEditor();
            } catch (const std::exception& e) {
                reportError(e);
                can = false;
            }
        }
        if (!can && previous.isValid()) {
            syncing_ = true;
            setCurrentIndex(previous);
            syncing_ = false;
            return;
        }
        if (current.row() != previous.row()) {
            try {
                model_->MoveToRow(current.row());
            } catch (const std::exception& e) {
                reportError(e);
            }
        }
        // The data set stays where it could go (a refused post keeps the record).
        const int row = model_->CurrentRow();
        if (row >= 0 && row != current.row()) {
            syncing_ = true;
            setCurrentIndex(model_->index(row, current.column()));
            syncing_ = false;
        }
    }
    QTableView::currentChanged(currentIndex(), previous);
    if (currentIndex().isValid())
        selectedColumn_ = currentIndex().column();
    if (windowMode_ && fromUser && !moving_ && currentIndex().isValid()) {
        // A click or Qt's own move: the record is where the view scrolled it.
        line_ = currentIndex().row() - verticalScrollBar()->value();
        syncWindowBar();
    }
    viewport()->update();
}

void TsGrid::updateRecht() { model_->SetRecht(forms::formRecht(this)); }

void TsGrid::showEvent(QShowEvent* e)
{
    updateRecht();
    QTableView::showEvent(e);
}

bool TsGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (trigger != QAbstractItemView::NoEditTriggers && index.isValid() && state() != EditingState) {
        // An editor shows the current record only, and is not opened from inside the data set's notifications
        // (the cursor followed the data set): the event loop opens it once they are over.
        if (index.row() != model_->CurrentRow())
            return false;
        if (trigger == QAbstractItemView::CurrentChanged && (syncing_ || moving_ || model_->Changing())) {
            scheduleEditor();
            return false;
        }
        updateRecht();
        if (!(model_->flags(index) & Qt::ItemIsEditable))
            return false;
        const TColumnEh& c = model_->Column(index.column());
        bool enabled = true;
        if (OnsEditShow)
            OnsEditShow(*this, index.column(), c, enabled);
        if (enabled && OnsEditModify)
            OnsEditModify(*this, index.column(), c, enabled);
        if (!enabled)
            return false;
    }
    // A drill-down's double click opens no editor, neither by itself nor by its first click, whose editing the view
    // delays for the double-click interval (it arrives here without an event).
    const bool mouseOrDelayed = trigger == QAbstractItemView::DoubleClicked || trigger == QAbstractItemView::SelectedClicked
                                || (trigger == QAbstractItemView::AllEditTriggers && !event);
    if (mouseOrDelayed && drilled_.isValid() && drilled_.elapsed() < 2 * QApplication::doubleClickInterval())
        return false;
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened)
        watchEditor(index);
    return opened;
}

void TsGrid::keyPressEvent(QKeyEvent* e)
{
    if (OnKeyDown) {
        int key = e->key();
        OnKeyDown(*this, key, e->modifiers());
        if (key == 0)
            return;
    }
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (e->key() == Qt::Key_Down && mods == Qt::AltModifier) {
        DropDown();
        return;
    }
    if (e->key() == Qt::Key_F4 && mods == Qt::NoModifier) {
        if (DropDown())
            return;
        // Only the button of a cell that can be edited: the open editor's, or in a grid without records the
        // one of the selected column in the record a lookup would add.
        if (EditorShown() || (model_->rowCount() == 0 && emptyCellEditable(SelectedIndex())))
            EditButtonClick();
        return;
    }
    if (emptyGridKey(e))
        return;
    if (treeKey(e))
        return;
    if (windowKey(e))
        return;
    if (e->key() == Qt::Key_Escape) {
        TDataSet* ds = DataSet();
        QWidget* form = ownerForm(this);
        const bool keyPreview = form && forms::storedBool(form, QStringLiteral("KeyPreview"));
        if (ds && ds->State() == dsBrowse && !keyPreview && !EditorShown()) {
            if (escCount_ == 0) {
                escCount_ = 1;
                return;
            }
            escCount_ = 0;
            if (form && form != this)
                QCoreApplication::postEvent(form, sForwardedKeyPress(Qt::Key_Escape));
            return;
        }
    }
    if (e->key() == Qt::Key_F && mods == Qt::ControlModifier) {
        ShowFindDialog();
        return;
    }
    if (EnterAsTab && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier
        && !EditorShown()) {
        NextCell();
        return;
    }
    // A character typed while the cell's editor is open but the grid has the focus (the window was activated after
    // the editor opened): the editor takes the focus and the character, which the view would drop.
    const QString text = e->text();
    if (TsGridDelegate* d = EditorShown() ? gridDelegate() : nullptr; d && d->openEditor() && !text.isEmpty()
                                                                     && text[0].isPrint()
                                                                     && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        QWidget* editor = d->openEditor();
        editor->setFocus();
        QCoreApplication::sendEvent(editor->focusProxy() ? editor->focusProxy() : editor, e);
        return;
    }
    // Incremental search in a column that cannot be edited.
    const QModelIndex cur = currentIndex();
    if (!text.isEmpty() && text[0].isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && cur.isValid()
        && !(model_->flags(cur) & Qt::ItemIsEditable)) {
        TField* f = model_->ColumnField(cur.column());
        TDataSet* ds = DataSet();
        if (f && ds) {
            if (incColumn_ != cur.column())
                incText_.clear();
            incColumn_ = cur.column();
            const QString candidate = incText_ + text;
            try {
                if (ds->Locate(f->FieldName(), candidate, loCaseInsensitive | loPartialKey))
                    incText_ = candidate;
                else
                    QApplication::beep();
            } catch (const std::exception& ex) {
                reportError(ex);
            }
            return;
        }
    }
    if (e->key() == Qt::Key_Backspace && !incText_.isEmpty()) {
        incText_.chop(1);
        return;
    }
    if (!text.isEmpty())
        incText_.clear();
    QTableView::keyPressEvent(e);
}

// A grid without records has no cell: Left, Right, Home and End choose the selected column.
bool TsGrid::emptyGridKey(QKeyEvent* e)
{
    const int n = model_->ColumnCountShown();
    if (model_->rowCount() > 0 || n == 0)
        return false;
    const int col = SelectedIndex();
    int to = col;
    switch (e->key()) {
    case Qt::Key_Left: to = std::max(0, col - 1); break;
    case Qt::Key_Right: to = std::min(n - 1, col + 1); break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = n - 1; break;
    default: return false;
    }
    SetSelectedIndex(to);
    return true;
}

bool TsGrid::emptyCellEditable(int viewColumn)
{
    if (viewColumn < 0 || editTriggers() == QAbstractItemView::NoEditTriggers)
        return false;
    updateRecht();
    if (!model_->ColumnWritable(viewColumn, true))
        return false;
    const TColumnEh& c = model_->Column(viewColumn);
    bool enabled = true;
    if (OnsEditShow)
        OnsEditShow(*this, viewColumn, c, enabled);
    if (enabled && OnsEditModify)
        OnsEditModify(*this, viewColumn, c, enabled);
    return enabled;
}

// A tree grid folds the current row with Left and Right, and with "+" and "-" where they do not start editing
// the cell.
bool TsGrid::treeKey(QKeyEvent* e)
{
    const QModelIndex cur = currentIndex();
    if (EditorShown() || !cur.isValid() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const auto node = treeNodeAt(DataSet(), model_->PositionOfRow(cur.row()));
    if (!node)
        return false;
    int key = e->key();
    if (e->text() == QLatin1String("+"))
        key = Qt::Key_Plus;
    else if (e->text() == QLatin1String("-"))
        key = Qt::Key_Minus;
    // Typed into a cell that a key opens for editing.
    if ((key == Qt::Key_Plus || key == Qt::Key_Minus) && (editTriggers() & QAbstractItemView::AnyKeyPressed)
        && (model_->flags(cur) & Qt::ItemIsEditable))
        return false;
    const TreeFold fold = treeFoldForKey(key, *node);
    if (fold == TreeFold::None)
        return key == Qt::Key_Plus || key == Qt::Key_Minus;
    FoldCurrentNode(fold == TreeFold::Expand);
    return true;
}

void TsGrid::FoldCurrentNode(bool expand)
{
    auto* mem = dynamic_cast<TMemTable*>(DataSet());
    if (!mem || !mem->TreeMode() || !mem->Active())
        return;
    try {
        mem->SetTreeNodeExpanded(expand);
    } catch (const std::exception& ex) {
        reportError(ex);
    }
}

// A click on the fold mark of a row in the tree column folds that row.
bool TsGrid::treeClick(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return false;
    const QModelIndex index = indexAt(e->position().toPoint());
    if (!index.isValid() || index.column() != 0)
        return false;
    const auto node = treeNodeAt(DataSet(), model_->PositionOfRow(index.row()));
    if (!node || !node->hasChildren)
        return false;
    if (!treeMarkRect(visualRect(index), node->level).adjusted(-2, -2, 2, 2).contains(e->position().toPoint()))
        return false;
    model_->MoveToRow(index.row());
    FoldCurrentNode(!node->expanded);
    return true;
}

void TsGrid::mousePressEvent(QMouseEvent* e)
{
    if (treeClick(e))
        return;
    // A click below a title of a grid without records selects that column.
    if (model_->rowCount() == 0)
        SetSelectedIndex(columnAt(int(e->position().x())));
    QTableView::mousePressEvent(e);
}

void TsGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !hasDrillDown()) {
        QTableView::mouseDoubleClickEvent(e);
        return;
    }
    e->accept();
    const QModelIndex index = indexAt(e->position().toPoint());
    if (closeEditorForDrillDown())
        drillDown(index);
}

bool TsGrid::hasDrillDown() const
{
    return bool(OnDblClick) || isSignalConnected(QMetaMethod::fromSignal(&QAbstractItemView::doubleClicked));
}

void TsGrid::drillDown(const QModelIndex& index)
{
    drilled_.start();
    if (index.isValid())
        emit doubleClicked(index);
    if (!OnDblClick)
        return;
    try {
        OnDblClick(*this);
    } catch (const std::exception& ex) {
        reportError(ex);
    }
}

namespace {

// The widgets of a cell editor that get its mouse events: the editor, its parts (an edit's button) and the list of a
// combo box, which takes the mouse while it is open.
QList<QWidget*> editorParts(QWidget* editor)
{
    QList<QWidget*> parts{editor};
    parts += editor->findChildren<QWidget*>();
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        parts << box->view() << box->view()->viewport();
        if (QWidget* list = box->view()->parentWidget(); list && list != box)
            parts << list;
    }
    return parts;
}

} // namespace

// The cell editor passes its double clicks to the grid.
void TsGrid::watchEditor(const QModelIndex& index)
{
    if (QWidget* editor = indexWidget(index))
        for (QWidget* part : editorParts(editor))
            part->installEventFilter(this);
}

// A double click into the open editor of a grid with a drill-down: the editor is written (a refused value keeps
// it open) and closed, and the double click is the cell's.
bool TsGrid::editorDoubleClick(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::MouseButtonDblClick || static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton)
        return false;
    TsGridDelegate* d = gridDelegate();
    QWidget* editor = d ? d->openEditor() : nullptr;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!editor || !w || !editorParts(editor).contains(w) || !hasDrillDown())
        return false;
    const QPersistentModelIndex index = d->openIndex();
    if (closeEditorForDrillDown())
        drillDown(index);
    return true;
}

// The open editor (the first click of the double click may have opened it) is written and closed, its list first;
// false when the written value was refused, which keeps the editor.
bool TsGrid::closeEditorForDrillDown()
{
    TsGridDelegate* d = gridDelegate();
    QWidget* editor = d ? d->openEditor() : nullptr;
    if (!editor || !EditorShown())
        return true;
    if (auto* box = qobject_cast<QComboBox*>(editor))
        box->hidePopup();
    if (!commitOpenEditor())
        return false;
    if (d->openEditor() == editor)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

TsGridDelegate* TsGrid::gridDelegate() const { return qobject_cast<TsGridDelegate*>(itemDelegate()); }

bool TsGrid::commitOpenEditor()
{
    TsGridDelegate* d = gridDelegate();
    QWidget* editor = d ? d->openEditor() : nullptr;
    if (!editor || !EditorShown() || d->committing())
        return true;
    return d->commit(editor, model_, d->openIndex());
}

void TsGrid::CancelOpenEditor()
{
    TsGridDelegate* d = gridDelegate();
    QWidget* editor = d ? d->openEditor() : nullptr;
    if (editor && EditorShown() && !d->committing())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void TsGrid::refreshEditor()
{
    TsGridDelegate* d = gridDelegate();
    QWidget* editor = d ? d->openEditor() : nullptr;
    if (!editor || !EditorShown() || d->committing())
        return;
    const QModelIndex index = d->openIndex();
    if (index.isValid() && index.row() == model_->CurrentRow() && !d->modified(editor))
        d->reload(editor, index);
    else if (!index.isValid() || index.row() != model_->CurrentRow())
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// The editor of the current cell (edit trigger CurrentChanged), opened from the event loop while the grid has
// the focus.
void TsGrid::scheduleEditor()
{
    if (editorPending_)
        return;
    editorPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            editorPending_ = false;
            const QModelIndex cur = currentIndex();
            if (!isVisible() || EditorShown() || !cur.isValid() || !(editTriggers() & QAbstractItemView::CurrentChanged)
                || syncing_ || moving_ || model_->Changing())
                return;
            QWidget* focus = QApplication::focusWidget();
            if (focus != this && !isAncestorOf(focus))
                return;
            edit(cur, QAbstractItemView::CurrentChanged, nullptr);
        },
        Qt::QueuedConnection);
}

void TsGrid::NextCell()
{
    const int n = model_->ColumnCountShown();
    const int col = SelectedIndex();
    if (n == 0 || col < 0)
        return;
    // Read-only columns are passed: nothing can be typed there.
    for (int next = col + 1; next < n; ++next) {
        const TField* f = model_->ColumnField(next);
        if (!model_->Column(next).ReadOnly && !(f && f->ReadOnly)) {
            SetSelectedIndex(next);
            return;
        }
    }
    // The last column (or only read-only ones after it): the next record's first one (leaving a changed record
    // stores it).
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return;
    try {
        if (Windowed())
            moveWindow(WindowMove::Step, 1);
        else
            ds->Next();
    } catch (const std::exception& ex) {
        reportError(ex);
    }
    if (ds->Active() && ds->State() == dsBrowse)
        SetSelectedIndex(0);
}

void TsGrid::paintEvent(QPaintEvent* e)
{
    QTableView::paintEvent(e);
    // Without records the selected column is framed where the first row would be.
    const int col = SelectedIndex();
    if (model_->rowCount() > 0 || col < 0 || !hasFocus())
        return;
    QPainter p(viewport());
    QStyleOptionFocusRect o;
    o.initFrom(this);
    o.rect = QRect(columnViewportPosition(col), 0, columnWidth(col), verticalHeader()->defaultSectionSize());
    o.backgroundColor = palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
}

QString TsGrid::EditStyle(const TColumnEh& c) const
{
    QString style = c.ButtonStyle;
    if (style.compare(QLatin1String("cbsAuto"), Qt::CaseInsensitive) == 0) {
        if (!c.PickList.isEmpty())
            style = c.pickListIsLookup() ? QStringLiteral("cbsEllipsis") : QStringLiteral("cbsDropDown");
        else
            style = QStringLiteral("cbsNone");
    }
    if (OnEditstyleEvent)
        OnEditstyleEvent(const_cast<TsGrid&>(*this), c, style);
    return style;
}

bool TsGrid::DropDown()
{
    const QModelIndex index = currentIndex();
    if (!EditorShown())
        edit(index, QAbstractItemView::EditKeyPressed, nullptr);
    auto* box = EditorShown() ? qobject_cast<QComboBox*>(indexWidget(index)) : nullptr;
    if (box)
        box->showPopup();
    return box != nullptr;
}

void TsGrid::EditButtonClick()
{
    const TColumnEh* c = SelectedColumn();
    if (c && OnEditButtonClick)
        OnEditButtonClick(*this, *c);
}

void TsGrid::FilterChanged()
{
    if (OnsFilterValue)
        OnsFilterValue(*this);
}

// --- Title menu

void TsGrid::buildPopup()
{
    popup_ = new QMenu();
    struct Item {
        int pos;
        const char* caption;
        const char* key;
        std::function<void()> run;
    };
    const Item items[] = {
        {1, "Einstellungen laden", "sGrid_101", [this] { runCommand(QStringLiteral("LOADDEFOPENDLG")); }},
        {2, "Einstellungen speichern", "sGrid_102", [this] { runCommand(QStringLiteral("LOADDEFSAVEDLG")); }},
        {4, "Fremdsprache speichern", "sGrid_104", [this] { SaveForeignLanguageDialog(); }},
        {0, "-", nullptr, {}},
        {6, "Einstellungen bearbeiten", "sGrid_106", [this] { runCommand(QStringLiteral("GRIDDESIGNER")); }},
    };
    for (const Item& it : items) {
        QAction* a = it.key ? popup_->addAction(sTranslate(QString::fromUtf8(it.caption), QLatin1String(it.key)))
                            : popup_->addSeparator();
        a->setObjectName(QStringLiteral("PM_LoadDef_%1").arg(it.pos));
        if (it.run)
            connect(a, &QAction::triggered, this, [run = it.run] {
                try {
                    run();
                } catch (const std::exception& e) {
                    reportError(e);
                }
            });
    }
}

void TsGrid::runCommand(const QString& command) { BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, command, 1); }

bool TsGrid::eventFilter(QObject* watched, QEvent* e)
{
    if (editorDoubleClick(watched, e))
        return true;
    if (watched == windowBar_ && e->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(e));
        return true;
    }
    if ((watched == horizontalHeader() || watched == horizontalHeader()->viewport())
        && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::RightButton && !LoadDefs.trimmed().isEmpty()) {
            popup_->popup(me->globalPosition().toPoint());
            return true;
        }
    }
    return QTableView::eventFilter(watched, e);
}

// --- Layouts

QString TsGrid::pathForScope(int scope) const
{
    if (scope == scGroup && !DefGroup.isEmpty())
        return layoutPath(LoadDefs, scope, DefGroup);
    return layoutPath(LoadDefs, scope);
}

bool TsGrid::LoadDef(const QString& name)
{
    if (name.trimmed().isEmpty())
        return false;
    QString path;
    int scope = -1;
    const QString stored = paths::fromStored(name);
    if (stored.contains(QLatin1Char('/'))) {
        path = stored;
    } else {
        for (int s : {scGroup, scClient, scGlobal}) {
            const QString p = layoutPath(name, s);
            const QFileInfo info(p);
            if (info.isFile() && info.size() > 0) {
                path = p;
                scope = s;
                break;
            }
        }
    }
    if (path.isEmpty())
        return false;
    std::optional<TColumnsWrapper> layout;
    try {
        layout = readLayoutFile(path);
    } catch (const EBinaryLayout& e) {
        // Not read: the grid keeps the columns it has, and its form opens.
        qWarning("%s: %s", qPrintable(path), qPrintable(e.text()));
        return false;
    }
    if (!layout)
        return false;
    ApplyLayout(std::move(*layout));
    if (scope >= 0) {
        DefScope = scope;
        DefGroup.clear(); // the scopes searched by name are the operator's
    }
    // A layout opened by its file keeps the grid's layout name, so that saving writes the layout's own files.
    if (!stored.contains(QLatin1Char('/')))
        LoadDefs = name;
    loadTexts_.clear();
    LoadLanguage(path);
    return true;
}

void TsGrid::ApplyLayout(TColumnsWrapper layout)
{
    layout.rescale(settingZoom());
    columns_ = std::move(layout.Columns);
    ColumnsChanged();
    if (OnAfterLoadDef)
        OnAfterLoadDef(*this);
}

void TsGrid::LoadLanguage(const QString& layoutPath)
{
    if (BasisDefs().GetValue(QStringLiteral("CanLoadSprache")) == QLatin1String("0")
        || BasisDefs().GetValue(QStringLiteral("Sprache")).isEmpty())
        return;
    if (loadTexts_.empty())
        loadTexts_ = columnTexts(columns_);
    const QString file = languagePath(layoutPath);
    bool changed = false;
    for (const TLanguageLine& l : readLanguageFile(file))
        if (!l.translation.isEmpty())
            changed |= setColumnText(columns_, l.key, l.translation);
    if (changed)
        ColumnsChanged();
}

TColumnsWrapper TsGrid::CurrentLayout() const
{
    TColumnsWrapper w;
    w.Columns = columns_;
    for (const auto& [key, source] : loadTexts_)
        if (!source.isEmpty())
            setColumnText(w.Columns, key, source);
    w.Zoom = settingZoom();
    return w;
}

void TsGrid::SaveDef(int scope)
{
    const QString path = pathForScope(scope);
    const QString language = languagePath(path);
    // Without the texts of a loaded layout (none loaded, or language files switched off) there is nothing to
    // write, and replacing the shared language file would drop its translations.
    if (!language.isEmpty() && !loadTexts_.empty())
        SaveLanguage(language, false, false);
    writeLayoutFile(path, CurrentLayout());
    LoadLanguage(path);
}

void TsGrid::SaveLanguage(const QString& path, bool ask, bool merge)
{
    const auto current = columnTexts(columns_);
    std::vector<TLanguageLine> lines;
    for (const auto& [key, source] : loadTexts_)
        for (const auto& [ck, text] : current)
            if (ck.compare(key, Qt::CaseInsensitive) == 0)
                lines.push_back({ck, source, text});
    if (QFileInfo(path).isFile()) {
        if (!merge && ask)
            merge = sMessageDlg(QStringLiteral("?JN"), QStringLiteral("Fremdsprachen speichern"),
                                QStringLiteral("Möchten Sie die Sprachdatei '%s' aktualisieren ?"),
                                QStringLiteral("sGrid_485"), {path})
                    == mrYes;
        if (merge)
            lines = mergeLanguage(readLanguageFile(path), lines);
    }
    writeLanguageFile(path, lines);
}

bool TsGrid::HasFooters() const
{
    for (int i = 0; i < model_->ColumnCountShown(); ++i)
        if (model_->Column(i).Footer.ValueType != TFooterValueType::fvtNon)
            return true;
    return false;
}

QString TsGrid::FooterText(int viewColumn) const { return footer_->text(viewColumn); }

void TsGrid::updateGeometries()
{
    QTableView::updateGeometries();
    if (!footer_)
        return;
    if (!HasFooters()) {
        footer_->hide();
        return;
    }
    const int h = fontMetrics().height() + 6;
    const int left = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    const int top = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
    setViewportMargins(left, top, 0, h);
    const QRect vg = viewport()->geometry();
    footer_->setGeometry(vg.left() - left, vg.bottom() + 1, vg.width() + left, h);
    footer_->setOffset(left);
    footer_->show();
}

} // namespace vamo::grid
