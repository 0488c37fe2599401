#include "postings/plan/TKPeriodenPlanung.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsText.h"
#include "framework/controls/UserAction.h"
#include "framework/core/Errors.h"
#include "framework/core/Format.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/controls/EditNumber.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/FieldValues.h"
#include "framework/data/MemTable.h"
#include "framework/data/WriteGate.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/db/DatabaseConflict.h"
#include "framework/db/TsDatabase.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/CallerTransaction.h"
#include "framework/table/RowSave.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "postings/ComboKeys.h"
#include "postings/SavedPeriods.h"
#include "postings/plan/PlanRules.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/dispatch/Rights.h"
#include "shell/ktools/MonthRange.h"
#include "shell/ktools/ControlEnabling.h"
#include "shell/ktools/Periods.h"
#include "shell/ktools/ValueTexts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vamo::postings::plan {
namespace {

// The plan lines of the fiscal year's twelve months and its own closing period.
QString periodSelect(const ktools::MonthRange& year)
{
    return QStringLiteral("select ktnr, koartnr, monat, kostendef,  mod(monat,100) as Perioden, fixkost, varkost,  "
                          "(fixkost + varkost) as kost  from k_autobuch where ktnr = :ktnr  and koartnr = :koartnr  and ")
           + year.sqlCondition(QStringLiteral("monat"))
           + QStringLiteral(" and kostendef = :Kostendef  and journalnr = 0 and posnr = 0");
}
const QString kPeriodDelete = QStringLiteral(
    "delete from k_autobuch where ktnr = :ktnr and koartnr = :koartnr and monat = :monat  and kostendef = :kostendef "
    " and journalnr = 0 and posnr = 0");
const QString kPeriodInsert =
    QStringLiteral("execute procedure brq_vamo_insert_plan(:ktnr, :koartnr, :monat, :betragfix, :betragvar, :kostendef)");

bool editing(const TDataSet* ds) { return ds && (ds->State() == dsEdit || ds->State() == dsInsert); }

std::optional<double> amount(const TField& f)
{
    return f.IsNull() ? std::nullopt : std::optional<double>(f.AsFloat());
}

void setAmount(TField& f, std::optional<double> v)
{
    if (v)
        f.SetAsFloat(*v);
    else
        f.Clear();
}

} // namespace

// While LoadPlan runs, the change handlers of the totals, the variator and the method and the handlers of both
// tables are detached; they are attached again on leaving, also when a step fails.
class TKPeriodenPlanung::HandlerPause {
public:
    explicit HandlerPause(TKPeriodenPlanung* form) : form_(form) { ++form_->paused_; }
    ~HandlerPause() { --form_->paused_; }
    HandlerPause(const HandlerPause&) = delete;
    HandlerPause& operator=(const HandlerPause&) = delete;

private:
    TKPeriodenPlanung* form_;
};

