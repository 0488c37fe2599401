/*
 * Shows and edits a client's company record and the surcharge values of one BAB list. LoadData
 * fills the one-row memory table TA_Firma from loadCompany and TA_Zusch from loadSurcharges. The
 * first edit of TA_Firma takes the BRQDEF "FA1" lock through BeforeEdit. A post of TA_Firma runs
 * SaveData through AfterPost; it gathers the record and the grid lines, calls saveCompany against
 * asLoaded_, then updates the settings, the client file and the main window. A cancel releases the
 * lock and reloads. The handlers share asLoaded_, shown_, defaultsShown_, surchargesEdited_ and
 * loadingSurcharges_, and LoadData has to run with the record handlers detached.
 */
#include "shell/company/TVamoMandantendaten.h"

#include "admin/logon/ClientFile.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/ControlMessages.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/Component.h"
#include "framework/forms/FileDialogs.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TableClasses.h"
#include "shell/company/CompanyRules.h"
#include "shell/company/CompanyStore.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/design/ColorChoice.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/GridButton.h"
#include "shell/ktools/MasterLookups.h"
#include "shell/ktools/PeriodCombos.h"
#include "shell/main/TFHaupt.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeWidget>

// Outside any namespace, as the resource initialiser requires.
static void initCompanyDesigns() { Q_INIT_RESOURCE(company_designs); }

