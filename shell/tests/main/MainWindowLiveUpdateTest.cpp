// The main window's update check at the first logon and its live update, against a local update server.
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/TFHaupt.h"
#include "shell/tests/update/TestHttpServer.h"
#include "shell/update/UpdateCheck.h"
#include "tests/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>
#include <sodium.h>

using namespace vamo::shell;
using vamo::test::TestHttpServer;
using vamo::test::waitUntil;
using vamo::test::zipArchive;

namespace {

// A logon that always succeeds and has no connection values; the update tests need only the
// logged-on state.
class AlwaysLogon : public LogonService {
public:
    bool isConnected = false;
    // The assignment yields true, so every logon succeeds and marks the service as connected.
    bool logon(const LogonRequest&) override { return isConnected = true; }
    bool connected() const override { return isConnected; }
    void logout() override { isConnected = false; }
    ConnectionInfo connection() const override { return {}; }
};

// Each message key is collected in keys, and every question is answered Yes. VAMO_SHARE is
// redirected to a temporary share folder that holds the update settings, and it is restored in
// TearDown.
struct MainWindowLiveUpdate : ::testing::Test {
    vamo::test::TempDir dir;
    FormRegistry registry;
    AlwaysLogon logon;
    TestHttpServer server{true};
    QStringList keys;
    QStringList savedSettings;
    QByteArray savedShare;
    std::unique_ptr<TFHaupt> window;

    void SetUp() override
    {
        TBasisDefs& defs = BasisDefs();
        savedSettings = defs.settings();
        savedShare = qgetenv("VAMO_SHARE");
        defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        defs.SetValue(QStringLiteral("PROGVERSION"), QStringLiteral("3.1.0.5"));
        for (const char* list : {"Menue", "Rechte", "Bediener", "Temp"})
            defs.List(QString::fromLatin1(list)).clear();
        defs.SetListValue(QStringLiteral("Bediener"), QStringLiteral("LiveUpdate"), QStringLiteral("1"));
        setMessageSeam([this](const MessageRequest& r) {
            keys.append(r.key);
            return int(mrYes);
        });
        qputenv("VAMO_SHARE", dir.file(QStringLiteral("share")).toLocal8Bit());
        // The update settings point at the local test server over https with its own CA file. The
        // product VA and program number 7 recur in the signed manifest below.
        dir.write(QStringLiteral("share/Design/VAMO_Update.txt"),
                  "Host=" + server.host().toLatin1() + "\r\nScheme=https\r\nCode=XYK1\r\nProdukt=VA\r\nProgNr=7\r\n"
                      + "CAFile=" + server.caFile().toLatin1() + "\r\n");
    }
    void TearDown() override
    {
        window.reset();
        setMessageSeam({});
        qputenv("VAMO_SHARE", savedShare);
        for (const QString& line : BasisDefs().settings())
            BasisDefs().SetValue(line.left(line.indexOf(u'=')), QString());
        for (const QString& line : savedSettings)
            BasisDefs().SetValue(line.left(line.indexOf(u'=')), line.mid(line.indexOf(u'=') + 1));
    }
    // The window is built only here, so a test can first overwrite the update settings, as the
    // second test does.
    void open()
    {
        MainWindowSetup s;
        s.forms = &registry;
        s.logon = &logon;
        s.dataRoot = dir.file(QStringLiteral("root"));
        s.programFolder = dir.file(QStringLiteral("prog"));
        s.pluginFolder = dir.file(QStringLiteral("prog/plugins"));
        s.settingsFile = dir.file(QStringLiteral("vamo.ini"));
        // The program folder must exist; the started update program writes its marker file there.
        QDir().mkpath(s.programFolder);
        window = std::make_unique<TFHaupt>(s);
        window->autostartTimer()->setInterval(std::chrono::hours(24));
        window->show();
        window->ParseCommandLine({});
        // Delivering the posted logon performs the first logon, and that is when the update check
        // starts.
        QCoreApplication::sendPostedEvents(window.get(), WM_LOGON);
    }
};

TEST_F(MainWindowLiveUpdate, FirstLogonShowsTheNewerVersionAndLiveUpdateStartsTheSignedProgram)
{
    // The check fetches this archive; its brq entry carries the offered version, the link and the
    // short text the window shows.
    server.route(QStringLiteral("/brq/zqLiveUpdate.dll"),
                 {200, zipArchive({{QStringLiteral("brq"), "PROGVERSION=3.2.0.0\r\nLink=www.example.org\r\n"
                                                           "KurzText=Version 3.2 ist da\r\n"}})});
    const QByteArray program = "#!/bin/sh\necho gelaufen > marker.txt\n";
    // The signature covers the manifest: product, program number, a newer version and the program's hash.
    const QByteArray manifest = "Produkt=VA\r\nProgNr=7\r\nVersion=3.2.0.0\r\nSHA256="
                                + QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex() + "\r\n";
    // A fresh key pair is made for each run: the public key goes into the share folder, and the
    // manifest is signed with the secret key.
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, 0), sk(crypto_sign_SECRETKEYBYTES, 0), sig(crypto_sign_BYTES, 0);
    ASSERT_GE(sodium_init(), 0);
    crypto_sign_keypair(reinterpret_cast<uchar*>(pk.data()), reinterpret_cast<uchar*>(sk.data()));
    crypto_sign_detached(reinterpret_cast<uchar*>(sig.data()), nullptr, reinterpret_cast<const uchar*>(manifest.data()),
                         quint64(manifest.size()), reinterpret_cast<const uchar*>(sk.data()));
    dir.write(QStringLiteral("share/Design/VAMO_Update.pub"), pk);
    server.route(QStringLiteral("/liveupd/vamo/vamoK1/update.exe"), {200, program});
    server.route(QStringLiteral("/liveupd/vamo/vamoK1/update.exe.manifest"), {200, manifest});
    server.route(QStringLiteral("/liveupd/vamo/vamoK1/update.exe.manifest.sig"), {200, sig});

