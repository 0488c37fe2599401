/*
 * Edits activity quantities: a tree (TA_Tab) of activity types, their senders and receivers, and a
 * page with the receivers (TA_Menge) of one sender and activity type (TA_Vrk) for the month picked
 * in ED_Periode. Moving the tree cursor or changing the period runs TA_TabAfterScroll, which
 * settles a pending receiver row, sets TA_Vrk, decides whether actual quantities are captured and
 * reloads the receivers. Posting a receiver row writes it to k_mengen and k_leistvor in
 * BeforePost, and AfterPost reloads the tree. The counters and flags loading_, treeQuiet_ and
 * periodHandler_ silence these events while the form moves cursors or fills tables itself. Deletes
 * are checked against the form's level and refused for receivers with ident postings (kind I).
 */
#include "postings/mengen/TFMengenBearbeitung.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/db/TsDatabase.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "masterdata/pattern/QueryLoad.h"
#include "postings/ComboKeys.h"
#include "postings/mengen/AccountNames.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/ControlEnabling.h"
#include "shell/ktools/GridButton.h"
#include "shell/ktools/GridHelpers.h"
#include "shell/ktools/PeriodCombos.h"
#include "shell/ktools/Periods.h"
#include "shell/ktools/ValueTexts.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace vamo::postings::mengen {

namespace {

// Aliases the procedure's r-prefixed outputs to the field names used by treeField and by
// SetTreeFields (OWNER, PARENT); the empty ktnr passed by LoadTree asks for every sender.
const QString kTreeSelect = QStringLiteral(
    " select rowner as owner, rparent as parent,  rfunktion as funktion, rnr as nr,  rbezeichner as bezeichner,"
    " rist as wist, rplan as wplan,  rkeyval as keyval, rleistnr as leistnr, rktnr as ktnr, rempfktnr as empfktnr "
    " from BRQ_VAMO_LOAD_LEISTUNG(:ktnr, :von, :bis, \"0\")");
// LoadReceivers reads the columns by position (0 SATZART to 6 ISTMENGE), so this query and the
// captured one must keep the same column order.
const QString kReceivers = QStringLiteral(
    "select SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, PLANMENGE, ISTMENGE from k_mengen where SATZART = \"L\" and KTNR = "
    ":KTNR  and LEISTNR = :LEISTNR  and MONAT = :MONAT order by empfktnr");
// A captured activity type: the actual quantity is the sum of the receiver's kind-I rows of the month (one row per
// ident posting), one row per receiver.
const QString kCapturedReceivers = QStringLiteral(
    "select a.SATZART, a.KTNR, a.LEISTNR, a.EMPFKTNR, a.MONAT, a.PLANMENGE, (select sum(b.istmenge) from k_mengen b where "
    "b.SATZART = \"I\" and b.LEISTNR = a.LEISTNR and b.MONAT = a.MONAT and b.KTNR = a.KTNR and b.EMPFKTNR = a.EMPFKTNR) "
    "as istmenge from k_mengen a where a.SATZART = \"L\" and a.KTNR = :KTNR  and a.LEISTNR = :LEISTNR  and a.MONAT = "
    ":MONAT order by empfktnr");

// True while the dataset holds an unposted change, a new row as well as an edited one; a null
// dataset counts as not editing.
bool editing(const TDataSet* ds) { return ds && (ds->State() == dsEdit || ds->State() == dsInsert); }

using data::WriteKind;

// What storing the row in its edit would be: a new receiver or a change of one.
WriteKind pendingKind(const TDataSet& ds) { return ds.State() == dsInsert ? WriteKind::Insert : WriteKind::Edit; }

// While the program moves the tree cursor (loading, opening a node, going back): the receivers stay as they are.
class QuietTree {
public:
    // A counter rather than a flag: scopes nest (TA_MengeBeforeDelete holds one while LoadTree
    // takes its own), and the tree handler comes back only when the outermost ends.
    explicit QuietTree(int& count) : count_(count) { ++count_; }
    ~QuietTree() { --count_; }
    QuietTree(const QuietTree&) = delete;
    QuietTree& operator=(const QuietTree&) = delete;

private:
    int& count_;
};

// A missing field and a null value both give an empty string, which callers read as "no receiver",
// "no parent" and so on.
QString text(const TDataSet& ds, const char* name)
{
    const TField* f = ds.FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsString().trimmed() : QString();
}

// Runs one parameterised statement in the caller's transaction; the commit is left to the caller,
// so several calls form one unit.
void exec(TsTransaction& tr, TsDatabase& db, const QString& sql, const std::vector<std::pair<QString, QVariant>>& params)
{
    TsStatement st(db, sql);
    for (const auto& [name, value] : params)
        st.SetParam(name, value);
    st.Execute(tr);
}

} // namespace

