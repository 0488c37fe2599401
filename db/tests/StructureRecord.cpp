/*
 * Decides whether a source tree's structure record still fits its db/MetaDaten folder and program
 * version. structureFingerprint reduces the folder to one hex digest. readStructureRecord turns
 * the record file into version/fingerprint pairs, and projectVersion takes the version from the
 * CMakeLists.txt line. structureRecordProblem reads the record, then checks in turn that it is not
 * empty, that its versions rise, that its last fingerprint equals the folder's and that the
 * program is not older. It returns the first fault's message, or an empty string when all checks
 * pass.
 */
#include "db/tests/StructureRecord.h"

#include "admin/logon/CompareDottedVersion.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace vamo::dbtest {

namespace {

// The digest comes back as lowercase hex bytes, so digests of files and of the joined lines
// compare as plain text.
QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Every message that asks for a new recording names this command, and the guard test looks for
// exactly this text.
const QString recordCommand = QStringLiteral("bash scripts/record-structure.sh");

} // namespace

QString structureFingerprint(const QString& folder)
{
    const QDir dir(folder);
    QList<QByteArray> names;
    // QDir::Files without QDir::Hidden leaves hidden files out; NoSort is used because the names
    // are sorted as bytes below, which keeps the order the same on every locale and filesystem.
    for (const QString& name : dir.entryList(QDir::Files, QDir::NoSort))
        names.append(QFile::encodeName(name));
    std::sort(names.begin(), names.end());
    QByteArray lines;
    for (const QByteArray& name : names) {
        QFile f(dir.filePath(QFile::decodeName(name)));
        // One unreadable file makes the whole fingerprint an empty string rather than a digest of
        // fewer files.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QByteArray content = f.readAll();
        // Dropping every CR makes a file with CRLF line ends fingerprint the same as with LF ends.
        content.replace('\r', QByteArray());
        // Each line is "<hex digest>  <name>" with two blanks, in the same layout as sha256sum
        // lists its files.
        lines += sha256Hex(content) + "  " + name + '\n';
    }
    return QString::fromLatin1(sha256Hex(lines));
}

std::vector<RecordedStructure> readStructureRecord(const QString& file)
{
    std::vector<RecordedStructure> out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // The first whitespace-separated field is the version and the second the fingerprint;
        // value() yields an empty string for a missing field.
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
        out.push_back({fields.value(0), fields.value(1)});
    }
    return out;
}

QString projectVersion(const QString& cmakeLists)
{
    QFile f(cmakeLists);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // MultilineOption lets ^ match at every line start; the first match wins, and a blank must
    // follow the version.
    static const QRegularExpression line(QStringLiteral("^project\\(vamo VERSION ([0-9][0-9.]*) "),
                                         QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(f.readAll())).captured(1);
}

QString structureRecordProblem(const QString& root, const QString& programVersion)
{
    const QDir tree(root);
    const QString recordFile = QStringLiteral("db/structure-versions.txt");
    const std::vector<RecordedStructure> record = readStructureRecord(tree.filePath(recordFile));
    if (record.empty())
        return QStringLiteral("%1 records no structure: run \"%2\".").arg(recordFile, recordCommand);
    for (size_t i = 1; i < record.size(); ++i) {
        // Any result below 1 counts as a fault here, so an equal version on the next line fails
        // too.
        if (CompareDottedVersion(record[i].version, record[i - 1].version) < 1)
            return QStringLiteral("%1: the version %2 follows %3; each line's version must be newer than the one "
                                  "before.")
                .arg(recordFile, record[i].version, record[i - 1].version);
    }
    // Only the last line is compared with the folder; earlier lines take part in the order check
    // alone.
    const QString fingerprint = structureFingerprint(tree.filePath(QStringLiteral("db/MetaDaten")));
    const RecordedStructure& last = record.back();
    if (last.fingerprint != fingerprint)
        return QStringLiteral("db/MetaDaten changed since version %1 recorded its structure in %2: clients made "
                              "before would not take the change at their next logon. Run \"%3\" (it raises the "
                              "program version in CMakeLists.txt and records the structure) and commit both files.")
            .arg(last.version, recordFile, recordCommand);
    // A program equal to or newer than the last recorded version passes; with the last at 1.0.3, a
    // program at 1.0.2 fails.
    if (CompareDottedVersion(programVersion, last.version) < 0)
        return QStringLiteral("The program version %1 is older than the version %2 that %3 records for "
                              "db/MetaDaten: clients reorganised by %2 would not be offered it again.")
            .arg(programVersion, last.version, recordFile);
    return {};
}

} // namespace vamo::dbtest