TKPeriodenPlanung::TKPeriodenPlanung(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TKPeriodenPlanung::~TKPeriodenPlanung()
{
    // A form freed while its presets row is edited gives the row's lock back.
    ++paused_;
    if (editing(TA_PLANVOR))
        controls::runGuarded([this] { TA_PLANVOR->Cancel(); });
}

void TKPeriodenPlanung::registerHandlers(forms::HandlerTable& h)
{
    const auto add = [&h](const char* name, std::function<void()> fn) {
        h.addNotify(QLatin1String(name), [fn = std::move(fn)](QObject*) { fn(); });
    };
    add("SB_BerechnenClick", [this] { controls::runGuarded([this] { SB_BerechnenClick(); }); });
    add("SB_VorgabeClick", [this] { controls::runGuarded([this] { SB_VorgabeClick(); }); });
}

void TKPeriodenPlanung::bindFields(forms::ComponentBinder& b)
{
    b.bind(NV_Verteil, QStringLiteral("NV_Verteil"))
        .bind(SB_Vorgabe, QStringLiteral("SB_Vorgabe"))
        .bind(PAN_Kopf, QStringLiteral("PAN_Kopf"))
        .bind(TX_1, QStringLiteral("TX_1"))
        .bind(TX_1bez, QStringLiteral("TX_1bez"))
        .bind(TX_2, QStringLiteral("TX_2"))
        .bind(CT_KoartBez, QStringLiteral("CT_KoartBez"))
        .bind(PAN_Plan, QStringLiteral("PAN_Plan"))
        .bind(LA_KoartAufteil, QStringLiteral("LA_KoartAufteil"))
        .bind(CB_Variator, QStringLiteral("CB_Variator"))
        .bind(GR_Kost, QStringLiteral("GR_Kost"))
        .bind(PAN_Berechnung, QStringLiteral("PAN_Berechnung"))
        .bind(ED_Einstell, QStringLiteral("ED_Einstell"))
        .bind(ED_Variator, QStringLiteral("ED_Variator"))
        .bind(LA_VarText, QStringLiteral("LA_VarText"))
        .bind(LA_Var, QStringLiteral("LA_Var"))
        .bind(LA_FixText, QStringLiteral("LA_FixText"))
        .bind(LA_Fix, QStringLiteral("LA_Fix"))
        .bind(ED_Saison, QStringLiteral("ED_Saison"))
        .bind(ED_Von, QStringLiteral("ED_Von"))
        .bind(ED_Bis, QStringLiteral("ED_Bis"))
        .bind(ED_Bezug, QStringLiteral("ED_Bezug"))
        .bind(ED_VarBetr, QStringLiteral("ED_VarBetr"))
        .bind(ED_FixBetr, QStringLiteral("ED_FixBetr"))
        .bind(ED_BetragGes, QStringLiteral("ED_BetragGes"))
        .bind(SB_Berechnen, QStringLiteral("SB_Berechnen"))
        .bind(StatusBar, QStringLiteral("StatusBar"))
        .bind(TA_PLANVOR, QStringLiteral("TA_PLANVOR"))
        .bind(DS_PLANVOR, QStringLiteral("DS_PLANVOR"))
        .bind(TA_PLAN, QStringLiteral("TA_PLAN"))
        .bind(DS_PLAN, QStringLiteral("DS_PLAN"));
}

void TKPeriodenPlanung::FormCreate()
{
    // The grid's first column shows the short month name of its fiscal period and is never edited.
    if (!GR_Kost->Columns().empty()) {
        GR_Kost->Columns().front().Color = forms::StreamValue::ident(QStringLiteral("clBtnFace"));
        GR_Kost->ColumnsChanged();
    }
    ED_Einstell->SelectItem(-1);
    ED_Einstell->SetText(QString());
    ED_Von->SetText(QStringLiteral("1"));
    ED_Bis->SetText(QStringLiteral("12"));

    connect(ED_Einstell, &TsCustomEdit::comboChange, this, [this] { controls::runGuarded([this] { ED_EinstellChange(); }); });
    connect(ED_Variator, &QLineEdit::textChanged, this, [this] { controls::runGuarded([this] { ED_VariatorChange(); }); });
    connect(ED_BetragGes, &QLineEdit::textEdited, this, [this] { controls::runGuarded([this] { ED_BetragGesChange(); }); });
    for (TsEdit* total : {ED_FixBetr, ED_VarBetr})
        connect(total, &QLineEdit::textEdited, this, [this] {
            if (paused_ == 0 && CostSplit != SplitByVariator)
                applyGrandTotal();
        });
    connect(CB_Variator, &QAbstractButton::clicked, this, [this] { controls::runGuarded([this] { CB_VariatorClick(); }); });
    ED_BetragGes->installEventFilter(this);
    GR_Kost->installEventFilter(this);
    for (TsEdit* combo : {ED_Von, ED_Bis, ED_Bezug, ED_Einstell})
        combo->installEventFilter(this);

    NV_Verteil->OnButtonClick = [this](QObject* sender, bool& ok) { NV_VerteilButtonClick(sender, ok); };
    TA_PLANVOR->BeforePost = [this](TDataSet&) { TA_PLANVORBeforePost(); };
    TA_PLANVOR->AfterPost = [this](TDataSet&) { TA_PLANVORAfterPost(); };
    TA_PLANVOR->AfterScroll = [this](TDataSet&) { TA_PLANVORAfterScroll(); };
    // The edit that takes the presets row's lock shows the row and the periods as another operator saved them since
    // they were read. What was typed over a value of the row that operator saved, on the screen as it was before,
    // is not saved over it: the save is refused and the plan read again once the refused post is over.
    presets_ = std::make_unique<table::RowSave>(*TA_PLANVOR, nullptr, [this] {
        QMetaObject::invokeMethod(this, [this] { controls::runGuarded([this] { LoadPlan(true); }); }, Qt::QueuedConnection);
    });
    TA_PLANVOR->AfterEdit = [this](TDataSet&) {
        if (presets_->AdoptStored())
            showStoredPresets();
        readOthersSaves();
    };
    TA_PLAN->BeforeEdit = [this](TDataSet&) { TA_PLANBeforeEdit(); };
    TA_PLAN->AfterPost = [this](TDataSet&) { TA_PLANAfterPost(); };

    // The description of the cost type is looked up by the number's text with "." as decimal separator.
    CT_KoartBez->OnClientsql = [this](TsText*, const QString& sql, const QVariant&, QVariant& result) {
        const TDataSet& shown = shownPresets();
        const TField* f = shown.Active() ? shown.FindField(QStringLiteral("KOARTNR")) : nullptr;
        const QString key = f && !f->IsNull() ? ktools::FloatToSqlText(f->AsFloat()) : QString();
        result = TA_PLANVOR->ExecSql(sql, QStringLiteral("feldname"), key);
    };
    // The account's name is read by the table also where the head shows the defaults row.
    TX_1bez->OnClientsql = [this](TsText*, const QString& sql, const QVariant&, QVariant& result) {
        const TDataSet& shown = shownPresets();
        const TField* f = shown.Active() ? shown.FindField(QStringLiteral("KTNR")) : nullptr;
        if (f && !f->IsNull())
            result = TA_PLANVOR->ExecSql(sql, QStringLiteral("feldname"), f->AsString());
    };

    TA_PLAN->Open();
    if (TField* p = TA_PLAN->FindField(QStringLiteral("perioden")))
        p->OnGetText = [](TField& f, QString& text, bool) {
            if (f.IsNull())
                return;
            text = f.AsInteger() > 12
                       ? QStringLiteral("Per. 13")
                       : ktools::FiscalPeriodMonthName(datamodule::DM_Vamo().FiscalYear(), f.AsInteger());
        };
    for (const char* name : {"fixkost", "varkost", "kost"})
        if (TField* f = TA_PLAN->FindField(QLatin1String(name)))
            f->OnChange = [this](TField& changed) { amountChanged(changed); };
    GR_Kost->OnsEditModify = [this](grid::TsGrid&, int, const grid::TColumnEh& column, bool& enabled) {
        enabled = enabled && cellEditable(column.FieldName);
    };
    GR_Kost->OnsDrawCell = [this](grid::TsGrid&, const grid::TColumnEh& column, QFont&, QColor& background,
                                  QStyle::State) {
        const datamodule::TVamoColors& colors = datamodule::DM_Vamo().Colors();
        background = datamodule::ColorOf(cellEditable(column.FieldName) ? colors.EditEnabled : colors.EditDisabled);
    };

    // Ctrl+S (either Ctrl key) saves while the presets row is edited.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        if (editing(TA_PLANVOR) && !NV_Verteil->isHidden())
            controls::runGuarded([this] { NV_Verteil->Click(QStringLiteral("SAVE")); });
    });

    ShowPresets = [](QWidget* owner) {
        const forms::FormFactory factory = forms::formClassFactory(QStringLiteral("TPlanVoreinstellungen"));
        if (!factory)
            return;
        std::unique_ptr<forms::TsForm> form(factory(owner, {}));
        if (!form)
            return;
        shell::handLevelOn(*form, owner);
        form->ShowModal();
    };
}

void TKPeriodenPlanung::FormInit()
{
    TsForm::FormInit();
    if (!TA_PLANVOR->Active())
        controls::runGuarded([this] { LoadPlan(true); });
}

QString TKPeriodenPlanung::startKey(const char* name) const { return sTextValue(StartValue, QLatin1String(name)).trimmed(); }

bool TKPeriodenPlanung::isAccrual() const { return startKey("ktnr").startsWith(QLatin1Char('A'), Qt::CaseInsensitive); }

