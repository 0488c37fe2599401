/*
 * Shows the three value columns of a column preset per period for one account and one cost type,
 * in a grid or as a chart. FormInit parses the start value into start_, which every startEntry
 * call reads. It fills the key texts and the chart settings, then LoadCosts widens the range to
 * the fiscal year, sets the column kinds into columns_ and loads TA_Kosten. A double click or
 * Enter opens the document extract on the row's period. The chart is created on the first check of
 * CB_ChartKosten and then filled from WERTA and WERTB of the selected rows or of all rows.
 */
#include "postings/periodviews/TKKostenProPeriode.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsText.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "masterdata/pattern/CostChart.h"
#include "masterdata/pattern/QueryLoad.h"
#include "postings/periodviews/PeriodStart.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/GridHelpers.h"
#include "shell/ktools/ValueTexts.h"

#include <QAbstractButton>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QTabWidget>

#include <algorithm>

namespace vamo::postings::periodviews {

TKKostenProPeriode::TKKostenProPeriode(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TKKostenProPeriode::~TKKostenProPeriode() = default;

void TKKostenProPeriode::bindFields(forms::ComponentBinder& b)
{
    b.bind(sNavBar1, QStringLiteral("sNavBar1"))
        .bind(CB_ChartKosten, QStringLiteral("CB_ChartKosten"))
        .bind(ED_ChartEinstellung, QStringLiteral("ED_ChartEinstellung"))
        .bind(TX_1, QStringLiteral("TX_1"))
        .bind(TX_1bez, QStringLiteral("TX_1bez"))
        .bind(TX_2, QStringLiteral("TX_2"))
        .bind(TX_2bez, QStringLiteral("TX_2bez"))
        .bind(PC_1, QStringLiteral("PC_1"))
        .bind(TS_Tab1, QStringLiteral("TS_Tab1"))
        .bind(TS_Chart1, QStringLiteral("TS_Chart1"))
        .bind(GR_1, QStringLiteral("GR_1"))
        .bind(PAN_Chart1, QStringLiteral("PAN_Chart1"))
        .bind(TA_Kosten, QStringLiteral("TA_Kosten"))
        .bind(DS_Kosten, QStringLiteral("DS_Kosten"));
}

void TKKostenProPeriode::FormCreate()
{
    // Rows are selected as a whole and several at once, so FillChart can chart just a multi-row
    // selection.
    GR_1->setSelectionBehavior(QAbstractItemView::SelectRows);
    GR_1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GR_1->OnDblClick = [this](grid::TsGrid&) { controls::runGuarded([this] { GR_1DblClick(); }); };
    GR_1->OnKeyDown = [this](grid::TsGrid&, int& key, Qt::KeyboardModifiers mods) {
        // Enter without modifiers acts as a double click; the key is set to 0 so the grid does not
        // handle it as well.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
            key = 0;
            controls::runGuarded([this] { GR_1DblClick(); });
        }
    };
    CB_ChartKosten->setCheckable(true);
    connect(CB_ChartKosten, &QAbstractButton::clicked, this, [this] { controls::runGuarded([this] { CB_ChartKostenClick(); }); });
    connect(ED_ChartEinstellung, &TsCustomEdit::comboChange, this,
            [this] { controls::runGuarded([this] { ED_ChartEinstellungChange(); }); });
}

QString TKKostenProPeriode::startEntry(const QString& name) const { return startValueOf(start_, name); }

// The base FormInit runs first; an empty start value closes the form before any control is filled.
void TKKostenProPeriode::FormInit()
{
    TsForm::FormInit();
    if (StartValue.trimmed().isEmpty()) {
        close();
        return;
    }
    // Outside design mode ("Designmodus" other than "1") the grid is painted read-only.
    if (BasisDefs().GetValue(QStringLiteral("Designmodus")) != QLatin1String("1"))
        paintReadOnly(*GR_1);
    PC_1->setCurrentWidget(TS_Tab1);
    // start_ must be parsed before the first startEntry call, which otherwise finds no entry and
    // returns empty.
    start_ = startLines(StartValue);
    const QString ktnr = startEntry(QStringLiteral("ktnr"));
    if (ktnr.isEmpty()) {
        close();
        return;
    }
    const QString koartnr = startEntry(QStringLiteral("koartnr"));
    TX_1->SetText(ktnr);
    TX_2->SetText(ktools::PointNumberText(koartnr));
    // The first character of ktnr is the kind letter and up to 12 following characters the number,
    // e.g. "K4711" gives LookupText('K', "4711"); ktnr is known to be non-empty here, so at(0) is
    // valid.
    TX_1bez->SetText(LookupText(ktnr.at(0).toUpper(), ktnr.mid(1, 12)));
    TX_2bez->SetText(LookupText(QLatin1Char('A'), koartnr));
    const QStringList settings = BasisDefs().List(QStringLiteral("KostenProPeriode.ChartEinstellung"));
    ED_ChartEinstellung->SetItems(settings);
    // The first setting is selected while OnComboChange is detached and then put back, so this
    // selection runs no handler of its own.
    if (!settings.isEmpty()) {
        const auto change = ED_ChartEinstellung->OnComboChange;
        ED_ChartEinstellung->OnComboChange = nullptr;
        ED_ChartEinstellung->SelectItem(0);
        ED_ChartEinstellung->OnComboChange = change;
    }
    controls::runGuarded([this] { LoadCosts(); });
}

// "A" and "K" bind the key as a number, "T" as text, and any other kind letter returns empty
// without a query.
QString TKKostenProPeriode::LookupText(QChar kind, const QString& key)
{
    const QString k = key.trimmed();
    if (k.isEmpty())
        return {};
    QString sql, param;
    QVariant value = k;
    switch (kind.unicode()) {
    case 'A':
        sql = QStringLiteral("select bezeich1, bezeich2 from koart where koartnr = :koartnr");
        param = QStringLiteral("koartnr");
        value = sStrToFloat(k);
        break;
    case 'K':
        sql = QStringLiteral("select bezeich1, bezeich2 from kst where kstnr = :kstnr");
        param = QStringLiteral("kstnr");
        value = sStrToFloat(k);
        break;
    case 'T':
        sql = QStringLiteral("select bezeich1, bezeich2 from ktr where ktrnr = :ktrnr");
        param = QStringLiteral("ktrnr");
        break;
    default:
        return {};
    }
    const QVariantList row = datamodule::DM_Vamo().TA_SQL.ExecSql(sql, param, QVariant(QVariantList{value})).toList();
    // The result needs at least three elements; elements 1 and 2 are joined by a space and
    // trimmed, so an empty second name leaves no trailing space.
    if (row.size() < 3)
        return {};
    return (row.at(1).toString().trimmed() + QLatin1Char(' ') + row.at(2).toString().trimmed()).trimmed();
}

// The start entries are read as integers; CostColumns treats an unknown preset as preset 1, so the
// columns are never left without a kind.
void TKKostenProPeriode::SetColumnKinds()
{
    columns_ = CostColumns(sStrToInt(startEntry(QStringLiteral("SpalteNr"))), sStrToInt(startEntry(QStringLiteral("Kost1"))),
                           sStrToInt(startEntry(QStringLiteral("Kost2"))));
    const std::pair<const char*, QString> titles[] = {
        {"werta", columns_.captionA}, {"wertb", columns_.captionB}, {"wertc", columns_.captionC}};
    // A caption is set only on a grid column found by its field name; a missing column is skipped.
    for (const auto& [field, caption] : titles)
        if (grid::TColumnEh* c = ktools::GridColumnByField(*GR_1, QLatin1String(field)))
            c->Title.Caption = caption;
    GR_1->ColumnsChanged();
}

void TKKostenProPeriode::LoadCosts()
{
    // range_ is set first because the loader below binds range_.von and range_.bis; a range inside
    // the current fiscal year becomes the whole year up to its closing key year * 100 + 13.
    range_ = WidenToFiscalYear(sStrToInt(startEntry(QStringLiteral("vonmonat"))),
                               sStrToInt(startEntry(QStringLiteral("bismonat"))), datamodule::DM_Vamo().FiscalYear());
    // SetColumnKinds must run before the statement is built, since CostsPerPeriodStatement takes
    // columns_.
    SetColumnKinds();
    const QString sql = CostsPerPeriodStatement(columns_, sStrToInt(startEntry(QStringLiteral("KostenNr"))),
                                                    datamodule::DM_Vamo().FiscalYear().startMonth());
    masterdata::loadQueryInto(datamodule::DM_Vamo().TA_SQL, *TA_Kosten, sql, [this](TsTable& q) {
        q.ParamByName(QStringLiteral("ktnr")).Value = startEntry(QStringLiteral("ktnr"));
        q.ParamByName(QStringLiteral("von")).Value = range_.von;
        q.ParamByName(QStringLiteral("bis")).Value = range_.bis;
        // The cost type number is bound as a number, the account key and the origin as text.
        q.ParamByName(QStringLiteral("koartnr")).Value = sStrToFloat(startEntry(QStringLiteral("koartnr")));
        q.ParamByName(QStringLiteral("herkunft")).Value = startEntry(QStringLiteral("herkunft"));
    });
    GR_1->ColumnsChanged();
}

void TKKostenProPeriode::GR_1DblClick()
{
    // An inactive or empty table leaves nothing to drill into.
    if (!TA_Kosten->Active() || TA_Kosten->IsEmpty())
        return;
    const QString monat = QString::number(TA_Kosten->FieldByName(QStringLiteral("rmonat")).AsInteger());
    // The extract's start is the view's own with the origin and the period of the row; the view keeps its start,
    // so every drill-down derives the origin from the view's.
    QStringList lines = start_;
    setStartValueOf(lines, QStringLiteral("Herkunft"),
                    DrillDownOrigin(startEntry(QStringLiteral("herkunft")), sStrToInt(startEntry(QStringLiteral("SpalteNr"))),
                                    startEntry(QStringLiteral("Kost1")), startEntry(QStringLiteral("Kost2"))));
    // Both ends of the range become the row's period, e.g. rmonat 202403 sets vonmonat and
    // bismonat to "202403".
    setStartValueOf(lines, QStringLiteral("vonmonat"), monat);
    setStartValueOf(lines, QStringLiteral("bismonat"), monat);
    // The changed start lines are passed on joined by CR LF.
    BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("TKostenBelegAuszug"), 1,
                               lines.join(QStringLiteral("\r\n")));
}

