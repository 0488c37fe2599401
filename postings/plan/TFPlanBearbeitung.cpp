/*
 * Shows a list of accounts and, for the account under the list's cursor, its plan or
 * alternative-plan rows per cost type over the current plan page's period range. Filtering and
 * title sorting rebuild the list's SQL and reopen it. Scrolling the list reloads the plan rows
 * into the one memory table TA_Plan, which holds the rows of only one page's kind at a time.
 * Enter, double click, Insert, Delete and the navigators' buttons open the period editor or delete
 * a year's plan, and then reload the rows. FormCreate wires the handlers, and FormInit fills the
 * range combos, reads the start value, opens the list and loads once. Only after that does
 * rangeHandlers_ let combo and page changes reload.
 */
#include "postings/plan/TFPlanBearbeitung.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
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
#include "masterdata/pattern/ListStatement.h"
#include "masterdata/pattern/QueryLoad.h"
#include "masterdata/pattern/TMasterForm.h"
#include "postings/ComboKeys.h"
#include "postings/periodviews/PeriodStart.h"
#include "postings/plan/PlanSql.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/PeriodCombos.h"
#include "shell/ktools/ValueTexts.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

namespace vamo::postings::plan {

namespace {

// The list's query without a condition; reopenList appends the " where " part and lets the order
// be replaced.
const QString kListSelect = QStringLiteral("select * from brq_vamo_kstktr");

// Returns an empty string for a field the data set lacks, so the head and the account number never
// fail on a missing column.
QString fieldText(const TDataSet& ds, const char* name)
{
    const TField* f = ds.FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}

// The status text goes to the bar's child label named "_vamo_panel"; a null bar, or a bar without
// that label, gets no text.
void setPanel(QStatusBar* bar, const QString& text)
{
    if (!bar)
        return;
    if (QLabel* panel = bar->findChild<QLabel*>(QStringLiteral("_vamo_panel")))
        panel->setText(text);
}

// Reads the same label that setPanel writes; it is empty when the bar or the label is missing.
QString panelText(const QStatusBar* bar)
{
    const QLabel* panel = bar ? bar->findChild<QLabel*>(QStringLiteral("_vamo_panel")) : nullptr;
    return panel ? panel->text() : QString();
}

} // namespace

TFPlanBearbeitung::TFPlanBearbeitung(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

// AfterScroll is cleared before each close so that closing a data set calls neither LoadPlan nor
// ShowChangeInfo on the form being destroyed; each close runs guarded.
TFPlanBearbeitung::~TFPlanBearbeitung()
{
    if (TA_Ktnr) {
        TA_Ktnr->AfterScroll = nullptr;
        if (TA_Ktnr->Active())
            controls::runGuarded([this] { TA_Ktnr->Close(); });
    }
    if (TA_Plan) {
        TA_Plan->AfterScroll = nullptr;
        if (TA_Plan->Active())
            controls::runGuarded([this] { TA_Plan->Close(); });
    }
}

// Each member takes the component of the same object name.
void TFPlanBearbeitung::bindFields(forms::ComponentBinder& b)
{
    b.bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(PageControl1, QStringLiteral("PageControl1"))
        .bind(TS_Tabelle, QStringLiteral("TS_Tabelle"))
        .bind(TS_Plan, QStringLiteral("TS_Plan"))
        .bind(TS_APlan, QStringLiteral("TS_APlan"))
        .bind(PAN_Filter, QStringLiteral("PAN_Filter"))
        .bind(ED_Filter, QStringLiteral("ED_Filter"))
        .bind(GR_Auswahl, QStringLiteral("GR_Auswahl"))
        .bind(sNavBar1, QStringLiteral("sNavBar1"))
        .bind(sNavBar2, QStringLiteral("sNavBar2"))
        .bind(LA_Konto1, QStringLiteral("LA_Konto1"))
        .bind(LA_Konto2, QStringLiteral("LA_Konto2"))
        .bind(ED_Von, QStringLiteral("ED_Von"))
        .bind(ED_Bis, QStringLiteral("ED_Bis"))
        .bind(ED_Von2, QStringLiteral("ED_Von2"))
        .bind(ED_Bis2, QStringLiteral("ED_Bis2"))
        .bind(GR_Planung, QStringLiteral("GR_Planung"))
        .bind(GR_APlanung, QStringLiteral("GR_APlanung"))
        .bind(SB_Plan, QStringLiteral("SB_Plan"))
        .bind(SB_APlan, QStringLiteral("SB_APlan"))
        .bind(TA_Ktnr, QStringLiteral("TA_Ktnr"))
        .bind(DS_Ktnr, QStringLiteral("DS_Ktnr"))
        .bind(TA_Plan, QStringLiteral("TA_Plan"))
        .bind(DS_Plan, QStringLiteral("DS_Plan"));
}

void TFPlanBearbeitung::FormCreate()
{
    PageControl1->setCurrentWidget(TS_Tabelle);
    ED_Filter->installEventFilter(this);
    GR_Auswahl->installEventFilter(this);
    // Mouse double clicks arrive at the viewport, not at the grid, so both are watched.
    GR_Auswahl->viewport()->installEventFilter(this);
    // With tab navigation off, Tab leaves the list instead of walking its cells.
    GR_Auswahl->setTabKeyNavigation(false);
    connect(GR_Auswahl->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { controls::runGuarded([this, column] { SortByColumn(column); }); });
    // Both plan grids get the same setup; each lambda captures its own grid, so an action uses
    // that grid's kind and range combos.
    for (grid::TsGrid* g : {GR_Planung, GR_APlanung}) {
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::ExtendedSelection);
        g->setTabKeyNavigation(false);
        g->OnDblClick = [this, g](grid::TsGrid&) { controls::runGuarded([this, g] { OpenCostType(g); }); };
        // planGridKey sets the key to 0 when it takes it, so the grid does not handle the key too.
        g->OnKeyDown = [this, g](grid::TsGrid&, int& key, Qt::KeyboardModifiers mods) { planGridKey(g, key, mods); };
        g->installEventFilter(this);
    }
    // A range change reloads while keeping the row number, but only once FormInit has set
    // rangeHandlers_; filling the combos loads nothing.
    for (TsEdit* combo : {ED_Von, ED_Bis, ED_Von2, ED_Bis2}) {
        combo->installEventFilter(this);
        connect(combo, &TsEdit::comboChange, this, [this] {
            if (rangeHandlers_)
                controls::runGuarded([this] { ReloadPlan(); });
        });
    }
    for (grid::TsNavBar* bar : {sNavBar1, sNavBar2}) {
        // sNavBar1 acts on GR_Planung and sNavBar2 on GR_APlanung.
        grid::TsGrid* g = bar == sNavBar1 ? GR_Planung : GR_APlanung;
        // The button is recognised by its sender's object name in upper case; for INSERT and
        // DELETE, ok = false stops the navigator's own action and the form's action runs instead,
        // while other buttons are left alone.
        bar->OnButtonClick = [this, g](QObject* sender, bool& ok) {
            const QString word = sender ? sender->objectName().toUpper() : QString();
            if (word == QLatin1String("INSERT")) {
                ok = false;
                controls::runGuarded([this, g] { AddCostType(g); });
            } else if (word == QLatin1String("DELETE")) {
                ok = false;
                controls::runGuarded([this, g] { DeleteCostType(g); });
            }
        };
    }
    // Showing either plan page reloads TA_Plan with that page's kind and range; returning to the
    // list loads nothing.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (rangeHandlers_ && PageControl1->currentWidget() != TS_Tabelle)
            controls::runGuarded([this] { LoadPlan(); });
    });
}

