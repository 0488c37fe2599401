/*
 * Runs the allocation definition form over K_VERRECH rows of kind R. A definition holds a
 * distribution kind and a pricing code, a property sheet of prices (GR_Preis for fixed values,
 * GR_Detail for activities) and, for fixed values, a grid of receiving accounts. Scrolling calls
 * RecordDisplay, which aligns the lists, page and sheet with the stored codes and loads the
 * receivers into TA_Verteil, with a snapshot copy in TA_CpyVerteil. Edits in sheets, lists or
 * receivers put the definition into edit through editDefinition, while activity prices edited in
 * the sheet wait in pending_. On a post, beforePost writes codes and sheet values into the record
 * and checks the receivers, then updates K_LEISTUNG prices and writes the receivers against the
 * snapshot in the row save's transaction; afterPost commits and reloads. The flags displaying_,
 * building_ and rowsQuiet_ keep display, rebuilds and row loads from setting off edits.
 */
#include "allocation/definitions/TFVerrechnung.h"

#include "framework/table/FormWrite.h"

#include "allocation/definitions/DefinitionActions.h"
#include "allocation/definitions/DefinitionSave.h"
#include "allocation/definitions/ReceiverCheck.h"
#include "allocation/definitions/SheetGrid.h"
#include "allocation/selection/SelectionText.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/FieldValues.h"
#include "framework/data/MemTable.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/TsDatabase.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/GridModel.h"
#include "framework/grid/TsDatagrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/datamodule/VamoColors.h"
#include "shell/ktools/GridButton.h"
#include "shell/ktools/MasterLookups.h"

#include <QCloseEvent>
#include <cmath>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>

