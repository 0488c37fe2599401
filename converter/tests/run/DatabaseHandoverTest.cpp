// The run's database is the settings object's while the steps work, and the previous one comes back afterwards.
#include "converter/run/ConversionRun.h"
#include "converter/tests/ConverterTestSupport.h"
#include "framework/core/BasisDefs.h"

#include <gtest/gtest.h>

using namespace vamo::converter;

TEST(ConversionRunHandover, StepsWorkOnTheRunsDatabase)
{
    test::ConverterDb db;
    ConversionRun run(db.dm);
    // The database in the settings object before the run; the last check of both runs, the
    // succeeding one and the one with a failing step, compares against it.
    TsDatabase* before = BasisDefs().Database;
    std::vector<TsDatabase*> seen;
    bool connected = false;
    StepOperations ops;
    // Each step records the settings object's database at the moment it runs, and the import also
    // records whether that database is connected. The run must show the run's own IBDB twice,
    // first for the import and then for the cost-centre managers.
    ops.importDefinitions = [&](const QString&) {
        seen.push_back(BasisDefs().Database);
        connected = BasisDefs().Database && BasisDefs().Database->Connected();
        return true;
    };
    ops.convertCostCentreManagers = [&] {
        seen.push_back(BasisDefs().Database);
        return true;
    };
    run.Steps = standardStepTable(ops);
    // The target preparation is stubbed to succeed, so the run goes straight to its steps.
    run.PrepareTarget = [](bool) { return true; };
    RunInput in;
    in.years.push_back({1997, 0, QStringLiteral("01.01.1997"), QStringLiteral("31.12.1997"), QStringLiteral("/alt")});
    in.checked = {true};
    in.currentIndex = 0;
    run.Run(false, in);
    EXPECT_EQ(seen, (std::vector<TsDatabase*>{&db.dm.IBDB, &db.dm.IBDB}));
    EXPECT_TRUE(connected);
    EXPECT_EQ(BasisDefs().Database, before);

    // Also when a step fails.
    ops.importDefinitions = [&](const QString&) { return false; };
    // The step table is built again from the changed ops, so that the run uses the failing import.
    run.Steps = standardStepTable(ops);
    EXPECT_EQ(run.Run(false, in), ConversionRun::Outcome::Failed);
    EXPECT_EQ(BasisDefs().Database, before);
}
