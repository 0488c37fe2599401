// A client made by the last release (version 1.0.2, with the structure that release shipped: db/tests/release-1.0.2)
// and today's program: its logon offers the reorganisation, which brings the client to the shipped structure, and
// then two programs of one operator on one computer each keep a logon row of their own.
#include "admin/logon/RecordSessionLock.h"
#include "admin/logon/TAnmeldung.h"
#include "admin/newclient/DemoClient.h"
#include "admin/tests/logon/LogonFixture.h"
#include "admin/tests/metadaten/MetaDatenModel.h"
#include "framework/core/BasisDefs.h"
#include "framework/table/Locking.h"
#include "tests/DbFixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>

using namespace vamo::logon;
using vamo::logon::test::LogonFixture;

namespace {

const QString releaseVersion = QStringLiteral("1.0.2");

class ReleaseClientLogon : public LogonFixture {
protected:
    void SetUp() override
    {
        LogonFixture::SetUp();
        const QString meta = vamo::metadaten::metaDatenFolder();
        if (meta.isEmpty() || shippedFolder().isEmpty())
            GTEST_SKIP() << "db/MetaDaten not found";
        // What the release shipped beside its program: its structure and the design of today.
        releaseDir = root.path() + QStringLiteral("/release/");
        QDir().mkpath(releaseDir);
        QFile::link(QDir(meta).absoluteFilePath(QStringLiteral("../tests/release-1.0.2/MetaDaten")),
                    releaseDir + QStringLiteral("MetaDaten"));
        QFile::link(root.path() + QStringLiteral("/share/Design"), releaseDir + QStringLiteral("Design"));
        database = dataRoot + QStringLiteral("Mandanten/1_Muster GmbH/BRQ.GDB");
    }
    LogonProcess::Environment environmentWith(TsDatabase& db, RecordSessionLock& sessionLock)
    {
        auto env = environment();
        env.db = &db;
        env.lock = &sessionLock;
        return env;
    }
    QVariantList select(const QString& sql)
    {
        TsDatabase db;
        db.Open(database, vamo::test::embeddedParams());
        return db.SelectRow(sql);
    }
    // The fields of LOCKING's unique key, in order.
    QString lockingKey()
    {
        return select(QStringLiteral("select list(trim(RDB$FIELD_NAME), ',') from (select RDB$FIELD_NAME from "
                                     "RDB$INDEX_SEGMENTS where RDB$INDEX_NAME = 'LOCKING_KEY' "
                                     "order by RDB$FIELD_POSITION)"))
            .value(0)
            .toString();
    }
    QString version() { return select(QStringLiteral("select F1 from BRQDEF where SATZART = 'VI' and IND1 = 'VAMO'")).value(0).toString(); }

    QString releaseDir;
    QString database;
    RecordSessionLock firstLock;
    RecordSessionLock secondLock;
};

TEST_F(ReleaseClientLogon, TodaysProgramReorganisesTheClientAndTwoProgramsOfAnOperatorKeepTwoRows)
{
    // The client as the release's new-client wizard made it.
    BasisDefs().SetValue(QStringLiteral("PROGVERSION"), releaseVersion);
    auto releaseEnv = environment();
    releaseEnv.shippedDir = releaseDir;
    const vamo::newclient::DemoClientResult made = vamo::newclient::CreateDemoClient(releaseEnv);
    ASSERT_TRUE(made.created) << made.error.toStdString();
    ASSERT_EQ(version(), releaseVersion);
    ASSERT_EQ(lockingKey(), QStringLiteral("DATEI,REFERENZ"));

    // Today's program: ADMIN's logon offers the reorganisation; "Zurück" leaves the client as it is, unconnected.
    BasisDefs().SetValue(QStringLiteral("PROGVERSION"), QStringLiteral(VAMO_VERSION));
    TAnmeldung dialog(environmentWith(session, firstLock));
    dialog.ED_Bediener->setCurrentText(QStringLiteral("ADMIN"));
    dialog.ED_Codewort->setText(made.adminPassword);
    for (const bool run : {false, true}) {
        SCOPED_TRACE(run ? "Fertigstellen" : "Zurück");
        dialog.BT_Anmelden->click();
        ASSERT_EQ(dialog.NB_Seiten->currentIndex(), 1) << "the reorganisation is offered";
        EXPECT_TRUE(dialog.RE_Log->toPlainText().contains(QStringLiteral("Programmversionen sind unterschiedlich")));
        EXPECT_TRUE(dialog.BT_Fertig->isEnabled());
        EXPECT_FALSE(session.Connected());
        if (!run) {
            dialog.BT_Prior->click();
            EXPECT_EQ(dialog.NB_Seiten->currentIndex(), 0);
            EXPECT_EQ(version(), releaseVersion);
            EXPECT_EQ(lockingKey(), QStringLiteral("DATEI,REFERENZ"));
            continue;
        }
        dialog.BT_Fertig->click(); // runs the reorganisation, then logs on
        ASSERT_EQ(dialog.result(), 1) << dialog.RE_Log->toPlainText().toStdString();
    }
    EXPECT_EQ(version(), QStringLiteral(VAMO_VERSION));
    EXPECT_EQ(lockingKey(), QStringLiteral("DATEI,REFERENZ,VERBINDUNG"));
    EXPECT_EQ(select(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'LOCKING_NAME'"))
                  .value(0)
                  .toInt(),
              1);
    EXPECT_TRUE(shownKeys.isEmpty()) << shownKeys.join(u' ').toStdString();

    // A second program of ADMIN on the same computer logs on without a question.
    TsDatabase secondDb;
    LogonProcess second(environmentWith(secondDb, secondLock));
    second.LoadClientList();
    ASSERT_EQ(second.Logon(QStringLiteral("ADMIN"), made.adminPassword).next, LogonProcess::Next::Accept);

    TsDatabase third;
    third.Open(database, vamo::test::embeddedParams());
    auto adminRows = [&] {
        return third.SelectRow(QStringLiteral("select count(*) from LOCKING where DATEI = '$BEDIENER$' and "
                                              "BEDIENER = 'ADMIN_VAMO' and RECHNER = 'pc1'"))
            .value(0)
            .toInt();
    };
    EXPECT_EQ(adminRows(), 2);
    EXPECT_EQ(vamo::table::loggedOnPrograms(third).size(), 2u);

    // The first logs off: the second is still logged on, seen from the third connection.
    vamo::table::releaseOperatorSession(session);
    session.Close();
    EXPECT_EQ(adminRows(), 1);
    EXPECT_EQ(vamo::table::loggedOnPrograms(third).size(), 1u);
    EXPECT_TRUE(shownKeys.isEmpty()) << shownKeys.join(u' ').toStdString();
}

} // namespace
