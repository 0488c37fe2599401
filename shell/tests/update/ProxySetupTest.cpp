#include "shell/update/ProxySetup.h"

#include "framework/core/Helpers.h"
#include "tests/TestSupport.h"

#include <QSettings>
#include <gtest/gtest.h>

using namespace vamo::update;

namespace {

struct ProxyCase {
    const char* name;
    ProxySources sources;
    ProxyConfig expected;
};

TEST(InfoThreadProxy, SetupProxyTakesFileThenSettingsThenEnvironment)
{
    const QString user = QStringLiteral("lczrq");
    const ProxyCase cases[] = {
        {"FileWithSquidPortRequestsTwice",
         {QStringList{QStringLiteral("Server=proxy.intern"), QStringLiteral("Port=3128"), QStringLiteral("User=anna"),
                      QStringLiteral("Password=") + sScramble(QStringLiteral("geheim"))},
          1, QStringLiteral("other:8080"), QStringLiteral("http://env:1"), QString()},
         {QStringLiteral("proxy.intern"), 3128, QStringLiteral("anna"), QStringLiteral("geheim"), true, true}},
        {"SettingsHostPort",
         {std::nullopt, 1, QStringLiteral("proxy:8080"), QString(), QString()},
         {QStringLiteral("proxy"), 8080, user, QString(), false, false}},
        {"SettingsPerProtocolTakesHttp",
         {std::nullopt, 1, QStringLiteral("ftp=a:21;http=b:80"), QString(), QString()},
         {QStringLiteral("b"), 80, user, QString(), true, false}},
        {"SettingsSwitchedOffFallsToEnvironment",
         {std::nullopt, 0, QStringLiteral("proxy:8080"), QStringLiteral("http://u:p@envproxy:3129/"), QString()},
         {QStringLiteral("envproxy"), 3129, QStringLiteral("u"), QStringLiteral("p"), false, true}},
        {"FileWithoutServerFallsThrough",
         {QStringList{QStringLiteral("Port=9")}, 1, QStringLiteral("proxy:8080"), QString(), QString()},
         {QStringLiteral("proxy"), 8080, user, QString(), false, false}},
        {"DefaultPasswordOnlyWhenConfigured",
         {std::nullopt, 1, QStringLiteral("proxy:8080"), QString(), QStringLiteral("vorgabe")},
         {QStringLiteral("proxy"), 8080, user, QStringLiteral("vorgabe"), false, true}},
        {"PasswordThatCannotBeUnscrambledIsNone",
         {QStringList{QStringLiteral("Server=p"), QStringLiteral("Port=81"), QStringLiteral("Password=") + QString(300, u'x')},
          0, QString(), QString(), QString()},
         {QStringLiteral("p"), 81, user, QString(), false, false}},
        {"NoneGoesDirect", {std::nullopt, 0, QString(), QString(), QString()}, {QString(), 0, user, QString(), false, false}},
    };
    for (const auto& c : cases) {
        const ProxyConfig p = SetupProxy(c.sources);
        EXPECT_EQ(p, c.expected) << c.name << ": " << p.server.toStdString() << ":" << p.port << " twice " << p.requestTwice;
    }
    EXPECT_FALSE(SetupProxy({}).used());
}

TEST(InfoThreadProxy, WebDeployValuesOnlyForAProxyInUse)
{
    vamo::test::TempDir dir;
    QSettings settings(dir.file(QStringLiteral("vamo.ini")), QSettings::IniFormat);
    writeWebDeploy(settings, SetupProxy({}));
    EXPECT_FALSE(settings.contains(QStringLiteral("WebDeploy/ProxyServer")));
    dir.write(QStringLiteral("Design/VAMO_Proxy.txt"), "Server=proxy.intern\r\nPort=3128\r\n");
    settings.setValue(QStringLiteral("Internet Settings/ProxyEnable"), 1);
    settings.setValue(QStringLiteral("Internet Settings/ProxyServer"), QStringLiteral("other:8080"));
    const ProxySources sources = readProxySources(dir.path(), QStringLiteral("VAMO"), settings);
    ASSERT_TRUE(sources.proxyFile.has_value());
    EXPECT_EQ(sources.proxyServer, QStringLiteral("other:8080"));
    writeWebDeploy(settings, SetupProxy(sources));
    EXPECT_EQ(settings.value(QStringLiteral("WebDeploy/ProxyEnable")).toString(), QStringLiteral("1"));
    EXPECT_EQ(settings.value(QStringLiteral("WebDeploy/ProxyServer")).toString(), QStringLiteral("proxy.intern:3128"));
}

} // namespace
