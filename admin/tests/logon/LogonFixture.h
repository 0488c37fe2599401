#pragma once
// A data root with client folders and small client databases (the few tables the logon reads), a session
// connection, a fake session lock and the messages shown.
#include "admin/logon/LogonProcess.h"
#include "admin/tests/logon/FakeSessionLock.h"
#include "tests/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace vamo::logon::test {

struct ClientDb {
    bool brqdef = true;
    bool userTables = true;
    bool passwortColumn = true; // false: USERTABLE lacks PASSWORT, so reading the operator fails
    QString version;            // F1 of the VI row of VAMO; empty: no such row
    QString mandNr = QStringLiteral("007");
    QString name1 = QStringLiteral("Muster GmbH");
    QList<std::pair<QString, QString>> operators; // number, password
};

class LogonFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates Mandanten/<folder>/<file> with the tables of `clientDb`; gives the database's path.
    QString createDatabase(const QString& folder, const QString& file, const ClientDb& clientDb);
    // Writes Mandanten/<folder>/Mandant.txt.
    QString writeClientFile(const QString& folder, const QString& databaseName);
    LogonProcess::Environment environment();
    // A shipped folder holding the program's MetaDaten and Design (links into the source tree); empty when the
    // source tree cannot be found.
    QString shippedFolder();
    // The keys of the messages shown so far, upper-cased.
    QStringList shownKeys;
    QStringList shownTexts;
    QStringList shownCaptions;

    vamo::test::TempDir root;
    QString dataRoot;
    TsDatabase session;
    FakeSessionLock lock;

private:
    QStringList savedSettings_;
};

} // namespace vamo::logon::test