    open();
    // The check must be running right after the first logon; waitUntil then lets it finish before
    // its results are read.
    ASSERT_NE(window->updateCheck()->running(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !window->updateCheck()->running(); }));
    EXPECT_EQ(window->liveText()->text(), QStringLiteral("Version 3.2 ist da"));
    EXPECT_EQ(window->liveLink()->text(), QStringLiteral("www.example.org"));
    // A finished check writes VAMO_Version.txt under the data root's Design folder.
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("root/Design/VAMO_Version.txt"))));

    // LiveUpdate asks once (HAUPT_1217, answered Yes by the seam), hides the main window and
    // starts the downloaded program. That program's marker is awaited for up to 5000 ms.
    BasisDefs().ExecuteCommand(nullptr, nullptr, nullptr, 0, QStringLiteral("LiveUpdate"), 0, {}, {}, {}, {}, {});
    EXPECT_EQ(keys, QStringList{QStringLiteral("HAUPT_1217")});
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(dir.file(QStringLiteral("prog/marker.txt"))).size() > 0; }, 5000));
}

TEST_F(MainWindowLiveUpdate, WithoutHostNothingIsAskedAndLiveUpdateSaysSo)
{
    // Settings without Host: the first logon starts no check and the server receives no request.
    dir.write(QStringLiteral("share/Design/VAMO_Update.txt"), "Produkt=VA\r\n");
    open();
    EXPECT_EQ(window->updateCheck()->running(), nullptr);
    BasisDefs().ExecuteCommand(nullptr, nullptr, nullptr, 0, QStringLiteral("LiveUpdate"), 0, {}, {}, {}, {}, {});
    // Only HAUPT_1180 is shown, and the window stays visible because no update starts.
    EXPECT_EQ(keys, QStringList{QStringLiteral("HAUPT_1180")});
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
