/*
 * Opens the client's plan defaults, the K_BASIS row, for editing. FormInit reads the first LFDNR
 * of K_BASIS into the lfdnr parameter of TA_Basis before opening it. It also makes PMONATJAHR show
 * the matching item of ED_Bezug. Closing first asks whether to save pending changes and keeps the
 * form open if that is refused or fails. The destructor cancels an edit or insert still pending.
 */
#include "postings/plan/TPlanVoreinstellungen.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/data/Field.h"
#include "framework/db/TsDatabase.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "postings/plan/PlanRules.h"

#include <QCloseEvent>

namespace vamo::postings::plan {

TPlanVoreinstellungen::TPlanVoreinstellungen(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TPlanVoreinstellungen::~TPlanVoreinstellungen()
{
    // A row still in edit or insert when the form is destroyed is cancelled, not posted; the
    // result of runGuarded is not checked here.
    if (TA_Basis && (TA_Basis->State() == dsEdit || TA_Basis->State() == dsInsert))
        controls::runGuarded([this] { TA_Basis->Cancel(); });
}

void TPlanVoreinstellungen::bindFields(forms::ComponentBinder& b)
{
    b.bind(TA_Basis, QStringLiteral("TA_Basis"))
        .bind(DS_Basis, QStringLiteral("DS_Basis"))
        .bind(NV_Verteil, QStringLiteral("NV_Verteil"))
        .bind(ED_Einstell, QStringLiteral("ED_Einstell"))
        .bind(ED_Saison, QStringLiteral("ED_Saison"))
        .bind(ED_FixBeiSais, QStringLiteral("ED_FixBeiSais"))
        .bind(ED_Variator, QStringLiteral("ED_Variator"))
        .bind(ED_Bezug, QStringLiteral("ED_Bezug"));
}

void TPlanVoreinstellungen::FormInit()
{
    TsForm::FormInit();
    controls::runGuarded([this] {
        TA_Basis->CheckDatabase();
        // An empty K_BASIS gives a null first value, so lfdnr becomes "0".
        const QVariantList row = TA_Basis->GetDatabase()->SelectRow(QStringLiteral("select first 1 LFDNR from K_BASIS"));
        // The parameter is set only if the record types carry an lfdnr parameter; otherwise the
        // table opens without it.
        if (TParam* p = TA_Basis->Satzarten().FindParam(QStringLiteral("lfdnr")))
            p->Value = row.value(0).isNull() ? QStringLiteral("0") : row.value(0).toString();
        TA_Basis->Open();
        if (TField* f = TA_Basis->FindField(QStringLiteral("PMONATJAHR")))
            f->OnGetText = [this](TField& field, QString& text, bool) {
                text = referenceItem(field.IsNull() ? QString() : field.Value().toString(), ED_Bezug->Items());
            };
        ED_Bezug->DataChange();
    });
}

void TPlanVoreinstellungen::closeEvent(QCloseEvent* e)
{
    bool ok = true;
    // The question is asked only while the table is open; a false answer or a failed guarded call
    // both keep the form open.
    if (TA_Basis->Active() && !controls::runGuarded([&] { ok = AskSaveChanges(*TA_Basis); }))
        ok = false;
    if (!ok) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

} // namespace vamo::postings::plan