namespace vamo::company {

using datamodule::TDM_Vamo;

namespace {

// Settings list holding "MandantenNeuanlage", which FormInit reads to tell a first opening.
const QString m3List = QStringLiteral("BRQDEF.M3");
// Client-file list holding the per-program desktop colour and logo and the client's display name.
const QString mandantList = QStringLiteral("Mandant");

// A null data set counts as not editing, so callers need no null check of their own.
bool editing(const TDataSet* ds)
{
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

// Brings a field into the form CompanyValues uses: a null field gives an invalid QVariant, and a
// date field holding a QDateTime gives its QDate. This lets recordValues compare equal to the
// loaded values in changedSinceShown and when saveCompany compares against asLoaded_.
QVariant fieldValue(const TField& f)
{
    if (f.IsNull())
        return {};
    const QVariant v = f.Value();
    if (f.DataType() == ftDate && v.userType() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v;
}

// A null grid cell becomes nullopt; any other value is read as a double.
std::optional<double> optionalField(const TField& f)
{
    return f.IsNull() ? std::nullopt : std::optional<double>(f.Value().toDouble());
}

// nullopt writes a null field, so an empty value stays empty and does not become 0.
void setOptional(TField& f, const std::optional<double>& v)
{
    f.SetValue(v ? QVariant(*v) : QVariant());
}

} // namespace

TVamoMandantendaten::TVamoMandantendaten(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

// The record lock is released here too, so closing the form never leaves the "FA1" row locked.
TVamoMandantendaten::~TVamoMandantendaten()
{
    unlockRecord();
    // The main window's title shows the client name and fiscal year, which a save may have changed.
    if (auto* main = shell::TFHaupt::find())
        main->SetCaption();
}

// Each member is tied to the component of the same name in the form's design, so a renamed design
// component must be renamed here as well.
void TVamoMandantendaten::bindFields(forms::ComponentBinder& b)
{
    b.bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(TreeView1, QStringLiteral("TreeView1"))
        .bind(PC_Seiten, QStringLiteral("PC_Seiten"))
        .bind(ED_Mandnr, QStringLiteral("ED_Mandnr"))
        .bind(ED_Name, QStringLiteral("ED_Name"))
        .bind(ED_Branche, QStringLiteral("ED_Branche"))
        .bind(ED_Strasse, QStringLiteral("ED_Strasse"))
        .bind(ED_Ort, QStringLiteral("ED_Ort"))
        .bind(ED_Telefon, QStringLiteral("ED_Telefon"))
        .bind(ED_Telefax, QStringLiteral("ED_Telefax"))
        .bind(ED_Email, QStringLiteral("ED_Email"))
        .bind(ED_Internet, QStringLiteral("ED_Internet"))
        .bind(ED_MandVonMonat, QStringLiteral("ED_MandVonMonat"))
        .bind(ED_MandBisMonat, QStringLiteral("ED_MandBisMonat"))
        .bind(ED_AbgerechBis, QStringLiteral("ED_AbgerechBis"))
        .bind(ED_LetzteUebernahme, QStringLiteral("ED_LetzteUebernahme"))
        .bind(ED_DesktopColor, QStringLiteral("ED_DesktopColor"))
        .bind(ED_Desktoplogo, QStringLiteral("ED_Desktoplogo"))
        .bind(ED_Kontenrahmen, QStringLiteral("ED_Kontenrahmen"))
        .bind(ED_Belegnr, QStringLiteral("ED_Belegnr"))
        .bind(ED_Buchungsanzeige, QStringLiteral("ED_Buchungsanzeige"))
        .bind(ED_Periodenanzeige, QStringLiteral("ED_Periodenanzeige"))
        .bind(ED_AktPer, QStringLiteral("ED_AktPer"))
        .bind(ED_Leistungsarten, QStringLiteral("ED_Leistungsarten"))
        .bind(ED_ILVSteuerung, QStringLiteral("ED_ILVSteuerung"))
        .bind(ED_ILVGrundlage, QStringLiteral("ED_ILVGrundlage"))
        .bind(CB_UmlVerteil, QStringLiteral("CB_UmlVerteil"))
        .bind(CB_OhneMinus, QStringLiteral("CB_OhneMinus"))
        .bind(ED_Listennr, QStringLiteral("ED_Listennr"))
        .bind(ED_VonPeriode, QStringLiteral("ED_VonPeriode"))
        .bind(ED_BisPeriode, QStringLiteral("ED_BisPeriode"))
        .bind(SB_Kalk, QStringLiteral("SB_Kalk"))
        .bind(ED_KalkAender, QStringLiteral("ED_KalkAender"))
        .bind(ED_KalkBediener, QStringLiteral("ED_KalkBediener"))
        .bind(GR_Zuschl, QStringLiteral("GR_Zuschl"))
        .bind(TA_Firma, QStringLiteral("TA_Firma"))
        .bind(DS_Firma, QStringLiteral("DS_Firma"))
        .bind(TA_Zusch, QStringLiteral("TA_Zusch"))
        .bind(DS_Zusch, QStringLiteral("DS_Zusch"))
        .bind(OpenPictureDialog1, QStringLiteral("OpenPictureDialog1"));
}

void TVamoMandantendaten::FormCreate()
{
    // The tree's node index equals the page index: the handler below switches the page by the
    // index of the chosen node. The third node is added in FormInit.
    for (const char* node : {"1 Firmendaten", "2 Einstellungen"})
        TreeView1->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(node)}));
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            PC_Seiten->setCurrentIndex(TreeView1->indexOfTopLevelItem(item));
    });
    // A report entry without an action falls back to the caption "Mandantendaten".
    pNavBar1->OnReportClick = [this](QObject* item) {
        auto* action = qobject_cast<QAction*>(item);
        pNavBar1ReportClick(action ? action->text() : QStringLiteral("Mandantendaten"));
    };
    // start tells the two fiscal-year edits apart when editing ends: true writes the start date,
    // false the end date.
    for (TsEdit* e : {ED_MandVonMonat, ED_MandBisMonat}) {
        const bool start = e == ED_MandVonMonat;
        e->installEventFilter(this);
        connect(e, &QLineEdit::editingFinished, this, [this, start] { ED_MandVonMonatExit(start); });
    }
    // The two ILV combos share one handler that keeps them on the same item and writes the
    // record's ILVGRUNDLAGE.
    for (TsEdit* e : {ED_ILVSteuerung, ED_ILVGrundlage})
        e->OnComboChange = [this](TsCustomEdit* sender) { ED_ILVSteuerungChange(static_cast<TsEdit*>(sender)); };
    ED_ILVSteuerung->SetItems(ilvBasisTexts());
    ED_ILVGrundlage->SetItems(ilvBasisItems());
    ED_DesktopColor->OnButtonClick = [this](TsCustomEdit*, const QString&, bool& ok) {
        ok = false;
        ED_DesktopColorButtonClick();
    };
    ED_Desktoplogo->OnButtonClick = [this](TsCustomEdit*, const QString&, bool& ok) {
        ok = false;
        ED_DesktoplogoButtonClick();
    };
    // Wrapped in runGuarded so that a failing calculation or write check ends inside the click
    // handler instead of leaving it by an exception.
    connect(SB_Kalk, &QPushButton::clicked, this, [this] { controls::runGuarded([this] { SB_KalkClick(); }); });
    // Ctrl+S saves while the record is edited (FormShortCut).
    auto* save = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this);
    // The shortcut fires only while the focus is inside this form.
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        // Saving goes through the nav bar's SAVE button, so it takes the same path as a click;
        // outside edit state the key does nothing.
        if (editing(TA_Firma))
            pNavBar1->Click(QStringLiteral("SAVE"));
    });
    GR_Zuschl->OnKeyDown = [this](grid::TsGrid&, int& key, Qt::KeyboardModifiers mods) { GR_ZuschlKeyDown(key, mods); };
    // The tree and every edit and check box of the first two pages share the key handling.
    TreeView1->installEventFilter(this);
    // Only the first two pages get the form's key filter; the surcharge grid handles its keys
    // through GR_ZuschlKeyDown.
    for (QWidget* page : {PC_Seiten->widget(0), PC_Seiten->widget(1)})
        for (QWidget* w : page->findChildren<QWidget*>())
            if (qobject_cast<TsEdit*>(w) || qobject_cast<TsCheck*>(w))
                w->installEventFilter(this);

    // The period combo would show its first period for a settings row without a current period: it shows none.
    DS_Firma->OnDataChange = [this](TDataSource&, TField*) { showStoredPeriod(); };
    // A new line is tagged with the selected list and puts the company record into edit. It counts
    // as a user change only outside LoadSurcharges.
    TA_Zusch->AfterInsert = [this](TDataSet& ds) {
        ds.FieldByName(QStringLiteral("BABLISTENNR")).SetValue(selectedList());
        surchargesEdited_ = surchargesEdited_ || !loadingSurcharges_;
        editRecord();
    };
    TA_Zusch->AfterEdit = [this](TDataSet&) {
        surchargesEdited_ = surchargesEdited_ || !loadingSurcharges_;
        editRecord();
    };
    TA_Zusch->AfterDelete = [this](TDataSet&) {
        surchargesEdited_ = surchargesEdited_ || !loadingSurcharges_;
        editRecord();
    };
    // A line without a BABNR of 1 or more is dropped silently: the insert or edit is cancelled and
    // EAbort stops the post. Otherwise its text is looked up in K_BAB for the selected list, and
    // an unknown BABNR gets an empty text.
    TA_Zusch->BeforePost = [this](TDataSet& ds) {
        TField& nr = ds.FieldByName(QStringLiteral("BABNR"));
        if (nr.IsNull() || nr.AsInteger() < 1) {
            ds.Cancel();
            throw EAbort();
        }
        const std::optional<datamodule::SqlRow> line = datamodule::selectFirst(
            datamodule::DM_Vamo().database(), QStringLiteral("select BEZEICH from K_BAB where LISTENNR = :L and BABNR = :NR"),
            {{QStringLiteral("L"), selectedList()}, {QStringLiteral("NR"), nr.AsInteger()}});
        ds.FieldByName(QStringLiteral("BEZEICH")).SetValue(line ? line->text(QStringLiteral("BEZEICH")) : QString());
    };
    // The locker is created on the first edit. The lock is asked for only while none is held
    // (empty reference). If it cannot be taken, EAbort leaves the record in browse state.
    TA_Firma->BeforeEdit = [this](TDataSet&) {
        if (!locker_)
            locker_ = std::make_unique<table::RecordLocker>(datamodule::DM_Vamo().database(), lockIdentity);
        if (locker_->lockReference().isEmpty() && !locker_->LockRecord(QStringLiteral("BRQDEF"), QStringLiteral("FA1")))
            throw EAbort();
    };
}

