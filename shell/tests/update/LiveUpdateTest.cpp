#include "tests/LiveLockRows.h"
#include "shell/update/LiveUpdate.h"
#include "shell/update/HttpGet.h"

#include "TestHttpServer.h"
#include "framework/core/MessageDialog.h"
#include "tests/TestSupport.h"
#include "tests/LogonChild.h"
#include "tests/client/ClientDb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sodium.h>

using namespace vamo::update;
using vamo::test::HttpAnswer;
using vamo::test::TestHttpServer;
using vamo::test::waitUntil;

namespace {

const QString programPath = QStringLiteral("/liveupd/vamo/vamoK1/update.exe");
// The update program of the tests: it leaves a marker in its working folder.
const QByteArray program = "#!/bin/sh\necho gelaufen > marker.txt\n";

struct KeyPair {
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, 0);
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, 0);
    KeyPair()
    {
        if (sodium_init() < 0)
            throw std::runtime_error("sodium_init");
        crypto_sign_keypair(reinterpret_cast<uchar*>(publicKey.data()), reinterpret_cast<uchar*>(secretKey.data()));
    }
    QByteArray sign(const QByteArray& data) const
    {
        QByteArray sig(crypto_sign_BYTES, 0);
        crypto_sign_detached(reinterpret_cast<uchar*>(sig.data()), nullptr, reinterpret_cast<const uchar*>(data.constData()),
                             quint64(data.size()), reinterpret_cast<const uchar*>(secretKey.constData()));
        return sig;
    }
};

class LiveUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMessageSeam([this](const MessageRequest& r) {
            keys.append(r.key);
            texts.append(r.text);
            return int(mrYes);
        });
        shipped.write(QStringLiteral("Design/VAMO_Update.txt"),
                      "Host=" + server.host().toLatin1() + "\r\nScheme=https\r\nCode=XYK1\r\nProdukt=VA\r\nProgNr=7\r\n"
                          + "CAFile=" + server.caFile().toLatin1() + "\r\n");
        shipped.write(QStringLiteral("Design/VAMO_Update.pub"), key.publicKey.toBase64());
    }
    void TearDown() override { setMessageSeam({}); }

    LiveUpdateContext context()
    {
        LiveUpdateContext c;
        c.programFolder = programFolder.path();
        c.settings = readUpdateSettings(shipped.path(), QStringLiteral("VAMO"));
        c.progName = QStringLiteral("VAMO");
        c.ownSession = QStringLiteral("ANNA_VAMO");
        c.programVersion = QStringLiteral("3.1.0");
        return c;
    }
    // The manifest of a program: product, program number, version and the program's SHA-256.
    static QByteArray manifestOf(const QByteArray& bytes, const char* version = "3.2.0", const char* produkt = "VA",
                                 const char* progNr = "7")
    {
        return QByteArray("Produkt=") + produkt + "\r\nProgNr=" + progNr + "\r\nVersion=" + version + "\r\nSHA256="
               + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "\r\n";
    }
    // Serves the program with its manifest and the manifest's signature.
    void serve(const HttpAnswer& programAnswer, const QByteArray& manifest, const HttpAnswer& signatureAnswer)
    {
        server.route(programPath, programAnswer);
        server.route(programPath + QStringLiteral(".manifest"), {200, manifest});
        server.route(programPath + QStringLiteral(".manifest.sig"), signatureAnswer);
    }
    LiveUpdateResult run(const LiveUpdateContext& c)
    {
        return vamo::update::LiveUpdate(c, [this] {
            ++closed;
            return true;
        });
    }
    // Every file of the program folder (hidden ones too).
    QStringList programFiles() const
    {
        QStringList files = QDir(programFolder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        files.sort();
        return files;
    }

    TestHttpServer server{true};
    KeyPair key;
    vamo::test::TempDir programFolder;
    vamo::test::TempDir shipped;
    QStringList keys;
    QStringList texts;
    int closed = 0;
};

TEST_F(LiveUpdate, SignedProgramIsInstalledAndStartedAfterTheClose)
{
    serve({200, program}, manifestOf(program), {200, key.sign(manifestOf(program))});
    EXPECT_EQ(run(context()), LiveUpdateResult::Started);
    EXPECT_EQ(keys.join(QLatin1Char(' ')).toStdString(), "HAUPT_1217") << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(closed, 1);
    const QString marker = programFolder.file(QStringLiteral("marker.txt"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(marker).size() > 0; }, 5000));
    EXPECT_EQ(vamo::test::readAll(marker), QByteArray("gelaufen\n"));
    EXPECT_EQ(programFiles().join(QLatin1Char(' ')).toStdString(), "Update marker.txt");
    EXPECT_TRUE(QFileInfo(programFolder.file(QStringLiteral("Update"))).isExecutable());
}

