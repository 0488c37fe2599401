#pragma once
// The cell editors of a TsGrid, per column: a drop-down list for a pick list (with KeyList the stored value is
// the key of the chosen entry), an edit with the column's edit mask, an edit with an edit button ("…", also
// F4) for lookups; and the painting of the focused cell in the focus colour.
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

protected:
    // Enter and Tab write the cell first: a value the grid's check refuses keeps the editor open with its text.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // Writes the editor's value into the record through the grid's check; false when the check refused it.
    bool commit(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const;

    TsGrid* grid_;
};

} // namespace vamo::grid
