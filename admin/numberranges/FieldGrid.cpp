/*
 * Edits additional fields in a table of six columns. The value list is kept hidden in the
 * description cell's user-role data, and an empty last row is kept for typing new fields. The
 * filling_ flag silences the item-changed and current-cell handlers while the grid writes cells
 * itself, so OnCellEdited and OnRowLeft report the user's edits and moves. Ctrl+Delete removes a
 * non-empty row and reports its index through OnRowDeleted.
 */
#include "admin/numberranges/FieldGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace vamo::numberranges {
namespace {

// Role on the description cell that holds the value list, which has no column of its own.
constexpr int kValuesRole = Qt::UserRole;

// A pick list for the type and input-kind columns.
class PickListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The type and input-kind columns get a pick list; the other columns keep the plain text
    // editor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != FieldGrid::Typ && index.column() != FieldGrid::Eingabe)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->addItems(index.column() == FieldGrid::Typ ? fieldDomains()
                                                         : QStringList{QStringLiteral("EDIT"), QStringLiteral("COMBO")});
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // A stored text missing from the pick list leaves the combo's current entry as it is.
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentText(index.data().toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, combo->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

FieldGrid::FieldGrid(QWidget* parent) : QTableWidget(0, ColumnCount, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("Bezeichnung"), QStringLiteral("Feldname"), QStringLiteral("Typ"),
                               QStringLiteral("Breite"), QStringLiteral("NK"), QStringLiteral("Eingabe")});
    horizontalHeader()->setStretchLastSection(true);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setItemDelegate(new PickListDelegate(this));
    // A user edit is reported first; then a new empty row is added if the edit gave the last row
    // some text.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_)
            return;
        if (OnCellEdited)
            OnCellEdited(item->row(), item->column());
        ensureTrailingRow();
    });
    // Reported only when the current row really changes from an existing one, not on column moves
    // within a row.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (!filling_ && previousRow >= 0 && previousRow != row && OnRowLeft)
            OnRowLeft(previousRow);
    });
    ensureTrailingRow();
}

QString FieldGrid::text(int row, int column) const
{
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

bool FieldGrid::isEmptyRow(int row) const
{
    for (int c = 0; c < ColumnCount; ++c)
        if (!text(row, c).trimmed().isEmpty())
            return false;
    return true;
}

AdditionalField FieldGrid::fieldAt(int row) const
{
    AdditionalField f;
    f.bezeichnung = text(row, Bezeichnung);
    f.feldname = text(row, Feldname);
    f.typ = text(row, Typ);
    f.breite = text(row, Breite);
    f.nk = text(row, NK);
    f.eingabe = text(row, Eingabe);
    if (const QTableWidgetItem* it = item(row, Bezeichnung))
        f.wertebereich = it->data(kValuesRole).toString();
    return f;
}

// The previous flag is restored rather than cleared, so setFields keeps the handlers silent across
// all its rows.
void FieldGrid::setFieldAt(int row, const AdditionalField& f)
{
    const bool was = filling_;
    filling_ = true;
    const QString values[] = {f.bezeichnung, f.feldname, f.typ, f.breite, f.nk, f.eingabe};
    for (int c = 0; c < ColumnCount; ++c) {
        if (!item(row, c))
            setItem(row, c, new QTableWidgetItem);
        item(row, c)->setText(values[c]);
    }
    item(row, Bezeichnung)->setData(kValuesRole, f.wertebereich);
    filling_ = was;
}

void FieldGrid::setFields(const std::vector<AdditionalField>& fields)
{
    filling_ = true;
    // Emptying the table first drops the old items before the new rows are made.
    setRowCount(0);
    setRowCount(int(fields.size()));
    for (int r = 0; r < int(fields.size()); ++r)
        setFieldAt(r, fields[r]);
    filling_ = false;
    ensureTrailingRow();
    if (rowCount() > 0)
        setCurrentCell(0, 0);
}

// Rows with no text in any column, such as the trailing row, are left out.
std::vector<AdditionalField> FieldGrid::fields() const
{
    std::vector<AdditionalField> out;
    for (int r = 0; r < rowCount(); ++r)
        if (!isEmptyRow(r))
            out.push_back(fieldAt(r));
    return out;
}

void FieldGrid::removeField(int row)
{
    filling_ = true;
    removeRow(row);
    filling_ = false;
    ensureTrailingRow();
}

// Not done under filling_, so the edit goes through the same handlers as typing: OnCellEdited and
// the trailing row.
void FieldGrid::editCell(int row, int column, const QString& value)
{
    setCurrentCell(row, column);
    if (!item(row, column))
        setItem(row, column, new QTableWidgetItem);
    item(row, column)->setText(value);
}

void FieldGrid::ensureTrailingRow()
{
    // A row is added when the table has none or its last row holds text, so at most one empty row
    // is added at a time.
    if (rowCount() == 0 || !isEmptyRow(rowCount() - 1)) {
        const bool was = filling_;
        filling_ = true;
        insertRow(rowCount());
        filling_ = was;
    }
}

void FieldGrid::keyPressEvent(QKeyEvent* e)
{
    // The empty trailing row cannot be removed this way; the removed row's index is reported after
    // removal.
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier) && currentRow() >= 0 &&
        !isEmptyRow(currentRow())) {
        const int row = currentRow();
        removeField(row);
        if (OnRowDeleted)
            OnRowDeleted(row);
        return;
    }
    QTableWidget::keyPressEvent(e);
}

} // namespace vamo::numberranges
