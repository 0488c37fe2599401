/*
 * Runs the accrual definition form over the K_VERRECH rows of kind A, with two embedded read-only
 * plan-cost views whose page follows the chosen accrual kind. FormCreate wires the table's post
 * events to a row save (Begin and Attach before the post, Commit after it, Drop on a post error),
 * the navigation bar's insert, delete and copy, and Ctrl+S. FormInit opens the table, locates the
 * start number and only then attaches the scroll handler. Every change of the current record
 * funnels into RecordChanged, which picks the page, reloads or lets the panel create the view with
 * a start text built from the current number and the start keys, and refreshes the audit status
 * bar. Panels create their views lazily through createView, which refuses a nested request.
 */
#include "allocation/definitions/TFAbgrenzung.h"

#include "allocation/definitions/DefinitionCopy.h"
#include "allocation/definitions/DefinitionSave.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/db/DatabaseError.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/grid/TsPanel.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "masterdata/pattern/TMasterForm.h"
#include "postings/plan/PlanForms.h"
#include "postings/plan/TKPeriodenPlanung.h"
#include "shell/dispatch/Rights.h"

#include <QCloseEvent>
#include <QLabel>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

// Outside any namespace, as the resource initialiser requires.
static void initDefinitionDesigns() { Q_INIT_RESOURCE(allocation_definitions_designs); }

