// The detail tabs of the cost-centre form: loads through the data module's shared query and the tab actions.
// The editors of the tabs are opened by name through the command handler (owner this form): TKKostenProPeriode,
// ShowQuantityOverview, TFMengenBearbeitung, ShowPeriodPlanning and ShowAllocationRowEditor.
#include "masterdata/kostenstellen/CostsQuery.h"
#include "masterdata/kostenstellen/DetailQueries.h"
#include "masterdata/kostenstellen/AccountForm.h"

#include "shell/datamodule/AllocationRowRead.h"
#include "masterdata/pattern/QueryLoad.h"

#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/Component.h"
#include "framework/db/TsDatabase.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TsTable.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/datamodule/ValueKinds.h"
#include "shell/ktools/AccountKey.h"
#include "shell/ktools/GridHelpers.h"
#include "shell/ktools/MonthRange.h"
#include "shell/ktools/PeriodCombos.h"
#include "shell/ktools/ValueTexts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTabWidget>

namespace vamo::masterdata {

namespace {

QString field(const TDataSet& ds, const char* name)
{
    const TField* f = ds.FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}

// Joins the lines with CRLF, the form of every start text handed to ExecuteCommand here;
// sTextValue in AddActivity reads single keys back out of such a text.
QString lines(const QStringList& l)
{
    return l.join(QStringLiteral("\r\n"));
}

// Does nothing when the grid has no column bound to the field, so a layout without that column
// keeps working.
void setColumnTitle(grid::TsGrid& grid, const char* fieldName, const QString& caption)
{
    if (grid::TColumnEh* c = ktools::GridColumnByField(grid, QLatin1String(fieldName)))
        c->Title.Caption = caption;
}

using data::WriteKind;

// Selects the entry only when the index is below the item count. For example, index 3 on a list of
// three items leaves the selection as SetItems set it.
void fillCombo(TsEdit& combo, const QStringList& items, int index)
{
    combo.SetItems(items);
    if (index < items.size())
        combo.SelectItem(index);
}

} // namespace

// --- Loading

void TAccountForm::loadInto(TMemTable& target, const QString& sql, const std::function<void(TsTable&)>& bind,
                               const QStringList& extraTextFields)
{
    // Every tab loads through the data module's shared TA_SQL query. bind sets the statement's
    // parameters, and extraTextFields names the text columns that later fill passes (fillComputed,
    // the KOARTLABEL loop) write into, so those names must match the ones used there.
    loadQueryInto(datamodule::DM_Vamo().TA_SQL, target, sql, bind, extraTextFields);
}

// Results are cached in computed_ under "kind|key". For example, kind "koartbez" with key 4711 is
// stored as "koartbez|4711", so each cost type or activity is queried once while the cache holds
// it. Empty results are cached too, so a key without a description is not asked for again.
QString TAccountForm::ComputedText(const QString& kind, const QVariant& key)
{
    const QString k = kind + QLatin1Char('|') + key.toString();
    if (const auto it = computed_.constFind(k); it != computed_.constEnd())
        return *it;
    QString sql, param;
    // Any kind other than "koartbez" uses the k_leistung lookup; LoadChildren passes "leistbez"
    // and lands there.
    if (kind == QLatin1String("koartbez")) {
        sql = QStringLiteral("Select bezeich1 from koart where koartnr = :koartnr");
        param = QStringLiteral("koartnr");
    } else {
        sql = QStringLiteral("Select bezeich as bezeich1 from k_leistung where leistnr = :leistnr");
        param = QStringLiteral("leistnr");
    }
    QString text;
    // A null or empty key runs no query and caches an empty text under "kind|".
    if (!key.isNull() && !key.toString().isEmpty()) {
        const QVariantList row = TA_Kst->ExecSql(sql, param, QVariant(QVariantList{key})).toList();
        // The description is taken from index 1 of the returned list; a shorter list gives an
        // empty text.
        text = row.size() > 1 ? row.at(1).toString() : QString();
    }
    computed_.insert(k, text);
    return text;
}

void TAccountForm::fillComputed(TMemTable& table, const QString& target, const QString& kind, const QString& keyField)
{
    // Writes one text per row through Edit/Post. Controls stay disabled during the pass so the
    // grid does not repaint per row, and the cursor is left on the first row.
    table.DisableControls();
    for (table.First(); !table.Eof(); table.Next()) {
        table.Edit();
        table.FieldByName(target).SetAsString(ComputedText(kind, table.FieldByName(keyField).Value()));
        table.Post();
    }
    table.First();
    table.EnableControls();
}

// The cost and allocation combos list periods from k_autobuch, the quantity combos periods from
// k_mengen, and the plan and activity combos plan periods. The true/false argument marks the
// from-combo and the to-combo of each pair. The change handlers are wired last, after the combos
// are filled.
void TAccountForm::prepareTabs()
{
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    const QString autobuch = QStringLiteral("k_autobuch");
    ktools::FillPeriodCombo(dm, *ED_Von, true, autobuch);
    ktools::FillPeriodCombo(dm, *ED_Bis, false, autobuch);
    for (const AllocationTab& t : allocations) {
        ktools::FillPeriodCombo(dm, *t.von, true, autobuch);
        ktools::FillPeriodCombo(dm, *t.bis, false, autobuch);
    }
    ktools::FillPeriodCombo(dm, *ED_Von2, true, QStringLiteral("k_mengen"));
    ktools::FillPeriodCombo(dm, *ED_Bis2, false, QStringLiteral("k_mengen"));
    ktools::FillPlanPeriodCombo(dm, *ED_Von3, true);
    ktools::FillPlanPeriodCombo(dm, *ED_Bis3, false);
    ktools::FillPlanPeriodCombo(dm, *ED_LVon, true);
    ktools::FillPlanPeriodCombo(dm, *ED_LBis, false);

    TBasisDefs& defs = BasisDefs();
    // ED_Kosten is filled elsewhere; the first entry is only selected when there is one.
    if (!ED_Kosten->Items().isEmpty())
        ED_Kosten->SelectItem(0);
    fillCombo(*ED_Spalten, defs.List(QStringLiteral("K_AUTOBUCH.WERTE_1")), 0);
    fillCombo(*ED_Kost1, defs.List(QStringLiteral("K_AUTOBUCH.WERTE")), 0);
    // The second value combo starts at the fourth entry of the same list the first one uses,
    // provided the list is that long.
    fillCombo(*ED_Kost2, defs.List(QStringLiteral("K_AUTOBUCH.WERTE")), 3);
    fillCombo(*ED_Plan, defs.List(QStringLiteral("PLANUNG.WERTE")), 0);

    // Replaces each combo's OnComboChange. A change reloads only when an account key is loaded,
    // and the reload runs under the wait cursor.
    const auto on = [this](TsEdit* edit, std::function<void()> load) {
        edit->OnComboChange = [this, load = std::move(load)](TsCustomEdit*) {
            if (HasLoadedKey())
                withWaitCursor(load);
        };
    };
    // Any of the six cost combos reloads the cost tab; the groups below do the same for plan,
    // activities and allocations.
    for (TsEdit* e : {ED_Kosten, ED_Spalten, ED_Kost1, ED_Kost2, ED_Von, ED_Bis})
        on(e, [this] { LoadCosts(); });
    for (TsEdit* e : {ED_Plan, ED_Von3, ED_Bis3})
        on(e, [this] { LoadPlan(); });
    for (TsEdit* e : {ED_LVon, ED_LBis})
        on(e, [this] { LoadActivities(); });
    for (const AllocationTab& t : allocations)
        for (TsEdit* e : {t.von, t.bis})
            on(e, [this] { LoadAllocations(); });
}

// --- Costs

void TAccountForm::LoadCosts()
{
    // A column code outside 1..11 falls back to 1. For example, an empty code gives toInt() 0 and
    // therefore layout 1.
    const int code = ktools::ComboCode(*ED_Spalten).toInt();
    const int kost1 = ktools::ComboCode(*ED_Kost1).toInt();
    const int kost2 = ktools::ComboCode(*ED_Kost2).toInt();
    const int effective = code >= 1 && code <= 11 ? code : 1;
    const CostColumns c = costColumnsForCode(effective, kost1, kost2);
    // The two value combos are only editable for layout 11, although their codes are always passed
    // to costColumnsForCode.
    ED_Kost1->setEnabled(effective == 11);
    ED_Kost2->setEnabled(effective == 11);
    setColumnTitle(*GR_Kosten, "werta", costColumnCaption(c.a, 0, 0));
    setColumnTitle(*GR_Kosten, "wertb", costColumnCaption(c.b, 0, 0));
    // Only the third column's caption gets the two operands, so it can name a derived column; the
    // first two are plain.
    setColumnTitle(*GR_Kosten, "wertc", costColumnCaption(c.c, c.opA, c.opB));
    // The grid has to be told after the titles change so it redraws its headers.
    GR_Kosten->ColumnsChanged();

    const QString ktnr = LoadedKtnr();
    // When the configured flag starts with ':' the statement carries a kzkoart parameter. It is
    // set to "J" here and to "N" in loadLifeTimeFooter.
    const bool kzkoartParam = cfg_.kzkoart.startsWith(QLatin1Char(':'));
    // ItemIndex is -1 when nothing is selected and is clamped to 0.
    loadInto(*TA_Kosten, costsStatement(qMax(0, ED_Kosten->ItemIndex()), c, cfg_.kzkoart),
             [&](TsTable& q) {
                 q.ParamByName(QStringLiteral("ktnr")).Value = ktnr;
                 q.ParamByName(QStringLiteral("von")).Value = ktools::PeriodComboMonat(*ED_Von);
                 q.ParamByName(QStringLiteral("bis")).Value = ktools::PeriodComboMonat(*ED_Bis);
                 if (kzkoartParam)
                     q.ParamByName(QStringLiteral("kzkoart")).Value = QStringLiteral("J");
             },
             {QStringLiteral("KOARTBEZ"), QStringLiteral("KOARTLABEL")});
    // One pass adds up the seven value columns for the footer and writes each row's chart label.
    CostSums sums;
    TA_Kosten->DisableControls();
    for (TA_Kosten->First(); !TA_Kosten->Eof(); TA_Kosten->Next()) {
        const auto v = [this](const char* name) { return TA_Kosten->FieldByName(QLatin1String(name)).AsFloat(); };
        sums.a += v("WERTA");
        sums.b += v("WERTB");
        sums.c += v("WERTC");
        sums.planvar += v("PLANVAR");
        sums.aplanvar += v("APLANVAR");
        sums.sollvar += v("SOLLVAR");
        sums.asollvar += v("ASOLLVAR");
        // The chart's label of the cost type: its number with a decimal point (a chart entry is "label,value").
        TA_Kosten->Edit();
        TA_Kosten->FieldByName(QStringLiteral("KOARTLABEL")).SetAsString(ktools::FloatToSqlText(v("KOARTNR")));
        TA_Kosten->Post();
    }
    // Returns to the first row before re-enabling controls, so the grid shows the top of the list.
    TA_Kosten->First();
    TA_Kosten->EnableControls();
    // The cost type descriptions are filled in a second pass of their own; it also leaves the
    // cursor on the first row.
    fillComputed(*TA_Kosten, QStringLiteral("KOARTBEZ"), QStringLiteral("koartbez"), QStringLiteral("KOARTNR"));
    const CostFooter2 f = costFooter2(effective, sums, cfg_.footerKeyFamily);
    PAN_Footer2->setVisible(c.twoFooters());
    LA_Footer2->setText(f.label);
    LA_Footer2Abs->setText(f.absolute);
    LA_Footer2Pct->setText(f.percent);
    // The third footer panel may not exist. When it does, its labels are cleared first, so an
    // empty life-time result does not leave the previous account's sums on screen.
    if (PAN_Footer3) {
        PAN_Footer3->setVisible(cfg_.lifeTimeFooter && c.twoFooters());
        for (QLabel* l : {LA_Footer3A, LA_Footer3B, LA_Footer3C})
            l->clear();
        if (cfg_.lifeTimeFooter && c.twoFooters())
            loadLifeTimeFooter();
    }
    // The chart is drawn last, after KOARTLABEL has been written for every row.
    UpdateCostChart();
}

void TAccountForm::loadLifeTimeFooter()
{
    // The same statement over the account's whole life time, all cost types; the sums of the returned rows.
    const TField* opening = TA_Kst->FindField(QStringLiteral("EROEFDATUM"));
    // A missing column or null date passes an invalid QDate to lifeTimeRange.
    const TField* closing = TA_Kst->FindField(QStringLiteral("ABSCHDATUM"));
    const PeriodRange range = lifeTimeRange(opening && !opening->IsNull() ? opening->AsDateTime().date() : QDate(),
                                            closing && !closing->IsNull() ? closing->AsDateTime().date() : QDate());
    // Repeats LoadCosts' column choice, including the fallback to layout 1, so both footers use
    // the same columns; the two must stay in step.
    const int code = ktools::ComboCode(*ED_Spalten).toInt();
    const CostColumns c = costColumnsForCode(code >= 1 && code <= 11 ? code : 1, ktools::ComboCode(*ED_Kost1).toInt(),
                                             ktools::ComboCode(*ED_Kost2).toInt());
    const QString ktnr = LoadedKtnr();
    TMemTable life;
    loadInto(life, costsStatement(qMax(0, ED_Kosten->ItemIndex()), c, cfg_.kzkoart), [&](TsTable& q) {
        q.ParamByName(QStringLiteral("ktnr")).Value = ktnr;
        q.ParamByName(QStringLiteral("von")).Value = range.von;
        q.ParamByName(QStringLiteral("bis")).Value = range.bis;
        if (cfg_.kzkoart.startsWith(QLatin1Char(':')))
            q.ParamByName(QStringLiteral("kzkoart")).Value = QStringLiteral("N");
    });
    // With no rows the labels keep the empty texts LoadCosts set.
    if (life.IsEmpty())
        return;
    double a = 0, b = 0, cc = 0;
    for (life.First(); !life.Eof(); life.Next()) {
        a += life.FieldByName(QStringLiteral("WERTA")).AsFloat();
        b += life.FieldByName(QStringLiteral("WERTB")).AsFloat();
        cc += life.FieldByName(QStringLiteral("WERTC")).AsFloat();
    }
    LA_Footer3A->setText(amountText(a));
    LA_Footer3B->setText(amountText(b));
    LA_Footer3C->setText(amountText(cc));
}

// Returns an empty list when the panel is missing or hidden, so callers can test isEmpty() instead
// of checking the panel.
QStringList TAccountForm::CostFooter3Texts() const
{
    if (!PAN_Footer3 || PAN_Footer3->isHidden())
        return {};
    return {LA_Footer3A->text(), LA_Footer3B->text(), LA_Footer3C->text()};
}

QStringList TAccountForm::CostFooter2Texts() const
{
    // An empty list means the second footer is not shown for the current layout.
    if (PAN_Footer2->isHidden())
        return {};
    return {LA_Footer2->text(), LA_Footer2Abs->text(), LA_Footer2Pct->text()};
}

void TAccountForm::UpdateCostChart()
{
    // Page 1 of PC_Kosten holds the chart and page 0 the grid.
    const bool shown = CB_ChartKosten->isChecked();
    PC_Kosten->setCurrentIndex(shown ? 1 : 0);
    // The chart is only embedded while the box is checked. Once chart_ exists it is still redrawn
    // below after the box is unchecked.
    if (shown)
        embeddedChart(chart_, qobject_cast<QWidget*>(forms::findComponent(this, cfg_.chartPanel)),
                      windowTitle());
    if (!chart_)
        return;
    // The title's first line is the key and both descriptions joined by spaces, with the ends
    // trimmed. The second line is the period range, for example "Von-Text - Bis-Text" from the two
    // combos. An empty first description still leaves a double space inside the line.
    const QString title = QStringList{LoadedKeyText(), field(*TA_Kst, "BEZEICH1"), field(*TA_Kst, "BEZEICH2")}
                              .join(u' ')
                              .trimmed()
                          + u'\n' + ED_Von->Text() + QStringLiteral(" - ") + ED_Bis->Text();
    // KOARTLABEL supplies each entry's label; the second title part is the chosen cost view.
    drawCostChart(*chart_, *TA_Kosten, *GR_Kosten, QStringLiteral("KOARTLABEL"), {title, ED_Kosten->Text()});
}

void TAccountForm::OpenCosts()
{
    // Nothing to open on an empty list. Otherwise the editor gets the current cost row plus all
    // combo settings and the period range.
    if (TA_Kosten->IsEmpty())
        return;
    const QString start = lines({QStringLiteral("KostenNr=") + QString::number(ED_Kosten->ItemIndex()),
                                 QStringLiteral("SpalteNr=") + ktools::ComboCode(*ED_Spalten),
                                 QStringLiteral("Kost1=") + ktools::ComboCode(*ED_Kost1),
                                 QStringLiteral("Kost2=") + ktools::ComboCode(*ED_Kost2),
                                 QStringLiteral("Ktnr=") + LoadedKtnr(),
                                 QStringLiteral("Koartnr=") + ktools::FloatToSqlText(TA_Kosten->FieldByName(QStringLiteral("KOARTNR")).AsFloat()),
                                 QStringLiteral("Herkunft=") + field(*TA_Kosten, "HERKUNFT"),
                                 QStringLiteral("VonMonat=") + QString::number(ktools::PeriodComboMonat(*ED_Von)),
                                 QStringLiteral("BisMonat=") + QString::number(ktools::PeriodComboMonat(*ED_Bis))});
    BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("TKKostenProPeriode"), 1, start);
}

