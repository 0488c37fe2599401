/*
 * Edits the plan and actual quantities of one relation (sender ktnr, activity type leistnr,
 * receiver empfktnr, all taken from the start value) over the fiscal year's 13 periods, together
 * with the relation's kind-L presets row. FormInit reads the saved rows into the 13-row memory
 * table TA_Mengen and opens the presets row TA_Vorgab, or appends one if none exists. The first
 * edit of a period puts the presets row into edit, and its AfterEdit re-reads the database and
 * merges in periods saved meanwhile, using read_ as the base. Save then posts the presets row and
 * writes the changed or missing period rows in one caller transaction, after which read_ becomes
 * the shown state.
 */
#include "postings/mengen/TKMengenProPeriode.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/controls/EditNumber.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/db/TsDatabase.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/CallerTransaction.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "postings/ComboKeys.h"
#include "postings/SavedPeriods.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/ControlEnabling.h"
#include "shell/ktools/GridHelpers.h"
#include "shell/ktools/MonthRange.h"
#include "shell/ktools/PeriodCombos.h"
#include "shell/ktools/Periods.h"

#include <QCloseEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolButton>

namespace vamo::postings::mengen {

namespace {

// A null dataset counts as not editing; only the edit and insert states count as editing.
bool periodEditing(const TDataSet* ds) { return ds && (ds->State() == dsEdit || ds->State() == dsInsert); }

// What storing the presets row (and the periods with it) is: its first save or a change of it.
data::WriteKind presetsKind(const TDataSet& presets)
{
    // A freshly appended row or an empty dataset means the save will create the presets row. This
    // kind is what the write-permission checks are asked about.
    return presets.State() == dsInsert || presets.IsEmpty() ? data::WriteKind::Insert : data::WriteKind::Edit;
}

// A null field maps to an empty optional, so an unentered quantity stays distinct from 0.
std::optional<double> quantity(const TField& f) { return f.IsNull() ? std::nullopt : std::optional<double>(f.AsFloat()); }

void setQuantity(TField& f, const std::optional<double>& v)
{
    // An empty optional clears the field to null instead of writing 0, so quantity() and
    // setQuantity() round-trip a missing value.
    if (v)
        f.SetAsFloat(*v);
    else
        f.Clear();
}

QString describe(TsDatabase& db, const QString& sql, const QString& key, const QVariant& value)
{
    // Only the first column of the first row is used. A null or absent value gives an empty
    // string.
    const QVariantList row = db.SelectRow(sql, {{key, value}});
    return row.value(0).isNull() ? QString() : row.value(0).toString().trimmed();
}

} // namespace

TKMengenProPeriode::TKMengenProPeriode(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TKMengenProPeriode::~TKMengenProPeriode()
{
    // AfterScroll is dropped first so that teardown cannot run ApplyFieldRules. A pending presets
    // edit is cancelled inside runGuarded, so a failing cancel does not leave the destructor.
    if (TA_Vorgab) {
        TA_Vorgab->AfterScroll = nullptr;
        if (periodEditing(TA_Vorgab))
            controls::runGuarded([this] { TA_Vorgab->Cancel(); });
    }
}

void TKMengenProPeriode::registerHandlers(forms::HandlerTable& h)
{
    // Connects the design's click event name to SB_BerechnenClick.
    h.addNotify(QStringLiteral("SB_BerechnenClick"),
                [this](QObject*) { controls::runGuarded([this] { SB_BerechnenClick(); }); });
}

void TKMengenProPeriode::bindFields(forms::ComponentBinder& b)
{
    // Each member pointer is bound to the design component with the same name; all later code
    // relies on these pointers being set.
    b.bind(NV_Vorgab, QStringLiteral("NV_Vorgab"))
        .bind(TX_Leistung, QStringLiteral("TX_Leistung"))
        .bind(TX_Sender, QStringLiteral("TX_Sender"))
        .bind(TX_Empf, QStringLiteral("TX_Empf"))
        .bind(GR_Meng, QStringLiteral("GR_Meng"))
        .bind(PAN_Berechnung, QStringLiteral("PAN_Berechnung"))
        .bind(ED_Einstell, QStringLiteral("ED_Einstell"))
        .bind(ED_VonPeriode, QStringLiteral("ED_VonPeriode"))
        .bind(ED_BisPeriode, QStringLiteral("ED_BisPeriode"))
        .bind(ED_Planges, QStringLiteral("ED_Planges"))
        .bind(ED_Istges, QStringLiteral("ED_Istges"))
        .bind(SB_Berechnen, QStringLiteral("SB_Berechnen"))
        .bind(StatusBar, QStringLiteral("StatusBar"))
        .bind(TA_Vorgab, QStringLiteral("TA_Vorgab"))
        .bind(DS_Vorgab, QStringLiteral("DS_Vorgab"))
        .bind(TA_Mengen, QStringLiteral("TA_Mengen"))
        .bind(DS_Mengen, QStringLiteral("DS_Mengen"));
}

void TKMengenProPeriode::FormCreate()
{
    // Both quantity columns of the grid get the quantity display format.
    ktools::SetQuantityFormat(*GR_Meng, QStringLiteral("planmenge"));
    ktools::SetQuantityFormat(*GR_Meng, QStringLiteral("istmenge"));
    // With no item and empty text, method() returns a null QChar, and ApplyFieldRules does nothing
    // until a method is chosen.
    ED_Einstell->SelectItem(-1);
    ED_Einstell->SetText(QString());
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    ktools::FillPlanPeriodCombo(dm, *ED_VonPeriode, true);
    ktools::FillPlanPeriodCombo(dm, *ED_BisPeriode, false);
    // The filter lets eventFilter send keys of these combos to ED_ComboKeyDown and handle Tab in
    // the grid.
    for (TsEdit* combo : {ED_Einstell, ED_VonPeriode, ED_BisPeriode})
        combo->installEventFilter(this);
    GR_Meng->installEventFilter(this);
    // Combo changes made while loading are ignored. FormInit calls ApplyFieldRules itself once
    // loading ends.
    connect(ED_Einstell, &TsEdit::comboChange, this, [this] {
        if (!loading_)
            controls::runGuarded([this] { ApplyFieldRules(); });
    });
    // Setting ok to false for Save and Cancel keeps the navigator from running its own action for
    // these two buttons.
    NV_Vorgab->OnButtonClick = [this](QObject* sender, bool& ok) {
        const QString word = sender ? sender->objectName().toUpper() : QString();
        if (word == QLatin1String("SAVE")) {
            ok = false;
            controls::runGuarded([this] { Save(); });
        } else if (word == QLatin1String("CANCEL")) {
            ok = false;
            // Cancel drops the presets edit and re-reads all 13 periods from the database, so
            // period edits in TA_Mengen are discarded as well.
            controls::runGuarded([this] {
                if (periodEditing(TA_Vorgab))
                    TA_Vorgab->Cancel();
                readPeriods();
                ApplyFieldRules();
            });
        }
    };
    TA_Vorgab->AfterScroll = [this](TDataSet&) {
        if (!loading_)
            ApplyFieldRules();
    };
    // TA_Mengen is opened before its BeforeEdit hook and its perioden field are looked up.
    TA_Mengen->Open();
    // An edit of a period takes the presets row's lock first.
    TA_Mengen->BeforeEdit = [this](TDataSet&) {
        // readPeriods, showPeriods and the calculation edit rows with loading_ set, so those edits
        // do not take the presets lock again.
        if (!loading_)
            presetsEdit();
    };
    // Whenever the presets row goes into edit (for example through presetsEdit), the periods other
    // operators saved since the last read are merged in.
    TA_Vorgab->AfterEdit = [this](TDataSet&) { readOthersSaves(); };
    if (TField* p = TA_Mengen->FindField(QStringLiteral("perioden")))
        p->OnGetText = [](TField& f, QString& text, bool) {
            // A null period shows nothing. Values above 12 show the closing period "Per. 13".
            // Otherwise the value shows the month name, so 5 shows the name of fiscal period 5's
            // month.
            if (f.IsNull())
                return;
            text = f.AsInteger() > 12 ? QStringLiteral("Per. 13")
                                      : ktools::FiscalPeriodMonthName(datamodule::DM_Vamo().FiscalYear(), f.AsInteger());
        };
    GR_Meng->OnsEditModify = [this](grid::TsGrid&, int, const grid::TColumnEh& column, bool& enabled) {
        // For a captured activity type the actual column is read-only, because its values are sums
        // of ident postings.
        if (column.FieldName.compare(QLatin1String("istmenge"), Qt::CaseInsensitive) == 0 && !ActualEditable)
            enabled = false;
    };
}

// Returns the trimmed value of the given key in StartValue, or an empty string.
QString TKMengenProPeriode::startKey(const char* name) const { return sTextValue(StartValue, QLatin1String(name)).trimmed(); }

void TKMengenProPeriode::FormInit()
{
    TsForm::FormInit();
    // All three keys are required. Without one of them the form closes at once, and closing_ keeps
    // FormCloseQuery from asking anything.
    if (startKey("ktnr").isEmpty() || startKey("leistnr").isEmpty() || startKey("empfktnr").isEmpty()) {
        closing_ = true;
        close();
        return;
    }
    loading_ = true;
    // Done resets loading_ on every exit from FormInit, including an exception thrown after
    // runGuarded.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{loading_};
    controls::runGuarded([this] {
        TA_Vorgab->CheckDatabase();
        TsDatabase& db = *TA_Vorgab->GetDatabase();
        const int leistnr = startKey("leistnr").toInt();
        const QVariantList erfass = db.SelectRow(QStringLiteral("select erfassart from k_leistung where leistnr = :leistnr"),
                                                 {{QStringLiteral("leistnr"), leistnr}});
        // An erfassart of "B" makes the actual quantities read-only. savedPeriods then takes them
        // from the summed kind-I rows.
        ActualEditable = erfass.value(0).toString().trimmed() != QLatin1String("B");
        if (!ActualEditable)
            ktools::SetControlEnabled(datamodule::DM_Vamo().Colors(), ED_Istges, false);
        // The label reads "leistnr  description  unit", each part separated by two spaces.
        TX_Leistung->setText(QString::number(leistnr) + QStringLiteral("  ")
                             + describe(db, QStringLiteral("select BEZEICH ausgabe from K_LEISTUNG where LEISTNR = :feldname"),
                                        QStringLiteral("feldname"), leistnr)
                             + QStringLiteral("  ")
                             + describe(db, QStringLiteral("select EINHEIT ausgabe from K_LEISTUNG where LEISTNR = :feldname"),
                                        QStringLiteral("feldname"), leistnr));
        // The sender and receiver labels show the number and its first description line from
        // brq_vamo_kstktr.
        for (const auto& [label, key] : {std::pair{TX_Sender, "ktnr"}, std::pair{TX_Empf, "empfktnr"}})
            label->setText(startKey(key) + QStringLiteral("  ")
                           + describe(db, QStringLiteral("select BEZEICH1 ausgabe from brq_vamo_kstktr where KTNR = :feldname"),
                                      QStringLiteral("feldname"), startKey(key)));
        // readPeriods runs before openPresets, so read_ already holds the saved state before the
        // presets row can go into edit.
        readPeriods();
        openPresets();
        // Shows the presets row's last change date and user in the status panel.
        showChanged("kperiodenmengen_205");
    });
    loading_ = false;
    // Runs once loading is over, because the combo changes during loading were skipped.
    ApplyFieldRules();
}

// The saved quantities of the fiscal year's 13 periods: the kind-L rows of the exact months; a captured activity
// type's actual quantity is the sum of its kind-I rows.
PeriodQuantities TKMengenProPeriode::savedPeriods()
{
    TsDatabase& db = *TA_Vorgab->GetDatabase();
    const ktools::FiscalYearSettings fy = datamodule::DM_Vamo().FiscalYear();
    // The fiscal year's twelve months and its own closing period.
    const ktools::MonthRange year = ktools::fiscalYearRange(ktools::FiscalPeriodToMonat(fy, 1));
    QHash<int, std::pair<QVariant, QVariant>> kindL; // monat -> plan, actual
    QHash<int, double> kindI;                        // monat -> summed actual of the ident postings
    {
        // A read-only, read-committed transaction is used just for this one query.
        TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
        TsStatement st(db, QStringLiteral("select a.planmenge, a.istmenge, mod(a.monat,100) as Perioden, a.satzart, a.monat "
                                          " from k_mengen a where a.ktnr = :ktnr  and a.leistnr = :leistnr and a.empfktnr = "
                                          ":empfktnr  and ")
                                   + year.sqlCondition(QStringLiteral("a.monat")));
        st.SetParam(QStringLiteral("ktnr"), startKey("ktnr"));
        st.SetParam(QStringLiteral("leistnr"), startKey("leistnr").toInt());
        st.SetParam(QStringLiteral("empfktnr"), startKey("empfktnr"));
        st.Execute(tr);
        while (st.Next()) {
            const QString kind = st.Value(QStringLiteral("SATZART")).toString().trimmed();
            const int monat = st.Value(QStringLiteral("MONAT")).toInt();
            // A month's kind-L row replaces any earlier one for the same month. Kind-I rows add
            // up, so two ident postings of 3 and 4.5 in one month give an actual of 7.5.
            if (kind == QLatin1String("L"))
                kindL.insert(monat, {st.Value(QStringLiteral("PLANMENGE")), st.Value(QStringLiteral("ISTMENGE"))});
            else if (kind == QLatin1String("I"))
                kindI[monat] += st.Value(QStringLiteral("ISTMENGE")).toDouble();
        }
        tr.Commit();
    }
    // A null database value stays an empty optional rather than becoming 0.
    const auto optional = [](const QVariant& v) { return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble()); };
    PeriodQuantities periods;
    // Period i is mapped to its month. A period without a kind-L row keeps both quantities empty.
    for (int i = 1; i <= 13; ++i) {
        const int monat = ktools::FiscalPeriodToMonat(fy, i);
        PeriodQuantity& q = periods[size_t(i - 1)];
        if (const auto it = kindL.constFind(monat); it != kindL.constEnd()) {
            q.plan = optional(it->first);
            // The actual comes from the kind-L row only when it is editable. Otherwise it is the
            // kind-I sum, even when no kind-L row exists, and it stays empty without ident
            // postings.
            if (ActualEditable)
                q.actual = optional(it->second);
        }
        if (!ActualEditable && kindI.contains(monat))
            q.actual = kindI.value(monat);
    }
    return periods;
}

void TKMengenProPeriode::readPeriods()
{
    const ktools::FiscalYearSettings fy = datamodule::DM_Vamo().FiscalYear();
    // read_ keeps the state as read, which later serves as the base for detecting local changes
    // and other operators' saves.
    read_ = savedPeriods();
    const auto value = [](const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); };
    // loading_ is saved and restored because readPeriods is called both while loading (FormInit)
    // and outside it (Cancel, readOthersSaves callers).
    const bool wasLoading = loading_;
    loading_ = true;
    // Controls are disabled so the grid is not redrawn for each of the 13 appended rows.
    TA_Mengen->DisableControls();
    TA_Mengen->EmptyTable();
    for (int i = 1; i <= 13; ++i)
        TA_Mengen->AppendRecord({i, ktools::FiscalPeriodToMonat(fy, i), value(read_[size_t(i - 1)].plan),
                                 value(read_[size_t(i - 1)].actual)});
    TA_Mengen->First();
    TA_Mengen->EnableControls();
    loading_ = wasLoading;
    GR_Meng->viewport()->update();
}

