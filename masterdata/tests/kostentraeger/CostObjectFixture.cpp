/*
 * Extends the cost-centre fixture with five extra cost objects under the search name EXTRA, opens
 * the cost-object form through its registered class name into `ktr`, and sets all its period
 * fields to 2026. openKtr must run before wholeYearKtr, which reads `ktr`.
 */
#include "CostObjectFixture.h"

#include "framework/table/TsTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "masterdata/MasterDataForms.h"

#include <QCoreApplication>

namespace vamo::masterdata::test {

void CostObjectForm::SetUp()
{
    CostCentreForm::SetUp();
    // Each row gets BEZEICH1 "Nummer " plus its number, so the empty number's row is named "Nummer
    // " with a trailing space.
    for (const char* nr : {"0100", "", "A\"1", "+10", "10"})
        client.exec(QStringLiteral("insert into KTR (KTRNR, SUCHNAME, BEZEICH1) values (?, 'EXTRA', ?)"),
                    {QString::fromLatin1(nr), QStringLiteral("Nummer ") + QString::fromLatin1(nr)});
}

void CostObjectForm::TearDown()
{
    // The form is destroyed before the base fixture's teardown runs.
    ktr.reset();
    CostCentreForm::TearDown();
}

TKKostentraeger& CostObjectForm::openKtr()
{
    registerMasterDataForms();
    const forms::FormFactory factory = forms::formClassFactory(QStringLiteral("TKKostentraeger"));
    EXPECT_TRUE(factory);
    ktr.reset(qobject_cast<TKKostentraeger*>(factory(nullptr, {})));
    ktr->show();
    for (int i = 0; i < 10 && !ktr->TA_Kst->Active(); ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(ktr->TA_Kst->Active());
    return *ktr;
}

void CostObjectForm::wholeYearKtr()
{
    const QString from = QStringLiteral("01 (01.2026)"), to = QStringLiteral("13 (12.2026)");
    for (TsEdit* e : {ktr->ED_Von, ktr->ED_Von2, ktr->ED_Von3, ktr->ED_LVon})
        selectPeriod(*e, from);
    for (TsEdit* e : {ktr->ED_Bis, ktr->ED_Bis2, ktr->ED_Bis3, ktr->ED_LBis})
        selectPeriod(*e, to);
    for (const auto& t : ktr->allocations) {
        selectPeriod(*t.von, from);
        selectPeriod(*t.bis, to);
    }
}

} // namespace vamo::masterdata::test