void TFPlanBearbeitung::FormInit()
{
    TsForm::FormInit();
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    // Filled before the change handlers react, so that filling loads nothing.
    rangeHandlers_ = false;
    // The from combos get true and the to combos false; all four are filled from k_autobuch.
    ktools::FillPeriodCombo(dm, *ED_Von, true, QStringLiteral("k_autobuch"));
    ktools::FillPeriodCombo(dm, *ED_Bis, false, QStringLiteral("k_autobuch"));
    ktools::FillPeriodCombo(dm, *ED_Von2, true, QStringLiteral("k_autobuch"));
    ktools::FillPeriodCombo(dm, *ED_Bis2, false, QStringLiteral("k_autobuch"));

    TA_Ktnr->CheckDatabase();
    // Only the first start line counts: "ktnr=K1" gives the key "ktnr" and the value "K1", and the
    // key is compared without regard to case.
    const QStringList start = periodviews::startLines(StartValue);
    const QString first = start.isEmpty() ? QString() : start.first().section(QLatin1Char('='), 0, 0).trimmed();
    const QString value = start.isEmpty() ? QString() : start.first().section(QLatin1Char('='), 1).trimmed();
    // For "verrechnr" the account is read from k_verrtab. single_ is set even when no account is
    // found; baseWhere_ then stays empty and the list is not limited.
    if (first.compare(QLatin1String("verrechnr"), Qt::CaseInsensitive) == 0) {
        single_ = true;
        const QVariant account = firstValue(*TA_Ktnr->GetDatabase(),
                                            QStringLiteral("select ktnr from k_verrtab where verrechnr = :verrechnr"),
                                            {{QStringLiteral("verrechnr"), sStrToInt(value)}});
        if (!account.isNull() && !account.toString().trimmed().isEmpty()) {
            baseWhere_ = QStringLiteral("ktnr = :ktnr");
            startKtnr_ = account.toString().trimmed();
        }
    } else if (first.compare(QLatin1String("ktnr"), Qt::CaseInsensitive) == 0) {
        single_ = true;
        if (!value.isEmpty()) {
            baseWhere_ = QStringLiteral("ktnr = :ktnr");
            startKtnr_ = value;
        }
    }
    // The currentChanged handler loads nothing here, because rangeHandlers_ is still false;
    // LoadPlan runs further down.
    if (single_) {
        PageControl1->tabBar()->hide();
        PAN_Filter->hide();
        PageControl1->setCurrentWidget(TS_Plan);
    }
    // The list opens before AfterScroll is attached, so opening it does not load the plan; the
    // explicit LoadPlan below does.
    reopenList();
    TA_Ktnr->AfterScroll = [this](TDataSet&) { controls::runGuarded([this] { LoadPlan(); }); };
    // Scrolling the plan rows shows the change info of the grid on the page that currently shows.
    TA_Plan->AfterScroll = [this](TDataSet&) { ShowChangeInfo(currentPlanGrid()); };
    controls::runGuarded([this] { LoadPlan(); });
    rangeHandlers_ = true;
    if (!single_)
        ED_Filter->setFocus();
}

