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
    return paths::findNoCase(folder, baseFile).value_or(paths::join(folder, baseFile));
}

QString field(const QByteArray& record, int from, int to)
{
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
    if (!QFileInfo::exists(path))
        return h;
    exchange::BT bt;
    if (!bt.OpenFile(path, baseLength)) {
        h.state = OldClientHeader::State::Unreadable;
        return h;
    }
    bt.GotoRecord(1);
    const QByteArray record = bt.Buffer();
    bt.Close();
    if (record.isEmpty() || blank(record)) {
        h.state = OldClientHeader::State::Blank;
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

QString ResolveYearLink(const QString& chosenFolder, const QString& link)
{
    const QString stored = paths::fromStored(link.trimmed());
    if (stored.startsWith(QLatin1Char('/')) && paths::findNoCase(stored, baseFile))
        return stored;
    const QString rel = relativeLink(link);
    if (rel.isEmpty())
        return {};
    const QString absolute = QDir::cleanPath(QFileInfo(chosenFolder).absoluteFilePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString prefix = QStringLiteral("/");
    for (int i = 0; i <= parts.size(); ++i) {
        if (const auto found = paths::findNoCase(prefix, rel + QLatin1Char('/') + baseFile))
            return QFileInfo(*found).absolutePath();
        if (i < parts.size())
            prefix = paths::join(prefix, parts[i]);
    }
    return {};
}

std::vector<FiscalYearRow> ReadOldClientYears(const QString& folder, const std::function<void(const QString&)>& log,
                                              const std::function<void()>& checkCancel)
{
    std::vector<FiscalYearRow> rows;
    // First pass: the links at 619-658, second pass: those at 249-288.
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
            exchange::BT bt;
            if (!bt.OpenFile(baseFilePath(current), baseLength)) {
                log(QStringLiteral("Pfad \"%1\"").arg(current));
                log(QStringLiteral("Datei \"KBASI020.DAT\" konnte nicht geöffnet werden!\n") + bt.ErrorText());
                break;
            }
            if (bt.RecordCount() == 0)
                break;
            bt.GotoRecord(1);
            const QByteArray record = bt.Buffer();
            bt.Close();
            if (record.isEmpty() || blank(record))
                break;
            const QDate start = exchange::parseOldDate(QStringLiteral("01.") + field(record, 131, 135)).date();
            const QDate endMonth = exchange::parseOldDate(QStringLiteral("01.") + field(record, 136, 140)).date();
            if (start.isValid()
                && std::none_of(rows.begin(), rows.end(), [&](const FiscalYearRow& r) { return r.Jahr == start.year(); })) {
                FiscalYearRow row;
                row.Jahr = start.year();
                row.VonGJhr = start.toString(QStringLiteral("dd.MM.yyyy"));
                if (endMonth.isValid())
                    row.BisGJhr = QString::asprintf("%.2d.%.2d.%.4d",
                                                    exchange::DaysInMonthOf(endMonth.year(), endMonth.month()),
                                                    endMonth.month(), endMonth.year());
                row.Datenpfad = current;
                rows.push_back(row);
            }
            const QString link = field(record, linkAt, linkAt + 39);
            if (link.isEmpty())
                break;
            current = ResolveYearLink(folder, link);
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const FiscalYearRow& a, const FiscalYearRow& b) { return a.Jahr < b.Jahr; });
    return rows;
}

} // namespace vamo::converter
