/*
 * Rebuilds the live database's objects from its system tables (RDB$…) as declaration texts for a
 * MetaCatalog: generators, BRQ domains, exceptions, external functions, procedures, triggers,
 * tables with their indices, and views. Every query runs through eachRow in its own read-committed
 * read-only transaction. Domain columns are fetched through the shared domainColumns list and
 * decoded by domainRow into the DomainType that FieldTypeText turns into type text. Functions and
 * procedures are read in two passes: header rows first, then their arguments, joined through a
 * name-to-index hash. LiveDependencies asks RDB$DEPENDENCIES and RDB$INDICES which objects depend
 * on a name or its columns, and which non-constraint indices cover given columns.
 */
#include "admin/reorg/LiveMetadata.h"

#include "admin/reorg/FieldTypeText.h"
#include "admin/reorg/MetaNames.h"
#include "framework/db/TsDatabase.h"

#include <QHash>
#include <map>

namespace vamo::reorg {

namespace {

// Stored sources are kept by the engine in UNICODE_FSS; read as windows-1252 they arrive with their umlauts.
QString textBlob(const char* column)
{
    return QStringLiteral("CAST(%1 AS BLOB SUB_TYPE TEXT CHARACTER SET WIN1252)").arg(QLatin1String(column));
}

// The columns of a domain row that DomainType takes, in this order, read from the alias F.
QString domainColumns()
{
    return QStringLiteral("F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_LENGTH, F.RDB$CHARACTER_LENGTH, "
                          "F.RDB$SEGMENT_LENGTH, F.RDB$FIELD_SCALE, F.RDB$FIELD_PRECISION, F.RDB$NULL_FLAG, ") +
           textBlob("F.RDB$DEFAULT_SOURCE") + QLatin1String(", ") + textBlob("F.RDB$COMPUTED_SOURCE");
}
// Equals the number of columns domainColumns lists; domainRow reads exactly these, from `first` to
// first + 9.
constexpr int domainColumnCount = 10;

template <typename Fn>
void eachRow(TsDatabase& db, const QString& sql, const QVariantMap& params, Fn&& fn)
{
    // Each call opens and commits its own transaction, so two eachRow calls in a row may see
    // different committed states.
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, sql);
    // Parameters are bound by their map key, so the key NAME fills ":NAME" in the SQL.
    for (auto it = params.begin(); it != params.end(); ++it)
        st.SetParam(it.key(), it.value());
    st.Execute(tr);
    while (st.Next())
        fn(st);
    tr.Commit();
}

QString text(const TsStatement& st, int column)
{
    // Trimmed, so blank padding of the catalogue's name columns never reaches names, lookups or
    // generated text.
    return st.Value(column).toString().trimmed();
}

int number(const TsStatement& st, int column)
{
    return st.Value(column).toInt();
}

struct DomainRow {
    DomainType type;
    QString computed; // "(expression)" of a computed column
};

DomainRow domainRow(const TsStatement& st, int first)
{
    DomainRow d;
    d.type.typeCode = number(st, first);
    d.type.subType = number(st, first + 1);
    const int charLength = number(st, first + 3);
    // The character length wins unless it is NULL or 0; then the field length is taken. For
    // example, character length 20 with field length 80 gives 20, and a NULL character length with
    // field length 8 gives 8.
    d.type.length = st.IsNull(first + 3) || charLength == 0 ? number(st, first + 2) : charLength;
    d.type.segmentLength = number(st, first + 4);
    d.type.scale = number(st, first + 5);
    d.type.precision = number(st, first + 6);
    d.type.nullFlag = number(st, first + 7);
    // A NULL default leaves defaultSource empty, so FieldTypeText appends nothing. A NULL computed
    // source leaves computed empty, which columnText treats as an ordinary column.
    if (!st.IsNull(first + 8))
        d.type.defaultSource = text(st, first + 8);
    if (!st.IsNull(first + 9))
        d.computed = text(st, first + 9);
    return d;
}

// A CHAR, VARCHAR or CSTRING argument with its length, every other type by its name.
QString argumentType(int code, int length)
{
    if (code == 14 || code == 37 || code == 40)
        return QStringLiteral("%1(%2)").arg(typeCodeName(code)).arg(length);
    return typeCodeName(code);
}

// Text with its leading lines removed as long as they are empty after trimming.
QString withoutLeadingEmptyLines(const QString& source)
{
    QStringList lines = source.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.front().trimmed().isEmpty())
        lines.removeFirst();
    return lines.join(QLatin1Char('\n'));
}