// --- Children

void TAccountForm::LoadChildren()
{
    // The config decides whether the account is keyed by text or by number, and which children
    // statement runs. The parameter name is keyField in lower case, so the statement's parameter
    // must be named that way.
    const QVariant key = cfg_.textKey ? QVariant(LoadedKeyText()) : QVariant(LoadedKeyValue());
    loadInto(*TA_Plaetze, cfg_.textKey ? costObjectChildrenStatement() : childrenStatement(),
             [&](TsTable& q) {
                 q.ParamByName(QStringLiteral("von")).Value = ktools::PeriodComboMonat(*ED_Von2);
                 q.ParamByName(QStringLiteral("bis")).Value = ktools::PeriodComboMonat(*ED_Bis2);
                 q.ParamByName(cfg_.keyField.toLower()).Value = key;
             },
             {QStringLiteral("LEISTBEZ")});
    // Activity descriptions go through ComputedText's k_leistung branch.
    fillComputed(*TA_Plaetze, QStringLiteral("LEISTBEZ"), QStringLiteral("leistbez"), QStringLiteral("LEISTNR"));
}

void TAccountForm::OpenChild()
{
    if (TA_Plaetze->IsEmpty())
        return;
    // The child's ktnr is the configured letter followed by KTRNR as text, or by KSTNR formatted
    // through FloatText for numeric keys.
    const QString start = lines({QStringLiteral("leistnr=") + field(*TA_Plaetze, "LEISTNR"),
                                 QStringLiteral("ktnr=") + cfg_.letter
                                     + (cfg_.textKey ? field(*TA_Plaetze, "KTRNR")
                                                     : ktools::FloatText(TA_Plaetze->FieldByName(QStringLiteral("KSTNR")).AsFloat())),
                                 QStringLiteral("VonMonat=") + QString::number(ktools::PeriodComboMonat(*ED_Von2)),
                                 QStringLiteral("BisMonat=") + QString::number(ktools::PeriodComboMonat(*ED_Bis2))});
    BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("ShowQuantityOverview"), 1, start);
}

