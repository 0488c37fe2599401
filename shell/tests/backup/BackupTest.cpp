#include "tests/LiveLockRows.h"
#include "shell/backup/BackupProgram.h"
#include "shell/backup/BackupRequest.h"
#include "shell/backup/BackupRun.h"
#include "shell/backup/BackupWindow.h"
#include "shell/backup/RestoreWatch.h"
#include "admin/restore/RestoreMark.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "shell/main/ExecuteAndCopyData.h"

#include "framework/ipc/AppCopyData.h"
#include "tests/DbFixture.h"
#include "tests/KillRunner.h"
#include "tests/client/ClientDb.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>

using namespace vamo::shell;
using namespace vamo::shell::backup;

namespace {

QByteArray block(const QString& start, const QString& database, const QString& user = QStringLiteral("SYSDBA"),
                 const QString& password = QStringLiteral("masterkey"))
{
    return (QStringLiteral("Start=%1\r\nBedname=ANNA\r\nProgTitle=BRQ\r\nProgName=VAMO\r\nBackup_Name=VAARCHIV\r\n"
                           "DatabaseName=%2\r\nDBUserName=%3\r\nDBPassword=%4\r\nDBUNCPfad=\r\n")
                .arg(start, database, user, password))
        .toLatin1();
}

TEST(BackupRequest, CommandLineAndBlock)
{
    const auto r = parseBackupRequest({"START_RESTORE", "Sprache=DEU", "Zoom=100", "--archive", "/a/b.fbk", "--no-dialog"},
                                      block("Restore", "srv/3051:/daten/x.fdb", "SYSDBA", "g=eheim"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, BackupKind::Restore);
    EXPECT_EQ(r->archive, "/a/b.fbk");
    EXPECT_TRUE(r->noDialog);
    EXPECT_EQ(r->databaseName, "srv/3051:/daten/x.fdb");
    EXPECT_EQ(r->dbPassword, "g=eheim");
    EXPECT_EQ(r->backupName, "VAARCHIV");
    EXPECT_FALSE(parseBackupRequest({}, {}));
    EXPECT_FALSE(parseBackupRequest({"BACKUP"}, {}));
    EXPECT_FALSE(parseBackupRequest({"START_BACKUP", "--archive"}, {}));
    EXPECT_EQ(r->language, "DEU");
    EXPECT_EQ(r->zoom, 100);
    EXPECT_TRUE(r->skinFile.isEmpty());

    // Zoom and skin as the main program passes them; a zoom out of range counts as 100.
    const struct {
        const char* argument;
        int zoom;
        const char* skin;
    } cases[] = {{"Zoom=125", 125, ""}, {"Zoom=0", 100, ""}, {"Zoom=9999", 100, ""}, {"Zoom=abc", 100, ""},
                 {"Design=\"Blau.skn\"", 100, "Blau.skn"}, {"Design=/x/Grau.skn", 100, "/x/Grau.skn"}};
    for (const auto& c : cases) {
        const auto q = parseBackupRequest({"START_BACKUP", QString::fromUtf8(c.argument)}, {});
        ASSERT_TRUE(q) << c.argument;
        EXPECT_EQ(q->zoom, c.zoom) << c.argument;
        EXPECT_EQ(q->skinFile, QString::fromUtf8(c.skin)) << c.argument;
    }

    const DatabaseLocation remote = locateDatabase("srv/3051:/daten/x.fdb");
    EXPECT_EQ(remote.server, "srv/3051");
    EXPECT_EQ(remote.path, "/daten/x.fdb");
    EXPECT_TRUE(locateDatabase("/daten/x.fdb").server.isEmpty());
}

TEST(BackupRequest, ProposedArchive)
{
    const QDateTime when(QDate(2026, 3, 4), QTime(7, 5));
    const struct {
        const char* backupName;
        const char* expected;
    } names[] = {{"VAARCHIV", "VAARCHIV_20260304_0705.fbk"}, {"../etc/x", "VAARCHIV_20260304_0705.fbk"},
                 {"", "VAARCHIV_20260304_0705.fbk"}, {"Firma", "Firma_20260304_0705.fbk"}};
    for (const auto& n : names)
        EXPECT_EQ(proposedArchiveName(QString::fromLatin1(n.backupName), when), QLatin1String(n.expected)) << n.backupName;

    BackupRequest r;
    r.backupName = QStringLiteral("VAARCHIV");
    r.databaseName = QStringLiteral("/daten/m1/x.fdb");
    EXPECT_EQ(proposedArchive(r, "/alt/a.fbk", when), "/daten/m1/VAARCHIV_20260304_0705.fbk");
    r.databaseName = QStringLiteral("srv:/daten/m1/x.fdb");
    EXPECT_EQ(proposedArchive(r, "/alt/a.fbk", when), "/alt/VAARCHIV_20260304_0705.fbk");
    EXPECT_EQ(proposedArchive(r, {}, when), "VAARCHIV_20260304_0705.fbk");
    r.kind = BackupKind::Restore;
    EXPECT_EQ(proposedArchive(r, "/alt/a.fbk", when), "/alt/a.fbk");
}

// The window in the main program's language, zoom and skin: texts from the language file, the font scaled, the
// skin's sheet on the window. A skin name with a folder part of its own is not looked for in the skin folder.
TEST(BackupWindow, TakesLanguageZoomAndSkinOfTheMainProgram)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("Sprachen"));
    QDir(root.path()).mkpath(QStringLiteral("Design/Skin"));
    QFile lang(root.filePath(QStringLiteral("Sprachen/VAMO.ENG.TXT")));
    ASSERT_TRUE(lang.open(QIODevice::WriteOnly));
    lang.write("backup_100\xA6" "Datensicherung\xA6" "Data backup\xFF\r\nbackup_104\xA6Starten\xA6Start\xFF\r\n");
    lang.close();
    QFile skin(root.filePath(QStringLiteral("Design/Skin/Blau.skn")));
    ASSERT_TRUE(skin.open(QIODevice::WriteOnly));
    skin.write("Name=Blau\r\n[StyleSheet]\r\nQDialog { background: #123456; }\r\n");
    skin.close();