namespace vamo::allocation {

namespace {

// A closed table counts as not editing, so handlers that fire after a close do nothing.
bool chargeEditing(const TDataSet& ds) { return ds.Active() && (ds.State() == dsEdit || ds.State() == dsInsert); }

// Untrimmed text; empty for a closed table, an unknown field or a null value.
QString fieldText(const TDataSet& ds, const QString& name)
{
    const TField* f = ds.Active() ? ds.FindField(name) : nullptr;
    return f && !f->IsNull() ? f->AsString() : QString();
}

// The code of a drop-down list: the first character of the chosen line, of the line that begins with the stored
// value, or of the first line.
QChar listCode(const TsEdit& edit, const QString& stored)
{
    const QStringList& items = edit.Items();
    if (!stored.trimmed().isEmpty())
        for (const QString& item : items)
            if (item.startsWith(stored.trimmed()))
                return item.at(0);
    return items.isEmpty() || items.front().isEmpty() ? QChar() : items.front().at(0);
}

// A typed or chosen line gives its first character (a line beginning with F gives F); an empty
// edit falls back to the first list line's code.
QChar chosenCode(const TsEdit& edit)
{
    const QString text = edit.Text().trimmed();
    return text.isEmpty() ? listCode(edit, QString()) : text.at(0);
}

bool isColumn(const grid::TColumnEh& column, const char* name)
{
    return column.FieldName.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// A sheet's cells in the edit colour, its captions and read-only rows in the disabled one.
void colourSheet(grid::TsDatagrid& grid)
{
    // The new handler calls the model's earlier background handler first, so its colour stays on
    // editable cells; read-only cells are always overwritten.
    grid::TsGridModel& model = *grid.gridModel();
    model.OnCellBackground = [&grid, own = model.OnCellBackground](const grid::TColumnEh& column, QColor& background) {
        if (own)
            own(column, background);
        const datamodule::TVamoColors& colors = datamodule::DM_Vamo().Colors();
        TMemTable& sheet = *grid.Sheet();
        // Every column but Wert is read-only, and Wert is read-only too on a row whose readonly
        // column begins with J.
        const bool readOnly = !isColumn(column, "Wert") ||
                              (!sheet.IsEmpty() && sheet.FieldByName(QStringLiteral("readonly")).AsString().trimmed().startsWith(
                                                       QLatin1Char('J'), Qt::CaseInsensitive));
        if (readOnly)
            background = datamodule::ColorOf(colors.EditDisabled);
        else if (!background.isValid())
            background = datamodule::ColorOf(colors.EditEnabled);
    };
}

// The shown and the snapshot receiver tables get the same columns, so rows copy into both field by
// field.
void defineDistributionFields(TMemTable& t)
{
    t.Close();
    t.FieldDefs().Clear();
    t.FieldDefs().Add(QStringLiteral("VERTEILNR"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("POSNR"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("KTNR"), ftString, 12);
    t.FieldDefs().Add(QStringLiteral("PLANWERT"), ftFloat);
    t.FieldDefs().Add(QStringLiteral("ISTWERT"), ftFloat);
    t.FieldDefs().Add(QStringLiteral("KTNRBEZ"), ftString, 60); // shown from the account, never stored
    t.CreateTable();
    t.Open();
}

} // namespace

TFVerrechnung::TFVerrechnung(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

// The save is dropped before an open edit is cancelled, so nothing commits on close; AfterCancel
// is cleared first, so the cancel does not redisplay a form being destroyed.
TFVerrechnung::~TFVerrechnung()
{
    dropSave();
    if (TA_Verrech) {
        TA_Verrech->AfterScroll = nullptr;
        TA_Verrech->AfterCancel = nullptr;
        TA_Verrech->BeforePost = nullptr;
        TA_Verrech->AfterPost = nullptr;
        TA_Verrech->OnPostError = nullptr;
        if (chargeEditing(*TA_Verrech))
            controls::runGuarded([this] { TA_Verrech->Cancel(); });
    }
    for (grid::TsDatagrid* g : {GR_Detail, GR_Preis})
        if (g)
            g->Sheet()->AfterPost = nullptr;
    for (TDataSource* watch : sheetWatches_)
        watch->OnDataChange = nullptr;
    if (DS_Verteil)
        DS_Verteil->OnDataChange = nullptr;
    if (TA_Verteil)
        TA_Verteil->BeforePost = nullptr;
}

void TFVerrechnung::bindFields(forms::ComponentBinder& b)
{
    b.bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(ED_Verrechnr, QStringLiteral("ED_Verrechnr"))
        .bind(ED_bezeich, QStringLiteral("ED_bezeich"))
        .bind(ED_KZVERTEIL, QStringLiteral("ED_KZVERTEIL"))
        .bind(ED_kzpreise, QStringLiteral("ED_kzpreise"))
        .bind(PC_Mengen, QStringLiteral("PC_Mengen"))
        .bind(TS_Festwerte, QStringLiteral("TS_Festwerte"))
        .bind(TS_Leistung, QStringLiteral("TS_Leistung"))
        .bind(GR_Festwerte, QStringLiteral("GR_Festwerte"))
        .bind(GR_Preis, QStringLiteral("GR_Preis"))
        .bind(GR_Detail, QStringLiteral("GR_Detail"))
        .bind(StatusBar1, QStringLiteral("StatusBar1"))
        .bind(TA_Verrech, QStringLiteral("TA_Verrech"))
        .bind(DS_Verrech, QStringLiteral("DS_Verrech"))
        .bind(TA_Verteil, QStringLiteral("TA_Verteil"))
        .bind(DS_Verteil, QStringLiteral("DS_Verteil"))
        .bind(TA_CpyVerteil, QStringLiteral("TA_CpyVerteil"));
}

void TFVerrechnung::FormCreate()
{
    PC_Mengen->setCurrentIndex(0);
    setupDefinitionTable(*TA_Verrech, QLatin1Char('R'), false);
    // A save refused over a definition another program stored shows that one: its name, its sheet, its rows.
    save_ = definitionSave(*TA_Verrech, [this] {
        loadedOnce_ = false;
        RecordDisplay();
    });
    defineDistributionFields(*TA_Verteil);
    defineDistributionFields(*TA_CpyVerteil);
    ReturnValue.clear();
    // Each sheet reports posts to sheetChanged, passes its keys through eventFilter for Tab,
    // watches its Wert column and gets the edit colours.
    for (grid::TsDatagrid* g : {GR_Detail, GR_Preis}) {
        g->Designer = false;
        g->Sheet()->AfterPost = [this, g](TDataSet&) { sheetChanged(*g); };
        g->installEventFilter(this);
        watchSheetValues(*g);
        colourSheet(*g);
    }
    // Changing either list shows the fixed-value page for kind F, the activity page otherwise, and
    // rebuilds the sheet from the new codes.
    for (TsEdit* list : {ED_KZVERTEIL, ED_kzpreise})
        list->OnComboChange = [this](TsCustomEdit*) {
            controls::runGuarded([this] {
                PC_Mengen->setCurrentWidget(chosenKind() == QLatin1Char('F') ? TS_Festwerte : TS_Leistung);
                BuildPriceProperties();
            });
        };
    // The receiving account's description beside its number.
    GR_Festwerte->gridModel()->OnCellText = [this](const grid::TColumnEh& column, QString& text, QColor&) {
        // The description is looked up from the receiver table's KTNR each time the cell is
        // painted, so it is never stored.
        if (isColumn(column, "ktnrbez") && TA_Verteil->Active() && !TA_Verteil->IsEmpty())
            text = ktools::LookupKeyColumn(*BasisDefs().Database, *TA_Verteil, QStringLiteral("KTNR"), QStringLiteral("BEZEICH1"));
    };
    // The description, read-only, in the disabled colour.
    GR_Festwerte->gridModel()->OnCellBackground = [](const grid::TColumnEh& column, QColor& background) {
        if (isColumn(column, "ktnrbez"))
            background = datamodule::ColorOf(datamodule::DM_Vamo().Colors().EditDisabled);
    };
    GR_Festwerte->installEventFilter(this);
    // Posting or deleting a receiver edits the definition, except while rows are loaded or written
    // (rowsQuiet_).
    TA_Verteil->AfterPost = [this](TDataSet&) {
        if (!rowsQuiet_)
            editDefinition();
    };
    TA_Verteil->AfterDelete = TA_Verteil->AfterPost;
    // A receiving account must exist; it is stored as checked.
    TA_Verteil->BeforePost = [this](TDataSet&) {
        if (rowsQuiet_)
            return;
        // An empty account passes; otherwise the key checkedReceiver gives back is written only
        // when it differs from the typed one.
        const QString ktnr = fieldText(*TA_Verteil, QStringLiteral("KTNR")).trimmed();
        if (ktnr.isEmpty())
            return;
        const QString key = checkedReceiver(ktnr);
        if (TField& f = TA_Verteil->FieldByName(QStringLiteral("KTNR")); f.AsString() != key)
            f.SetAsString(key);
    };
    // A receiver's account or value taken into a row changes the definition at once.
    DS_Verteil->OnDataChange = [this](TDataSource&, TField* field) {
        // Only a change naming a field edits the definition; a null field does nothing.
        if (field && !rowsQuiet_)
            editDefinition();
    };

    TA_Verrech->AfterScroll = [this](TDataSet&) { RecordDisplay(); };
    // A cancel also discards pending prices and the open save, so the next display shows stored
    // prices and receivers.
    TA_Verrech->AfterCancel = [this](TDataSet&) {
        pending_.clear();
        dropSave();
        loadedOnce_ = false; // the receivers as stored again
        RecordDisplay();
    };
    TA_Verrech->BeforePost = [this](TDataSet&) { beforePost(); };
    TA_Verrech->AfterPost = [this](TDataSet&) { afterPost(); };
    // A definition whose own statement fails is saved with none of its prices and receivers.
    TA_Verrech->OnPostError = [this](TDataSet&, EDatabaseError&, TDataAction&) { dropSave(); };
    pNavBar1->OnButtonClick = [this](QObject* sender, bool& ok) { navBarClick(sender, ok); };
    addSaveShortcut(*this, *pNavBar1, *TA_Verrech);
}

// The start key ktnr is kept for the activity query; a start number locates its definition, and
// RecordDisplay runs once explicitly, as no scroll may have happened.
void TFVerrechnung::FormInit()
{
    TsForm::FormInit();
    startKtnr_ = sTextValue(StartValue, QStringLiteral("ktnr")).trimmed();
    if (!TA_Verrech->Active())
        TA_Verrech->Open();
    const QString number = startNumber(StartValue);
    if (!number.isEmpty())
        TA_Verrech->Locate(QStringLiteral("VERRECHNR"), number);
    RecordDisplay();
}

// While the definition is edited the lists hold the operator's choice; else the stored codes count (a list may
// still show the definition shown before when a typed number located another one).
QChar TFVerrechnung::chosenKind() const
{
    return chargeEditing(*TA_Verrech) ? chosenCode(*ED_KZVERTEIL)
                                      : listCode(*ED_KZVERTEIL, fieldText(*TA_Verrech, QStringLiteral("KZVERTEIL")));
}

QChar TFVerrechnung::chosenPricing() const
{
    return chargeEditing(*TA_Verrech) ? chosenCode(*ED_kzpreise)
                                      : listCode(*ED_kzpreise, fieldText(*TA_Verrech, QStringLiteral("KZPREISE")));
}

void TFVerrechnung::RecordDisplay()
{
    // displaying_ blocks re-entry from handlers the display itself sets off (list DataChange,
    // sheet rebuilds); the guard clears it on every exit.
    if (displaying_ || !TA_Verrech->Active())
        return;
    displaying_ = true;
    auto done = qScopeGuard([this] { displaying_ = false; });
    // The lists show the stored codes before the page and the sheet follow them.
    for (TsEdit* list : {ED_KZVERTEIL, ED_kzpreise})
        list->DataChange();
    // Pending prices belong to an edit; in browse mode they are discarded so the sheet shows the
    // stored prices.
    if (!chargeEditing(*TA_Verrech))
        pending_.clear();
    PC_Mengen->setCurrentWidget(chosenKind() == QLatin1Char('F') ? TS_Festwerte : TS_Leistung);
    BuildPriceProperties();
    const QString number = definitionNumber(*TA_Verrech);
    // Receivers reload only for another definition or after loadedOnce_ was reset (cancel, refused
    // save), so unsaved receiver edits survive a redisplay of the same record.
    if (!loadedOnce_ || number != loadedNumber_)
        loadDistributionRows();
    showDefinitionAudit(*StatusBar1, *TA_Verrech);
}

// Fills both receiver tables with the same K_VERTEIL rows in POSNR order; the copy is the snapshot
// the next save writes against, and rowsQuiet_ keeps the appends from editing the definition or
// checking accounts.
void TFVerrechnung::loadDistributionRows()
{
    loadedOnce_ = true;
    loadedNumber_ = definitionNumber(*TA_Verrech);
    rowsQuiet_ = true;
    auto restore = qScopeGuard([this] { rowsQuiet_ = false; });
    for (TMemTable* t : {TA_Verteil, TA_CpyVerteil})
        t->EmptyTable();
    const int verteilnr = fieldText(*TA_Verrech, QStringLiteral("VERTEILNR")).toInt();
    // An empty table or a definition without a positive VERTEILNR leaves both tables empty.
    if (TA_Verrech->IsEmpty() || verteilnr <= 0)
        return;
    TsDatabase& db = *BasisDefs().Database;
    TsTransaction tr(db);
    TsStatement st(db, QStringLiteral("select * from k_verteil where verteilnr = :verteilnr order by posnr"));
    st.SetParam(QStringLiteral("verteilnr"), verteilnr);
    st.Execute(tr);
    while (st.Next())
        for (TMemTable* t : {TA_Verteil, TA_CpyVerteil}) {
            t->Append();
            // KTNRBEZ is not copied; the grid looks it up from the account.
            for (const char* name : {"VERTEILNR", "POSNR", "KTNR", "PLANWERT", "ISTWERT"})
                t->FieldByName(QLatin1String(name)).SetValue(st.Value(QLatin1String(name)));
            t->Post();
        }
    for (TMemTable* t : {TA_Verteil, TA_CpyVerteil})
        t->First();
}

// Lists the activities booked on the start account (k_mengen.ktnr) with their prices, and whether
// each lies in the definition's activity selection REFLEISTNR. Prices edited but not yet saved
// replace the stored ones, so a rebuild keeps them on the sheet.
std::vector<OfferedActivity> TFVerrechnung::offeredActivities()
{
    std::vector<OfferedActivity> out;
    TsDatabase& db = *BasisDefs().Database;
    TsTransaction tr(db);
    TsStatement st(db, QStringLiteral(
        " select a.leistnr,b.bezeich,b.einheit,b.preisistvar,b.preisistfix,  b.preisplanvar,b.preisplanfix,"
        "b.preisaplanvar,b.preisaplanfix,c.rok  from k_mengen a  left outer join k_leistung b on (a.leistnr = b.leistnr)"
        "  left outer join BRQ_VAMO_KOARTNR_INREF(a.leistnr,:refleistnr,:kz) c on (1=1) where a.ktnr = :Ktnr "
        " group by a.leistnr,b.bezeich,b.einheit,b.preisistvar,b.preisistfix, b.preisplanvar,b.preisplanfix,"
        "b.preisaplanvar,b.preisaplanfix,c.rok  order by a.leistnr "));
    st.SetParam(QStringLiteral("refleistnr"), fieldText(*TA_Verrech, QStringLiteral("REFLEISTNR")));
    st.SetParam(QStringLiteral("kz"), QStringLiteral("J"));
    st.SetParam(QStringLiteral("Ktnr"), startKtnr_);
    st.Execute(tr);
    while (st.Next()) {
        OfferedActivity a;
        a.leistnr = st.Value(QStringLiteral("LEISTNR")).toInt();
        a.bezeich = st.Value(QStringLiteral("BEZEICH")).toString().trimmed();
        // pending_ is keyed by activity number and price column.
        for (const QString& column : priceColumns()) {
            const auto edited = pending_.find({a.leistnr, column});
            a.prices.insert(column, edited != pending_.end() ? sheetPrice(edited->second)
                                                             : st.Value(column.toUpper()).toDouble());
        }
        // An activity is in the selection when ROK begins with 1.
        a.inSelection = st.Value(QStringLiteral("ROK")).toString().trimmed().startsWith(QLatin1Char('1'));
        out.push_back(a);
    }
    return out;
}

// Rebuilds the shown sheet from the current codes and the record's values; building_ blocks
// re-entry and keeps the sheet's own load from editing the definition.
void TFVerrechnung::BuildPriceProperties()
{
    if (building_ || !TA_Verrech->Active())
        return;
    building_ = true;
    auto done = qScopeGuard([this] { building_ = false; });
    const QChar kind = chosenKind();
    const QChar pricing = chosenPricing();
    DefinitionValues values;
    for (const QString& column : priceColumns()) {
        const TField* f = TA_Verrech->FindField(column);
        // A null price gives an empty text, any other its float text.
        values.insert(column, f && !f->IsNull() ? data::floatText(f->AsFloat()) : QString());
    }
    values.insert(QStringLiteral("kzlartpreise"), fieldText(*TA_Verrech, QStringLiteral("KZLARTPREISE")));
    values.insert(QStringLiteral("kznurpreise"), fieldText(*TA_Verrech, QStringLiteral("KZNURPREISE")));
    const bool fixed = kind == QLatin1Char('F');
    // A fixed-value sheet or an empty table needs no activities, so the query is skipped.
    const std::vector<OfferedActivity> activities =
        fixed || TA_Verrech->IsEmpty() ? std::vector<OfferedActivity>() : offeredActivities();
    const std::vector<PriceSheetRow> rows = allocation::BuildPriceProperties(kind, pricing, values, activities);
    loadSheet(fixed ? *GR_Preis : *GR_Detail, rows);
    // With pricing code 3 the fixed-value sheet is disabled.
    if (fixed)
        GR_Preis->setEnabled(pricing != QLatin1Char('3'));
}

void TFVerrechnung::watchSheetValues(grid::TsDatagrid& grid)
{
    // A value taken into the sheet counts at once, not only when another row is chosen: the definition is
    // changed, and the row is posted as soon as its editor is done (a one-row sheet has no other row).
    auto* watch = new TDataSource(this);
    // The watches are kept so the destructor can unhook them.
    sheetWatches_.push_back(watch);
    watch->SetDataSet(grid.Sheet());
    watch->OnDataChange = [this, g = &grid](TDataSource&, TField* field) {
        // Only changes of Wert count; changes made while the sheet is built or displayed are the
        // load's own.
        if (!field || field->FieldName().compare(QLatin1String("Wert"), Qt::CaseInsensitive) != 0 || building_ ||
            displaying_)
            return;
        editDefinition();
        // The post is queued to run once the editor's own handling is over, and it is skipped if a
        // rebuild started meanwhile or the row is no longer in edit.
        QMetaObject::invokeMethod(
            this,
            [this, g] {
                TMemTable& s = *g->Sheet();
                if (!building_ && s.Active() && (s.State() == dsEdit || s.State() == dsInsert))
                    controls::runGuarded([&s] { s.Post(); });
            },
            Qt::QueuedConnection);
    };
}

// The lower-case column names of K_LEISTUNG from the database's system table, read once and kept;
// leistnr is removed so it never passes as a price column. An empty result is queried again on the
// next call.
QStringList TFVerrechnung::activityColumns()
{
    if (activityColumns_.isEmpty()) {
        TsDatabase& db = *BasisDefs().Database;
        TsTransaction tr(db);
        TsStatement st(db, QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                                          "where rdb$relation_name = 'K_LEISTUNG'"));
        st.Execute(tr);
        while (st.Next())
            activityColumns_ << st.Value(0).toString().trimmed().toLower();
        activityColumns_.removeAll(QStringLiteral("leistnr"));
    }
    return activityColumns_;
}

// Writes the sheet back: definition columns into the record, activity prices into pending_ and a
// new activity selection into REFLEISTNR. It reads the stored codes, not the lists, so beforePost
// sets those first. Every check throws or aborts before any field is changed, so a refused value
// leaves the record as it was.
void TFVerrechnung::WritePriceProperties()
{
    const QString storedKind = fieldText(*TA_Verrech, QStringLiteral("KZVERTEIL")).trimmed();
    const QString storedPricing = fieldText(*TA_Verrech, QStringLiteral("KZPREISE")).trimmed();
    const QChar kind = storedKind.isEmpty() ? QChar() : storedKind.at(0);
    const QChar pricing = storedPricing.isEmpty() ? QChar() : storedPricing.at(0);
    // The sheet read is the one the stored kind shows: GR_Preis for F, GR_Detail otherwise.
    const PriceWrite w = allocation::WritePriceProperties(
        kind, pricing, sheetRows(kind == QLatin1Char('F') ? *GR_Preis : *GR_Detail),
        fieldText(*TA_Verrech, QStringLiteral("REFLEISTNR")));
    // A price column must be one of the activity table's own (the sheet can be edited in the designer).
    for (const ActivityPriceEdit& p : w.prices)
        if (!activityColumns().contains(p.column))
            throw EVamo(QStringLiteral("Unbekannte Spalte %1 der Tabelle K_LEISTUNG").arg(p.column));
    // A price the sheet holds that is no number is refused, as a number cell refuses it, and nothing is written.
    const auto refuse = [this](const QString& text) {
        // refusedPriceText gives the message for a text that is no number and is empty otherwise;
        // Abort stops the write after the message.
        if (const QString said = refusedPriceText(text); !said.isEmpty()) {
            sMessageDlg(QStringLiteral("!"), BasisDefs().GetValue(QStringLiteral("ProgTitle")), said, QString(), {});
            Abort();
        }
    };
    for (const auto& [column, value] : w.definition)
        if (priceColumns().contains(column))
            refuse(value);
    for (const ActivityPriceEdit& p : w.prices)
        refuse(p.value);
    // The definition goes into edit only for a value that differs from the stored one (a sheet read back after a
    // save changes nothing).
    std::vector<std::pair<TField*, QString>> changed;
    // Prices compare as numbers within 1e-9: a stored 12.5 against a sheet text that sheetPrice
    // reads as 12.5 counts as unchanged.
    for (const auto& [column, value] : w.definition)
        if (TField* f = TA_Verrech->FindField(column);
            f && f->AsString() != value &&
            !(priceColumns().contains(column) && !f->IsNull() && !value.trimmed().isEmpty() &&
              std::abs(f->AsFloat() - sheetPrice(value)) < 1e-9))
            changed.emplace_back(f, value);
    // A new selection counts only when the sheet sets one and it differs from REFLEISTNR.
    const bool newList = w.setsActivities && fieldText(*TA_Verrech, QStringLiteral("REFLEISTNR")) != w.activityList;
    // The activity prices the save writes: those that differ from the stored ones.
    std::map<std::pair<int, QString>, QString> prices = pending_;
    for (const ActivityPriceEdit& p : w.prices) {
        if (std::abs(storedPrice(p.leistnr, p.column) - sheetPrice(p.value)) < 1e-9)
            prices.erase({p.leistnr, p.column});
        else
            prices[{p.leistnr, p.column}] = p.value;
    }
    // Only a changed map puts the record into edit, so reading back an unchanged sheet leaves
    // browse mode alone.
    const bool newPrices = prices != pending_;
    if (!chargeEditing(*TA_Verrech) && (!changed.empty() || newList || newPrices))
        TA_Verrech->Edit();
    for (const auto& [f, value] : changed)
        grid::TsDatagrid::SetFieldFromText(f, value);
    if (newList) {
        TA_Verrech->FieldByName(QStringLiteral("REFLEISTNR")).SetAsString(w.activityList);
        // The list keeps its whole items only: the operator is told which ones it still holds.
        if (w.activityListCut)
            sMessageDlg(QStringLiteral("!O"), windowTitle(),
                        QStringLiteral("Die Selektion ist länger als %s Zeichen und wurde nach dem letzten "
                                       "vollständigen Eintrag gekürzt:\n%s"),
                        QString(), {QString::number(kSelectionMaxLength), w.activityList});
    }
    pending_ = prices;
}

// Gives 0 when LEISTNR has no row or the value is null, as a null QVariant converts to 0.
double TFVerrechnung::storedPrice(int leistnr, const QString& column)
{
    const std::optional<datamodule::SqlRow> row = datamodule::selectFirst(
        *BasisDefs().Database, QStringLiteral("select ") + column.toUpper() + QStringLiteral(" from K_LEISTUNG where LEISTNR = :L"),
        {{QStringLiteral("L"), leistnr}});
    return row ? row->values.value(0).toDouble() : 0;
}

// Puts the definition into edit on an operator's change: not during display or rebuild, not for a
// closed or empty table, and not when already editing.
void TFVerrechnung::editDefinition()
{
    if (!displaying_ && !building_ && TA_Verrech->Active() && !TA_Verrech->IsEmpty() && !chargeEditing(*TA_Verrech))
        TA_Verrech->Edit();
}

// After a sheet row posts, the definition edits; on the activity sheet a change to kzlartpreise or
// to an activity's row is also written back and the sheet rebuilt from it.
void TFVerrechnung::sheetChanged(grid::TsDatagrid& grid)
{
    if (building_ || displaying_)
        return;
    editDefinition();
    if (&grid != GR_Detail)
        return;
    TMemTable& s = *grid.Sheet();
    const QString field = s.FieldByName(QStringLiteral("Feldname")).AsString().trimmed();
    if (field.compare(QLatin1String("k_verrech.kzlartpreise"), Qt::CaseInsensitive) != 0 && !activityOfField(field))
        return;
    // The sheet is rebuilt once its own post is over; the changed row stays current.
    const int id = s.FieldByName(QStringLiteral("ID")).AsInteger();
    // Queued so the rebuild does not replace the sheet's table while its post is still running;
    // the changed row is found again by its ID.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            controls::runGuarded([this, id] {
                WritePriceProperties();
                BuildPriceProperties();
                GR_Detail->Sheet()->Locate(QStringLiteral("ID"), id);
                GR_Detail->setFocus();
            });
        },
        Qt::QueuedConnection);
}