// LoadData detaches these handlers so that its own Post does not save and a cancel does not reload
// in a loop.
void TVamoMandantendaten::attachRecordHandlers(bool on)
{
    if (!on) {
        TA_Firma->AfterPost = nullptr;
        TA_Firma->AfterCancel = nullptr;
        return;
    }
    // Every post of TA_Firma is a save of the whole record and its surcharge lines.
    TA_Firma->AfterPost = [this](TDataSet&) { SaveData(); };
    // A cancel drops the lock and reloads, so the form shows what is stored and not what was
    // typed.
    TA_Firma->AfterCancel = [this](TDataSet&) {
        unlockRecord();
        LoadData();
    };
}

void TVamoMandantendaten::FormInit()
{
    TsForm::FormInit();
    controls::runGuarded([this] {
        ShowPage(0);
        // Any value other than "JA" (in any case), an empty one included, means first opening.
        firstOpening_ = BasisDefs()
                            .GetListValue(m3List, QStringLiteral("MandantenNeuanlage"))
                            .compare(QStringLiteral("JA"), Qt::CaseInsensitive) != 0;
        // The open periods are filled before LoadData so that the current-period combo can show
        // the stored period.
        fillOpenPeriods();
        TreeView1->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("3 Zuschlagswerte")}));
        // The change handler is detached while the lists are filled and the first one is picked,
        // so this choice never edits the record; it is attached again before LoadData.
        ED_Listennr->OnComboChange = nullptr;
        ED_Listennr->SetItems(ktools::BabListsText(datamodule::DM_Vamo().database())
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
        if (!ED_Listennr->Items().isEmpty())
            selectListQuietly(0);
        ED_Listennr->OnComboChange = [this](TsCustomEdit*) { controls::runGuarded([this] { ED_ListennrChange(); }); };
        LoadData();
        // On a first opening the year fields are unlocked and the record is put into edit at once.
        // If the fiscal year was defaulted, defaultsShown_ makes closing ask whether to save.
        if (firstOpening_) {
            UnlockYearFields();
            editRecord();
            ED_Mandnr->setFocus();
        }
    });
}

void TVamoMandantendaten::fillOpenPeriods()
{
    ktools::FillOpenPeriodCombo(datamodule::DM_Vamo(), *ED_AktPer, 0);
}

void TVamoMandantendaten::fillPeriodCombos()
{
    ktools::FillPeriodCombo(datamodule::DM_Vamo(), *ED_VonPeriode, true, QStringLiteral("K_AUTOBUCH"));
    ktools::FillPeriodCombo(datamodule::DM_Vamo(), *ED_BisPeriode, false, QStringLiteral("K_AUTOBUCH"));
}