QString notSystem(const char* alias)
{
    // A NULL system flag counts as user-defined; only exactly 1 is excluded.
    return QStringLiteral("(%1.RDB$SYSTEM_FLAG IS NULL OR %1.RDB$SYSTEM_FLAG <> 1)").arg(QLatin1String(alias));
}

} // namespace

void ReadGenerators(TsDatabase& db, MetaCatalog& catalog)
{
    eachRow(db,
            QStringLiteral("SELECT G.RDB$GENERATOR_NAME FROM RDB$GENERATORS G WHERE ") + notSystem("G") +
                QLatin1String(" ORDER BY G.RDB$GENERATOR_NAME"),
            {}, [&](const TsStatement& st) {
                const QString name = text(st, 0);
                // Names containing "RDB$" are skipped even when the system flag does not mark
                // them.
                if (name.contains(QLatin1String("RDB$")))
                    return;
                catalog.addLiveObject(kind::Generator, name, {}, {},
                                      QStringLiteral("CREATE GENERATOR %1;").arg(QuoteIdentifier(1, name)));
            });
}

void ReadDomains(TsDatabase& db, MetaCatalog& catalog)
{
    // Only domains starting with BRQ are read. The implicit RDB$ domains of columns and parameters
    // are instead spelled out inside the column and parameter texts.
    eachRow(db,
            QStringLiteral("SELECT F.RDB$FIELD_NAME, ") + domainColumns() + QLatin1String(" FROM RDB$FIELDS F WHERE ") +
                notSystem("F") + QLatin1String(" AND F.RDB$FIELD_NAME STARTING WITH 'BRQ' ORDER BY F.RDB$FIELD_NAME"),
            {}, [&](const TsStatement& st) {
                const QString name = text(st, 0);
                // The domain row starts at column 1 because column 0 holds the name.
                const DomainRow d = domainRow(st, 1);
                catalog.addLiveObject(kind::Domain, name, {}, {},
                                      QStringLiteral("CREATE DOMAIN %1 AS ").arg(QuoteIdentifier(1, name)) +
                                          FieldTypeText(d.type, true) + QLatin1Char(';'));
            });
}

void ReadExceptions(TsDatabase& db, MetaCatalog& catalog)
{
    eachRow(db,
            QStringLiteral("SELECT E.RDB$EXCEPTION_NAME, E.RDB$MESSAGE FROM RDB$EXCEPTIONS E WHERE ") +
                notSystem("E") + QLatin1String(" ORDER BY E.RDB$EXCEPTION_NAME"),
            {}, [&](const TsStatement& st) {
                const QString name = text(st, 0);
                catalog.addLiveObject(kind::Exception, name, {}, {},
                                      QStringLiteral("CREATE EXCEPTION %1 %2;")
                                          .arg(QuoteIdentifier(1, name), QuoteLiteral(text(st, 1))));
            });
}

