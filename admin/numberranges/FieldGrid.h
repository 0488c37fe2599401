#pragma once
// The grid of a number range's additional fields: one row per field (Bezeichnung, Feldname, Typ, Breite, NK,
// Eingabe; the value list rides along with the row) and an empty row at the end for the next field. The type
// and the input kind are chosen from their pick lists. The form decides what an edit means.
#include "admin/numberranges/AdditionalFields.h"

#include <QTableWidget>
#include <functional>
#include <vector>

namespace vamo::numberranges {

class FieldGrid : public QTableWidget {
    Q_OBJECT
public:
    enum Column { Bezeichnung, Feldname, Typ, Breite, NK, Eingabe, ColumnCount };

    explicit FieldGrid(QWidget* parent = nullptr);

    void setFields(const std::vector<AdditionalField>& fields);
    // The fields of every row that is not empty, in order.
    std::vector<AdditionalField> fields() const;
    AdditionalField fieldAt(int row) const;
    void setFieldAt(int row, const AdditionalField& field);
    bool isEmptyRow(int row) const;
    void removeField(int row);
    // Sets a cell as the user would (the edit handler hears of it).
    void editCell(int row, int column, const QString& text);

    // A cell was changed by the user.
    std::function<void(int row, int column)> OnCellEdited;
    // The current row is left for another one: the row should be taken over.
    std::function<void(int row)> OnRowLeft;
    // The user deleted a row (Ctrl+Del).
    std::function<void(int row)> OnRowDeleted;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ensureTrailingRow();
    QString text(int row, int column) const;
    bool filling_ = false;
};

} // namespace vamo::numberranges