TFMengenBearbeitung::TFMengenBearbeitung(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

// The dataset handlers are detached first, so the cancel below cannot call back into a form being
// destroyed; a pending receiver row is dropped without asking, and an error of the cancel is
// handled by runGuarded instead of leaving the destructor.
TFMengenBearbeitung::~TFMengenBearbeitung()
{
    if (TA_Tab)
        TA_Tab->AfterScroll = nullptr;
    if (TA_Menge) {
        TA_Menge->AfterScroll = nullptr;
        TA_Menge->BeforePost = nullptr;
        TA_Menge->AfterPost = nullptr;
        TA_Menge->BeforeDelete = nullptr;
        if (editing(TA_Menge))
            controls::runGuarded([this] { TA_Menge->Cancel(); });
    }
}

// Each member is tied to the design component of the same name; the handlers set up in FormCreate
// use them without null checks.
void TFMengenBearbeitung::bindFields(forms::ComponentBinder& b)
{
    b.bind(NV_Lart, QStringLiteral("NV_Lart"))
        .bind(PageControl1, QStringLiteral("PageControl1"))
        .bind(TS_Tabelle, QStringLiteral("TS_Tabelle"))
        .bind(TS_Mengen, QStringLiteral("TS_Mengen"))
        .bind(GR_Auswahl, QStringLiteral("GR_Auswahl"))
        .bind(NV_Empf, QStringLiteral("NV_Empf"))
        .bind(SB_Periodentabelle, QStringLiteral("SB_Periodentabelle"))
        .bind(ED_Periode, QStringLiteral("ED_Periode"))
        .bind(LA_Sender, QStringLiteral("LA_Sender"))
        .bind(LA_Leistung, QStringLiteral("LA_Leistung"))
        .bind(LA_Einheit, QStringLiteral("LA_Einheit"))
        .bind(GR_LV, QStringLiteral("GR_LV"))
        .bind(StatusBar, QStringLiteral("StatusBar"))
        .bind(TA_Tab, QStringLiteral("TA_Tab"))
        .bind(DS_Tab, QStringLiteral("DS_Tab"))
        .bind(TA_Menge, QStringLiteral("TA_Menge"))
        .bind(DS_Menge, QStringLiteral("DS_Menge"));
}

void TFMengenBearbeitung::FormCreate()
{
    ktools::SetQuantityFormat(*GR_LV, QStringLiteral("planmenge"));
    ktools::SetQuantityFormat(*GR_LV, QStringLiteral("istmenge"));
    PageControl1->setCurrentWidget(TS_Tabelle);
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    ktools::FillPlanPeriodCombo(dm, *ED_Periode, false);
    // AKTPER is the current period counted from 1: 4 selects combo item 3, and a value outside 1
    // to the item count keeps the combo's default selection.
    const int current = sStrToInt(BasisDefs().GetValue(QStringLiteral("AKTPER")));
    if (current >= 1 && current <= ED_Periode->Items().size())
        ED_Periode->SelectItem(current - 1);
    // OWNER and PARENT make TA_Tab a tree: a row's PARENT holds the OWNER key of its parent row,
    // the link that openNode walks upward.
    TA_Tab->SetTreeFields(QStringLiteral("OWNER"), QStringLiteral("PARENT"));
    TA_Menge->Open();
    // The receivers' rows are stored: the form's level governs them.
    TA_Menge->GuardWrites = true;
    // The single 10 ms shot moves focus to the period combo once the form is up; only FormInit's
    // single-relation mode starts it.
    Timer1 = new QTimer(this);
    Timer1->setInterval(10);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { ED_Periode->setFocus(); });

    // periodHandler_ is false during FormInit and while goBack puts a period back, so those
    // selections made by the form do not reload the receivers.
    connect(ED_Periode, &TsEdit::comboChange, this, [this] {
        if (periodHandler_)
            controls::runGuarded([this] { TA_TabAfterScroll(); });
    });
    // Both grids' Tab keys are turned off and caught in eventFilter, so Tab moves between controls
    // instead of between cells; the period combo's keys are passed to ED_ComboKeyDown there.
    ED_Periode->installEventFilter(this);
    GR_Auswahl->installEventFilter(this);
    GR_LV->installEventFilter(this);
    GR_Auswahl->setTabKeyNavigation(false);
    GR_LV->setTabKeyNavigation(false);
    // On a row with a parent and a known relation the double click only switches to the receivers'
    // page; on a top-level row, or without a relation, it starts a new sender.
    GR_Auswahl->OnDblClick = [this](grid::TsGrid&) {
        controls::runGuarded([this] {
            if (hasSender() && !treeField("parent").isEmpty())
                PageControl1->setCurrentWidget(TS_Mengen);
            else
                NewSender();
        });
    };
    GR_Auswahl->OnKeyDown = [this](grid::TsGrid&, int& key, Qt::KeyboardModifiers mods) { treeKey(key, mods); };
    GR_LV->OnKeyDown = [this](grid::TsGrid&, int& key, Qt::KeyboardModifiers mods) { receiverKey(key, mods); };
    // Only the receiver column is checked; checkReceiver throws EAbort on a bad, inactive or
    // duplicate account, so value is set only for an accepted receiver, trimmed and upper-cased.
    GR_LV->OnUpdateData = [this](grid::TsGrid&, const grid::TColumnEh& column, QString& typed, QString& value, bool&, bool&) {
        if (column.FieldName.compare(QLatin1String("empfktnr"), Qt::CaseInsensitive) != 0)
            return;
        checkReceiver(typed);
        value = typed;
    };
    GR_LV->OnEditButtonClick = [this](grid::TsGrid&, const grid::TColumnEh& column) {
        if (column.FieldName.compare(QLatin1String("empfktnr"), Qt::CaseInsensitive) == 0)
            controls::runGuarded([this] { lookupReceiver(); });
    };
    // The actual column is locked for captured activity types; the name column is locked in every
    // case, since checkReceiver fills it from the receiver.
    GR_LV->OnsEditModify = [this](grid::TsGrid&, int, const grid::TColumnEh& column, bool& enabled) {
        if (column.FieldName.compare(QLatin1String("istmenge"), Qt::CaseInsensitive) == 0 && ActualFromCapture)
            enabled = false;
        if (column.FieldName.compare(QLatin1String("empfktnrbez"), Qt::CaseInsensitive) == 0)
            enabled = false;
    };
    connect(SB_Periodentabelle, &QToolButton::clicked, this,
            [this] { controls::runGuarded([this] { SB_PeriodentabelleClick(); }); });

    // ok = false stops the navigator's own action, which the tree routines replace; EXIT goes
    // ahead only when FormCloseQuery allows it, and any other button shows the tree page first and
    // keeps its default action.
    NV_Lart->OnButtonClick = [this](QObject* sender, bool& ok) {
        const QString word = sender ? sender->objectName().toUpper() : QString();
        if (word == QLatin1String("INSERT")) {
            ok = false;
            controls::runGuarded([this] { NewSender(); });
        } else if (word == QLatin1String("DELETE")) {
            ok = false;
            controls::runGuarded([this] { DeleteInTree(); });
        } else if (word == QLatin1String("EXIT")) {
            bool allowed = false;
            controls::runGuarded([&] { allowed = FormCloseQuery(); });
            if (!allowed)
                ok = false;
        } else {
            PageControl1->setCurrentWidget(TS_Tabelle);
        }
    };
    // Without a relation every receiver button is blocked with the message; buttons other than
    // INSERT, SAVE and DELETE keep the navigator's default action.
    NV_Empf->OnButtonClick = [this](QObject* sender, bool& ok) {
        const QString word = sender ? sender->objectName().toUpper() : QString();
        if (!hasSender()) {
            ok = false;
            sMessageDlg(QStringLiteral("!"), windowTitle(),
                        QStringLiteral("Empfänger kann nicht angelegt werden!\\nSie müssen zuerst einen Sender anlegen!"),
                        QStringLiteral("kmengenbearbeitung_547"), {});
            return;
        }
        if (word == QLatin1String("INSERT")) {
            ok = false;
            controls::runGuarded([this] { NewReceiver(); });
        } else if (word == QLatin1String("SAVE")) {
            ok = false;
            controls::runGuarded([this] { SaveReceiver(); });
        } else if (word == QLatin1String("DELETE")) {
            ok = false;
            controls::runGuarded([this] { DeleteReceiver(); });
        }
    };
    // Skipped while loading_ is set, so rows the form appends itself are not written back; an
    // empty receiver aborts the post without a message, so a blank row never reaches the database.
    TA_Menge->BeforePost = [this](TDataSet&) {
        if (loading_)
            return;
        if (text(*TA_Menge, "empfktnr").isEmpty())
            throw EAbort();
        if (!hasSender()) {
            sMessageDlg(QStringLiteral("!"), windowTitle(),
                        QStringLiteral("Empfänger kann nicht angelegt werden!\\nSie müssen zuerst einen Sender anlegen!"),
                        QStringLiteral("kmengenbearbeitung_547"), {});
            throw EAbort();
        }
        // Written before the row leaves its edit: a failing write keeps it in edit with the error shown.
        writeReceiver();
    };
    // The navigator's delete asks first (DeleteReceiver); then the receiver's rows go here, or the delete is refused.
    TA_Menge->BeforeDelete = [this](TDataSet&) {
        if (!loading_)
            TA_MengeBeforeDelete();
    };
    // The tree is read again so the new or changed receiver and its sender's totals show at once.
    TA_Menge->AfterPost = [this](TDataSet&) {
        if (!loading_)
            showSavedReceiver();
    };
    // Keeps the status panel's change info on the current receiver; silent while the form fills
    // the table.
    TA_Menge->AfterScroll = [this](TDataSet&) {
        if (!loading_)
            controls::runGuarded([this] { showChangeInfo(); });
    };
}

