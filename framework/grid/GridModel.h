#pragma once
// The table model of a TsGrid: rows are the records of the data set's view, columns the grid's columns. It
// reads a row through the data set's RowScope, so the user's cursor never moves for drawing, and only for the
// rows the view asks for (the visible window); the texts of a row are read once and kept until the data
// changes. During an insert the new record shows at the data set's insert position.
// Over a data set that is not sequenced (the paged table) the rows are the records of its window: the model
// never reads records on its own, the grid moves the data set's cursor and the window slides with it.
#include "framework/data/DataSet.h"
#include "framework/data/DataSource.h"
#include "framework/grid/GridColumn.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <functional>
#include <QPointer>
#include <memory>

class TField;

namespace vamo::grid {

// The text a cell shows: with the column's DisplayFormat, a numeric field's value as that number picture and a
// date or time field's as that date picture; otherwise (and for a null value) the field's DisplayText.
QString columnDisplayText(const TColumnEh& column, const TField& field);

class TsGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TsGridModel(QObject* parent = nullptr);
    ~TsGridModel() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;

    // The grid's columns (not owned; the grid calls ColumnsChanged after changing them). An empty list shows
    // every visible field of the data set.
    void SetColumns(const std::vector<TColumnEh>* columns);
    void ColumnsChanged();
    const TColumnEh& Column(int col) const;
    int ColumnCountShown() const { return int(shown_.size()); }
    // The field of a column (nullptr when the data set has none of that name).
    TField* ColumnField(int col) const;

    // The model row of the current record (-1 when none) and the view position of a row (-1 for the row of a
    // record being inserted).
    int CurrentRow() const;
    int PositionOfRow(int row) const;
    // Moves the data set to a row (the pending edit is posted first, as any scroll does).
    void MoveToRow(int row);

    // Writing is allowed up to this rights level (the form's: 3 = read only).
    void SetRecht(int recht) { recht_ = recht; }
    int Recht() const { return recht_; }
    // Whether the column's field can be written, in the current record or (`inserting`) in a new one: a field
    // of the data set that can be modified, a column that is not read-only, the rights level and the link.
    bool ColumnWritable(int col, bool inserting) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The rows the grid shows at once (the data link's buffer count: a paged table keeps a window of at least
    // twice as many records).
    void SetBufferCount(int rows);
    // Reads up to `count` records at the end of a paged data set's window without moving its cursor (to fill
    // the screen below the current record); answers how many rows were added.
    int FetchRows(int count);

    // Decorates the text and text colour of a cell while its record is readable through the data set's fields (a
    // form appends the name of a key, colours an amount by its side). Runs when a row's texts are read.
    using CellTextEvent = std::function<void(const TColumnEh& column, QString& text, QColor& foreground)>;
    CellTextEvent OnCellText;
    // The background of a cell from its record (a required field's colour); an invalid colour keeps the column's.
    using CellBackgroundEvent = std::function<void(const TColumnEh& column, QColor& background)>;
    CellBackgroundEvent OnCellBackground;

    // Writes the grid's open cell editor into the current record before the data set leaves it (moves, posts,
    // inserts); false when the cell's check refused the value, which stops the data set's operation.
    std::function<bool()> OnUpdateEditor;

    // True while rows are being added or removed (the view may move its current cell meanwhile).
    bool Changing() const { return changing_; }

    // Called by the data link.
    void OnActiveChanged();
    void OnDataSetChanged();
    // The cursor moved over records already read: the rows repaint, the data itself is unchanged.
    void OnDataSetScrolled();
    void OnRecordChanged(TField* field);
    void OnEditingChanged();
    void OnUpdateData(bool browseOnly);

signals:
    // The current row after any change; `rowsChanged` when the rows may hold other records than before (a window
    // that slid, a refresh), false when the cursor only moved over the rows shown.
    void currentRowChanged(int row, bool rowsChanged);
    void dataSetStateChanged();
    // The records of the view or their values may have changed (not sent for a mere cursor move).
    void contentChanged();
    // A field of the current record (its row) changed.
    void recordChanged(int row);

private:
    struct RowTexts {
        QStringList display;
        QList<QColor> foreground;
        QList<QColor> background;
    };
    const RowTexts& rowTexts(int row) const;
    QString fieldText(int row, int col) const;
    void rebuildColumns();
    void resetAll();
    int viewRows() const;
    // A window of another size: rows added or removed at the end (no reset, so that the view keeps its
    // columns and scroll position); the caller announces the changed data.
    void resizeRows(int rows);

    class Link;
    std::unique_ptr<Link> link_;
    const std::vector<TColumnEh>* columns_ = nullptr;
    std::vector<TColumnEh> defaultColumns_;
    std::vector<const TColumnEh*> shown_;   // visible columns
    std::vector<TField*> fields_;           // per shown column
    mutable QHash<int, RowTexts> cache_;
    int rows_ = 0;
    int recht_ = 0;
    bool fetching_ = false;
    bool changing_ = false;
};

} // namespace vamo::grid