// --- Activities

void TAccountForm::LoadActivities()
{
    const QString ktnr = LoadedKtnr();
    loadInto(*TA_Leistung, activitiesStatement(), [&](TsTable& q) {
        q.ParamByName(QStringLiteral("ktnr")).Value = ktnr;
        q.ParamByName(QStringLiteral("von")).Value = ktools::PeriodComboMonat(*ED_LVon);
        q.ParamByName(QStringLiteral("bis")).Value = ktools::PeriodComboMonat(*ED_LBis);
    });
}

// Opens the lookup at the grid's lower left corner in screen coordinates. The return spec is
// masked with sMaskSpecial on the way out and the reply unmasked on the way back. Callers treat a
// blank reply as no selection.
QString TAccountForm::lookupBelow(grid::TsGrid* grid, const QString& ret, const QString& dialog)
{
    const QPoint corner = grid->mapToGlobal(QPoint(0, grid->height()));
    const QString start = lines({QStringLiteral("Return=") + sMaskSpecial(ret, true), QStringLiteral("Dialog=") + dialog,
                                 QStringLiteral("Left=") + QString::number(corner.x()),
                                 QStringLiteral("Top=") + QString::number(corner.y())});
    // The grid is passed as the second argument of this command, unlike the editors, which get the
    // form or nullptr.
    const QString reply = BasisDefs().ExecuteCommand(this, grid, nullptr, 0, QStringLiteral("zqGridBtn.dll"), 1, start);
    return sMaskSpecial(reply, false);
}

