#include "admin/reorg/TodoStatements.h"

#include "admin/reorg/MetaNames.h"
#include "framework/core/Errors.h"

namespace vamo::reorg {

namespace {

// The target text (RDB) when there is one, else the live text (IB), so an object the metadata lack
// is rebuilt from its live definition.
const QString& targetOrLive(const MetaObject& row)
{
    return row.RDB.isEmpty() ? row.IB : row.RDB;
}

// The text with its leading word (any case) replaced, when it begins with that word.
QString replaceLeadingWord(const QString& text, QLatin1StringView word, const QString& by)
{
    // Both branches return the trimmed text, so the result carries no outer blanks even when
    // nothing is replaced.
    const QString trimmed = text.trimmed();
    // The word must stand alone: "create procedure P" with "Alter" gives "Alter procedure P",
    // because mid(6) keeps the space, while "CREATED ..." is left as it is.
    if (trimmed.startsWith(word, Qt::CaseInsensitive) &&
        (trimmed.size() == word.size() || !trimmed[word.size()].isLetterOrNumber()))
        return by + trimmed.mid(word.size());
    return trimmed;
}

// Returns its argument unchanged so that it can sit inside the statement expression.
const QString& checkedColumn(const QString& value)
{
    if (!isValidColumnDefinition(value))
        throw EVamo(QStringLiteral("Ungültige Spaltendefinition \"%1\" in einer Anweisung der Reorganisation.")
                        .arg(value));
    return value;
}

// Splits at the first '=' into a trimmed name and a trimmed value: "ID = INTEGER NOT NULL" gives
// ("ID", "INTEGER NOT NULL"), and a line without '=' gives the whole line with an empty value.
std::pair<QString, QString> splitLine(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {line.trimmed(), QString()};
    return {line.left(eq).trimmed(), line.mid(eq + 1).trimmed()};
}

} // namespace

QString CreateIndexStatement(const QString& table, const QString& indexLine)
{
    const auto [name, value] = splitLine(indexLine);
    // Field 0 is the unique flag, field 1 the direction, and the columns start at field 2.
    const QStringList fields = value.split(QLatin1Char(','));
    QStringList columns;
    // Example: "IX_A=*,-,NAME,ORT" on table KUNDE gives "CREATE UNIQUE DESCENDING INDEX IX_A ON
    // KUNDE (NAME,ORT)". A line with fewer than three fields yields an empty column list "()".
    for (qsizetype i = 2; i < fields.size() && columns.size() < 99; ++i) {
        const QString f = fields[i].trimmed();
        if (f.isEmpty())
            break;
        columns << checkedIdentifier(f);
    }
    // fields.value returns an empty string past the end, so a short line adds neither keyword.
    QString sql = QStringLiteral("CREATE ");
    if (fields.value(0).trimmed() == QLatin1String("*"))
        sql += QLatin1String("UNIQUE ");
    if (fields.value(1).trimmed() == QLatin1String("-"))
        sql += QLatin1String("DESCENDING ");
    return sql + QLatin1String("INDEX ") + checkedIdentifier(name) + QLatin1String(" ON ") + checkedIdentifier(table) +
           QLatin1String(" (") + columns.join(QLatin1Char(',')) + QLatin1Char(')');
}

std::vector<DdlStep> TableStatements(const MetaObject& row, bool newTable)
{
    const QString& table = checkedIdentifier(row.Name);
    std::vector<DdlStep> steps;
    if (newTable) {
        QStringList columns;
        // Each non-blank target line "column=definition" becomes one column, and all are joined
        // into a single CREATE TABLE. Its protocol text is only "CREATE TABLE name".
        for (const QString& line : textLines(row.RDB)) {
            if (line.trimmed().isEmpty())
                continue;
            const auto [name, value] = splitLine(line);
            columns << checkedIdentifier(name) + QLatin1Char(' ') + checkedColumn(value);
        }
        steps.push_back({QStringLiteral("CREATE TABLE ") + table + QLatin1String(" (\r\n") +
                             columns.join(QStringLiteral(",\r\n")) + QLatin1String(") "),
                         QStringLiteral("CREATE TABLE ") + table});
        return steps;
    }
    // Each change-list line starts with a marker: "*NAME=VARCHAR(60)" on KUNDE gives "Alter Table
    // KUNDE alter Column NAME TYPE VARCHAR(60)", and "+" adds a column. Other markers and lines
    // under two characters are skipped.
    for (const QString& line : textLines(row.Alter)) {
        if (line.size() < 2)
            continue;
        const auto [name, value] = splitLine(line.mid(1));
        QString sql;
        if (line.front() == QLatin1Char('*'))
            sql = QStringLiteral("Alter Table %1 alter Column %2 TYPE %3")
                      .arg(table, checkedIdentifier(name), checkedColumn(value));
        else if (line.front() == QLatin1Char('+'))
            sql = QStringLiteral("Alter Table %1 add %2 %3").arg(table, checkedIdentifier(name), checkedColumn(value));
        else
            continue;
        steps.push_back({sql, sql});
    }
    return steps;
}

std::vector<DdlStep> TodoStatements(const TodoEntry& entry, const MetaObject& row)
{
    // Live text means the object exists in the database. This chooses between creating and
    // changing generators, exceptions, domains and tables.
    const bool live = !row.IB.isEmpty();
    const QString& name = checkedIdentifier(row.Name);
    // one protocols a short text for a long statement, while same protocols the statement itself.
    auto one = [](const QString& sql, const QString& text) { return std::vector<DdlStep>{{sql, text}}; };
    auto same = [](const QString& sql) { return std::vector<DdlStep>{{sql, sql}}; };
    switch (entry.Level) {
    case DropTrigger:
        return same(QStringLiteral("DROP TRIGGER ") + name);
    case EmptyProcedure:
    case CreateProcedure:
        // Both empty-body levels run the text the comparison put into row.Alter. Without it the
        // entry yields no step.
        if (row.Alter.isEmpty())
            return {};
        return one(row.Alter, QStringLiteral("ALTER PROCEDURE ") + name);
    case DropView:
        return same(QStringLiteral("DROP VIEW ") + name);
    case DropIndex:
        return same(QStringLiteral("DROP INDEX ") + name);
    case DropFunction:
        return same(QStringLiteral("DROP EXTERNAL FUNCTION ") + name);
    case CreateGenerator:
        // A generator is created only when the database lacks it and a target text exists.
        if (live || row.RDB.isEmpty())
            return {};
        return same(row.RDB);
    case ChangeException:
        if (row.RDB.isEmpty())
            return {};
        // An existing exception is changed in place by turning its leading CREATE into ALTER.
        return same(live ? replaceLeadingWord(row.RDB, QLatin1StringView("CREATE"), QStringLiteral("ALTER")) : row.RDB);
    case CreateDomain:
        if (row.RDB.isEmpty())
            return {};
        if (live) // an existing domain is never changed
            return {{QString(), QStringLiteral("FEHLER ----> ") + row.RDB}};
        return same(row.RDB);
    case DeclareFunction:
        return one(targetOrLive(row), QStringLiteral("DECLARE EXTERNAL FUNCTION ") + name);
    case ChangeTable:
        return TableStatements(row, !live);
    case CreateView:
        return one(targetOrLive(row), QStringLiteral("CREATE VIEW ") + name);
    case AlterProcedure:
        // The full body replaces the empty one set at the EmptyProcedure or CreateProcedure level.
        return one(replaceLeadingWord(targetOrLive(row), QLatin1StringView("CREATE"), QStringLiteral("Alter")),
                   QStringLiteral("Alter Procedure ") + name);
    case CreateTrigger:
        return one(targetOrLive(row), QStringLiteral("Create Trigger ") + name);
    case CreateIndex: {
        // An index row holds its table in Tablename and an index line as its text.
        const QString sql = CreateIndexStatement(row.Tablename, targetOrLive(row));
        return same(sql);
    }
    default:
        return {};
    }
}

std::vector<PlannedEntry> PlanTodo(const TodoList& todo, const MetaCatalog& catalog)
{
    std::vector<PlannedEntry> plan;
    for (const TodoEntry& e : todo.ordered()) {
        PlannedEntry p;
        p.entry = e;
        const MetaObject* row = catalog.find(e.Typ, e.Name);
        if (!row)
            p.found = false;
        else
            p.steps = TodoStatements(e, *row);
        plan.push_back(std::move(p));
    }
    return plan;
}

} // namespace vamo::reorg
