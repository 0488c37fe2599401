#pragma once
// The demo client of the cost-centre tests with the number ranges of the cost types, the seasonal keys and the
// surcharge definitions as the default data of a new client brings them (continued after the demo's numbers),
// and the forms of this library opened by class name.
#include "../kostenstellen/KostenstellenFixture.h"

#include "framework/forms/TsForm.h"

namespace vamo::masterdata::test {

class MasterDataClient : public CostCentreForm {
protected:
    void SetUp() override;
    void TearDown() override;
    // Creates a registered form of this library and shows it (its first show runs).
    template <class F>
    F& show(const QString& className)
    {
        F* f = qobject_cast<F*>(create(className));
        EXPECT_TRUE(f) << className.toStdString();
        return *f;
    }
    forms::TsForm* create(const QString& className);
    // Runs the event loop for about that long.
    static void wait(int ms);

    std::unique_ptr<forms::TsForm> shown;
    // The rights level the forms are opened at, set before their first show as the menu sets it.
    int level = 0;
};

} // namespace vamo::masterdata::test
