#pragma once
// The definitions client: cost centres K100, K200, cost object T1; cost types 4000, 4100, 4900 (kind 3) and 8000
// (kind 8); activity types 1 to 3 with prices and quantities of K100 for 1 and 2; the definitions R 1 ("L",
// prices "2" per activity type, activity types "1,3"), V 1 ("F"), U 1 ("B"), Z 1 ("G"), A 1 ("2") in calculation
// 1; fiscal year 2025. Questions are answered from `answers` (Yes when none is left), commands recorded and
// answered from `replies`.
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/ModalDriver.h"
#include "tests/client/ClientDb.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class QWidget;

namespace vamo::allocation::test {

struct DefinitionCommand {
    QString name;
    QString start;
};

class DefinitionsClient : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    int count(const QString& sql, const QVariantList& params = {}) { return client.value(sql, params).toInt(); }

    vamo::test::ClientDb client;
    std::unique_ptr<datamodule::TDM_Vamo> dm;
    std::unique_ptr<datamodule::DM_VamoRegistration> registration;
    QStringList shown; // key:text of every message
    QList<int> answers;
    std::vector<DefinitionCommand> commands;
    QHash<QString, QStringList> replies; // by command name, taken in order (empty when none is left)
    // Runs when a command of that name arrives (instead of the reply), e.g. to drive a nested dialog.
    QHash<QString, std::function<QString(const QString& start)>> handlers;
};

// Runs `open`, which opens a dialog of class T modally and gives its result; `drive` runs on the dialog once it has
// initialised itself and `ready` holds for it, and the dialog is closed then (see vamo::test::driveModal). `seen`
// tells whether it was driven.
template <class T>
QString driveModal(const std::function<QString()>& open, const std::function<bool(T&)>& ready,
                   const std::function<void(T&)>& drive, bool* seen = nullptr)
{
    QString result;
    const bool driven = vamo::test::driveModal<T>([&] { result = open(); }, ready, drive);
    if (seen)
        *seen = driven;
    return result;
}

} // namespace vamo::allocation::test
