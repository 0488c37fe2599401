/*
 * Builds the metadata file's text from the catalog and saves it. Statement kinds are emitted
 * first, in the catalog's kind-and-name order. Then come each table's column section and an index
 * section, gathered from the index rows whose table name matches case-insensitively. writeMetaFile
 * converts the whole text to windows-1252 before opening the target and writes through QSaveFile,
 * so a failed conversion or write leaves an existing file as it was.
 */
#include "admin/reorg/MetaFileWriter.h"

#include "framework/core/Codec.h"
#include "framework/core/Errors.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>

namespace vamo::reorg {

namespace {

// Only these kinds become statement blocks; tables and indices are written in the section part,
// and any other kind is not written.
const QSet<QString>& writtenStatementKinds()
{
    static const QSet<QString> kinds = {kind::Trigger, kind::Procedure, kind::Function, kind::Domain,
                                        kind::Generator, kind::Exception, kind::View};
    return kinds;
}

const QString& textOf(const MetaObject& row)
{
    // The target text (RDB) wins over the live text (IB), so an object unchanged by the metadata
    // files still gets written from the database.
    return row.RDB.isEmpty() ? row.IB : row.RDB;
}

void addLines(QString& out, const QString& text)
{
    for (const QString& line : textLines(text)) {
        out += line;
        out += QLatin1String("\r\n");
    }
}

} // namespace

QString metaFileText(const MetaCatalog& catalog)
{
    QString out;
    for (const MetaObject* row : catalog.byKindAndName()) {
        if (!writtenStatementKinds().contains(row->Typ))
            continue;
        QString text = textOf(*row);
        // Only the first five characters are replaced, so "alter procedure P" becomes "CREATE
        // procedure P" and the rest keeps its case.
        if (text.startsWith(QLatin1String("ALTER"), Qt::CaseInsensitive))
            text.replace(0, 5, QStringLiteral("CREATE"));
        addLines(out, text);
        addLines(out, QStringLiteral("--"));
    }
    const auto byName = catalog.byNameAndKind();
    for (const MetaObject* table : byName) {
        if (table->Typ != kind::Table)
            continue;
        addLines(out, QLatin1Char('[') + table->Name + QLatin1String(".FELDER]"));
        addLines(out, textOf(*table));
        addLines(out, QStringLiteral("--"));
        QStringList indices;
        // Each table scans the whole name-ordered list, so its indices appear in name order.
        for (const MetaObject* row : byName)
            if (row->Typ == kind::Index && row->Tablename.compare(table->Name, Qt::CaseInsensitive) == 0)
                indices << textOf(*row);
        if (!indices.isEmpty()) {
            addLines(out, QLatin1Char('[') + table->Name + QLatin1String(".INDIZES]"));
            for (const QString& line : indices)
                addLines(out, line);
            addLines(out, QStringLiteral("--"));
        }
    }
    return out;
}

void writeMetaFile(const MetaCatalog& catalog, const QString& path)
{
    bool lossless = true;
    // Converted before the file is opened, so a character outside windows-1252 throws without
    // creating or changing the target.
    const QByteArray bytes = codec::toWin1252(metaFileText(catalog), &lossless);
    if (!lossless)
        throw EFileError(QStringLiteral("Metadatendatei '%1': Zeichen außerhalb von Windows-1252.").arg(path));
    QSaveFile file(path);
    // The evaluation stops at the first failing step, so errorString describes that step; without
    // commit the temporary file is discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(
            QStringLiteral("Metadatendatei '%1' kann nicht geschrieben werden: %2").arg(path, file.errorString()));
}

} // namespace vamo::reorg