void ReadFunctions(TsDatabase& db, MetaCatalog& catalog)
{
    struct Function {
        QString name, entry, module;
        int returnArgument = 0;
        QStringList arguments;
        QString returns;
    };
    // The first pass keeps functions that have a module name and no package, and records their
    // positions in byName. The second pass attaches the argument rows in argument position order.
    std::vector<Function> functions;
    QHash<QString, size_t> byName;
    eachRow(db,
            QStringLiteral("SELECT F.RDB$FUNCTION_NAME, F.RDB$ENTRYPOINT, F.RDB$MODULE_NAME, F.RDB$RETURN_ARGUMENT "
                           "FROM RDB$FUNCTIONS F WHERE ") +
                notSystem("F") +
                QLatin1String(" AND F.RDB$MODULE_NAME IS NOT NULL AND F.RDB$PACKAGE_NAME IS NULL "
                              "ORDER BY F.RDB$FUNCTION_NAME"),
            {}, [&](const TsStatement& st) {
                // The index is taken before push_back, so it is the position the new entry gets.
                byName.insert(text(st, 0), functions.size());
                functions.push_back({text(st, 0), text(st, 1), text(st, 2), number(st, 3), {}, {}});
            });
    eachRow(db,
            QStringLiteral("SELECT A.RDB$FUNCTION_NAME, A.RDB$ARGUMENT_POSITION, A.RDB$MECHANISM, A.RDB$FIELD_TYPE, "
                           "A.RDB$FIELD_LENGTH FROM RDB$FUNCTION_ARGUMENTS A JOIN RDB$FUNCTIONS F "
                           "ON F.RDB$FUNCTION_NAME = A.RDB$FUNCTION_NAME WHERE ") +
                notSystem("F") +
                QLatin1String(" AND F.RDB$MODULE_NAME IS NOT NULL AND A.RDB$PACKAGE_NAME IS NULL "
                              "ORDER BY A.RDB$FUNCTION_NAME, A.RDB$ARGUMENT_POSITION"),
            {}, [&](const TsStatement& st) {
                const auto it = byName.constFind(text(st, 0));
                // Arguments of a function that the first pass did not keep are ignored.
                if (it == byName.constEnd())
                    return;
                Function& f = functions[*it];
                const QString type = argumentType(number(st, 3), number(st, 4));
                // The argument at the function's return position becomes the RETURNS clause. Every
                // other argument is appended to the argument list.
                if (number(st, 1) != f.returnArgument) {
                    // Mechanism 5: by reference with NULL (a SQL NULL arrives as a null pointer); part of the
                    // declaration, so that a declaration with NULL compares equal to the database's.
                    f.arguments << (number(st, 2) == 5 ? type + QLatin1String(" NULL") : type);
                    return;
                }
                const int mechanism = number(st, 2);
                f.returns = QStringLiteral("RETURNS ") + type;
                // Mechanism 0 adds " BY VALUE " with its trailing blank, and a negative mechanism
                // adds " FREE_IT". Any other mechanism leaves just "RETURNS type".
                if (mechanism == 0)
                    f.returns += QLatin1String(" BY VALUE ");
                if (mechanism < 0)
                    f.returns += QLatin1String(" FREE_IT");
            });
    for (const Function& f : functions) {
        // Four lines: the declaration with the name unquoted, the arguments joined by ", " (an
        // empty line when there are none), the RETURNS clause, then entry point and module.
        const QString body = QStringLiteral("DECLARE EXTERNAL FUNCTION %1").arg(f.name) + QLatin1Char('\n') +
                             f.arguments.join(QStringLiteral(", ")) + QLatin1Char('\n') + f.returns +
                             QLatin1Char('\n') +
                             QStringLiteral("ENTRY_POINT '%1' MODULE_NAME '%2';").arg(f.entry, f.module);
        catalog.addLiveObject(kind::Function, f.name, {}, {}, body);
    }
}