// The VERTEILNR whose receivers the save writes: only a stored kind F has any, and a negative
// number gives 0.
int TFVerrechnung::savedReceiversOf() const
{
    if (fieldText(*TA_Verrech, QStringLiteral("KZVERTEIL")).trimmed() != QLatin1String("F"))
        return 0;
    return std::max(fieldText(*TA_Verrech, QStringLiteral("VERTEILNR")).toInt(), 0);
}

void TFVerrechnung::checkReceivers()
{
    // A receiver that cannot be posted (its account unknown) keeps the definition from being saved.
    TA_Verteil->CheckBrowseMode();
    // A receiver still in edit after CheckBrowseMode failed to post, so the save stops.
    if (chargeEditing(*TA_Verteil))
        Abort();
    QStringList keys;
    rowsQuiet_ = true;
    auto restore = qScopeGuard([this] { rowsQuiet_ = false; });
    // The walk over the receivers runs quietly and restores the current row afterwards; a RecNo of
    // 0 or less leaves nothing to restore.
    const int current = TA_Verteil->RecNo();
    for (TA_Verteil->First(); !TA_Verteil->Eof(); TA_Verteil->Next())
        keys << fieldText(*TA_Verteil, QStringLiteral("KTNR"));
    if (current > 0)
        TA_Verteil->SetRecNo(current);
    checkReceiversOnce(keys);
}