void TAccountForm::OpenActivity()
{
    if (TA_Leistung->IsEmpty())
        return;
    const QString start = lines({QStringLiteral("ktnr=") + LoadedKtnr(), QStringLiteral("leistnr=") + field(*TA_Leistung, "LEISTNR")});
    // The editor gets the form itself as its second argument, and the tab is reloaded when it
    // returns.
    BasisDefs().ExecuteCommand(this, this, nullptr, 0, QStringLiteral("TFMengenBearbeitung"), 1, start);
    LoadActivities();
}

void TAccountForm::AddActivity()
{
    if (!HasLoadedKey())
        return;
    // The sender row is the form's own insert: asked before the lookup and again before it is written.
    TsDatabase& db = *TA_Kst->GetDatabase();
    table::requireFormWrite(this, WriteKind::Insert, db);
    // The reply holds the chosen activity as "leistnr=..." lines.
    const QString reply = lookupBelow(GR_Leistung, QStringLiteral("leistnr=leistnr"), QStringLiteral("Leistung"));
    if (reply.trimmed().isEmpty())
        return;
    // The reply's lines plus the account give one start text. For example, a reply "leistnr=12"
    // becomes "leistnr=12\r\nktnr=" followed by LoadedKtnr(); both procedure parameters are read
    // back from it with sTextValue.
    const QString start = reply.trimmed() + QStringLiteral("\r\nktnr=") + LoadedKtnr();
    table::execFormWrite(this, WriteKind::Insert, db,
                         QStringLiteral("execute procedure brq_vamo_insert_lart_sender (:Ktnr, :Leistnr)"),
                         {{QStringLiteral("Ktnr"), sTextValue(start, QStringLiteral("ktnr"))},
                          {QStringLiteral("Leistnr"), sTextValue(start, QStringLiteral("leistnr"))}});
    // After the sender row exists, the quantity editor opens with the same start text and the list
    // is reloaded.
    BasisDefs().ExecuteCommand(this, this, nullptr, 0, QStringLiteral("TFMengenBearbeitung"), 1, start);
    LoadActivities();
}

