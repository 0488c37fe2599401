/*
 * Finds, reads and writes grid layout files and their language files, and maps the translatable
 * column texts to keys. Paths come from BasisDefs settings, and a case-insensitive lookup reuses
 * an existing file whose name differs only in case. All file contents go through readWhole and
 * writeWhole, which raise EVamo on failure. Layouts pass through the forms stream reader and
 * writer, while language files are Windows-1252 text split into lines and fields. columnTexts and
 * setColumnText share columnKey, so a key produced by one is found by the other as long as the
 * columns stay the same.
 */
#include "framework/grid/GridLayout.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/core/Paths.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/StreamWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace vamo::grid {

namespace {

// kSep separates the fields of a language line, and kEnd ends its content; anything after kEnd on
// a line is dropped when reading.
const QChar kSep(0xA6);
const QChar kEnd(0xFF);

QString gridsFolder(int scope)
{
    // The global scope lies under ExePath; the group and client scopes lie under MandPfad.
    const QString root = BasisDefs().GetValue(scope == scGlobal ? QStringLiteral("ExePath") : QStringLiteral("MandPfad"));
    return paths::join(paths::fromStored(root), QStringLiteral("Grids"));
}

QByteArray readWhole(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EVamo(QStringLiteral("Datei '%1' kann nicht gelesen werden: %2").arg(path, f.errorString()));
    return f.readAll();
}

void writeWhole(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EVamo(QStringLiteral("Datei '%1' kann nicht geschrieben werden: %2").arg(path, f.errorString()));
}

// "Columns[KEY]." prefix of a column.
QString columnKey(const TColumnEh& c, size_t index)
{
    // A column without a FieldName is keyed by its position, such as Columns[3]; such a key
    // changes when columns are reordered.
    return QStringLiteral("Columns[%1]").arg(c.FieldName.isEmpty() ? QString::number(index) : c.FieldName);
}

} // namespace

QString layoutBaseName(const QString& name, int scope, const QString& group)
{
    const QString base = scope == scGroup ? name + QLatin1Char('_') + group : name;
    // The check covers the whole file name as it will be used on disk, so in group scope the group
    // value is checked too.
    if (!paths::isSafeFileName(base + QStringLiteral(".GDEF")))
        throw EVamo(QStringLiteral("Ungültiger Name der Spaltendefinition: %1").arg(base));
    return base;
}

QString layoutPath(const QString& name, int scope, const QString& group)
{
    const QString file = layoutBaseName(name, scope, group) + QStringLiteral(".GDEF");
    const QString folder = gridsFolder(scope);
    // An existing file whose name differs only in case is reused; otherwise the path is returned
    // with this spelling, and the file may not exist yet.
    if (auto found = paths::findNoCase(folder, file))
        return *found;
    return paths::join(folder, file);
}

QString layoutPath(const QString& name, int scope)
{
    return layoutPath(name, scope, BasisDefs().GetValue(QStringLiteral("GRUPPE")));
}

TColumnsWrapper readLayoutBytes(const QByteArray& bytes)
{
    // Binary streams start with TPF0. They raise their own exception type, so a caller can tell
    // them apart from other read errors.
    if (bytes.startsWith("TPF0"))
        throw EBinaryLayout(QStringLiteral("Spaltendefinitionen im Binärformat werden nicht gelesen"));
    return TColumnsWrapper::fromObject(forms::readStreamBytes(bytes));
}

QByteArray writeLayoutBytes(const TColumnsWrapper& layout) { return forms::writeStreamBytes(layout.toObject()); }

std::optional<TColumnsWrapper> readLayoutFile(const QString& path)
{
    const QFileInfo info(path);
    // A zero-length file counts as no layout, just like a missing one.
    if (!info.isFile() || info.size() == 0)
        return std::nullopt;
    return readLayoutBytes(readWhole(path));
}

void writeLayoutFile(const QString& path, const TColumnsWrapper& layout) { writeWhole(path, writeLayoutBytes(layout)); }