void TVamoMandantendaten::LoadData()
{
    // Reattach attaches the handlers again when LoadData ends, also when loadCompany or a table
    // call throws.
    attachRecordHandlers(false);
    struct Reattach {
        TVamoMandantendaten* f;
        ~Reattach() { f->attachRecordHandlers(true); }
    } reattach{this};

    TDM_Vamo& dm = datamodule::DM_Vamo();
    TBasisDefs& defs = BasisDefs();
    // The "KZU" row may be created only when the form is allowed to insert.
    const LoadedCompany loaded =
        loadCompany(dm.database(), firstOpening_, today(), table::formAllowsWrite(this, data::WriteKind::Insert));
    // Kept for saveCompany, which writes a K_BASIS column only where the new value differs from
    // this one.
    asLoaded_ = loaded.values;
    // The defaulted fiscal year goes into the settings at once and the settled-up date is cleared,
    // so the open periods are refilled for the new year.
    if (loaded.fiscalYearDefaulted) {
        defs.SetDate(QStringLiteral("VonGJahr"), loaded.values.value(QStringLiteral("GESCHJHRVON")).toDate());
        defs.SetDate(QStringLiteral("BisGJahr"), loaded.values.value(QStringLiteral("GESCHJHRBIS")).toDate());
        defs.SetDate(QStringLiteral("AbgerechBis"), QDate());
        fillOpenPeriods();
    }
    if (TA_Firma->Active())
        TA_Firma->Close();
    // The table is rebuilt as a single row: values without a matching field are skipped. Colour
    // and logo come from the client file, not from the database. This Post does not save because
    // AfterPost is detached.
    TA_Firma->Open();
    TA_Firma->EmptyTable();
    TA_Firma->Append();
    for (auto it = loaded.values.begin(); it != loaded.values.end(); ++it)
        if (TField* f = TA_Firma->FindField(it.key()))
            f->SetValue(it.value());
    TA_Firma->FieldByName(QStringLiteral("DESKTOPColor")).SetValue(defs.GetListValue(mandantList, clientListKey("_DesktopColor")));
    TA_Firma->FieldByName(QStringLiteral("DESKTOPLOGO")).SetValue(defs.GetListValue(mandantList, clientListKey("_DESKTOPLOGO")));
    TA_Firma->Post();
    if (!TA_Zusch->Active())
        TA_Zusch->Open();
    // Without its settings row (a form that may not insert does not create it) the list chosen could not be
    // stored: the list stays as it shows.
    ED_Listennr->SetReadOnly(loaded.kzuMissing);
    // Combo items start with the list number and a space: list 3 is searched as "3 ". If it is not
    // found, the combo keeps its current list, whose surcharges are then shown.
    if (!loaded.kzuCreated) {
        const int list = loaded.values.value(QStringLiteral("BABLISTENNR")).toInt();
        const int index = ED_Listennr->FindItem(QString::number(list) + QLatin1Char(' '), -1);
        if (index >= 0)
            selectListQuietly(index);
        LoadSurcharges();
    } else {
        TA_Zusch->EmptyTable();
    }
    ED_ILVSteuerung->SelectItem(ilvBasisIndex(TA_Firma->FieldByName(QStringLiteral("ILVGRUNDLAGE")).AsString()));
    fillPeriodCombos();
    // The snapshot is taken after all the filling, so nothing done by the load counts as a change.
    rememberShownValues(loaded.fiscalYearDefaulted);
}

// Every field of TA_Firma by its field name, in the form fieldValue gives, which is also the form
// saveCompany receives.
QVariantMap TVamoMandantendaten::recordValues() const
{
    QVariantMap values;
    for (int i = 0; i < TA_Firma->FieldCount(); ++i)
        values[TA_Firma->Fields(i)->FieldName()] = fieldValue(*TA_Firma->Fields(i));
    return values;
}

// Called after a load and after a successful save: the snapshot becomes the new baseline and
// earlier grid edits no longer count.
void TVamoMandantendaten::rememberShownValues(bool defaulted)
{
    shown_ = recordValues();
    defaultsShown_ = defaulted;
    surchargesEdited_ = false;
}

// Defaulted values count as a change even when untouched, because they are not stored yet.
bool TVamoMandantendaten::changedSinceShown() const
{
    return defaultsShown_ || surchargesEdited_ || recordValues() != shown_;
}

void TVamoMandantendaten::showStoredPeriod()
{
    if (!TA_Firma->Active())
        return;
    // Only a null AKTPER clears the combo; a stored period is left as the combo shows it.
    if (const TField* period = TA_Firma->FindField(QStringLiteral("AKTPER")); period && period->IsNull())
        ED_AktPer->SetText(QString());
}

void TVamoMandantendaten::selectListQuietly(int index)
{
    // The edit announces a selection by a posted event: it is delivered here, while the handler is detached, so
    // that a list chosen by the loading never reads as the user's choice (which edits the record).
    auto change = ED_Listennr->OnComboChange;
    ED_Listennr->OnComboChange = nullptr;
    ED_Listennr->SelectItem(index);
    // Flushes the posted combo-change event now, while the handler is still detached.
    QCoreApplication::sendPostedEvents(ED_Listennr, controls::WM_COMBOCHANGE);
    ED_Listennr->OnComboChange = change;
}