// The order matters: the lists' codes go into the record first because WritePriceProperties reads
// the stored codes; prices and receivers are checked before any transaction opens; then the save
// begins, prices and receivers are written in its transaction, and Attach ties it to the record's
// own post.
void TFVerrechnung::beforePost()
{
    // A save left over from an earlier failed attempt is dropped before a new one begins.
    dropSave();
    for (const auto& [edit, column] : {std::pair{ED_KZVERTEIL, "KZVERTEIL"}, std::pair{ED_kzpreise, "KZPREISE"}}) {
        const QString code = QString(chosenCode(*edit));
        TField& f = TA_Verrech->FieldByName(QLatin1String(column));
        if (f.AsString().trimmed() != code)
            f.SetAsString(code);
    }
    WritePriceProperties();
    const int verteilnr = savedReceiversOf();
    if (verteilnr > 0)
        checkReceivers();
    // The definition, its activity prices and its receivers are written in one transaction: all stand or fall
    // together. A failure ends it at once (no write transaction stays open holding rows of K_LEISTUNG). Two
    // operators may edit one definition at a time (it takes no record lock): a save over a definition stored
    // since it was read is refused, and everything of it is read again.
    save_->Begin();
    try {
        // Each pending price is one update in the save's transaction; any error drops the save and
        // rethrows, failing the post.
        for (const auto& [key, value] : pending_) {
            TsStatement st(*TA_Verrech->GetDatabase(), QStringLiteral("update K_LEISTUNG set ") + key.second.toUpper() +
                                                           QStringLiteral(" = :WERT where LEISTNR = :LEISTNR"));
            st.SetParam(QStringLiteral("WERT"), sheetPrice(value));
            st.SetParam(QStringLiteral("LEISTNR"), key.first);
            st.Execute(save_->transaction());
        }
    } catch (...) {
        dropSave();
        throw;
    }
    if (verteilnr > 0) {
        // Receivers added or removed on the fixed-value page insert or delete rows of the definition.
        const int shown = TA_Verteil->Active() ? TA_Verteil->RecordCount() : 0;
        const int stored = TA_CpyVerteil->Active() ? TA_CpyVerteil->RecordCount() : 0;
        // Three shown rows against two stored need the insert right, fewer than stored need the
        // delete right; equal counts (rows only changed) need neither.
        const data::WriteKind rowsKind = shown > stored ? data::WriteKind::Insert : data::WriteKind::Delete;
        if (shown != stored && !table::formAllowsWrite(this, rowsKind)) {
            dropSave();
            data::refuseWrite(this, rowsKind);
        }
        rowsQuiet_ = true; // the save numbers the rows: no change of the definition
        auto restore = qScopeGuard([this] { rowsQuiet_ = false; });
        try {
            datamodule::DM_Vamo().WriteDistributionTable(save_->transaction(), verteilnr, *TA_CpyVerteil, *TA_Verteil);
        } catch (const std::exception& e) {
            // Nothing of the save is stored: the definition stays in edit with what was typed.
            dropSave();
            tellRowsNotSaved(e);
            Abort();
        }
    }
    save_->Attach();
}