// The cost type of the lines: the start value's number, 0 for an accrual plan.
QString TKPeriodenPlanung::koartText() const
{
    if (isAccrual())
        return QStringLiteral("0");
    return ktools::FloatToSqlText(sStrToFloat(startKey("koartnr")));
}

QChar TKPeriodenPlanung::method() const
{
    return ED_Einstell->ItemIndex() < 0 && ED_Einstell->Text().isEmpty() ? QLatin1Char('M')
                                                                         : methodLetter(ED_Einstell->Text());
}

void TKPeriodenPlanung::LoadPlan(bool reload)
{
    HandlerPause pause(this);
    const QString ktnr = startKey("ktnr");
    const QString kostendef = startKey("kostendef");
    if (ktnr.isEmpty() || startKey("koartnr").isEmpty() || kostendef.isEmpty()) {
        closing_ = true;
        close();
        return;
    }
    setWindowTitle(kostendef.compare(QLatin1String("PLAN"), Qt::CaseInsensitive) == 0
                       ? QStringLiteral("Plankosten")
                       : QStringLiteral("Alternativ-Plankosten"));
    PAN_Plan->setVisible(!isAccrual());

    bool appended = false;
    if (reload) {
        untouchedNew_.reset();
        readPeriods();
        openPresets();
        readClientPresets();
        buildDefaultList();
        // A plan without presets row starts a new one with the defaults, where the level allows an insert.
        if (!editing(TA_PLANVOR) && TA_PLANVOR->IsEmpty() && koartText() != QLatin1String("0") && !isAccrual()
            && data::writeAllowed(TA_PLANVOR, data::WriteKind::Insert)) {
            TA_PLANVOR->Append();
            for (const QString& line : DefaultList) {
                const QString name = line.section(u'=', 0, 0);
                if (TField* f = TA_PLANVOR->FindField(name))
                    f->SetAsString(line.section(u'=', 1));
            }
            appended = true;
        }
        showPresets(!editing(TA_PLANVOR) && TA_PLANVOR->IsEmpty()
                    && !data::writeAllowed(TA_PLANVOR, data::WriteKind::Insert));
    }
    determineCostSplit();
    const QString presetKtnr = TA_PLANVOR->Active() && !TA_PLANVOR->IsEmpty()
                                   ? TA_PLANVOR->FieldByName(QStringLiteral("KTNR")).AsString()
                                   : ktnr;
    CB_Variator->setText(presetKtnr.startsWith(QLatin1Char('K'), Qt::CaseInsensitive)
                             ? sTranslate(QStringLiteral("für diese Kst. - Kostenarten Zuordnung gilt der hier eingestellte Variator."),
                                          QStringLiteral("kperiodenplan_245"))
                             : sTranslate(QStringLiteral("für diese Ktr. - Kostenarten Zuordnung gilt der hier eingestellte Variator."),
                                          QStringLiteral("kperiodenplan_247")));
    if (TA_PLANVOR->Active() && !TA_PLANVOR->IsEmpty()) {
        const double total = TA_PLANVOR->FieldByName(QStringLiteral("PLANFIX")).AsFloat()
                             + TA_PLANVOR->FieldByName(QStringLiteral("PLANVAR")).AsFloat();
        ED_BetragGes->SetText(data::floatText(total));
    } else {
        ED_BetragGes->SetText(QString());
    }
    runtimeHandlers_ = true;
    applyFieldRules();
    applyVariatorRule();
    if (appended)
        untouchedNew_ = presetValues();
}

TDataSet& TKPeriodenPlanung::shownPresets() const
{
    TDataSet* shown = DS_PLANVOR->DataSet();
    return shown ? *shown : *TA_PLANVOR;
}

// A plan without presets row that the level may not create shows the defaults a new row would get in a row of its
// own that takes no input and is never stored; else the controls show the presets row.
void TKPeriodenPlanung::showPresets(bool defaults)
{
    // The controls take the fields of the other data set when their source passes through the inactive state.
    const auto showIn = [this](TDataSet* shown) {
        if (DS_PLANVOR->DataSet() == shown)
            return;
        DS_PLANVOR->SetEnabled(false);
        DS_PLANVOR->SetDataSet(shown);
        DS_PLANVOR->SetEnabled(true);
    };
    if (!defaults) {
        showIn(TA_PLANVOR);
        return;
    }
    // The row's fields are made once: the controls keep the fields they show.
    if (!defaultsRow_) {
        defaultsRow_ = new TMemTable(this);
        defaultsRow_->LoadFromDataSet(*TA_PLANVOR, mtcpoStructure);
        if (!defaultsRow_->Active())
            defaultsRow_->Open();
        for (int i = 0; i < defaultsRow_->FieldCount(); ++i)
            defaultsRow_->Fields(i)->Required = false; // what the database fills is not shown here
    }
    TMemTable& row = *defaultsRow_;
    row.ReadOnly = false;
    row.EmptyTable();
    row.Append();
    for (const QString& line : DefaultList)
        if (TField* f = row.FindField(line.section(u'=', 0, 0)))
            f->SetAsString(line.section(u'=', 1));
    row.Post();
    row.ReadOnly = true;
    if (TField* f = row.FindField(QStringLiteral("KZMONAT")))
        f->OnGetText = [this](TField& field, QString& text, bool) {
            text = referenceItem(field.IsNull() ? QString() : field.Value().toString(), ED_Bezug->Items());
        };
    showIn(&row);
}

QVariantList TKPeriodenPlanung::presetValues() const
{
    QVariantList values;
    for (int i = 0; i < TA_PLANVOR->FieldCount(); ++i)
        values << TA_PLANVOR->Fields(i)->Value();
    return values;
}

// The new presets row holds only what the editor put in and no period was changed: nothing was typed.
bool TKPeriodenPlanung::untouched()
{
    if (TA_PLANVOR->State() != dsInsert || !untouchedNew_)
        return false;
    // What an edit still holds counts as typed; a text the field refuses is asked about.
    try {
        TA_PLANVOR->UpdateRecord();
    } catch (const std::exception&) {
        return false;
    }
    if (*untouchedNew_ != presetValues())
        return false;
    for (const bool changed : changedPeriods(shownPeriods(), read_))
        if (changed)
            return false;
    return true;
}