PeriodQuantities TKMengenProPeriode::shownPeriods()
{
    PeriodQuantities periods;
    // Rows are read by position; each row's perioden value decides its slot. Values outside 1..13
    // are ignored, and periods without a row stay default.
    const TField& perioden = TA_Mengen->FieldByName(QStringLiteral("perioden"));
    const TField& plan = TA_Mengen->FieldByName(QStringLiteral("planmenge"));
    const TField& actual = TA_Mengen->FieldByName(QStringLiteral("istmenge"));
    for (int pos = 0; pos < TA_Mengen->RecordCount(); ++pos) {
        TDataSet::RowScope scope(*TA_Mengen, pos);
        const int p = perioden.AsInteger();
        if (p >= 1 && p <= 13)
            periods[size_t(p - 1)] = {quantity(plan), quantity(actual)};
    }
    return periods;
}

// The periods whose row differs are set; the current row stays.
void TKMengenProPeriode::showPeriods(const PeriodQuantities& periods)
{
    // The current quantities are compared against the new ones, so only periods that actually
    // differ are edited.
    const PeriodQuantities before = shownPeriods();
    TField& plan = TA_Mengen->FieldByName(QStringLiteral("planmenge"));
    TField& actual = TA_Mengen->FieldByName(QStringLiteral("istmenge"));
    const int row = TA_Mengen->RecNo();
    const bool wasLoading = loading_;
    loading_ = true;
    // Restore runs on every exit, including exceptions. It puts back the current row, clamped to
    // 1..RecordCount, restores loading_ and repaints the grid.
    struct Restore {
        TKMengenProPeriode* f;
        int row;
        bool loading;
        ~Restore()
        {
            if (f->TA_Mengen->RecordCount() > 0)
                f->TA_Mengen->SetRecNo(qBound(1, row, f->TA_Mengen->RecordCount()));
            f->loading_ = loading;
            f->GR_Meng->viewport()->update();
        }
    } restore{this, row, wasLoading};
    for (int p = 1; p <= 13; ++p) {
        // Skips periods whose quantities are equal, and periods with no row in the table.
        if (periods[size_t(p - 1)] == before[size_t(p - 1)] || !TA_Mengen->Locate(QStringLiteral("perioden"), p))
            continue;
        // loading_ is set, so this Edit does not trigger presetsEdit through BeforeEdit.
        TA_Mengen->Edit();
        setQuantity(plan, periods[size_t(p - 1)].plan);
        setQuantity(actual, periods[size_t(p - 1)].actual);
        TA_Mengen->Post();
    }
}

