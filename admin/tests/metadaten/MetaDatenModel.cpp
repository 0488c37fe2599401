#include "admin/tests/metadaten/MetaDatenModel.h"

#include "admin/reorg/MetaFileReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vamo::metadaten {

QString metaDatenFolder()
{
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
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            out.push_back({line.left(eq).trimmed().toUpper(), line.mid(eq + 1).trimmed()});
    }
    return out;
}

QStringList indexFields(const reorg::MetaObject& index)
{
    const QString value = index.RDB.mid(index.RDB.indexOf(QLatin1Char('=')) + 1);
    QStringList fields;
    const QStringList parts = value.split(QLatin1Char(','));
    for (qsizetype i = 2; i < parts.size() && !parts[i].trimmed().isEmpty(); ++i)
        fields << parts[i].trimmed().toUpper();
    return fields;
}

bool isUniqueIndex(const reorg::MetaObject& index)
{
    const QString value = index.RDB.mid(index.RDB.indexOf(QLatin1Char('=')) + 1);
    return value.split(QLatin1Char(',')).value(0).trimmed() == QLatin1String("*");
}

const QSet<QString>& firebird3ReservedWords()
{
    static const QSet<QString> words = [] {
        const char* const list[] = {
            "ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN", "BIGINT",
            "BIT_LENGTH", "BLOB", "BOOLEAN", "BOTH", "BY", "CASE", "CAST", "CHAR", "CHAR_LENGTH", "CHARACTER",
            "CHARACTER_LENGTH", "CHECK", "CLOSE", "COLLATE", "COLUMN", "COMMIT", "CONNECT", "CONSTRAINT", "CORR",
            "COUNT", "COVAR_POP", "COVAR_SAMP", "CREATE", "CROSS", "CURRENT", "CURRENT_CONNECTION", "CURRENT_DATE",
            "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION", "CURRENT_USER", "CURSOR",
            "DATE", "DAY", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DELETE", "DELETING", "DETERMINISTIC",
            "DISCONNECT", "DISTINCT", "DOUBLE", "DROP", "ELSE", "END", "ESCAPE", "EXECUTE", "EXISTS", "EXTERNAL",
            "EXTRACT", "FALSE", "FETCH", "FILTER", "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION", "GDSCODE",
            "GLOBAL", "GRANT", "GROUP", "HAVING", "HOUR", "IN", "INDEX", "INNER", "INSENSITIVE", "INSERT",
            "INSERTING", "INT", "INTEGER", "INTO", "IS", "JOIN", "LEADING", "LEFT", "LIKE", "LONG", "LOWER", "MAX",
            "MAXIMUM_SEGMENT", "MERGE", "MIN", "MINUTE", "MONTH", "NATIONAL", "NATURAL", "NCHAR", "NO", "NOT", "NULL",
            "NUMERIC", "OCTET_LENGTH", "OF", "OFFSET", "ON", "ONLY", "OPEN", "OR", "ORDER", "OUTER", "OVER",
            "PARAMETER", "PLAN", "POSITION", "POST_EVENT", "PRECISION", "PRIMARY", "PROCEDURE", "RDB$DB_KEY",
            "RDB$RECORD_VERSION", "REAL", "RECORD_VERSION", "RECREATE", "RECURSIVE", "REFERENCES", "REGR_AVGX",
            "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE", "REGR_SXX", "REGR_SXY", "REGR_SYY",
            "RELEASE", "RETURN", "RETURNING_VALUES", "RETURNS", "REVOKE", "RIGHT", "ROLLBACK", "ROW", "ROW_COUNT",
            "ROWS", "SAVEPOINT", "SCROLL", "SECOND", "SELECT", "SENSITIVE", "SET", "SIMILAR", "SMALLINT", "SOME",
            "SQLCODE", "SQLSTATE", "START", "STDDEV_POP", "STDDEV_SAMP", "SUM", "TABLE", "THEN", "TIME",
            "TIMESTAMP", "TO", "TRAILING", "TRIGGER", "TRIM", "TRUE", "UNION", "UNIQUE", "UNKNOWN", "UPDATE",
            "UPDATING", "UPPER", "USER", "USING", "VALUE", "VALUES", "VAR_POP", "VAR_SAMP", "VARCHAR", "VARIABLE",
            "VARYING", "VIEW", "WHEN", "WHERE", "WHILE", "WITH", "YEAR",
        };
        QSet<QString> set;
        for (const char* w : list)
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

} // namespace vamo::metadaten
