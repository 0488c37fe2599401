#pragma once
// The cost-object form on the demo client with cost objects whose numbers look alike as text ("0100", "+10",
// "10"), an empty number and a number with a double quote.
#include "../kostenstellen/KostenstellenFixture.h"
#include "masterdata/kostentraeger/TKKostentraeger.h"

namespace vamo::masterdata::test {

class CostObjectForm : public CostCentreForm {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the form through its registered class name and runs its first show.
    TKKostentraeger& openKtr();
    // Puts the period fields of the form on the whole demo year without loading.
    void wholeYearKtr();
    std::unique_ptr<TKKostentraeger> ktr;
};

} // namespace vamo::masterdata::test
