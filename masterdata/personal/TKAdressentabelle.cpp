/*
 * Registers and builds the persons form, which lists table PERSONAL in a single grid. bindFields
 * ties the members to the design's components by name, and FormCreate hands them to the grid-list
 * pattern with title sorting, multiple selection and edit actions switched on.
 * registerAdressentabelleForm registers the design resource and the form class under
 * "TKAdressentabelle".
 */
#include "masterdata/personal/TKAdressentabelle.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/data/DataSource.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"

#include <QStatusBar>

// Outside any namespace, as the resource initialiser requires.
static void initPersonalDesigns() { Q_INIT_RESOURCE(personal_designs); }

namespace vamo::masterdata {

TKAdressentabelle::TKAdressentabelle(QWidget* owner) : TGridListForm(owner)
{
    // The control, table and grid classes are made available before the design's components are
    // bound to the members.
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

void TKAdressentabelle::bindFields(forms::ComponentBinder& b)
{
    // Each name must match a component of the design; the binder fills the member of the same
    // name.
    b.bind(TA_PERSONAL, QStringLiteral("TA_PERSONAL"))
        .bind(DS_Personal, QStringLiteral("DS_Personal"))
        .bind(GR_Personal, QStringLiteral("GR_Personal"))
        .bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(ED_Filter, QStringLiteral("ED_Filter"))
        .bind(StatusBar1, QStringLiteral("StatusBar1"));
}

void TKAdressentabelle::FormCreate()
{
    // Parts left unset keep their defaults; the grid-list pattern gets the table, grid, navigation
    // bar, filter edit and status bar.
    GridListParts p;
    p.table = TA_PERSONAL;
    p.grid = GR_Personal;
    p.navBar = pNavBar1;
    p.filterEdit = ED_Filter;
    p.statusBar = StatusBar1;
    p.titleSort = true;
    p.multiSelect = true;
    p.editActions = true;
    setupGridList(p);
}

void registerAdressentabelleForm()
{
    // The function-local static makes registration happen once: repeated calls reuse the stored
    // result and register nothing again.
    static const bool done = [] {
        initPersonalDesigns();
        // The factory creates the form for the given owner and mask name through TsForm::create.
        forms::registerFormClass(QStringLiteral("TKAdressentabelle"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TKAdressentabelle>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::masterdata
