/*
 * Reads the shipped structure description for the tests. metaDatenFolder locates db/MetaDaten, and
 * loadMetaDaten reads every file there into one catalog. The other helpers pick columns, index
 * fields and the unique mark out of an object's RDB text.
 */
#include "admin/tests/metadaten/MetaDatenModel.h"

#include "admin/reorg/MetaFileReader.h"
#include "admin/reorg/ReservedWords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vamo::metadaten {

QString metaDatenFolder()
{
    // VAMO_SOURCE_DIR wins when it is set. Otherwise each folder from the executable's upwards is
    // tried, and once cdUp fails at the root an empty string is returned.
    const QString relative = QStringLiteral("db/MetaDaten");
    const QByteArray source = qgetenv("VAMO_SOURCE_DIR");
    if (!source.isEmpty())
        return QDir(QString::fromLocal8Bit(source)).filePath(relative);
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (QFileInfo(dir.filePath(relative)).isDir())
            return dir.filePath(relative);
    } while (dir.cdUp());
    return {};
}

reorg::MetaCatalog loadMetaDaten()
{
    reorg::MetaCatalog catalog;
    reorg::loadMetaFolder(catalog, metaDatenFolder());
    return catalog;
}

std::vector<Column> tableColumns(const reorg::MetaObject& table)
{
    std::vector<Column> out;
    for (const QString& line : reorg::textLines(table.RDB)) {
        // Each RDB line NAME=definition gives one column with its name upper-cased; lines without
        // '=' or starting with it are skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            out.push_back({line.left(eq).trimmed().toUpper(), line.mid(eq + 1).trimmed()});
    }
    return out;
}

QStringList indexFields(const reorg::MetaObject& index)
{
    // Without '=', indexOf gives -1 and mid(0) takes the whole text.
    const QString value = index.RDB.mid(index.RDB.indexOf(QLatin1Char('=')) + 1);
    QStringList fields;
    const QStringList parts = value.split(QLatin1Char(','));
    // Fields start at the third comma part, after the unique mark and the direction, and end at
    // the first empty part; "*,+,A,B" gives A and B.
    for (qsizetype i = 2; i < parts.size() && !parts[i].trimmed().isEmpty(); ++i)
        fields << parts[i].trimmed().toUpper();
    return fields;
}

bool isUniqueIndex(const reorg::MetaObject& index)
{
    const QString value = index.RDB.mid(index.RDB.indexOf(QLatin1Char('=')) + 1);
    // The index is unique when the first comma part is "*".
    return value.split(QLatin1Char(',')).value(0).trimmed() == QLatin1String("*");
}

const QSet<QString>& firebird3ReservedWords()
{
    // Hands out the reorganisation's own list, so the tests check against the same words.
    return reorg::firebird3ReservedWords();
}

} // namespace vamo::metadaten