void ReadProcedures(TsDatabase& db, MetaCatalog& catalog)
{
    struct Procedure {
        QString name, source;
        QStringList in, out;
    };
    std::vector<Procedure> procedures;
    QHash<QString, size_t> byName;
    // The procedure source is read through Value, untrimmed, unlike the names.
    eachRow(db,
            QStringLiteral("SELECT P.RDB$PROCEDURE_NAME, ") + textBlob("P.RDB$PROCEDURE_SOURCE") +
                QLatin1String(" FROM RDB$PROCEDURES P WHERE ") + notSystem("P") +
                QLatin1String(" AND P.RDB$PACKAGE_NAME IS NULL ORDER BY P.RDB$PROCEDURE_NAME"),
            {}, [&](const TsStatement& st) {
                byName.insert(text(st, 0), procedures.size());
                procedures.push_back({text(st, 0), st.Value(1).toString(), {}, {}});
            });
    // Rows are ordered by procedure, parameter type and parameter number, so each list receives
    // its parameters in declared order.
    eachRow(db,
            QStringLiteral("SELECT PP.RDB$PROCEDURE_NAME, PP.RDB$PARAMETER_NAME, PP.RDB$PARAMETER_TYPE, "
                           "PP.RDB$FIELD_SOURCE, ") +
                domainColumns() +
                QLatin1String(" FROM RDB$PROCEDURE_PARAMETERS PP JOIN RDB$FIELDS F "
                              "ON F.RDB$FIELD_NAME = PP.RDB$FIELD_SOURCE WHERE PP.RDB$PACKAGE_NAME IS NULL "
                              "ORDER BY PP.RDB$PROCEDURE_NAME, PP.RDB$PARAMETER_TYPE, PP.RDB$PARAMETER_NUMBER"),
            {}, [&](const TsStatement& st) {
                const auto it = byName.constFind(text(st, 0));
                if (it == byName.constEnd())
                    return;
                // A parameter declared with a domain keeps its domain, as it was written.
                const QString domain = text(st, 3);
                // An implicit RDB$ domain is written as its type, without default or NOT NULL; a
                // named domain stays as its name.
                const QString type =
                    domain.startsWith(QLatin1String("RDB$")) ? FieldTypeText(domainRow(st, 4).type, false) : domain;
                // Each parameter becomes a line indented by two blanks. Parameter type 0 goes to
                // the inputs; any other value goes to the outputs.
                const QString line = QStringLiteral("  %1 ").arg(QuoteIdentifier(1, text(st, 1))) + type;
                (number(st, 2) == 0 ? procedures[*it].in : procedures[*it].out) << line;
            });
    auto bracketed = [](const QStringList& params) {
        // The lines are joined with ",\n" and the whole is trimmed, so only the first parameter
        // loses its indent. For parameters A INTEGER and B VARCHAR(10) this gives " (A INTEGER,\n
        // B VARCHAR(10))".
        return QStringLiteral(" (") + params.join(QStringLiteral(",\n")).trimmed() + QLatin1Char(')');
    };
    for (const Procedure& p : procedures) {
        QString params;
        if (!p.in.isEmpty())
            params = bracketed(p.in);
        // Outputs follow "RETURNS " on a new line after the inputs. A procedure without parameters
        // gets no brackets at all.
        if (!p.out.isEmpty()) {
            if (!p.in.isEmpty())
                params += QLatin1Char('\n');
            params += QStringLiteral("RETURNS \n") + bracketed(p.out);
        }
        const QString header = QStringLiteral("ALTER PROCEDURE %1 ").arg(QuoteIdentifier(1, p.name)) +
                               QLatin1Char('\n') + params + QStringLiteral("\nas\n");
        // CRLF in the source becomes LF, and leading empty lines are dropped, before the source is
        // appended after "as".
        QString source = p.source;
        source.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // The catalogue gets two texts: the header with a body of only "BEGIN EXIT; END", and the
        // header with the real source.
        catalog.addLiveObject(kind::Procedure, p.name, {}, header + QLatin1String("BEGIN EXIT; END"),
                              header + withoutLeadingEmptyLines(source));
    }
}