int TVamoMandantendaten::selectedList() const
{
    return sStrToInt(ktools::ComboCode(*ED_Listennr));
}

// The key is prefixed with the program name, so each program keeps its own colour and logo in the
// shared client list.
QString TVamoMandantendaten::clientListKey(const char* suffix) const
{
    return BasisDefs().GetValue(QStringLiteral("ProgName")) + QString::fromLatin1(suffix);
}

// While loading, the insert, edit and post handlers are detached and the controls frozen.
// loadingSurcharges_ also keeps editRecord from editing TA_Firma. Restore undoes all of this in
// its destructor, also on an exception.
void TVamoMandantendaten::LoadSurcharges()
{
    loadingSurcharges_ = true;
    auto afterEdit = TA_Zusch->AfterEdit;
    TA_Zusch->AfterEdit = nullptr;
    auto afterInsert = TA_Zusch->AfterInsert;
    TA_Zusch->AfterInsert = nullptr;
    auto beforePost = TA_Zusch->BeforePost;
    TA_Zusch->BeforePost = nullptr;
    TA_Zusch->DisableControls();
    struct Restore {
        TVamoMandantendaten* f;
        std::function<void(TDataSet&)> edit, insert, post;
        ~Restore()
        {
            f->TA_Zusch->AfterEdit = edit;
            f->TA_Zusch->AfterInsert = insert;
            f->TA_Zusch->BeforePost = post;
            f->TA_Zusch->EnableControls();
            f->loadingSurcharges_ = false;
        }
    } restore{this, afterEdit, afterInsert, beforePost};

    if (!TA_Zusch->Active())
        TA_Zusch->Open();
    TA_Zusch->EmptyTable();
    const int list = selectedList();
    TsDatabase& db = datamodule::DM_Vamo().database();
    // K_BAB texts by BABNR; a surcharge line whose BABNR is not in K_BAB gets an empty text.
    std::map<int, QString> names;
    for (const datamodule::SqlRow& r : datamodule::selectRows(
             db, QStringLiteral("select BABNR, BEZEICH from K_BAB where LISTENNR = :L"), {{QStringLiteral("L"), list}}))
        names[r.value(QStringLiteral("BABNR")).toInt()] = r.text(QStringLiteral("BEZEICH"));
    for (const SurchargeRow& row : loadSurcharges(db, list)) {
        TA_Zusch->Append();
        TA_Zusch->FieldByName(QStringLiteral("BABLISTENNR")).SetValue(list);
        TA_Zusch->FieldByName(QStringLiteral("BABNR")).SetValue(row.babnr);
        setOptional(TA_Zusch->FieldByName(QStringLiteral("ISTKALK")), row.istkalk);
        setOptional(TA_Zusch->FieldByName(QStringLiteral("PLANKALK")), row.plankalk);
        setOptional(TA_Zusch->FieldByName(QStringLiteral("ISTMAN")), row.istman);
        setOptional(TA_Zusch->FieldByName(QStringLiteral("PLANMAN")), row.planman);
        TA_Zusch->FieldByName(QStringLiteral("BEZEICH")).SetValue(names.count(row.babnr) ? names[row.babnr] : QString());
        TA_Zusch->Post();
    }
    TA_Zusch->First();
}

bool TVamoMandantendaten::mayChange() const { return table::formAllowsWrite(this, data::WriteKind::Edit); }

// Returns false only when the access level forbids changes. It also returns true without editing
// while surcharges load or the table is closed. Edit runs BeforeEdit, which takes the lock.
bool TVamoMandantendaten::editRecord()
{
    // Nothing the form offers changes the record at a read-only level.
    if (!mayChange())
        return false;
    if (!loadingSurcharges_ && TA_Firma->Active() && !editing(TA_Firma))
        TA_Firma->Edit();
    return true;
}

void TVamoMandantendaten::unlockRecord()
{
    // Only a held lock is released; a failure to release is caught by runGuarded.
    if (locker_ && !locker_->lockReference().isEmpty())
        controls::runGuarded([this] { locker_->UnlockRecord(QStringLiteral("BRQDEF"), QStringLiteral("FA1")); });
}

