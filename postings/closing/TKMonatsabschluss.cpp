/*
 * Implements the month-end closing wizard. FormInit picks the month from the fiscal year and the
 * freshly read closing date and shows its dates. CheckStart keeps Start enabled only while one of
 * three boxes is checked and mayRun allows it. BT_StartClick takes the client's gate together with
 * the check for other operators, asks for confirmation and runs MonthCloseRun with the chosen
 * options. A failure of the run is held back until EndRun and the release of the gate are done,
 * and then rethrown inside runGuarded. The flag ran_ limits the window to one run.
 */
#include "postings/closing/TKMonatsabschluss.h"

#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "postings/closing/SoleOperator.h"
#include "postings/closing/MonthCloseRun.h"
#include "shell/datamodule/ClosingDate.h"
#include "shell/datamodule/TDM_Vamo.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <exception>

// Outside any namespace, as the resource initialiser requires.
static void initClosingDesigns() { Q_INIT_RESOURCE(closing_designs); }

namespace vamo::postings::closing {

WizardTexts TKMonatsabschluss::texts() const
{
    // The last field is false here, true for the year-level wizards.
    return {monthEndRecord(),
            QStringLiteral("Monatsabschluss wirklich abbrechen?"),
            QStringLiteral("kmonatab_60"),
            QStringLiteral("kmonatab_114"),
            QStringLiteral("kmonatab_81"),
            QStringLiteral("Der Monatsabschluss kann nur durchgeführt werden, wenn Sie der einzige\\nangemeldete "
                           "Bediener in %s sind.\\n\\nAngemeldete Bediener :\\n\\n%s"),
            QStringLiteral("kmonatab_93"),
            false};
}

void TKMonatsabschluss::registerHandlers(forms::HandlerTable& h)
{
    TKClosingWizard::registerHandlers(h);
    h.addNotify(QStringLiteral("CheckStart"), [this](QObject*) { CheckStart(); });
    h.addNotify(QStringLiteral("BT_StartClick"), [this](QObject*) { BT_StartClick(); });
}

void TKMonatsabschluss::bindFields(forms::ComponentBinder& b)
{
    TKClosingWizard::bindFields(b);
    b.bind(CB_Abschluss, QStringLiteral("CB_Abschluss"))
        .bind(CB_BuchLoeschen, QStringLiteral("CB_BuchLoeschen"))
        .bind(CB_IdentBuchLoeschen, QStringLiteral("CB_IdentBuchLoeschen"))
        .bind(Label5, QStringLiteral("Label5"))
        .bind(Label6, QStringLiteral("Label6"));
}

void TKMonatsabschluss::FormInit()
{
    TKClosingWizard::FormInit();
    bool refused = false;
    controls::runGuarded([this, &refused] {
        chooseMonth();
        // The month is chosen before the sole-operator test, so the caption is set even when the
        // window closes.
        refused = !SoleOperator();
    });
    if (refused)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TKMonatsabschluss::chooseMonth()
{
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    // The closing date is read from the database again, not taken from the settings already
    // loaded.
    month_ = chooseClosingMonth(dm.FiscalYear(), datamodule::RefreshClosingDate(dm.database(), BasisDefs()));
    setWindowTitle(sTranslate(QStringLiteral("Monatsabschluss: "), QStringLiteral("kmonatab_69")) +
                   month_.periodLabel);
    const QString range = month_.firstDayText + QStringLiteral(" - ") + month_.lastDayText;
    LA_1->setText(range);
    LA_2->setText(range);
    const QString until = QStringLiteral("löschen bis ") + month_.lastDayText;
    CB_BuchLoeschen->setText(until);
    CB_IdentBuchLoeschen->setText(until);
    const QString closed = month_.fiscalYearClosed ? QStringLiteral("Wirtschaftsjahr abgeschlossen") : QString();
    Label5->setText(closed);
    Label6->setText(closed);
    // Only the closing box is unchecked and disabled; the delete boxes stay, and CheckStart can
    // enable Start again when one of them is checked.
    if (month_.fiscalYearClosed) {
        BT_Start->setEnabled(false);
        LA_1->setVisible(false);
        LA_2->setVisible(false);
        CB_Abschluss->setChecked(false);
        CB_Abschluss->setEnabled(false);
    }
}

void TKMonatsabschluss::CheckStart()
{
    if (Running() || ran_)
        return;
    // For example, only "abschließen" checked and mayRun true enables Start; all three boxes
    // cleared disables it.
    BT_Start->setEnabled((CB_Abschluss->isChecked() || CB_BuchLoeschen->isChecked() ||
                          CB_IdentBuchLoeschen->isChecked()) && mayRun());
}

data::WriteKind TKMonatsabschluss::runKind() const
{
    // Deleting postings is a delete; the closing alone changes the client's closed month.
    return CB_BuchLoeschen->isChecked() || CB_IdentBuchLoeschen->isChecked() ? data::WriteKind::Delete
                                                                              : data::WriteKind::Edit;
}

void TKMonatsabschluss::BT_StartClick()
{
    // A month number of 0 means no month was chosen, so there is nothing to run.
    if (Running() || ran_ || month_.monat == 0 || !mayRun())
        return;
    // The options are read before the gate is taken, since the subject the gate is entered with
    // depends on options.close.
    const MonthCloseOptions options{CB_Abschluss->isChecked(), CB_BuchLoeschen->isChecked(),
                                    CB_IdentBuchLoeschen->isChecked(), CB_Datenexport->isChecked()};
    // From the check of other programs to the run's end nobody logs on.
    std::unique_ptr<table::RunGate> gate;
    // False when enterAlone throws; gate stays null when the check finds other operators. Either
    // way, as with a refused confirmation, no run starts.
    if (!controls::runGuarded([&] {
            datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
            gate = enterAlone(dm.database(), MonthCloseRun::Subject(month_, options.close),
                              [&dm] { return !dm.OtherUsersLoggedIn(); });
        }) ||
        !gate || !confirmRun())
        return;

    ran_ = true;
    BeginRun();
    MonthCloseRun run(BasisDefs(), datamodule::DM_Vamo().database());
    run.OnLine = [this](const QString& line) { ShowProtokoll(line); };
    // Lets the run ask whether the operator has asked the frame to abort.
    run.AbortRequested = [this] { return AbortRequested(); };
    run.ReloadSettings = [] { datamodule::DM_Vamo().LoadClientSettings(); };
    run.Hook = Hook;
    run.Gate = gate.get();
    if (Now)
        run.Now = Now;
    // Every exception is caught so that EndRun and the release of the gate always follow the run.
    std::exception_ptr error;
    try {
        run.Run(month_, options);
    } catch (...) {
        error = std::current_exception();
    }
    EndRun(MonthCloseRun::Subject(month_, options.close), run.Reference(month_));
    controls::runGuarded([&gate] { gate->release(); });
    // Rethrown inside runGuarded, so the failure is reported like any other guarded error, after
    // the cleanup.
    if (error)
        controls::runGuarded([&error] { std::rethrow_exception(error); });
}

void registerMonthEndForm()
{
    initClosingDesigns();
    forms::registerFormClass(QStringLiteral("TKMonatsabschluss"),
                             [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
                                 return forms::TsForm::create<TKMonatsabschluss>(owner, maskName);
                             });
}

} // namespace vamo::postings::closing