// The editor's saved lines of the fiscal year's 13 periods; a period without a line is empty.
PlanPeriods TKPeriodenPlanung::savedPeriods()
{
    TA_PLANVOR->CheckDatabase();
    TsDatabase& db = *TA_PLANVOR->GetDatabase();
    const ktools::FiscalYearSettings fy = datamodule::DM_Vamo().FiscalYear();
    QHash<int, PeriodAmounts> lines; // monat -> fixkost, varkost
    {
        TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
        TsStatement st(db, periodSelect(ktools::fiscalYearRange(ktools::FiscalPeriodToMonat(fy, 1))));
        st.SetParam(QStringLiteral("ktnr"), startKey("ktnr"));
        st.SetParam(QStringLiteral("koartnr"), koartText().toDouble());
        st.SetParam(QStringLiteral("Kostendef"), startKey("kostendef"));
        st.Execute(tr);
        const auto optional = [](const QVariant& v) { return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble()); };
        while (st.Next())
            lines.insert(st.Value(QStringLiteral("MONAT")).toInt(),
                         {optional(st.Value(QStringLiteral("FIXKOST"))), optional(st.Value(QStringLiteral("VARKOST")))});
        tr.Commit();
    }
    // Only the line of the exact month belongs to a period: lines of neighbouring fiscal years with the same
    // calendar month stay out.
    PlanPeriods periods;
    for (int i = 1; i <= 13; ++i)
        periods[i - 1] = lines.value(ktools::FiscalPeriodToMonat(fy, i));
    return periods;
}

void TKPeriodenPlanung::readPeriods()
{
    const ktools::FiscalYearSettings fy = datamodule::DM_Vamo().FiscalYear();
    const QString ktnr = startKey("ktnr");
    const QString kostendef = startKey("kostendef");
    const double koartnr = koartText().toDouble();
    read_ = savedPeriods();

    TA_PLAN->DisableControls();
    struct Enable {
        TMemTable* t;
        ~Enable() { t->EnableControls(); }
    } enable{TA_PLAN};
    TA_PLAN->EmptyTable();
    for (int i = 1; i <= 13; ++i) {
        const PeriodAmounts& line = read_[i - 1];
        const auto value = [](std::optional<double> v) { return v ? QVariant(*v) : QVariant(); };
        const QVariant kost = line.fix || line.var ? QVariant(line.fix.value_or(0) + line.var.value_or(0)) : QVariant();
        TA_PLAN->AppendRecord({ktnr, koartnr, ktools::FiscalPeriodToMonat(fy, i), kostendef, i, value(line.fix),
                               value(line.var), kost});
    }
    TA_PLAN->First();
}

void TKPeriodenPlanung::openPresets()
{
    if (editing(TA_PLANVOR))
        TA_PLANVOR->Cancel();
    TA_PLANVOR->Close();
    TA_PLANVOR->ParamByName(QStringLiteral("ktnr")).Value = startKey("ktnr");
    TA_PLANVOR->ParamByName(QStringLiteral("koartnr")).Value = koartText().toDouble();
    TA_PLANVOR->ParamByName(QStringLiteral("kostendef")).Value = startKey("kostendef");
    TA_PLANVOR->Open();
    // The reference is stored as its item or its first letter ("M", "J"); either selects the item.
    if (TField* f = TA_PLANVOR->FindField(QStringLiteral("KZMONAT")))
        f->OnGetText = [this](TField& field, QString& text, bool) {
            text = referenceItem(field.IsNull() ? QString() : field.Value().toString(), ED_Bezug->Items());
        };
    ED_Bezug->DataChange();
}

void TKPeriodenPlanung::readClientPresets()
{
    TsDatabase& db = *TA_PLANVOR->GetDatabase();
    const QVariantList row =
        db.SelectRow(QStringLiteral("select first 1 PPLANART,PFIXSAISON,  PVARIATOR,PSAISON,PMONATJAHR from k_basis "));
    const QString fixSaison = row.value(1).toString().trimmed();
    FixedSeasonalMode = fixSaison.isEmpty() ? QLatin1Char('M') : fixSaison.at(0).toUpper();
    DefaultList.clear();
    const auto text = [&row](int i) { return row.value(i).isNull() ? QString() : row.value(i).toString().trimmed(); };
    DefaultList << QStringLiteral("ERFASART=") + text(0) << QStringLiteral("SAISONNR=") + text(3)
                << QStringLiteral("VARIATOR=") + text(2) << QStringLiteral("KZMONAT=") + text(4);
}

void TKPeriodenPlanung::buildDefaultList()
{
    QStringList list{QStringLiteral("ktnr=") + startKey("ktnr"), QStringLiteral("koartnr=") + koartText(),
                     QStringLiteral("kostendef=") + startKey("kostendef")};
    list << DefaultList;
    list << QStringLiteral("vonperiod=1") << QStringLiteral("bisperiod=12");
    if (!isAccrual()) {
        const QVariantList koart = TA_PLANVOR->GetDatabase()->SelectRow(
            QStringLiteral("select variator from koart where koartnr = :koartnr"),
            {{QStringLiteral("koartnr"), koartText().toDouble()}});
        for (QString& line : list)
            if (line.startsWith(QLatin1String("VARIATOR="), Qt::CaseInsensitive))
                line = QStringLiteral("VARIATOR=") + (koart.value(0).isNull() ? QString() : koart.value(0).toString());
    }
    DefaultList = list;
}

void TKPeriodenPlanung::determineCostSplit()
{
    const QVariantList koart = TA_PLANVOR->GetDatabase()->SelectRow(
        QStringLiteral("select kzkostauft,variator,kzfixvar from KOART where KOARTNR = :feldname"),
        {{QStringLiteral("feldname"), sStrToFloat(startKey("koartnr"))}});
    CostSplitInput in;
    in.accrualOrNoCostType = isAccrual() || koartText() == QLatin1String("0");
    in.kzkostauft = koart.value(0).toString();
    in.costTypeVariator = koart.value(1).toDouble();
    in.kzfixvar = koart.value(2).toString();
    in.variatorChecked = CB_Variator->isChecked();
    in.method = method();
    in.editVariator = shownEditNumber(ED_Variator).value_or(CostTypeVariator);
    in.currentVariator = CostTypeVariator;
    const plan::CostSplit split = plan::determineCostSplit(in);
    CostSplit = split.split;
    CostTypeVariator = split.variator;
    if (!split.variatorEnabled)
        enableControl(ED_Variator, false);
    if (split.text != SplitText::Unchanged)
        LA_KoartAufteil->setText(costSplitText(split.text, split.variator));
}