// Runs from TA_Firma's AfterPost, so the memory record is already posted when the database write
// starts.
void TVamoMandantendaten::SaveData()
{
    TBasisDefs& defs = BasisDefs();
    CompanyValues values = recordValues();
    // The surcharges shown are those of the selected list: they are stored under it, and it becomes the list.
    if (!ED_Listennr->Items().isEmpty())
        values[QStringLiteral("BABLISTENNR")] = selectedList();
    std::vector<SurchargeRow> rows;
    // A grid line still being edited is posted first so it is read with the others.
    if (editing(TA_Zusch))
        TA_Zusch->Post();
    TA_Zusch->First();
    while (!TA_Zusch->Eof()) {
        rows.push_back({TA_Zusch->FieldByName(QStringLiteral("BABNR")).AsInteger(),
                        optionalField(TA_Zusch->FieldByName(QStringLiteral("ISTKALK"))),
                        optionalField(TA_Zusch->FieldByName(QStringLiteral("PLANKALK"))),
                        optionalField(TA_Zusch->FieldByName(QStringLiteral("ISTMAN"))),
                        optionalField(TA_Zusch->FieldByName(QStringLiteral("PLANMAN")))});
        TA_Zusch->Next();
    }
    // The surcharge lines are stored anew with the record: the save is a change of it.
    table::requireFormWrite(this, data::WriteKind::Edit, datamodule::DM_Vamo().database());
    try {
        // No test hook; passing asLoaded_ keeps the K_BASIS values another workstation wrote
        // meanwhile.
        saveCompany(datamodule::DM_Vamo().database(), values, rows, {}, &asLoaded_);
    } catch (const SaveStepError& e) {
        unlockRecord();
        vamo::controls::showActionError(e, QStringLiteral("!O"), QStringLiteral("Fehlermeldung"), e.message(), e.key());
        return;
    }
    unlockRecord();
    // The written values become the new baseline for the next save's compare and for the close
    // check.
    asLoaded_ = values;
    rememberShownValues(false);

    // Settings, client file and main window follow the commit.
    defs.SetDate(QStringLiteral("VonGJahr"), values.value(QStringLiteral("GESCHJHRVON")).toDate());
    defs.SetDate(QStringLiteral("BisGJahr"), values.value(QStringLiteral("GESCHJHRBIS")).toDate());
    defs.SetDate(QStringLiteral("AbgerechBis"), values.value(QStringLiteral("ABGERECHBIS")).toDate());
    for (const char* column : {"KONTENRAHMEN", "VOREINPER", "AKTPER", "AKTBELEGNR", "KZSOLLHABEN", "NKOMMAMENGEN",
                               "ILVGRUNDLAGE", "ILVUMLVERTEI", "ILVOHNEMINUS"})
        defs.SetValue(QString::fromLatin1(column), values.value(QString::fromLatin1(column)).toString());
    controls::runGuarded([] { datamodule::DM_Vamo().LoadClientSettings(); });

    // The client file is written with the new colour and logo and the main window takes them over.
    // A failure there shows its own message and returns before the client's name settings are
    // updated.
    defs.SetListValue(mandantList, clientListKey("_DesktopColor"), values.value(QStringLiteral("DESKTOPColor")).toString());
    defs.SetListValue(mandantList, clientListKey("_DESKTOPLOGO"), values.value(QStringLiteral("DESKTOPLOGO")).toString());
    try {
        const QString file = sAddPath(defs.GetValue(QStringLiteral("MandPfad")), logon::ClientFileName);
        logon::MandantFile(defs.List(mandantList)).Save(file);
        if (auto* main = shell::TFHaupt::find()) {
            main->LoadDesignTxt();
            main->LoadMandantColor();
            main->raise();
            main->update();
        }
        raise();
    } catch (const std::exception&) {
        sMessageDlg(QStringLiteral("!O"), QStringLiteral("Fehlermeldung"),
                    QStringLiteral("Fehler beim Speichern der Bedienereinstellungen!"), QStringLiteral("kfirma_452"), {});
        return;
    }

    const QString name = values.value(QStringLiteral("Name")).toString();
    const QString mandnr = values.value(QStringLiteral("Mandnr")).toString();
    defs.SetValue(QStringLiteral("Mandname"), name);
    defs.SetValue(QStringLiteral("MandNr"), mandnr);
    // The client list keeps a display name built from the number and the name.
    defs.SetListValue(mandantList, QStringLiteral("Mandname"), clientListName(mandnr, name));
}

void TVamoMandantendaten::ShowPage(int index)
{
    PC_Seiten->setCurrentIndex(index);
    // Keeps the tree selection in step with the page, e.g. for Alt+digit.
    if (QTreeWidgetItem* item = TreeView1->topLevelItem(index))
        TreeView1->setCurrentItem(item);
}

void TVamoMandantendaten::UnlockYearFields()
{
    for (TsEdit* e : {ED_MandVonMonat, ED_MandBisMonat, ED_Kontenrahmen, ED_AbgerechBis, ED_LetzteUebernahme})
        e->setEnabled(true);
    ED_Internet->SetLastField(false);
}

// The date is taken from the field, not the edit's text, so an empty date gives a null QDate. The
// open periods are refilled for the changed fiscal year.
void TVamoMandantendaten::ED_MandVonMonatExit(bool start)
{
    TField& f = TA_Firma->FieldByName(start ? QStringLiteral("GESCHJHRVON") : QStringLiteral("GESCHJHRBIS"));
    BasisDefs().SetDate(start ? QStringLiteral("VonGJahr") : QStringLiteral("BisGJahr"), fieldValue(f).toDate());
    controls::runGuarded([this] { fillOpenPeriods(); });
}