    auto request = parseBackupRequest({"START_BACKUP", "Sprache=ENG", "Zoom=150", "Design=\"blau.SKN\""},
                                      block("Backup", "/daten/x.fdb"));
    ASSERT_TRUE(request);
    loadBackupLanguage(*request, root.path());
    BackupWindow window(*request, QStringLiteral("/daten/VAARCHIV_1.fbk"));
    const qreal before = window.font().pointSizeF();
    applyBackupLook(window, *request, root.path());
    EXPECT_EQ(window.windowTitle(), "Data backup");
    EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("BT_Start"))->text(), "Start");
    EXPECT_DOUBLE_EQ(window.font().pointSizeF(), before * 1.5);
    EXPECT_TRUE(window.styleSheet().contains(QLatin1String("#123456")));

    EXPECT_TRUE(resolveSkinFile(QStringLiteral("../Blau.skn"), root.path()).isEmpty());
    EXPECT_TRUE(resolveSkinFile(QStringLiteral("Fehlt.skn"), root.path()).isEmpty());
    BasisDefs().SetValue(QStringLiteral("Sprache"), QString());
    BasisDefs().SetLanguageFile(QString());
}

// The safety copies a restore left beside the database (for a database on the test server the same folder).
QStringList safetyCopies(const QString& databaseName)
{
    const QFileInfo db(locateDatabase(databaseName).path);
    return db.dir().entryList({db.fileName() + QStringLiteral(".vor_ruecksicherung_*")}, QDir::Files);
}

// Backup and restore of one database: the connection of `db` is closed while the backup program works.
class BackupRoundTrip {
public:
    BackupRoundTrip(TsDatabase& db, QString name, TsConnectParams params)
        : db_(db), name_(std::move(name)), params_(std::move(params))
    {
        request_.databaseName = name_;
        request_.dbUserName = params_.user;
        request_.dbPassword = params_.password;
        request_.backupName = QStringLiteral("VAARCHIV");
    }
    int count(const QString& table)
    {
        return db_.SelectRow(QStringLiteral("select count(*) from ") + table).value(0).toInt();
    }
    BackupOutcome run(BackupKind kind, const QString& archive, TsService::ProgressLine progress = {})
    {
        db_.Close();
        request_.kind = kind;
        BackupRun run(request_, std::move(progress));
        const BackupOutcome outcome = kind == BackupKind::Backup ? run.backup(archive) : run.restore(archive);
        db_.Open(name_, params_);
        return outcome;
    }
    const BackupRequest& request() const { return request_; }

private:
    TsDatabase& db_;
    QString name_;
    TsConnectParams params_;
    BackupRequest request_;
};

void roundTrip(TsDatabase& db, const QString& name, const TsConnectParams& params, const QString& folder)
{
    BackupRoundTrip trip(db, name, params);
    db.ExecuteImmediate(QStringLiteral("insert into BRQDEF (SATZART, W1, F1) values ('FA1', '7', 'Vorher GmbH')"));
    const QString archive = folder + QStringLiteral("/VAARCHIV_test.fbk");
    const BackupOutcome saved = trip.run(BackupKind::Backup, archive);
    ASSERT_TRUE(saved.ok) << saved.message.toStdString();
    ASSERT_GT(QFile(archive).size(), 0);

    db.ExecuteImmediate(QStringLiteral("update BRQDEF set F1 = 'Nachher' where SATZART = 'FA1'"));
    db.ExecuteImmediate(QStringLiteral("insert into BRQDEF (SATZART, W1) values ('XX', '1')"));
    // While the restore works nobody else gets in: at its first progress line another logon is refused.
    std::optional<bool> otherGotIn;
    const BackupOutcome restored = trip.run(BackupKind::Restore, archive, [&](const QString&) {
        if (otherGotIn)
            return;
        try {
            TsDatabase other;
            other.Open(name, params);
            otherGotIn = true;
        } catch (const EDatabaseError&) {
            otherGotIn = false;
        }
    });
    ASSERT_TRUE(restored.ok) << restored.message.toStdString();
    ASSERT_TRUE(otherGotIn.has_value());
    EXPECT_FALSE(*otherGotIn);
    EXPECT_EQ(db.SelectRow(QStringLiteral("select F1 from BRQDEF where SATZART = 'FA1'")).value(0).toString().trimmed(),
              "Vorher GmbH");
    EXPECT_EQ(trip.count(QStringLiteral("BRQDEF where SATZART = 'XX'")), 0);
    EXPECT_TRUE(safetyCopies(name).isEmpty()) << "safety copy removed after success";

    // Another operator logged on: refused, nothing changed.
    db.ExecuteImmediate(QStringLiteral("insert into BRQDEF (SATZART, W1) values ('XX', '2')"));
    {
        vamo::test::LiveLockRows others(name, params);
        others.session(QStringLiteral("MAX_VAMO"), QStringLiteral("MAX"), QStringLiteral("pc2"));
        const BackupOutcome refused = trip.run(BackupKind::Restore, archive);
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(refused.message.contains(QLatin1String("MAX an Rechner pc2"))) << refused.message.toStdString();
        EXPECT_EQ(trip.count(QStringLiteral("BRQDEF where SATZART = 'XX'")), 1);
    }
    db.ExecuteImmediate(QStringLiteral("delete from LOCKING"));
    // The logon row of a program that was killed (its attachment is gone) refuses nothing: the restore runs.
    db.ExecuteImmediate(QStringLiteral("insert into LOCKING (DATEI, REFERENZ, BEDIENER, RECHNER, VERBINDUNG) values "
                                       "('$BEDIENER$', 'NEU_VAMO', 'NEU', 'ws9', 999999999)"));
    const BackupOutcome afterKill = trip.run(BackupKind::Restore, archive);
    EXPECT_TRUE(afterKill.ok) << afterKill.message.toStdString();
    EXPECT_EQ(trip.count(QStringLiteral("BRQDEF where SATZART = 'XX'")), 0);
    db.ExecuteImmediate(QStringLiteral("insert into BRQDEF (SATZART, W1) values ('XX', '2')"));
    db.ExecuteImmediate(QStringLiteral("delete from LOCKING"));

    // A damaged archive: the restore fails and the database is as it was.
    QFile good(archive);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QString damaged = folder + QStringLiteral("/kaputt.fbk");
    QFile bad(damaged);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(good.read(good.size() / 2));
    bad.close();
    const BackupOutcome failed = trip.run(BackupKind::Restore, damaged);
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.message.contains(QLatin1String("wiederhergestellt"))) << failed.message.toStdString();
    EXPECT_EQ(trip.count(QStringLiteral("BRQDEF where SATZART = 'XX'")), 1);
    EXPECT_EQ(db.SelectRow(QStringLiteral("select F1 from BRQDEF where SATZART = 'FA1'")).value(0).toString().trimmed(),
              "Vorher GmbH");
    // A second failed attempt takes a safety copy of its own: both stay. The message names the copy.
    EXPECT_EQ(safetyCopies(name).size(), 1);
    EXPECT_TRUE(!safetyCopies(name).isEmpty() && failed.message.contains(safetyCopies(name).value(0)))
        << failed.message.toStdString();
    EXPECT_FALSE(trip.run(BackupKind::Restore, damaged).ok);
    EXPECT_EQ(safetyCopies(name).size(), 2) << safetyCopies(name).join(u' ').toStdString();
    EXPECT_EQ(trip.count(QStringLiteral("BRQDEF where SATZART = 'XX'")), 1);
}