void TFMengenBearbeitung::FormInit()
{
    TsForm::FormInit();
    // Attach sets periodHandler_ back to true at every exit, the early return after an empty tree
    // included, so the combo's signal cannot reload receivers during setup.
    periodHandler_ = false;
    struct Attach {
        bool& flag;
        ~Attach() { flag = true; }
    } attach{periodHandler_};
    bool empty = false;
    // If LoadTree fails, empty stays false and the form opens instead of closing with the message.
    controls::runGuarded([&] {
        LoadTree();
        empty = TA_Tab->IsEmpty();
    });
    if (empty) {
        sMessageDlg(QStringLiteral("!S"), windowTitle(),
                    QStringLiteral("Sie haben noch keine Leistungsarten definiert.\\nBitte zuerst Leistungsarten anlegen, dann "
                                   "\\nkönnen Sie Mengen darauf buchen."),
                    QStringLiteral("kmengenbearbeitung_195"), {});
        // closing_ lets FormCloseQuery pass without asking about a receiver row.
        closing_ = true;
        close();
        return;
    }
    // StartValue may name a relation; with either key set the form runs in single mode: tree tabs
    // hidden, receivers' page shown, and TA_TabAfterScroll no longer takes TA_Vrk from the tree
    // cursor.
    const QString ktnr = sTextValue(StartValue, QStringLiteral("ktnr")).trimmed();
    const QString leistnr = sTextValue(StartValue, QStringLiteral("leistnr")).trimmed();
    single_ = !ktnr.isEmpty() || !leistnr.isEmpty();
    if (!ktnr.isEmpty())
        TA_Vrk.ktnr = ktnr;
    if (!leistnr.isEmpty())
        TA_Vrk.leistnr = leistnr.toInt();
    if (single_) {
        PageControl1->tabBar()->hide();
        PageControl1->setCurrentWidget(TS_Mengen);
        Timer1->start();
        // The tree row of the relation, when it has one.
        const QString node = QStringLiteral("L%1S%2").arg(TA_Vrk.leistnr).arg(TA_Vrk.ktnr);
        TA_Tab->Locate(QStringLiteral("OWNER"), node);
    }
    // The tree's scroll handler is attached only now that the cursor is placed, and the receivers
    // are then loaded once by an explicit call.
    TA_Tab->AfterScroll = [this](TDataSet&) {
        if (treeQuiet_ == 0)
            controls::runGuarded([this] { TA_TabAfterScroll(); });
    };
    controls::runGuarded([this] { TA_TabAfterScroll(); });
}

QString TFMengenBearbeitung::treeField(const char* name) const
{
    // Empty when the tree is closed or has no rows, so callers need no own checks.
    return TA_Tab->Active() && !TA_Tab->IsEmpty() ? text(*TA_Tab, name) : QString();
}

// A relation needs both an account and a nonzero activity number; 0 is what an empty or
// non-numeric tree value converts to.
bool TFMengenBearbeitung::hasSender() const { return !TA_Vrk.ktnr.isEmpty() && TA_Vrk.leistnr != 0; }

int TFMengenBearbeitung::SelectedMonat() const { return ktools::PeriodComboMonat(*ED_Periode); }

void TFMengenBearbeitung::LoadTree()
{
    const ktools::FiscalYearSettings fy = datamodule::DM_Vamo().FiscalYear();
    // loading_ is restored to its earlier value rather than cleared, so a caller that had set it
    // keeps it on return.
    const bool wasLoading = loading_;
    loading_ = true;
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{loading_, wasLoading};
    const QuietTree quiet(treeQuiet_);
    // The procedure leaves the receivers' names to the form (flag "0"): a receiver recurs under many senders, its
    // name is asked for once.
    AccountNames names(*BasisDefs().Database);
    int receiverAt = -1, nameAt = -1;
    const TField* nameField = nullptr;
    masterdata::loadQueryInto(
        datamodule::DM_Vamo().TA_SQL, *TA_Tab, kTreeSelect,
        [&](TsTable& q) {
            q.ParamByName(QStringLiteral("ktnr")).Value = QString();
            // Fiscal periods 1 and 13 are mapped to months, so the tree covers the whole fiscal
            // year including period 13.
            q.ParamByName(QStringLiteral("von")).Value = ktools::FiscalPeriodToMonat(fy, 1);
            q.ParamByName(QStringLiteral("bis")).Value = ktools::FiscalPeriodToMonat(fy, 13);
        },
        {},
        [&](std::vector<QVariant>& row) {
            // The row positions are taken from the field definitions on the first row passed to
            // the callback and reused for every later row.
            if (!nameField) {
                nameField = &TA_Tab->FieldByName(QStringLiteral("bezeichner"));
                nameAt = nameField->FieldNo() - 1;
                receiverAt = TA_Tab->FieldByName(QStringLiteral("empfktnr")).FieldNo() - 1;
            }
            const QVariant& receiver = row[std::size_t(receiverAt)];
            // Rows without a receiver (activity types and senders) keep the name the procedure
            // gave them.
            if (receiver.isNull())
                return;
            const QString ktnr = receiver.toString();
            if (ktnr.isEmpty())
                return;
            // Only receiver rows get a name, from the per-load cache, passed through the field's
            // Convert before it goes into the row.
            row[std::size_t(nameAt)] = nameField->Convert(names.Name(ktnr));
        });
}

void TFMengenBearbeitung::TA_TabAfterScroll()
{
    if (!TA_Tab->Active() || TA_Tab->IsEmpty())
        return;
    // A pending receiver row is settled first; if the operator cancels, the tree row and period
    // have already been put back and nothing is reloaded.
    if (!leaveReceiverRow())
        return;
    if (!single_) {
        TA_Vrk.ktnr = treeField("ktnr");
        TA_Vrk.leistnr = treeField("leistnr").toInt();
    }
    // Reset before the lookup, so leistnr 0 or an activity type without a k_leistung row counts as
    // typed; erfassart "B" marks captured quantities.
    ActualFromCapture = false;
    if (TA_Vrk.leistnr != 0) {
        const QVariantList row = BasisDefs().Database->SelectRow(
            QStringLiteral("select erfassart from k_leistung where leistnr = :leistnr"), {{QStringLiteral("leistnr"), TA_Vrk.leistnr}});
        ActualFromCapture = row.value(0).toString().trimmed() == QLatin1String("B");
    }
    LoadReceivers();
    // A receiver row of the tree is located among the receivers.
    const QString receiver = treeField("empfktnr");
    // Only a tree row that carries a receiver positions the grid; other rows leave it on the first
    // receiver.
    if (!receiver.isEmpty() && !treeField("parent").isEmpty())
        TA_Menge->Locate(QStringLiteral("empfktnr"), receiver);
    // What the receivers now show; leaveReceiverRow and TA_MengeBeforeDelete return to these.
    shownNode_ = treeField("owner");
    shownPeriod_ = ED_Periode->ItemIndex();
}

