#pragma once
// The cell editors of a TsGrid, per column: a drop-down list for a pick list (with KeyList the stored value is
// the key of the chosen entry), an edit with the column's edit mask, an edit with an edit button ("…", also
// F4) for lookups; and the painting of the focused cell in the focus colour.
#include <QPointer>
#include <QStyledItemDelegate>

namespace vamo::grid {

class TsGrid;

class TsGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TsGridDelegate(TsGrid* grid);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // The editor that is open (nullptr when none) and its cell.
    QWidget* openEditor() const { return open_; }
    QModelIndex openIndex() const { return openIndex_; }
    // Whether the editor holds something else than what it was loaded with (typed, chosen from its list).
    bool modified(QWidget* editor) const;
    // Writes a changed editor into the record through the grid's check; an unchanged one writes nothing. False
    // when the check refused the value or the field could not take it (shown to the user); the editor then keeps
    // what was typed.
    bool commit(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const;
    bool committing() const { return committing_; }
    // Loads the editor again from the record (after the record changed under it).
    void reload(QWidget* editor, const QModelIndex& index) const;

protected:
    // Enter and Tab write the cell first: a value the grid's check refuses keeps the editor open with its text.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool write(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const;

    TsGrid* grid_;
    mutable QPointer<QWidget> open_;
    mutable QPersistentModelIndex openIndex_;
    mutable bool committing_ = false;
};

} // namespace vamo::grid
