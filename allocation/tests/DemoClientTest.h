#pragma once
// The demo client of 2026 on a temporary database, with the cost centres' number range, its data module registered
// and its settings loaded; every message is recorded in `shown` ("key:text") and answered with `answer`.
#include "admin/newclient/DemoData.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/client/ClientDb.h"

#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace vamo::allocation::test {

class DemoClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TBasisDefs& defs = BasisDefs();
        defs.Database = &client.db();
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                                   "('TI', 'KST', '', '', 'Kostenstellen', 'KSTNR', '1', '999999999999', '0', '1')"));
        newclient::InsertDemoData(client.db(), QDate(2026, 6, 15));
        dm = std::make_unique<datamodule::TDM_Vamo>(defs, &client.db());
        registration = std::make_unique<datamodule::DM_VamoRegistration>(*dm);
        dm->LoadClientSettings();
        setMessageSeam([this](const MessageRequest& r) {
            shown << r.key + QLatin1Char(':') + r.text;
            return answer;
        });
    }
    void TearDown() override
    {
        setMessageSeam({});
        registration.reset();
        dm.reset();
        BasisDefs().Database = nullptr;
    }

    int answer = mrNo;
    vamo::test::ClientDb client;
    std::unique_ptr<datamodule::TDM_Vamo> dm;
    std::unique_ptr<datamodule::DM_VamoRegistration> registration;
    QStringList shown;
};

} // namespace vamo::allocation::test
