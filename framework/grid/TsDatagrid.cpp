/*
 * A property-sheet grid: one row per field of a bound record, instead of one column per field. The
 * rows live in a private in-memory sheet table built from the Fielddefs text, and each row holds a
 * caption, the value (Wert), the record's field name (Feldname), a Button kind, a pick list and
 * further settings. Link watches the bound record, and ReadFromDataSet copies every named field
 * into its row's Wert. Edits flow back through writeFieldValue, either on the sheet row's post
 * (sheetBeforePost) or on the record's UpdateData; the text is converted by field type, and the
 * post is aborted when the text is refused. applyRowKind fits the single value column to the
 * current row, and the loading_ and reading_ flags stop the write-back paths while the sheet is
 * being filled or reread.
 */
#include "framework/grid/TsDatagrid.h"

#include <QScrollBar>

#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/core/Translation.h"
#include "framework/core/TypedNumber.h"
#include "framework/data/DataSetText.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/FieldValues.h"
#include "framework/data/MemTable.h"
#include "framework/forms/ComponentClass.h"
#include "framework/grid/TDataEdit.h"

#include <QChildEvent>
#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QFile>
#include <QScopeGuard>

namespace vamo::grid {

namespace {

// Column names of the sheet, used by every path that matches rows to record fields.
const QString kFeldname = QStringLiteral("Feldname");
const QString kWert = QStringLiteral("Wert");

// The translated yes/no lines: the kind 1 pick list, and the lines kind 1 values are matched
// against in both directions.
QStringList yesNo() { return {sTranslate(QStringLiteral("JA"), QStringLiteral("sDataGrid_495")), sTranslate(QStringLiteral("NEIN"), QStringLiteral("sDataGrid_496"))}; }

// Turns CR LF and lone CR into LF and drops empty lines. Example: "A\r\n\r\nB\rC" gives {"A", "B",
// "C"}.
QStringList listLines(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool isDateType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }

// True in edit or insert state: a pending record that a post would store.
bool editing(const TDataSet* ds) { return ds->State() == dsEdit || ds->State() == dsInsert; }

// The value cell's own colour (light green) and that of a required row's (light yellow).
constexpr int kValueColor = 14680031;
constexpr int kRequiredColor = 14613246;

// "[" value "]" for each named field the record has with a non-empty text, in list order.
QString bracketedValues(const TDataSet& ds, const QStringList& names)
{
    // Example: names {"PLZ", " Ort", "X"}, where PLZ holds "123", Ort is empty and the record has
    // no X, gives "[123]".
    QString text;
    for (const QString& n : names)
        if (TField* f = ds.FindField(n.trimmed()); f && !f->AsString().isEmpty())
            text += QLatin1Char('[') + f->AsString() + QLatin1Char(']');
    return text;
}

} // namespace

// The position of each text equals its kind number (0 to 5). The example sheet offers them as the
// Button row's pick list.
QStringList datagridKindTexts()
{
    return {QStringLiteral("0 KEIN BUTTON"), QStringLiteral("1 JA/NEIN"), QStringLiteral("2 NUR PICKLISTE"),
            QStringLiteral("3 PICKLISTE"), QStringLiteral("4 BUTTON PICKLISTE"), QStringLiteral("5 BUTTON ELLIPSIS")};
}

// Kind 3 example: liste {"1000 Verwaltung", "2000 Vertrieb"} with the field text "1000" shows
// "1000 Verwaltung". With no matching line, the field text is shown unchanged.
QString datagridShownValue(int kind, const QStringList& liste, const QString& fieldText)
{
    // Only the pick lists translate a value into a line (the lookup lines of kind 5 are no values).
    if (kind < 1 || kind > 3 || fieldText.isEmpty())
        return fieldText;
    for (const QString& line : kind == 1 ? yesNo() : liste)
        if (line.startsWith(fieldText))
            return line;
    return fieldText;
}

// Only kinds 1 and 2 force a line. An exact match ignoring case wins over a prefix. Example:
// "vertrieb" against {"Verwaltung", "Vertrieb"} gives "Vertrieb", while "ver" gives "Verwaltung",
// the first line with that prefix.
QString datagridChoiceValue(int kind, const QStringList& liste, const QString& typed)
{
    if ((kind != 1 && kind != 2) || typed.isEmpty())
        return typed;
    const QStringList lines = kind == 1 ? yesNo() : liste;
    for (const QString& line : lines)
        if (line.compare(typed, Qt::CaseInsensitive) == 0)
            return line;
    for (const QString& line : lines)
        if (line.startsWith(typed, Qt::CaseInsensitive))
            return line;
    return typed;
}

// For kind 2, a key is let through only when some list line has exactly that character at the
// caret. Example: {"Ja", "Nein"} at caret 0 allows only 'J' or 'N', and an empty list allows
// nothing.
bool datagridKeyAllowed(int kind, const QStringList& list, int caret, QChar c)
{
    if (kind == 5)
        return c != QLatin1Char('+') && c != QLatin1Char('-');
    if (kind != 2)
        return true;
    for (const QString& line : list)
        if (caret >= 0 && caret < line.size() && line[caret] == c)
            return true;
    return false;
}

namespace {

// Watches the value editors the grid opens and applies the typing rule of the current row's kind.
class EditorKeys : public QObject {
public:
    // A child of the grid, so it lives as long as the grid. The view places its value editors on
    // the viewport, which is why the viewport is watched.
    EditorKeys(TsDatagrid* grid) : QObject(grid), grid_(grid) { grid->viewport()->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Each new viewport child, and any line edit already inside it, gets this filter, so both
        // key presses and polish events reach eventFilter.
        if (watched == grid_->viewport() && e->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(e)->child();
            if (child->isWidgetType()) {
                child->installEventFilter(this);
                for (QObject* inner : child->findChildren<QLineEdit*>())
                    inner->installEventFilter(this);
            }
            return false;
        }
        // An editor is whole by the time it is polished: its text changes are watched from then on.
        if (e->type() == QEvent::Polish && watched != grid_->viewport())
            watchText(watched);
        if (e->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent*>(e)->text();
        // Only a single printable character is checked. Navigation and control keys, and any key
        // on an empty sheet, pass through.
        if (text.size() != 1 || !text[0].isPrint() || grid_->Sheet()->IsEmpty())
            return false;
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit)
            if (auto* box = qobject_cast<QComboBox*>(watched))
                edit = box->lineEdit();
        // The kind comes from the current sheet row. The list is the value column's pick list as
        // applyRowKind last set it. Returning true swallows the key.
        const int kind = sStrToInt(grid_->Sheet()->FieldByName(QStringLiteral("Button")).AsString());
        const QStringList list = grid_->Columns().size() > 1 ? grid_->Columns()[1].PickList : QStringList();
        // Without a line edit the caret counts as 0.
        return !datagridKeyAllowed(kind, list, edit ? edit->cursorPosition() : 0, text[0]);
    }

private:
    // The property marks an editor as done, so it is connected once even when it is polished
    // again. OnDataChange then reports each edit as it is typed, before any post.
    void watchText(QObject* editor)
    {
        if (editor->property("datagridTextWatched").toBool())
            return;
        editor->setProperty("datagridTextWatched", true);
        const auto changed = [g = grid_] {
            if (g->OnDataChange)
                g->OnDataChange(g);
        };
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            if (!qobject_cast<QComboBox*>(edit->parentWidget())) // a list's own line is watched through the list
                connect(edit, &QLineEdit::textEdited, grid_, changed);
        } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
            connect(box, &QComboBox::activated, grid_, changed);
            if (QLineEdit* line = box->lineEdit())
                connect(line, &QLineEdit::textEdited, grid_, changed);
        }
    }