void TAccountForm::DeleteActivity()
{
    if (TA_Leistung->IsEmpty())
        return;
    TsDatabase& db = *TA_Kst->GetDatabase();
    table::requireFormWrite(this, WriteKind::Delete, db);
    // On a child row (PARENT set) the cursor moves to the activity's own node, the row whose OWNER
    // is "L" plus the LEISTNR, or to the first row if no such row exists. KTNR and LEISTNR are
    // then read from that row.
    if (!field(*TA_Leistung, "PARENT").isEmpty()) {
        const QString node = QStringLiteral("L") + field(*TA_Leistung, "LEISTNR");
        if (!TA_Leistung->Locate(QStringLiteral("OWNER"), node))
            TA_Leistung->First();
    }
    const QString ktnr = field(*TA_Leistung, "KTNR");
    const QString leistnr = field(*TA_Leistung, "LEISTNR");
    const int answer = sMessageDlg(QStringLiteral("?J_N"), windowTitle(),
                                   QStringLiteral("Soll %s %s aus der ") + cfg_.accountWord + QStringLiteral(" %s %s gelöscht werden?"),
                                   cfg_.unitKey + QStringLiteral("005"),
                                   {field(*TA_Leistung, "FUNKTION"), field(*TA_Leistung, "NR"), field(*TA_Kst, "BEZEICH1"),
                                    LoadedKeyText()});
    if (answer != mrYes)
        return;
    // Both tables in one transaction; quantities of kind I belong to ident postings and stay.
    table::requireFormWrite(this, WriteKind::Delete, db);
    TsTransaction tr(db);
    // Quantities are deleted only for satzart "L"; LEISTNR is bound as an integer in both
    // statements.
    for (const QString& sql : {QStringLiteral("delete from k_leistvor where ktnr = :ktnr and leistnr = :leistnr"),
                               QStringLiteral("delete from k_mengen where ktnr = :ktnr and leistnr = :leistnr and satzart = \"L\"")}) {
        TsStatement st(db, sql);
        st.SetParam(QStringLiteral("ktnr"), ktnr);
        st.SetParam(QStringLiteral("leistnr"), leistnr.toInt());
        st.Execute(tr);
    }
    // Commits only after both statements ran; the list is then reloaded.
    tr.Commit();
    LoadActivities();
}

