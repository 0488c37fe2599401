#include "shell/update/LiveVersion.h"

#include "admin/logon/CompareDottedVersion.h"
#include "admin/logon/NameValueFile.h"
#include "framework/core/Helpers.h"

namespace vamo::update {

namespace {

const QString liveDatum = QStringLiteral("LiveDatum");

} // namespace

int CompareVersion(const QString& a, const QString& b)
{
    return CompareDottedVersion(a, b);
}

int checkIntervalDays(const QString& liveTage)
{
    bool ok = false;
    const int days = liveTage.trimmed().toInt(&ok);
    return ok ? days : 7;
}

bool checkDue(const QStringList& versionFile, const QString& liveTage, const QDate& today)
{
    const QDateTime last = sStrToDate(logon::LineValue(versionFile, liveDatum));
    if (!last.isValid())
        return true;
    return today >= last.date().addDays(checkIntervalDays(liveTage));
}

QStringList versionFileAfterCheck(const QString& answer, const QDateTime& now)
{
    QString text = answer;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    lines.removeIf([](const QString& line) {
        return line.section(QLatin1Char('='), 0, 0).trimmed().compare(liveDatum, Qt::CaseInsensitive) == 0
            && line.contains(QLatin1Char('='));
    });
    lines.prepend(liveDatum + QLatin1Char('=') + now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    return lines;
}

DesktopText desktopText(const QStringList& versionFile, const QString& programVersion)
{
    const QString newest = logon::LineValue(versionFile, QStringLiteral("PROGVERSION"));
    if (newest.isEmpty() || CompareVersion(newest, programVersion) <= 0)
        return {};
    return {logon::LineValue(versionFile, QStringLiteral("Link")),
            sMaskSpecial(logon::LineValue(versionFile, QStringLiteral("KurzText")), false)};
}

QStringList versionInfoSection(const QStringList& versionFile)
{
    QStringList section;
    sIniSection(versionFile, section, QStringLiteral("VersionInfo.html"));
    return section;
}

std::optional<QUrl> linkTarget(const QString& linkText)
{
    QString text = linkText.trimmed();
    qsizetype at = text.indexOf(QLatin1String("HTTP:"), 0, Qt::CaseInsensitive);
    if (at < 0)
        at = text.indexOf(QLatin1String("HTTPS:"), 0, Qt::CaseInsensitive);
    if (at < 0)
        at = text.indexOf(QLatin1String("WWW."), 0, Qt::CaseInsensitive);
    if (at > 0)
        text = text.mid(at);
    if (text.startsWith(QLatin1String("WWW."), Qt::CaseInsensitive))
        text.prepend(QStringLiteral("http://"));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace vamo::update
