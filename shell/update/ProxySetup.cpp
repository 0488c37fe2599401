#include "shell/update/ProxySetup.h"

#include "admin/logon/NameValueFile.h"
#include "framework/core/Helpers.h"
#include "framework/core/Paths.h"

#include <QSettings>
#include <QUrl>

namespace vamo::update {

namespace {

const QString defaultUser = QStringLiteral("lczrq");

// A stored password that cannot be unscrambled (too long) counts as none.
QString unscrambled(const QString& stored)
{
    try {
        return sUnscramble(stored);
    } catch (const std::exception&) {
        return {};
    }
}

// "ProxyServer" of the settings file: "host:port", or per-protocol entries of which the http one counts.
void readProxyServer(const QString& value, ProxyConfig& p)
{
    QString s = value;
    s.replace(QLatin1Char(':'), QLatin1Char(','));
    if (!s.contains(QLatin1String("http="), Qt::CaseInsensitive)) {
        p.server = sGetField(s, 0, QLatin1Char(','), true);
        p.port = sStrToInt(sGetField(s, 1, QLatin1Char(','), true));
        return;
    }
    p.requestTwice = true;
    s.replace(QLatin1Char(';'), QLatin1Char(',')).replace(QLatin1Char('='), QLatin1Char(','));
    const QStringList fields = sSplitFields(s, QLatin1Char(','), true);
    for (int i = 0; i < 15 && i < fields.size(); ++i) {
        if (fields[i].compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
            p.server = fields.value(i + 1);
            p.port = sStrToInt(fields.value(i + 2));
            return;
        }
    }
}

} // namespace

ProxyConfig SetupProxy(const ProxySources& sources)
{
    ProxyConfig p;
    if (sources.proxyFile) {
        const QStringList& f = *sources.proxyFile;
        p.server = logon::LineValue(f, QStringLiteral("Server")).trimmed();
        p.port = sStrToInt(logon::LineValue(f, QStringLiteral("Port")));
        p.user = logon::LineValue(f, QStringLiteral("User"));
        p.password = unscrambled(logon::LineValue(f, QStringLiteral("Password")));
    }
    if (p.server.isEmpty() && sources.proxyEnable == 1)
        readProxyServer(sources.proxyServer, p);
    if (p.server.isEmpty() && !sources.environment.isEmpty()) {
        const QUrl url(sources.environment.contains(QLatin1String("://")) ? sources.environment
                                                                           : QStringLiteral("http://") + sources.environment);
        p.server = url.host();
        p.port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
        p.user = url.userName();
        p.password = url.password();
    }
    if (p.port == 3128)
        p.requestTwice = true;
    if (p.user.isEmpty())
        p.user = defaultUser;
    if (p.password.isEmpty())
        p.password = sources.defaultPassword;
    p.authenticate = !p.password.isEmpty();
    return p;
}

ProxySources readProxySources(const QString& dataRoot, const QString& progName, QSettings& settings)
{
    ProxySources s;
    const QString design = vamo::paths::join(dataRoot, QStringLiteral("Design"));
    if (const auto file = vamo::paths::findNoCase(design, progName + QStringLiteral("_Proxy.txt")))
        s.proxyFile = logon::ReadLinesFile(*file);
    s.proxyEnable = settings.value(QStringLiteral("Internet Settings/ProxyEnable")).toInt();
    s.proxyServer = settings.value(QStringLiteral("Internet Settings/ProxyServer")).toString();
    s.defaultPassword = unscrambled(settings.value(QStringLiteral("Internet Settings/DefaultProxyPassword")).toString());
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty()) {
            s.environment = value;
            break;
        }
    }
    return s;
}

void writeWebDeploy(QSettings& settings, const ProxyConfig& proxy)
{
    if (!proxy.used())
        return;
    settings.setValue(QStringLiteral("WebDeploy/ProxyEnable"), QStringLiteral("1"));
    settings.setValue(QStringLiteral("WebDeploy/ProxyServer"), proxy.server + QLatin1Char(':') + QString::number(proxy.port));
    settings.sync();
}

} // namespace vamo::update