// --- Plan

void TAccountForm::LoadPlan()
{
    // A plan kind outside 1..3 falls back to 1, which also picks the column captions.
    int kind = ktools::ComboCode(*ED_Plan).toInt();
    if (kind < 1 || kind > 3)
        kind = 1;
    const datamodule::PlanColumns captions = datamodule::PlanColumnCaptions(kind);
    setColumnTitle(*GR_Planung, "werta", captions.a);
    setColumnTitle(*GR_Planung, "wertb", captions.b);
    setColumnTitle(*GR_Planung, "wertc", captions.c);
    GR_Planung->ColumnsChanged();
    const QString ktnr = LoadedKtnr();
    loadInto(*TA_Planung, planStatement(kind),
             [&](TsTable& q) {
                 q.ParamByName(QStringLiteral("ktnr")).Value = ktnr;
                 q.ParamByName(QStringLiteral("von")).Value = ktools::PeriodComboMonat(*ED_Von3);
                 q.ParamByName(QStringLiteral("bis")).Value = ktools::PeriodComboMonat(*ED_Bis3);
             },
             {QStringLiteral("KOARTBEZ")});
    fillComputed(*TA_Planung, QStringLiteral("KOARTBEZ"), QStringLiteral("koartbez"), QStringLiteral("KOARTNR"));
}

void TAccountForm::ReloadPlan()
{
    // Keeps the cursor's row across the reload. For example, row 7 with 5 rows afterwards ends on
    // row 5. Row 1, an inactive table or an empty result leaves the cursor where LoadPlan put it.
    const int row = TA_Planung->Active() ? TA_Planung->RecNo() : 1;
    LoadPlan();
    if (row > 1 && TA_Planung->RecordCount() > 0)
        TA_Planung->SetRecNo(qMin(row, TA_Planung->RecordCount()));
}

void TAccountForm::OpenPlan()
{
    if (TA_Planung->IsEmpty())
        return;
    // The editor gets the current plan row's cost type in FloatToSqlText form and the cost
    // definition derived from the plan combo.
    const QString start = lines({QStringLiteral("ktnr=") + LoadedKtnr(),
                                 QStringLiteral("koartnr=") + ktools::FloatToSqlText(TA_Planung->FieldByName(QStringLiteral("KOARTNR")).AsFloat()),
                                 QStringLiteral("Kostendef=") + planCostKind(ktools::ComboCode(*ED_Plan).toInt())});
    BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("ShowPeriodPlanning"), 1, start);
    ReloadPlan();
}

void TAccountForm::AddPlan()
{
    if (!HasLoadedKey())
        return;
    // The lookup returns the chosen cost type as "koartnr=..." lines, which open the planning
    // editor together with the account and cost definition.
    const QString reply = lookupBelow(GR_Planung, QStringLiteral("koartnr=koartnr"), QStringLiteral("Koart"));
    if (reply.trimmed().isEmpty())
        return;
    const QString start = reply.trimmed() + QStringLiteral("\r\nktnr=") + LoadedKtnr() + QStringLiteral("\r\nKostendef=")
                          + planCostKind(ktools::ComboCode(*ED_Plan).toInt());
    BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("ShowPeriodPlanning"), 1, start);
    ReloadPlan();
}