TEST(BackupRequest, SafetyCopyNamesAreNewPerAttemptAndNeverTheArchive)
{
    const QDateTime when(QDate(2026, 3, 4), QTime(7, 5, 6, 7));
    const QString first = safetyArchive("/d/BRQ.FDB", "/d/a.fbk", when);
    EXPECT_EQ(first, "/d/BRQ.FDB.vor_ruecksicherung_20260304_070506_007.fbk");
    EXPECT_EQ(safetyArchive("/d/BRQ.FDB", first, when), "/d/BRQ.FDB.vor_ruecksicherung_20260304_070506_007_1.fbk");
    EXPECT_EQ(safetyArchive("/d/BRQ.FDB", "/x.fbk", when, [&](const QString& n) { return n == first; }),
              "/d/BRQ.FDB.vor_ruecksicherung_20260304_070506_007_1.fbk");
}

// A database file that cannot be opened can still be restored once confirmed: the file is kept aside first.
TEST(BackupProgram, RestoreOfADatabaseFileThatCannotBeOpened)
{
    vamo::test::ClientDb client;
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, W1, F1) values ('FA1', '7', 'Gesichert GmbH')"));
    BackupRoundTrip trip(client.db(), client.path(), vamo::test::embeddedParams());
    const QString archive = client.folder() + QStringLiteral("/VAARCHIV_gut.fbk");
    ASSERT_TRUE(trip.run(BackupKind::Backup, archive).ok);
    client.db().Close();
    {
        QFile f(client.path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(8192, 'x'));
    }
    QStringList questions;
    BackupRun refused(trip.request());
    refused.ConfirmWithoutSafetyCopy = [&](const QString& q) {
        questions << q;
        return false;
    };
    EXPECT_FALSE(refused.restore(archive).ok);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(archive)) << questions[0].toStdString();
    EXPECT_EQ(QFile(client.path()).size(), 8192); // refused: untouched

    BackupRun confirmed(trip.request());
    confirmed.ConfirmWithoutSafetyCopy = [](const QString&) { return true; };
    const BackupOutcome outcome = confirmed.restore(archive);
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    client.db().Open(client.path(), vamo::test::embeddedParams());
    EXPECT_EQ(trip.count(QStringLiteral("BRQDEF where F1 = 'Gesichert GmbH'")), 1);
    // The damaged file was kept aside.
    const QStringList aside = QDir(client.folder()).entryList({QFileInfo(client.path()).fileName() + QStringLiteral(".*.fdb")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(client.folder() + u'/' + aside[0]).size(), 8192);
}

// A failed backup leaves neither a partial archive nor loses the file the name had.
TEST(BackupProgram, FailedBackupLeavesTheEarlierFile)
{
    QTemporaryDir dir;
    BackupRequest request;
    request.databaseName = dir.filePath(QStringLiteral("fehlt.fdb"));
    request.dbUserName = QStringLiteral("SYSDBA");
    const QString archive = dir.filePath(QStringLiteral("VAARCHIV.fbk"));
    {
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alt");
    }
    EXPECT_FALSE(BackupRun(request).backup(archive).ok);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("VAARCHIV.fbk")});
    EXPECT_EQ(QFile(archive).size(), 3);
}

