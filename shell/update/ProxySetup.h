#pragma once
// The proxy of the update requests. Its sources, first hit wins: the proxy file Design/<ProgName>_Proxy.txt of
// the data root (Server, Port, User, Password scrambled; a file holding a password is created 0660), the values
// ProxyEnable and ProxyServer of the settings file (group "Internet Settings", the grammar of the old registry
// values: "host:port" or per-protocol entries "ftp=a:21;http=b:80"), the environment (https_proxy, http_proxy).
// Proxy authentication is used only with a configured password.
#include <QString>
#include <QStringList>
#include <optional>

class QSettings;

namespace vamo::update {

struct ProxySources {
    std::optional<QStringList> proxyFile; // the lines of the proxy file when it exists
    int proxyEnable = 0;                  // settings file "ProxyEnable" (1 = on)
    QString proxyServer;                  // settings file "ProxyServer"
    QString environment;                  // https_proxy or http_proxy ("http://user:pass@host:port")
    QString defaultPassword;              // the installation's default proxy password (may be empty)
};

struct ProxyConfig {
    QString server;
    int port = 0;
    QString user;
    QString password;
    bool requestTwice = false;
    bool authenticate = false; // basic authentication with user and password
    bool used() const { return !server.isEmpty() && port > 0; }
    bool operator==(const ProxyConfig&) const = default;
};

// The proxy the requests go through (not used when it has no server or port).
ProxyConfig SetupProxy(const ProxySources& sources);

// Reads the sources: the proxy file of the data root, the settings file and the process environment.
ProxySources readProxySources(const QString& dataRoot, const QString& progName, QSettings& settings);

// The WebDeploy values of the settings file for a proxy in use ("WebDeploy/ProxyEnable" 1 and
// "WebDeploy/ProxyServer" server:port); nothing for a proxy not used.
void writeWebDeploy(QSettings& settings, const ProxyConfig& proxy);

} // namespace vamo::update