void TKPeriodenPlanung::enableControl(QWidget* control, bool on)
{
    ktools::SetControlEnabled(datamodule::DM_Vamo().Colors(), control, on);
}

void TKPeriodenPlanung::applyFieldRules()
{
    if (!isVisible() || !TA_PLANVOR->Active() || (ED_Einstell->ItemIndex() < 0 && ED_Einstell->Text().isEmpty()))
        return;
    const QChar m = method();
    FieldStates s = fieldStates(m, FixedSeasonalMode, CostSplit, !PAN_Berechnung->isHidden());
    // The defaults row stores nothing: nothing takes input over it.
    if (&shownPresets() != TA_PLANVOR)
        s = FieldStates{};
    enableControl(GR_Kost, s.grid);
    enableControl(ED_Von, s.range);
    enableControl(ED_Bis, s.range);
    SB_Berechnen->setEnabled(s.calculate);
    enableControl(ED_FixBetr, s.fixTotal);
    enableControl(ED_VarBetr, s.varTotal);
    enableControl(ED_BetragGes, s.grandTotal);
    enableControl(ED_Variator, s.variator);
    enableControl(ED_Bezug, s.reference);
    enableControl(ED_Saison, s.seasonal);
    const std::pair<TsEdit*, bool> totals[] = {{ED_FixBetr, s.fixTotal}, {ED_VarBetr, s.varTotal}, {ED_BetragGes, s.grandTotal}};
    for (const auto& [edit, on] : totals)
        if (!on)
            edit->SetText(QString());
    if (s.grid && m == u'M')
        if (const auto column = firstEditableColumn(CostSplit)) {
            const QString name = *column == PlanColumn::Kost  ? QStringLiteral("kost")
                                 : *column == PlanColumn::Fix ? QStringLiteral("fixkost")
                                                              : QStringLiteral("varkost");
            for (int i = 0; i < int(GR_Kost->Columns().size()); ++i)
                if (GR_Kost->ShownColumn(i) && GR_Kost->ShownColumn(i)->FieldName.compare(name, Qt::CaseInsensitive) == 0) {
                    GR_Kost->SetSelectedIndex(i);
                    break;
                }
        }
    if (QLabel* panel = StatusBar->findChild<QLabel*>(QStringLiteral("_vamo_panel"))) {
        const TField& datum = TA_PLANVOR->FieldByName(QStringLiteral("AENDDATUM"));
        const QString when = datum.IsNull() ? QString() : datum.AsDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
        panel->setText(sTranslateFmt(QStringLiteral("Geändert: %s/%s"), QStringLiteral("kperiodenplan_353"),
                                     {when, TA_PLANVOR->FieldByName(QStringLiteral("AENDBED")).AsString()}));
    }
}

void TKPeriodenPlanung::TA_PLANVORAfterScroll()
{
    if (paused_ == 0)
        applyFieldRules();
}

void TKPeriodenPlanung::applyGrandTotal()
{
    // An amount that is no number (yet) leaves the grand total as it is.
    const std::optional<double> fix = shownEditNumber(ED_FixBetr);
    const std::optional<double> var = shownEditNumber(ED_VarBetr);
    if (fix && var)
        ED_BetragGes->SetText(data::floatText(*fix + *var));
}

void TKPeriodenPlanung::ED_BetragGesChange()
{
    if (paused_ > 0 || !runtimeHandlers_ || CostSplit != SplitByVariator || !ED_BetragGes->isEnabled()
        || !TA_PLANVOR->Active() || TA_PLANVOR->IsEmpty())
        return;
    // A grand total that is no number (yet) splits nothing: the presets keep their amounts.
    const std::optional<double> typed = shownEditNumber(ED_BetragGes);
    if (!typed)
        return;
    presetsEdit();
    if (!editing(TA_PLANVOR))
        return;
    const double total = *typed;
    const double var = total * CostTypeVariator * 10 / 100;
    TA_PLANVOR->FieldByName(QStringLiteral("PLANVAR")).SetAsFloat(var);
    TA_PLANVOR->FieldByName(QStringLiteral("PLANFIX")).SetAsFloat(total - var);
}

void TKPeriodenPlanung::ED_VariatorChange()
{
    if (paused_ > 0 || !runtimeHandlers_)
        return;
    applyVariatorRule();
}

void TKPeriodenPlanung::applyVariatorRule()
{
    const bool shown = CostSplit == SplitByVariator;
    for (QLabel* l : {LA_Var, LA_Fix, LA_VarText, LA_FixText})
        l->setVisible(shown);
    if (!shown)
        return;
    const QString text = shownEditText(ED_Variator);
    // A text that is no number ("nan", "1e999", letters) stays as typed, to be corrected: the split keeps the
    // variator it had, and the edit refuses the text when it is left.
    const std::optional<double> typed = shownEditNumber(ED_Variator);
    if (!typed)
        return;
    double v = *typed;
    if (text.isEmpty() || v < 0) {
        v = 0;
        if (text != QLatin1String("0") && ED_Variator->isEnabled() && !text.isEmpty())
            ED_Variator->SetText(QStringLiteral("0"));
    } else if (v > 10) {
        v = 10;
        ED_Variator->SetText(QStringLiteral("10"));
    }
    CostTypeVariator = v;
    LA_Var->setText(sFormat(QStringLiteral("%5.2f%%"), {v * 10}));
    LA_Fix->setText(sFormat(QStringLiteral("%5.2f%%"), {100 - v * 10}));
    // Also while the plan is loaded (a change of the method): the edited presets row takes its split of the
    // grand total, which the calculation reads from the fixed and variable totals.
    const std::optional<double> grandTotal = shownEditNumber(ED_BetragGes);
    if (editing(TA_PLANVOR) && ED_BetragGes->isEnabled() && !ED_BetragGes->Text().isEmpty() && grandTotal) {
        const double total = *grandTotal;
        const double var = total * CostTypeVariator * 10 / 100;
        TA_PLANVOR->FieldByName(QStringLiteral("PLANVAR")).SetAsFloat(var);
        TA_PLANVOR->FieldByName(QStringLiteral("PLANFIX")).SetAsFloat(total - var);
    }
}