// The window asks before it replaces the database (naming the archive and its date) and before a backup overwrites
// an existing file; No starts nothing.
TEST(BackupWindow, AsksBeforeReplacingTheDatabaseOrOverwritingAnArchive)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("VAARCHIV_alt.fbk"));
    {
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alt");
    }
    QList<MessageRequest> asked;
    setMessageSeam([&](const MessageRequest& r) {
        asked << r;
        return int(mrNo);
    });
    for (const char* start : {"START_RESTORE", "START_BACKUP"}) {
        auto request = parseBackupRequest({QString::fromLatin1(start)},
                                          block(start == QByteArray("START_RESTORE") ? "Restore" : "Backup", "/daten/x.fdb"));
        ASSERT_TRUE(request);
        BackupWindow window(*request, archive);
        window.findChild<QPushButton*>(QStringLiteral("BT_Start"))->click();
        EXPECT_FALSE(window.started()) << start;
    }
    setMessageSeam({});
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].text.contains(archive) && asked[0].text.contains(QStringLiteral("/daten/x.fdb"))
                && asked[0].text.contains(QFileInfo(archive).lastModified().toString(QStringLiteral("dd.MM.yyyy"))))
        << asked[0].text.toStdString();
    EXPECT_TRUE(asked[1].text.contains(archive)) << asked[1].text.toStdString();
    EXPECT_EQ(QFile(archive).size(), 3);
}

TEST(BackupProgram, ClientDatabaseBackupRestoreRefusalAndDamagedArchive)
{
    vamo::test::ClientDb client;
    roundTrip(client.db(), client.path(), vamo::test::embeddedParams(), client.folder());
}

TEST(BackupProgram, OnTheTestServer)
{
    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    vamo::test::ServerDatabase database(*server);
    TsDatabase& db = database.db();
    db.ExecuteImmediate(QStringLiteral("create table BRQDEF (SATZART varchar(4), W1 varchar(20), F1 varchar(40))"));
    db.ExecuteImmediate(QStringLiteral("create table LOCKING (DATEI varchar(40), REFERENZ varchar(40), "
                                       "BEDIENER varchar(20), RECHNER varchar(40), DATUM date, VERBINDUNG double precision)"));
    roundTrip(db, database.name(), server->params(), database.folder());
}

// A client in folders whose names have umlauts and "ß" (a data root "Größe Müller", a client folder as the new-client
// wizard names it): created, opened, backed up and restored there, on the embedded engine and on the test server.
TEST(BackupProgram, AClientBelowAFolderWithUmlauts)
{
    const auto server = vamo::test::testServer();
    for (const bool onServer : {false, true}) {
        SCOPED_TRACE(onServer ? "test server" : "embedded engine");
        if (onServer && !server)
            GTEST_SKIP() << vamo::test::noServerReason();
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("Größe Müller/Mandanten/14_Müller Bäckerei"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/BRQ.GDB");
        const QString name = onServer ? server->server + u':' + path : path;
        const TsConnectParams params = onServer ? server->params() : vamo::test::embeddedParams();
        TsDatabase db;
        try {
            db.Open(name, params);
            FAIL() << "opened a database that is not there";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("Größe Müller/Mandanten/14_Müller Bäckerei/BRQ.GDB")))
                << "the engine's message names the file as it is: " << e.text().toStdString();
        }
        db.Create(name, params);
        db.Close();
        EXPECT_TRUE(QFileInfo(path).isFile()) << "the file has the folder's name on disk";
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("BRQ.GDB")});
        db.Open(name, params);
        EXPECT_EQ(db.SelectRow(QStringLiteral("select mon$database_name from mon$database")).value(0).toString().trimmed(),
                  QFileInfo(path).canonicalFilePath());
        db.ExecuteImmediate(QStringLiteral("create table BRQDEF (SATZART varchar(4), W1 varchar(20), F1 varchar(40))"));
        db.ExecuteImmediate(QStringLiteral("create table LOCKING (DATEI varchar(40), REFERENZ varchar(40), "
                                           "BEDIENER varchar(20), RECHNER varchar(40), DATUM date, VERBINDUNG double precision)"));
        roundTrip(db, name, params, folder);
    }
}

// The archive through the service connection (as for a database on another computer), here on the embedded
// engine: back up into memory, change, restore from memory; a cut stream leaves a failure, never a success.
TEST(BackupProgram, ArchiveStreamsThroughTheServiceConnection)
{
    vamo::test::ClientDb client;
    TsDatabase& db = client.db();
    db.ExecuteImmediate(QStringLiteral("insert into BRQDEF (SATZART, W1, F1) values ('FA1', '7', 'Vorher GmbH')"));
    db.Close();
    const auto params = vamo::test::embeddedParams();
    QBuffer archive;
    archive.open(QIODevice::WriteOnly);
    QStringList lines;
    {
        TsService service;
        service.Attach({}, params.user, params.password);
        service.BackupToDevice(client.path(), archive, [&](const QString& l) { lines << l; });
    }
    archive.close();
    ASSERT_GT(archive.data().size(), 10000);
    EXPECT_TRUE(lines.last().contains(QString::number(archive.data().size()))) << lines.join(u'|').toStdString();

    db.Open(client.path(), params);
    db.ExecuteImmediate(QStringLiteral("update BRQDEF set F1 = 'Nachher' where SATZART = 'FA1'"));
    db.Close();
    {
        QBuffer in(&archive.buffer());
        in.open(QIODevice::ReadOnly);
        TsService service;
        service.Attach({}, params.user, params.password);
        service.RestoreFromDevice(in, client.path());
    }
    db.Open(client.path(), params);
    EXPECT_EQ(db.SelectRow(QStringLiteral("select F1 from BRQDEF where SATZART = 'FA1'")).value(0).toString().trimmed(),
              "Vorher GmbH");
    db.Close();

    QByteArray cut = archive.data().left(archive.data().size() / 2);
    QBuffer half(&cut);
    half.open(QIODevice::ReadOnly);
    TsService service;
    service.Attach({}, params.user, params.password);
    const QString other = client.folder() + QStringLiteral("/halb.fdb");
    EXPECT_THROW(service.RestoreFromDevice(half, other), EDatabaseError);
}

