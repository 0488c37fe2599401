// The target of a real run in a temporary data root: a new client database, then the same client again
// (reorganised), the existing-folder question, the command line's database.
#include "converter/run/TargetPreparation.h"

#include "admin/logon/PasswordHash.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "tests/DbFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vamo::converter;

namespace {

// Gives each test its own temporary data root, an empty client list and a message seam. The
// constructor installs these and the destructor takes them away again, so a later test neither
// sees this fixture's clients nor calls a seam that captured a destroyed fixture.
struct TargetFixture {
    QTemporaryDir dir;
    QString root;
    QStringList log;
    QStringList messages;
    TargetFixture()
    {
        root = dir.path() + "/";
        // The data root gets a link named MetaDaten to the source tree's db/MetaDaten. If
        // VAMO_SOURCE_DIR is unset, the variable reads as empty and the link points to
        // /db/MetaDaten.
        QFile::link(qEnvironmentVariable("VAMO_SOURCE_DIR") + "/db/MetaDaten", root + "MetaDaten");
        BasisDefs().List("Mandant").clear();
        // Every message is answered with mrYes and its text is kept, so no question stops the
        // test.
        setMessageSeam([this](const MessageRequest& r) {
            messages << r.text;
            return int(mrYes);
        });
    }
    ~TargetFixture()
    {
        setMessageSeam({});
        BasisDefs().List("Mandant").clear();
    }
    // Each call gives a fresh preparation on the same root, with a fixed machine name, no fallback
    // ports and no private server. Log lines from all the preparations go into one shared list.
    TargetPreparation preparation()
    {
        TargetPreparation t;
        t.DataRoot = root;
        t.Environment.rechnerName = "pc1";
        t.Environment.programDir = root;
        t.Environment.fallbackPorts = {};
        t.Environment.allowPrivateServer = false;
        t.Log = [this](const QString& text, int) { log << text; };
        return t;
    }
    static TargetFields fields()
    {
        TargetFields f;
        f.number = "7";
        f.name1 = "Demo Altmandant GmbH";
        f.name2 = "Maschinenbau";
        f.adminPassword = "geheim";
        f.operatorName = "ADMIN";
        f.folder = "7_Demo Altmandant GmbH";
        return f;
    }
    // Opens the database with the embedded parameters and returns the first column of the first
    // row of the query.
    QVariant value(const QString& path, const QString& sql)
    {
        TsDatabase db;
        db.Open(path, vamo::test::embeddedParams());
        return db.SelectRow(sql).value(0);
    }
};

} // namespace

