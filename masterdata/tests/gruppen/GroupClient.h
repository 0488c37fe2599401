#pragma once
// The "group client": a client database without the demo content holding persons 1 (PLZ 12345), 2 and 12 (PLZ
// 99999), cost-centre groups 1, 2 and 11 (the range at 11) and cost-type group 1, and three account-assignment
// keys: key 1 with two receivers, key 2 with three, key 3 named by an assignment row. The number ranges of the
// persons and the five group kinds as the default data of a new client brings them.
#include "../kostenstellen/KostenstellenFixture.h"

#include "framework/forms/TsForm.h"

#include <QStringList>

namespace vamo::masterdata::test {

class GroupClient : public CostCentreForm {
protected:
    GroupClient() { withDemoData = false; }
    void SetUp() override;
    void TearDown() override;
    // Creates a registered form of this library by its class name at `level`, shows it and runs its first show.
    template <class F>
    F& show(const QString& className)
    {
        F* f = qobject_cast<F*>(create(className));
        EXPECT_TRUE(f) << className.toStdString();
        return *f;
    }
    forms::TsForm* create(const QString& className);
    static void settle(int rounds = 10);
    // The values of one column of the rows the data set shows, in view order (the cursor ends on the first row).
    static QStringList column(TDataSet& ds, const QString& field);

    std::unique_ptr<forms::TsForm> shown;
    // The rights level the forms are opened at, set before their first show as the menu sets it.
    int level = 0;
};

} // namespace vamo::masterdata::test
