/*
 * A frame without data: its printer menu starts the line report of the cost allocation sheet with
 * the booked periods. Whenever its window is deactivated or the form is destroyed, it removes the
 * listennr and Bezeich report variables.
 */
#include "allocation/bab/TKFKALK.h"

#include "allocation/bab/BabRules.h"
#include "framework/controls/ControlClasses.h"
#include "framework/core/BasisDefs.h"
#include "framework/forms/Component.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsNavBar.h"
#include "masterdata/pattern/ReportVars.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/PeriodCombos.h"

#include <QAction>
#include <QEvent>

namespace vamo::allocation {

TKFKALK::TKFKALK(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    grid::ensureGridClasses();
}

TKFKALK::~TKFKALK()
{
    FormDeactivate();
}

void TKFKALK::bindFields(forms::ComponentBinder& b)
{
    b.bind(pNavBar1, QStringLiteral("pNavBar1"));
}

void TKFKALK::FormCreate()
{
    // A menu item that is not a QAction prints with an empty caption.
    pNavBar1->OnReportClick = [this](QObject* item) {
        auto* action = qobject_cast<QAction*>(item);
        Print(action ? action->text() : QString());
    };
}

void TKFKALK::Print(const QString& menuCaption)
{
    // The report asks for its periods from lists filled as the program's period lists are.
    const QString periods = ktools::BookedPeriodsText(datamodule::DM_Vamo(), QString(), QStringLiteral(";"));
    BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("zqReporter4.dll"), 1,
                               masterdata::reportStartText(bab::lineReportName(menuCaption, false))
                                   + bab::linePeriodListLines(periods));
}

void TKFKALK::FormDeactivate()
{
    masterdata::clearReportVars(BasisDefs().List(QStringLiteral("ReportVar")),
                                {QStringLiteral("listennr"), QStringLiteral("Bezeich")});
}

bool TKFKALK::event(QEvent* e)
{
    // Cleared on each deactivation as well as in the destructor.
    if (e->type() == QEvent::WindowDeactivate)
        FormDeactivate();
    return TsForm::event(e);
}

} // namespace vamo::allocation