void TKKostenProPeriode::CB_ChartKostenClick()
{
    // The chart form is created only on the first check; later checks refill the existing chart,
    // and unchecking only switches back to the table tab.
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

void TKKostenProPeriode::ED_ChartEinstellungChange() { FillChart(); }

void TKKostenProPeriode::PAN_Chart1CreateForm()
{
    if (masterdata::embeddedChart(chart_, PAN_Chart1, windowTitle()))
        FillChart();
}

void TKKostenProPeriode::FillChart()
{
    if (!chart_ || !TA_Kosten->Active())
        return;
    // The setting by the code of the text shown (an unbound list keeps its item index when the user chooses).
    const bool perYear = ktools::ComboCode(ED_ChartEinstellung->Text()) == QLatin1String("2");
    const QString title = windowTitle() + QLatin1Char('\n') + TX_1->Text() + QLatin1Char(' ') + TX_1bez->Text()
                          + QLatin1Char('\n') + TX_2->Text() + QLatin1Char(' ') + TX_2bez->Text();
    const QString captionA = ktools::GridColumnCaption(*GR_1, QStringLiteral("werta"));
    const QString captionB = ktools::GridColumnCaption(*GR_1, QStringLiteral("wertb"));
    const QString valueName = QStringLiteral("Kosten");

    // The rows: the selected ones when more than one is selected, else all.
    std::vector<int> rows;
    // Selected rows become 1-based record numbers for SetRecNo and are sorted, so the points
    // follow the grid's order.
    if (QItemSelectionModel* sel = GR_1->selectionModel()) {
        for (const QModelIndex& i : sel->selectedRows())
            rows.push_back(i.row() + 1);
        std::sort(rows.begin(), rows.end());
    }
    // A single selected row or none charts all records.
    if (rows.size() < 2) {
        rows.clear();
        for (int r = 1; r <= TA_Kosten->RecordCount(); ++r)
            rows.push_back(r);
    }

    chart_->ClearSeries();
    TA_Kosten->DisableControls();
    // The record position is restored and the controls enabled again by the guard on every exit,
    // including an exception.
    const int position = TA_Kosten->RecNo();
    const auto restore = qScopeGuard([this, position] {
        if (position > 0)
            TA_Kosten->SetRecNo(position);
        TA_Kosten->EnableControls();
    });
    QStringList a, b;
    int series = 0;
    int year = -1;
    // flush adds a pair of series (WERTA, WERTB) numbered from 0 upwards and empties the lists;
    // WERTC is never charted.
    const auto flush = [&] {
        if (a.isEmpty() && b.isEmpty())
            return;
        const QString suffix = perYear ? QLatin1Char(' ') + QString::number(year) : QString();
        chart_->AddSeries(series++, captionA + suffix, title, QString(), valueName, a);
        chart_->AddSeries(series++, captionB + suffix, title, QString(), valueName, b);
        a.clear();
        b.clear();
    };
    for (const int r : rows) {
        TA_Kosten->SetRecNo(r);
        const int monat = TA_Kosten->FieldByName(QStringLiteral("rmonat")).AsInteger();
        // The year is the period key divided by 100, so the closing key 202413 belongs to 2024.
        const int rowYear = monat / 100;
        // Per year a new pair starts when the year changes, e.g. keys 202311, 202312, 202401 give
        // the pair "A 2023", "B 2023" and then one for 2024; a year whose rows are not adjacent
        // gives two pairs.
        if (perYear && year != -1 && rowYear != year)
            flush();
        year = rowYear;
        QString label = MonthLabel(monat);
        // In one series over all years the label carries the year, e.g. key 202403 gives the short
        // month name, "." and 2024.
        if (!perYear)
            label += QLatin1Char('.') + QString::number(rowYear);
        a << ChartPoint(label, TA_Kosten->FieldByName(QStringLiteral("WERTA")).AsFloat());
        b << ChartPoint(label, TA_Kosten->FieldByName(QStringLiteral("WERTB")).AsFloat());
    }
    // The last year's pair is added here; with no rows both lists are empty and no series is
    // added.
    flush();
    ED_ChartEinstellung->setFocus();
}

} // namespace vamo::postings::periodviews
