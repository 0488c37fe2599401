/*
 * Shows the monthly quantities of a service either for a receiver (account, service, receiver
 * account) on page TS_1 or for a sender (account, service) on page TS_2, as a grid or as a chart.
 * FormInit chooses the view by which start entries are present, and load fills TA_Mengen, which
 * both grids show. The receiver view sums the deviation and its percentage into the footer of
 * GR_Meng, the sender view the degree of employment into GR_Meng2. A double click on the receiver
 * page opens the quantity document extract for the month. ShowQuantityOverview opens the form
 * modally and returns its result only on OK.
 */
#include "postings/periodviews/TKMengenAnzeige.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsText.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/FieldValues.h"
#include "framework/data/MemTable.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "masterdata/pattern/CostChart.h"
#include "masterdata/pattern/QueryLoad.h"
#include "postings/periodviews/PeriodStart.h"
#include "postings/periodviews/PeriodViewRules.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/GridHelpers.h"

#include <QAbstractButton>
#include <QScopeGuard>
#include <QTabWidget>

#include <memory>

namespace vamo::postings::periodviews {

namespace {

// A key starting with "I" or "i" is an ident key; an empty key is not.
bool isIdent(const QString& key) { return key.startsWith(QLatin1Char('I'), Qt::CaseInsensitive); }

} // namespace

TKMengenAnzeige::TKMengenAnzeige(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TKMengenAnzeige::~TKMengenAnzeige() = default;

void TKMengenAnzeige::bindFields(forms::ComponentBinder& b)
{
    b.bind(NV_Verteil, QStringLiteral("NV_Verteil"))
        .bind(CB_ChartKosten, QStringLiteral("CB_ChartKosten"))
        .bind(PageControl1, QStringLiteral("PageControl1"))
        .bind(TS_1, QStringLiteral("TS_1"))
        .bind(TS_2, QStringLiteral("TS_2"))
        .bind(ED_SKtnr1, QStringLiteral("ED_SKtnr1"))
        .bind(ED_SKtnr1Bez, QStringLiteral("ED_SKtnr1Bez"))
        .bind(ED_Leistnr1, QStringLiteral("ED_Leistnr1"))
        .bind(ED_Leistnr1Bez, QStringLiteral("ED_Leistnr1Bez"))
        .bind(ED_Leistnr1Einh, QStringLiteral("ED_Leistnr1Einh"))
        .bind(ED_Empfktnr1, QStringLiteral("ED_Empfktnr1"))
        .bind(TX_empfktnrbez, QStringLiteral("TX_empfktnrbez"))
        .bind(PC_1, QStringLiteral("PC_1"))
        .bind(TS_Tab1, QStringLiteral("TS_Tab1"))
        .bind(TS_Chart1, QStringLiteral("TS_Chart1"))
        .bind(GR_Meng, QStringLiteral("GR_Meng"))
        .bind(PAN_Chart1, QStringLiteral("PAN_Chart1"))
        .bind(ED_SKTNR2, QStringLiteral("ED_SKTNR2"))
        .bind(ED_SKTNR2Bez, QStringLiteral("ED_SKTNR2Bez"))
        .bind(ED_Leistnr2, QStringLiteral("ED_Leistnr2"))
        .bind(ED_Leistnr2Bez, QStringLiteral("ED_Leistnr2Bez"))
        .bind(ED_Leistnr2Einh, QStringLiteral("ED_Leistnr2Einh"))
        .bind(GR_Meng2, QStringLiteral("GR_Meng2"))
        .bind(TA_Mengen, QStringLiteral("TA_Mengen"))
        .bind(DS_Mengen, QStringLiteral("DS_Mengen"));
}

void TKMengenAnzeige::FormCreate()
{
    // The quantities follow the client's number of quantity decimals, and so do their sums.
    for (const char* field : {"istmenge", "planmenge"}) {
        ktools::SetQuantityFormat(*GR_Meng, QLatin1String(field));
        ktools::SetQuantityFormat(*GR_Meng2, QLatin1String(field));
    }
    // Both grids select whole rows and several at once; only GR_Meng reacts to a double click or
    // Enter.
    for (grid::TsGrid* g : {GR_Meng, GR_Meng2}) {
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    GR_Meng->OnDblClick = [this](grid::TsGrid&) { controls::runGuarded([this] { GR_MengDblClick(); }); };
    GR_Meng->OnKeyDown = [this](grid::TsGrid&, int& key, Qt::KeyboardModifiers mods) {
        // Enter without modifiers acts as a double click; the key is set to 0 so the grid does not
        // handle it too.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
            key = 0;
            controls::runGuarded([this] { GR_MengDblClick(); });
        }
    };
    CB_ChartKosten->setCheckable(true);
    connect(CB_ChartKosten, &QAbstractButton::clicked, this, [this] { controls::runGuarded([this] { CB_ChartKostenClick(); }); });
}

QString TKMengenAnzeige::startEntry(const QString& name) const { return startValueOf(start_, name); }

void TKMengenAnzeige::FormInit()
{
    TsForm::FormInit();
    if (BasisDefs().GetValue(QStringLiteral("Designmodus")) != QLatin1String("1")) {
        paintReadOnly(*GR_Meng);
        paintReadOnly(*GR_Meng2);
    }
    PC_1->setCurrentWidget(TS_Tab1);
    // start_ is parsed before the start entries are checked, since startEntry reads it.
    start_ = startLines(StartValue);
    PageControl1->setCurrentWidget(TS_1);
    const bool ktnr = !startEntry(QStringLiteral("ktnr")).isEmpty();
    const bool leistnr = !startEntry(QStringLiteral("leistnr")).isEmpty();
    const bool empfktnr = !startEntry(QStringLiteral("empfktnr")).isEmpty();
    // Account or service without a receiver gives the sender view, all three give the receiver
    // view; a receiver missing account or service, or no entry at all, closes the form.
    if ((ktnr || leistnr) && !empfktnr) {
        PageControl1->setCurrentWidget(TS_2);
        controls::runGuarded([this] { LoadSenderView(); });
    } else if (ktnr && leistnr && empfktnr) {
        controls::runGuarded([this] { LoadReceiverView(); });
    } else {
        close();
    }
}

// The first character picks the table; for "K", "T" and "I" the key is the up to 12 characters
// after it, trimmed, and only "K" is bound as a number.
QString TKMengenAnzeige::LookupText(const QString& key, const QString& column)
{
    const QString k = key.trimmed();
    if (k.isEmpty())
        return {};
    // The column names are the callers' own, never outside input.
    const QChar kind = k.at(0).toUpper();
    QString sql, param;
    QVariant value = k.mid(1, 12).trimmed();
    if (kind == QLatin1Char('K')) {
        sql = QStringLiteral("select ") + column + QStringLiteral(" from kst where kstnr = :kstnr");
        param = QStringLiteral("kstnr");
        value = sStrToFloat(value.toString());
    } else if (kind == QLatin1Char('T')) {
        sql = QStringLiteral("select ") + column + QStringLiteral(" from ktr where ktrnr = :ktrnr");
        param = QStringLiteral("ktrnr");
    } else if (kind == QLatin1Char('I')) {
        sql = QStringLiteral("select ") + column + QStringLiteral(" from ident where identnr = :identnr");
        param = QStringLiteral("identnr");
    } else {
        sql = QStringLiteral("Select ") + column + QStringLiteral(" as bezeich1 from k_leistung where leistnr = :leistnr");
        param = QStringLiteral("leistnr");
        value = sStrToInt(k);
    }
    const QVariantList row = datamodule::DM_Vamo().TA_SQL.ExecSql(sql, param, QVariant(QVariantList{value})).toList();
    // The text is element 1 of the result, or empty when the result has fewer than two elements.
    return row.size() > 1 ? row.at(1).toString().trimmed() : QString();
}

// The months come from ktools::monthRange over the start entries vonmonat..bismonat; unlike the
// costs view the range is not widened to the fiscal year.
ktools::MonthRange TKMengenAnzeige::months() const
{
    return ktools::monthRange(sStrToInt(startEntry(QStringLiteral("vonmonat"))), sStrToInt(startEntry(QStringLiteral("bismonat"))),
                              datamodule::DM_Vamo().FiscalYear().startMonth());
}

void TKMengenAnzeige::load(const QString& sql, bool receiver)
{
    const QString ktnr = startEntry(QStringLiteral("ktnr"));
    const bool ident = isIdent(ktnr);
    masterdata::loadQueryInto(datamodule::DM_Vamo().TA_SQL, *TA_Mengen, sql, [&](TsTable& q) {
        // The ident postings carry the key as the journal writes it: "I" and the ident number.
        if (ident)
            q.ParamByName(QStringLiteral("identnr")).Value = QLatin1Char('I') + ktnr.mid(1).trimmed();
        else
            q.ParamByName(QStringLiteral("ktnr")).Value = ktnr;
        q.ParamByName(QStringLiteral("leistnr")).Value = sStrToInt(startEntry(QStringLiteral("leistnr")));
        // Only the receiver statement has an :empfktnr parameter, so the sender load leaves it
        // unbound.
        if (receiver)
            q.ParamByName(QStringLiteral("empfktnr")).Value = startEntry(QStringLiteral("empfktnr"));
    });
}

void TKMengenAnzeige::LoadReceiverView()
{
    // The query runs before the texts are filled; the grid gets its data source only after the
    // load, and the footers are computed last.
    load(ReceiverStatement(isIdent(startEntry(QStringLiteral("ktnr"))), months(),
                         datamodule::DM_Vamo().FiscalYear().startMonth()), true);
    const QString ktnr = startEntry(QStringLiteral("ktnr"));
    const QString leistnr = startEntry(QStringLiteral("leistnr"));
    const QString empfktnr = startEntry(QStringLiteral("empfktnr"));
    ED_SKtnr1->SetText(ktnr);
    ED_SKtnr1Bez->SetText(LookupText(ktnr));
    ED_Leistnr1->SetText(leistnr);
    ED_Leistnr1Bez->SetText(LookupText(leistnr, QStringLiteral("bezeich")));
    ED_Leistnr1Einh->SetText(LookupText(leistnr, QStringLiteral("einheit")));
    ED_Empfktnr1->SetText(empfktnr);
    TX_empfktnrbez->SetText(LookupText(empfktnr));
    GR_Meng->SetDataSource(DS_Mengen);
    GR_Meng->ColumnsChanged();
    GR_MengSumListAfterRecalcAll();
}

void TKMengenAnzeige::LoadSenderView()
{
    load(SenderStatement(isIdent(startEntry(QStringLiteral("ktnr"))), months(),
                         datamodule::DM_Vamo().FiscalYear().startMonth()), false);
    const QString ktnr = startEntry(QStringLiteral("ktnr"));
    const QString leistnr = startEntry(QStringLiteral("leistnr"));
    ED_SKTNR2->SetText(ktnr);
    ED_SKTNR2Bez->SetText(LookupText(ktnr));
    ED_Leistnr2->SetText(leistnr);
    ED_Leistnr2Bez->SetText(LookupText(leistnr, QStringLiteral("bezeich")));
    ED_Leistnr2Einh->SetText(LookupText(leistnr, QStringLiteral("einheit")));
    // The footer is the sum over all rows; e.g. actual 80 and plan 100 give "80.00 %", and a plan
    // sum of at most 0.001 an empty footer.
    double plan = 0, actual = 0;
    TA_Mengen->DisableControls();
    for (TA_Mengen->First(); !TA_Mengen->Eof(); TA_Mengen->Next()) {
        plan += TA_Mengen->FieldByName(QStringLiteral("planmenge")).AsFloat();
        actual += TA_Mengen->FieldByName(QStringLiteral("istmenge")).AsFloat();
    }
    // The cursor is put back on the first record before the controls are enabled again.
    TA_Mengen->First();
    TA_Mengen->EnableControls();
    setFooter(*GR_Meng2, "bggrad", EmploymentText(actual, plan));
    GR_Meng2->SetDataSource(DS_Mengen);
    GR_Meng2->ColumnsChanged();
}

// The footer becomes static text; a grid without a column of that field is left unchanged.
void TKMengenAnzeige::setFooter(grid::TsGrid& grid, const char* field, const QString& text)
{
    if (grid::TColumnEh* c = ktools::GridColumnByField(grid, QLatin1String(field))) {
        c->Footer.ValueType = grid::TFooterValueType::fvtStaticText;
        c->Footer.Value = text;
        grid.ColumnsChanged();
    }
}

void TKMengenAnzeige::GR_MengSumListAfterRecalcAll()
{
    // Without the percentage column or with an inactive table no footer is set.
    if (!ktools::GridColumnByField(*GR_Meng, QStringLiteral("abwproz")) || !TA_Mengen->Active())
        return;
    double plan = 0, actual = 0;
    TA_Mengen->DisableControls();
    for (TA_Mengen->First(); !TA_Mengen->Eof(); TA_Mengen->Next()) {
        plan += TA_Mengen->FieldByName(QStringLiteral("planmenge")).AsFloat();
        actual += TA_Mengen->FieldByName(QStringLiteral("istmenge")).AsFloat();
    }
    TA_Mengen->First();
    TA_Mengen->EnableControls();
    // The deviation footer is plan minus actual, e.g. plan 120 and actual 90 give "30.00".
    setFooter(*GR_Meng, "abweichung", data::formatFloat(QStringLiteral("###,###,##0.00"), plan - actual));
    // The percentage as a number: reading the formatted text back would take a thousands separator for a
    // decimal one.
    setFooter(*GR_Meng, "abwproz", data::formatFloat(QStringLiteral("###,###,##0.00"), DeviationPercent(actual, plan))
                                      + QStringLiteral(" %"));
}

void TKMengenAnzeige::GR_MengDblClick()
{
    // Only the receiver page drills down; on the sender page, or with an inactive or empty table,
    // nothing opens.
    if (!TA_Mengen->Active() || TA_Mengen->IsEmpty() || PageControl1->currentWidget() != TS_1)
        return;
    const QString monat = QString::number(TA_Mengen->FieldByName(QStringLiteral("monat")).AsInteger());
    QStringList lines = start_;
    // Both ends of the range become the row's month; the other start entries, including the
    // origin, pass on unchanged.
    setStartValueOf(lines, QStringLiteral("vonmonat"), monat);
    setStartValueOf(lines, QStringLiteral("bismonat"), monat);
    BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("TKMengenBelegAuszug"), 1,
                               lines.join(QStringLiteral("\r\n")));
}

void TKMengenAnzeige::CB_ChartKostenClick()
{
    // The chart form is created on the first check; later checks refill it, and unchecking only
    // switches back to the table.
    if (CB_ChartKosten->isChecked()) {
        PC_1->setCurrentWidget(TS_Chart1);
        if (!chart_)
            PAN_Chart1CreateForm();
        else
            FillChart();
    } else {
        PC_1->setCurrentWidget(TS_Tab1);
    }
}

void TKMengenAnzeige::PAN_Chart1CreateForm()
{
    if (masterdata::embeddedChart(chart_, PAN_Chart1, windowTitle()))
        FillChart();
}

void TKMengenAnzeige::FillChart()
{
    if (!chart_ || !TA_Mengen->Active())
        return;
    QStringList plan, actual;
    TA_Mengen->DisableControls();
    const int position = TA_Mengen->RecNo();
    {
        // The guard sits in an inner block, so the position is restored and the controls are
        // enabled again before the series are added.
        const auto restore = qScopeGuard([this, position] {
            if (position > 0)
                TA_Mengen->SetRecNo(position);
            TA_Mengen->EnableControls();
        });
        for (TA_Mengen->First(); !TA_Mengen->Eof(); TA_Mengen->Next()) {
            const int monat = TA_Mengen->FieldByName(QStringLiteral("monat")).AsInteger();
            // Each label is the row's "mon" text, "." and the year from the month key, e.g. 202403
            // gives year 2024.
            const QString label = TA_Mengen->FieldByName(QStringLiteral("mon")).AsString().trimmed() + QLatin1Char('.')
                                  + QString::number(monat / 100);
            plan << ChartPoint(label, TA_Mengen->FieldByName(QStringLiteral("planmenge")).AsFloat());
            actual << ChartPoint(label, TA_Mengen->FieldByName(QStringLiteral("istmenge")).AsFloat());
        }
    }
    // The title and the unit are read from the receiver page's fields, which LoadReceiverView
    // fills and LoadSenderView does not.
    const QString title = windowTitle() + QLatin1Char('\n') + ED_SKtnr1->Text() + QLatin1Char(' ') + ED_SKtnr1Bez->Text()
                          + QStringLiteral(" / Kostenart ") + ED_Empfktnr1->Text() + QLatin1Char(' ')
                          + TX_empfktnrbez->Text() + QLatin1Char('\n') + QStringLiteral("Leistung ")
                          + ED_Leistnr1->Text() + QLatin1Char(' ') + ED_Leistnr1Bez->Text();
    const QString unit = ED_Leistnr1Einh->Text();
    // The chart always holds two series: 0 the plan quantities and 1 the actual ones, over all
    // rows.
    chart_->ClearSeries();
    chart_->AddSeries(0, ktools::GridColumnCaption(*GR_Meng, QStringLiteral("planmenge")), title, QString(), unit, plan);
    chart_->AddSeries(1, ktools::GridColumnCaption(*GR_Meng, QStringLiteral("istmenge")), title, QString(), unit, actual);
}

QString ShowQuantityOverview(QWidget* owner, const QString& startValue)
{
    // The unique_ptr owns the form and deletes it on every return; a form that cannot be created
    // yields the empty text.
    std::unique_ptr<TKMengenAnzeige> form(forms::TsForm::create<TKMengenAnzeige>(owner, QString()));
    if (!form)
        return {};
    form->StartValue = startValue;
    form->ReturnValue.clear();
    const QString result = form->ShowModal();
    // The text from ShowModal is returned only when the form closed with mrOk; any other close
    // yields the empty text.
    return form->ModalResult() == mrOk ? result : QString();
}

} // namespace vamo::postings::periodviews
