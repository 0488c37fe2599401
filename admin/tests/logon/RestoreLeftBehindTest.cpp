// The logon to a client whose database a restore holds, or a restore left behind shut down.
#include "admin/tests/logon/LogonFixture.h"

#include "admin/restore/RestoreMark.h"
#include "framework/db/TsService.h"
#include "tests/DbFixture.h"

#include <QFile>
#include <QFileInfo>

using namespace vamo::logon;
using vamo::logon::test::ClientDb;
using vamo::logon::test::LogonFixture;

namespace {

using Next = LogonProcess::Next;

class RestoreLeftBehind : public LogonFixture {
protected:
    QString client()
    {
        ClientDb db;
        db.version = QStringLiteral("3.2.1");
        db.operators = {{QStringLiteral("MAI"), QStringLiteral("Mai-pw")}};
        const QString path = createDatabase(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"), db);
        writeClientFile(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"));
        return path;
    }
    static void shutDown(const QString& path, TsService::Shutdown mode)
    {
        TsService service;
        service.Attach({}, vamo::test::embeddedParams().user, vamo::test::embeddedParams().password);
        service.ShutDown(path, mode, TsService::Others::Refuse);
    }
    static QString touch(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("unfertig");
        return path;
    }
};

// While a restore holds the database (shut down to one attachment, which every workstation could take as the
// owner), the logon is refused with a message and the client stays in the list.
TEST_F(RestoreLeftBehind, ARunningRestoreRefusesTheLogonAndSaysWhy)
{
    const QString path = client();
    auto mark = vamo::restore::RestoreMark::take(path);
    ASSERT_TRUE(mark);
    shutDown(path, TsService::Shutdown::Single);

    LogonProcess p(environment());
    p.LoadClientList();
    EXPECT_EQ(p.Logon(QStringLiteral("MAI"), QStringLiteral("Mai-pw")).next, Next::Stay);
    EXPECT_TRUE(shownTexts.join(u'\n').contains(QStringLiteral("läuft gerade eine Datenrücksicherung")))
        << shownTexts.join(u'\n').toStdString();
    EXPECT_GE(p.rowOfFolder(QStringLiteral("Firma")), 0);
    session.Close();

    TsService service;
    service.Attach({}, vamo::test::embeddedParams().user, vamo::test::embeddedParams().password);
    service.BringOnline(path);
    mark->remove();
    EXPECT_EQ(p.Logon(QStringLiteral("MAI"), QStringLiteral("Mai-pw")).next, Next::Accept);
    session.Close();
}

// A restore that died with its watcher left the database shut down, its mark and its files: the logon brings the
// database back online, removes the unfinished files, says so and logs on.
TEST_F(RestoreLeftBehind, TheLogonBringsBackADatabaseADeadRestoreLeftShutDown)
{
    const QString path = client();
    const QString work = touch(path + QStringLiteral(".ruecksicherung_20260101_120000_000.neu"));
    const QString safety = touch(path + QStringLiteral(".vor_ruecksicherung_20260101_120000_000.fbk"));
    const QString older = touch(path + QStringLiteral(".vor_ruecksicherung_20250101_120000_000.fbk"));
    {
        auto mark = vamo::restore::RestoreMark::take(path);
        ASSERT_TRUE(mark);
        mark->record({work, safety});
        shutDown(path, TsService::Shutdown::Single);
        shutDown(path, TsService::Shutdown::Full);
    } // the restore's process ends without removing its mark

    LogonProcess p(environment());
    p.LoadClientList();
    EXPECT_EQ(p.Logon(QStringLiteral("MAI"), QStringLiteral("Mai-pw")).next, Next::Accept)
        << shownTexts.join(u'\n').toStdString();
    session.Close();
    const QString said = shownTexts.join(u'\n');
    EXPECT_TRUE(said.contains(QStringLiteral("wieder freigegeben")) && said.contains(work) && said.contains(safety))
        << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_FALSE(QFileInfo::exists(safety));
    EXPECT_TRUE(QFileInfo::exists(older)) << "a copy the restore did not make stays";
    EXPECT_FALSE(QFileInfo::exists(vamo::restore::restoreMarkFile(path)));
    EXPECT_GE(p.rowOfFolder(QStringLiteral("Firma")), 0);
}

} // namespace
