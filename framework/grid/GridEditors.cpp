#include "framework/grid/GridEditors.h"

#include "framework/controls/EditMask.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataTypes.h"
#include "framework/grid/GridTree.h"
#include "framework/grid/TsGrid.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>

namespace vamo::grid {

namespace {

// A column's edit mask, read like the edits read theirs (date and time separators of the settings).
controls::VclEditMask columnMask(const TColumnEh* c)
{
    if (!c || c->EditMask.isEmpty())
        return {};
    const Formats& f = BasisDefs().formats();
    return controls::VclEditMask(c->EditMask, f.DateSeparator, f.TimeSeparator);
}

// What an editor holds, to tell whether the user changed it since it was loaded.
const char* const kLoaded = "vamoGridLoaded";
// What an editor held when it was last written (or refused): a list's choice signal after Return writes nothing twice.
const char* const kWritten = "vamoGridWritten";

QVariant editorState(QWidget* editor)
{
    if (auto* box = qobject_cast<QComboBox*>(editor))
        return QString::number(box->currentIndex()) + QChar(0x1f) + box->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        return edit->displayText();
    return {};
}

} // namespace

TsGridDelegate::TsGridDelegate(TsGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QWidget* TsGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TColumnEh* c = grid_->ShownColumn(index.column());
    if (!c)
        return QStyledItemDelegate::createEditor(parent, option, index);
    const QString style = grid_->EditStyle(*c);
    if (style.compare(QLatin1String("cbsDropDown"), Qt::CaseInsensitive) == 0 && !c->pickListIsLookup()
        && !c->PickList.isEmpty()) {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("PickList"));
        box->addItems(c->PickList);
        box->setEditable(c->KeyList.isEmpty());
        box->setMaxVisibleItems(std::max(1, c->DropDownRows));
        // A line chosen from the list (with the keys or the mouse) is a change of the record at once, as a choice
        // in a list edit is: written once the list's own signal has ended, while the box is still the open editor.
        connect(box, &QComboBox::activated, this, [this, box] {
            QMetaObject::invokeMethod(
                grid_,
                [this, editor = QPointer<QWidget>(box)] {
                    QWidget* open = editor.data();
                    if (open && open_.data() == open && openIndex_.isValid() && grid_->indexWidget(openIndex_) == open
                        && open->property(kWritten) != editorState(open))
                        commit(open, grid_->model(), openIndex_);
                },
                Qt::QueuedConnection);
        });
        open_ = box;
        openIndex_ = index;
        return box;
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    if (const controls::VclEditMask mask = columnMask(c); !mask.isEmpty())
        edit->setInputMask(mask.qtInputMask());
    if (style.compare(QLatin1String("cbsEllipsis"), Qt::CaseInsensitive) == 0) {
        QAction* button = edit->addAction(grid_->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                          QLineEdit::TrailingPosition);
        button->setObjectName(QStringLiteral("EditButton"));
        button->setText(QStringLiteral("…"));
        connect(button, &QAction::triggered, grid_, [g = grid_] { g->EditButtonClick(); });
    }
    open_ = edit;
    openIndex_ = index;
    return edit;
}

void TsGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (open_ == editor) {
        open_ = nullptr;
        openIndex_ = QPersistentModelIndex();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool TsGridDelegate::modified(QWidget* editor) const
{
    if (!editor)
        return false;
    const QVariant loaded = editor->property(kLoaded);
    const QVariant now = editorState(editor);
    // An editor of another kind cannot tell: it is written as before.
    return !now.isValid() || !loaded.isValid() || loaded != now;
}

void TsGridDelegate::reload(QWidget* editor, const QModelIndex& index) const
{
    if (editor && index.isValid())
        setEditorData(editor, index);
}

void TsGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString value = index.data(Qt::EditRole).toString();
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const TColumnEh* c = grid_->ShownColumn(index.column());
        const int i = c && !c->KeyList.isEmpty() ? int(c->KeyList.indexOf(value)) : box->findText(value);
        if (i >= 0)
            box->setCurrentIndex(i);
        else if (box->isEditable())
            box->setEditText(value);
        // As a line editor opens: its text selected, so that what is typed replaces the value instead of adding to it.
        if (QLineEdit* line = box->lineEdit())
            line->selectAll();
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(value);
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
    editor->setProperty(kLoaded, editorState(editor));
}

void TsGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    commit(editor, model, index);
}

