/*
 * Reads the shipped update file into UpdateSettings and builds the check and download URLs from
 * it. readUpdateSettings clears any host it cannot accept, so hasHost() turns false and updating
 * stays off. checkUrl and downloadUrl both start from baseUrl, which combines the configured
 * scheme with the host.
 */
#include "shell/update/UpdateSettings.h"

#include "admin/logon/NameValueFile.h"
#include "framework/core/Paths.h"


namespace vamo::update {

namespace {

bool plainHost(const QString& host)
{
    // Each of these characters, or a control character below 0x20, could move part of the host
    // into the URL's path, query, fragment or user part; an empty host passes and means no host.
    static const QString forbidden = QStringLiteral("/?#@\\ ");
    for (const QChar c : host)
        if (forbidden.contains(c) || c.unicode() < 0x20)
            return false;
    return true;
}

QUrl baseUrl(const UpdateSettings& s, const QString& host)
{
    QUrl url;
    url.setScheme(s.scheme);
    // setAuthority rather than setHost, so a host written as "name:port" keeps its port.
    url.setAuthority(host);
    return url;
}

} // namespace

UpdateSettings readUpdateSettings(const QString& shippedFolder, const QString& progName)
{
    UpdateSettings s;
    const QString design = vamo::paths::join(shippedFolder, QStringLiteral("Design"));
    const auto file = vamo::paths::findNoCase(design, progName + QStringLiteral("_Update.txt"));
    // The key file is looked up even when the settings file is missing.
    if (const auto key = vamo::paths::findNoCase(design, progName + QStringLiteral("_Update.pub")))
        s.keyFile = *key;
    const auto lines = file ? logon::ReadLinesFile(*file) : std::nullopt;
    // Without a readable file the result is the defaults: https and no host.
    if (!lines)
        return s;
    using logon::LineValue;
    s.host = LineValue(*lines, QStringLiteral("Host")).trimmed();
    s.altHost = LineValue(*lines, QStringLiteral("AltHost")).trimmed();
    s.produkt = LineValue(*lines, QStringLiteral("Produkt")).trimmed();
    s.code = LineValue(*lines, QStringLiteral("Code")).trimmed();
    s.progNr = LineValue(*lines, QStringLiteral("ProgNr")).trimmed();
    const QString scheme = LineValue(*lines, QStringLiteral("Scheme")).trimmed().toLower();
    if (!scheme.isEmpty())
        s.scheme = scheme;
    const QString ca = vamo::paths::fromStored(LineValue(*lines, QStringLiteral("CAFile")).trimmed());
    if (!ca.isEmpty())
        s.caFile = ca.startsWith(QLatin1Char('/')) ? ca : vamo::paths::join(design, ca);
    // An unknown scheme such as "ftp" switches updates off rather than falling back to https.
    if ((s.scheme != QLatin1String("https") && s.scheme != QLatin1String("http")) || !plainHost(s.host))
        s.host.clear();
    if (!plainHost(s.altHost))
        s.altHost.clear();
    return s;
}

QUrl checkUrl(const UpdateSettings& s, const QString& programVersion)
{
    QUrl url = baseUrl(s, s.host);
    url.setPath(QStringLiteral("/brq/zqLiveUpdate.dll"));
    // Each value is percent-encoded on its own, so an "&" or "=" inside the code cannot add query
    // parameters.
    const auto enc = [](const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    url.setQuery(QStringLiteral("produkt=%1&code=%2&prognr=%3&version=%4")
                     .arg(enc(s.produkt), enc(s.code), enc(s.progNr), enc(programVersion)),
                 QUrl::StrictMode);
    return url;
}

QUrl downloadUrl(const UpdateSettings& s, const QString& progName, bool alternative)
{
    // The alternative host is used only when it is both asked for and configured.
    const QString host = alternative && !s.altHost.isEmpty() ? s.altHost : s.host;
    QUrl url = baseUrl(s, host);
    // " Kasse " with code "AB12CD" gives the folder "kasse12"; a code of two characters or fewer
    // adds nothing.
    const QString folder = progName.trimmed().toLower() + s.code.mid(2, 2);
    url.setPath(QStringLiteral("/liveupd/vamo/") + QString::fromLatin1(QUrl::toPercentEncoding(folder))
                    + QStringLiteral("/update.exe"),
                QUrl::TolerantMode);
    return url;
}

} // namespace vamo::update