    TsDatagrid* grid_;
};

} // namespace

// The link to the bound record: a new or changed record (or one that opens or closes) is read into the sheet;
// a record about to be stored takes the text of an open value editor first.
class TsDatagrid::Link : public TDataLink {
public:
    // The grid owns its link, which calls back into the grid's private reading and writing.
    explicit Link(TsDatagrid* grid) : grid_(grid) {}

protected:
    void ActiveChanged() override { grid_->ReadFromDataSet(); }
    void DataSetChanged() override { grid_->ReadFromDataSet(); }
    // A null field means the whole record changed. A change to a single field does not reread the
    // sheet.
    void RecordChanged(TField* field) override
    {
        if (!field)
            grid_->ReadFromDataSet();
    }
    // Only an edited sheet row is written. reading_ is held during Post, so sheetBeforePost does
    // not write the same value a second time.
    void UpdateData() override
    {
        TMemTable* sheet = grid_->Sheet();
        if (sheet->State() != dsEdit)
            return;
        // Written as the sheet's own post writes it: a text the field does not take is refused with a word and
        // aborts the record's post.
        grid_->writeFieldValue(sheet->FieldByName(kFeldname).AsString().trimmed(), sheet->FieldByName(kWert).AsString());
        // The row is in the record now: it leaves edit, so that the next value typed puts the record into edit.
        grid_->reading_ = true;
        auto done = qScopeGuard([this] { grid_->reading_ = false; });
        sheet->Post();
    }

private:
    TsDatagrid* grid_;
};

