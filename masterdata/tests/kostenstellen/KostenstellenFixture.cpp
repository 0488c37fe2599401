/*
 * Builds and dismantles the cost-centre form's test world on a client database, and gives the
 * tests helpers to open the form, count list rows, read report variables and pick period items.
 * SetUp fills the shared BasisDefs, seeds the cost-centre number range and the demo data, then
 * creates the data module and its registration. Command requests are recorded and answered from
 * `replies`, and message requests are recorded and answered from `answer`. TearDown releases the
 * form first, then unhooks the handlers and the database, then drops the registration before the
 * data module.
 */
#include "KostenstellenFixture.h"

#include "admin/newclient/DemoData.h"
#include "framework/controls/TsEdit.h"
#include "framework/forms/TsForm.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/table/TsTable.h"
#include "masterdata/MasterDataForms.h"
#include "masterdata/pattern/ReportVars.h"
#include "shell/datamodule/ValueLists.h"

#include <QCoreApplication>

namespace vamo::masterdata::test {

void CostCentreForm::SetUp()
{
    TBasisDefs& defs = BasisDefs();
    defs.Database = &client.db();
    defs.SetValue(QStringLiteral("BedName"), QStringLiteral("ADMIN"));
    defs.SetValue(QStringLiteral("BED_PROG"), QStringLiteral("ADMIN_VAMO"));
    defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
    // BasisDefs() is shared by every test, so report variables left by an earlier test are cleared
    // before this one reads them.
    defs.List(QStringLiteral("ReportVar")).clear();
    // The number range of the cost centres, as the default data of a new client brings it.
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                               "('TI', 'KST', '', '', 'Kostenstellen', 'KSTNR', '1', '999999999999', '0', '1')"));
    if (withDemoData)
        newclient::InsertDemoData(client.db(), QDate(2026, 6, 15));
    dm = std::make_unique<datamodule::TDM_Vamo>(defs, &client.db());
    registration = std::make_unique<datamodule::DM_VamoRegistration>(*dm);
    dm->LoadClientSettings();
    for (auto& [name, entries] : datamodule::BuildValueLists())
        defs.List(name) = entries;
    // Counts each open of the data module's shared query; the tests compare it with multiples of
    // one edit-page load.
    dm->TA_SQL.AfterOpen = [this](TDataSet&) { ++sqlOpens; };
    defs.OnExecuteCommand = [this](const CommandRequest& r, QString& result) {
        // The copy of "ReportVar" is taken at call time, so later changes don't alter it; a
        // command name missing from `replies` gets an empty result.
        commands.push_back({r.Name, r.Start, BasisDefs().List(QStringLiteral("ReportVar")), r.Sender});
        result = replies.value(r.Name);
    };
    setMessageSeam([this](const MessageRequest& r) {
        messages.push_back(r);
        // A message with one button gets mrOk whatever `answer` holds, so setting `answer` only
        // steers real questions.
        return r.style.buttons.size() > 1 ? answer : int(mrOk);
    });
}

void CostCentreForm::TearDown()
{
    // The form is destroyed while the handlers and the data module still exist, since its
    // destruction still changes the shared report variables.
    form.reset();
    setMessageSeam({});
    BasisDefs().OnExecuteCommand = {};
    BasisDefs().Database = nullptr;
    registration.reset();
    dm.reset();
}

TKKostenstellen& CostCentreForm::open()
{
    registerMasterDataForms();
    const forms::FormFactory factory = forms::formClassFactory(QStringLiteral("TKKostenstellen"));
    EXPECT_TRUE(factory);
    form.reset(qobject_cast<TKKostenstellen*>(factory(nullptr, {})));
    form->show();
    // Allows at most ten event passes for the list table to open; if it stays closed, EXPECT
    // records a failure but the form is still returned.
    for (int i = 0; i < 10 && !form->TA_Kst->Active(); ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(form->TA_Kst->Active());
    return *form;
}

int listRows(TsTable& t)
{
    int n = 0;
    // Walks from First to Eof, so the count covers every row of the list and leaves the cursor at
    // the end.
    for (t.First(); !t.Eof(); t.Next())
        ++n;
    return n;
}

QString reportVarOf(const QString& name) { return reportVar(BasisDefs().List(QStringLiteral("ReportVar")), name); }

void CostCentreForm::selectPeriod(TsEdit& combo, const QString& label)
{
    // The change handler is unhooked while the item is selected and restored afterwards, also when
    // no item matches.
    const auto change = combo.OnComboChange;
    combo.OnComboChange = nullptr;
    for (int i = 0; i < combo.Items().size(); ++i)
        if (combo.Items().at(i).startsWith(label)) {
            combo.SelectItem(i);
            break;
        }
    combo.OnComboChange = change;
}

void CostCentreForm::wholeYear()
{
    // Period 13 carries the label "(12.2026)", so 1 to 13 spans the whole demo year.
    const QString from = QStringLiteral("01 (01.2026)"), to = QStringLiteral("13 (12.2026)");
    for (TsEdit* e : {form->ED_Von, form->ED_Von2, form->ED_Von3, form->ED_LVon})
        selectPeriod(*e, from);
    for (TsEdit* e : {form->ED_Bis, form->ED_Bis2, form->ED_Bis3, form->ED_LBis})
        selectPeriod(*e, to);
    for (const auto& t : form->allocations) {
        selectPeriod(*t.von, from);
        selectPeriod(*t.bis, to);
    }
}

} // namespace vamo::masterdata::test