namespace vamo::allocation {

using postings::plan::TKPeriodenPlanung;

namespace {

// Trimmed text of a field; empty when the dataset has no such field or its value is null.
QString fieldText(const TDataSet& ds, const char* name)
{
    const TField* f = ds.FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsString().trimmed() : QString();
}

bool editing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

// Framework errors carry their own text; any other exception falls back to what(), decoded in the
// local 8-bit encoding.
QString errorText(const std::exception& e)
{
    const auto* vamo = dynamic_cast<const EVamo*>(&e);
    return vamo ? vamo->text() : QString::fromLocal8Bit(e.what());
}

// The accrual definitions are the K_VERRECH rows of this kind.
const QString kKind = QStringLiteral("A");

} // namespace

TFAbgrenzung::TFAbgrenzung(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

// The table's handlers capture this form, so they are cleared before it goes; a save still open is
// dropped, never committed.
TFAbgrenzung::~TFAbgrenzung()
{
    if (TA_Verrech) {
        TA_Verrech->AfterScroll = nullptr;
        TA_Verrech->BeforePost = nullptr;
        TA_Verrech->AfterPost = nullptr;
        TA_Verrech->OnPostError = nullptr;
    }
    if (save_)
        save_->Drop();
}

void TFAbgrenzung::bindFields(forms::ComponentBinder& b)
{
    b.bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(ED_Verrechnr, QStringLiteral("ED_Verrechnr"))
        .bind(ED_Bezeich, QStringLiteral("ED_Bezeich"))
        .bind(ED_Abgrenzungsart, QStringLiteral("ED_Abgrenzungsart"))
        .bind(SB_Bearbeitung, QStringLiteral("SB_Bearbeitung"))
        .bind(PC_Mengen, QStringLiteral("PC_Mengen"))
        .bind(TS_Abgrenzung, QStringLiteral("TS_Abgrenzung"))
        .bind(TS_PlanKosten, QStringLiteral("TS_PlanKosten"))
        .bind(PAN_Abgrenz, QStringLiteral("PAN_Abgrenz"))
        .bind(PAN_Plankost, QStringLiteral("PAN_Plankost"))
        .bind(StatusBar1, QStringLiteral("StatusBar1"))
        .bind(TA_Verrech, QStringLiteral("TA_Verrech"))
        .bind(DS_Verrech, QStringLiteral("DS_Verrech"));
}

void TFAbgrenzung::FormCreate()
{
    ReturnValue.clear();
    // The kind list starts on its first item, so RecordChanged finds a chosen index.
    ED_Abgrenzungsart->SelectItem(0);

    // An accrual definition takes no lock: a save over one another program stored since it was read is refused,
    // and the definition is shown as stored.
    save_ = definitionSave(*TA_Verrech, [this] { RecordChanged(); });
    // Begin opens the save's transaction before the post writes and Attach ties it to this post;
    // the matching Commit or Drop below ends it.
    TA_Verrech->BeforePost = [this](TDataSet&) {
        save_->Begin();
        save_->Attach();
    };
    TA_Verrech->AfterPost = [this](TDataSet&) { save_->Commit(); };
    TA_Verrech->OnPostError = [this](TDataSet&, EDatabaseError&, TDataAction&) { save_->Drop(); };

    // Each panel creates its view the first time it asks for one: false for the plan page, true
    // for the accrual page.
    PAN_Plankost->OnCreateForm = [this](grid::TsPanel&, QWidget*& form) { form = createView(false); };
    PAN_Abgrenz->OnCreateForm = [this](grid::TsPanel&, QWidget*& form) { form = createView(true); };
    connect(SB_Bearbeitung, &QToolButton::clicked, this, [this] { controls::runGuarded([this] { SB_BearbeitungClick(); }); });
    // A kind chosen in the list switches the page only while the scroll handler is attached, so
    // not during FormInit or a running insert or delete.
    connect(ED_Abgrenzungsart, &TsCustomEdit::comboChange, this, [this] {
        if (scrollAttached_)
            controls::runGuarded([this] { RecordChanged(); });
    });
    // Delete and insert are done here instead of by the bar (ok = false); the scroll handler is
    // detached meanwhile so the reopen and locate steps don't each rebuild the views, and one
    // RecordChanged follows.
    pNavBar1->OnButtonClick = [this](QObject* sender, bool& ok) {
        const QString word = sender ? sender->objectName().toUpper() : QString();
        if (word == QLatin1String("DELETE") || word == QLatin1String("INSERT")) {
            ok = false;
            attachScroll(false);
            controls::runGuarded([&] { word == QLatin1String("DELETE") ? DeleteDefinition() : InsertDefinition(); });
            attachScroll(true);
            controls::runGuarded([this] { RecordChanged(); });
        } else if (word == QLatin1String("COPY")) {
            controls::runGuarded([this] { CopyDefinition(); });
        }
    };

    // Ctrl+S saves while the definition is edited.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // The shortcut fires while focus is on the form or any of its children.
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        // Saving goes through the bar's SAVE button, and only while the table is open and in edit
        // or insert.
        if (TA_Verrech->Active() && editing(*TA_Verrech))
            controls::runGuarded([this] { pNavBar1->Click(QStringLiteral("SAVE")); });
    });
}

// Open and locate run guarded, so a failed open or an unknown start number still leaves the form
// usable; one explicit RecordChanged then shows the start record, as no scroll may have happened.
void TFAbgrenzung::FormInit()
{
    TsForm::FormInit();
    controls::runGuarded([this] {
        if (!TA_Verrech->Active())
            TA_Verrech->Open();
        // A start text holding verrechnr=12 locates definition 12; without the key the record
        // current after opening stays.
        if (const QString number = startKey("verrechnr"); !number.isEmpty())
            TA_Verrech->Locate(QStringLiteral("verrechnr"), number.toInt());
    });
    attachScroll(true);
    controls::runGuarded([this] { RecordChanged(); });
}

// Sets or clears AfterScroll; scrollAttached_ also gates the kind list's change handler.
void TFAbgrenzung::attachScroll(bool on)
{
    scrollAttached_ = on;
    TA_Verrech->AfterScroll = on ? TDataSet::NotifyEvent([this](TDataSet&) {
        controls::runGuarded([this] { RecordChanged(); });
    })
                                 : TDataSet::NotifyEvent();
}