bool TFPlanBearbeitung::alternative() const { return PageControl1->currentWidget() == TS_APlan; }

grid::TsGrid* TFPlanBearbeitung::currentPlanGrid() const { return alternative() ? GR_APlanung : GR_Planung; }

// Gives the kostendef value of a grid: "APLAN" for GR_APlanung, "PLAN" for any other pointer, null
// included.
QString TFPlanBearbeitung::kindOf(const grid::TsGrid* grid) const
{
    return grid == GR_APlanung ? QStringLiteral("APLAN") : QStringLiteral("PLAN");
}

// Each plan grid has its own pair of range combos.
TsEdit* TFPlanBearbeitung::fromCombo(const grid::TsGrid* grid) const { return grid == GR_APlanung ? ED_Von2 : ED_Von; }

TsEdit* TFPlanBearbeitung::toCombo(const grid::TsGrid* grid) const { return grid == GR_APlanung ? ED_Bis2 : ED_Bis; }

// Empty when the list is closed or has no row; callers take empty to mean that no account is
// selected.
QString TFPlanBearbeitung::currentKtnr() const
{
    if (!TA_Ktnr->Active() || TA_Ktnr->IsEmpty())
        return {};
    return fieldText(*TA_Ktnr, "KTNR").trimmed();
}

// Each condition is wrapped in parentheses, so a filter that contains "or" cannot escape the
// account limit: "(ktnr = :ktnr) and (a like :p or b like :p)".
void TFPlanBearbeitung::reopenList()
{
    QStringList conditions;
    if (!baseWhere_.isEmpty())
        conditions << QLatin1Char('(') + baseWhere_ + QLatin1Char(')');
    if (!filter_.where.isEmpty())
        conditions << QLatin1Char('(') + filter_.where + QLatin1Char(')');
    QString sql = kListSelect;
    if (!conditions.isEmpty())
        sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    // The order is replaced after the where part has been built, so the sort comes after the
    // conditions.
    if (!orderField_.isEmpty())
        sql = masterdata::replaceOrderBy(sql, orderField_);
    masterdata::withWaitCursor([&] {
        TA_Ktnr->Close();
        TA_Ktnr->SetSQL(sql);
        // The :ktnr parameter exists only while baseWhere_ holds the limit.
        if (!baseWhere_.isEmpty())
            TA_Ktnr->ParamByName(QStringLiteral("ktnr")).Value = startKtnr_;
        // filter_.names and filter_.patterns are parallel lists: names[i] is bound to patterns[i].
        for (qsizetype i = 0; i < filter_.names.size(); ++i)
            TA_Ktnr->ParamByName(filter_.names[i]).Value = filter_.patterns[i];
        TA_Ktnr->Open();
    });
}