TEST(BackupProgram, RunsWithoutDialogAndReportsToItsParent)
{
    vamo::test::ClientDb client;
    client.db().Close();
    const QString archive = client.folder() + QStringLiteral("/VAARCHIV_prog.fbk");
    vamo::ipc::TAppCopyData exchange;
    QByteArray reply;
    const int code = ExecuteAndCopyData(
        exchange, qEnvironmentVariable("VAMO_BUILD_DIR") + QStringLiteral("/app/Backup"),
        {"START_BACKUP", "Sprache=DEU", "Zoom=100", "--archive", archive, "--no-dialog"}, client.folder(),
        block("Backup", client.path(), vamo::test::embeddedParams().user, vamo::test::embeddedParams().password), true,
        reply);
    EXPECT_EQ(code, 0) << reply.toStdString();
    EXPECT_TRUE(reply.startsWith("Ergebnis=OK\r\nArchiv=" + QFile::encodeName(archive) + "\r\n")) << reply.toStdString();
    EXPECT_GT(QFile(archive).size(), 0);
}

// A restore that is killed, and a restore while another program is attached: the database stays whole and opens.


QString restoreProgramPath()
{
    return qEnvironmentVariable("VAMO_BUILD_DIR") + QStringLiteral("/app/Backup");
}

// The restore of `archive` by the backup program without its window; killed with SIGKILL as soon as its output
// holds `killAt` (never when empty). What it printed, whether it was killed, and its exit code when it ended itself.
struct ProgramRun {
    QByteArray output;
    bool killed = false;
    int exitCode = -1;
};

// The watcher a killed restore leaves takes the database back online and removes the run's files: on the embedded
// engine it holds the file while it works, so the next step waits until no watcher runs any more (a minute at most).
void waitForRestoreWatchers()
{
    QElapsedTimer waited;
    waited.start();
    const auto watcherRuns = [] {
        const QDir proc(QStringLiteral("/proc"));
        for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile cmdline(proc.filePath(pid + QStringLiteral("/cmdline")));
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(vamo::shell::backup::kWatchRestore))
                return true;
        }
        return false;
    };
    while (watcherRuns() && waited.elapsed() < 60000)
        QThread::msleep(50);
}

// The watchers the backup program `parent` started.
QList<pid_t> watchersOf(qint64 parent)
{
    QList<pid_t> out;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline(proc.filePath(pid + QStringLiteral("/cmdline")));
        QFile status(proc.filePath(pid + QStringLiteral("/status")));
        if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains(vamo::shell::backup::kWatchRestore)
            || !status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("PPid:") && line.mid(5).trimmed().toLongLong() == parent)
                out << pid_t(pid.toInt());
    }
    return out;
}

enum class Watcher { Lives, KilledToo };

ProgramRun runRestoreProgram(const QString& database, const TsConnectParams& params, const QString& archive,
                             const QByteArray& killAt = {}, Watcher watcher = Watcher::Lives)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(restoreProgramPath(), {QStringLiteral("START_RESTORE"), QStringLiteral("--archive"), archive,
                                  QStringLiteral("--no-dialog")});
    ProgramRun run;
    if (!child.waitForStarted())
        return run;
    child.write(block("Restore", database, params.user, params.password));
    child.closeWriteChannel();
    QElapsedTimer waited;
    waited.start();
    while (child.state() == QProcess::Running && waited.elapsed() < 120000) {
        child.waitForReadyRead(20);
        run.output += child.readAll();
        if (!killAt.isEmpty() && run.output.contains(killAt)) {
            // As a power failure would: the watcher first, so that it does nothing.
            if (watcher == Watcher::KilledToo)
                for (const pid_t w : watchersOf(child.processId()))
                    ::kill(w, SIGKILL);
            ::kill(pid_t(child.processId()), SIGKILL);
            run.killed = true;
            break;
        }
    }
    child.waitForFinished(60000);
    run.output += child.readAll();
    if (!run.killed)
        run.exitCode = child.exitCode();
    else
        waitForRestoreWatchers();
    return run;
}

// Opens the database as two programs would (two attachments) once it lets them in, within a minute; nothing when
// it does not.
std::unique_ptr<TsDatabase> openAsTwoPrograms(const QString& database, const TsConnectParams& params, QString& why)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            auto first = std::make_unique<TsDatabase>();
            first->Open(database, params);
            TsDatabase second;
            second.Open(database, params);
            const int mode = second.SelectRow(QStringLiteral("select MON$SHUTDOWN_MODE from MON$DATABASE")).value(0).toInt();
            if (mode == 0)
                return first;
            why = QStringLiteral("shut down, mode %1").arg(mode);
        } catch (const EDatabaseError& e) {
            why = e.text();
        }
        if (waited.elapsed() > 60000)
            return nullptr;
        QThread::msleep(100);
    }
}

QStringList filesOfRestores(const QString& databasePath)
{
    const QFileInfo db(databasePath);
    return db.dir().entryList({restoreWorkFilter(databasePath), db.fileName() + QStringLiteral(".vor_ruecksicherung_*")},
                              QDir::Files);
}

