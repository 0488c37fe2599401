/*
 * Keeps one year of a client's archive as numbered files plus a tab-separated index. add and
 * update take an IndexLock on the year folder, read the whole index through documents, change the
 * list and rewrite it through write. find and documents read without the lock. indexLine and
 * parseIndexLine convert one entry, escaping what would break its columns or lines.
 */
#include "plugins/archive/ArchiveStore.h"

#include "framework/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <stdexcept>

namespace vamo::archive {

namespace {

// Several workstations file into one archive: numbering, copying and rewriting the index of a year run under a
// lock file in the year folder. A lock left by a crashed program is taken over once it is older than 30 s.
class IndexLock {
public:
    explicit IndexLock(const QString& yearFolder) : lock_(QDir(yearFolder).filePath(QStringLiteral("index.lock")))
    {
        // A lock file older than 30000 ms counts as stale. tryLock waits up to 30000 ms before the
        // constructor throws. The lock lasts as long as the IndexLock object.
        lock_.setStaleLockTime(30000);
        if (!lock_.tryLock(30000))
            throw std::runtime_error(QStringLiteral("Archivverzeichnis %1 ist gesperrt").arg(yearFolder).toStdString());
    }

private:
    QLockFile lock_;
};

const QString kDateFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

QString escape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QString unescape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A backslash as the last character has nothing to escape and is kept. An unknown escape
        // such as backslash-x yields just x.
        if (s[i] != u'\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const QChar n = s[++i];
        out += n == u't' ? QChar(u'\t') : n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
    }
    return out;
}

QString dateText(const QDateTime& d)
{
    // An invalid time becomes an empty field, and fromString of an empty field is invalid again.
    // Milliseconds are not written and are lost.
    return d.isValid() ? d.toString(kDateFormat) : QString();
}

std::runtime_error failure(const QString& text)
{
    return std::runtime_error(text.toStdString());
}

// The documents are the client's: readable by their owner only, as the client file, from their first byte on.
// False when the copy fails (nothing is left under the target's name then).
bool copyPrivately(const QString& sourceFile, const QString& target)
{
    QFile in(sourceFile);
    QFile out(target);
    // NewOnly makes the open fail if the target already exists, so an archived file is never
    // overwritten. Such a failed open returns before the removal below, so the existing file is
    // not deleted.
    if (!in.open(QIODevice::ReadOnly) ||
        !out.open(QIODevice::WriteOnly | QIODevice::NewOnly, vamo::paths::OwnerOnlyPermissions))
        return false;
    bool copied = true;
    while (copied && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk before the end means a read error, and a short write means a write error;
        // either one ends the loop.
        copied = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    copied = copied && out.flush();
    out.close();
    if (!copied)
        QFile::remove(target);
    return copied;
}

} // namespace

QString indexLine(const Document& d)
{
    // These eleven fields, in this order, are what parseIndexLine expects. Texts are escaped so
    // that a tab in a subject cannot shift the columns.
    const QStringList fields{QString::number(d.lfdNr), escape(d.referenz), escape(d.betreff), escape(d.stichwort),
                             escape(d.kzArt),          escape(d.fileExt),  QString::number(d.fileSize),
                             dateText(d.createDatum),  escape(d.createBed), dateText(d.aendDatum),
                             escape(d.aendBed)};
    return fields.join(u'\t');
}

std::optional<Document> parseIndexLine(const QString& line)
{
    const QStringList f = line.split(u'\t');
    // Any other field count is rejected; this includes the empty text after the index's final line
    // break.
    if (f.size() != 11)
        return std::nullopt;
    bool ok = false;
    Document d;
    d.lfdNr = f[0].toInt(&ok);
    if (!ok || d.lfdNr <= 0)
        return std::nullopt;
    d.referenz = unescape(f[1]);
    d.betreff = unescape(f[2]);
    d.stichwort = unescape(f[3]);
    d.kzArt = unescape(f[4]);
    // The extension is checked again through safeExtension, so filePath only ever builds a number
    // followed by letters and digits.
    d.fileExt = ArchiveStore::safeExtension(QStringLiteral("x.") + unescape(f[5]));
    d.fileSize = f[6].toLongLong();
    d.createDatum = QDateTime::fromString(f[7], kDateFormat);
    d.createBed = unescape(f[8]);
    d.aendDatum = QDateTime::fromString(f[9], kDateFormat);
    d.aendBed = unescape(f[10]);
    return d;
}

bool isBelow(const QString& path, const QString& root)
{
    if (path.isEmpty() || root.isEmpty())
        return false;
    QString p = path, r = root;
    p.replace(u'\\', u'/');
    r.replace(u'\\', u'/');
    if (p.split(u'/').contains(QStringLiteral("..")))
        return false;
    p = QDir::cleanPath(QDir(p).absolutePath());
    r = QDir::cleanPath(QDir(r).absolutePath());
    // Appending '/' to the root keeps sibling prefixes out. Root "/m/Firma" becomes "/m/Firma/",
    // which "/m/Firma2/Archiv" does not start with. A root already ending in '/' is used as is.
    return p == r || p.startsWith(r.endsWith(u'/') ? r : r + u'/');
}

ArchiveStore::ArchiveStore(QString folder, int year) : folder_(std::move(folder)), year_(year)
{
    if (year_ < 1900 || year_ > 9999)
        throw failure(QStringLiteral("Ungültiges Archivjahr %1").arg(year_));
}

QString ArchiveStore::safeExtension(const QString& fileName)
{
    // "a.TXT" gives "txt", while "a.toolongext" (10 characters) gives empty. With no suffix, the
    // file is stored under its bare number.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]{1,8}$"));
    return pattern.match(suffix).hasMatch() ? suffix : QString();
}

QString ArchiveStore::yearFolder() const
{
    return QDir(folder_).filePath(QString::number(year_));
}

QString ArchiveStore::indexPath() const
{
    return QDir(yearFolder()).filePath(QStringLiteral("index.txt"));
}

QString ArchiveStore::filePath(const Document& d) const
{
    QString name = QString::number(d.lfdNr);
    if (!d.fileExt.isEmpty())
        name += u'.' + d.fileExt;
    return QDir(yearFolder()).filePath(name);
}

std::vector<Document> ArchiveStore::documents() const
{
    std::vector<Document> docs;
    QFile in(indexPath());
    if (!in.open(QIODevice::ReadOnly))
        return docs;
    for (const QByteArray& raw : in.readAll().split('\n')) {
        // The index is read as UTF-8, as write stores it. Lines that do not parse are dropped
        // silently and vanish at the next rewrite.
        const QString line = QString::fromUtf8(raw).remove(u'\r');
        if (auto d = parseIndexLine(line))
            docs.push_back(*d);
    }
    return docs;
}

void ArchiveStore::write(const std::vector<Document>& docs) const
{
    QSaveFile out(indexPath());
    // Permissions are set before any entry is written. QSaveFile replaces the index only when
    // commit succeeds; otherwise the previous index stays in place.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(vamo::paths::OwnerOnlyPermissions))
        throw failure(QStringLiteral("Archivverzeichnis %1 kann nicht geschrieben werden").arg(yearFolder()));
    for (const Document& d : docs)
        out.write((indexLine(d) + u'\n').toUtf8());
    if (!out.commit())
        throw failure(QStringLiteral("Archivverzeichnis %1 kann nicht geschrieben werden").arg(yearFolder()));
}

Document ArchiveStore::add(const QString& sourceFile, const QString& referenz, const QString& betreff,
                           const QString& stichwort, const QString& kzArt, const QString& bed, const QDateTime& now)
{
    const QFileInfo source(sourceFile);
    if (!source.isFile() || !source.isReadable())
        throw failure(QStringLiteral("Datei %1 kann nicht gelesen werden").arg(sourceFile));
    // The folder must exist before IndexLock, whose lock file lives in it.
    if (!QDir().mkpath(yearFolder()))
        throw failure(QStringLiteral("Archivordner %1 kann nicht angelegt werden").arg(yearFolder()));
    const IndexLock lock(yearFolder());
    // Reading under the lock keeps two writers from computing the same number from the same list.
    std::vector<Document> docs = documents();
    Document d;
    for (const Document& e : docs)
        d.lfdNr = std::max(d.lfdNr, e.lfdNr);
    ++d.lfdNr;
    // A file left over under a number the index lost is kept: the document takes the next free number.
    const QDir year(yearFolder());
    // The check covers the bare number and every extension. With an empty index and a leftover
    // 1.pdf, max plus one gives 1, 1.pdf matches, and the document takes 2.
    while (!year.entryList({QString::number(d.lfdNr), QString::number(d.lfdNr) + QStringLiteral(".*")},
                           QDir::Files | QDir::Hidden | QDir::System)
                .isEmpty())
        ++d.lfdNr;
    d.referenz = referenz;
    d.betreff = betreff;
    d.stichwort = stichwort;
    d.kzArt = kzArt;
    d.fileExt = safeExtension(sourceFile);
    d.fileSize = source.size();
    d.createDatum = now;
    d.createBed = bed;
    d.aendDatum = now;
    d.aendBed = bed;
    const QString target = filePath(d);
    if (!copyPrivately(sourceFile, target))
        throw failure(QStringLiteral("Datei %1 kann nicht archiviert werden").arg(sourceFile));
    docs.push_back(d);
    try {
        // The copied file is removed when the index cannot be written, so no file is left under an
        // unlisted number.
        write(docs);
    } catch (...) {
        QFile::remove(target);
        throw;
    }
    return d;
}

std::optional<Document> ArchiveStore::find(int lfdNr) const
{
    for (const Document& d : documents())
        if (d.lfdNr == lfdNr)
            return d;
    return std::nullopt;
}

bool ArchiveStore::update(const Document& document)
{
    if (!QDir(yearFolder()).exists())
        return false;
    const IndexLock lock(yearFolder());
    std::vector<Document> docs = documents();
    for (Document& d : docs)
        if (d.lfdNr == document.lfdNr) {
            // The whole entry is replaced, creation fields included.
            d = document;
            write(docs);
            return true;
        }
    return false;
}

} // namespace vamo::archive
