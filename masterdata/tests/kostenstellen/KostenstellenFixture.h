#pragma once
// The cost-centre form on a temporary client database with the demo content of 2026, its data module registered,
// a recording command handler and a scripted message dialog.
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "masterdata/kostenstellen/TKKostenstellen.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/client/ClientDb.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vamo::masterdata::test {

struct RecordedCommand {
    QString name;
    QString start;
    QStringList reportVars; // "ReportVar" at the time of the call
    QObject* sender = nullptr;
};

class CostCentreForm : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the form and runs its first show.
    TKKostenstellen& open();
    // Selects the item of a period combo that begins with the label ("01 (01.2026)").
    static void selectPeriod(TsEdit& combo, const QString& label);
    // Puts the detail period fields on the whole demo year (period 1 to 13) without loading.
    void wholeYear();
    bool withDemoData = true;

    vamo::test::ClientDb client;
    std::unique_ptr<datamodule::TDM_Vamo> dm;
    std::unique_ptr<datamodule::DM_VamoRegistration> registration;
    std::unique_ptr<TKKostenstellen> form;
    std::vector<RecordedCommand> commands;
    QHash<QString, QString> replies; // by command name
    std::vector<MessageRequest> messages;
    int answer = mrYes; // the answer of every question
    int sqlOpens = 0;   // openings of the shared query
};

// The rows of a list (the paged table holds only a window of them).
int listRows(TsTable& t);
// The report variable of that name as the forms left it.
QString reportVarOf(const QString& name);

} // namespace vamo::masterdata::test
