// TsGrid over a data set that is not sequenced (the paged table): the grid shows the data set's window and
// scrolls by moving the data set's cursor, so that the window slides and is trimmed by the data set instead of
// growing with every row the grid has passed. The view's own scroll bar is hidden (the view still scrolls
// within the window to keep the current record on its line); a three-position bar takes its place.
#include "framework/data/DataSet.h"
#include "framework/grid/TsGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace vamo::grid {

namespace {

class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = old_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool old_;
};

// Shows the window's rows from `top` on, drawing the viewport anew instead of shifting its old picture first: after
// a move of the window its rows are repainted anyway.
void showRowsFrom(TsGrid& grid, int top)
{
    QScrollBar* bar = grid.verticalScrollBar();
    if (bar->value() == top)
        return;
    QWidget* view = grid.viewport();
    view->setUpdatesEnabled(false);
    bar->setValue(top);
    view->setUpdatesEnabled(true);
    view->update();
}

} // namespace

bool TsGrid::Windowed() const
{
    const TDataSet* ds = DataSet();
    return ds && !ds->IsSequenced();
}

int TsGrid::VisibleRowCount() const
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    return std::max(1, viewport()->height() / rowHeight);
}

void TsGrid::updateWindowMode()
{
    const bool on = Windowed();
    if (on == windowMode_)
        return;
    windowMode_ = on;
    if (on) {
        savedPolicy_ = verticalScrollBarPolicy();
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        verticalScrollBar()->hide();
        windowBar_->show();
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        line_ = 0;
    } else {
        resetVerticalScrollMode();
        windowBar_->hide();
        verticalScrollBar()->show();
        setVerticalScrollBarPolicy(savedPolicy_);
    }
}

void TsGrid::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    if (VisibleRowCount() > shownRows_)
        grown_ = true;
    shownRows_ = VisibleRowCount();
    model_->SetBufferCount(VisibleRowCount());
    // Also called while the view lays itself out (the viewport changes size): the rows are placed afterwards.
    if (Windowed())
        schedulePlacement();
}

// Puts the current record on a line of the screen (as near as the rows before and after it allow) and shows it
// as the view's current row. With `fetch`, records missing below the screen are read now (the data set's
// window grows by at most a screen until its next move); otherwise the reading is left to the event loop, so
// that no record is read from inside the data set's notifications.
void TsGrid::placeWindow(int line, bool fetch)
{
    updateWindowMode();
    TDataSet* ds = DataSet();
    if (!windowMode_ || !ds)
        return;
    {
        FlagScope sync(syncing_);
        const int page = VisibleRowCount();
        line = std::clamp(line, 0, page - 1);
        int row = model_->CurrentRow();
        if (row >= 0 && ds->CanFetchMore() && std::max(0, row - line) + page > model_->rowCount()) {
            if (fetch) {
                model_->FetchRows(std::max(0, row - line) + page - model_->rowCount());
                row = model_->CurrentRow();
            } else {
                schedulePlacement();
            }
        }
        // One layout for the rows the move and the reading changed (the model's rows are known without it).
        executeDelayedItemsLayout();
        // A screen that grew shows the records above the window too (read by moving the cursor up and back).
        if (grown_ && fetch && row >= 0 && ds->State() == dsBrowse) {
            grown_ = false;
            const int need = std::max(line, page - (model_->rowCount() - row));
            if (need > row) {
                FlagScope move(moving_);
                const int up = ds->MoveBy(-need);
                if (up < 0)
                    ds->MoveBy(-up);
            }
            executeDelayedItemsLayout();
            row = model_->CurrentRow();
        }
        if (row >= 0 && row < model_->rowCount()) {
            const int top = std::clamp(row - line, 0, std::max(0, model_->rowCount() - page));
            if (model_->columnCount() > 0 && currentIndex().row() != row) {
                const int col = std::clamp(SelectedIndex(), 0, model_->columnCount() - 1);
                setCurrentIndex(model_->index(row, col));
            }
            showRowsFrom(*this, top);
            line_ = row - verticalScrollBar()->value();
        } else {
            verticalScrollBar()->setValue(0);
            line_ = 0;
        }
    }
    syncWindowBar();
    // The record indicator is read when the header paints; announcing changed header data instead would make the
    // view measure every row's header section again at its next layout (the header's width is fixed anyway).
    verticalHeader()->viewport()->update();
    viewport()->update();
}