// Another tree row or period is to replace the receivers while a typed row is in its edit: the close question is
// asked. Yes saves the row (the save reloads the tree; it comes back to the row the operator went to), No drops
// it; Cancel keeps it and puts the tree row and the period back to those of the receivers shown.
bool TFMengenBearbeitung::leaveReceiverRow()
{
    if (!TA_Menge->Active() || !editing(TA_Menge))
        return true;
    // target is the tree row already moved to; askReceiverRow's save reloads the tree, which can
    // leave the cursor elsewhere, hence the check below.
    const QString target = treeField("owner");
    const auto goBack = [this] {
        {
            const QuietTree quiet(treeQuiet_);
            openNode(shownNode_);
        }
        // A negative shownPeriod_ means no period was recorded yet; the period is then left as it
        // is.
        if (ED_Periode->ItemIndex() != shownPeriod_ && shownPeriod_ >= 0) {
            periodHandler_ = false;
            ED_Periode->SelectItem(shownPeriod_);
            periodHandler_ = true;
        }
    };
    bool allowed = false;
    try {
        allowed = askReceiverRow();
    } catch (...) {
        goBack(); // a save that failed: the row stays where it was typed
        throw;
    }
    if (!allowed) {
        goBack();
        return false;
    }
    if (treeField("owner") != target) {
        const QuietTree quiet(treeQuiet_);
        openNode(target);
    }
    return true;
}

void TFMengenBearbeitung::LoadReceivers()
{
    // The header labels come first, so they show the relation even when no sender is set.
    showHead();
    // While set, BeforePost and AfterScroll ignore the rows appended below.
    const bool wasLoading = loading_;
    loading_ = true;
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{loading_, wasLoading};
    if (editing(TA_Menge))
        TA_Menge->Cancel();
    TsDatabase& db = *BasisDefs().Database;
    TA_Menge->DisableControls();
    TA_Menge->EmptyTable();
    if (hasSender()) {
        // The rows are read in a read-only transaction and committed before any row is appended,
        // so the name lookups below run outside it.
        TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
        TsStatement st(db, ActualFromCapture ? kCapturedReceivers : kReceivers);
        st.SetParam(QStringLiteral("KTNR"), TA_Vrk.ktnr);
        st.SetParam(QStringLiteral("LEISTNR"), TA_Vrk.leistnr);
        st.SetParam(QStringLiteral("MONAT"), SelectedMonat());
        st.Execute(tr);
        std::vector<QVariantList> rows;
        while (st.Next())
            rows.push_back(st.Row());
        tr.Commit();
        const LoadingRows loading(*TA_Menge);
        for (const QVariantList& r : rows) {
            // Columns by position: 0 kind, 1 sender, 2 activity, 3 receiver, 4 month, 5 plan, 6
            // actual; each receiver's name is asked for row by row, without the cache LoadTree
            // uses.
            const QString empf = r.value(3).toString().trimmed();
            const QVariantList bez = db.SelectRow(QStringLiteral("select BEZEICH1 ausgabe from brq_vamo_kstktr where KTNR = :feldname"),
                                                  {{QStringLiteral("feldname"), empf}});
            TA_Menge->AppendRecord({r.value(0).toString().trimmed(), r.value(1).toString().trimmed(), r.value(2).toInt(), empf,
                                    r.value(4).toInt(), r.value(5), r.value(6), bez.value(0).toString().trimmed()});
        }
    }
    TA_Menge->First();
    TA_Menge->EnableControls();
    // The column of the actual quantity is read-only for a captured activity type.
    if (grid::TColumnEh* c = ktools::GridColumnByField(*GR_LV, QStringLiteral("istmenge"))) {
        c->ReadOnly = ActualFromCapture;
        GR_LV->ColumnsChanged();
    }
    // The planned quantity column is selected last, so input starts there.
    for (int i = 0; i < int(GR_LV->Columns().size()); ++i)
        if (const grid::TColumnEh* c = GR_LV->ShownColumn(i); c && c->FieldName.compare(QLatin1String("planmenge"), Qt::CaseInsensitive) == 0)
            GR_LV->SetSelectedIndex(i);
    loading_ = wasLoading;
    showChangeInfo();
}

void TFMengenBearbeitung::showHead()
{
    TsDatabase& db = *BasisDefs().Database;
    // The sender's account with its name from the cost-centre and cost-object view; the activity
    // label is blanked when leistnr is 0.
    const QVariantList sender = db.SelectRow(QStringLiteral("select BEZEICH1 ausgabe from brq_vamo_kstktr where KTNR = :feldname"),
                                             {{QStringLiteral("feldname"), TA_Vrk.ktnr}});
    LA_Sender->setText(TA_Vrk.ktnr + QStringLiteral("  ") + sender.value(0).toString().trimmed());
    const QVariantList activity = db.SelectRow(QStringLiteral("select BEZEICH, EINHEIT from K_LEISTUNG where LEISTNR = :feldname"),
                                               {{QStringLiteral("feldname"), TA_Vrk.leistnr}});
    LA_Leistung->setText(TA_Vrk.leistnr ? QString::number(TA_Vrk.leistnr) + QStringLiteral("  ") + activity.value(0).toString().trimmed()
                                        : QString());
    LA_Einheit->setText(activity.value(1).toString().trimmed());
}

