/*
 * Sets up the logon test fixture. Each test gets a temporary data root with a Mandanten folder,
 * global settings with a known program name, version and computer name, emptied shared lists, and
 * a message hook that records each message instead of showing it. TearDown removes the hook,
 * closes the session and restores the settings saved at SetUp. createDatabase copies a template
 * database into a client folder and adds only the tables and rows named by a ClientDb.
 * writeClientFile points a client folder at that database, and environment() hands LogonProcess
 * the data root, the session and the fake lock.
 */
#include "admin/tests/logon/LogonFixture.h"

#include "admin/logon/PasswordHash.h"
#include "admin/tests/metadaten/MetaDatenModel.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "tests/DbFixture.h"

#include <QDir>
#include <QFile>

namespace vamo::logon::test {

void LogonFixture::SetUp()
{
    // The trailing slash lets later code append folder names directly, as in dataRoot +
    // "Mandanten/".
    dataRoot = root.path() + u'/';
    QDir().mkpath(dataRoot + QStringLiteral("Mandanten"));
    // The settings are saved before any change so that TearDown can put them back.
    savedSettings_ = BasisDefs().settings();
    BasisDefs().SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
    BasisDefs().SetValue(QStringLiteral("PROGVERSION"), QStringLiteral("3.2.1"));
    BasisDefs().SetValue(QStringLiteral("RechnerName"), QStringLiteral("pc1"));
    // Emptied so that lines left by an earlier test cannot leak into this one.
    for (const char* list : {"Mandant", "Bediener", "Menue", "Temp", "GruppeEinstellung", "Design"})
        BasisDefs().List(QString::fromLatin1(list)).clear();
    // Each message's key, text and caption are appended in step, and every message is answered
    // with 1.
    setMessageSeam([this](const MessageRequest& r) {
        shownKeys.append(r.key);
        shownTexts.append(r.text);
        shownCaptions.append(r.caption);
        return 1;
    });
}

void LogonFixture::TearDown()
{
    // The hook is removed first because its lambda captures this fixture.
    setMessageSeam({});
    BasisDefs().List(QStringLiteral("Design")).clear();
    session.Close();
    // Every current setting is blanked before the saved ones are written back, so keys that a test
    // added and that did not exist before are cleared too. Each line is split at its first '='.
    for (const QString& line : BasisDefs().settings())
        BasisDefs().SetValue(line.left(line.indexOf(u'=')), QString());
    // The value is everything after the first '=', so a value that itself holds '=' survives.
    for (const QString& line : savedSettings_)
        BasisDefs().SetValue(line.left(line.indexOf(u'=')), line.mid(line.indexOf(u'=') + 1));
}

QString LogonFixture::createDatabase(const QString& folder, const QString& file, const ClientDb& clientDb)
{
    const QString dir = dataRoot + QStringLiteral("Mandanten/") + folder;
    QDir().mkpath(dir);
    const QString path = vamo::test::copyTemplateDatabase(dir, file);
    TsDatabase db;
    db.Open(path, vamo::test::embeddedParams());
    // The company row FA1 carries the client number in W1, the name in F1, the scrambled takeover
    // password in W5 and the system settings as CRLF lines in M1.
    if (clientDb.brqdef) {
        db.ExecuteImmediate(QStringLiteral(
            "create table BRQDEF (SATZART varchar(3), IND1 varchar(40), IND2 varchar(20), IND3 varchar(20), "
            "W1 varchar(100), W5 varchar(100), F1 varchar(100), F2 varchar(100), F3 varchar(100), F4 varchar(100), "
            "M1 blob sub_type 1)"));
        db.SelectRow(QStringLiteral("insert into BRQDEF (SATZART, IND1, W1, F1, F2, W5, M1) "
                                    "values ('FA1', '', :W1, :F1, 'Zweig', :W5, 'KALK.EK=J\r\nWAEHRUNG=EUR\r\n')"),
                     {{QStringLiteral("W1"), clientDb.mandNr},
                      {QStringLiteral("F1"), clientDb.name1},
                      {QStringLiteral("W5"), sScramble(QStringLiteral("uebernahme"))}});
        // The VI row with IND1 VAMOKONV is written whenever BRQDEF exists. Only the program's own
        // VI row depends on clientDb.version, and leaving it out makes the database look like a
        // first call.
        db.SelectRow(QStringLiteral("insert into BRQDEF (SATZART, IND1, F1) values ('VI', 'VAMOKONV', '9.9')"));
        if (!clientDb.version.isEmpty())
            db.SelectRow(QStringLiteral("insert into BRQDEF (SATZART, IND1, F1) values ('VI', 'VAMO', :F1)"),
                         {{QStringLiteral("F1"), clientDb.version}});
    }
    // %1 is either the PASSWORT column with its trailing comma or nothing, which gives the table
    // without that column used for the read-error case.
    if (clientDb.userTables) {
        db.ExecuteImmediate(
            QStringLiteral("create table USERTABLE (PROGRAMM varchar(20), BEDIENERNR varchar(5), "
                           "BEDIENERNAME varchar(50), GRUPPE varchar(20), %1 RECHTE blob sub_type 1, "
                           "EINSTELLUNG blob sub_type 1, BILDSCHIRM blob sub_type 1, AENDBED varchar(5), "
                           "AENDDATUM date)")
                .arg(clientDb.passwortColumn ? QStringLiteral("PASSWORT varchar(255),") : QString()));
        db.ExecuteImmediate(QStringLiteral(
            "create table MENUES (PROGRAMM varchar(20), GRUPPE varchar(20), MENUEMEMO blob sub_type 1, "
            "EINSTELLUNG blob sub_type 1, MASKEN blob sub_type 1, AENDBED varchar(5), AENDDATUM date)"));
        // A single group row for CHEF, holding a menu memo and one group setting.
        db.SelectRow(QStringLiteral("insert into MENUES (PROGRAMM, GRUPPE, MENUEMEMO, EINSTELLUNG) "
                                    "values ('VAMO', 'CHEF', :M, 'Farbe=1')"),
                     {{QStringLiteral("M"), QStringLiteral("[MENUE]\r\nDatei")}});
        // Every operator is in group CHEF. With the password column the hash and the rights R1 are
        // stored as well; without it the passwords are dropped.
        for (const auto& [number, password] : clientDb.operators) {
            if (clientDb.passwortColumn)
                db.SelectRow(QStringLiteral("insert into USERTABLE (PROGRAMM, BEDIENERNR, GRUPPE, PASSWORT, RECHTE) "
                                            "values ('VAMO', :N, 'CHEF', :P, 'R1')"),
                             {{QStringLiteral("N"), number}, {QStringLiteral("P"), HashOperatorPassword(password)}});
            else
                db.SelectRow(QStringLiteral("insert into USERTABLE (PROGRAMM, BEDIENERNR, GRUPPE) "
                                            "values ('VAMO', :N, 'CHEF')"),
                             {{QStringLiteral("N"), number}});
        }
    }
    // Closed so that the logon under test opens the file on its own connection.
    db.Close();
    return path;
}

QString LogonFixture::writeClientFile(const QString& folder, const QString& databaseName)
{
    // The Mandname value is only a placeholder that a successful logon replaces, and the extra
    // colour key checks that unknown keys are kept.
    return root.write(QStringLiteral("Mandanten/") + folder + QStringLiteral("/Mandant.txt"),
                      "Mandname=alt\r\nDatabaseName=" + databaseName.toUtf8() + "\r\nVAMO_DesktopColor=clRed\r\n");
}

QString LogonFixture::shippedFolder()
{
    const QString meta = vamo::metadaten::metaDatenFolder();
    // Without the metadata folder nothing is created, and the empty result tells the caller so.
    if (meta.isEmpty())
        return {};
    const QString share = root.path() + QStringLiteral("/share");
    QDir().mkpath(share);
    QFile::link(meta, share + QStringLiteral("/MetaDaten"));
    // The design folder is reached from the metadata folder, two levels up and then into
    // app/resources.
    QFile::link(QDir(meta).absoluteFilePath(QStringLiteral("../../app/resources/Design")), share + QStringLiteral("/Design"));
    return share + u'/';
}

LogonProcess::Environment LogonFixture::environment()
{
    LogonProcess::Environment env;
    env.dataRoot = dataRoot;
    // Always points at root/share/, whether or not shippedFolder has created it.
    env.shippedDir = root.path() + QStringLiteral("/share/");
    env.connect.rechnerName = QStringLiteral("pc1");
    env.connect.programDir = dataRoot;
    env.connect.fallbackPorts = {};
    env.connect.allowPrivateServer = false;
    // The session and lock are fixture members, so tests can inspect the connection and the lock
    // requests after the process is gone.
    env.db = &session;
    env.lock = &lock;
    return env;
}

} // namespace vamo::logon::test
