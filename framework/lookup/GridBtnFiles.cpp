/*
 * Reads and names the lookup-list files for the designer: their shown names, their titles (from
 * the file's head or its language file), the paths for new lists and all-or-nothing writes.
 * Caption literals are decoded by the form reader, and a failed parse gives an empty title.
 */
#include "framework/lookup/GridBtnFiles.h"

#include "framework/core/Codec.h"
#include "framework/core/Paths.h"
#include "framework/forms/LanguageFile.h"
#include "framework/forms/StreamReader.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vamo::lookup {

QString gridListShownName(const QString& fileName, bool clientFolder)
{
    const QString base = QFileInfo(fileName).completeBaseName().toUpper();
    // Example: "kosten.gbtn" from the client folder gives "KOSTEN-DB".
    return clientFolder ? base + QStringLiteral("-DB") : base;
}

namespace {

// The string literal of a Caption line, decoded by the form reader ('…', '' and #nnn, joined by +).
QString decodeLiteral(const QString& literal)
{
    try {
        // The literal is wrapped in a minimal one-object form text so it is parsed like any
        // Caption; a parse error gives an empty string.
        const forms::StreamObject o = forms::readStreamText(QStringLiteral("object A: TA\n  Caption = ") + literal + QStringLiteral("\nend\n"));
        if (const forms::StreamProperty* p = o.find(QStringLiteral("Caption")); p && p->value.is(forms::StreamValue::String))
            return p->value.toString();
    } catch (const std::exception&) {
    }
    return {};
}

} // namespace

QString gridListCaption(const QString& fileName, const QString& languageFile)
{
    QString caption;
    QFile f(fileName);
    if (f.open(QIODevice::ReadOnly)) {
        const QString head = codec::fromWin1252(f.read(512));
        // Only the first 512 bytes are searched, and the first match wins.
        const qsizetype at = head.indexOf(QStringLiteral("  Caption ="));
        if (at >= 0) {
            // 11 is the length of "  Caption ="; at most 255 characters after it are kept.
            const QString rest = head.mid(at + 11, 255);
            // A CRLF ending is preferred over LF; a line with no ending within those characters
            // gives no caption.
            const qsizetype end = rest.indexOf(QStringLiteral("\r\n")) >= 0 ? rest.indexOf(QStringLiteral("\r\n")) : rest.indexOf(QLatin1Char('\n'));
            if (end >= 0)
                caption = decodeLiteral(rest.left(end).trimmed());
        }
    }
    // A non-empty translated Caption entry replaces the file's own; the first Caption key ends the
    // search even when its translation is empty.
    if (!languageFile.isEmpty() && QFileInfo::exists(languageFile))
        for (const QString& line : forms::readLanguageFile(languageFile))
            if (forms::languageKey(line).compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0) {
                const QString translated = forms::languageTranslation(line).trimmed();
                if (!translated.isEmpty())
                    caption = translated;
                break;
            }
    return caption;
}

std::optional<QString> gridListTarget(const QString& folder, const QString& name)
{
    const QString trimmed = name.trimmed();
    // Example: folder "/d" and name " kosten " give /d/Grids/KOSTEN.GBTN.
    if (!paths::isSafeFileName(trimmed) || folder.isEmpty())
        return std::nullopt;
    return paths::join(paths::join(folder, QStringLiteral("Grids")), trimmed.toUpper() + QStringLiteral(".GBTN"));
}

bool writeFileAtomically(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    // commit replaces the target only if the open and every write succeeded; otherwise it returns
    // false and the old file stays.
    return f.commit();
}

} // namespace vamo::lookup