// The presets row went into edit (its lock is this editor's until the save or cancel). The periods another
// operator saved since they were read are shown now (the periods changed here keep their quantities), so the
// save writes nothing back over them.
void TKMengenProPeriode::readOthersSaves()
{
    // Reads the database afresh. withSavedPeriods combines the shown state, the old read_ and the
    // new read, and read_ then moves to the new read so that the next save compares against it.
    const PeriodQuantities saved = savedPeriods();
    showPeriods(withSavedPeriods(shownPeriods(), read_, saved));
    read_ = saved;
}

void TKMengenProPeriode::openPresets()
{
    // The presets table is closed before the parameters change, then reopened with the relation's
    // kind-L keys.
    TA_Vorgab->Close();
    TA_Vorgab->Satzarten().ParamByName(QStringLiteral("satzart")).Value = QStringLiteral("L");
    TA_Vorgab->Satzarten().ParamByName(QStringLiteral("ktnr")).Value = startKey("ktnr");
    TA_Vorgab->Satzarten().ParamByName(QStringLiteral("leistnr")).Value = startKey("leistnr").toInt();
    TA_Vorgab->Satzarten().ParamByName(QStringLiteral("empfktnr")).Value = startKey("empfktnr");
    TA_Vorgab->Open();
    // With no presets row, a new one is appended with the relation's keys. It stays in insert
    // state, so presetsKind reports Insert and the save creates the row.
    if (TA_Vorgab->IsEmpty()) {
        TA_Vorgab->Append();
        TA_Vorgab->FieldByName(QStringLiteral("KTNR")).SetAsString(startKey("ktnr"));
        TA_Vorgab->FieldByName(QStringLiteral("LEISTNR")).SetAsInteger(startKey("leistnr").toInt());
        TA_Vorgab->FieldByName(QStringLiteral("EMPFKTNR")).SetAsString(startKey("empfktnr"));
    }
    // The stored range selects its labels.
    const auto select = [](TsEdit* combo, const TField* f) {
        // Stored periods count from 1 and combo items from 0, so VONPERIODE 4 selects item 3. Null
        // or out-of-range values leave the combo as it is.
        if (f && !f->IsNull() && f->AsInteger() >= 1 && f->AsInteger() <= combo->Items().size())
            combo->SelectItem(f->AsInteger() - 1);
    };
    select(ED_VonPeriode, TA_Vorgab->FindField(QStringLiteral("VONPERIODE")));
    select(ED_BisPeriode, TA_Vorgab->FindField(QStringLiteral("BISPERIODE")));
}