void ReadTriggers(TsDatabase& db, MetaCatalog& catalog)
{
    // Only triggers of user tables are read, and triggers created for check constraints are left
    // out by the NOT EXISTS.
    eachRow(db,
            QStringLiteral("SELECT T.RDB$TRIGGER_NAME, T.RDB$RELATION_NAME, T.RDB$TRIGGER_TYPE, "
                           "T.RDB$TRIGGER_SEQUENCE, T.RDB$TRIGGER_INACTIVE, T.RDB$FLAGS, ") +
                textBlob("T.RDB$TRIGGER_SOURCE") +
                QLatin1String(" FROM RDB$TRIGGERS T JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = T.RDB$RELATION_NAME "
                              "WHERE ") +
                notSystem("R") + QLatin1String(" AND ") + notSystem("T") +
                QLatin1String(" AND NOT EXISTS (SELECT 1 FROM RDB$CHECK_CONSTRAINTS C "
                              "WHERE C.RDB$TRIGGER_NAME = T.RDB$TRIGGER_NAME) "
                              "ORDER BY T.RDB$RELATION_NAME, T.RDB$TRIGGER_TYPE, T.RDB$TRIGGER_SEQUENCE, "
                              "T.RDB$TRIGGER_NAME"),
            {}, [&](const TsStatement& st) {
                const QString name = text(st, 0);
                // A NULL inactive flag counts as inactive, like 1; any other value gives ACTIVE.
                const bool inactive = st.IsNull(4) || number(st, 4) == 1;
                const bool commented = number(st, 5) != 1;
                QStringList lines;
                if (commented)
                    lines << QStringLiteral("/* ");
                // The header breaks with "\r\n" before the activity. For type 1 and sequence 0
                // this gives "CREATE TRIGGER <name> FOR <table> \r\nACTIVE BEFORE INSERT POSITION
                // 0"; a type that triggerEventText does not know leaves the event empty.
                lines << QStringLiteral("CREATE TRIGGER %1 FOR %2 %3%4 %5 POSITION %6")
                             .arg(QuoteIdentifier(1, name), QuoteIdentifier(1, text(st, 1)), QStringLiteral("\r\n"),
                                  inactive ? QStringLiteral("INACTIVE") : QStringLiteral("ACTIVE"),
                                  triggerEventText(number(st, 2)))
                             .arg(number(st, 3));
                if (!st.IsNull(6)) {
                    // The source keeps LF line ends, while the comment marks, the header and the
                    // source are joined with CRLF.
                    QString source = st.Value(6).toString();
                    source.replace(QLatin1String("\r\n"), QLatin1String("\n"));
                    lines << source;
                }
                if (commented)
                    lines << QStringLiteral(" */");
                catalog.addLiveObject(kind::Trigger, name, {}, {}, lines.join(QStringLiteral("\r\n")));
            });
}

namespace {

// The text of one column: its domain, or for an implicit domain its type (a computed column its expression),
// followed by the column's own default and NOT NULL.
QString columnText(const TsStatement& st)
{
    // 0 relation, 1 column, 2 domain, 3 column default, 4 column null flag, 5.. domain row
    const QString domain = text(st, 2);
    // Columns 0 to 4 come from the column row; the domain row starts at 5 and fills the ten
    // columns up to 14, as columnQuery selects them.
    const DomainRow d = domainRow(st, 5);
    QString value;
    // A computed column returns only "COMPUTED BY" and its expression; no domain, default or NOT
    // NULL follows.
    if (!d.computed.isEmpty())
        return QStringLiteral("COMPUTED BY ") + d.computed;
    // A named domain is written by name, so its own default and NOT NULL stay in the domain text
    // from ReadDomains. Only the column's own default and null flag are appended here.
    value = domain.startsWith(QLatin1String("RDB$")) ? FieldTypeText(d.type, false) : domain;
    if (!st.IsNull(3))
        value += QLatin1Char(' ') + text(st, 3);
    if (number(st, 4) == 1)
        value += QLatin1String(" NOT NULL");
    return value;
}

QString columnQuery(bool views)
{
    // The column order matches columnText: relation, column, domain, column default, column null
    // flag, then the domainColumns list.
    return QStringLiteral("SELECT R.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, RF.RDB$FIELD_SOURCE, ") +
           textBlob("RF.RDB$DEFAULT_SOURCE") + QLatin1String(", RF.RDB$NULL_FLAG, ") + domainColumns() +
           QLatin1String(" FROM RDB$RELATIONS R JOIN RDB$RELATION_FIELDS RF ON RF.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
                         "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE ") +
           notSystem("R") + QLatin1String(" AND R.RDB$RELATION_NAME NOT STARTING WITH 'RDB$' AND R.RDB$VIEW_BLR IS ") +
           (views ? QLatin1String("NOT NULL") : QLatin1String("NULL")) +
           QLatin1String(" ORDER BY R.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION, RF.RDB$FIELD_NAME");
}

} // namespace

