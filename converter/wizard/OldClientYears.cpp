/*
 * Reads the old client's base file KBASI020.DAT. Record 1 of the chosen folder gives the header
 * the wizard shows. The same record in each year folder gives that fiscal year's start and end
 * months and the links to neighbouring years. ReadOldClientHeader sorts the chosen folder's file
 * into missing, unreadable, blank or found. ReadOldClientYears follows the links backwards, then
 * forwards, resolving each one with ResolveYearLink, and collects one row per calendar year; a
 * damaged file ends a chain and is reported through the log callback and an optional list.
 */
#include "converter/wizard/OldClientYears.h"

#include "framework/core/Helpers.h"
#include "framework/core/Paths.h"
#include "framework/formats/FixedRecordFile.h"
#include "framework/formats/OldFileLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace vamo::converter {

namespace {

const QString baseFile = QStringLiteral("KBASI020.DAT");
constexpr int baseLength = 1024;

QString baseFilePath(const QString& folder)
{
    // The name is matched without regard to case; when no file matches, the plain joined path is
    // returned so callers can still test whether it exists and name it in messages.
    return paths::findNoCase(folder, baseFile).value_or(paths::join(folder, baseFile));
}

QString field(const QByteArray& record, int from, int to)
{
    // Positions are 1-based and inclusive, as in the record layout: field(r, 1, 30) takes bytes 0
    // to 29.
    return exchange::oemText(record.mid(from - 1, to - from + 1)).trimmed();
}

bool blank(const QByteArray& record)
{
    return std::all_of(record.begin(), record.end(), [](char c) { return c == ' ' || c == '\0'; });
}

// The link as a relative path: "/" for "\", no drive letter, no leading "/".
QString relativeLink(const QString& link)
{
    QString l = paths::fromStored(link.trimmed());
    // Example: "C:/KOST/1998" loses its drive to give "KOST/1998".
    if (l.size() >= 2 && l[1] == QLatin1Char(':') && l[0].isLetter())
        l = l.mid(2);
    while (l.startsWith(QLatin1Char('/')))
        l = l.mid(1);
    return l;
}

} // namespace

OldClientHeader ReadOldClientHeader(const QString& folder)
{
    OldClientHeader h;
    const QString path = baseFilePath(folder);
    h.path = path;
    // A missing file leaves the state Missing, with only the path set.
    if (!QFileInfo::exists(path))
        return h;
    exchange::BT bt;
    if (!bt.OpenFile(path, baseLength)) {
        h.state = OldClientHeader::State::Unreadable;
        h.reason = bt.ErrorText();
        return h;
    }
    bt.GotoRecord(1);
    const QByteArray record = bt.Buffer();
    // The size is taken before Close, so that a blank record can be told apart below: a file of 0
    // bytes, a file shorter than one 1024-byte record, or a full record that is blank.
    const qint32 size = bt.FileSize();
    bt.Close();
    if (record.isEmpty() || blank(record)) {
        h.state = OldClientHeader::State::Blank;
        h.reason = size == 0                ? QStringLiteral("die Datei ist leer (0 Byte).")
            : size < baseLength ? QStringLiteral("die Datei enthält keinen vollständigen Kopfsatz.")
                                : QStringLiteral("der Kopfsatz ist leer.");
        return h;
    }
    h.state = OldClientHeader::State::Found;
    h.name1 = field(record, 1, 30);
    h.name2 = field(record, 31, 60);
    h.street = field(record, 61, 90);
    h.town = field(record, 91, 120);
    h.number = sStrToInt(field(record, 121, 123));
    return h;
}

QString DamagedOldClientText(const OldClientHeader& header)
{
    return QStringLiteral("Datei \"%1\" ist beschädigt: %2\nAus diesem Ordner kann kein Mandant konvertiert werden.")
        .arg(header.path, header.reason);
}