// One client database to restore into: on the embedded engine (the shipped structure) or on the test server.
struct RestoreClient {
    std::optional<vamo::test::ClientDb> embedded;
    std::optional<vamo::test::ServerDatabase> server;
    TsConnectParams params;
    QString name;
    QString path;
    QString folder;
    TsDatabase& db() { return embedded ? embedded->db() : server->db(); }
    // A backup or restore of this client's database with its login.
    BackupRequest request() const
    {
        BackupRequest r;
        r.databaseName = name;
        r.dbUserName = params.user;
        r.dbPassword = params.password;
        return r;
    }
};

// The rows an archive of the restore tests holds: the company row and a hundred more.
void insertArchiveRows(TsDatabase& db)
{
    db.ExecuteImmediate(QStringLiteral("insert into BRQDEF (SATZART, W1, F1) values ('FA1', '7', 'Archiv GmbH')"));
    for (int i = 0; i < 100; ++i)
        db.ExecuteImmediate(QStringLiteral("insert into BRQDEF (SATZART, W1, F1) values ('Z%1', '%1', 'Archiv')")
                                .arg(i, 2, 10, QLatin1Char('0')));
}

bool makeRestoreClient(RestoreClient& c, bool onServer)
{
    if (!onServer) {
        c.embedded.emplace();
        c.params = vamo::test::embeddedParams();
        c.name = c.path = c.embedded->path();
        c.folder = c.embedded->folder();
        return true;
    }
    const auto server = vamo::test::testServer();
    if (!server)
        return false;
    c.server.emplace(*server);
    c.params = server->params();
    c.name = c.server->name();
    c.path = c.server->path();
    c.folder = c.server->folder();
    TsDatabase& db = c.server->db();
    db.ExecuteImmediate(QStringLiteral("create table BRQDEF (SATZART varchar(4), W1 varchar(20), F1 varchar(40))"));
    db.ExecuteImmediate(QStringLiteral("create table LOCKING (DATEI varchar(40), REFERENZ varchar(40), "
                                       "BEDIENER varchar(20), RECHNER varchar(40), DATUM date, VERBINDUNG double precision)"));
    return true;
}

// Killed at each point of its run, the restore leaves a database that two programs open, holding either the old
// data whole or the archive's whole; once it has put the restored database in place, the archive's. A restore
// run to its end afterwards leaves no work file or safety copy behind.
TEST(RestoreKill, TheClientOpensWithAllItsDataWhereverTheRestoreIsKilled)
{
    const struct {
        const char* killAt;
        bool restoredOnly;
    } points[] = {
        {"writing data for table", false},         // the safety backup
        {"restoring table", false},                // the archive being restored
        {"wird geprüft", false},                   // the restored database being checked
        {"wird an die Stelle von", false},         // just before the rename
        {"an die Stelle der bisherigen", true},    // just after it
    };
    for (const bool onServer : {false, true}) {
        SCOPED_TRACE(onServer ? "test server" : "embedded engine");
        RestoreClient client;
        if (!makeRestoreClient(client, onServer)) {
            GTEST_SKIP() << vamo::test::noServerReason();
        }
        TsDatabase& db = client.db();
        insertArchiveRows(db);
        const QStringList archived = vamo::test::dumpTables(db);
        db.Close();
        const QString archive = client.folder + QStringLiteral("/VAARCHIV_kill.fbk");
        {
            const BackupRequest request = client.request();
            const BackupOutcome saved = BackupRun(request).backup(archive);
            ASSERT_TRUE(saved.ok) << saved.message.toStdString();
        }
        db.Open(client.name, client.params);
        db.ExecuteImmediate(QStringLiteral("update BRQDEF set F1 = 'Heute GmbH' where SATZART = 'FA1'"));
        for (int i = 0; i < 100; ++i)
            db.ExecuteImmediate(QStringLiteral("insert into BRQDEF (SATZART, W1, F1) values ('Y%1', '%1', 'Heute')")
                                    .arg(i, 2, 10, QLatin1Char('0')));
        const QStringList today = vamo::test::dumpTables(db);
        db.Close();

        for (const auto& p : points) {
            SCOPED_TRACE(p.killAt);
            const ProgramRun run = runRestoreProgram(client.name, client.params, archive, QByteArray(p.killAt));
            ASSERT_TRUE(run.killed) << "the restore ended before it got there (" << run.exitCode << "):\n"
                                    << run.output.toStdString();
            QString why;
            const auto opened = openAsTwoPrograms(client.name, client.params, why);
            ASSERT_TRUE(opened) << why.toStdString() << "\n" << run.output.toStdString();
            const QStringList now = vamo::test::dumpTables(*opened);
            if (p.restoredOnly)
                EXPECT_EQ(now, archived);
            else
                EXPECT_TRUE(now == today || now == archived) << now.mid(0, 5).join(u'\n').toStdString();
            // Back to today's state for the next point.
            if (now != today) {
                opened->ExecuteImmediate(QStringLiteral("update BRQDEF set F1 = 'Heute GmbH' where SATZART = 'FA1'"));
                for (int i = 0; i < 100; ++i)
                    opened->ExecuteImmediate(QStringLiteral("insert into BRQDEF (SATZART, W1, F1) values ('Y%1', '%1', 'Heute')")
                                                 .arg(i, 2, 10, QLatin1Char('0')));
                ASSERT_EQ(vamo::test::dumpTables(*opened), today);
            }
        }

        const ProgramRun whole = runRestoreProgram(client.name, client.params, archive);
        EXPECT_EQ(whole.exitCode, 0) << whole.output.toStdString();
        QString why;
        const auto opened = openAsTwoPrograms(client.name, client.params, why);
        ASSERT_TRUE(opened) << why.toStdString();
        EXPECT_EQ(vamo::test::dumpTables(*opened), archived);
        EXPECT_EQ(filesOfRestores(client.path), QStringList{}) << "left by the killed restores";
        opened->Close();
        db.Open(client.name, client.params);
    }
}