// A failed Commit returns at once: the audit, pending prices and receiver snapshot stay as they
// were.
void TFVerrechnung::afterPost()
{
    if (save_ && !save_->Commit())
        return;
    // The bar shows the stored definition's change: its time and operator.
    showDefinitionAudit(*StatusBar1, *TA_Verrech);
    pending_.clear();
    // The receivers as stored are the snapshot of the next save.
    if (savedReceiversOf() > 0)
        loadDistributionRows();
}

void TFVerrechnung::dropSave()
{
    if (save_)
        save_->Drop();
}

void TFVerrechnung::navBarClick(QObject* sender, bool& ok)
{
    const DefinitionBar bar{QStringLiteral("kverrechnung_611"), QStringLiteral("Verrechnung"), ED_Verrechnr->EditMask(),
                            [this] { RecordDisplay(); }};
    // After a copy the receivers are reloaded explicitly, as RecordDisplay reloads them only for
    // another number.
    if (definitionBarClick(this, sender, *TA_Verrech, bar, ok) == QLatin1String("COPY")) {
        loadDistributionRows();
        RecordDisplay();
    }
}

// F2 or F4 on the receiver grid runs its grid button; plain Tab there moves to the price sheet
// when it is enabled. Plain Tab from any of the three grids otherwise posts a pending definition
// edit and jumps back to the number field; Shift+Tab passes through.
bool TFVerrechnung::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool plainTab = k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier);
        if (watched == GR_Festwerte) {
            if ((k->key() == Qt::Key_F2 || k->key() == Qt::Key_F4) && k->modifiers() == Qt::NoModifier) {
                controls::runGuarded([this] { ktools::CallGridButton(GR_Festwerte, this); });
                return true;
            }
            if (receiverKey(k->key(), k->modifiers()))
                return true;
            if (plainTab && GR_Preis->isEnabled()) {
                GR_Preis->setFocus();
                return true;
            }
        }
        if (plainTab && (watched == GR_Festwerte || watched == GR_Preis || watched == GR_Detail)) {
            controls::runGuarded([this] {
                if (chargeEditing(*TA_Verrech))
                    TA_Verrech->Post();
                ED_Verrechnr->setFocus();
            });
            return true;
        }
    }
    return TsForm::eventFilter(watched, e);
}