QString languagePath(const QString& layoutFile)
{
    const QString language = BasisDefs().GetValue(QStringLiteral("Sprache"));
    if (language.isEmpty())
        return {};
    // completeBaseName drops only the last suffix, so Orders.GDEF with Sprache EN gives
    // Orders.EN.GDEF.
    const QString file = QFileInfo(layoutFile).completeBaseName() + QLatin1Char('.') + language + QStringLiteral(".GDEF");
    const QString folder = paths::join(paths::fromStored(BasisDefs().GetValue(QStringLiteral("ExePath"))), QStringLiteral("Sprachen"));
    if (auto found = paths::findNoCase(folder, file))
        return *found;
    return paths::join(folder, file);
}

std::vector<TLanguageLine> readLanguageFile(const QString& path)
{
    std::vector<TLanguageLine> lines;
    // A missing language file gives no lines instead of an error; a file that exists but cannot be
    // read still throws.
    if (!QFileInfo(path).isFile())
        return lines;
    const QString text = codec::fromWin1252(readWhole(path));
    // CRLF, LF and CR line ends are all accepted.
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const qsizetype end = line.indexOf(kEnd);
        if (end >= 0)
            line.truncate(end);
        const QStringList parts = line.split(kSep);
        // Lines with fewer than two fields or an empty key are skipped, which also drops the empty
        // piece after the last line break; a missing third field gives an empty translation.
        if (parts.size() < 2 || parts[0].isEmpty())
            continue;
        lines.push_back({parts[0], parts[1], parts.size() > 2 ? parts[2] : QString()});
    }
    return lines;
}

void writeLanguageFile(const QString& path, const std::vector<TLanguageLine>& lines)
{
    QString text;
    for (const TLanguageLine& l : lines)
        text += l.key + kSep + l.source + kSep + l.translation + kEnd + QStringLiteral("\r\n");
    writeWhole(path, codec::toWin1252(text));
}

std::vector<TLanguageLine> mergeLanguage(std::vector<TLanguageLine> existing, const std::vector<TLanguageLine>& added)
{
    for (const TLanguageLine& a : added) {
        // A matched line is replaced in place, so it keeps its position but takes the added line's
        // key spelling.
        auto it = std::find_if(existing.begin(), existing.end(), [&](const TLanguageLine& e) {
            return e.key.compare(a.key, Qt::CaseInsensitive) == 0;
        });
        if (it != existing.end())
            *it = a;
        else
            existing.push_back(a);
    }
    return existing;
}

std::vector<std::pair<QString, QString>> columnTexts(const std::vector<TColumnEh>& columns)
{
    std::vector<std::pair<QString, QString>> out;
    for (size_t i = 0; i < columns.size(); ++i) {
        const TColumnEh& c = columns[i];
        const QString k = columnKey(c, i);
        out.emplace_back(k + QStringLiteral(".Title.Caption"), c.Title.Caption);
        out.emplace_back(k + QStringLiteral(".Title.Hint"), c.Title.Hint);
        out.emplace_back(k + QStringLiteral(".Footer.Value"), c.Footer.Value);
    }
    return out;
}

bool setColumnText(std::vector<TColumnEh>& columns, const QString& key, const QString& value)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        TColumnEh& c = columns[i];
        const QString k = columnKey(c, i);
        // The key must start with the column's prefix plus a dot, compared without regard to case;
        // for FieldName KTNR, columns[ktnr].title.caption matches.
        if (!key.startsWith(k + QLatin1Char('.'), Qt::CaseInsensitive))
            continue;
        const QString sub = key.mid(k.size() + 1);
        if (sub.compare(QLatin1String("Title.Caption"), Qt::CaseInsensitive) == 0)
            c.Title.Caption = value;
        else if (sub.compare(QLatin1String("Title.Hint"), Qt::CaseInsensitive) == 0)
            c.Title.Hint = value;
        else if (sub.compare(QLatin1String("Footer.Value"), Qt::CaseInsensitive) == 0)
            c.Footer.Value = value;
        else
            return false;
        // A key with a matching prefix but an unknown suffix ends the search with false; later
        // columns are not tried.
        return true;
    }
    return false;
}

} // namespace vamo::grid