// The click on a cell's edit button is posted as an event, so lookupButton runs from event() after
// the click handling has returned, with its errors shown there.
TsDatagrid::TsDatagrid(QWidget* parent)
    : TsGrid(parent), sheet_(std::make_unique<TMemTable>()), sheetSource_(std::make_unique<TDataSource>()),
      link_(std::make_unique<Link>(this))
{
    initSheet();
    new EditorKeys(this);
    // The grid's own edit-button handler is replaced by this one.
    OnEditButtonClick = [this](TsGrid&, const TColumnEh&) {
        QCoreApplication::postEvent(this, new QEvent(WM_DATAGRIDBUTTON));
    };
    // The top-left cell is the view's corner button.
    for (auto* corner : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        connect(corner, &QAbstractButton::released, this, [this] {
            if (Designer)
                OpenSheetEditor();
        });
}

// Runs modally on a copy of the Fielddefs, with the bound record's field names as the Feldname
// list. Only on OK are the sheet text and font taken back, and SetFielddefs rebuilds the sheet and
// rereads the record. Cancel leaves everything as it was.
void TsDatagrid::OpenSheetEditor()
{
    TDataEdit editor(this);
    editor.SheetGrid->SetFielddefs(fielddefs_);
    if (TDataSet* ds = link_->DataSet(); ds && ds->Active()) {
        QStringList names;
        for (int i = 0; i < ds->FieldCount(); ++i)
            names << ds->Fields(i)->FieldName();
        editor.SetFieldNames(names);
    }
    editor.SheetGrid->setFont(font());
    if (editor.exec() != QDialog::Accepted)
        return;
    SetFielddefs(editor.SheetGrid->SheetToText().split(QStringLiteral("\r\n")));
    setFont(editor.SheetGrid->font());
}

// destroying_ is set first, so that a reread set off by unhooking the link does nothing. The base
// grid is detached here because sheetSource_ and sheet_ are destroyed before the TsGrid base is.
TsDatagrid::~TsDatagrid()
{
    destroying_ = true;
    link_->SetDataSource(nullptr);
    TsGrid::SetDataSource(nullptr);
}

// The 14 fields match the column line of dataEditExampleSheet. ID and Parent make the sheet a
// tree, and the Visible filter is set but stays off until SetFiltered turns it on.
void TsDatagrid::initSheet()
{
    TMemTable& s = *sheet_;
    s.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    s.FieldDefs().Add(QStringLiteral("Parent"), ftSmallint);
    s.FieldDefs().Add(QStringLiteral("Bezeichnung"), ftString, 50);
    s.FieldDefs().Add(kWert, ftMemo);
    s.FieldDefs().Add(kFeldname, ftString, 50);
    s.FieldDefs().Add(QStringLiteral("Format"), ftString, 50);
    s.FieldDefs().Add(QStringLiteral("Vorgabe"), ftString, 50);
    s.FieldDefs().Add(QStringLiteral("Button"), ftString, 50);
    s.FieldDefs().Add(QStringLiteral("Visible"), ftString, 3);
    s.FieldDefs().Add(QStringLiteral("readonly"), ftString, 3);
    s.FieldDefs().Add(QStringLiteral("Mussfeld"), ftString, 3);
    s.FieldDefs().Add(QStringLiteral("Anzeige"), ftMemo);
    s.FieldDefs().Add(QStringLiteral("Selektion"), ftString, 30);
    s.FieldDefs().Add(QStringLiteral("Liste"), ftMemo);
    s.CreateTable();
    s.Open();
    s.SetTreeFields(QStringLiteral("ID"), QStringLiteral("Parent"));
    s.SetTreeMode(true);
    s.SetFilter(QStringLiteral("Visible = 'V'"));
    s.SetFiltered(false);
    s.BeforePost = [this](TDataSet&) { sheetBeforePost(); };
    // Starting to type in a sheet row puts the bound record into edit, unless the sheet is being
    // filled or reread, no record is open, or the record is already being edited.
    s.BeforeEdit = [this](TDataSet&) {
        TDataSet* ds = link_->DataSet();
        if (reading_ || loading_ || !ds || !ds->Active() || editing(ds))
            return;
        reading_ = true; // putting the record into edit state changes none of its values
        auto done = qScopeGuard([this] { reading_ = false; });
        ds->Edit();
    };
    // Each move of the sheet cursor refits the value column to the new row's kind.
    s.AfterScroll = [this](TDataSet&) { applyRowKind(); };
    sheetSource_->SetDataSet(sheet_.get());
    // Two columns: the read-only caption column and the value column. applyRowKind and EditorKeys
    // always use index 1 for the value.
    TColumnEh caption;
    caption.FieldName = QStringLiteral("Bezeichnung");
    caption.ReadOnly = true;
    caption.Width = 150;
    TColumnEh value;
    value.FieldName = kWert;
    value.DropDownRows = 20;
    value.Width = 200;
    value.Color = forms::StreamValue(kValueColor);
    SetColumns({caption, value});
    // The rows are read through the sheet's fields: a required row's value cell is light yellow, and the fields of
    // its Anzeige list follow the value as "[" value "]".
    gridModel()->OnCellBackground = [this](const TColumnEh& column, QColor& background) {
        // Only the exact text "M" in Mussfeld marks a row as required.
        if (column.FieldName == kWert && sheet_->FieldByName(QStringLiteral("Mussfeld")).AsString() == QLatin1String("M"))
            background = sStrToColor(QString::number(kRequiredColor), QColor());
    };
    gridModel()->OnCellText = [this](const TColumnEh& column, QString& text, QColor&) {
        if (column.FieldName == kWert)
            text += AnzeigeSuffix();
    };
    // The grid itself shows the sheet; the record is reached only through link_.
    TsGrid::SetDataSource(sheetSource_.get());
}

TDataSource* TsDatagrid::BoundSource() const { return link_->DataSource(); }

// While loading, the read is deferred until Loaded.
void TsDatagrid::SetBoundSource(TDataSource* source)
{
    link_->SetDataSource(source);
    if (!loading_)
        ReadFromDataSet();
}

// The lines are always kept. While loading, nothing else happens; otherwise the sheet is rebuilt
// and the record's values are read into it.
void TsDatagrid::SetFielddefs(const QStringList& lines)
{
    fielddefs_ = lines;
    if (loading_)
        return;
    textToSheet();
    ReadFromDataSet();
}

// The name is kept even when nothing loads, so Loaded retries it. Returns false while loading, for
// an empty or unsafe name, and for a file that cannot be found or opened.
bool TsDatagrid::SetGriddefs(const QString& name)
{
    griddefs_ = name;
    if (loading_ || name.isEmpty() || !paths::isSafeFileName(name))
        return false;
    const QString exe = BasisDefs().GetValue(QStringLiteral("ExePath"));
    // ExePath, or the data root when ExePath is empty, is searched before the shipped folder, each
    // under Grids/.
    const QStringList folders{paths::withSlash(paths::fromStored(exe.isEmpty() ? paths::dataRoot() : exe)), paths::shippedDir()};
    const auto file = paths::lookup(folders, QStringLiteral("Grids/") + name);
    if (!file)
        return false;
    QFile f(*file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    SetFielddefs(codec::fromWin1252(f.readAll()).split(QStringLiteral("\r\n")));
    return true;
}

void TsDatagrid::SetFiltered(bool filtered)
{
    filtered_ = filtered;
    sheet_->SetFiltered(filtered);
}

// loading_ is cleared first, so that SetGriddefs and SetFielddefs act instead of only storing.
// Example: a missing grid file leaves SetGriddefs false, and the streamed Fielddefs are applied.
void TsDatagrid::Loaded()
{
    loading_ = false;
    // A grid file that is gone leaves the streamed Fielddefs in place of an empty sheet.
    if (griddefs_.isEmpty() || !SetGriddefs(griddefs_))
        SetFielddefs(fielddefs_);
}

void TsDatagrid::textToSheet()
{
    TMemTable& s = *sheet_;
    s.DisableControls();
    // While the text is loaded, loading_ keeps sheetBeforePost from numbering rows, because their
    // IDs come from the text. The guard restores the flag, the filter and the controls even if
    // loading throws.
    const bool wasLoading = loading_;
    loading_ = true;
    auto restore = qScopeGuard([&] {
        loading_ = wasLoading;
        s.SetFiltered(filtered_);
        s.EnableControls();
    });
    // Afterwards the cursor is on the first row, and the tree shows what the text's collapsed
    // state allows.
    TextToMemTable(s, fielddefs_.join(QStringLiteral("\r\n")));
    // The largest ID of all rows (the tree hides those below collapsed rows): new rows count on from it.
    maxId_ = 0;
    s.SetTreeMode(false);
    for (s.First(); !s.Eof(); s.Next())
        maxId_ = std::max(maxId_, s.FieldByName(QStringLiteral("ID")).AsInteger());
    s.SetTreeMode(true);
    s.First();
    SetSelectedIndex(1);
}

// Nothing is read while the grid is being destroyed, during its own rereads, or without an open
// record.
void TsDatagrid::ReadFromDataSet()
{
    TDataSet* ds = link_->DataSet();
    if (destroying_ || reading_ || !ds || !ds->Active())
        return;
    TMemTable& s = *sheet_;
    // A sheet row being stored changes the record itself; its own post ends first.
    if (editing(&s))
        return;
    // Rows whose Feldname names no field of the record are left alone. Lists such as "A,B" are
    // kept up to date by updateComposites instead.
    forEachRow([&] {
        TField* f = ds->FindField(s.FieldByName(kFeldname).AsString().trimmed());
        if (!f)
            return;
        TField& wert = s.FieldByName(kWert);
        const QString text = f->AsString();
        // Each change is a separate edit and post of the row. forEachRow holds reading_, so
        // sheetBeforePost and BeforeEdit stay out of it.
        const auto store = [&](const QVariant& v) {
            s.Edit();
            wert.SetValue(v);
            s.Post();
        };
        if (f->IsNull() || text.isEmpty()) {
            if (!wert.IsNull())
                store(QVariant());
            return;
        }
        // Example: kind 0 with Wert "1000 Verwaltung" and the field "1000" keeps the text; the
        // field "2000" replaces it with "2000".
        const int kind = sStrToInt(s.FieldByName(QStringLiteral("Button")).AsString());
        // A longer display text (a lookup's "1000 Verwaltung") stays while it begins with the value.
        if (!wert.IsNull() && wert.AsString().startsWith(text) && (kind < 1 || kind > 3))
            return;
        const QString shown = datagridShownValue(kind, listLines(s.FieldByName(QStringLiteral("Liste")).AsString()), text);
        // Writes only on a real change, so an unchanged record posts nothing.
        if (wert.AsString() != shown)
            store(shown);
    });
    // The record may decide what the current row allows.
    applyRowKind();
}

// Every row is visited, with the filter and tree off. The guard then restores the tree, the
// filter, the cursor (found again by ID, unless the sheet was empty), the controls and reading_,
// and repaints, even if body throws.
void TsDatagrid::forEachRow(const std::function<void()>& body)
{
    TMemTable& s = *sheet_;
    reading_ = true;
    const QVariant currentId = s.IsEmpty() ? QVariant() : s.FieldByName(QStringLiteral("ID")).Value();
    s.DisableControls();
    auto restore = qScopeGuard([&] {
        s.SetTreeMode(true);
        s.SetFiltered(filtered_);
        if (currentId.isValid())
            s.Locate(QStringLiteral("ID"), currentId);
        s.EnableControls();
        reading_ = false;
        viewport()->update();
    });
    s.SetFiltered(false);
    s.SetTreeMode(false);
    for (s.First(); !s.Eof(); s.Next())
        body();
}

// Returns false for a null field, a refused float text, or a field that throws. Types not handled
// here store nothing and return true.
bool TsDatagrid::SetFieldFromText(TField* field, const QString& text)
{
    if (!field)
        return false;
    try {
        const TFieldType t = field->DataType();
        // Fixed-size strings are cut to their size (size 3 turns "ABCDE" into "ABC"); memos take
        // the whole text. A boolean is true only for the text "1".
        if (t == ftString || t == ftFixedChar || t == ftWideString || t == ftMemo || t == ftFmtMemo)
            field->SetAsString(field->Size() > 0 && t != ftMemo && t != ftFmtMemo ? text.left(field->Size()) : text);
        else if (isIntegerType(t))
            field->SetAsInteger(sStrToInt(text));
        else if (t == ftBoolean)
            field->SetAsBoolean(text == QLatin1String("1"));
        else if (isFloatType(t)) {
            // An empty text is 0; any other text is a number as typed, or nothing is stored.
            const std::optional<double> number = text.trimmed().isEmpty() ? 0.0 : sTypedNumber(text);
            if (!number)
                return false;
            field->SetAsFloat(*number);
        }
        else if (isDateType(t)) {
            // An empty or unreadable date clears the field instead of failing.
            const QDateTime d = text.isEmpty() ? QDateTime() : sStrToDate(text);
            if (d.isValid())
                field->SetAsDateTime(d);
            else
                field->Clear();
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Nothing is written back while the sheet is filled or reread.
void TsDatagrid::sheetBeforePost()
{
    TMemTable& s = *sheet_;
    if (loading_ || reading_)
        return;
    // A new row only takes the next ID (the previous maximum plus one); it writes nothing to the
    // record.
    if (s.State() == dsInsert) {
        s.FieldByName(QStringLiteral("ID")).SetAsInteger(++maxId_);
        return;
    }
    // OnsFieldUpdate may rewrite the text. The rewritten text is stored in the row as well as in
    // the record.
    TDataSet* ds = link_->DataSet();
    if (s.State() == dsEdit && ds && ds->Active()) {
        QString text = s.FieldByName(kWert).AsString();
        if (OnsFieldUpdate) {
            OnsFieldUpdate(nullptr, s, text);
            s.FieldByName(kWert).SetAsString(text);
        }
        writeFieldValue(s.FieldByName(kFeldname).AsString().trimmed(), text);
    }
}

// List kinds 1 and 2 first turn the text into the line it names. If the field does not exist or
// already holds that value, nothing happens.
void TsDatagrid::writeFieldValue(const QString& fieldName, const QString& text)
{
    // A row whose values are its lines takes the line the text names.
    const QString value = datagridChoiceValue(sStrToInt(sheet_->FieldByName(QStringLiteral("Button")).AsString()),
                                              listLines(sheet_->FieldByName(QStringLiteral("Liste")).AsString()), text);
    TDataSet* ds = link_->DataSet();
    TField* f = ds ? ds->FindField(fieldName) : nullptr;
    if (!f || f->AsString() == value)
        return;
    // A refused text leaves the field as it was and stops the post that wrote it (the sheet row's or the record's):
    // the record stays in edit, the row shows the field's value again and takes the next value typed.
    const auto refuse = [this, ds](const QString& text, const QString& key, const QVariantList& args) {
        // The record stays in edit, so the value can be typed again. Cancelling the sheet row and
        // rereading are queued, so they run only after Abort has ended the current post.
        if (!editing(ds))
            ds->Edit();
        sMessageDlg(QStringLiteral("!"), BasisDefs().GetValue(QStringLiteral("ProgTitle")), text, key, args);
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (editing(sheet_.get()))
                    sheet_->Cancel();
                ReadFromDataSet();
            },
            Qt::QueuedConnection);
        Abort();
    };
    // A number field of a plain value row (no list, no lookup) takes a number only: any other text ("x", "nan",
    // "1e999") is refused with the words a grid cell of the field gives, and the field keeps its value (it is not
    // taken as 0).
    const bool plainValue = sStrToInt(sheet_->FieldByName(QStringLiteral("Button")).AsString()) == 0;
    const QString typed = value.trimmed();
    if (plainValue && (isFloatType(f->DataType()) || isIntegerType(f->DataType())) && !typed.isEmpty() &&
        !sTypedNumber(typed))
        refuse(vamo::data::refusedNumberText(f->DataType(), typed), QString(), {});
    // The record is put into edit before any value is written.
    if (!editing(ds))
        ds->Edit();
    // Example: a date row with a non-date text clears the field rather than being refused; only a
    // float text or a thrown error refuses it.
    if (!SetFieldFromText(f, value))
        refuse(QStringLiteral("Der Wert \"%s\" kann nicht in das Feld \"%s\" übernommen werden."),
               QStringLiteral("sDataGrid_900"), {value, fieldName});
    // Queued, because updateComposites does nothing while the sheet row is still being posted.
    QMetaObject::invokeMethod(this, [this, fieldName] { updateComposites(fieldName); }, Qt::QueuedConnection);
}

// Rows whose Feldname lists two or more fields, including the changed one, show those fields'
// values in brackets. Example: with "PLZ,Ort", a change to PLZ shows "[123][Bonn]".
void TsDatagrid::updateComposites(const QString& fieldName)
{
    TDataSet* ds = link_->DataSet();
    if (destroying_ || !ds || !ds->Active() || editing(sheet_.get()))
        return;
    TMemTable& s = *sheet_;
    forEachRow([&] {
        // A single name is not a composite, so it is skipped.
        const QStringList names = s.FieldByName(kFeldname).AsString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (names.size() < 2 || !names.contains(fieldName, Qt::CaseInsensitive))
            return;
        s.Edit();
        s.FieldByName(kWert).SetAsString(bracketedValues(*ds, names));
        s.Post();
    });
}

// Refits the value column (index 1) to the current row. On an empty sheet, kind, list and mask are
// empty, and the column is editable.
void TsDatagrid::applyRowKind()
{
    if (Columns().size() < 2)
        return;
    TColumnEh& value = Columns()[1];
    TMemTable& s = *sheet_;
    QString kind = s.IsEmpty() ? QString() : s.FieldByName(QStringLiteral("Button")).AsString();
    QString list = s.IsEmpty() ? QString() : s.FieldByName(QStringLiteral("Liste")).AsString();
    if (OnsEditButtonstyle)
        OnsEditButtonstyle(value, kind, list);
    value.KeyList.clear();
    value.EditMask = s.IsEmpty() ? QString() : s.FieldByName(QStringLiteral("Format")).AsString();
    // Only a readonly text starting with J, in either case, locks the cell. The handlers below are
    // consulted only while editing is still allowed, and each may forbid it.
    bool allowed = s.IsEmpty() || !s.FieldByName(QStringLiteral("readonly")).AsString().startsWith(QLatin1Char('J'), Qt::CaseInsensitive);
    if (allowed && OnsEditModify)
        OnsEditModify(*this, 1, allowed, value);
    if (allowed && OnsEditShow)
        OnsEditShow(*this, 1, allowed, value);
    value.ReadOnly = !allowed;
    // Kinds 1 to 3 are lists that open on their own, kind 4 a drop-down without lines, and kind 5
    // an ellipsis button that keeps the lines for lookupButton. Any other kind is a plain cell.
    switch (sStrToInt(kind)) {
    case 1: value.ButtonStyle = QStringLiteral("cbsAuto"); value.PickList = yesNo(); break;
    case 2:
    case 3: value.ButtonStyle = QStringLiteral("cbsAuto"); value.PickList = listLines(list); break;
    case 4: value.ButtonStyle = QStringLiteral("cbsDropDown"); value.PickList.clear(); break;
    case 5: value.ButtonStyle = QStringLiteral("cbsEllipsis"); value.PickList = listLines(list); break;
    default: value.ButtonStyle = QStringLiteral("cbsAuto"); value.PickList.clear(); break;
    }
}

void TsDatagrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base handling comes first, so the row-kind and OnsSelectCell checks see the new current
    // cell.
    TsGrid::currentChanged(current, previous);
    applyRowKind();
    if (OnsSelectCell && current.isValid())
        OnsSelectCell(*this, current.column(), current.row());
    // The caption column is no place to stay: the value beside it is selected.
    if (current.isValid() && current.column() == 0 && model()->columnCount() > 1)
        QMetaObject::invokeMethod(this, [this, row = current.row()] { setCurrentIndex(model()->index(row, 1)); },
                                  Qt::QueuedConnection);
}

// The horizontal scroll is reset after every scroll, which keeps the caption column in view.
void TsDatagrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    TsGrid::scrollTo(index, hint);
    horizontalScrollBar()->setValue(0);
}

// Errors from the lookup are shown as a message and do not leave event().
bool TsDatagrid::event(QEvent* e)
{
    if (e->type() == WM_DATAGRIDBUTTON) {
        try {
            lookupButton();
        } catch (const std::exception& ex) {
            controls::showActionError(ex, QStringLiteral("!"), BasisDefs().GetValue(QStringLiteral("ProgTitle")));
        }
        return true;
    }
    return TsGrid::event(e);
}

// OnsButtonClick always gets the current Wert. The command runs only for an ellipsis column whose
// pick list yields a non-empty Dialog value, and the record is read again afterwards.
void TsDatagrid::lookupButton()
{
    QString text = sheet_->IsEmpty() ? QString() : sheet_->FieldByName(kWert).AsString();
    if (OnsButtonClick)
        OnsButtonClick(nullptr, *sheet_, text);
    const TColumnEh* c = SelectedColumn();
    if (!c || EditStyle(*c).compare(QLatin1String("cbsEllipsis"), Qt::CaseInsensitive) != 0
        || sTextValue(c->PickList.join(QStringLiteral("\r\n")), QStringLiteral("Dialog")).isEmpty())
        return;
    BasisDefs().ExecuteCommand(this, this, link_->DataSet(), 0, QStringLiteral("zqGridBtn.dll"), 1);
    ReadFromDataSet();
}

// Example: Anzeige "Nr,Bereich" with values 12 and Nord gives "[12][Nord]". It is empty when the
// record is closed or Anzeige is blank.
QString TsDatagrid::AnzeigeSuffix() const
{
    const QString anzeige = sheet_->FieldByName(QStringLiteral("Anzeige")).AsString();
    TDataSet* ds = link_->DataSet();
    if (anzeige.trimmed().isEmpty() || !ds || !ds->Active())
        return {};
    return bracketedValues(*ds, anzeige.split(QLatin1Char(','), Qt::SkipEmptyParts));
}

// Other cells keep their shown text, including the suffix.
QString TsDatagrid::FocusedCellText(const QModelIndex& index, const QString& shown) const
{
    // The focused value cell shows the value alone.
    if (gridModel()->Column(index.column()).FieldName != kWert || index.row() != gridModel()->CurrentRow())
        return shown;
    return sheet_->FieldByName(kWert).AsString();
}

// A linear scan over the sheet rows by position, matching Feldname case-insensitively but
// untrimmed. Returns the first match's Wert, or an empty text when no row matches.
QString TsDatagrid::GetFieldValue(const QString& name) const
{
    for (int i = 0; i < sheet_->RecordCount(); ++i) {
        TDataSet::RowScope row(*sheet_, i);
        if (sheet_->FieldByName(kFeldname).AsString().compare(name, Qt::CaseInsensitive) == 0)
            return sheet_->FieldByName(kWert).AsString();
    }
    return {};
}

// The record goes into edit before the defaults are written. A row naming no field of the record
// is skipped, because SetFieldFromText returns false for it.
void TsDatagrid::ApplyDefaults()
{
    TDataSet* ds = link_->DataSet();
    if (!ds || !ds->Active())
        return;
    if (!editing(ds))
        ds->Edit();
    TMemTable& s = *sheet_;
    forEachRow([&] {
        const QString vorgabe = s.FieldByName(QStringLiteral("Vorgabe")).AsString();
        const QString name = s.FieldByName(kFeldname).AsString().trimmed();
        if (!vorgabe.isEmpty() && !name.isEmpty())
            SetFieldFromText(ds->FindField(name), vorgabe);
    });
    ReadFromDataSet();
}

// A pending row is posted first, and every row, including filtered and collapsed ones, is written
// out. Afterwards the cursor is on the first row.
QString TsDatagrid::SheetToText()
{
    TMemTable& s = *sheet_;
    if (editing(&s))
        s.Post();
    s.DisableControls();
    s.SetFiltered(false);
    s.SetTreeMode(false);
    auto restore = qScopeGuard([&] {
        s.SetTreeMode(true);
        s.SetFiltered(filtered_);
        s.First();
        s.EnableControls();
    });
    return codec::fromWin1252(DataSetToFielddefs(s));
}

// The new row gets the current row's parent, or 0 on an empty sheet. Posting it gives it its ID.
void TsDatagrid::AddSibling()
{
    TMemTable& s = *sheet_;
    if (editing(&s))
        s.Post();
    const int parent = s.IsEmpty() ? 0 : s.FieldByName(QStringLiteral("Parent")).AsInteger();
    s.Append();
    s.FieldByName(QStringLiteral("Parent")).SetAsInteger(parent);
    s.Post();
}

// Example: maxId_ 7 and current ID 3 give a new row with ID 8 and parent 3. Its ancestors are
// expanded, and the cursor moves to 8.
void TsDatagrid::AddChild()
{
    TMemTable& s = *sheet_;
    if (s.IsEmpty())
        return;
    if (editing(&s))
        s.Post();
    // The parent's ID is taken before Append moves the cursor to the new row.
    const QVariant id = s.FieldByName(QStringLiteral("ID")).Value();
    s.Append();
    s.FieldByName(QStringLiteral("Parent")).SetAsInteger(id.toInt());
    s.Post();
    // The new row took the next ID on posting; the cursor need not be on it (its parent may be collapsed).
    const QVariant child = maxId_;
    // The parent may have had no children before: expand the new row's ancestors with the whole table in view,
    // then the child shows and becomes the current row.
    s.DisableControls();
    // Tree mode is off, so the new row can be found even under a collapsed parent.
    s.SetTreeMode(false);
    if (s.Locate(QStringLiteral("ID"), child))
        s.TreeExpandParents();
    s.SetTreeMode(true);
    s.EnableControls();
    s.Locate(QStringLiteral("ID"), child);
}

namespace {

// Connects a form's handler named in a mask to the grid's event member; a handler of another type is refused (the
// form builder reports it).
template <class Handler>
forms::PropertyInfo::EventBinder handlerBinder(Handler TsDatagrid::*member)
{
    // The pointer form of any_cast gives null for any other type, so such a handler is refused
    // with false.
    return [member](QObject* component, const std::any& handler) {
        auto* grid = qobject_cast<TsDatagrid*>(component);
        const Handler* fn = std::any_cast<Handler>(&handler);
        if (!grid || !fn)
            return false;
        grid->*member = *fn;
        return true;
    };
}

} // namespace

// Lets a form description create and configure the grid. A grid is created in loading state, so
// streamed properties are only stored until the loaded step calls Loaded, which applies Griddefs
// or Fielddefs and reads the record.
void registerDatagridClass(forms::ComponentRegistry& r)
{
    using namespace forms;
    ClassInfo c;
    c.name = QStringLiteral("TsDatagrid");
    c.baseName = QStringLiteral("TWinControl");
    c.visual = true;
    // The parent is cast to a widget, so a parent that is not a widget gives a grid without a
    // parent.
    c.create = [](QObject* parent) -> QObject* {
        auto* g = new TsDatagrid(qobject_cast<QWidget*>(parent));
        g->SetLoading(true);
        g->resize(320, 120);
        return g;
    };
    const auto grid = [](QObject* o) { return qobject_cast<TsDatagrid*>(o); };
    c.properties = {
        referenceProperty(QStringLiteral("DataSource")).onReference([grid](QObject* o, QObject* target) {
            if (auto* g = grid(o))
                g->SetBoundSource(qobject_cast<TDataSource*>(target));
        }),
        stringProperty(QStringLiteral("Griddefs")).setter([grid](QObject* o, const StreamValue& v) {
            if (auto* g = grid(o))
                g->SetGriddefs(v.is(StreamValue::String) ? v.toString() : QString());
        }),
        boolProperty(QStringLiteral("Filtered"), false).setter([grid](QObject* o, const StreamValue& v) {
            if (auto* g = grid(o))
                g->SetFiltered(v.toBool().value_or(false));
        }),
        stringListProperty(QStringLiteral("Fielddefs.Strings")).setter([grid](QObject* o, const StreamValue& v) {
            if (auto* g = grid(o))
                g->SetFielddefs(v.toStringList());
        }),
        stringProperty(QStringLiteral("Auswahl")).setter([grid](QObject* o, const StreamValue& v) {
            if (auto* g = grid(o))
                g->Auswahl = v.is(StreamValue::String) ? v.toString() : QString();
        }),
        boolProperty(QStringLiteral("Designer"), true).setter([grid](QObject* o, const StreamValue& v) {
            if (auto* g = grid(o))
                g->Designer = v.toBool().value_or(true);
        }),
        eventProperty(QStringLiteral("OnsPicklist"), handlerBinder(&TsDatagrid::OnsPicklist)),
        eventProperty(QStringLiteral("OnsButtonClick"), handlerBinder(&TsDatagrid::OnsButtonClick)),
        eventProperty(QStringLiteral("OnsFieldUpdate"), handlerBinder(&TsDatagrid::OnsFieldUpdate)),
        eventProperty(QStringLiteral("OnsDrawCell")), // stored, never fired
        eventProperty(QStringLiteral("OnsEditShow"), handlerBinder(&TsDatagrid::OnsEditShow)),
        eventProperty(QStringLiteral("OnsEditModify"), handlerBinder(&TsDatagrid::OnsEditModify)),
        eventProperty(QStringLiteral("OnsSelectCell"), handlerBinder(&TsDatagrid::OnsSelectCell)),
        eventProperty(QStringLiteral("OnsEditButtonstyle"), handlerBinder(&TsDatagrid::OnsEditButtonstyle)),
        eventProperty(QStringLiteral("OnDataChange"), handlerBinder(&TsDatagrid::OnDataChange)),
    };
    // TabStop defaults to true.
    c.defaults = {{QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    // Runs after all properties are set; see Loaded.
    c.loaded = [grid](QObject* o) {
        if (auto* g = grid(o))
            g->Loaded();
    };
    r.add(std::move(c));
}

} // namespace vamo::grid