QString TFAbgrenzung::startKey(const char* name) const { return sTextValue(StartValue, QLatin1String(name)).trimmed(); }

// Empty when the table is unbound, closed or holds no rows.
QString TFAbgrenzung::currentNumber() const
{
    return TA_Verrech && TA_Verrech->Active() && !TA_Verrech->IsEmpty() ? fieldText(*TA_Verrech, "verrechnr") : QString();
}

// The plan view's start text: the assignment row's own account and cost type with the PLAN cost
// definition, one key per CR LF separated line.
QString TFAbgrenzung::planStart() const
{
    return QStringLiteral("ktnr=%1\r\nkoartnr=%2\r\nKostendef=PLAN").arg(startKey("ktnr"), startKey("koartnr"));
}

// The accrual view's start text: account A followed by the current number (definition 12 gives
// ktnr=A12), the row's cost type, and the row's own account as hilfktnr.
QString TFAbgrenzung::accrualStart() const
{
    return QStringLiteral("ktnr=A%1\r\nkoartnr=%2\r\nKostendef=PLAN\r\nhilfktnr=%3")
        .arg(currentNumber(), startKey("koartnr"), startKey("ktnr"));
}

TKPeriodenPlanung* TFAbgrenzung::PlanView() const { return qobject_cast<TKPeriodenPlanung*>(PAN_Plankost->Form()); }

TKPeriodenPlanung* TFAbgrenzung::AccrualView() const { return qobject_cast<TKPeriodenPlanung*>(PAN_Abgrenz->Form()); }

bool TFAbgrenzung::AccrualPageShown() const { return PC_Mengen->currentWidget() == TS_Abgrenzung; }

void TFAbgrenzung::showPage(bool accrual)
{
    QWidget* page = accrual ? TS_Abgrenzung : TS_PlanKosten;
    QWidget* other = accrual ? TS_PlanKosten : TS_Abgrenzung;
    if (PC_Mengen->currentWidget() != page)
        PC_Mengen->setCurrentWidget(page);
    // The other page is hidden explicitly, as the page control shows no tabs.
    other->hide();
    page->show(); // the page control has no tabs: the active page is shown by the form
}

// The pages stay as they are while the kind list has no item chosen, but the status bar is updated
// in every case.
void TFAbgrenzung::RecordChanged()
{
    if (ED_Abgrenzungsart->ItemIndex() >= 0) {
        // A kind line beginning with 2 shows the accrual page; any other line shows the plan page.
        const bool accrual = ED_Abgrenzungsart->Text().startsWith(QLatin1Char('2'));
        showPage(accrual);
        if (accrual) {
            // An existing view is reloaded with the new start text; without one, showing the panel
            // lets it create the view through createView.
            if (TKPeriodenPlanung* view = AccrualView())
                refreshView(view, accrualStart());
            else {
                PAN_Abgrenz->setVisible(true);
                // setVisible(true) leaves the panel invisible while the form itself is hidden, so
                // DataChange is called only when the panel really shows.
                if (PAN_Abgrenz->isVisible())
                    PAN_Abgrenz->DataChange(); // the view is made when its panel shows
            }
        } else if (TKPeriodenPlanung* view = PlanView()) {
            refreshView(view, planStart());
        } else if (PAN_Plankost->isVisible()) {
            PAN_Plankost->DataChange();
        }
    }
    updateStatusBar();
}

// The start text is set before LoadPlan reads the plan with it.
void TFAbgrenzung::refreshView(TKPeriodenPlanung* view, const QString& start)
{
    view->StartValue = start;
    view->LoadPlan(true);
}