void TKPeriodenPlanung::CB_VariatorClick()
{
    if (paused_ > 0 || !editing(TA_PLANVOR))
        return;
    LoadPlan(false);
    for (TsEdit* e : {ED_FixBetr, ED_VarBetr, ED_BetragGes})
        e->SetText(QString());
}

void TKPeriodenPlanung::ED_EinstellChange()
{
    if (paused_ > 0)
        return;
    LoadPlan(false);
}

void TKPeriodenPlanung::presetsEdit()
{
    // An accrual plan opens without a presets row of its own: the first change inserts it (from the default
    // list when saved), else what was typed could never be saved.
    if (TA_PLANVOR->Active() && TA_PLANVOR->State() == dsBrowse && (!TA_PLANVOR->IsEmpty() || isAccrual()))
        TA_PLANVOR->Edit();
}

void TKPeriodenPlanung::TA_PLANBeforeEdit()
{
    if (paused_ == 0)
        presetsEdit();
}

void TKPeriodenPlanung::TA_PLANAfterPost()
{
    if (paused_ == 0)
        recalcFooters();
}

void TKPeriodenPlanung::recalcFooters() { GR_Kost->viewport()->update(); GR_Kost->update(); }

bool TKPeriodenPlanung::cellEditable(const QString& fieldName) const
{
    if (PAN_Berechnung->isHidden() || !GR_Kost->isEnabled())
        return false;
    PlanColumn column;
    if (fieldName.compare(QLatin1String("kost"), Qt::CaseInsensitive) == 0)
        column = PlanColumn::Kost;
    else if (fieldName.compare(QLatin1String("fixkost"), Qt::CaseInsensitive) == 0)
        column = PlanColumn::Fix;
    else if (fieldName.compare(QLatin1String("varkost"), Qt::CaseInsensitive) == 0)
        column = PlanColumn::Var;
    else
        return false;
    return plan::cellEditable(method(), FixedSeasonalMode, CostSplit, column);
}

// A typed amount: under the variator split the total is divided into its variable and fixed part; otherwise the
// total follows the fixed and variable amounts.
void TKPeriodenPlanung::amountChanged(TField& field)
{
    if (amountSync_ || paused_ > 0 || !editing(TA_PLAN))
        return;
    amountSync_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{amountSync_};
    TField& fix = TA_PLAN->FieldByName(QStringLiteral("fixkost"));
    TField& var = TA_PLAN->FieldByName(QStringLiteral("varkost"));
    TField& kost = TA_PLAN->FieldByName(QStringLiteral("kost"));
    if (&field == &kost) {
        if (CostSplit != SplitByVariator)
            return;
        const double value = kost.AsFloat();
        const double v = value * CostTypeVariator * 10 / 100;
        var.SetAsFloat(v);
        fix.SetAsFloat(value - v);
        return;
    }
    kost.SetAsFloat(fix.AsFloat() + var.AsFloat());
}

PlanPeriods TKPeriodenPlanung::shownPeriods()
{
    PlanPeriods rows;
    const TField& perioden = TA_PLAN->FieldByName(QStringLiteral("perioden"));
    const TField& fix = TA_PLAN->FieldByName(QStringLiteral("fixkost"));
    const TField& var = TA_PLAN->FieldByName(QStringLiteral("varkost"));
    for (int pos = 0; pos < TA_PLAN->RecordCount(); ++pos) {
        TDataSet::RowScope scope(*TA_PLAN, pos);
        const int p = perioden.AsInteger();
        if (p >= 1 && p <= 13)
            rows[p - 1] = {amount(fix), amount(var)};
    }
    return rows;
}

PeriodRows TKPeriodenPlanung::periodRows()
{
    const PlanPeriods shown = shownPeriods();
    PeriodRows rows;
    std::copy_n(shown.begin(), rows.size(), rows.begin());
    return rows;
}

void TKPeriodenPlanung::writePeriodRows(const PeriodRows& rows)
{
    PlanPeriods periods = shownPeriods();
    std::copy(rows.begin(), rows.end(), periods.begin());
    showPeriods(periods);
}

void TKPeriodenPlanung::showPeriods(const PlanPeriods& rows)
{
    const PlanPeriods before = shownPeriods();
    const TBookmark mark = TA_PLAN->Bookmark();
    TA_PLAN->DisableControls();
    struct Restore {
        TKPeriodenPlanung* f;
        TBookmark mark;
        ~Restore()
        {
            controls::runGuarded([this] {
                if (f->TA_PLAN->BookmarkValid(mark))
                    f->TA_PLAN->GotoBookmark(mark);
            });
            f->TA_PLAN->EnableControls();
            --f->paused_;
        }
    } restore{this, mark};
    ++paused_;
    for (int p = 1; p <= 13; ++p) {
        if (rows[p - 1] == before[p - 1])
            continue;
        if (!TA_PLAN->Locate(QStringLiteral("perioden"), p))
            continue;
        TA_PLAN->Edit();
        setAmount(TA_PLAN->FieldByName(QStringLiteral("fixkost")), rows[p - 1].fix);
        setAmount(TA_PLAN->FieldByName(QStringLiteral("varkost")), rows[p - 1].var);
        TField& kost = TA_PLAN->FieldByName(QStringLiteral("kost"));
        if (rows[p - 1].fix || rows[p - 1].var)
            kost.SetAsFloat(rows[p - 1].fix.value_or(0) + rows[p - 1].var.value_or(0));
        else
            kost.Clear();
        TA_PLAN->Post();
    }
}

