/*
 * Presents a data set's records to TsGrid as a Qt table model. Rows are the records of the view,
 * and columns are the visible entries of the column list. A TDataLink subclass forwards data-set
 * notifications to the On handlers, which reset the model, resize its rows or emit dataChanged,
 * then signal contentChanged and currentRowChanged. Display texts and colours are built per row by
 * rowTexts and cached until the next change, while edit text is read straight from the field.
 * During an insert the view has one extra row at the insert position, and PositionOfRow maps view
 * rows to data-set positions around it.
 */
#include "framework/grid/GridModel.h"

#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/data/DataSet.h"
#include "framework/data/Field.h"
#include "framework/data/FieldValues.h"

#include <QColor>
#include <QFont>

namespace vamo::grid {

class TsGridModel::Link : public TDataLink {
public:
    explicit Link(TsGridModel& m) : model_(m) { VisualControl = true; }

protected:
    void ActiveChanged() override { model_.OnActiveChanged(); }
    void DataSetChanged() override { model_.OnDataSetChanged(); }
    void DataSetScrolled(int) override { model_.OnDataSetScrolled(); }
    void RecordChanged(TField* field) override { model_.OnRecordChanged(field); }
    // A layout change gets the same full reset as activation, which rebuilds columns and fields.
    void LayoutChanged() override { model_.OnActiveChanged(); }
    void EditingChanged() override { model_.OnEditingChanged(); }
    // A move or insert in browse state; leaving edit state announces itself by UpdateData.
    void CheckBrowseMode() override { model_.OnUpdateData(true); }
    void UpdateData() override { model_.OnUpdateData(false); }

private:
    TsGridModel& model_;
};

namespace {

// An empty or unknown name keeps deflt, so a column without its own alignment follows its field.
Qt::Alignment alignmentOf(const QString& id, Qt::Alignment deflt)
{
    if (id.compare(QLatin1String("taRightJustify"), Qt::CaseInsensitive) == 0)
        return Qt::AlignRight;
    if (id.compare(QLatin1String("taCenter"), Qt::CaseInsensitive) == 0)
        return Qt::AlignHCenter;
    if (id.compare(QLatin1String("taLeftJustify"), Qt::CaseInsensitive) == 0)
        return Qt::AlignLeft;
    return deflt;
}

// A colour stored as an identifier yields its name and one stored as an integer yields its decimal
// text; any other value gives an empty string.
QString colorText(const forms::StreamValue& v)
{
    if (v.is(forms::StreamValue::Ident))
        return v.identName();
    if (v.is(forms::StreamValue::Integer))
        return QString::number(v.toInt());
    return {};
}

} // namespace

QFont columnFont(const TColumnFont& f, const QFont& base)
{
    QFont font = base;
    if (!f.Name.isEmpty())
        font.setFamily(f.Name);
    // A negative Height gives its magnitude as the pixel size, so -12 becomes 12 pixels.
    if (f.Height != 0)
        font.setPixelSize(std::abs(f.Height));
    // Style flags are matched as substrings of the Style text. Each flag that is absent is
    // switched off, overriding the base font.
    font.setBold(f.Style.contains(QStringLiteral("fsBold"), Qt::CaseInsensitive));
    font.setItalic(f.Style.contains(QStringLiteral("fsItalic"), Qt::CaseInsensitive));
    font.setUnderline(f.Style.contains(QStringLiteral("fsUnderline"), Qt::CaseInsensitive));
    font.setStrikeOut(f.Style.contains(QStringLiteral("fsStrikeOut"), Qt::CaseInsensitive));
    return font;
}

QString columnDisplayText(const TColumnEh& column, const TField& field)
{
    // A column format applies only to numeric and date-time fields that hold a value; everything
    // else shows the field's DisplayText.
    if (!column.DisplayFormat.isEmpty() && !field.IsNull()) {
        const TFieldType type = field.DataType();
        if (isFloatType(type) || isIntegerType(type))
            return data::formatFloat(column.DisplayFormat, field.AsFloat());
        if (isDateTimeType(type))
            return data::formatDateTime(column.DisplayFormat, field.AsDateTime());
    }
    return field.DisplayText();
}

TsGridModel::TsGridModel(QObject* parent) : QAbstractTableModel(parent), link_(std::make_unique<Link>(*this)) {}

TsGridModel::~TsGridModel() = default;

TDataSource* TsGridModel::DataSource() const { return link_->DataSource(); }

void TsGridModel::SetDataSource(TDataSource* source)
{
    link_->SetDataSource(source);
    OnActiveChanged();
}

// An inactive link reports no data set, so every caller treats an inactive source like a missing
// one.
TDataSet* TsGridModel::DataSet() const { return link_->Active() ? link_->DataSet() : nullptr; }

void TsGridModel::SetColumns(const std::vector<TColumnEh>* columns)
{
    columns_ = columns;
    ColumnsChanged();
}

void TsGridModel::ColumnsChanged() { resetAll(); }

// at() throws for a column outside the shown ones, whereas ColumnField returns nullptr.
const TColumnEh& TsGridModel::Column(int col) const { return *shown_.at(size_t(col)); }

TField* TsGridModel::ColumnField(int col) const
{
    return col >= 0 && size_t(col) < fields_.size() ? fields_[size_t(col)] : nullptr;
}

// shown_ and fields_ are rebuilt in step, so entry i of both belongs to view column i. Without a
// column list, one default column is made for each visible field and kept in defaultColumns_,
// which shown_ then points into. defaultColumns_ must therefore stay unchanged while shown_ is in
// use.
void TsGridModel::rebuildColumns()
{
    shown_.clear();
    fields_.clear();
    defaultColumns_.clear();
    TDataSet* ds = DataSet();
    const std::vector<TColumnEh>* cols = columns_;
    if ((!cols || cols->empty()) && ds) {
        for (int i = 0; i < ds->FieldCount(); ++i) {
            TField* f = ds->Fields(i);
            if (!f->Visible())
                continue;
            TColumnEh c;
            c.FieldName = f->FieldName();
            defaultColumns_.push_back(c);
        }
        cols = &defaultColumns_;
    }
    if (!cols)
        return;
    for (const TColumnEh& c : *cols) {
        if (!c.Visible)
            continue;
        shown_.push_back(&c);
        // A FieldName not found in the data set gives a null field: the column is shown but stays
        // empty and cannot be written.
        fields_.push_back(ds && !c.FieldName.isEmpty() ? ds->FindField(c.FieldName) : nullptr);
    }
}

int TsGridModel::viewRows() const
{
    TDataSet* ds = DataSet();
    // The record being inserted is not yet counted, so it adds a row: 10 records in insert state
    // give 11 rows.
    return ds ? ds->RecordCount() + (ds->State() == dsInsert ? 1 : 0) : 0;
}

// The columns are rebuilt between beginResetModel and endResetModel, so views never see shown_
// change outside a reset.
void TsGridModel::resetAll()
{
    beginResetModel();
    cache_.clear();
    rebuildColumns();
    rows_ = viewRows();
    endResetModel();
    emit contentChanged();
    emit currentRowChanged(CurrentRow(), true);
}

void TsGridModel::resizeRows(int rows)
{
    // changing_ is saved and restored, so a nested call does not clear a flag set by an enclosing
    // change.
    const bool was = changing_;
    changing_ = true;
    // Growing from 10 to 12 rows inserts rows 10 and 11; shrinking from 10 to 8 removes rows 8 and
    // 9.
    if (rows > rows_) {
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows(QModelIndex(), rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    changing_ = was;
}

void TsGridModel::OnActiveChanged()
{
    resetAll();
    emit dataSetStateChanged();
}

void TsGridModel::OnDataSetChanged()
{
    if (fetching_)
        return; // FetchRows announces the rows it added itself
    TDataSet* ds = DataSet();
    const int rows = viewRows();
    if (rows != rows_) {
        // A sequenced data set's view changed as a whole; a paged data set's window slid or was reloaded,
        // which happens at every step at its ends: its rows are re-read without a reset.
        if (!ds || ds->IsSequenced()) {
            resetAll();
            return;
        }
        // Only the row count is adjusted here; the dataChanged over all rows below makes views
        // read the kept rows again.
        resizeRows(rows);
    }
    // Every cached row is dropped, since any record of the view may have changed.
    cache_.clear();
    if (rows_ > 0 && !shown_.empty())
        emit dataChanged(index(0, 0), index(rows_ - 1, int(shown_.size()) - 1));
    emit contentChanged();
    emit currentRowChanged(CurrentRow(), true);
}

void TsGridModel::OnDataSetScrolled()
{
    if (fetching_)
        return;
    // A scroll that also changed the number of rows is handled as a full data change.
    if (viewRows() != rows_) {
        OnDataSetChanged();
        return;
    }
    // The false argument means that only the current row moved, not the contents.
    emit currentRowChanged(CurrentRow(), false);
}

void TsGridModel::OnRecordChanged(TField*)
{
    const int row = CurrentRow();
    // A change to a record outside the rows the model knows falls back to a full data change.
    if (row < 0 || row >= rows_) {
        OnDataSetChanged();
        return;
    }
    // Only the current row's cached texts are dropped and repainted.
    cache_.remove(row);
    if (!shown_.empty())
        emit dataChanged(index(row, 0), index(row, int(shown_.size()) - 1));
    emit contentChanged();
    emit recordChanged(row);
}

void TsGridModel::OnEditingChanged()
{
    OnDataSetChanged();
    emit dataSetStateChanged();
}

void TsGridModel::OnUpdateData(bool browseOnly)
{
    TDataSet* ds = DataSet();
    // Nothing is checked without a data set or without an OnUpdateEditor handler; in browse-only
    // mode, only the browse state is checked.
    if (!ds || !OnUpdateEditor || (browseOnly && ds->State() != dsBrowse))
        return;
    if (!OnUpdateEditor())
        Abort();
}

int TsGridModel::CurrentRow() const
{
    TDataSet* ds = DataSet();
    if (!ds)
        return -1;
    // While inserting, the current row is the insert position, because the new record has no
    // data-set position.
    if (ds->State() == dsInsert)
        return ds->InsertPosition();
    return ds->CurrentPosition();
}

int TsGridModel::PositionOfRow(int row) const
{
    TDataSet* ds = DataSet();
    if (!ds || row < 0)
        return -1;
    if (ds->State() == dsInsert) {
        const int ins = ds->InsertPosition();
        // The insert row itself has no position (-1), and rows below it shift by one: with insert
        // position 3, row 5 maps to position 4 and row 2 stays 2.
        if (row == ins)
            return -1;
        return row > ins ? row - 1 : row;
    }
    return row;
}

void TsGridModel::MoveToRow(int row)
{
    TDataSet* ds = DataSet();
    if (!ds || row < 0 || row == CurrentRow())
        return;
    // CheckBrowseMode runs before the position is computed, so the mapping uses the state it
    // leaves the data set in.
    ds->CheckBrowseMode();
    const int pos = PositionOfRow(row);
    if (pos >= 0 && pos < ds->RecordCount())
        ds->MoveBy(pos - ds->CurrentPosition());
}

void TsGridModel::SetBufferCount(int rows) { link_->SetBufferCount(rows); }

int TsGridModel::FetchRows(int count)
{
    TDataSet* ds = DataSet();
    // fetching_ blocks re-entry and makes OnDataSetChanged and OnDataSetScrolled ignore the
    // notifications FetchMore sends.
    if (!ds || fetching_ || count <= 0)
        return 0;
    int added = 0;
    fetching_ = true;
    try {
        added = ds->FetchMore(count);
    } catch (...) {
        fetching_ = false;
        resetAll();
        throw;
    }
    fetching_ = false;
    if (added <= 0)
        return 0;
    changing_ = true;
    // Fetched rows are appended: 50 rows plus 25 fetched inserts rows 50 to 74.
    beginInsertRows(QModelIndex(), rows_, rows_ + added - 1);
    rows_ += added;
    endInsertRows();
    changing_ = false;
    emit contentChanged();
    return added;
}

int TsGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TsGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_.size()); }

const TsGridModel::RowTexts& TsGridModel::rowTexts(int row) const
{
    auto it = cache_.find(row);
    if (it != cache_.end())
        return *it;
    // Keep the cache about the size of a few windows.
    if (cache_.size() > 512)
        cache_.clear();
    RowTexts t;
    TDataSet* ds = DataSet();
    const int pos = PositionOfRow(row);
    const auto readTexts = [&] {
        for (size_t c = 0; c < shown_.size(); ++c) {
            TField* f = fields_[c];
            QString text = f ? columnDisplayText(*shown_[c], *f) : QString();
            QColor foreground;
            if (OnCellText)
                OnCellText(*shown_[c], text, foreground);
            QColor background;
            if (OnCellBackground)
                OnCellBackground(*shown_[c], background);
            t.display << text;
            t.foreground << foreground;
            t.background << background;
        }
    };
    // A negative pos here is the insert row, whose values are in the current fields; other rows
    // are read by making pos current through RowScope.
    if (ds && pos < 0) {
        readTexts(); // the record being inserted: the fields hold it
    } else if (ds) {
        TDataSet::RowScope scope(*ds, pos);
        if (scope.valid())
            readTexts();
    }
    // Display texts are padded to one per shown column, even when no record was read. The colour
    // lists may stay shorter; callers read them with value(), which yields an invalid colour.
    while (t.display.size() < qsizetype(shown_.size()))
        t.display << QString();
    // The returned reference points into cache_ and is valid only until the cache changes again,
    // for instance through another rowTexts call that inserts or clears.
    return *cache_.insert(row, std::move(t));
}

QString TsGridModel::fieldText(int row, int col) const
{
    TField* f = fields_[size_t(col)];
    TDataSet* ds = DataSet();
    if (!f || !ds)
        return {};
    // The current row is read from the fields without moving, which covers the insert row and a
    // record being edited.
    if (row == CurrentRow())
        return f->Text();
    const int pos = PositionOfRow(row);
    if (pos < 0)
        return {};
    TDataSet::RowScope scope(*ds, pos);
    return scope.valid() ? f->Text() : QString();
}

QVariant TsGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_ || index.column() >= int(shown_.size()))
        return {};
    const TColumnEh& c = *shown_[size_t(index.column())];
    TField* f = fields_[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return rowTexts(index.row()).display.value(index.column());
    case Qt::EditRole:
        // The field's own text, never the decorated one a cell may show (a key with its name).
        return fieldText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        // The column's alignment name wins; otherwise the field's alignment is used, or left when
        // the column has no field.
        return QVariant::fromValue(alignmentOf(c.Alignment, f ? f->Alignment() : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // A colour set by OnCellBackground wins over the column's Color.
        if (const QColor own = rowTexts(index.row()).background.value(index.column()); own.isValid())
            return own;
        if (c.Color) {
            const QColor col = sStrToColor(colorText(*c.Color), QColor());
            if (col.isValid())
                return col;
        }
        return {};
    case Qt::FontRole:
        if (c.Font)
            return columnFont(*c.Font, QFont());
        return {};
    case Qt::ForegroundRole: {
        const QColor col = rowTexts(index.row()).foreground.value(index.column());
        return col.isValid() ? QVariant(col) : QVariant();
    }
    case Qt::ToolTipRole:
        // With ToolTips set, the tooltip is the cell's display text.
        if (c.ToolTips)
            return rowTexts(index.row()).display.value(index.column());
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags TsGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    TDataSet* ds = DataSet();
    // Whether the data set is inserting matters because insert and edit need different rights.
    if (ColumnWritable(index.column(), ds && ds->State() == dsInsert))
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool TsGridModel::ColumnWritable(int col, bool inserting) const
{
    if (col < 0 || size_t(col) >= shown_.size())
        return false;
    const TColumnEh& c = *shown_[size_t(col)];
    TField* f = fields_[size_t(col)];
    // Changing a record needs rights up to level 2; a new record (insert) those of level 1.
    const bool rightsOk =
        vamo::data::levelAllowsWrite(recht_, inserting ? vamo::data::WriteKind::Insert : vamo::data::WriteKind::Edit);
    // Writable only with a field, a column not marked ReadOnly, a field that can be modified,
    // enough rights and a link that is not read-only.
    return f && !c.ReadOnly && f->CanModify() && rightsOk && !link_->ReadOnly();
}

bool TsGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    TField* f = fields_[size_t(index.column())];
    // Editing a cell in another row moves the cursor there first. If the move does not land on
    // that row or Edit fails, nothing is written.
    if (index.row() != CurrentRow())
        MoveToRow(index.row());
    if (index.row() != CurrentRow() || !link_->Edit())
        return false;
    // In edit state an unchanged text is not written back, so SetText is skipped; in insert state
    // it is written anyway.
    if (f->Text() == value.toString() && f->DataSet()->State() != dsInsert)
        return true;
    f->SetText(value.toString());
    return true;
}

QVariant TsGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section == CurrentRow() ? QStringLiteral("▶") : QString();
        // The record indicator's width is fixed and its rows are the grid's rows: nothing to measure. Without a
        // size of its own the header would measure every row's section by font and text whenever rows come or go.
        if (role == Qt::SizeHintRole)
            return QSize(0, 0);
        return {};
    }
    if (section < 0 || section >= int(shown_.size()))
        return {};
    const TColumnEh& c = *shown_[size_t(section)];
    switch (role) {
    case Qt::DisplayRole: {
        // The title caption comes first, then the field's display label, then the bare FieldName
        // when the column has no field.
        if (!c.Title.Caption.isEmpty())
            return c.Title.Caption;
        TField* f = fields_[size_t(section)];
        return f ? f->DisplayLabel() : c.FieldName;
    }
    case Qt::ToolTipRole:
        return c.Title.Hint.isEmpty() ? QVariant() : QVariant(c.Title.Hint);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignmentOf(c.Title.Alignment, Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::FontRole:
        if (c.Title.Font)
            return columnFont(*c.Title.Font, QFont());
        return {};
    default:
        return {};
    }
}

} // namespace vamo::grid
