#include "shell/backup/BackupProgram.h"
#include "shell/backup/BackupRequest.h"
#include "shell/backup/BackupRun.h"
#include "shell/backup/BackupWindow.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "shell/main/ExecuteAndCopyData.h"

#include "framework/ipc/AppCopyData.h"
#include "tests/DbFixture.h"
#include "tests/client/ClientDb.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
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
    db.ExecuteImmediate(QStringLiteral("insert into LOCKING (DATEI, REFERENZ, BEDIENER, RECHNER) values "
                                       "('$BEDIENER$', 'MAX_VAMO', 'MAX', 'pc2')"));
    const BackupOutcome refused = trip.run(BackupKind::Restore, archive);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message.contains(QLatin1String("MAX an Rechner pc2"))) << refused.message.toStdString();
    EXPECT_EQ(trip.count(QStringLiteral("BRQDEF where SATZART = 'XX'")), 1);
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
    // A second failed attempt takes a safety copy of its own: both stay.
    EXPECT_EQ(safetyCopies(name).size(), 1);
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
                                       "BEDIENER varchar(20), RECHNER varchar(40))"));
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
                                           "BEDIENER varchar(20), RECHNER varchar(40))"));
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

} // namespace