// Another program attached to the database (without a logon row) refuses the restore: it keeps working, the data
// stay as they are, and the message says who is attached. On the embedded engine the other program is a second
// connection of this process; on the test server a second connection over TCP, the restore run by the program.
TEST(RestoreKill, RefusedWhileAnotherProgramIsAttached)
{
    for (const bool onServer : {false, true}) {
        SCOPED_TRACE(onServer ? "test server" : "embedded engine");
        RestoreClient client;
        if (!makeRestoreClient(client, onServer)) {
            GTEST_SKIP() << vamo::test::noServerReason();
        }
        TsDatabase& db = client.db();
        db.ExecuteImmediate(QStringLiteral("insert into BRQDEF (SATZART, W1, F1) values ('FA1', '7', 'Archiv GmbH')"));
        db.Close();
        const BackupRequest request = client.request();
        const QString archive = client.folder + QStringLiteral("/VAARCHIV_belegt.fbk");
        ASSERT_TRUE(BackupRun(request).backup(archive).ok);

        TsDatabase other;
        other.Open(client.name, client.params);
        other.ExecuteImmediate(QStringLiteral("update BRQDEF set F1 = 'Heute GmbH' where SATZART = 'FA1'"));
        QString message;
        bool ok = false;
        if (onServer) {
            const ProgramRun run = runRestoreProgram(client.name, client.params, archive);
            ok = run.exitCode == 0;
            message = QString::fromLocal8Bit(run.output);
        } else {
            const BackupOutcome outcome = BackupRun(request).restore(archive);
            ok = outcome.ok;
            message = outcome.message;
        }
        EXPECT_FALSE(ok) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("kein anderes Programm mit der Datenbank verbunden"))
                    && message.contains(QStringLiteral("Datenbankbenutzer ") + client.params.user.toUpper()))
            << message.toStdString();
        // The other program was not cut off and its data are there.
        EXPECT_EQ(other.SelectRow(QStringLiteral("select F1 from BRQDEF where SATZART = 'FA1'")).value(0).toString().trimmed(),
                  "Heute GmbH");
        other.ExecuteImmediate(QStringLiteral("insert into BRQDEF (SATZART, W1) values ('XX', '1')"));
        EXPECT_EQ(filesOfRestores(client.path), QStringList{});
        other.Close();
        db.Open(client.name, client.params);
    }
}