TEST(ConverterTarget, NewClientThenReorganisedThenRefused)
{
    TargetFixture t;
    const QString folder = t.root + "Mandanten/7_Demo Altmandant GmbH";

    TargetPreparation dry = t.preparation();
    // A dry run (true) works out the client folder from the fields but must not create it.
    ASSERT_TRUE(dry.Prepare(true, TargetFixture::fields()));
    EXPECT_EQ(dry.ClientFolder, folder);
    EXPECT_FALSE(QFileInfo::exists(folder));

    TargetPreparation first = t.preparation();
    ASSERT_TRUE(first.Prepare(false, TargetFixture::fields())) << t.log.join('\n').toStdString();
    EXPECT_TRUE(first.NewDatabase);
    EXPECT_TRUE(QFileInfo::exists(folder + "/BRQ.GDB"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/Mandant.txt"));
    EXPECT_TRUE(t.log.contains("Datenbank erfolgreich angelegt.")) << t.log.join('\n').toStdString();
    // The stored password has to be a hash: it differs from the plain text, yet
    // VerifyOperatorPassword accepts the plain text against it.
    const QString hash = t.value(folder + "/BRQ.GDB", "select PASSWORT from USERTABLE where BEDIENERNR = 'ADMIN'").toString();
    EXPECT_NE(hash, "geheim");
    EXPECT_TRUE(vamo::logon::VerifyOperatorPassword("geheim", hash));

    // The same client again: the question, then the reorganisation of the database that is there.
    BasisDefs().List("Mandant").clear();
    // The client list was emptied just before, because a successful Prepare leaves the last run's
    // database in it (see the third test). The log is emptied so that the reorganisation message
    // found below comes from this run.
    t.log.clear();
    QStringList asked;
    TargetPreparation second = t.preparation();
    // Records which folder the preparation asks about and agrees to it. Exactly one question,
    // about the existing folder, is expected.
    second.ConfirmExisting = [&](const QString& f) {
        asked << f;
        return true;
    };
    ASSERT_TRUE(second.Prepare(false, TargetFixture::fields())) << t.log.join('\n').toStdString();
    EXPECT_EQ(asked, QStringList{folder});
    EXPECT_FALSE(second.NewDatabase);
    EXPECT_TRUE(t.log.contains("Datenbank erfolgreich reorganisiert."));

    // "No" ends quietly.
    BasisDefs().List("Mandant").clear();
    TargetPreparation third = t.preparation();
    third.ConfirmExisting = [](const QString&) { return false; };
    // When the answer is no, Prepare returns false without throwing.
    EXPECT_FALSE(third.Prepare(false, TargetFixture::fields()));
}

TEST(ConverterTarget, RefusalsAndTheCommandLineDatabase)
{
    TargetFixture t;
    TargetFields f = TargetFixture::fields();
    f.adminPassword.clear();
    TargetPreparation p = t.preparation();
    // An empty administrator password is refused with EVamo before any database file exists.
    EXPECT_THROW(p.Prepare(false, f), EVamo);
    EXPECT_FALSE(QFileInfo::exists(t.root + "Mandanten/7_Demo Altmandant GmbH/BRQ.GDB"));

    // A folder name that is empty once cleaned would name the Mandanten folder itself.
    for (const char* folder : {"", "  ", " .. ", "?*"}) {
        // Each of these names must be refused with the same message, and nothing may be written
        // directly into Mandanten.
        SCOPED_TRACE(folder);
        TargetFields empty = TargetFixture::fields();
        empty.folder = folder;
        TargetPreparation q = t.preparation();
        QString refusal;
        try {
            q.Prepare(false, empty);
        } catch (const EVamo& e) {
            refusal = e.text();
        }
        EXPECT_EQ(refusal, "Bitte einen Ordnernamen für den Mandanten angeben.");
        EXPECT_FALSE(QFileInfo::exists(t.root + "Mandanten/BRQ.GDB"));
        EXPECT_FALSE(QFileInfo::exists(t.root + "Mandanten/Mandant.txt"));
    }

    // With the command line the named database is the target and nothing is created.
    TargetPreparation cl = t.preparation();
    // With a database and a folder from the command line, Prepare takes them over unchanged as the
    // target and the client folder, and does not report a new database.
    cl.CommandLineDatabase = "/daten/m1/BRQ.GDB";
    cl.CommandLineFolder = "/daten/m1";
    ASSERT_TRUE(cl.Prepare(false, TargetFixture::fields()));
    EXPECT_EQ(cl.TargetDatabase, "/daten/m1/BRQ.GDB");
    EXPECT_EQ(cl.ClientFolder, "/daten/m1");
    EXPECT_FALSE(cl.NewDatabase);
}

// The client list names the database of the last run; the next run of the same preparation still goes to the folder
// of its own fields.
TEST(ConverterTarget, TheNextRunGoesToItsOwnFolder)
{
    TargetFixture t;
    TargetPreparation p = t.preparation();
    ASSERT_TRUE(p.Prepare(false, TargetFixture::fields())) << t.log.join('\n').toStdString();
    EXPECT_FALSE(BasisDefs().GetListValue("Mandant", "Databasename").isEmpty());
    TargetFields second = TargetFixture::fields();
    second.number = "10";
    second.name1 = "Zwei Altmandant GmbH";
    second.folder = "10_Zweiter";
    // The same preparation object is used again for a second client, number 10. Its folder,
    // database and company name must all come from the new fields and not from the list entry the
    // first run left.
    ASSERT_TRUE(p.Prepare(false, second)) << t.log.join('\n').toStdString();
    EXPECT_TRUE(p.NewDatabase);
    EXPECT_EQ(p.ClientFolder, t.root + "Mandanten/10_Zweiter");
    EXPECT_EQ(p.TargetDatabase, t.root + "Mandanten/10_Zweiter/BRQ.GDB");
    EXPECT_EQ(t.value(p.TargetDatabase, "select F1 from BRQDEF where SATZART = 'FA1'").toString().trimmed(),
              "Zwei Altmandant GmbH");
}