void ReadTables(TsDatabase& db, MetaCatalog& catalog)
{
    std::map<QString, QStringList> tables;
    // Each column becomes "NAME=text". The std::map hands the tables to the catalogue sorted by
    // name.
    eachRow(db, columnQuery(false), {}, [&](const TsStatement& st) {
        tables[text(st, 0)] << QuoteIdentifier(1, text(st, 1)) + QLatin1Char('=') + columnText(st);
    });
    struct Index {
        QString table;
        bool unique = false;
        bool descending = false;
        QStringList fields;
    };
    std::map<QString, Index> indices;
    std::vector<QString> order;
    // One row per index segment. Indices that back a relation constraint are excluded, as are
    // those of views and system tables.
    eachRow(db,
            QStringLiteral("SELECT I.RDB$RELATION_NAME, I.RDB$INDEX_NAME, I.RDB$UNIQUE_FLAG, I.RDB$INDEX_TYPE, "
                           "S.RDB$FIELD_NAME FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S "
                           "ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME JOIN RDB$RELATIONS R "
                           "ON R.RDB$RELATION_NAME = I.RDB$RELATION_NAME WHERE ") +
                notSystem("R") + QLatin1String(" AND ") + notSystem("I") +
                QLatin1String(" AND R.RDB$VIEW_BLR IS NULL AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C "
                              "WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME) "
                              "ORDER BY I.RDB$RELATION_NAME, I.RDB$UNIQUE_FLAG, I.RDB$INDEX_NAME, "
                              "S.RDB$FIELD_POSITION"),
            {}, [&](const TsStatement& st) {
                const QString name = text(st, 1);
                // The first row of an index sets its table, unique and descending flags. Every
                // row, including the first, appends its column in segment position order.
                auto [it, inserted] = indices.try_emplace(name);
                if (inserted) {
                    it->second.table = text(st, 0);
                    it->second.unique = number(st, 2) == 1;
                    it->second.descending = number(st, 3) == 1;
                    // `order` keeps the query's order (table, unique flag, name), which iterating
                    // the map alone would replace by name order.
                    order.push_back(name);
                }
                it->second.fields << QuoteIdentifier(1, text(st, 4));
            });
    for (const auto& [table, columns] : tables)
        catalog.addLiveObject(kind::Table, table, {}, {}, columns.join(QStringLiteral("\r\n")));
    for (const QString& name : order) {
        const Index& ix = indices[name];
        // A unique ascending index on two columns gives "<index>=*,+,<col1>,<col2>". A non-unique
        // descending one gives "<index>=,-,<col>", with names as QuoteIdentifier writes them.
        const QString line = QuoteIdentifier(1, name) + QLatin1Char('=') +
                             (ix.unique ? QStringLiteral("*") : QString()) + QLatin1Char(',') +
                             (ix.descending ? QLatin1Char('-') : QLatin1Char('+')) + QLatin1Char(',') +
                             ix.fields.join(QLatin1Char(','));
        // Unlike the other objects, an index passes its table as the third argument.
        catalog.addLiveObject(kind::Index, name, ix.table, {}, line);
    }
}

void ReadViews(TsDatabase& db, MetaCatalog& catalog)
{
    std::map<QString, QStringList> columns;
    // View columns are only their quoted names in position order; no types are kept.
    eachRow(db, columnQuery(true), {}, [&](const TsStatement& st) {
        columns[text(st, 0)] << QuoteIdentifier(1, text(st, 1));
    });
    eachRow(db,
            QStringLiteral("SELECT R.RDB$RELATION_NAME, ") + textBlob("R.RDB$VIEW_SOURCE") +
                QLatin1String(" FROM RDB$RELATIONS R WHERE ") + notSystem("R") +
                QLatin1String(" AND R.RDB$VIEW_BLR IS NOT NULL AND R.RDB$RELATION_NAME NOT STARTING WITH 'RDB$' "
                              "ORDER BY R.RDB$RELATION_NAME"),
            {}, [&](const TsStatement& st) {
                const QString name = text(st, 0);
                QString source = st.Value(1).toString().trimmed();
                source.replace(QLatin1String("\r\n"), QLatin1String("\n"));
                // columns[name] yields an empty list for a view without column rows, giving "()".
                catalog.addLiveObject(kind::View, name, {}, {},
                                      QStringLiteral("CREATE VIEW %1 (%2) AS ")
                                              .arg(QuoteIdentifier(1, name), columns[name].join(QStringLiteral(", "))) +
                                          source);
            });
}