// Runs on each focus out of the filter edit; text equal to the last applied text returns early.
// appliedFilter_ starts empty, so an empty edit reopens nothing.
void TFPlanBearbeitung::ApplyFilter()
{
    const QString text = ED_Filter->Text();
    if (text == appliedFilter_)
        return;
    appliedFilter_ = text;
    std::vector<table::FilterColumn> columns;
    // Only grid columns whose field name matches a field of the list enter the filter, each with
    // that field's data type.
    for (const grid::TColumnEh& c : GR_Auswahl->Columns())
        if (const TField* f = TA_Ktnr->FindField(c.FieldName.trimmed()); f && !c.FieldName.trimmed().isEmpty())
            columns.push_back({f->FieldName(), f->DataType()});
    filter_ = table::buildWordFilter(text, columns);
    reopenList();
}

void TFPlanBearbeitung::SortByColumn(int viewColumn)
{
    // The header section index is mapped to the grid column shown there; an unmapped section or a
    // column without a field changes nothing.
    const grid::TColumnEh* column = GR_Auswahl->ShownColumn(viewColumn);
    if (!column || column->FieldName.trimmed().isEmpty())
        return;
    const TField* f = TA_Ktnr->FindField(column->FieldName.trimmed());
    if (!f)
        return;
    // A column of the list's view (checked above), never typed text.
    orderField_ = f->FieldName();
    reopenList();
    GR_Auswahl->SetSortArrow(viewColumn);
}

void TFPlanBearbeitung::showHead()
{
    // Gives "KTNR  BEZEICH1  BEZEICH2", joined by two spaces, on both plan pages; without a list
    // row both labels are cleared.
    const QString text = TA_Ktnr->Active() && !TA_Ktnr->IsEmpty()
                             ? fieldText(*TA_Ktnr, "KTNR").trimmed() + QStringLiteral("  ") + fieldText(*TA_Ktnr, "BEZEICH1")
                                   + QStringLiteral("  ") + fieldText(*TA_Ktnr, "BEZEICH2")
                             : QString();
    LA_Konto1->setText(text);
    LA_Konto2->setText(text);
}

void TFPlanBearbeitung::LoadPlan()
{
    showHead();
    const bool alt = alternative();
    grid::TsGrid* grid = alt ? GR_APlanung : GR_Planung;
    const QString ktnr = currentKtnr();
    const int von = ktools::PeriodComboMonat(*fromCombo(grid));
    const int bis = ktools::PeriodComboMonat(*toCombo(grid));
    // Detached while the rows are refilled, so filling does not run ShowChangeInfo for each row;
    // it is attached again after the load.
    TA_Plan->AfterScroll = nullptr;
    // The statement depends on the page kind; the von and bis values come from the range combos of
    // the grid being loaded. An empty account number is bound as it is.
    masterdata::loadQueryInto(datamodule::DM_Vamo().TA_SQL, *TA_Plan, planRowsStatement(alt), [&](TsTable& q) {
        q.ParamByName(QStringLiteral("ktnr")).Value = ktnr;
        q.ParamByName(QStringLiteral("von")).Value = von;
        q.ParamByName(QStringLiteral("bis")).Value = bis;
    });
    TA_Plan->AfterScroll = [this](TDataSet&) { ShowChangeInfo(currentPlanGrid()); };
    GR_Planung->ColumnsChanged();
    GR_APlanung->ColumnsChanged();
    ShowChangeInfo(grid);
}

void TFPlanBearbeitung::ReloadPlan()
{
    // Keeps the cursor position: row 8 with 5 rows after the reload ends on row 5; row 1, or a
    // closed or empty table, leaves the cursor where the load put it.
    const int row = TA_Plan->Active() ? TA_Plan->RecNo() : 1;
    LoadPlan();
    if (row > 1 && TA_Plan->RecordCount() > 0)
        TA_Plan->SetRecNo(qMin(row, TA_Plan->RecordCount()));
}