// Logon rows and record locks as programs leave them: the archive's attachment numbers mean nothing after a restore.
void writeSessionRows(TsDatabase& db)
{
    db.ExecuteImmediate(QStringLiteral("insert into LOCKING (DATEI, REFERENZ, BEDIENER, RECHNER, VERBINDUNG) values "
                                       "('$BEDIENER$', 'NEU', 'NEU_VAMO', 'ws2', 1)"));
    db.ExecuteImmediate(QStringLiteral("insert into LOCKING (DATEI, REFERENZ, BEDIENER, RECHNER, VERBINDUNG) values "
                                       "('K_KST', '4000', 'NEU_VAMO', 'ws2', 1)"));
    if (db.SelectRow(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'LOCKING_NAME'"))
            .value(0)
            .toInt())
        db.ExecuteImmediate(QStringLiteral("insert into LOCKING_NAME (DATEI, REFERENZ) values ('K_KST', '4000')"));
}

int sessionRows(TsDatabase& db)
{
    int rows = db.SelectRow(QStringLiteral("select count(*) from LOCKING")).value(0).toInt();
    if (db.SelectRow(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'LOCKING_NAME'"))
            .value(0)
            .toInt())
        rows += db.SelectRow(QStringLiteral("select count(*) from LOCKING_NAME")).value(0).toInt();
    return rows;
}

// From its check to the replace, the restore lets nobody in: a second program that tries to log on while the
// archive is restored, checked and put in place is refused each time, so it stores nothing that the replace
// would lose. The restored database has no logon rows or record locks of the archive; the archive and the safety
// copy are readable by their owner only.
TEST(RestoreHold, NobodyGetsInFromTheCheckToTheReplace)
{
    for (const bool onServer : {false, true}) {
        SCOPED_TRACE(onServer ? "test server" : "embedded engine");
        RestoreClient client;
        if (!makeRestoreClient(client, onServer)) {
            GTEST_SKIP() << vamo::test::noServerReason();
        }
        TsDatabase& db = client.db();
        db.ExecuteImmediate(QStringLiteral("insert into BRQDEF (SATZART, W1, F1) values ('FA1', '7', 'Archiv GmbH')"));
        writeSessionRows(db);
        db.Close();
        const BackupRequest request = client.request();
        const QString archive = client.folder + QStringLiteral("/VAARCHIV_halten.fbk");
        ASSERT_TRUE(BackupRun(request).backup(archive).ok);
        EXPECT_EQ(QFile::permissions(archive) & 0x0077, QFileDevice::Permissions{}) << "group or others may read it";

        db.Open(client.name, client.params);
        db.ExecuteImmediate(QStringLiteral("delete from LOCKING"));
        db.ExecuteImmediate(QStringLiteral("update BRQDEF set F1 = 'Heute GmbH' where SATZART = 'FA1'"));
        db.Close();

        const QStringList points{QStringLiteral("in die Arbeitsdatei"), QStringLiteral("wird geprüft"),
                                 QStringLiteral("wird an die Stelle von")};
        QStringList gotIn;
        QStringList refused;
        QStringList safetyModes;
        std::vector<std::unique_ptr<TsDatabase>> others;
        BackupRun run(request, [&](const QString& line) {
            for (const QString& point : points) {
                if (!line.contains(point))
                    continue;
                for (const QString& copy : safetyCopies(client.name))
                    safetyModes << QString::number(int(QFile::permissions(QFileInfo(client.path).dir().filePath(copy)) & 0x0077));
                auto other = std::make_unique<TsDatabase>();
                try {
                    other->Open(client.name, client.params);
                    other->ExecuteImmediate(QStringLiteral("update BRQDEF set F1 = 'geist' where SATZART = 'FA1'"));
                    gotIn << point;
                    others.push_back(std::move(other));
                } catch (const EDatabaseError&) {
                    refused << point;
                }
            }
        });
        const BackupOutcome outcome = run.restore(archive);
        others.clear();
        EXPECT_EQ(gotIn, QStringList{}) << outcome.message.toStdString();
        EXPECT_EQ(refused, points);
        ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
        EXPECT_FALSE(safetyModes.isEmpty());
        EXPECT_EQ(safetyModes, QStringList(safetyModes.size(), QStringLiteral("0"))) << "the safety copy is readable by others";
        db.Open(client.name, client.params);
        EXPECT_EQ(db.SelectRow(QStringLiteral("select F1 from BRQDEF where SATZART = 'FA1'")).value(0).toString().trimmed(),
                  "Archiv GmbH");
        EXPECT_EQ(sessionRows(db), 0) << "the archive's logon rows and record locks came back";
        EXPECT_EQ(filesOfRestores(client.path), QStringList{});
        EXPECT_FALSE(QFile::exists(vamo::restore::restoreMarkFile(client.path)));
    }
}

// A restore killed together with its watcher (as by a power failure) leaves the database shut down. The next logon
// (the recovery it calls) or the next restore finds the mark no live restore holds, brings the database back
// online, removes the restore's unfinished files and says so; while a restore runs, its mark refuses both.
TEST(RestoreKill, KilledWithItsWatcherTheNextStartBringsTheClientBack)
{
    for (const bool onServer : {false, true}) {
        SCOPED_TRACE(onServer ? "test server" : "embedded engine");
        RestoreClient client;
        if (!makeRestoreClient(client, onServer)) {
            GTEST_SKIP() << vamo::test::noServerReason();
        }
        TsDatabase& db = client.db();
        insertArchiveRows(db);
        const QStringList archived = vamo::test::dumpTables(db);
        db.Close();
        const BackupRequest request = client.request();
        const QString archive = client.folder + QStringLiteral("/VAARCHIV_strom.fbk");
        ASSERT_TRUE(BackupRun(request).backup(archive).ok);

        // Killed while checking the restored work file: the database stays shut down, its files stay.
        ProgramRun run = runRestoreProgram(client.name, client.params, archive, "wird geprüft", Watcher::KilledToo);
        ASSERT_TRUE(run.killed) << run.output.toStdString();
        EXPECT_THROW(TsDatabase().Open(client.name, client.params), EDatabaseError) << "the database is not shut down";
        EXPECT_EQ(filesOfRestores(client.path).size(), 2) << filesOfRestores(client.path).join(u' ').toStdString();
        {
            // A running restore holds its mark: the logon is refused with a message, nothing is changed.
            auto held = vamo::restore::RestoreMark::take(client.path);
            ASSERT_TRUE(held);
            const auto refused = vamo::restore::recoverInterruptedRestore(client.name, client.params.user, client.params.password);
            EXPECT_TRUE(refused.running);
            EXPECT_TRUE(refused.message.contains(QStringLiteral("läuft gerade eine Datenrücksicherung")))
                << refused.message.toStdString();
            EXPECT_EQ(filesOfRestores(client.path).size(), 2);
        }
        const auto recovery = vamo::restore::recoverInterruptedRestore(client.name, client.params.user, client.params.password);
        EXPECT_FALSE(recovery.running || recovery.failed) << recovery.message.toStdString();
        EXPECT_TRUE(recovery.message.contains(QStringLiteral("wieder freigegeben"))
                    && recovery.message.contains(QStringLiteral("Entfernt")))
            << recovery.message.toStdString();
        QString why;
        auto opened = openAsTwoPrograms(client.name, client.params, why);
        ASSERT_TRUE(opened) << why.toStdString();
        EXPECT_EQ(filesOfRestores(client.path), QStringList{});
        EXPECT_FALSE(QFile::exists(vamo::restore::restoreMarkFile(client.path)));
        opened->ExecuteImmediate(QStringLiteral("update BRQDEF set F1 = 'Heute GmbH' where SATZART = 'FA1'"));
        opened.reset();

        // Killed during its safety backup; the next restore clears up first, says so and runs.
        run = runRestoreProgram(client.name, client.params, archive, "writing data for table", Watcher::KilledToo);
        ASSERT_TRUE(run.killed) << run.output.toStdString();
        const ProgramRun next = runRestoreProgram(client.name, client.params, archive);
        EXPECT_EQ(next.exitCode, 0) << next.output.toStdString();
        EXPECT_TRUE(next.output.contains("wieder freigegeben")) << next.output.toStdString();
        opened = openAsTwoPrograms(client.name, client.params, why);
        ASSERT_TRUE(opened) << why.toStdString();
        EXPECT_EQ(vamo::test::dumpTables(*opened), archived);
        EXPECT_EQ(filesOfRestores(client.path), QStringList{});
        opened.reset();
        db.Open(client.name, client.params);
    }
}

} // namespace