void TVamoMandantendaten::ED_ILVSteuerungChange(TsEdit* sender)
{
    // The chosen item by the edit's text: an item picked from the list leaves the edit's ItemIndex as it was.
    const QString text = sender->Text();
    // Empty text selects no item (-1), which also clears the other combo and the code.
    const int index = text.trimmed().isEmpty() ? -1 : sender->FindItem(text, -1);
    TsEdit* other = sender == ED_ILVSteuerung ? ED_ILVGrundlage : ED_ILVSteuerung;
    // The other combo follows with its handler detached, so the two do not set each other in turn.
    if (other->ItemIndex() != index) {
        auto change = other->OnComboChange;
        other->OnComboChange = nullptr;
        other->SelectItem(index);
        other->OnComboChange = change;
    }
    TField& field = TA_Firma->FieldByName(QStringLiteral("ILVGRUNDLAGE"));
    // The field is written only when the code changes and edits are allowed, so choosing the same
    // item again does not put the record into edit.
    if (field.AsString().trimmed() != ilvBasisCode(index) && editRecord())
        field.SetValue(ilvBasisCode(index));
}

void TVamoMandantendaten::ED_DesktopColorButtonClick()
{
    const std::optional<QString> chosen = design::chooseColorText(ED_DesktopColor->Text(), this, chooseColor);
    // Cancelling the colour dialog or lacking the right to edit leaves the record as it is.
    if (!chosen || !editRecord())
        return;
    TA_Firma->FieldByName(QStringLiteral("DESKTOPColor")).SetValue(*chosen);
}

void TVamoMandantendaten::ED_DesktoplogoButtonClick()
{
    // The dialog opens in the client folder with the current logo preset, and logoFileText
    // converts the chosen file relative to that folder.
    if (!mayChange())
        return;
    const QString folder = BasisDefs().GetValue(QStringLiteral("MandPfad"));
    forms::setComponentProperty(OpenPictureDialog1, QStringLiteral("InitialDir"), forms::StreamValue(folder));
    forms::setComponentProperty(OpenPictureDialog1, QStringLiteral("FileName"), forms::StreamValue(ED_Desktoplogo->Text()));
    if (!forms::ExecuteFileDialog(OpenPictureDialog1, this))
        return;
    editRecord();
    TA_Firma->FieldByName(QStringLiteral("DESKTOPLOGO"))
        .SetValue(logoFileText(forms::fileDialogRequest(OpenPictureDialog1).fileName, folder));
}

void TVamoMandantendaten::pNavBar1ReportClick(const QString& caption)
{
    // The report is chosen by a name pattern built from the caption of the clicked entry.
    BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("zqReporter4.dll"), 1,
                               QStringLiteral("Reportname=") + reportPattern(caption));
}

// Writes the calculated rates into the lines with a matching BABNR. A NULL rate leaves the old
// value, and lines without a rate stay as they are. The time and operator of the calculation go
// into the record, which is in edit through editRecord, and are stored by the next save.
void TVamoMandantendaten::SB_KalkClick()
{
    if (!mayChange())
        return;
    TBasisDefs& defs = BasisDefs();
    const QString bedname = defs.GetValue(QStringLiteral("BEDNAME"));
    table::requireFormWrite(this, data::WriteKind::Edit, datamodule::DM_Vamo().database());
    const auto rates = calculateSurcharges(datamodule::DM_Vamo().database(), selectedList(),
                                           ktools::PeriodComboMonat(*ED_VonPeriode),
                                           ktools::PeriodComboMonat(*ED_BisPeriode), bedname);
    editRecord();
    TA_Zusch->First();
    while (!TA_Zusch->Eof()) {
        const auto it = rates.find(TA_Zusch->FieldByName(QStringLiteral("BABNR")).AsInteger());
        if (it != rates.end()) {
            TA_Zusch->Edit();
            if (it->second.first)
                TA_Zusch->FieldByName(QStringLiteral("ISTKALK")).SetValue(*it->second.first);
            if (it->second.second)
                TA_Zusch->FieldByName(QStringLiteral("PLANKALK")).SetValue(*it->second.second);
            TA_Zusch->Post();
        }
        TA_Zusch->Next();
    }
    TA_Firma->FieldByName(QStringLiteral("KALKAENDER")).SetValue(QDateTime::currentDateTime());
    TA_Firma->FieldByName(QStringLiteral("KALKBEDIENER")).SetValue(bedname);
}

void TVamoMandantendaten::ED_ListennrChange()
{
    // The list is part of the record (KZU): choosing another one changes it, and its surcharges are shown.
    if (TA_Firma->Active() && TA_Firma->FieldByName(QStringLiteral("BABLISTENNR")).AsInteger() != selectedList()) {
        editRecord();
        if (editing(TA_Firma))
            TA_Firma->FieldByName(QStringLiteral("BABLISTENNR")).SetValue(selectedList());
    }
    LoadSurcharges();
}