// Returns a new view whose ownership passes to the caller, or nullptr on failure or on a nested
// request.
QWidget* TFAbgrenzung::createView(bool accrual)
{
    // A request arriving while a view initialises gets nullptr; the Done guard resets the flag on
    // every exit, exceptions included.
    if (creatingView_)
        return nullptr;
    creatingView_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{creatingView_};
    try {
        const forms::FormFactory factory = forms::formClassFactory(QStringLiteral("TKPeriodenPlanung"));
        if (!factory)
            throw EVamo(QStringLiteral("Formular TKPeriodenPlanung nicht vorhanden"));
        // The unique_ptr deletes the half-built view if any step below throws.
        std::unique_ptr<forms::TsForm> form(factory(this, {}));
        auto* view = qobject_cast<TKPeriodenPlanung*>(form.get());
        if (!view)
            throw EVamo(QStringLiteral("Formular TKPeriodenPlanung nicht vorhanden"));
        shell::handLevelOn(*view, this);
        view->StartValue = accrual ? accrualStart() : planStart();
        // The view is cut down to a display: its navigator is detached and hidden, its calculation
        // panel hidden, the widget disabled and its grid made non-editable.
        view->NV_Verteil->SetDataSource(nullptr);
        view->NV_Verteil->hide();
        view->PAN_Berechnung->hide();
        view->setEnabled(false);
        view->GR_Kost->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->ReturnValue.clear();
        view->FormInit();
        view->StatusBar->hide();
        // The accrual view also hides its header and plan panels.
        if (accrual) {
            view->PAN_Kopf->hide();
            view->PAN_Plan->hide();
        }
        return form.release();
    } catch (const std::exception& e) {
        // Each page reports a failed view under its own message id.
        vamo::controls::showActionError(e, QStringLiteral("!S"), windowTitle(), QStringLiteral("Anzeigefehler:\\n%s"),
                                        accrual ? QStringLiteral("kabgrenzung_258") : QStringLiteral("kabgrenzung_236"),
                                        {errorText(e)});
        return nullptr;
    }
}

// Audit texts go in order into the status bar's direct-child labels named _vamo_panel: first
// created, then changed, each as date/operator. With no row both show only their caption; surplus
// labels keep their text.
void TFAbgrenzung::updateStatusBar()
{
    const bool row = TA_Verrech->Active() && !TA_Verrech->IsEmpty();
    const auto audit = [&](const char* date, const char* who) {
        return row ? fieldText(*TA_Verrech, date) + QLatin1Char('/') + fieldText(*TA_Verrech, who) : QString();
    };
    const QStringList texts{QStringLiteral("Angelegt: ") + audit("ANLDATUM", "ANLBED"),
                            QStringLiteral("Geändert: ") + audit("AENDDATUM", "AENDBED")};
    const auto panels = StatusBar1->findChildren<QLabel*>(QStringLiteral("_vamo_panel"), Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < panels.size() && i < texts.size(); ++i)
        panels[i]->setText(texts[i]);
}

void TFAbgrenzung::SB_BearbeitungClick()
{
    // The editor opens on the page on display; afterwards RecordChanged reloads the embedded view
    // with what was edited there.
    const QString start = AccrualPageShown() ? accrualStart() : planStart();
    postings::plan::ShowPeriodPlanning(this, start);
    RecordChanged();
}

void TFAbgrenzung::DeleteDefinition()
{
    if (!TA_Verrech->Active() || TA_Verrech->IsEmpty())
        return;
    // Only a Yes answer deletes.
    if (sMessageDlg(QStringLiteral("_JN?"), QStringLiteral("LÖSCHEN"), QStringLiteral("Datensatz löschen ?"),
                    QStringLiteral("kabgrenzung_321"), {})
        != mrYes)
        return;
    try {
        // The database refuses a definition still in use; the plan of the account "A" + number goes with it.
        TA_Verrech->Delete();
    } catch (const std::exception& e) {
        // After a refused delete a pending edit is cancelled and the first record made current, so
        // the form shows a stored definition again.
        controls::showActionError(e);
        if (TA_Verrech->Active()) {
            if (editing(*TA_Verrech))
                TA_Verrech->Cancel();
            TA_Verrech->First();
        }
    }
}

