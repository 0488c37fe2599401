// The small bars of the detail tabs (activities, plan, the allocation tabs, attachments) offer their + and − only
// where the form's level allows an insert and a delete: an operator whose menu gives "Kostenstellen" level 2 or 3
// opens cost centre 1000 and sees them grey on every tab; the cost objects, opened at those levels, the same.
#include "GroupOperator.h"

#include "../kostentraeger/CostObjectFixture.h"
#include "framework/data/WriteGate.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "masterdata/MasterDataForms.h"
#include "masterdata/kostentraeger/TKKostentraeger.h"

using namespace vamo::masterdata;
using vamo::data::WriteKind;
using vamo::masterdata::test::AccountMenu;
using vamo::masterdata::test::CostCentreFormOfAGroup;

namespace {

// "<bar> INSERT|DELETE" of every small bar's button that is enabled while its tab shows, the tabs shown one by one.
QStringList enabledTabButtons(TAccountForm& f)
{
    QStringList out;
    std::vector<vamo::grid::TsNavBar*> bars{f.NV_Leistung, f.NV_Planung, f.NV_Anlagen};
    for (const TAccountForm::AllocationTab& t : f.allocations)
        bars.push_back(t.bar);
    for (int tab = 1; tab <= 12; ++tab) {
        f.ShowTab(tab);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        for (vamo::grid::TsNavBar* bar : bars)
            if (bar && bar->isVisible())
                for (const char* word : {"INSERT", "DELETE"})
                    if (bar->ButtonEnabled(QLatin1String(word)))
                        out << bar->objectName() + QLatin1Char(' ') + QLatin1String(word);
    }
    out.removeDuplicates();
    return out;
}

// The words a level allows, over all bars: none above level 1.
bool anyAllowed(int level)
{
    return vamo::data::levelAllowsWrite(level, WriteKind::Insert) || vamo::data::levelAllowsWrite(level, WriteKind::Delete);
}

class CostObjectTabBars : public vamo::masterdata::test::CostObjectForm {};

class CostCentreTabBars : public CostCentreFormOfAGroup {};

TEST_F(CostCentreTabBars, PlusAndMinusAreGreyWhereTheLevelForbidsThem)
{
    for (int level : {2, 3}) {
        SCOPED_TRACE(level);
        AccountMenu menu;
        logOnAsGroupOperator(menu, level);
        ASSERT_FALSE(HasFatalFailure());
        int recht = -1;
        QStringList enabled;
        ASSERT_TRUE(openCostCentre1000(menu, recht, [&](TKKostenstellen& f) { enabled = enabledTabButtons(f); }));
        EXPECT_EQ(recht, level);
        ASSERT_FALSE(anyAllowed(level));
        EXPECT_TRUE(enabled.isEmpty()) << enabled.join(u',').toStdString();
    }
}

TEST_F(CostObjectTabBars, PlusAndMinusAreGreyWhereTheLevelForbidsThem)
{
    for (int level : {0, 2, 3}) {
        SCOPED_TRACE(level);
        registerMasterDataForms();
        std::unique_ptr<TKKostentraeger> f(
            qobject_cast<TKKostentraeger*>(vamo::forms::formClassFactory(QStringLiteral("TKKostentraeger"))(nullptr, {})));
        ASSERT_TRUE(f);
        f->Recht = quint8(level);
        f->show();
        for (int i = 0; i < 10 && !f->TA_Kst->Active(); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(f->TA_Kst->Active());
        ASSERT_FALSE(f->TA_Kst->IsEmpty());
        f->ShowTab(1);
        const QStringList enabled = enabledTabButtons(*f);
        if (anyAllowed(level))
            EXPECT_FALSE(enabled.isEmpty()); // at full rights the bars offer their buttons
        else
            EXPECT_TRUE(enabled.isEmpty()) << enabled.join(u',').toStdString();
        f->close();
    }
}

} // namespace
