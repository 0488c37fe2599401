#pragma once
// The version file of the update check (Design/<ProgName>_Version.txt in the data root) and what the program reads
// from it: the date of the last successful check, the newest version, the desktop link and short text and the
// HTML page of the section "VersionInfo.html". Pure functions of their arguments.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace vamo::update {

// 1 when version a is newer than b, 0 when equal, -1 when older: four dotted parts (missing parts 0, each read
// with the tolerant integer parse), the first difference decides.
int CompareVersion(const QString& a, const QString& b);

// Days between checks from the operator value "LiveTage": 7 when missing or not a number.
int checkIntervalDays(const QString& liveTage);

// True when a check is due today: no date of a last check, or today on or after last + days.
bool checkDue(const QStringList& versionFile, const QString& liveTage, const QDate& today);

// The version file after a successful check: the answer's lines without a "LiveDatum" line, headed by
// "LiveDatum=" and the time of the check ("dd.mm.yyyy hh:nn:ss").
QStringList versionFileAfterCheck(const QString& answer, const QDateTime& now);

struct DesktopText {
    QString link; // LA_Link
    QString text; // LA_LiveText
    bool operator==(const DesktopText&) const = default;
};

// The desktop's link and short text: empty unless the file's PROGVERSION is newer than the program's.
DesktopText desktopText(const QStringList& versionFile, const QString& programVersion);

// The lines of the section "VersionInfo.html" up to the next line beginning with "[".
QStringList versionInfoSection(const QStringList& versionFile);

// The address a link text opens: cut to begin at "HTTP:" or, when absent, at "WWW." (regardless of case; a
// bare "www." address is read as http). Only http and https addresses with a host are given.
std::optional<QUrl> linkTarget(const QString& linkText);

} // namespace vamo::update
