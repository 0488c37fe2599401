/*
 * Turns metadata text into SQL statements and runs them on a test database. metaStatements cuts
 * the text into blocks at lines that hold only "--". blockStatements turns a block with a
 * bracketed header into CREATE TABLE or CREATE INDEX statements and passes any other block through
 * as one statement. fileStatements reads a file below VAMO_SOURCE_DIR/db/MetaDaten as Windows-1252
 * text. createFromMeta runs every statement of the listed files, and createTablesFromMeta runs
 * only those that create the named tables or their indexes.
 */
#include "LockingSchema.h"

#include "framework/core/Codec.h"
#include "framework/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace vamo::test {

namespace {

// Precondition: lines is not empty, because front() is read; metaStatements only calls it with a
// block that holds at least one line.
QStringList blockStatements(const QStringList& lines)
{
    const QString first = lines.front().trimmed();
    if (!(first.startsWith(QLatin1Char('[')) && first.endsWith(QLatin1Char(']')))) {
        // A block without a bracketed header is one statement. Its final semicolon is chopped only
        // when the text has no BEGIN, so "create domain D as integer;" loses it, while a body that
        // holds BEGIN keeps its own.
        QString sql = lines.join(QLatin1Char('\n')).trimmed();
        if (!sql.contains(QLatin1String("BEGIN"), Qt::CaseInsensitive) && sql.endsWith(QLatin1Char(';')))
            sql.chop(1); // a one-line statement's terminator
        return {sql};
    }
    // For "[KST.FELDER]" the header is "KST.FELDER", the table is "KST" and columns is true
    // (compared ignoring case); any other suffix makes each line an index definition.
    const QString header = first.mid(1, first.size() - 2);
    const QString table = header.section(QLatin1Char('.'), 0, 0).trimmed();
    const bool columns = header.section(QLatin1Char('.'), 1).trimmed().compare(QLatin1String("FELDER"),
                                                                                 Qt::CaseInsensitive) == 0;
    QStringList items;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        // Lines that are empty or start with ';' are skipped.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // The name is the text before the first '=' and the value is everything after it, so a
        // value may hold more '=' signs.
        const QString name = line.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if (columns) {
            // A column line such as "KSTNR=integer not null" becomes "KSTNR integer not null".
            items << name + QLatin1Char(' ') + value;
            continue;
        }
        // The first part of an index value "*" adds UNIQUE, and the second part "-" adds
        // DESCENDING; fields run from the third part to the first empty one. For example,
        // "KST_KEY=*,,KSTNR,SATZART" in block KST gives "CREATE UNIQUE INDEX KST_KEY ON KST
        // (KSTNR,SATZART)".
        const QStringList parts = value.split(QLatin1Char(','));
        QStringList fields;
        for (qsizetype p = 2; p < parts.size() && !parts[p].trimmed().isEmpty(); ++p)
            fields << parts[p].trimmed();
        items << QStringLiteral("CREATE %1%2INDEX %3 ON %4 (%5)")
                     .arg(parts.value(0).trimmed() == QLatin1String("*") ? QStringLiteral("UNIQUE ") : QString(),
                          parts.value(1).trimmed() == QLatin1String("-") ? QStringLiteral("DESCENDING ") : QString(),
                          name, table, fields.join(QLatin1Char(',')));
    }
    // A column block yields one CREATE TABLE; an index block yields one statement per line, or
    // none if it has no lines.
    if (columns)
        return {QStringLiteral("CREATE TABLE %1 (%2)").arg(table, items.join(QStringLiteral(", ")))};
    return items;
}

} // namespace

QStringList metaStatements(const QString& text)
{
    QStringList out;
    QStringList block;
    // Splits on any of the three line-end conventions.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        // Only a line that is exactly "--" after trimming separates blocks; blank lines are
        // dropped and never start a block.
        if (line.trimmed() == QLatin1String("--")) {
            if (!block.isEmpty())
                out << blockStatements(block);
            block.clear();
        } else if (!line.trimmed().isEmpty()) {
            block << line;
        }
    }
    // The last block needs no separator after it.
    if (!block.isEmpty())
        out << blockStatements(block);
    return out;
}

namespace {

QStringList fileStatements(const QString& name)
{
    // If the variable is unset, the folder becomes "/db/MetaDaten".
    const QDir folder(qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/db/MetaDaten"));
    QFile file(folder.filePath(name));
    // A missing or unreadable file throws EFileError with the full path.
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("cannot read ") + file.fileName());
    return metaStatements(codec::fromWin1252(file.readAll()));
}

} // namespace

void createFromMeta(TsDatabase& db, const QStringList& fileNames)
{
    // Files and their statements run in list and file order, so an object that a later statement
    // needs must come earlier.
    for (const QString& name : fileNames)
        for (const QString& sql : fileStatements(name))
            db.ExecuteImmediate(sql);
}

void createTablesFromMeta(TsDatabase& db, const QString& fileName, const QStringList& tables)
{
    // The outer loop runs over statements, so file order is kept whatever the order of tables. The
    // prefix "CREATE TABLE T (" keeps table "KST" from matching "KSTX", and the pattern picks
    // index statements ON that table; both matches are case-sensitive.
    for (const QString& sql : fileStatements(fileName))
        for (const QString& t : tables)
            if (sql.startsWith(QStringLiteral("CREATE TABLE %1 (").arg(t)) ||
                sql.contains(QRegularExpression(QStringLiteral("^CREATE .*INDEX \\S+ ON %1 \\(").arg(t))))
                db.ExecuteImmediate(sql);
}

} // namespace vamo::test