struct RefusedCase {
    const char* name;
    HttpAnswer programAnswer;
    QByteArray manifest;
    HttpAnswer signatureAnswer;
    LiveUpdateResult result;
    QStringList keys;
};

// Only a program whose signed manifest names this product, a newer version and the program's own hash is run: an
// older signed program, another product's or a program the manifest does not describe is refused.
TEST_F(LiveUpdate, NothingRunsAndNoFileStaysWithoutAValidSignedManifest)
{
    const KeyPair other;
    const QStringList refused{QStringLiteral("HAUPT_1217"), QStringLiteral("HAUPT_1233")};
    const QStringList failed{QStringLiteral("HAUPT_1217"), QStringLiteral("SINFOTHREAD_80"), QStringLiteral("HAUPT_1232")};
    const QByteArray good = manifestOf(program);
    const auto signedBy = [&](const QByteArray& m) { return HttpAnswer{200, key.sign(m)}; };
    const RefusedCase cases[] = {
        {"SignedByAnotherKey", {200, program}, good, {200, other.sign(good)}, LiveUpdateResult::Refused, refused},
        {"SignatureOfAnotherManifest", {200, program}, good, signedBy(good + "x"), LiveUpdateResult::Refused, refused},
        {"NoSignature", {200, program}, good, {404, "nicht da"}, LiveUpdateResult::Refused, refused},
        {"GarbageSignature", {200, program}, good, {200, "abc"}, LiveUpdateResult::Refused, refused},
        {"OlderVersion", {200, program}, manifestOf(program, "3.0.9"), signedBy(manifestOf(program, "3.0.9")),
         LiveUpdateResult::Refused, refused},
        {"SameVersion", {200, program}, manifestOf(program, "3.1.0"), signedBy(manifestOf(program, "3.1.0")),
         LiveUpdateResult::Refused, refused},
        {"AnotherProduct", {200, program}, manifestOf(program, "3.2.0", "FI"), signedBy(manifestOf(program, "3.2.0", "FI")),
         LiveUpdateResult::Refused, refused},
        {"AnotherProgram", {200, program + "# alt\n"}, good, signedBy(good), LiveUpdateResult::Refused, refused},
        {"NoProgram", {404, "nicht da"}, good, signedBy(good), LiveUpdateResult::DownloadFailed, failed},
        {"OversizeProgram", {200, "#", true, false, MaxUpdateSize + 1}, good, signedBy(good),
         LiveUpdateResult::DownloadFailed, failed},
    };
    for (const auto& c : cases) {
        keys.clear();
        texts.clear();
        serve(c.programAnswer, c.manifest, c.signatureAnswer);
        EXPECT_EQ(run(context()), c.result) << c.name << ": " << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(keys.join(QLatin1Char(' ')).toStdString(), c.keys.join(QLatin1Char(' ')).toStdString()) << c.name;
        EXPECT_TRUE(programFiles().isEmpty()) << c.name << ": " << programFiles().join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(QFile::exists(programFolder.file(QStringLiteral("marker.txt"))));
}

// Plain http is never used for the update program, signed or not.
TEST_F(LiveUpdate, PlainHttpIsRefused)
{
    TestHttpServer plain;
    plain.route(programPath, {200, program});
    plain.route(programPath + QStringLiteral(".manifest"), {200, manifestOf(program)});
    plain.route(programPath + QStringLiteral(".manifest.sig"), {200, key.sign(manifestOf(program))});
    LiveUpdateContext c = context();
    c.settings.host = plain.host();
    c.settings.scheme = QStringLiteral("http");
    EXPECT_EQ(run(c), LiveUpdateResult::Refused);
    EXPECT_TRUE(plain.requests().isEmpty()) << plain.requests().join(u' ').toStdString();
    EXPECT_TRUE(programFiles().isEmpty());
}

TEST_F(LiveUpdate, RefusedWithoutHostOrWithoutAWritableProgramFolder)
{
    LiveUpdateContext c = context();
    c.settings.host.clear();
    EXPECT_EQ(run(c), LiveUpdateResult::NoHost);
    c = context();
    c.programFolder = programFolder.file(QStringLiteral("fehlt"));
    EXPECT_EQ(run(c), LiveUpdateResult::NotWritable);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("HAUPT_1180"), QStringLiteral("HAUPT_1185")}));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(LiveUpdate, AnotherOperatorsSessionRefusesTheUpdate)
{
    vamo::test::ClientDb client;
    client.exec(QStringLiteral("insert into LOCKING (DATEI, REFERENZ, BEDIENER, RECHNER, DATUM, VERBINDUNG) values "
                               "('$BEDIENER$', ?, ?, ?, ?, current_connection)"),
                {QStringLiteral("ANNA_VAMO"), QStringLiteral("ANNA_VAMO"), QStringLiteral("pc1"),
                 QDateTime(QDate(2026, 3, 2), QTime(8, 15))});
    vamo::test::LiveLockRows others(client.path(), vamo::test::embeddedParams());
    LiveUpdateContext c = context();
    c.database = &client.db();
    // Alone: the question comes (and is declined here).
    setMessageSeam([this](const MessageRequest& r) {
        keys.append(r.key);
        return int(mrNo);
    });
    EXPECT_EQ(run(c), LiveUpdateResult::Declined);
    EXPECT_EQ(keys, QStringList{QStringLiteral("HAUPT_1217")});

    others.session(QStringLiteral("BERND_FIBU"), QStringLiteral("BERND_FIBU"), QStringLiteral("pc2"),
                   QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    EXPECT_EQ(otherOperatorSessions(client.db(), QStringLiteral("ANNA_VAMO")),
              QStringList{QStringLiteral("\"BERND_FIBU\"\t seit 02.03.2026 09:00:00 an Rechner \"pc2\"\r\n")});
    keys.clear();
    setMessageSeam([this](const MessageRequest& r) {
        keys.append(r.key);
        texts.append(r.text);
        return int(mrYes);
    });
    EXPECT_EQ(run(c), LiveUpdateResult::OtherOperators);
    EXPECT_EQ(keys, QStringList{QStringLiteral("HAUPT_1213")});
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.last().contains(QStringLiteral("BERND_FIBU"))) << texts.last().toStdString();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(programFiles().isEmpty());
}