void TAccountForm::DeletePlanYear()
{
    if (TA_Planung->IsEmpty())
        return;
    TsDatabase& db = *TA_Kst->GetDatabase();
    table::requireFormWrite(this, WriteKind::Delete, db);
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    // The cost type is shown with %4.2f in the question and passed to the statement in its SQL
    // text form.
    const double koartnr = TA_Planung->FieldByName(QStringLiteral("KOARTNR")).AsFloat();
    const int answer = sMessageDlg(QStringLiteral("?J_N"), windowTitle(),
                                   QStringLiteral("Wollen Sie die Planung der Kostenart %4.2f für \\n  das komplette Jahr %d löschen?"),
                                   cfg_.unitKey + QStringLiteral("001"), {koartnr, dm.FiscalYearStartYear()});
    if (answer != mrYes) // No, or the question closed
        return;
    // The fiscal year's twelve months; its closing period stays. A plain key range would take in the previous
    // year's closing key for a year that does not start in January.
    table::execFormWrite(this, WriteKind::Delete, db,
                         QStringLiteral("delete from k_autobuch where ktnr = :ktnr and koartnr = :koartnr and kostendef = "
                                        ":kostendef and ")
                             + ktools::MonthRange{dm.FiscalYearStartMonat(), dm.FiscalYearEndMonat(), 0}.sqlCondition(
                                 QStringLiteral("monat")),
                         {{QStringLiteral("ktnr"), LoadedKtnr()},
                          {QStringLiteral("koartnr"), ktools::FloatToSqlText(koartnr)},
                          {QStringLiteral("kostendef"), planCostKind(ktools::ComboCode(*ED_Plan).toInt())}});
    // Keeps the row position as in any other plan reload.
    ReloadPlan();
}

// --- Allocations

const TAccountForm::AllocationTab* TAccountForm::allocationTab(QChar kind) const
{
    // Compares against the upper-case kind, so 'z' finds the 'Z' tab. Returns a pointer into
    // allocations, or nullptr when no tab has that kind.
    for (const AllocationTab& t : allocations)
        if (t.kind == kind.toUpper())
            return &t;
    return nullptr;
}

// Loads only the tab whose page is current in PG_1; with another page current nothing loads.
void TAccountForm::LoadAllocations()
{
    for (const AllocationTab& t : allocations)
        if (PG_1->currentWidget() == t.page) {
            LoadAllocations(t.kind);
            return;
        }
}

void TAccountForm::LoadAllocations(QChar kind)
{
    const AllocationTab* tab = allocationTab(kind);
    if (!tab)
        return;
    // The period range of the active allocation page, else that of the surcharge page.
    const AllocationTab* range = allocationTab(QLatin1Char('Z'));
    for (const AllocationTab& t : allocations)
        if (PG_0->currentIndex() == 1 && PG_1->currentWidget() == t.page)
            range = &t;
    const QString ktnr = LoadedKtnr();
    loadInto(*tab->table, allocationsStatement(), [&](TsTable& q) {
        // KZ is bound with the kind as passed in, while allocationTab compares in upper case.
        q.ParamByName(QStringLiteral("KZ")).Value = QString(kind);
        q.ParamByName(QStringLiteral("ktnr")).Value = ktnr;
        q.ParamByName(QStringLiteral("von")).Value = ktools::PeriodComboMonat(*range->von);
        q.ParamByName(QStringLiteral("bis")).Value = ktools::PeriodComboMonat(*range->bis);
        // The current user's BEDNAME value is bound as BedienerNr.
        q.ParamByName(QStringLiteral("BedienerNr")).Value = BasisDefs().GetValue(QStringLiteral("BEDNAME"));
    });
}

void TAccountForm::ReloadAllocations(QChar kind)
{
    const AllocationTab* tab = allocationTab(kind);
    if (!tab)
        return;
    // Same row-keeping as ReloadPlan, for the tab of the given kind.
    const int row = tab->table->Active() ? tab->table->RecNo() : 1;
    LoadAllocations(kind);
    if (row > 1 && tab->table->RecordCount() > 0)
        tab->table->SetRecNo(qMin(row, tab->table->RecordCount()));
}

namespace {

// Moves up to the first row of the block of rows with the same keyval.
void toBlockStart(TMemTable& t, const QString& keyval)
{
    // Walks back while rows share the key and steps forward once on the first differing row. For
    // example, with rows 3 to 5 sharing a KEYVAL and the cursor on 5, it ends on 3; a block
    // reaching row 1 ends on row 1.
    while (t.RecNo() > 1) {
        t.Prior();
        if (t.FieldByName(QStringLiteral("KEYVAL")).AsString() != keyval) {
            t.Next();
            break;
        }
    }
}

} // namespace