void ReadLiveMetadata(TsDatabase& db, MetaCatalog& catalog)
{
    // Each reader runs its own queries and transactions. The catalogue receives the object kinds
    // in this order, each kind sorted by its query.
    ReadGenerators(db, catalog);
    ReadDomains(db, catalog);
    ReadExceptions(db, catalog);
    ReadFunctions(db, catalog);
    ReadProcedures(db, catalog);
    ReadTriggers(db, catalog);
    ReadTables(db, catalog);
    ReadViews(db, catalog);
}

namespace {

// ":C0, :C1, ..." with the columns bound to them.
QString columnParams(const QStringList& columns, QVariantMap& params)
{
    // For columns "\"Abc\"" and " x " this gives ":C0, :C1", with C0 bound to "ABC" and C1 to "X".
    QStringList names;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString p = QStringLiteral("C%1").arg(i);
        names << QLatin1Char(':') + p;
        QString c = columns[i].trimmed();
        // Surrounding quotes are removed only when there are two of them; a lone quote character
        // stays.
        if (c.startsWith(QLatin1Char('"')) && c.endsWith(QLatin1Char('"')) && c.size() >= 2)
            c = c.mid(1, c.size() - 2);
        params.insert(p, c.toUpper());
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

std::vector<Dependent> LiveDependencies::dependents(const QString& name, const QStringList& columns)
{
    // The name is matched trimmed and upper-cased, so mixed-case input still finds the catalogue's
    // upper-case name.
    QVariantMap params{{QStringLiteral("NAME"), name.trimmed().toUpper()}};
    // The second condition keeps an object from being listed as its own dependent.
    QString sql = QStringLiteral("SELECT DISTINCT D.RDB$DEPENDENT_NAME, D.RDB$DEPENDENT_TYPE FROM RDB$DEPENDENCIES D "
                                 "WHERE D.RDB$DEPENDED_ON_NAME = :NAME AND D.RDB$DEPENDENT_NAME <> :NAME");
    // With no columns every dependent of the object is returned; with columns, only those recorded
    // against one of them.
    if (!columns.isEmpty())
        sql += QLatin1String(" AND D.RDB$FIELD_NAME IN (") + columnParams(columns, params) + QLatin1Char(')');
    // Rows are ordered by dependent type, then name. DISTINCT removes repeats that come from
    // several matching columns.
    sql += QLatin1String(" ORDER BY 2, 1");
    std::vector<Dependent> out;
    eachRow(db_, sql, params, [&](const TsStatement& st) { out.push_back({text(st, 0), number(st, 1)}); });
    return out;
}

QStringList LiveDependencies::indicesOnColumns(const QString& table, const QStringList& columns)
{
    // An empty column list gives an empty result without running a query.
    if (columns.isEmpty())
        return {};
    QVariantMap params{{QStringLiteral("TABLENAME"), table.trimmed().toUpper()}};
    // Indices that back a relation constraint are left out, as in ReadTables. DISTINCT yields each
    // index once even when several of its segments match.
    const QString sql =
        QStringLiteral("SELECT DISTINCT I.RDB$INDEX_NAME FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S "
                       "ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME = :TABLENAME "
                       "AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = "
                       "I.RDB$INDEX_NAME) AND S.RDB$FIELD_NAME IN (") +
        columnParams(columns, params) + QLatin1String(") ORDER BY 1");
    QStringList out;
    eachRow(db_, sql, params, [&](const TsStatement& st) { out << text(st, 0); });
    return out;
}

} // namespace vamo::reorg