// Places the current record again, reading the rows missing below the screen, from the event loop.
void TsGrid::schedulePlacement()
{
    if (placePending_)
        return;
    placePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            placePending_ = false;
            if (!Windowed() || moving_)
                return;
            try {
                placeWindow(line_, true);
            } catch (const std::exception& e) {
                // Not started by the user: the next move of the cursor meets the same failure and reports it.
                qWarning("%s", e.what());
            }
        },
        Qt::QueuedConnection);
}

// Writes an open cell editor into the record before the cursor moves (the move posts it); a value its check
// refuses stops the move.
void TsGrid::commitEditor()
{
    if (!EditorShown())
        return;
    if (!commitOpenEditor())
        Abort();
    if (QWidget* editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TsGrid::moveWindow(WindowMove how, int distance)
{
    TDataSet* ds = DataSet();
    if (!ds)
        return;
    const int line = line_;
    try {
        commitEditor();
        int moved = 0;
        {
            FlagScope moving(moving_);
            switch (how) {
            case WindowMove::Step:
            case WindowMove::Scroll: moved = ds->MoveBy(distance); break;
            case WindowMove::First: ds->First(); break;
            case WindowMove::Last: ds->Last(); break;
            }
        }
        // A step moves the record on the screen; a page, the wheel and the scroll bar move the rows under it.
        const int target = how == WindowMove::Step     ? line + moved
                           : how == WindowMove::Scroll ? line
                           : how == WindowMove::First  ? 0
                                                       : VisibleRowCount() - 1;
        placeWindow(target, true);
    } catch (const std::exception& e) {
        placeWindow(line_, false);
        reportError(e);
    }
}

bool TsGrid::windowKey(QKeyEvent* e)
{
    if (!Windowed())
        return false;
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool plain = mods == Qt::NoModifier;
    switch (e->key()) {
    case Qt::Key_Down:
        if (!plain)
            return false;
        moveWindow(WindowMove::Step, 1);
        return true;
    case Qt::Key_Up:
        if (!plain)
            return false;
        moveWindow(WindowMove::Step, -1);
        return true;
    case Qt::Key_PageDown:
        if (!plain)
            return false;
        moveWindow(WindowMove::Scroll, VisibleRowCount());
        return true;
    case Qt::Key_PageUp:
        if (!plain)
            return false;
        moveWindow(WindowMove::Scroll, -VisibleRowCount());
        return true;
    case Qt::Key_Home:
        if (mods != Qt::ControlModifier)
            return false;
        moveWindow(WindowMove::First);
        return true;
    case Qt::Key_End:
        if (mods != Qt::ControlModifier)
            return false;
        moveWindow(WindowMove::Last);
        return true;
    default: return false;
    }
}

void TsGrid::wheelEvent(QWheelEvent* e)
{
    const QPoint delta = e->angleDelta();
    if (!Windowed() || std::abs(delta.x()) > std::abs(delta.y())) {
        QTableView::wheelEvent(e);
        return;
    }
    e->accept();
    // 120 units are one notch; finer wheels add up to notches.
    wheelDelta_ += delta.y();
    const int notches = wheelDelta_ / 120;
    wheelDelta_ -= notches * 120;
    if (notches != 0)
        moveWindow(WindowMove::Scroll, -notches * std::max(1, QApplication::wheelScrollLines()));
}

void TsGrid::windowBarAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: moveWindow(WindowMove::Scroll, 1); break;
    case QAbstractSlider::SliderSingleStepSub: moveWindow(WindowMove::Scroll, -1); break;
    case QAbstractSlider::SliderPageStepAdd: moveWindow(WindowMove::Scroll, VisibleRowCount()); break;
    case QAbstractSlider::SliderPageStepSub: moveWindow(WindowMove::Scroll, -VisibleRowCount()); break;
    case QAbstractSlider::SliderToMinimum: moveWindow(WindowMove::First); break;
    case QAbstractSlider::SliderToMaximum: moveWindow(WindowMove::Last); break;
    case QAbstractSlider::SliderMove:
        // Dragging the thumb to an end goes there; the thumb stays under the mouse until released.
        if (windowBar_->sliderPosition() == windowBar_->minimum())
            moveWindow(WindowMove::First);
        else if (windowBar_->sliderPosition() == windowBar_->maximum())
            moveWindow(WindowMove::Last);
        break;
    default: return;
    }
    syncWindowBar();
}

// Top while the cursor stands on the first record, bottom on the last one, the middle between (the data set
// knows no record numbers to show more).
void TsGrid::syncWindowBar()
{
    if (!windowMode_ || windowBar_->isSliderDown())
        return;
    const TDataSet* ds = DataSet();
    const int position = !ds || ds->Bof() ? 0 : ds->Eof() ? 2 : 1;
    windowBar_->setValue(position);
}

} // namespace vamo::grid