// The presets row another operator saved since it was read was taken into the edit: the method, the cost split,
// the totals and the field rules follow it. A total being typed keeps its text.
void TKPeriodenPlanung::showStoredPresets()
{
    const bool typing = ED_BetragGes->hasFocus();
    const QString text = ED_BetragGes->Text();
    const int cursor = ED_BetragGes->cursorPosition();
    const int selStart = ED_BetragGes->selectionStart();
    const int selLength = int(ED_BetragGes->selectedText().size());
    LoadPlan(false);
    if (!typing)
        return;
    ED_BetragGes->SetText(text);
    if (selStart >= 0)
        ED_BetragGes->setSelection(selStart, selLength);
    else
        ED_BetragGes->setCursorPosition(cursor);
}

// The presets row went into edit (its lock is this editor's until the save or cancel). The periods another
// operator saved since they were read are shown now (the periods changed here keep their amounts), so the save
// writes nothing back over them.
void TKPeriodenPlanung::readOthersSaves()
{
    const PlanPeriods saved = savedPeriods();
    showPeriods(withSavedPeriods(shownPeriods(), read_, saved));
    read_ = saved;
    recalcFooters();
}

SeasonalFactors TKPeriodenPlanung::readSeasonalFactors()
{
    // The season's number as typed (its decimals dropped); a text that is no number within the range of the key is
    // refused as a number field refuses it, with the focus back in the edit.
    const std::optional<double> key = shownEditNumber(ED_Saison);
    if (!key || std::fabs(*key) > std::numeric_limits<int>::max()) {
        ED_Saison->setFocus();
        throw EConvertError(data::refusedNumberText(ftInteger, shownEditText(ED_Saison)));
    }
    SeasonalFactors factors;
    const QVariantList row = TA_PLANVOR->GetDatabase()->SelectRow(
        QStringLiteral("select PERIODE1, PERIODE2,PERIODE3,PERIODE4,PERIODE5,PERIODE6, "
                       "PERIODE7,PERIODE8,PERIODE9,PERIODE10,PERIODE11,PERIODE12, GESAMT from k_saison "
                       " where saisonnr = :saisonnr"),
        {{QStringLiteral("saisonnr"), int(*key)}});
    for (int i = 0; i < 12; ++i)
        factors.factor[i] = row.value(i).toDouble();
    factors.gesamt = row.value(12).toDouble();
    return factors;
}

void TKPeriodenPlanung::SB_BerechnenClick()
{
    if (!TA_PLAN->Active() || !TA_PLANVOR->Active())
        return;
    PlanCalcInput in;
    in.method = method();
    if (in.method == u'A' || in.method == u'S') {
        in.von = 1;
        in.bis = 12;
    } else {
        in.von = sStrToInt(ED_Von->Text());
        in.bis = sStrToInt(ED_Bis->Text());
    }
    if (!validPlanRange(in.method, in.von, in.bis)) {
        sMessageDlg(QStringLiteral("!"), windowTitle(),
                    QStringLiteral("Die Von-Periode darf nicht nach der Bis-Periode liegen."),
                    QStringLiteral("KPlanBearbeitung_130"), {});
        return;
    }
    // The amounts first: an amount that is no number changes no period and asks nothing.
    in.fix = requireEditNumber(ED_FixBetr);
    in.var = requireEditNumber(ED_VarBetr);
    in.variator = requireEditNumber(ED_Variator);
    if (ED_BetragGes->isEnabled())
        requireEditNumber(ED_BetragGes); // the grand total the split shows, refused alike when it is no number
    if (in.method == u'S')
        in.seasonal = readSeasonalFactors();
    if (in.von > 1 || in.bis < 12)
        in.clearOthers = sMessageDlg(QStringLiteral("?J_N"), windowTitle(), QStringLiteral("Kosten der anderen Perioden löschen"),
                                     QStringLiteral("KPlanBearbeitung_101"), {})
                         == mrYes;
    in.yearly = ED_Bezug->Text().trimmed().toUpper().startsWith(QLatin1Char('J'));
    in.fixedSeasonalMode = FixedSeasonalMode;

    // The lock first: the calculation starts from the periods as they are saved now.
    presetsEdit();
    writePeriodRows(calculatePlan(in, periodRows()));
    recalcFooters();
}

void TKPeriodenPlanung::SB_VorgabeClick()
{
    if (ShowPresets)
        ShowPresets(this);
    LoadPlan(true);
}

void TKPeriodenPlanung::NV_VerteilButtonClick(QObject* sender, bool& ok)
{
    const QString word = sender ? sender->objectName().toUpper() : QString();
    if (word == QLatin1String("SAVE")) {
        ok = false;
        Save();
    } else if (word == QLatin1String("CANCEL")) {
        ok = false;
        LoadPlan(true);
    }
}

bool TKPeriodenPlanung::Save()
{
    if (!editing(TA_PLANVOR))
        return true;
    TA_PLANVOR->CheckDatabase();
    table::CallerTransaction tx(*TA_PLANVOR->GetDatabase());
    TA_PLANVOR->SetCallerTransaction(&tx);
    struct Detach {
        TsTable* t;
        ~Detach() { t->SetCallerTransaction(nullptr); }
    } detach{TA_PLANVOR};
    const bool inserting = TA_PLANVOR->State() == dsInsert;
    try {
        TA_PLANVOR->Post();
        tx.Commit();
        read_ = shownPeriods();
        return true;
    } catch (const EAbort&) {
        tx.Rollback();
        return false;
    } catch (const std::exception& e) {
        if (tx.Active())
            tx.Rollback();
        // The presets row stays in edit when its post was refused; after a failed commit it is edited again.
        if (!editing(TA_PLANVOR))
            controls::runGuarded([this] { TA_PLANVOR->Edit(); });
        vamo::controls::showActionError(e, QStringLiteral("!"), windowTitle());
        const auto* database = dynamic_cast<const EDatabaseError*>(&e);
        if (inserting && database && db::conflictOf(database->gdsCodes()) == db::Conflict::Duplicate)
            controls::runGuarded([this] { readOthersPresetsRow(); });
        return false;
    }
}