void TAccountForm::AddAllocationRow(QChar kind)
{
    const AllocationTab* tab = allocationTab(kind);
    if (!tab || !HasLoadedKey())
        return;
    // The editor opens in insert mode with the kind and account; the tab's grid and table go along
    // as context.
    const QString start = lines({QStringLiteral("KzVerrech=") + QString(kind), QStringLiteral("StartArt=Insert"),
                                 QStringLiteral("Ktnr=") + LoadedKtnr()});
    BasisDefs().ExecuteCommand(this, tab->grid, tab->table, 0, QStringLiteral("ShowAllocationRowEditor"), 1, start);
    ReloadAllocations(kind);
}

void TAccountForm::OpenAllocationRow(QChar kind)
{
    const AllocationTab* tab = allocationTab(kind);
    if (!tab || tab->table->IsEmpty())
        return;
    TMemTable& t = *tab->table;
    // Only rows whose PARENT names an allocation kind, and whose KEYVAL parses as a row key, open
    // the editor.
    if (!allocationKindOf(field(t, "PARENT")))
        return;
    // KALKNR and KEYVAL are read before moving to the block start. OWNER and PARENT are then read
    // from the block's first row.
    const QString kalknr = field(t, "KALKNR");
    const QString keyval = field(t, "KEYVAL");
    const std::optional<qint64> verrtabnr = parseVerrtabKey(keyval);
    if (!verrtabnr)
        return;
    toBlockStart(t, keyval);
    // An empty OWNER falls back to the tab's kind; otherwise its first character gives the kind
    // the editor starts in.
    const QChar ownerKind = field(t, "OWNER").isEmpty() ? kind : field(t, "OWNER").at(0);
    const QChar parentKind = allocationKindOf(field(t, "PARENT")).value_or(kind);
    TMemTable row;
    // The editor works on a fresh copy of the single allocation row, read by KALKNR and row
    // number, not on the tab's table.
    datamodule::ReadAllocationRow(datamodule::DM_Vamo().TA_SQL, row, kalknr.toLongLong(), *verrtabnr);
    const QString start = lines({QStringLiteral("KzVerrech=") + QString(ownerKind), QStringLiteral("StartArt=Update"),
                                 QStringLiteral("KalkNr=") + kalknr, QStringLiteral("Ktnr=") + LoadedKtnr()});
    BasisDefs().ExecuteCommand(this, tab->grid, &row, 0, QStringLiteral("ShowAllocationRowEditor"), 1, start);
    // Reloads the tab of the parent's kind, which may differ from the tab the row was opened from.
    ReloadAllocations(parentKind);
}

void TAccountForm::DeleteAllocationNode(QChar kind)
{
    const AllocationTab* tab = allocationTab(kind);
    if (!tab || tab->table->IsEmpty())
        return;
    TMemTable& t = *tab->table;
    const QString kalknr = field(t, "KALKNR");
    const QString keyval = field(t, "KEYVAL");
    const std::optional<qint64> verrtabnr = parseVerrtabKey(keyval);
    // An empty KEYVAL marks the calculation's node and is handled below; a non-empty one that does
    // not parse is skipped.
    if (kalknr.isEmpty() || (!keyval.isEmpty() && !verrtabnr))
        return; // a node that names no assignment rows
    TsDatabase& db = *TA_Kst->GetDatabase();
    table::requireFormWrite(this, WriteKind::Delete, db);
    // Moves to the block's first row so the question names its FUNKTION. With an empty KEYVAL this
    // is the first of the adjacent rows without a key.
    toBlockStart(t, keyval);
    const int answer = sMessageDlg(QStringLiteral("?J_N"), windowTitle(),
                                   QStringLiteral("Wollen Sie den Knoten \"%s\" wirklich löschen?"), QString(),
                                   {field(t, "FUNKTION")});
    if (answer != mrYes)
        return;
    // A row key deletes that one assignment row.
    if (verrtabnr)
        table::execFormWrite(this, WriteKind::Delete, db,
                             QStringLiteral("delete from k_verrtab where kalknr = :kalknr and verrtabnr = :verrtabnr"),
                             {{QStringLiteral("kalknr"), kalknr.toLongLong()}, {QStringLiteral("verrtabnr"), *verrtabnr}});
    else // the calculation's node: the rows it shows, those of this account and kind
        table::execFormWrite(this, WriteKind::Delete, db,
                             QStringLiteral("delete from k_verrtab where kalknr = :kalknr and ktnr = :ktnr and kzverrech = :kz"),
                             {{QStringLiteral("kalknr"), kalknr.toLongLong()},
                              {QStringLiteral("ktnr"), LoadedKtnr()},
                              {QStringLiteral("kz"), QString(kind.toUpper())}});
    ReloadAllocations(kind);
}

// --- Attachments

void TAccountForm::LoadAttachments()
{
    // Loading is left to the data module, keyed by the loaded master row and the configured master
    // table.
    datamodule::DM_Vamo().LoadAttachments(*TA_Archiv, *TA_Kst, cfg_.masterTable);
}

} // namespace vamo::masterdata