QString ResolveYearLink(const QString& chosenFolder, const QString& link)
{
    const QString stored = paths::fromStored(link.trimmed());
    // An absolute link whose folder still holds the file is used unchanged.
    if (stored.startsWith(QLatin1Char('/')) && paths::findNoCase(stored, baseFile))
        return stored;
    const QString rel = relativeLink(link);
    if (rel.isEmpty())
        return {};
    const QString absolute = QDir::cleanPath(QFileInfo(chosenFolder).absoluteFilePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString prefix = QStringLiteral("/");
    // Example: chosen folder /data/old/1999 and link "KOST/1998" try /KOST/1998, /data/KOST/1998,
    // /data/old/KOST/1998 and finally /data/old/1999/KOST/1998. There are parts.size()+1 tries, so
    // the chosen folder itself comes last.
    for (int i = 0; i <= parts.size(); ++i) {
        if (const auto found = paths::findNoCase(prefix, rel + QLatin1Char('/') + baseFile))
            return QFileInfo(*found).absolutePath();
        if (i < parts.size())
            prefix = paths::join(prefix, parts[i]);
    }
    return {};
}

namespace {

// The lines that name a year folder's KBASI020.DAT that is there but cannot be read, and the years it costs.
QStringList damagedYearLines(const QString& path, const QString& reason, bool chosen, bool earlier)
{
    QString years;
    if (chosen)
        years = QStringLiteral("Aus diesem Ordner kann kein Geschäftsjahr übernommen werden.");
    else if (earlier)
        years = QStringLiteral("Das Geschäftsjahr dieses Ordners und alle Geschäftsjahre davor fehlen in der Auswahl "
                               "und werden nicht übernommen.");
    else
        years = QStringLiteral("Das Geschäftsjahr dieses Ordners und alle Geschäftsjahre danach fehlen in der Auswahl "
                               "und werden nicht übernommen.");
    return {QStringLiteral("Datei \"%1\" ist beschädigt: %2").arg(path, reason), years};
}

} // namespace

std::vector<FiscalYearRow> ReadOldClientYears(const QString& folder, const std::function<void(const QString&)>& log,
                                              const std::function<void()>& checkCancel, QStringList* damagedFiles)
{
    std::vector<FiscalYearRow> rows;
    // The cleaned absolute path, so the chosen folder is recognised however a link spells it.
    const QString chosenKey = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // First pass: the links at 619-658 (the years before), second pass: those at 249-288 (the years after).
    for (const int linkAt : {619, 249}) {
        QSet<QString> visited;
        QString current = folder;
        while (!current.isEmpty()) {
            if (checkCancel)
                checkCancel();
            const QString key = QDir::cleanPath(QFileInfo(current).absoluteFilePath());
            if (visited.contains(key)) {
                log(QStringLiteral("Verweis auf ein bereits gelesenes Geschäftsjahr \"%1\" übergangen.").arg(current));
                break;
            }
            visited.insert(key);
            const QString path = baseFilePath(current);
            const bool chosen = key == chosenKey;
            // A damaged file is named once: the chosen folder's in the first pass only.
            const auto damaged = [&](const QString& reason) {
                // A damaged chosen folder fails the same way in both passes, so only the first
                // pass reports it.
                if (chosen && linkAt != 619)
                    return;
                for (const QString& line : damagedYearLines(path, reason, chosen, linkAt == 619))
                    log(line);
                if (damagedFiles && !damagedFiles->contains(path))
                    *damagedFiles << path;
            };
            exchange::BT bt;
            if (!bt.OpenFile(path, baseLength)) {
                // A file that is not there is no damage: it gets plain protocol lines and is not
                // added to damagedFiles.
                if (QFileInfo::exists(path)) {
                    damaged(bt.ErrorText());
                    break;
                }
                log(QStringLiteral("Pfad \"%1\"").arg(current));
                log(QStringLiteral("Datei \"KBASI020.DAT\" konnte nicht geöffnet werden!\n") + bt.ErrorText());
                break;
            }
            if (bt.RecordCount() == 0) {
                damaged(bt.FileSize() == 0 ? QStringLiteral("die Datei ist leer (0 Byte).")
                                           : QStringLiteral("die Datei enthält keinen vollständigen Kopfsatz."));
                break;
            }
            bt.GotoRecord(1);
            const QByteArray record = bt.Buffer();
            bt.Close();
            if (record.isEmpty() || blank(record)) {
                damaged(QStringLiteral("der Kopfsatz ist leer."));
                break;
            }
            // A day "01." is put in front of each month field so that parseOldDate gets a whole
            // date. An invalid start adds no row, but the link is still followed.
            const QDate start = exchange::parseOldDate(QStringLiteral("01.") + field(record, 131, 135)).date();
            const QDate endMonth = exchange::parseOldDate(QStringLiteral("01.") + field(record, 136, 140)).date();
            if (start.isValid()
                && std::none_of(rows.begin(), rows.end(), [&](const FiscalYearRow& r) { return r.Jahr == start.year(); })) {
                FiscalYearRow row;
                row.Jahr = start.year();
                row.VonGJhr = start.toString(QStringLiteral("dd.MM.yyyy"));
                // The end date is the last day of the end month, taken from DaysInMonthOf.
                if (endMonth.isValid())
                    row.BisGJhr = QString::asprintf("%.2d.%.2d.%.4d",
                                                    exchange::DaysInMonthOf(endMonth.year(), endMonth.month()),
                                                    endMonth.month(), endMonth.year());
                row.Datenpfad = current;
                rows.push_back(row);
            }
            // Each link field is 40 characters long: 619 to 658, or 249 to 288.
            const QString link = field(record, linkAt, linkAt + 39);
            if (link.isEmpty())
                break;
            // Links resolve against the chosen folder, not the current one; an empty result ends
            // the pass.
            current = ResolveYearLink(folder, link);
        }
    }
    // The first pass adds years in descending order and the second in ascending order; sorting
    // puts all the rows in ascending order.
    std::stable_sort(rows.begin(), rows.end(), [](const FiscalYearRow& a, const FiscalYearRow& b) { return a.Jahr < b.Jahr; });
    return rows;
}

} // namespace vamo::converter