// The presets row this editor would insert was inserted by another operator since the editor found none: the
// editor reads it and edits it instead, as if it had been there when the plan was read. Taking its lock shows the
// periods saved since they were read beside those changed here (readOthersSaves), so the next save stores them.
void TKPeriodenPlanung::readOthersPresetsRow()
{
    openPresets();
    const bool gone = TA_PLANVOR->IsEmpty(); // deleted again meanwhile: a new one, as when the plan is read
    if (gone) {
        TA_PLANVOR->Append();
        for (const QString& line : DefaultList) {
            const QString name = line.section(u'=', 0, 0);
            if (TField* f = TA_PLANVOR->FindField(name))
                f->SetAsString(line.section(u'=', 1));
        }
    }
    LoadPlan(false);
    if (!gone)
        controls::runGuarded([this] { TA_PLANVOR->Edit(); });
    // Without the lock (a new row, or another operator edits the row now) the periods are read all the same.
    if (TA_PLANVOR->State() != dsEdit)
        readOthersSaves();
}

// Before the presets row is written: a new row takes the default list (an existing row keeps its method, range,
// seasonal key, reference and variator; only its keys are set), then the periods are written in the same
// transaction as the row.
void TKPeriodenPlanung::TA_PLANVORBeforePost()
{
    const bool inserting = TA_PLANVOR->State() == dsInsert;
    if (!inserting && presets_->WritesOverStored())
        presets_->Refuse();
    for (const QString& line : DefaultList) {
        const QString name = line.section(u'=', 0, 0);
        const bool key = name.compare(QLatin1String("ktnr"), Qt::CaseInsensitive) == 0
                         || name.compare(QLatin1String("koartnr"), Qt::CaseInsensitive) == 0
                         || name.compare(QLatin1String("kostendef"), Qt::CaseInsensitive) == 0;
        if (!inserting && !key)
            continue;
        TField* f = TA_PLANVOR->FindField(name);
        if (f && (!inserting || key || f->IsNull()))
            f->SetAsString(line.section(u'=', 1));
    }
    writePeriods();
}

void TKPeriodenPlanung::writePeriods()
{
    table::CallerTransaction* tx = TA_PLANVOR->AttachedTransaction();
    if (!tx)
        throw EVamo(QStringLiteral("Die Plankosten werden nur zusammen mit der Voreinstellung gespeichert."));
    TsDatabase& db = tx->database();
    const QString ktnr = TA_PLANVOR->FieldByName(QStringLiteral("KTNR")).AsString();
    const double koartnr = TA_PLANVOR->FieldByName(QStringLiteral("KOARTNR")).AsFloat();
    TsStatement del(db, kPeriodDelete);
    TsStatement ins(db, kPeriodInsert);
    const TField& monat = TA_PLAN->FieldByName(QStringLiteral("monat"));
    const TField& kostendef = TA_PLAN->FieldByName(QStringLiteral("kostendef"));
    const TField& fix = TA_PLAN->FieldByName(QStringLiteral("fixkost"));
    const TField& var = TA_PLAN->FieldByName(QStringLiteral("varkost"));
    const TField& perioden = TA_PLAN->FieldByName(QStringLiteral("perioden"));
    const auto changed = changedPeriods(shownPeriods(), read_);
    for (int pos = 0; pos < TA_PLAN->RecordCount(); ++pos) {
        TDataSet::RowScope scope(*TA_PLAN, pos);
        const int p = perioden.AsInteger();
        if (p < 1 || p > 13 || !changed[size_t(p - 1)])
            continue; // a period not changed here keeps its saved line, also one another operator saved
        const double f = fix.AsFloat();
        const double v = var.AsFloat();
        TsStatement& st = std::fabs(f) <= 0.001 && std::fabs(v) <= 0.001 ? del : ins;
        st.SetParam(QStringLiteral("ktnr"), ktnr);
        st.SetParam(QStringLiteral("koartnr"), koartnr);
        st.SetParam(QStringLiteral("monat"), monat.AsInteger());
        st.SetParam(QStringLiteral("kostendef"), kostendef.AsString());
        if (&st == &ins) {
            st.SetParam(QStringLiteral("betragfix"), f);
            st.SetParam(QStringLiteral("betragvar"), v);
        }
        st.Execute(tx->transaction());
    }
}

void TKPeriodenPlanung::TA_PLANVORAfterPost()
{
    recalcFooters();
    applyFieldRules();
}

bool TKPeriodenPlanung::FormCloseQuery()
{
    if (closing_ || !TA_PLANVOR->Active() || !editing(TA_PLANVOR))
        return true;
    // At a read-only level nothing is saved: what was changed is thrown away unasked; a new presets row nobody
    // typed into is no change to ask about.
    if (GetRecht() > 2 || untouched()) {
        TA_PLANVOR->Cancel();
        return true;
    }
    switch (sMessageDlg(QStringLiteral("?JNA"), QStringLiteral("Abfrage"), QStringLiteral("Daten wurden geändert. Speichern?"),
                        QStringLiteral("stable_2356"), {})) {
    case mrYes:
        return Save();
    case mrNo:
        TA_PLANVOR->Cancel();
        return true;
    default:
        return false;
    }
}

void TKPeriodenPlanung::closeEvent(QCloseEvent* e)
{
    bool ok = true;
    if (!controls::runGuarded([&] { ok = FormCloseQuery(); }))
        ok = false;
    if (!ok) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

bool TKPeriodenPlanung::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
        if (watched == ED_BetragGes && mods == Qt::NoModifier && paused_ == 0)
            controls::runGuarded([this] { presetsEdit(); });
        if (watched == GR_Kost && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
            return true;
        }
        if (auto* combo = qobject_cast<TsEdit*>(watched);
            combo && (combo == ED_Von || combo == ED_Bis || combo == ED_Bezug || combo == ED_Einstell) && mods == Qt::NoModifier) {
            bool handled = false;
            controls::runGuarded([&] { handled = ED_ComboKeyDown(*combo, key->key()); });
            if (handled)
                return true;
        }
    }
    return TsForm::eventFilter(watched, e);
}

QString ShowPeriodPlanning(QWidget* owner, const QString& startText)
{
    const forms::FormFactory factory = forms::formClassFactory(QStringLiteral("TKPeriodenPlanung"));
    if (!factory)
        return {};
    std::unique_ptr<forms::TsForm> form(factory(owner, {}));
    if (!form)
        return {};
    shell::handLevelOn(*form, owner);
    form->StartValue = startText;
    const QString result = form->ShowModal();
    return form->property("ModalResult").toInt() == mrOk ? result : QString();
}

} // namespace vamo::postings::plan