bool TsGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::FocusOut) {
        // The editor stays while its own check asks something, and while a lookup or a message of another window
        // has the focus; it is written and closed when the focus goes to another control of the grid's window.
        const QWidget* to = QApplication::focusWidget();
        if (committing_ || !to || to->window() != grid_->window())
            return false;
    }
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        EndEditHint hint = NoHint;
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            hint = SubmitModelCache;
        else if (key == Qt::Key_Tab)
            hint = EditNextItem;
        else if (key == Qt::Key_Backtab)
            hint = EditPreviousItem;
        const QModelIndex index = grid_->currentIndex();
        if (hint != NoHint && index.isValid() && grid_->indexWidget(index) == editor) {
            if (!commit(editor, grid_->model(), index)) {
                if (auto* line = qobject_cast<QLineEdit*>(editor))
                    line->selectAll();
                return true;
            }
            emit closeEditor(editor, hint);
            // Enter as Tab: the grid goes on with the key (its own handlers and the move to the next cell).
            if (hint == SubmitModelCache && grid_->EnterAsTab) {
                QKeyEvent forwarded(QEvent::KeyPress, key, static_cast<QKeyEvent*>(event)->modifiers());
                QCoreApplication::sendEvent(grid_, &forwarded);
            }
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

bool TsGridDelegate::commit(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // Nothing typed: nothing is written (the cell's text may be a decorated one that the field would not take).
    // A commit in progress (its check moved or edited the record) is not repeated; and the editor writes only into
    // the record it was opened on, which is the current one.
    if (committing_ || !modified(editor) || index.row() != grid_->gridModel()->CurrentRow())
        return true;
    QScopedValueRollback busy(committing_, true);
    editor->setProperty(kWritten, editorState(editor));
    // A value the field cannot take (a letter in a number cell) or a record that cannot be edited is shown as the
    // data edits show it, and the editor keeps what was typed: nothing of it may reach the event loop.
    auto* line = qobject_cast<QLineEdit*>(editor);
    const QString typed = line ? line->text() : QString();
    bool ok = false;
    controls::runGuarded([&] { ok = write(editor, model, index); });
    if (ok)
        editor->setProperty(kLoaded, editorState(editor));
    else if (line && line->text() != typed) // the record's edit state reloaded the editor before the value failed
        line->setText(typed);
    return ok;
}

bool TsGridDelegate::write(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const TColumnEh* c = grid_->ShownColumn(index.column());
    QString text, value;
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        text = box->currentText();
        value = c && !c->KeyList.isEmpty() ? c->KeyList.value(box->currentIndex()) : text;
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        const controls::VclEditMask mask = columnMask(c);
        if (mask.isEmpty())
            value = edit->text();
        else // literals only when the mask keeps them; an edit left blank stores nothing
            value = mask.isBlank(edit->displayText()) ? QString() : mask.text(edit->displayText());
        text = value;
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
        return true;
    }
    bool useText = false, handled = false;
    if (c && grid_->OnUpdateData) {
        try {
            grid_->OnUpdateData(*grid_, *c, text, value, useText, handled);
        } catch (const EVamo& e) {
            controls::showActionError(e, QStringLiteral("!")); // an abort is silent
            return false; // refused: the field keeps its value
        }
    }
    if (!handled)
        model->setData(index, useText ? text : value, Qt::EditRole);
    return true;
}

void TsGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const TColumnEh* c = grid_->ShownColumn(index.column());
    QColor background = opt.backgroundBrush.style() != Qt::NoBrush ? opt.backgroundBrush.color() : QColor();
    // The focused cell in the focus colour (setting StdHighColor).
    if (index == grid_->currentIndex()) {
        if (grid_->hasFocus())
            opt.text = grid_->FocusedCellText(index, opt.text);
        background = stdHighColor();
        opt.state &= ~QStyle::State_Selected;
        opt.palette.setColor(QPalette::Text, highlightUsesWindowText(background)
                                                 ? opt.palette.color(QPalette::WindowText)
                                                 : opt.palette.color(QPalette::HighlightedText));
    }
    if (c && grid_->OnsDrawCell) {
        QFont font = opt.font;
        grid_->OnsDrawCell(*grid_, *c, font, background, opt.state);
        opt.font = font;
    }
    if (background.isValid())
        opt.backgroundBrush = background;
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : grid_->style();
    const auto node = index.column() == 0
        ? treeNodeAt(grid_->DataSet(), grid_->gridModel()->PositionOfRow(index.row()))
        : std::nullopt;
    if (!node) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        return;
    }
    // The tree column: the background over the whole cell, the text indented by the level, the fold mark.
    const QRect cell = opt.rect;
    QStyleOptionViewItem empty = opt;
    empty.text.clear();
    empty.icon = {};
    style->drawControl(QStyle::CE_ItemViewItem, &empty, painter, w);
    opt.rect = treeTextRect(cell, node->level);
    opt.backgroundBrush = Qt::NoBrush;
    opt.state &= ~QStyle::State_HasFocus;
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    if (!node->hasChildren)
        return;
    const QRect mark = treeMarkRect(cell, node->level);
    painter->save();
    painter->setPen(opt.palette.color(QPalette::Text));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(mark.adjusted(0, 0, -1, -1));
    const QPoint mid = mark.center();
    painter->drawLine(mark.left() + 2, mid.y(), mark.right() - 2, mid.y());
    if (!node->expanded)
        painter->drawLine(mid.x(), mark.top() + 2, mid.x(), mark.bottom() - 2);
    painter->restore();
}

} // namespace vamo::grid