void TKMengenProPeriode::presetsEdit()
{
    // Returns early when the row is already being edited, so each later period edit neither
    // re-runs AfterEdit nor re-reads the database.
    if (!TA_Vorgab->Active() || periodEditing(TA_Vorgab))
        return;
    if (TA_Vorgab->IsEmpty())
        TA_Vorgab->Append();
    else
        TA_Vorgab->Edit();
}

QChar TKMengenProPeriode::method() const
{
    // The method is the upper-cased first character of the combo text. Empty text gives a null
    // QChar.
    const QString text = ED_Einstell->Text().trimmed();
    return text.isEmpty() ? QChar() : text.at(0).toUpper();
}

void TKMengenProPeriode::ApplyFieldRules()
{
    // In manual mode ('M') the totals and the period range are disabled and the grid is enabled.
    // Any other method reverses this. Calculating also needs write permission for the pending save
    // kind.
    if (!TA_Vorgab->Active() || method().isNull())
        return;
    const bool manual = method() == QLatin1Char('M');
    const datamodule::TVamoColors& colors = datamodule::DM_Vamo().Colors();
    for (QWidget* w : std::initializer_list<QWidget*>{ED_Planges, ED_Istges, ED_VonPeriode, ED_BisPeriode})
        ktools::SetControlEnabled(colors, w, !manual);
    SB_Berechnen->setEnabled(!manual && table::formAllowsWrite(this, presetsKind(*TA_Vorgab)));
    ktools::SetControlEnabled(colors, GR_Meng, manual);
}