void TFPlanBearbeitung::ShowChangeInfo(grid::TsGrid* grid)
{
    QStatusBar* bar = grid == GR_APlanung ? SB_APlan : SB_Plan;
    // Without a row, with KOARTNR below 1, or without an AENDBED value, the panel shows only
    // "Geändert: ".
    QString text = sTranslate(QStringLiteral("Geändert: "), QStringLiteral("kplanbearbeitung_560"));
    if (TA_Plan->Active() && !TA_Plan->IsEmpty()) {
        const double koartnr = TA_Plan->FieldByName(QStringLiteral("KOARTNR")).AsFloat();
        if (koartnr >= 1) {
            TsDatabase& db = *TA_Ktnr->GetDatabase();
            // A read-only transaction that is committed once the one row has been read.
            TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
            TsStatement st(db, QStringLiteral("select aendbed,aenddatum from k_planvor  where ktnr = :ktnr and koartnr = "
                                              ":koartnr and kostendef = :kostendef "));
            st.SetParam(QStringLiteral("ktnr"), currentKtnr());
            st.SetParam(QStringLiteral("koartnr"), koartnr);
            st.SetParam(QStringLiteral("kostendef"), kindOf(grid));
            st.Execute(tr);
            if (st.Next()) {
                if (!st.IsNull(0)) {
                    const QVariant when = st.Value(1);
                    // The change time is shown as dd.MM.yyyy hh:mm, empty when it is null; the
                    // text then reads "Geändert: <time>/<AENDBED>".
                    const QString date = when.isNull() ? QString()
                                                       : when.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
                    text = sTranslateFmt(QStringLiteral("Geändert: %s/%s"), QStringLiteral("kplanbearbeitung_554"),
                                         {date, st.Value(0).toString()});
                }
                st.Close();
            }
            tr.Commit();
        }
    }
    setPanel(bar, text);
}

QString TFPlanBearbeitung::StatusText(grid::TsGrid* grid) const
{
    return panelText(grid == GR_APlanung ? SB_APlan : SB_Plan);
}

QString TFPlanBearbeitung::editorStart(const grid::TsGrid* grid, const QString& koartLine) const
{
    // Five lines joined by CRLF, for example "ktnr=<account>", "koartnr=<n>", "Kostendef=PLAN",
    // "von=<m>" and "bis=<m>", where von and bis come from the grid's own range combos.
    return QStringList{QStringLiteral("ktnr=") + currentKtnr(), koartLine, QStringLiteral("Kostendef=") + kindOf(grid),
                       QStringLiteral("von=") + QString::number(ktools::PeriodComboMonat(*fromCombo(grid))),
                       QStringLiteral("bis=") + QString::number(ktools::PeriodComboMonat(*toCombo(grid)))}
        .join(QStringLiteral("\r\n"));
}

void TFPlanBearbeitung::OpenCostType(grid::TsGrid* grid)
{
    if (!TA_Plan->Active() || TA_Plan->IsEmpty() || currentKtnr().isEmpty())
        return;
    // The cost type number is written as SQL text from the KOARTNR field's float value.
    const QString koart =
        QStringLiteral("koartnr=") + ktools::FloatToSqlText(TA_Plan->FieldByName(QStringLiteral("KOARTNR")).AsFloat());
    // After the editor returns, ReloadPlan shows what it saved and keeps the row number.
    BasisDefs().ExecuteCommand(this, grid, nullptr, 0, QStringLiteral("ShowPeriodPlanning"), 1, editorStart(grid, koart));
    ReloadPlan();
}

void TFPlanBearbeitung::AddCostType(grid::TsGrid* grid)
{
    // A new cost type's plan is an insert: past the level the lookup does not open.
    if (currentKtnr().isEmpty() || !table::formAllowsWrite(this, data::WriteKind::Insert))
        return;
    // The lookup is placed at the grid's bottom left corner, in screen coordinates.
    const QPoint corner = grid->mapToGlobal(QPoint(0, grid->height()));
    const QString start = QStringList{QStringLiteral("Return=") + sMaskSpecial(QStringLiteral("koartnr=koartnr"), true),
                                      QStringLiteral("Dialog=Koart"), QStringLiteral("Left=") + QString::number(corner.x()),
                                      QStringLiteral("Top=") + QString::number(corner.y())}
                              .join(QStringLiteral("\r\n"));
    // The Return line is masked with true and the reply is unmasked with false before koartnr is
    // read from it; an empty value opens no editor.
    const QString reply =
        sMaskSpecial(BasisDefs().ExecuteCommand(this, grid, nullptr, 0, QStringLiteral("zqGridBtn.dll"), 1, start), false);
    const QString koartnr = sTextValue(reply, QStringLiteral("koartnr")).trimmed();
    if (koartnr.isEmpty())
        return;
    BasisDefs().ExecuteCommand(this, grid, nullptr, 0, QStringLiteral("ShowPeriodPlanning"), 1,
                               editorStart(grid, QStringLiteral("koartnr=") + koartnr));
    ReloadPlan();
}