void TVamoMandantendaten::GR_ZuschlKeyDown(int& key, Qt::KeyboardModifiers mods)
{
    // Lines and their lookups change the record: past the level they do nothing (moving stays).
    if (!mayChange()) {
        if (key == Qt::Key_Insert || key == Qt::Key_F2 || key == Qt::Key_F4)
            key = 0;
        return;
    }
    // Ins adds a line before the current one, Down on the last line (or in the empty grid) one at the end; a new
    // line without its line number yet is not added twice.
    if ((key == Qt::Key_Insert || key == Qt::Key_Down) && !(mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        // A new line still without BABNR is not added twice. Returning without clearing the key
        // leaves Down to the grid's normal moving.
        const bool untouchedNewLine = TA_Zusch->State() == dsInsert && TA_Zusch->FieldByName(QStringLiteral("BABNR")).IsNull();
        const bool atEnd = TA_Zusch->IsEmpty() || (TA_Zusch->State() == dsBrowse && TA_Zusch->RecNo() >= TA_Zusch->RecordCount());
        const bool append = key == Qt::Key_Down;
        if (untouchedNewLine || (append && !atEnd))
            return;
        key = 0;
        // The key is cleared so the grid does not also move; an insert refused by a handler ends
        // in runGuarded.
        controls::runGuarded([this, append] { append ? TA_Zusch->Append() : TA_Zusch->Insert(); });
        return;
    }
    // F2 opens the lookup in any column, F4 only in the BABNR column.
    const bool babnrColumn = GR_Zuschl->SelectedColumn() &&
                             GR_Zuschl->SelectedColumn()->FieldName.compare(QStringLiteral("BABNR"), Qt::CaseInsensitive) == 0;
    if (key != Qt::Key_F2 && !(key == Qt::Key_F4 && babnrColumn))
        return;
    // The lookup's filter line is replaced, not added again, so the lookup shows only lines of the
    // selected list, e.g. "Filter=LISTENNR=3".
    if (const int index = GR_Zuschl->SelectedIndex(); index >= 0) {
        for (grid::TColumnEh& column : GR_Zuschl->Columns())
            if (&column == GR_Zuschl->SelectedColumn()) {
                QStringList& lines = column.PickList;
                lines.erase(std::remove_if(lines.begin(), lines.end(),
                                           [](const QString& l) { return l.startsWith(QStringLiteral("Filter="), Qt::CaseInsensitive); }),
                            lines.end());
                lines << QStringLiteral("Filter=LISTENNR=") + ktools::ComboCode(*ED_Listennr);
            }
    }
    key = 0;
    ktools::CallGridButton(GR_Zuschl, this);
}

void TVamoMandantendaten::closeEvent(QCloseEvent* e)
{
    // A record in edit state with nothing changed (the first opening puts it there) is left without a question;
    // what an edit still holds counts as typed.
    if (editing(TA_Firma) && controls::runGuarded([this] { TA_Firma->UpdateRecord(); }) && !changedSinceShown())
        controls::runGuarded([this] { TA_Firma->Cancel(); });
    if (editing(TA_Firma)) {
        const int answer = sMessageDlg(QStringLiteral("?JNA"), QStringLiteral("Abfrage"),
                                       QStringLiteral("Daten wurden geändert. Speichern?"), QStringLiteral("Afirma_175"), {});
        // Yes posts, which saves through AfterPost; No cancels, which reloads; any other answer
        // keeps the form open.
        bool ok = true;
        if (answer == mrYes)
            ok = controls::runGuarded([this] { TA_Firma->Post(); });
        else if (answer == mrNo)
            ok = controls::runGuarded([this] { TA_Firma->Cancel(); });
        else
            ok = false;
        // A post or cancel that failed, or left the record in edit, keeps the form open.
        if (!ok || editing(TA_Firma)) {
            e->ignore();
            return;
        }
    }
    QCoreApplication::processEvents();
    TsForm::closeEvent(e);
}

bool TVamoMandantendaten::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return TsForm::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->modifiers() & Qt::AltModifier) {
        // Alt+1 is page 0; a digit past the last tree node falls through to the next checks, e.g.
        // Alt+4 with three nodes.
        const int page = key->key() - Qt::Key_1;
        if (page >= 0 && page < TreeView1->topLevelItemCount()) {
            ShowPage(page);
            return true;
        }
    }
    // F2 in the internet field unlocks the year fields and starts an edit when allowed; the key is
    // consumed either way.
    if (key->key() == Qt::Key_F2 && watched == ED_Internet) {
        if (mayChange()) {
            UnlockYearFields();
            editRecord();
        }
        return true;
    }
    // Tab and Backtab leave the tree for the next or previous control instead of moving inside it.
    if (watched == TreeView1 && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
        focusNextPrevChild(key->key() == Qt::Key_Tab);
        return true;
    }
    return TsForm::eventFilter(watched, e);
}

void registerCompanyForm()
{
    // The static initialiser makes registration and resource loading happen once per process,
    // however often this is called.
    static const bool done = [] {
        initCompanyDesigns();
        forms::registerFormClass(QStringLiteral("TVamoMandantendaten"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TVamoMandantendaten>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::company