// The new row is created through a separate table on the same database, filtered to kind A;
// InsertWithNumber hands back the new number, and a false result leaves the form untouched.
void TFAbgrenzung::InsertDefinition()
{
    TsTable numbers;
    numbers.SetDatabase(TA_Verrech->GetDatabase());
    numbers.CheckDatabase();
    numbers.SetSQL(QStringLiteral("select * from k_verrech"));
    numbers.Satzarten().CreateParam(QStringLiteral("kzverrech")).Value = kKind;
    numbers.KeyFields = numbers.GetIndexFields(QStringLiteral("K_VERRECH"));
    numbers.Locking = false;
    numbers.ShowMessages = false;
    numbers.PrepareSql();
    QString number;
    if (!numbers.InsertWithNumber(QStringLiteral("verrechnr"), number, true))
        return;
    // Closing and reopening re-reads the form's table so the row inserted elsewhere is there to
    // locate.
    TA_Verrech->Close();
    TA_Verrech->Open();
    TA_Verrech->Locate(QStringLiteral("verrechnr"), number.trimmed().toInt());
}

// Nothing is copied without a current definition.
void TFAbgrenzung::CopyDefinition()
{
    const QString source = currentNumber();
    if (source.isEmpty())
        return;
    masterdata::CopyRequest request;
    request.table = QStringLiteral("K_VERRECH");
    request.keyColumn = QStringLiteral("verrechnr");
    request.captionWord = QStringLiteral("Abgrenzung");
    request.leftOut = QStringLiteral("verteilnr");
    request.mask = ED_Verrechnr->EditMask();
    request.satzarten = QStringLiteral("KZVERRECH=") + kKind;
    request.dialogClass = QStringLiteral("TVerrechKopieren");
    const QString copy = masterdata::runCopyDialog(this, pNavBar1->Button(QStringLiteral("COPY")), request, source);
    // An empty answer means no copy was made; otherwise the table is refreshed and the copy
    // located by its number.
    if (copy.trimmed().isEmpty())
        return;
    TA_Verrech->Refresh();
    TA_Verrech->Locate(QStringLiteral("verrechnr"), copy.trimmed().toInt());
}

// ReturnValue is set before asking, so a refused close still answers a number, and again
// afterwards, as saving may change the current row; an exception while asking counts as refusing
// the close.
void TFAbgrenzung::closeEvent(QCloseEvent* e)
{
    if (TA_Verrech->Active())
        ReturnValue = currentNumber();
    bool mayClose = true;
    if (TA_Verrech->Active() && !controls::runGuarded([&] { mayClose = AskSaveChanges(*TA_Verrech); }))
        mayClose = false;
    if (!mayClose) {
        e->ignore();
        return;
    }
    if (TA_Verrech->Active())
        ReturnValue = currentNumber();
    TsForm::closeEvent(e);
}

QString ShowAccrualEditor(QWidget* owner, const QString& startText)
{
    // Registration runs first so the factory for ShowAccrualEditor exists; the form is deleted
    // when the unique_ptr leaves scope after ShowModal returns.
    registerAccrualForms();
    const forms::FormFactory factory = forms::formClassFactory(QStringLiteral("ShowAccrualEditor"));
    std::unique_ptr<forms::TsForm> form(factory(owner, {}));
    shell::handLevelOn(*form, owner);
    form->StartValue = startText;
    form->ReturnValue.clear();
    return form->ShowModal();
}

void registerAccrualForms()
{
    // The static initialiser runs the lambda on the first call only, so designs and classes
    // register once per process.
    static const bool done = [] {
        initDefinitionDesigns();
        registerDefinitionCopyForm();
        postings::plan::registerPlanForms(); // the embedded plan-cost views
        // The assignment row editor opens the accrual definitions by this word, modally with the row's values.
        forms::registerFormClass(QStringLiteral("ShowAccrualEditor"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TFAbgrenzung>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::allocation
