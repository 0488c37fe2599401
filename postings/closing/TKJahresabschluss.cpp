/*
 * Implements the two year-level wizards of the closing frame: the year-end closing and the
 * prior-year take-over. Both follow the same order. FormCreate fills the four carry-over combos,
 * and FormInit shows the fiscal years and then runs the sole-operator test, closing the window on
 * refusal. BT_StartClick takes the client's run gate, reads the operator's choices and asks for
 * confirmation. It then drives a ClosingYearRun that writes its lines into the protocol and works
 * under that gate, which is let go only after EndRun. The flag ran_ limits each window to one run.
 */
#include "postings/closing/TKJahresabschluss.h"

#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "postings/closing/CarryOver.h"
#include "postings/closing/SoleOperator.h"
#include "postings/closing/MainCaption.h"
#include "postings/closing/YearDates.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/PeriodCombos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

// Loads the compiled resource closing_designs; registerYearEndForms calls it before the form
// classes are registered, so their built-in designs can be found.
static void initYearEndDesigns() { Q_INIT_RESOURCE(closing_designs); }

namespace vamo::postings::closing {

namespace {

// Each combo gets the choices of its carry-over step with the first entry selected; clearing first
// keeps a repeated call from doubling the items.
void fillCarryOverCombos(QComboBox* leistung, QComboBox* plan, QComboBox* aplan, QComboBox* abgrenzung)
{
    const std::pair<QComboBox*, CarryOverStep> combos[] = {{leistung, CarryOverStep::Leistung},
                                                           {plan, CarryOverStep::Plan},
                                                           {aplan, CarryOverStep::APlan},
                                                           {abgrenzung, CarryOverStep::Abgrenzung}};
    for (const auto& [combo, step] : combos) {
        combo->clear();
        combo->addItems(carryOverChoices(step));
        combo->setCurrentIndex(0);
    }
}

// "(nicht durchführen)" and one line per booked fiscal year of the table up to the closing period `toMonat`.
void fillDeleteRange(QComboBox* combo, datamodule::TDM_Vamo& dm, const QString& table, int toMonat)
{
    // Entry 0 is "(nicht durchführen)"; runKind and BT_StartClick treat any index above 0 as a
    // chosen range and pass its text on. BookedYearRangesText delivers CRLF-separated lines, and
    // SkipEmptyParts drops the empty piece after the last break.
    combo->clear();
    combo->addItem(QStringLiteral("(nicht durchführen)"));
    for (const QString& line :
         ktools::BookedYearRangesText(dm, table, 0, toMonat).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        combo->addItem(line);
    combo->setCurrentIndex(0);
}

// False (after telling the operator who they are) when other operators of this program are logged on.
bool noOtherOperators()
{
    bool others = true;
    // True only when the guarded query succeeds and reports no other operator; a failing query
    // counts as a refusal.
    return controls::runGuarded([&others] { others = datamodule::DM_Vamo().OtherUsersLoggedIn(); }) && !others;
}

// The client's gate for the run, taken before the check of other operators and held until the caller lets it go:
// nobody logs on while the questions stay open and the run goes on. Nothing when refused (told).
std::unique_ptr<table::RunGate> gateAlone(const QString& run)
{
    std::unique_ptr<table::RunGate> gate;
    // enterAlone gets noOtherOperators as its check. When it refuses or throws (caught and
    // reported by runGuarded), gate stays null, so callers must test the result.
    controls::runGuarded([&] { gate = enterAlone(datamodule::DM_Vamo().database(), run, noOtherOperators); });
    return gate;
}

void letGo(std::unique_ptr<table::RunGate>& gate)
{
    // A failing release is reported by runGuarded instead of reaching the caller; gate must not be
    // null, which both callers ensure before they get here.
    controls::runGuarded([&gate] { gate->release(); });
}

} // namespace

// --- Year-end closing

WizardTexts TKJahresabschluss::texts() const
{
    // The frame's texts for this run: its record, the cancel question, translation keys and the
    // sole-operator message with two %s slots; the last field is true here and for the take-over,
    // false for the month-end closing.
    return {yearEndRecord(),
            QStringLiteral("Jahresabschluss wirklich abbrechen?"),
            QStringLiteral("kjahrab_60"),
            QStringLiteral("kjahrab_114"),
            QStringLiteral("kjahrab_81"),
            QStringLiteral("Der Jahresabschluss kann nur durchgeführt werden, wenn Sie der einzige\\nangemeldete "
                           "Bediener in %s sind.\\n\\nAngemeldete Bediener :\\n\\n%s"),
            QStringLiteral("kjahrab_93"),
            true};
}

void TKJahresabschluss::registerHandlers(forms::HandlerTable& h)
{
    TKClosingWizard::registerHandlers(h);
    // The frame's own handlers come first; the design reaches BT_StartClick through this name.
    h.addNotify(QStringLiteral("BT_StartClick"), [this](QObject*) { BT_StartClick(); });
}

void TKJahresabschluss::bindFields(forms::ComponentBinder& b)
{
    TKClosingWizard::bindFields(b);
    // The names must match the components of the design, or the member stays null.
    b.bind(ED_KzLeistung, QStringLiteral("ED_KzLeistung"))
        .bind(ED_KzPlan, QStringLiteral("ED_KzPlan"))
        .bind(ED_KzAPLAN, QStringLiteral("ED_KzAPLAN"))
        .bind(ED_KzAbgrenzung, QStringLiteral("ED_KzAbgrenzung"))
        .bind(ED_BuchLoesch, QStringLiteral("ED_BuchLoesch"))
        .bind(ED_IdentBuchLoesch, QStringLiteral("ED_IdentBuchLoesch"))
        .bind(Label5, QStringLiteral("Label5"))
        .bind(Label6, QStringLiteral("Label6"));
}

void TKJahresabschluss::FormCreate()
{
    // The frame creates the components first, so the combos exist when they are filled.
    TKClosingWizard::FormCreate();
    // The items stand before the saved selections are applied.
    fillCarryOverCombos(ED_KzLeistung, ED_KzPlan, ED_KzAPLAN, ED_KzAbgrenzung);
}

void TKJahresabschluss::FormInit()
{
    TKClosingWizard::FormInit();
    // The result is carried out of the guarded block by a flag, so the close request is made
    // outside it.
    bool refused = false;
    controls::runGuarded([this, &refused] {
        showYears();
        refused = !SoleOperator();
    });
    // Queued, so the window closes from the event loop after FormInit and the showing have
    // finished.
    if (refused)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    // A range of postings to delete makes the run a delete: its start follows the level.
    for (QComboBox* deletion : {ED_BuchLoesch, ED_IdentBuchLoesch})
        connect(deletion, &QComboBox::currentIndexChanged, this, [this] {
            // A changed delete range can switch runKind between Insert and Delete; once the run
            // has happened the frame is no longer told.
            if (!ran_)
                runKindChanged();
        });
}

void TKJahresabschluss::showYears()
{
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    const ClosingYearRun run(dm);
    yearText_ = run.FiscalYearText();
    setWindowTitle(sTranslate(QStringLiteral("Jahresabschluss: "), QStringLiteral("kjahrab_69")) + run.EndYear());
    LA_1->setText(yearText_);
    LA_2->setText(yearText_);
    const auto [from, to] = followingFiscalYear(run.To());
    LA_3->setText(fiscalYearText(from, to));
    LA_4->setText(fiscalYearText(from, to));
    // The year of the fiscal year's end times 100 plus 13. For a year ending in 2024 this gives
    // 202413, which lies above 202412, the last month of that year in this form.
    const int toMonat = run.To().year() * 100 + 13;
    fillDeleteRange(ED_BuchLoesch, dm, QStringLiteral("k_buch"), toMonat);
    fillDeleteRange(ED_IdentBuchLoesch, dm, QStringLiteral("k_identbuch"), toMonat);
}

bool TKJahresabschluss::planLinesMayBeOverwritten(datamodule::TDM_Vamo& dm, const std::array<int, 4>& positions)
{
    const ClosingYearRun run(dm);
    const auto [from, to] = followingFiscalYear(run.To());
    qint64 lines = 0;
    // When the count fails, the failure has been reported and the run does not start.
    if (!controls::runGuarded([&] { lines = nextYearPlanLines(dm.database(), positions, from, to); }))
        return false;
    // The new year was planned already (it was closed before and the client changed back to this year): the
    // carry-over would overwrite its lines without a word.
    return lines == 0
           || sMessageDlg(QStringLiteral("?_JN"), windowTitle(),
                          QStringLiteral("Das neue Wirtschaftsjahr %s enthält bereits %d Planzeilen. Der Vortrag "
                                         "überschreibt sie.\\n\\nJahresabschluss trotzdem starten?"),
                          QStringLiteral("kjahrab_660"), {fiscalYearText(from, to), lines})
                  == mrYes;
}

data::WriteKind TKJahresabschluss::runKind() const
{
    // The carry-over adds the new year's rows; deleting postings is a delete.
    const bool deletes = (ED_BuchLoesch && ED_BuchLoesch->currentIndex() > 0)
                         || (ED_IdentBuchLoesch && ED_IdentBuchLoesch->currentIndex() > 0);
    return deletes ? data::WriteKind::Delete : data::WriteKind::Insert;
}

void TKJahresabschluss::BT_StartClick()
{
    // Start does nothing while a run is going, after this window's run, or when the frame's mayRun
    // refuses.
    if (Running() || ran_ || !mayRun())
        return;
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    // The gate is taken before the choices are read and the questions asked, so it is held while
    // they stay open.
    std::unique_ptr<table::RunGate> gate = gateAlone(ClosingYearRun(dm).YearEndSubject());
    if (!gate)
        return;
    YearEndChoices choices;
    choices.positions = {ED_KzLeistung->currentIndex(), ED_KzPlan->currentIndex(), ED_KzAPLAN->currentIndex(),
                         ED_KzAbgrenzung->currentIndex()};
    if (ED_BuchLoesch->currentIndex() > 0)
        choices.postingsRange = ED_BuchLoesch->currentText();
    if (ED_IdentBuchLoesch->currentIndex() > 0)
        choices.identPostingsRange = ED_IdentBuchLoesch->currentText();
    // The export box is tested for null: a design without it means no export.
    choices.exportFirst = CB_Datenexport && CB_Datenexport->isChecked();
    choices.detailed = CB_KzDetail->isChecked();
    // The plan-line question comes before the general confirmation; refusing either ends the click
    // without a run.
    if (!planLinesMayBeOverwritten(dm, choices.positions) || !confirmRun())
        return;
    // Set before the run, so that even a failed run cannot be started again from this window.
    ran_ = true;
    BeginRun();
    ClosingYearRun run(dm);
    run.OnLine = [this](const QString& line) { ShowProtokoll(line); };
    // The run keeps its own clock unless a replacement is set.
    if (Now)
        run.Now = Now;
    run.Hook = Hook;
    // The run only borrows the gate; it stays owned here until letGo after EndRun.
    run.Gate = gate.get();
    // Once the run has switched the client to the next fiscal year, the client is reopened and the
    // main window's caption is renewed.
    run.AfterSwitch = [&dm] {
        dm.OpenClient();
        renewMainCaption();
    };
    // A failure of YearEnd is caught and reported here, so EndRun and the release of the gate
    // still happen.
    controls::runGuarded([&] { run.YearEnd(choices); });
    EndRun(run.YearEndSubject(), run.YearEndReference());
    letGo(gate);
}

// --- Prior-year take-over

WizardTexts TKVorjahresUebernahme::texts() const
{
    // The take-over's texts have the same layout as those of the year-end closing.
    return {priorYearRecord(),
            QStringLiteral("Vorjahres Datenübernahme wirklich abbrechen?"),
            QStringLiteral("kvorjahruebern_60"),
            QStringLiteral("kvorjahruebern_114"),
            QStringLiteral("kvorjahruebern_81"),
            QStringLiteral("Die vorjahres Datenübernahme kann nur durchgeführt werden, wenn Sie der einzige\\n"
                           "angemeldete Bediener in der %s sind.\\n\\nAngemeldete Bediener :\\n\\n%s"),
            QStringLiteral("kvorjahruebern_93"),
            true};
}

void TKVorjahresUebernahme::registerHandlers(forms::HandlerTable& h)
{
    TKClosingWizard::registerHandlers(h);
    h.addNotify(QStringLiteral("BT_StartClick"), [this](QObject*) { BT_StartClick(); });
}

void TKVorjahresUebernahme::bindFields(forms::ComponentBinder& b)
{
    TKClosingWizard::bindFields(b);
    b.bind(ED_KzLeistung, QStringLiteral("ED_KzLeistung"))
        .bind(ED_KzPlan, QStringLiteral("ED_KzPlan"))
        .bind(ED_KzAPLAN, QStringLiteral("ED_KzAPLAN"))
        .bind(ED_KzAbgrenzung, QStringLiteral("ED_KzAbgrenzung"))
        .bind(Label5, QStringLiteral("Label5"))
        .bind(Label6, QStringLiteral("Label6"));
}

void TKVorjahresUebernahme::FormCreate()
{
    TKClosingWizard::FormCreate();
    fillCarryOverCombos(ED_KzLeistung, ED_KzPlan, ED_KzAPLAN, ED_KzAbgrenzung);
}

void TKVorjahresUebernahme::FormInit()
{
    TKClosingWizard::FormInit();
    bool refused = false;
    // Same order as the year-end closing: years first, then the sole-operator test.
    controls::runGuarded([this, &refused] {
        showYears();
        refused = !SoleOperator();
    });
    if (refused)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TKVorjahresUebernahme::showYears()
{
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    const ClosingYearRun run(dm);
    endYear_ = run.EndYear();
    setWindowTitle(sTranslate(QStringLiteral("Vorjahres Datenübernahme: "), QStringLiteral("kvorjahruebern_69")) +
                   endYear_);
    // The source year (the previous fiscal year) goes to LA_1/LA_2, the current year to LA_3/LA_4.
    const auto [prevFrom, prevTo] = previousFiscalYear(run.From(), run.To());
    LA_1->setText(fiscalYearText(prevFrom, prevTo));
    LA_2->setText(fiscalYearText(prevFrom, prevTo));
    LA_3->setText(run.FiscalYearText());
    LA_4->setText(run.FiscalYearText());
    // The first fiscal year of the year table has no previous year to take over from.
    const std::optional<datamodule::SqlRow> first =
        datamodule::selectFirst(dm.database(), QStringLiteral("select min(vgjhr) minjahr from BRQ_VA_JAHRESTABELLE"));
    // With no row, earliest is an invalid date, which never equals a valid From(), so Start stays
    // enabled.
    const QDate earliest = first ? datamodule::dateOf(first->values.value(0)) : QDate();
    // The current year is the first of the table. Start is disabled, and BT_StartClick tests
    // BT_Start->isEnabled() as well, so the run cannot be reached another way.
    if (earliest == run.From()) {
        TBasisDefs& defs = BasisDefs();
        sMessageDlg(QStringLiteral("!O"), defs.GetValue(QStringLiteral("ProgTitle")),
                    QStringLiteral("Die vorjahres Datenübernahme kann nur durchgeführt werden,\\nwenn bereits "
                                   "Vorjahresdaten vorhanden sind!"),
                    QStringLiteral("kvorjahruebern_93"), {});
        BT_Start->setEnabled(false);
        LA_1->setVisible(false);
        LA_2->setVisible(false);
        Label5->setVisible(false);
        Label6->setVisible(false);
    }
}

void TKVorjahresUebernahme::BT_StartClick()
{
    // Unlike the year-end closing, there is no plan-line question here.
    if (Running() || ran_ || !BT_Start->isEnabled() || !mayRun())
        return;
    std::unique_ptr<table::RunGate> gate = gateAlone(ClosingYearRun(datamodule::DM_Vamo()).PriorYearSubject());
    // Confirmation comes after the gate has been taken, so it is held while the question is open.
    if (!gate || !confirmRun())
        return;
    // The combo positions are read only after confirmation, in the order Leistung, Plan, APlan,
    // Abgrenzung.
    const std::array<int, 4> positions{ED_KzLeistung->currentIndex(), ED_KzPlan->currentIndex(),
                                       ED_KzAPLAN->currentIndex(), ED_KzAbgrenzung->currentIndex()};
    const bool detailed = CB_KzDetail->isChecked();
    ran_ = true;
    BeginRun();
    ClosingYearRun run(datamodule::DM_Vamo());
    run.OnLine = [this](const QString& line) { ShowProtokoll(line); };
    if (Now)
        run.Now = Now;
    run.Hook = Hook;
    run.Gate = gate.get();
    // A failure is caught and reported, so EndRun and letGo still run.
    controls::runGuarded([&] { run.PriorYear(positions, detailed); });
    EndRun(run.PriorYearSubject(), run.PriorYearReference());
    letGo(gate);
}

void registerYearEndForms()
{
    // The designs must be loaded before either form class can be created from them.
    initYearEndDesigns();
    forms::registerFormClass(QStringLiteral("TKJahresabschluss"),
                             [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
                                 return forms::TsForm::create<TKJahresabschluss>(owner, maskName);
                             });
    forms::registerFormClass(QStringLiteral("TKVorjahresUebernahme"),
                             [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
                                 return forms::TsForm::create<TKVorjahresUebernahme>(owner, maskName);
                             });
}

} // namespace vamo::postings::closing