void TFPlanBearbeitung::DeleteCostType(grid::TsGrid* grid)
{
    // Past the level nothing is asked: the year's plan could not be deleted.
    if (!TA_Plan->Active() || TA_Plan->IsEmpty() || currentKtnr().isEmpty()
        || !table::formAllowsWrite(this, data::WriteKind::Delete))
        return;
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    const double koartnr = TA_Plan->FieldByName(QStringLiteral("KOARTNR")).AsFloat();
    // %4.2f takes the cost type number and %d the year in which the fiscal year starts.
    const int answer = sMessageDlg(QStringLiteral("?J_N"), windowTitle(),
                                   QStringLiteral("Wollen Sie die Planung der Kostenart %4.2f für \\n  das komplette Jahr %d löschen?"),
                                   QStringLiteral("kostenstellen_001"), {koartnr, dm.FiscalYearStartYear()});
    if (answer != mrYes) // No, or the question closed
        return;
    // The delete always spans the fiscal year's start month to its end month for the grid's kind,
    // whatever the page's range combos hold.
    table::execFormWrite(this, data::WriteKind::Delete, *TA_Ktnr->GetDatabase(), planYearDeleteStatement(),
                         {{QStringLiteral("ktnr"), currentKtnr()},
                          {QStringLiteral("koartnr"), koartnr},
                          {QStringLiteral("kostendef"), kindOf(grid)},
                          {QStringLiteral("vonmonat"), dm.FiscalYearStartMonat()},
                          {QStringLiteral("bismonat"), dm.FiscalYearEndMonat()}});
    ReloadPlan();
}

void TFPlanBearbeitung::planGridKey(grid::TsGrid* grid, int& key, Qt::KeyboardModifiers mods)
{
    // Only unmodified keys are taken, so Shift+Delete or Ctrl+Enter reach the grid unchanged.
    if (mods != Qt::NoModifier)
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = 0;
        controls::runGuarded([this, grid] { OpenCostType(grid); });
    } else if (key == Qt::Key_Insert) {
        key = 0;
        controls::runGuarded([this, grid] { AddCostType(grid); });
    } else if (key == Qt::Key_Delete) {
        key = 0;
        controls::runGuarded([this, grid] { DeleteCostType(grid); });
    }
}

bool TFPlanBearbeitung::eventFilter(QObject* watched, QEvent* e)
{
    // Leaving the filter edit applies the filter without consuming the event; Escape in the edit
    // closes the form.
    if (watched == ED_Filter) {
        if (e->type() == QEvent::FocusOut)
            controls::runGuarded([this] { ApplyFilter(); });
        else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        return false;
    }
    if (watched == GR_Auswahl || watched == GR_Auswahl->viewport()) {
        // A double click or Enter in the list shows the plan page, whose currentChanged handler
        // loads the account's plan; Escape in the list goes back to the filter.
        if (e->type() == QEvent::MouseButtonDblClick) {
            PageControl1->setCurrentWidget(TS_Plan);
            return true;
        }
        if (e->type() == QEvent::KeyPress && watched == GR_Auswahl) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                PageControl1->setCurrentWidget(TS_Plan);
                return true;
            }
            if (key == Qt::Key_Escape) {
                ED_Filter->setFocus();
                return true;
            }
        }
        return false;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Tab and Backtab leave a plan grid instead of moving between cells; only Tab without
        // Shift moves forward.
        if ((watched == GR_Planung || watched == GR_APlanung) && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)) {
            focusNextPrevChild(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
            return true;
        }
        // ED_ComboKeyDown decides whether a range combo takes the key; a key it does not take goes
        // on to TsForm's filter.
        if (auto* combo = qobject_cast<TsEdit*>(watched);
            combo && (combo == ED_Von || combo == ED_Bis || combo == ED_Von2 || combo == ED_Bis2)) {
            bool handled = false;
            controls::runGuarded([&] { handled = ED_ComboKeyDown(*combo, k->key()); });
            if (handled)
                return true;
        }
    }
    return TsForm::eventFilter(watched, e);
}

} // namespace vamo::postings::plan