int TKMengenProPeriode::comboPeriod(const TsEdit* combo) const
{
    // Takes the leading digits of the combo text, so "  7 …" gives 7. Text without leading digits
    // gives 0.
    static const QRegularExpression lead(QStringLiteral("^\\s*(\\d+)"));
    const auto m = lead.match(combo->Text());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

void TKMengenProPeriode::SB_BerechnenClick()
{
    // A calculation the level would not let be saved asks nothing and changes no period.
    if (!TA_Vorgab->Active() || !table::formAllowsWrite(this, presetsKind(*TA_Vorgab)))
        return;
    QuantityInput in;
    in.method = method();
    in.von = comboPeriod(ED_VonPeriode);
    in.bis = comboPeriod(ED_BisPeriode);
    // Both a combo without a number (0) and a reversed range such as 5 to 3 end the calculation
    // with nothing changed.
    if (in.von < 1 || in.bis < in.von)
        return;
    // The totals first: a total that is no number changes no period and asks nothing.
    in.plan = requireEditNumber(ED_Planges);
    // With read-only actuals the actual total is 0 and is not read from its edit.
    in.actual = ActualEditable ? requireEditNumber(ED_Istges) : 0;
    // The question is asked only when asksClearOthers says the range leaves other periods, and
    // only a Yes answer sets clearOthers.
    if (asksClearOthers(in.von, in.bis))
        in.clearOthers = sMessageDlg(QStringLiteral("?J_N"), windowTitle(), QStringLiteral("Werte der anderen Perioden löschen"),
                                     QStringLiteral("KPeriodenMengenBearbeitung_101"), {})
                         == mrYes;
    // The number of decimals for quantities comes from the NKOMMAMENGEN setting.
    in.decimals = sStrToInt(BasisDefs().GetValue(QStringLiteral("NKOMMAMENGEN")));
    in.actualEditable = ActualEditable;
    // The lock first: the calculation starts from the periods as they are saved now.
    presetsEdit();

    PeriodQuantities periods;
    TField& plan = TA_Mengen->FieldByName(QStringLiteral("planmenge"));
    TField& actual = TA_Mengen->FieldByName(QStringLiteral("istmenge"));
    const int row = TA_Mengen->RecNo();
    int i = 0;
    // Rows are taken in table order, so slot i is the row's position rather than its perioden
    // value as in shownPeriods. The 13 rows are appended in period order.
    for (TA_Mengen->First(); !TA_Mengen->Eof() && i < 13; TA_Mengen->Next(), ++i)
        periods[i] = {quantity(plan), quantity(actual)};
    calculateQuantities(periods, in);
    // loading_ keeps these Edit calls from re-entering presetsEdit, which has already run above.
    loading_ = true;
    i = 0;
    for (TA_Mengen->First(); !TA_Mengen->Eof() && i < 13; TA_Mengen->Next(), ++i) {
        TA_Mengen->Edit();
        setQuantity(plan, periods[i].plan);
        setQuantity(actual, periods[i].actual);
        TA_Mengen->Post();
    }
    loading_ = false;
    // qMax keeps the row at 1 or more when the remembered number was 0.
    TA_Mengen->SetRecNo(qMax(1, row));
    GR_Meng->viewport()->update();
}

bool TKMengenProPeriode::Save()
{
    // A pending grid edit is posted first so that shownPeriods sees it. Without a presets edit
    // there is nothing to save, because every period edit outside loading puts the presets row
    // into edit.
    if (periodEditing(TA_Mengen))
        TA_Mengen->Post();
    if (!periodEditing(TA_Vorgab))
        return true;
    const int row = TA_Mengen->RecNo();
    // With the caller transaction attached, the presets Post and writePeriods' statements share
    // one commit. Detach removes the attachment on every exit.
    table::CallerTransaction tx(*TA_Vorgab->GetDatabase());
    TA_Vorgab->SetCallerTransaction(&tx);
    struct Detach {
        TsTable* t;
        ~Detach() { t->SetCallerTransaction(nullptr); }
    } detach{TA_Vorgab};
    bool ok = false;
    try {
        TA_Vorgab->FieldByName(QStringLiteral("SATZART")).SetAsString(QStringLiteral("L"));
        // The range is stored only when the combo yields a period above 0; otherwise the stored
        // value stays as it is.
        if (TField* f = TA_Vorgab->FindField(QStringLiteral("VONPERIODE")); f && comboPeriod(ED_VonPeriode) > 0)
            f->SetAsInteger(comboPeriod(ED_VonPeriode));
        if (TField* f = TA_Vorgab->FindField(QStringLiteral("BISPERIODE")); f && comboPeriod(ED_BisPeriode) > 0)
            f->SetAsInteger(comboPeriod(ED_BisPeriode));
        // The period rows are written before the presets row is posted; both are committed
        // together.
        writePeriods();
        TA_Vorgab->Post();
        tx.Commit();
        // After the commit the shown quantities are the saved ones and become the new base for
        // change detection.
        read_ = shownPeriods();
        ok = true;
    } catch (const EAbort&) {
        // An abort rolls back silently, without a message.
        if (tx.Active())
            tx.Rollback();
    } catch (const std::exception& e) {
        if (tx.Active())
            tx.Rollback();
        // If the failed Post left the presets row out of edit, it goes back into edit so the user
        // can try saving again.
        if (!periodEditing(TA_Vorgab))
            controls::runGuarded([this] { TA_Vorgab->Edit(); });
        vamo::controls::showActionError(e, QStringLiteral("!"), windowTitle());
    }
    if (ok)
        showChanged("kperiodenmengen_421");
    // Restores the remembered row, clamped to the rows present.
    if (TA_Mengen->RecordCount() > 0)
        TA_Mengen->SetRecNo(qBound(1, row, TA_Mengen->RecordCount()));
    return ok;
}

// The kind-L rows of the periods changed in the editor; a period not changed here keeps its saved row (also one
// another operator saved), and gets a row of its quantities (zeros too) only when it has none, so the relation
// has its 13 kind-L rows. A captured activity type keeps the actual quantity of an existing row (a new row gets 0).
void TKMengenProPeriode::writePeriods()
{
    // writePeriods only runs inside the transaction Save attaches; called any other way it throws.
    table::CallerTransaction* tx = TA_Vorgab->AttachedTransaction();
    if (!tx)
        throw EVamo(QStringLiteral("Die Mengen werden nur zusammen mit der Voreinstellung gespeichert."));
    TsDatabase& db = tx->database();
    // Checks write permission for inserting or changing the presets row, using the transaction's
    // database.
    table::requireFormWrite(this, presetsKind(*TA_Vorgab), db);
    // With read-only actuals the update leaves istmenge alone, so a row's existing actual is kept.
    const QString update = ActualEditable
                               ? QStringLiteral("update k_mengen set planmenge = :planmenge, istmenge = :istmenge where "
                                                "satzart = 'L' and ktnr = :ktnr and leistnr = :leistnr and empfktnr = "
                                                ":empfktnr and monat = :monat and journalnr = 0")
                               : QStringLiteral("update k_mengen set planmenge = :planmenge where satzart = 'L' and ktnr = "
                                                ":ktnr and leistnr = :leistnr and empfktnr = :empfktnr and monat = :monat "
                                                "and journalnr = 0");
    TsStatement upd(db, update);
    TsStatement ins(db, QStringLiteral("insert into k_mengen (satzart, ktnr, leistnr, empfktnr, monat, journalnr, planmenge, "
                                       "istmenge) values ('L', :ktnr, :leistnr, :empfktnr, :monat, 0, :planmenge, :istmenge)"));
    TsStatement saved(db, QStringLiteral("select count(*) from k_mengen where satzart = 'L' and ktnr = :ktnr and leistnr = "
                                         ":leistnr and empfktnr = :empfktnr and monat = :monat and journalnr = 0"));
    // One flag per period marks the shown quantities that differ from read_.
    const auto changed = changedPeriods(shownPeriods(), read_);
    const QString ktnr = startKey("ktnr");
    const int leistnr = startKey("leistnr").toInt();
    const QString empfktnr = startKey("empfktnr");
    const TField& monat = TA_Mengen->FieldByName(QStringLiteral("monat"));
    const TField& plan = TA_Mengen->FieldByName(QStringLiteral("planmenge"));
    const TField& actual = TA_Mengen->FieldByName(QStringLiteral("istmenge"));
    const TField& perioden = TA_Mengen->FieldByName(QStringLiteral("perioden"));
    for (int pos = 0; pos < TA_Mengen->RecordCount(); ++pos) {
        TDataSet::RowScope scope(*TA_Mengen, pos);
        const int p = perioden.AsInteger();
        if (p < 1 || p > 13)
            continue;
        // An unchanged period is written only when it has no saved row. For example, unchanged
        // period 3 with a saved row is skipped, while unchanged period 13 without a row is
        // inserted with its shown quantities.
        if (!changed[size_t(p - 1)]) {
            for (const auto& [name, value] : {std::pair<QString, QVariant>{QStringLiteral("ktnr"), ktnr},
                                              {QStringLiteral("leistnr"), leistnr},
                                              {QStringLiteral("empfktnr"), empfktnr},
                                              {QStringLiteral("monat"), monat.AsInteger()}})
                saved.SetParam(name, value);
            saved.Execute(tx->transaction());
            const bool exists = saved.Next() && saved.Value(0).toInt() > 0;
            saved.Close();
            if (exists)
                continue;
        }
        // Both statements get their parameters before running. istmenge is set on the update only
        // when its text contains that parameter, and a new row for a captured activity type gets
        // actual 0.
        for (TsStatement* st : {&upd, &ins}) {
            st->SetParam(QStringLiteral("ktnr"), ktnr);
            st->SetParam(QStringLiteral("leistnr"), leistnr);
            st->SetParam(QStringLiteral("empfktnr"), empfktnr);
            st->SetParam(QStringLiteral("monat"), monat.AsInteger());
            st->SetParam(QStringLiteral("planmenge"), plan.AsFloat());
            if (st == &ins || ActualEditable)
                st->SetParam(QStringLiteral("istmenge"), ActualEditable ? actual.AsFloat() : 0.0);
        }
        // The update runs first, and the insert only when no existing row matched.
        upd.Execute(tx->transaction());
        if (upd.RowsAffected() == 0)
            ins.Execute(tx->transaction());
    }
}

void TKMengenProPeriode::showChanged(const char* key)
{
    // The status panel is found by object name. If there is no panel, or the presets table is not
    // active, nothing is shown.
    QLabel* panel = StatusBar->findChild<QLabel*>(QStringLiteral("_vamo_panel"));
    if (!panel || !TA_Vorgab->Active())
        return;
    const TField& datum = TA_Vorgab->FieldByName(QStringLiteral("AENDDATUM"));
    const QString when = datum.IsNull() ? QString() : datum.AsDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    // Fills the translated "Geändert" text with the change date and the AENDBED field.
    panel->setText(sTranslateFmt(QStringLiteral("Geändert: %s/%s"), QLatin1String(key),
                                 {when, TA_Vorgab->FieldByName(QStringLiteral("AENDBED")).AsString()}));
}

QString TKMengenProPeriode::StatusText() const
{
    const QLabel* panel = StatusBar->findChild<QLabel*>(QStringLiteral("_vamo_panel"));
    return panel ? panel->text() : QString();
}

bool TKMengenProPeriode::FormCloseQuery()
{
    // Nothing is asked when the form is already closing, the presets table is not active, or
    // neither table is in edit.
    if (closing_ || !TA_Vorgab->Active() || (!periodEditing(TA_Vorgab) && !periodEditing(TA_Mengen)))
        return true;
    // Yes closes only if Save succeeds. No cancels both edits and closes. Any other answer keeps
    // the form open.
    switch (sMessageDlg(QStringLiteral("?JNA"), QStringLiteral("Abfrage"), QStringLiteral("Daten wurden geändert. Speichern?"),
                        QStringLiteral("stable_2356"), {})) {
    case mrYes:
        return Save();
    case mrNo:
        if (periodEditing(TA_Mengen))
            TA_Mengen->Cancel();
        if (periodEditing(TA_Vorgab))
            TA_Vorgab->Cancel();
        return true;
    default:
        return false;
    }
}

void TKMengenProPeriode::closeEvent(QCloseEvent* e)
{
    bool ok = true;
    // If FormCloseQuery throws, runGuarded returns false and the form stays open.
    if (!controls::runGuarded([&] { ok = FormCloseQuery(); }))
        ok = false;
    if (!ok) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

bool TKMengenProPeriode::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Tab and Backtab in the grid move focus to the next or previous control instead of
        // between cells. Shift+Tab counts as backwards.
        if (watched == GR_Meng && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        // Keys in the three combos go to ED_ComboKeyDown first; a handled key is consumed.
        if (auto* combo = qobject_cast<TsEdit*>(watched); combo && (combo == ED_Einstell || combo == ED_VonPeriode || combo == ED_BisPeriode)) {
            bool handled = false;
            controls::runGuarded([&] { handled = ED_ComboKeyDown(*combo, key->key()); });
            if (handled)
                return true;
        }
    }
    return TsForm::eventFilter(watched, e);
}

QString ShowPeriodQuantities(QWidget* owner, const QString& startText)
{
    // The form is created through the registered factory for its class name. If there is no
    // factory or no form, the result is empty.
    const forms::FormFactory factory = forms::formClassFactory(QStringLiteral("TKMengenProPeriode"));
    if (!factory)
        return {};
    std::unique_ptr<forms::TsForm> form(factory(owner, {}));
    if (!form)
        return {};
    // StartValue must carry ktnr, leistnr and empfktnr; otherwise FormInit closes the form
    // straight away.
    form->StartValue = startText;
    const QString result = form->ShowModal();
    // The result is returned only when the form ended with mrOk. The form is deleted when the
    // function returns.
    return form->property("ModalResult").toInt() == mrOk ? result : QString();
}

} // namespace vamo::postings::mengen