TEST(LiveUpdateServerChild, HoldsALogonUntilKilled)
{
    vamo::test::holdLogonUntilKilled();
}

// On the test server: another program that is running refuses the update; once it was killed (and the server has
// noticed), its logon row no longer does, though nobody opened a closing to clear it.
TEST_F(LiveUpdate, AKilledProgramsLogonRowDoesNotRefuseTheUpdate)
{
    const auto fb = vamo::test::testServer();
    if (!fb)
        GTEST_SKIP() << vamo::test::noServerReason();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("BRQ.GDB"));
    ASSERT_TRUE(QFile::copy(vamo::test::clientTemplatePath(), path));
    const QString name = fb->server + u':' + path;
    TsDatabase anna;
    anna.Open(name, fb->params());
    const vamo::table::LockIdentity annaOnPc1{QStringLiteral("ANNA_VAMO"), QStringLiteral("ANNA"), QStringLiteral("pc1"),
                                              QDateTime(QDate(2026, 3, 2), QTime(8, 15))};
    ASSERT_EQ(vamo::table::callLockProcedure(anna, vamo::table::sessionDatei, QStringLiteral("ANNA"), annaOnPc1, true)
                  .errCode,
              0);
    vamo::test::LoggedOnChild neu(QStringLiteral("LiveUpdateServerChild.HoldsALogonUntilKilled"), name,
                                  {QStringLiteral("NEU_VAMO"), QStringLiteral("NEU"), QStringLiteral("ws9"), {}});
    ASSERT_TRUE(neu.loggedOn()) << neu.output().toStdString();
    LiveUpdateContext c = context();
    c.database = &anna;
    setMessageSeam([this](const MessageRequest& r) {
        keys.append(r.key);
        texts.append(r.text);
        return int(mrNo);
    });
    EXPECT_EQ(run(c), LiveUpdateResult::OtherOperators);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.last().contains(QStringLiteral("NEU_VAMO\"\t seit 02.03.2026 08:00:00 an Rechner \"ws9\"")))
        << texts.last().toStdString();

    auto attachments = [&] {
        return anna.SelectRow(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0")).value(0).toInt();
    };
    const int before = attachments();
    neu.kill();
    ASSERT_TRUE(vamo::test::pollUntil([&] { return attachments() == before - 1; }));
    keys.clear();
    EXPECT_EQ(run(c), LiveUpdateResult::Declined);
    EXPECT_EQ(keys, QStringList{QStringLiteral("HAUPT_1217")});
    EXPECT_TRUE(otherOperatorSessions(anna, c.ownSession).isEmpty());
}

} // namespace
