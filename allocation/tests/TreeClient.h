#pragma once
// The tree client: calculation 1 with the distribution rows 4 and 5 (row 4 valid from period 04) and the
// surcharge row 6, calculation 2 with the apportionment row 7; definitions V 3, V 4, Z 1, U 2, A 1; cost centres
// 100 and 200, cost types 4000 and 4100; fiscal year 2025. Questions are answered from `answers` (Yes when none
// is left), commands recorded and answered from `replies`.
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/client/ClientDb.h"

#include <QHash>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace vamo::allocation::test {

struct SentCommand {
    QString name;
    QString start;
    TDataSet* dataSet = nullptr;
};

class TreeClient : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Fills the tree client (SetUp does unless `empty`).
    void fill();
    bool empty = false;

    // "kalknr:verrtabnr:kind:verrechnr:ktnr:koartnr:ab:bis" per row of K_VERRTAB, by number.
    QStringList verrtab();
    int count(const QString& sql) { return client.value(sql).toInt(); }

    vamo::test::ClientDb client;
    std::unique_ptr<datamodule::TDM_Vamo> dm;
    std::unique_ptr<datamodule::DM_VamoRegistration> registration;
    QStringList shown; // key:text of every message
    QList<int> answers;
    std::vector<SentCommand> commands;
    QHash<QString, QString> replies; // by command name
};

} // namespace vamo::allocation::test