void TFMengenBearbeitung::showChangeInfo()
{
    // The panel is found by object name; without it nothing is shown.
    QLabel* panel = StatusBar->findChild<QLabel*>(QStringLiteral("_vamo_panel"));
    if (!panel)
        return;
    // The bare label stays when there is no receiver, no presets row or no user recorded in it.
    QString line = sTranslate(QStringLiteral("Geändert: "), QStringLiteral("kmengenbearbeitung_944"));
    if (TA_Menge->Active() && !TA_Menge->IsEmpty() && !text(*TA_Menge, "empfktnr").isEmpty()) {
        const QVariantList row = BasisDefs().Database->SelectRow(
            QStringLiteral("select aendbed,aenddatum from k_leistvor  where satzart = :satzart and leistnr = :leistnr and KTNR = "
                           ":ktnr  and EMPFKTNR = :empfktnr"),
            {{QStringLiteral("satzart"), QStringLiteral("L")},
             {QStringLiteral("leistnr"), TA_Vrk.leistnr},
             {QStringLiteral("ktnr"), TA_Vrk.ktnr},
             {QStringLiteral("empfktnr"), text(*TA_Menge, "empfktnr")}});
        if (!row.isEmpty() && !row.value(0).isNull())
            line = sTranslateFmt(QStringLiteral("Geändert: %s/%s"), QStringLiteral("kmengenbearbeitung_934"),
                                 {row.value(1).toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")), row.value(0).toString().trimmed()});
    }
    panel->setText(line);
}

QString TFMengenBearbeitung::StatusText() const
{
    const QLabel* panel = StatusBar->findChild<QLabel*>(QStringLiteral("_vamo_panel"));
    return panel ? panel->text() : QString();
}

QString TFMengenBearbeitung::lookup(QWidget* below, const QString& ret, const QString& dialog)
{
    // The dialog opens at the widget's lower-left corner in screen coordinates.
    const QPoint corner = below->mapToGlobal(QPoint(0, below->height()));
    // CRLF-separated key=value lines; the return mapping is passed through sMaskSpecial with true,
    // the answer with false.
    const QString start = QStringList{QStringLiteral("Return=") + sMaskSpecial(ret, true), QStringLiteral("Dialog=") + dialog,
                                      QStringLiteral("Left=") + QString::number(corner.x()),
                                      QStringLiteral("Top=") + QString::number(corner.y())}
                              .join(QStringLiteral("\r\n"));
    return sMaskSpecial(BasisDefs().ExecuteCommand(this, below, nullptr, 0, QStringLiteral("zqGridBtn.dll"), 1, start), false);
}

void TFMengenBearbeitung::NewSender()
{
    // The activity type comes from the current tree row; without one (0) or without the insert
    // level nothing happens.
    const int leistnr = treeField("leistnr").toInt();
    if (leistnr == 0 || !table::formAllowsWrite(this, WriteKind::Insert))
        return;
    // Upper-cased, so "k100" and "K100" build the same node key.
    const QString account = sTextValue(lookup(GR_Auswahl, QStringLiteral("ktnr=ktnr"), QStringLiteral("ktnr")),
                                       QStringLiteral("ktnr")).trimmed().toUpper();
    if (account.isEmpty())
        return;
    const QString node = QStringLiteral("L%1S%2").arg(leistnr).arg(account);
    // Locate finds an existing sender by key and leaves the tree on it while the message shows.
    if (TA_Tab->Locate(QStringLiteral("OWNER"), node)) {
        sMessageDlg(QStringLiteral("!"), windowTitle(), QStringLiteral("Der Sender ist bereits vorhanden!"),
                    QStringLiteral("kmengenbearbeitung_103"), {});
        return;
    }
    table::execFormWrite(this, WriteKind::Insert, *BasisDefs().Database,
                         QStringLiteral("execute procedure brq_vamo_insert_lart_sender (:Ktnr, :Leistnr) "),
                         {{QStringLiteral("Ktnr"), account}, {QStringLiteral("Leistnr"), leistnr}});
    // The reload is quiet, but openNode is not: its move runs TA_TabAfterScroll, which loads the
    // new sender's (empty) receivers.
    LoadTree();
    openNode(node);
    // The new sender's first receiver row waits on the page of its receivers.
    if (TA_Vrk.ktnr == account && TA_Menge->Active() && TA_Menge->IsEmpty() && !editing(TA_Menge))
        appendReceiverRow();
}

// Reloads nothing: makes the node (and its ancestors) open and current.
void TFMengenBearbeitung::openNode(const QString& owner)
{
    // An unknown key leaves the tree where it was.
    if (!TA_Tab->Locate(QStringLiteral("OWNER"), owner))
        return;
    QStringList chain{owner};
    // Each parent is located in turn, e.g. L12SK100K200, then L12SK100, then its activity type
    // row; the chain is then expanded from the top down.
    for (QString parent = treeField("parent"); !parent.isEmpty() && TA_Tab->Locate(QStringLiteral("OWNER"), parent);
         parent = treeField("parent"))
        chain.prepend(parent);
    for (const QString& key : chain)
        if (TA_Tab->Locate(QStringLiteral("OWNER"), key) && TA_Tab->TreeNodeHasChildren() && !TA_Tab->TreeNodeExpanded())
            TA_Tab->SetTreeNodeExpanded(true);
    // The walk moved the cursor to the ancestors; this puts it back on the node.
    TA_Tab->Locate(QStringLiteral("OWNER"), owner);
}

void TFMengenBearbeitung::NewReceiver()
{
    if (!table::formAllowsWrite(this, WriteKind::Insert))
        return;
    if (!hasSender()) {
        sMessageDlg(QStringLiteral("!"), windowTitle(),
                    QStringLiteral("Empfänger kann nicht angelegt werden!\\nSie müssen zuerst einen Sender anlegen!"),
                    QStringLiteral("kmengenbearbeitung_547"), {});
        return;
    }
    PageControl1->setCurrentWidget(TS_Mengen);
    // A row still in edit is posted first; a failing post throws, and no new row is appended.
    if (editing(TA_Menge))
        TA_Menge->Post();
    appendReceiverRow();
    GR_LV->setFocus();
    // The lookup opens at once, so the receiver is picked before anything else is typed.
    lookupReceiver();
}

// A receiver row of the current relation and period, its receiver still empty, with the receiver column selected.
void TFMengenBearbeitung::appendReceiverRow()
{
    // Set while the key fields are filled and cleared after (not restored), so handlers do not
    // treat the half-built row as the operator's.
    loading_ = true;
    TA_Menge->Append();
    TA_Menge->FieldByName(QStringLiteral("satzart")).SetAsString(QStringLiteral("L"));
    TA_Menge->FieldByName(QStringLiteral("ktnr")).SetAsString(TA_Vrk.ktnr);
    TA_Menge->FieldByName(QStringLiteral("leistnr")).SetAsInteger(TA_Vrk.leistnr);
    TA_Menge->FieldByName(QStringLiteral("monat")).SetAsInteger(SelectedMonat());
    loading_ = false;
    for (int i = 0; i < int(GR_LV->Columns().size()); ++i)
        if (const grid::TColumnEh* c = GR_LV->ShownColumn(i); c && c->FieldName.compare(QLatin1String("empfktnr"), Qt::CaseInsensitive) == 0)
            GR_LV->SetSelectedIndex(i);
}

// The lookup list of the receiver column; the chosen account passes the checks of a typed receiver.
void TFMengenBearbeitung::lookupReceiver()
{
    const grid::TColumnEh* column = ktools::GridColumnByField(*GR_LV, QStringLiteral("empfktnr"));
    if (!column || !TA_Menge->Active())
        return;
    // A shown receiver is replaced only where the row may be changed: otherwise the list does not open.
    if (!editing(TA_Menge) && !table::formAllowsWrite(this, WriteKind::Edit))
        return;
    // Start lines from the column's pick list and the current receiver; a blank answer means no
    // choice was made.
    const QStringList lines = ktools::GridButtonStartLines(column->PickList, text(*TA_Menge, "empfktnr"));
    QString chosen = ktools::GridButtonAnswerValue(
        BasisDefs().ExecuteCommand(this, GR_LV, nullptr, 0, QStringLiteral("zqGridBtn.dll"), 1, lines.join(QStringLiteral("\r\n"))));
    if (chosen.trimmed().isEmpty())
        return;
    // The row goes into edit only after a choice; if checkReceiver then throws EAbort, the row
    // stays in edit with its old receiver.
    if (!editing(TA_Menge))
        TA_Menge->Edit();
    checkReceiver(chosen);
    TA_Menge->FieldByName(QStringLiteral("empfktnr")).SetAsString(chosen);
}

void TFMengenBearbeitung::checkReceiver(QString& typed)
{
    const QString receiver = typed.trimmed().toUpper();
    // The first letter picks the master table: "K100" is checked as cost centre "100", "T7" as
    // cost object "7"; any other start, or an empty text, is refused.
    const QChar kind = receiver.isEmpty() ? QChar() : receiver.at(0);
    if (kind != QLatin1Char('K') && kind != QLatin1Char('T')) {
        sMessageDlg(QStringLiteral("!S"), QStringLiteral("Fehler"),
                    QStringLiteral("Bitte \"K\" für Kostenstelle oder \"T\" für Kostenträger angeben!"),
                    QStringLiteral("kmengenbearbeitung_799"), {});
        throw EAbort();
    }
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    const QString number = receiver.mid(1).trimmed();
    // Validity is checked at the date of the selected month.
    const QString date = ktools::MonatToDateText(SelectedMonat(), false);
    const datamodule::MasterStatus status =
        kind == QLatin1Char('K') ? dm.CheckCostCentre(number, date, false) : dm.CheckCostObject(number, date, false);
    // Statuses from msMissing through msInactive count as unusable; the test relies on the enum's
    // order.
    if (status >= datamodule::msMissing && status <= datamodule::msInactive) {
        sMessageDlg(QStringLiteral("!S"), QStringLiteral("Fehler"),
                    kind == QLatin1Char('K') ? QStringLiteral("Kostenstelle \"%s\" %s!") : QStringLiteral("Kostenträger \"%s\" %s!"),
                    kind == QLatin1Char('K') ? QStringLiteral("kmengenbearbeitung_812") : QStringLiteral("kmengenbearbeitung_834"),
                    {number, ktools::MasterStatusText(status)});
        throw EAbort();
    }
    // Rows of any kind and any month count, so a receiver already used in another period of this
    // relation is refused too.
    const QVariantList count = BasisDefs().Database->SelectRow(
        QStringLiteral("select count(*) anz from k_mengen where  ktnr = :ktnr and leistnr = :leistnr and empfktnr = :empfktnr"),
        {{QStringLiteral("ktnr"), TA_Vrk.ktnr}, {QStringLiteral("leistnr"), TA_Vrk.leistnr}, {QStringLiteral("empfktnr"), receiver}});
    if (count.value(0).toInt() > 0) {
        sMessageDlg(QStringLiteral("!"), windowTitle(), QStringLiteral("Der Empfänger ist in der Tabelle bereits vorhanden!"),
                    QStringLiteral("kmengenbearbeitung_716"), {});
        throw EAbort();
    }
    // typed is rewritten only after every check passed; the name column is filled here as well.
    typed = receiver;
    const QVariantList bez = BasisDefs().Database->SelectRow(
        QStringLiteral("select BEZEICH1 ausgabe from brq_vamo_kstktr where KTNR = :feldname"), {{QStringLiteral("feldname"), receiver}});
    if (TField* f = TA_Menge->FindField(QStringLiteral("empfktnrbez")))
        f->SetAsString(bez.value(0).toString().trimmed());
}

bool TFMengenBearbeitung::SaveReceiver()
{
    // true when nothing was pending or the post ended the edit; false when BeforePost aborted with
    // EAbort or the row is still in edit; other exceptions propagate.
    if (!editing(TA_Menge))
        return true;
    try {
        TA_Menge->Post();
    } catch (const EAbort&) {
        return false;
    }
    return !editing(TA_Menge);
}

// The quantity row of kind L and the presets row of the receiver in one transaction.
void TFMengenBearbeitung::writeReceiver()
{
    const QString ktnr = text(*TA_Menge, "ktnr");
    const int leistnr = TA_Menge->FieldByName(QStringLiteral("leistnr")).AsInteger();
    const QString empfktnr = text(*TA_Menge, "empfktnr");
    const int monat = TA_Menge->FieldByName(QStringLiteral("monat")).AsInteger();
    TsDatabase& db = *BasisDefs().Database;
    // The level is checked for the kind of change pending before anything is written.
    table::requireFormWrite(this, pendingKind(*TA_Menge), db);
    {
        TsTransaction tr(db);
        exec(tr, db,
             QStringLiteral("execute procedure brq_vamo_insert_mengen (:ktnr, :leistnr, :empfktnr, :monat, :istmenge,:planmenge,\"L\")"),
             {{QStringLiteral("ktnr"), ktnr},
              {QStringLiteral("leistnr"), leistnr},
              {QStringLiteral("empfktnr"), empfktnr},
              {QStringLiteral("monat"), monat},
              {QStringLiteral("istmenge"), ActualFromCapture ? 0.0 : TA_Menge->FieldByName(QStringLiteral("istmenge")).AsFloat()},
              {QStringLiteral("planmenge"), TA_Menge->FieldByName(QStringLiteral("planmenge")).AsFloat()}});
        const std::vector<std::pair<QString, QVariant>> keys{{QStringLiteral("ktnr"), ktnr},
                                                              {QStringLiteral("leistnr"), leistnr},
                                                              {QStringLiteral("empfktnr"), empfktnr},
                                                              {QStringLiteral("bed"), BasisDefs().GetValue(QStringLiteral("BEDNAME"))},
                                                              {QStringLiteral("jetzt"), QDateTime::currentDateTime()}};
        // The presets row is updated when it exists and inserted only when the update found none.
        TsStatement upd(db, QStringLiteral("update k_leistvor set aendbed = :bed, aenddatum = :jetzt where satzart = 'L' and ktnr = "
                                           ":ktnr and leistnr = :leistnr and empfktnr = :empfktnr"));
        for (const auto& [name, value] : keys)
            upd.SetParam(name, value);
        upd.Execute(tr);
        if (upd.RowsAffected() == 0)
            exec(tr, db,
                 QStringLiteral("insert into k_leistvor (satzart, ktnr, leistnr, empfktnr, aendbed, aenddatum) values ('L', :ktnr, "
                                ":leistnr, :empfktnr, :bed, :jetzt)"),
                 keys);
        // The commit comes only after all statements ran.
        tr.Commit();
    }
}

// After the post: the tree is reloaded and opened down to the saved receiver.
void TFMengenBearbeitung::showSavedReceiver()
{
    // E.g. leistnr 12, sender K100 and receiver K200 give the node L12SK100K200.
    const QString node = QStringLiteral("L%1S%2%3")
                             .arg(TA_Menge->FieldByName(QStringLiteral("leistnr")).AsInteger())
                             .arg(text(*TA_Menge, "ktnr"), text(*TA_Menge, "empfktnr"));
    loading_ = true;
    LoadTree();
    loading_ = false;
    {
        // Opened quietly, so no second receiver reload runs; shownNode_ is therefore set by hand,
        // since TA_TabAfterScroll did not run.
        const QuietTree quiet(treeQuiet_);
        openNode(node);
    }
    shownNode_ = node;
    showChangeInfo();
}

// The navigator's delete of the receiver row: the receiver's quantities go for every period and fiscal year, not
// only for the month shown, and the question says so. A row without receiver (one being typed) is asked for as any
// record.
void TFMengenBearbeitung::DeleteReceiver()
{
    if (!TA_Menge->Active() || TA_Menge->IsEmpty())
        return;
    // A row being typed is only dropped; a stored receiver's delete needs the level for it.
    if (TA_Menge->State() != dsInsert && !table::formAllowsWrite(this, WriteKind::Delete))
        return;
    const QString empfktnr = text(*TA_Menge, "empfktnr");
    // Any answer but Yes leaves the row as it is.
    const bool asked =
        empfktnr.isEmpty()
            ? sMessageDlg(QStringLiteral("_JN?"), QStringLiteral("LÖSCHEN"), QStringLiteral("Datensatz löschen ?"),
                          QStringLiteral("snavbar_936"), {}) == mrYes
            : sMessageDlg(QStringLiteral("?J_N"), windowTitle(),
                          QStringLiteral("Soll der Empfänger %s mit seinen Mengen aller Perioden und Geschäftsjahre "
                                         "gelöscht werden?"),
                          QStringLiteral("kmengenbearbeitung_905"), {empfktnr}) == mrYes;
    if (!asked || !TA_Menge->Active() || TA_Menge->IsEmpty())
        return;
    // The question's focus change may have moved the grid: the receiver asked for is deleted.
    if (!empfktnr.isEmpty() && text(*TA_Menge, "empfktnr") != empfktnr
        && !TA_Menge->Locate(QStringLiteral("empfktnr"), empfktnr))
        return;
    // Delete runs BeforeDelete, which removes the receiver's kind-L rows in the database or stops
    // the delete with EAbort.
    TA_Menge->Delete();
}

// A receiver with ident postings is not deleted, from the grid or from the tree.
void TFMengenBearbeitung::tellReceiverHasIdentPostings()
{
    sMessageDlg(QStringLiteral("!o"), windowTitle(),
                QStringLiteral("Es sind noch Identbuchungen vorhanden deshalb kann der Empfänger nicht gelöscht werden."),
                QStringLiteral("kmengenbearbeitung_901"), {});
}

// Before a receiver row leaves the grid: a receiver with ident postings stays (the edit of its row is cancelled);
// otherwise its kind-L rows are deleted and the tree is read again, so that the sums of its sender and activity
// type follow at once. Its presets row stays.
void TFMengenBearbeitung::TA_MengeBeforeDelete()
{
    const QString empfktnr = text(*TA_Menge, "empfktnr");
    // A row without a receiver has nothing stored and is only taken out of the grid.
    if (empfktnr.isEmpty())
        return;
    TsDatabase& db = *BasisDefs().Database;
    const std::vector<std::pair<QString, QVariant>> keys{
        {QStringLiteral("ktnr"), TA_Vrk.ktnr}, {QStringLiteral("leistnr"), TA_Vrk.leistnr}, {QStringLiteral("empfktnr"), empfktnr}};
    // An ident posting (kind I) of this receiver in any month blocks the delete.
    const QVariantList count = db.SelectRow(QStringLiteral("select count(*) as anz from k_mengen where  satzart = \"I\" and ktnr = :ktnr "
                                                           "and leistnr = :leistnr and empfktnr = :empfktnr"),
                                            {{keys[0].first, keys[0].second}, {keys[1].first, keys[1].second}, {keys[2].first, keys[2].second}});
    if (count.value(0).toInt() > 0) {
        tellReceiverHasIdentPostings();
        // The cancel runs with loading_ set so no handler reacts; EAbort then stops the delete
        // without a further message.
        if (editing(TA_Menge)) {
            loading_ = true;
            TA_Menge->Cancel();
            loading_ = false;
        }
        throw EAbort();
    }
    // Kind-L rows go for every month; the level check is part of execFormWrite.
    table::execFormWrite(
        this, WriteKind::Delete, db,
        QStringLiteral("delete from k_mengen where  satzart = \"L\" and ktnr = :ktnr  and leistnr = :leistnr and empfktnr = :empfktnr"),
        {{keys[0].first, keys[0].second}, {keys[1].first, keys[1].second}, {keys[2].first, keys[2].second}});
    const QString sender = QStringLiteral("L%1S%2").arg(TA_Vrk.leistnr).arg(TA_Vrk.ktnr);
    const QString node = sender + empfktnr;
    // Quiet for the rest of the method, so neither the reload nor openNode reloads the receivers
    // inside a delete of a TA_Menge row.
    const QuietTree quiet(treeQuiet_);
    LoadTree();
    // The row shown stays; the receiver's own row is gone with it, then its sender is shown.
    openNode(shownNode_ == node || shownNode_.isEmpty() ? sender : shownNode_);
    shownNode_ = treeField("owner");
}

void TFMengenBearbeitung::DeleteInTree()
{
    PageControl1->setCurrentWidget(TS_Tabelle);
    if (!TA_Tab->Active() || TA_Tab->IsEmpty() || !table::formAllowsWrite(this, WriteKind::Delete))
        return;
    const QString parent = treeField("parent");
    const QString funktion = treeField("funktion");
    // Rows without a parent are the activity types, which are deleted in the master data only.
    if (parent.isEmpty()) {
        sMessageDlg(QStringLiteral("!"), windowTitle(), QStringLiteral("Die %s kann nur in den Stammdaten gelöscht werden!"),
                    QStringLiteral("kmengenbearbeitung_106"), {funktion});
        return;
    }
    const QString ktnr = treeField("ktnr");
    const int leistnr = treeField("leistnr").toInt();
    const QString empfktnr = treeField("empfktnr");
    // The key test tells the receiver node from its sender's own L<leistnr>S<ktnr> node.
    const bool receiver = !empfktnr.isEmpty() && treeField("owner") != QStringLiteral("L%1S%2").arg(leistnr).arg(ktnr);
    TsDatabase& db = *BasisDefs().Database;
    // A receiver whose quantities all come from ident postings has nothing the tree may delete: it says so, as the
    // receivers' grid does, instead of asking and deleting nothing.
    if (receiver) {
        const QVariantList held = db.SelectRow(
            QStringLiteral("select (select count(*) from k_mengen where satzart = 'L' and ktnr = :ktnr and leistnr = :leistnr "
                           "and empfktnr = :empfktnr), (select count(*) from k_leistvor where ktnr = :ktnr and "
                           "leistnr = :leistnr and empfktnr = :empfktnr), (select count(*) from k_mengen where satzart = 'I' "
                           "and ktnr = :ktnr and leistnr = :leistnr and empfktnr = :empfktnr) from rdb$database"),
            {{QStringLiteral("ktnr"), ktnr}, {QStringLiteral("leistnr"), leistnr}, {QStringLiteral("empfktnr"), empfktnr}});
        if (held.value(0).toInt() == 0 && held.value(1).toInt() == 0 && held.value(2).toInt() > 0) {
            tellReceiverHasIdentPostings();
            return;
        }
    }
    if (sMessageDlg(QStringLiteral("?J_N"), windowTitle(), QStringLiteral("Soll %s (%s) gelöscht werden?"),
                    QStringLiteral("kmengenbearbeitung_104"), {funktion, receiver ? empfktnr : ktnr})
        != mrYes)
        return;
    // Both tables in one transaction; quantities of kind I belong to ident postings and stay while those exist.
    table::requireFormWrite(this, WriteKind::Delete, db);
    TsTransaction tr(db);
    std::vector<std::pair<QString, QVariant>> keys{{QStringLiteral("ktnr"), ktnr}, {QStringLiteral("leistnr"), leistnr}};
    // Without a receiver the condition covers every receiver of the sender, so deleting a sender
    // removes all its presets and kind-L rows.
    QString cond = QStringLiteral("ktnr = :ktnr and leistnr = :leistnr");
    if (receiver) {
        keys.push_back({QStringLiteral("empfktnr"), empfktnr});
        cond += QStringLiteral(" and empfktnr = :empfktnr");
    }
    // Hook, when set, is called at named points inside the transaction, before the commit.
    const auto reached = [this](const QString& point) {
        if (Hook)
            Hook(point);
    };
    exec(tr, db, QStringLiteral("delete from k_leistvor where ") + cond, keys);
    reached(QStringLiteral("presets deleted"));
    exec(tr, db, QStringLiteral("delete from k_mengen where satzart = \"L\" and ") + cond, keys);
    reached(QStringLiteral("before commit"));
    tr.Commit();
    // The parent is taken before the reload, so the tree reopens at the deleted node's parent and
    // the receivers are loaded for it.
    const QString current = treeField("parent");
    LoadTree();
    openNode(current);
    TA_TabAfterScroll();
}

void TFMengenBearbeitung::SB_PeriodentabelleClick()
{
    if (!hasSender()) {
        sMessageDlg(QStringLiteral("!"), windowTitle(),
                    QStringLiteral("Empfänger kann nicht angelegt werden!\\nSie müssen zuerst einen Sender anlegen!"),
                    QStringLiteral("kmengenbearbeitung_547"), {});
        return;
    }
    // Without a receiver row the button starts a new receiver instead.
    const QString empfktnr = TA_Menge->Active() && !TA_Menge->IsEmpty() ? text(*TA_Menge, "empfktnr") : QString();
    if (empfktnr.isEmpty()) {
        NewReceiver();
        return;
    }
    // A pending row is saved first; if it cannot be saved, the period table does not open.
    if (editing(TA_Menge) && !SaveReceiver())
        return;
    const QString start = QStringList{QStringLiteral("ktnr=") + TA_Vrk.ktnr, QStringLiteral("leistnr=") + QString::number(TA_Vrk.leistnr),
                                      QStringLiteral("empfktnr=") + empfktnr}
                              .join(QStringLiteral("\r\n"));
    BasisDefs().ExecuteCommand(this, SB_Periodentabelle, nullptr, 0, QStringLiteral("ShowPeriodQuantities"), 1, start);
    // The receivers are read again and the cursor goes back to the same receiver.
    LoadReceivers();
    TA_Menge->Locate(QStringLiteral("empfktnr"), empfktnr);
}

void TFMengenBearbeitung::treeKey(int& key, Qt::KeyboardModifiers mods)
{
    const auto run = [&key](auto fn) {
        // key is zeroed for each key the form takes over; others are left to the grid.
        key = 0;
        controls::runGuarded(fn);
    };
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier)
        run([this] {
            if (hasSender() && !treeField("parent").isEmpty())
                PageControl1->setCurrentWidget(TS_Mengen);
            else
                NewSender();
        });
    else if (key == Qt::Key_Insert && mods == Qt::NoModifier)
        run([this] { NewSender(); });
    else if (key == Qt::Key_Delete && mods == Qt::ControlModifier)
        run([this] { DeleteInTree(); });
    else if (key == Qt::Key_F5 && mods == Qt::NoModifier)
        run([this] {
            // F5 reloads the tree and returns to the same node by its key.
            const QString owner = treeField("owner");
            LoadTree();
            openNode(owner);
        });
}

void TFMengenBearbeitung::receiverKey(int& key, Qt::KeyboardModifiers mods)
{
    // Only unmodified keys and only with a relation: Insert and F2 start a new receiver, F4 does
    // so on the receiver column with no row in edit, Enter on an empty grid or blank-receiver row
    // when nothing is being edited.
    if (mods != Qt::NoModifier || !hasSender())
        return;
    const grid::TColumnEh* column = GR_LV->SelectedColumn();
    const bool receiverColumn = column && column->FieldName.compare(QLatin1String("empfktnr"), Qt::CaseInsensitive) == 0;
    const bool emptyReceiver = TA_Menge->IsEmpty() || text(*TA_Menge, "empfktnr").isEmpty();
    if (key == Qt::Key_Insert || key == Qt::Key_F2 || (key == Qt::Key_F4 && receiverColumn && !editing(TA_Menge))
        || ((key == Qt::Key_Return || key == Qt::Key_Enter) && emptyReceiver && !editing(TA_Menge) && !GR_LV->EditorShown())) {
        key = 0;
        controls::runGuarded([this] { NewReceiver(); });
    }
}

bool TFMengenBearbeitung::FormCloseQuery() { return closing_ || askReceiverRow(); }

// A receiver row in its edit: "save?" Yes posts, No cancels, Cancel keeps it (false).
bool TFMengenBearbeitung::askReceiverRow()
{
    if (!TA_Menge->Active() || !editing(TA_Menge))
        return true;
    // A row without receiver holds nothing that could be saved, nor does one the level would not store.
    if (text(*TA_Menge, "empfktnr").isEmpty() || !table::formAllowsWrite(this, pendingKind(*TA_Menge))) {
        loading_ = true;
        TA_Menge->Cancel();
        loading_ = false;
        return true;
    }
    switch (sMessageDlg(QStringLiteral("?JNA"), QStringLiteral("Abfrage"), QStringLiteral("Daten wurden geändert. Speichern?"),
                        QStringLiteral("kmemngenbearbeitung_164"), {})) {
    case mrYes:
        // A failed save returns false, so the form stays open or the tree move is undone.
        return SaveReceiver();
    case mrNo:
        loading_ = true;
        TA_Menge->Cancel();
        loading_ = false;
        return true;
    default:
        return false;
    }
}

void TFMengenBearbeitung::closeEvent(QCloseEvent* e)
{
    bool ok = true;
    // An exception in the close question counts as a refusal, so the form stays open.
    if (!controls::runGuarded([&] { ok = FormCloseQuery(); }))
        ok = false;
    if (!ok) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

bool TFMengenBearbeitung::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if ((watched == GR_Auswahl || watched == GR_LV) && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            // Backtab and Tab with Shift both move focus backward.
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (watched == ED_Periode) {
            bool handled = false;
            // Keys on the period combo go to ED_ComboKeyDown first; only keys it leaves unhandled
            // reach the base filter.
            controls::runGuarded([&] { handled = ED_ComboKeyDown(*ED_Periode, key->key()); });
            if (handled)
                return true;
        }
    }
    return TsForm::eventFilter(watched, e);
}

} // namespace vamo::postings::mengen