bool TFVerrechnung::receiverKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!TA_Verteil->Active())
        return false;
    // An insert in progress or an empty table also counts as being on the last row.
    const bool lastRow = TA_Verteil->State() == dsInsert || TA_Verteil->IsEmpty() ||
                         TA_Verteil->RecNo() == TA_Verteil->RecordCount();
    // Down on the last row and Insert add a receiver, as in every data grid.
    if ((key == Qt::Key_Down && modifiers == Qt::NoModifier && lastRow) ||
        (key == Qt::Key_Insert && modifiers == Qt::NoModifier)) {
        controls::runGuarded([this, key] {
            TA_Verteil->CheckBrowseMode();
            // Insert adds before the current row unless the table is empty; Down on the last row
            // appends.
            if (key == Qt::Key_Insert && !TA_Verteil->IsEmpty())
                TA_Verteil->Insert();
            else
                TA_Verteil->Append();
        });
        return true;
    }
    // Ctrl+Del removes the current receiver (a row not posted yet is dropped).
    if (key == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
        controls::runGuarded([this] {
            if (TA_Verteil->State() == dsInsert)
                TA_Verteil->Cancel();
            else if (!TA_Verteil->IsEmpty())
                TA_Verteil->Delete();
        });
        return true;
    }
    return false;
}

// Closing needs askBeforeClosing's consent, which is also given ReturnValue; the receiver tables
// close only when the close goes ahead.
bool TFVerrechnung::FormCloseQuery()
{
    if (!askBeforeClosing(*TA_Verrech, ReturnValue))
        return false;
    TA_Verteil->Close();
    TA_CpyVerteil->Close();
    return true;
}

void TFVerrechnung::closeEvent(QCloseEvent* e)
{
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

} // namespace vamo::allocation
