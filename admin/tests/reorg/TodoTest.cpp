/*
 * Runs the reorganisation planner end to end against an in-memory catalog and a faked dependency
 * source, then checks the exact order and statements of the planned steps. Each test fills a
 * MetaCatalog with target objects and live objects, optionally seeds dependency and index records,
 * and calls Fixture::run. That call runs CompareStructure, BuildTodoList and PlanTodo in that
 * order. Each planned entry is flattened to one string, "level kind art name | statement", so a
 * whole plan is compared with a single EXPECT_EQ. The expected lists put drops at the low levels,
 * table and other changes in the middle and re-creations at the high levels. The last two tests
 * call AddTodo and the statement builders directly.
 */
#include "admin/reorg/StructureCompare.h"
#include "admin/reorg/TodoList.h"
#include "admin/reorg/TodoStatements.h"
#include "admin/tests/reorg/QStringPrint.h"

#include <gtest/gtest.h>

using namespace vamo::reorg;

namespace {

// Dependency records as a map "NAME" or "NAME:COLUMN" -> dependents.
class FakeDependencies : public DependencySource {
public:
    // Keyed by a bare object name for whole-object lookups and by NAME:COLUMN for column lookups;
    // dependents() reads one or the other depending on whether columns are given.
    std::map<QString, std::vector<Dependent>> records;
    std::map<QString, QStringList> indices; // "TABLE:COLUMN" -> indices
    // Every dependents() call as "name/col1,col2", in call order, so a test can check which
    // objects the planner followed; a name asked without columns ends in a bare slash, e.g.
    // "V_KONTEN/".
    QStringList asked;

    // With no columns returns the record of the whole object; otherwise concatenates the records
    // of each NAME:COLUMN key in column order, so a dependent listed under two asked columns comes
    // back twice.
    std::vector<Dependent> dependents(const QString& name, const QStringList& columns) override
    {
        asked << name + QLatin1Char('/') + columns.join(QLatin1Char(','));
        // std::map::operator[] yields an empty list for an unknown key (and inserts it), so a name
        // without a record simply has no dependents.
        if (columns.isEmpty())
            return records[name];
        std::vector<Dependent> out;
        for (const QString& c : columns)
            for (const Dependent& d : records[name + QLatin1Char(':') + c])
                out.push_back(d);
        return out;
    }
    // Index names per TABLE:COLUMN key, concatenated in column order; a column without a record
    // adds nothing.
    QStringList indicesOnColumns(const QString& table, const QStringList& columns) override
    {
        QStringList out;
        for (const QString& c : columns)
            out << indices[table + QLatin1Char(':') + c];
        return out;
    }
};

// Holds the catalog, the fake dependencies and the planner's notes, so one test sets up its
// objects, runs the plan once and then inspects all three.
class Fixture {
public:
    MetaCatalog catalog;
    FakeDependencies deps;
    // Notes from BuildTodoList's callback, each as "level|text"; in the widened-domain test the
    // dependent RDB$9, which has no catalog object, shows up only here.
    QStringList notes;

    // Target rows get no table name from this helper; a target index needs its Tablename set on
    // the catalog row beforehand, as LevelsOfEveryKind does.
    void target(const QString& kind, const QString& name, const QString& text)
    {
        catalog.addMetaObject(kind, name, QStringLiteral("basis.meta/Zeile:1"), text);
    }
    // For a procedure, alter is its emptied text: P_SALDO's "BEGIN EXIT; END" becomes its level-1
    // step, and its live "BEGIN SUSPEND; END" text comes back as the level-12 restore.
    void live(const QString& kind, const QString& name, const QString& text, const QString& alter = {},
              const QString& table = {})
    {
        // addLiveObject takes the table before the alter text, the reverse of this helper's
        // parameter order.
        catalog.addLiveObject(kind, name, table, alter, text);
    }
    // Level, kind, art and name of each entry in run order, plus its statements.
    QStringList run()
    {
        // Its result is not kept, so it acts through the catalog that the next two calls read; it
        // must therefore run before them.
        CompareStructure(catalog, {});
        // Captured by reference, the callback appends each note to this fixture's notes as level,
        // a bar and the text.
        const TodoList todo = BuildTodoList(catalog, deps, [&](const QString& t, int level) {
            notes << QString::number(level) + QLatin1Char('|') + t;
        });
        QStringList out;
        // found is false for an entry whose object is not in the catalog; such entries get the
        // "Nicht gefunden" suffix, and in the expected lists they carry no steps.
        for (const PlannedEntry& p : PlanTodo(todo, catalog)) {
            // Line head such as "9 TABLE * KONTO": Level, Typ, Art and Name separated by single
            // spaces.
            QString line = QStringLiteral("%1 %2 %3 %4").arg(p.entry.Level).arg(p.entry.Typ, p.entry.Art, p.entry.Name);
            if (!p.found)
                line += QLatin1String(" | Nicht gefunden");
            // A step without a statement shows its protocol text instead, as the FEHLER line of
            // the changed domain does; each step is appended after " | ".
            for (const DdlStep& s : p.steps)
                line += QLatin1String(" | ") + (s.statement.isEmpty() ? s.protocolText : s.statement);
            out << line;
        }
        return out;
    }
};

// Kind names as the catalog uses them; the rarer kinds are spelled out inside LevelsOfEveryKind.
const QString TABLE = QStringLiteral("TABLE");
const QString INDEX = QStringLiteral("INDEX");
const QString PROCEDURE = QStringLiteral("PROCEDURE");
const QString TRIGGER = QStringLiteral("TRIGGER");
const QString VIEW = QStringLiteral("VIEW");

} // namespace

TEST(TodoList, NewColumnIsAddedWithoutDependencies)
{
    Fixture f;
    // The target adds NAME after KONTO, so the only difference is one new column.
    f.target(TABLE, QStringLiteral("KONTO"), QStringLiteral("KONTO=BRQ_CHAR20\nNAME=BRQ_CHAR40"));
    f.live(TABLE, QStringLiteral("KONTO"), QStringLiteral("KONTO=BRQ_CHAR20"));
    // A single change at level 9 that adds the column with its domain, and nothing else.
    EXPECT_EQ(f.run(), QStringList{QStringLiteral("9 TABLE * KONTO | Alter Table KONTO add NAME BRQ_CHAR40")});
    // Adding a column affects no existing dependent, so the dependency source is never consulted.
    EXPECT_TRUE(f.deps.asked.isEmpty());
}

TEST(TodoList, DroppedColumnChangesNothing)
{
    Fixture f;
    f.target(TABLE, QStringLiteral("KONTO"), QStringLiteral("KONTO=BRQ_CHAR20"));
    // The live table has an extra ALT column that the target lacks; the empty plan shows that
    // columns are not dropped.
    f.live(TABLE, QStringLiteral("KONTO"), QStringLiteral("KONTO=BRQ_CHAR20\nALT=BRQ_LONG"));
    EXPECT_EQ(f.run(), QStringList());
}

TEST(TodoList, WidenedDomainRebuildsEverythingThatDependsOnTheColumn)
{
    Fixture f;
    // KONTO grows from BRQ_CHAR20 to BRQ_CHAR40, which alters the column and so reaches everything
    // that depends on it.
    f.target(TABLE, QStringLiteral("BUCHUNG"), QStringLiteral("NR=BRQ_LONG\nKONTO=BRQ_CHAR40"));
    f.live(TABLE, QStringLiteral("BUCHUNG"), QStringLiteral("NR=BRQ_LONG\nKONTO=BRQ_CHAR20"));
    f.live(TRIGGER, QStringLiteral("BUCHUNG_BU"),
           QStringLiteral("CREATE TRIGGER BUCHUNG_BU FOR BUCHUNG \r\nACTIVE BEFORE UPDATE POSITION 0\nAS BEGIN END"));
    f.live(PROCEDURE, QStringLiteral("P_SALDO"), QStringLiteral("ALTER PROCEDURE P_SALDO \nas\nBEGIN SUSPEND; END"),
           QStringLiteral("ALTER PROCEDURE P_SALDO \nas\nBEGIN EXIT; END"));
    f.live(PROCEDURE, QStringLiteral("P_LISTE"), QStringLiteral("ALTER PROCEDURE P_LISTE \nas\nBEGIN SUSPEND; END"),
           QStringLiteral("ALTER PROCEDURE P_LISTE \nas\nBEGIN EXIT; END"));
    f.live(VIEW, QStringLiteral("V_KONTEN"),
           QStringLiteral("CREATE VIEW V_KONTEN (KONTO) AS SELECT DISTINCT KONTO FROM BUCHUNG"));
    f.live(VIEW, QStringLiteral("V_KONTEN2"),
           QStringLiteral("CREATE VIEW V_KONTEN2 (KONTO) AS SELECT KONTO FROM V_KONTEN"));
    f.live(TRIGGER, QStringLiteral("V_KONTEN2_BI"),
           QStringLiteral("CREATE TRIGGER V_KONTEN2_BI FOR V_KONTEN2 \r\nACTIVE BEFORE INSERT POSITION 0\nAS BEGIN END"));
    // Index text NAME=unique,order,columns: no unique flag, ascending, on KONTO and NR; the table
    // is passed so the index can be recreated ON BUCHUNG.
    f.live(INDEX, QStringLiteral("BUCHUNG_KONTO"), QStringLiteral("BUCHUNG_KONTO=,+,KONTO,NR"), {},
           QStringLiteral("BUCHUNG"));
    // Dependents of the widened column; RDB$9 has no catalog object and is expected in the notes
    // rather than in the plan.
    f.deps.records[QStringLiteral("BUCHUNG:KONTO")] = {{QStringLiteral("BUCHUNG_BU"), 2},
                                                       {QStringLiteral("P_SALDO"), 5},
                                                       {QStringLiteral("V_KONTEN"), 1},
                                                       {QStringLiteral("RDB$9"), 3}};
    // Dependents of dependents: the planner follows V_KONTEN and V_KONTEN2 by name, which is why
    // asked lists them without columns.
    f.deps.records[QStringLiteral("V_KONTEN")] = {{QStringLiteral("P_LISTE"), 5}, {QStringLiteral("V_KONTEN2"), 1}};
    f.deps.records[QStringLiteral("V_KONTEN2")] = {{QStringLiteral("V_KONTEN2_BI"), 2}};
    // Reached through indicesOnColumns rather than dependents, so the index never appears in
    // asked.
    f.deps.indices[QStringLiteral("BUCHUNG:KONTO")] = {QStringLiteral("BUCHUNG_KONTO")};

    // Views drop outermost first (V_KONTEN2 before V_KONTEN) and are created in the reverse order.
    // Procedures and triggers keep name order within their level, and the index drop and re-create
    // bracket the table change at 9.
    const QStringList expected = {
        QStringLiteral("0 TRIGGER - BUCHUNG_BU | DROP TRIGGER BUCHUNG_BU"),
        QStringLiteral("0 TRIGGER - V_KONTEN2_BI | DROP TRIGGER V_KONTEN2_BI"),
        QStringLiteral("1 PROCEDURE - P_LISTE | ALTER PROCEDURE P_LISTE \nas\nBEGIN EXIT; END"),
        QStringLiteral("1 PROCEDURE - P_SALDO | ALTER PROCEDURE P_SALDO \nas\nBEGIN EXIT; END"),
        QStringLiteral("2 VIEW - V_KONTEN2 | DROP VIEW V_KONTEN2"),
        QStringLiteral("2 VIEW - V_KONTEN | DROP VIEW V_KONTEN"),
        QStringLiteral("3 INDEX - BUCHUNG_KONTO | DROP INDEX BUCHUNG_KONTO"),
        QStringLiteral("9 TABLE * BUCHUNG | Alter Table BUCHUNG alter Column KONTO TYPE BRQ_CHAR40"),
        QStringLiteral("11 VIEW + V_KONTEN | CREATE VIEW V_KONTEN (KONTO) AS SELECT DISTINCT KONTO FROM BUCHUNG"),
        QStringLiteral("11 VIEW + V_KONTEN2 | CREATE VIEW V_KONTEN2 (KONTO) AS SELECT KONTO FROM V_KONTEN"),
        QStringLiteral("12 PROCEDURE + P_LISTE | ALTER PROCEDURE P_LISTE \nas\nBEGIN SUSPEND; END"),
        QStringLiteral("12 PROCEDURE + P_SALDO | ALTER PROCEDURE P_SALDO \nas\nBEGIN SUSPEND; END"),
        QStringLiteral("13 TRIGGER + BUCHUNG_BU | CREATE TRIGGER BUCHUNG_BU FOR BUCHUNG \r\nACTIVE BEFORE UPDATE "
                       "POSITION 0\nAS BEGIN END"),
        QStringLiteral("13 TRIGGER + V_KONTEN2_BI | CREATE TRIGGER V_KONTEN2_BI FOR V_KONTEN2 \r\nACTIVE BEFORE "
                       "INSERT POSITION 0\nAS BEGIN END"),
        QStringLiteral("14 INDEX + BUCHUNG_KONTO | CREATE INDEX BUCHUNG_KONTO ON BUCHUNG (KONTO,NR)"),
    };
    EXPECT_EQ(f.run(), expected);
    // Only RDB$9 produces a note, at level 2 and with its number 3.
    EXPECT_EQ(f.notes, QStringList{QStringLiteral("2|      -->RDB$9  3")});
    // BUCHUNG_BU, P_SALDO, P_LISTE and V_KONTEN2_BI are never asked about: only the column and the
    // two views are followed further.
    EXPECT_EQ(f.deps.asked, (QStringList{QStringLiteral("BUCHUNG/KONTO"), QStringLiteral("V_KONTEN/"),
                                         QStringLiteral("V_KONTEN2/")}));
}

TEST(TodoList, NewProcedureCallingAnotherNewOneIsCreatedEmptyFirst)
{
    Fixture f;
    // P_A calls P_B, and neither exists live.
    f.target(PROCEDURE, QStringLiteral("P_A"),
             QStringLiteral("CREATE PROCEDURE P_A (X INTEGER)\nRETURNS (Y INTEGER)\nAS\nBEGIN\n"
                            "  EXECUTE PROCEDURE P_B :X RETURNING_VALUES :Y;\nEND"));
    f.target(PROCEDURE, QStringLiteral("P_B"),
             QStringLiteral("CREATE PROCEDURE P_B (X INTEGER)\nRETURNS (Y INTEGER)\nAS\nBEGIN\n  Y = X + 1;\nEND"));
    // Both are first created at 10 with an emptied body, so each name exists, with the signature
    // re-tokenised with spaces. The full bodies follow as Alter at 12, the called P_B ahead of P_A
    // although P_A sorts first.
    const QStringList expected = {
        QStringLiteral("10 PROCEDURE + P_A | CREATE PROCEDURE P_A ( X INTEGER ) RETURNS ( Y INTEGER ) AS BEGIN EXIT; END"),
        QStringLiteral("10 PROCEDURE + P_B | CREATE PROCEDURE P_B ( X INTEGER ) RETURNS ( Y INTEGER ) AS BEGIN EXIT; END"),
        QStringLiteral("12 PROCEDURE * P_B | Alter PROCEDURE P_B (X INTEGER)\nRETURNS (Y INTEGER)\nAS\nBEGIN\n"
                       "  Y = X + 1;\nEND"),
        QStringLiteral("12 PROCEDURE * P_A | Alter PROCEDURE P_A (X INTEGER)\nRETURNS (Y INTEGER)\nAS\nBEGIN\n"
                       "  EXECUTE PROCEDURE P_B :X RETURNING_VALUES :Y;\nEND"),
    };
    EXPECT_EQ(f.run(), expected);
}

// A procedure whose outputs change is altered before the procedures that call it, whatever their names: a caller's
// body that reads the new outputs compiles only against them. Its callers are emptied first.
TEST(TodoList, ProcedureWhoseParametersChangeIsAlteredBeforeItsCallers)
{
    Fixture f;
    // Target text: CREATE with the one input X, the given outputs and the given body.
    const auto proc = [](const char* name, const char* returns, const char* body) {
        return QStringLiteral("CREATE PROCEDURE %1 (X INTEGER)\nRETURNS (%2)\nAS\nBEGIN\n%3\nEND")
            .arg(QLatin1String(name), QLatin1String(returns), QLatin1String(body));
    };
    // Live pair: the procedure's current text and its emptied form with the same signature, as
    // live() takes them.
    const auto live = [](const char* name, const char* returns, const char* body) {
        return std::pair{QStringLiteral("ALTER PROCEDURE %1 \n( X INTEGER)\nRETURNS \n( %2)\nas\n%3")
                             .arg(QLatin1String(name), QLatin1String(returns), QLatin1String(body)),
                         QStringLiteral("ALTER PROCEDURE %1 \n( X INTEGER)\nRETURNS \n( %2)\nas\nBEGIN EXIT; END")
                             .arg(QLatin1String(name), QLatin1String(returns))};
    };
    // Z_BEREICH gains an output; A_SUMME reads it, M_LISTE calls A_SUMME, B_ALT only calls Z_BEREICH as before.
    f.target(PROCEDURE, QStringLiteral("Z_BEREICH"), proc("Z_BEREICH", "V INTEGER, W INTEGER", "V = X; W = X;"));
    f.target(PROCEDURE, QStringLiteral("A_SUMME"),
             proc("A_SUMME", "S INTEGER", "SELECT V + W FROM Z_BEREICH(:X) INTO :S;"));
    f.target(PROCEDURE, QStringLiteral("M_LISTE"), proc("M_LISTE", "S INTEGER", "SELECT S FROM A_SUMME(:X) INTO :S;"));
    f.target(PROCEDURE, QStringLiteral("B_ALT"), proc("B_ALT", "V INTEGER", "SELECT V FROM Z_BEREICH(:X) INTO :V;"));
    for (const auto& [name, text] :
         {std::pair{"Z_BEREICH", live("Z_BEREICH", "V INTEGER", "BEGIN V = X; END")},
          std::pair{"A_SUMME", live("A_SUMME", "S INTEGER", "BEGIN SELECT V FROM Z_BEREICH(:X) INTO :S; END")},
          std::pair{"M_LISTE", live("M_LISTE", "S INTEGER", "BEGIN SELECT S FROM A_SUMME(:X) INTO :S; END")},
          std::pair{"B_ALT", live("B_ALT", "V INTEGER", "BEGIN SELECT V FROM Z_BEREICH(:X) INTO :V; END")}})
        f.live(PROCEDURE, QLatin1String(name), text.first, text.second);
    // Z_BEREICH is called by A_SUMME and B_ALT, and A_SUMME by M_LISTE; B_ALT and M_LISTE differ
    // from their targets only in layout.
    f.deps.records[QStringLiteral("Z_BEREICH")] = {{QStringLiteral("A_SUMME"), 5}, {QStringLiteral("B_ALT"), 5}};
    f.deps.records[QStringLiteral("A_SUMME")] = {{QStringLiteral("M_LISTE"), 5}};

    QStringList order;
    // Only the head before the first '|' is compared, so the statement texts do not matter here.
    for (const QString& line : f.run())
        order << line.section(u'|', 0, 0).trimmed();
    // All three callers are emptied at 1 in name order. At 12 Z_BEREICH comes first, then the
    // changed A_SUMME, then B_ALT and M_LISTE restored as '+', so their layout differences count
    // as no change.
    const QStringList expected = {
        QStringLiteral("1 PROCEDURE - A_SUMME"),   QStringLiteral("1 PROCEDURE - B_ALT"),
        QStringLiteral("1 PROCEDURE - M_LISTE"),   QStringLiteral("12 PROCEDURE * Z_BEREICH"),
        QStringLiteral("12 PROCEDURE * A_SUMME"),  QStringLiteral("12 PROCEDURE + B_ALT"),
        QStringLiteral("12 PROCEDURE + M_LISTE"),
    };
    EXPECT_EQ(order, expected);
}

TEST(TodoList, ChangedViewIsDroppedAfterItsDependentsAndCreatedBeforeThem)
{
    Fixture f;
    // V_A gains a column N; V_B has the same text on both sides but reads V_A, so it has to be
    // dropped and recreated with it.
    f.target(VIEW, QStringLiteral("V_A"), QStringLiteral("CREATE VIEW V_A (K, N) AS SELECT KONTO, NAME FROM KONTO"));
    f.live(VIEW, QStringLiteral("V_A"), QStringLiteral("CREATE VIEW V_A (K) AS SELECT KONTO FROM KONTO"));
    f.target(VIEW, QStringLiteral("V_B"), QStringLiteral("CREATE VIEW V_B (K) AS SELECT K FROM V_A"));
    f.live(VIEW, QStringLiteral("V_B"), QStringLiteral("CREATE VIEW V_B (K) AS SELECT K FROM V_A"));
    // V_NEU exists only in the target and reads V_B, so it is created after V_B.
    f.target(VIEW, QStringLiteral("V_NEU"), QStringLiteral("CREATE VIEW V_NEU (K) AS SELECT K FROM V_B"));
    // P_V exists only live and depends on V_B, so it is emptied before the drops and restored
    // after the creates.
    f.live(PROCEDURE, QStringLiteral("P_V"), QStringLiteral("ALTER PROCEDURE P_V \nas\nBEGIN SUSPEND; END"),
           QStringLiteral("ALTER PROCEDURE P_V \nas\nBEGIN EXIT; END"));
    f.deps.records[QStringLiteral("V_A")] = {{QStringLiteral("V_B"), 1}};
    f.deps.records[QStringLiteral("V_B")] = {{QStringLiteral("P_V"), 5}, {QStringLiteral("V_UNBEKANNT"), 1}};
    const QStringList expected = {
        QStringLiteral("1 PROCEDURE - P_V | ALTER PROCEDURE P_V \nas\nBEGIN EXIT; END"),
        // V_UNBEKANNT (not in the catalog) is known only to depend on V_B: it goes before V_B and after it.
        QStringLiteral("2 VIEW - V_UNBEKANNT | Nicht gefunden"),
        QStringLiteral("2 VIEW - V_B | DROP VIEW V_B"),
        QStringLiteral("2 VIEW - V_A | DROP VIEW V_A"),
        QStringLiteral("11 VIEW + V_A | CREATE VIEW V_A (K, N) AS SELECT KONTO, NAME FROM KONTO"),
        QStringLiteral("11 VIEW + V_B | CREATE VIEW V_B (K) AS SELECT K FROM V_A"),
        QStringLiteral("11 VIEW + V_NEU | CREATE VIEW V_NEU (K) AS SELECT K FROM V_B"),
        QStringLiteral("11 VIEW + V_UNBEKANNT | Nicht gefunden"),
        QStringLiteral("12 PROCEDURE + P_V | ALTER PROCEDURE P_V \nas\nBEGIN SUSPEND; END"),
    };
    EXPECT_EQ(f.run(), expected);
}

TEST(TodoList, LevelsOfEveryKind)
{
    Fixture f;
    const QString gen = QStringLiteral("GENERATOR");
    const QString exc = QStringLiteral("EXCEPTION");
    const QString dom = QStringLiteral("DOMAIN");
    const QString fun = QStringLiteral("FUNCTION");
    // A new generator is planned as '*' at 5 with its create text.
    f.target(gen, QStringLiteral("GEN_NEU"), QStringLiteral("CREATE GENERATOR GEN_NEU;"));
    f.target(exc, QStringLiteral("E_ALT"), QStringLiteral("CREATE EXCEPTION E_ALT 'neu';"));
    // Only the message differs, so the exception is altered at 6 with ALTER EXCEPTION.
    f.live(exc, QStringLiteral("E_ALT"), QStringLiteral("CREATE EXCEPTION E_ALT 'alt';"));
    f.target(dom, QStringLiteral("BRQ_NEU"), QStringLiteral("CREATE DOMAIN BRQ_NEU AS INTEGER;"));
    f.target(dom, QStringLiteral("BRQ_ALT"), QStringLiteral("CREATE DOMAIN BRQ_ALT AS VARCHAR(9);"));
    // For this existing domain, whose type changes, no statement is built: the step carries a
    // FEHLER protocol text instead.
    f.live(dom, QStringLiteral("BRQ_ALT"), QStringLiteral("CREATE DOMAIN BRQ_ALT AS VARCHAR(8);"));
    const QString udf = QStringLiteral("DECLARE EXTERNAL FUNCTION F_X\nINTEGER\nRETURNS INTEGER BY VALUE \n"
                                       "ENTRY_POINT 'x' MODULE_NAME 'brq_udf';");
    f.target(fun, QStringLiteral("F_X"), udf);
    // Same declaration with another entry point: the function is dropped at 4 and declared again
    // at 8, with its dependent P_F emptied and restored around that.
    f.live(fun, QStringLiteral("F_X"), QString(udf).replace(QStringLiteral("'x'"), QStringLiteral("'y'")));
    // Table text is one NAME=definition per line; the create joins them with CRLF and keeps
    // DEFAULT and NOT NULL as written.
    f.target(TABLE, QStringLiteral("NEU"), QStringLiteral("A=BRQ_LONG\nB=VARCHAR(10) DEFAULT 'x' NOT NULL"));
    // Target rows carry no table name, so the index row is created first and given its table
    // before its text is added.
    f.catalog.findOrAppend(INDEX, QStringLiteral("NEU_B")).Tablename = QStringLiteral("NEU");
    // '*' and '-' become UNIQUE and DESCENDING; the columns follow in the given order, B then A.
    f.target(INDEX, QStringLiteral("NEU_B"), QStringLiteral("NEU_B=*,-,B,A"));
    f.target(TRIGGER, QStringLiteral("NEU_BI"), QStringLiteral("CREATE TRIGGER NEU_BI FOR NEU BEFORE INSERT AS BEGIN END"));
    // BEFORE changed to AFTER: the trigger is dropped at 0 and created again at 13.
    f.live(TRIGGER, QStringLiteral("NEU_BI"), QStringLiteral("CREATE TRIGGER NEU_BI FOR NEU AFTER INSERT AS BEGIN END"));
    f.deps.records[QStringLiteral("F_X")] = {{QStringLiteral("P_F"), 5}};
    f.live(PROCEDURE, QStringLiteral("P_F"), QStringLiteral("ALTER PROCEDURE P_F \nas\nBEGIN SUSPEND; END"),
           QStringLiteral("ALTER PROCEDURE P_F \nas\nBEGIN EXIT; END"));
    const QStringList expected = {
        QStringLiteral("0 TRIGGER - NEU_BI | DROP TRIGGER NEU_BI"),
        QStringLiteral("1 PROCEDURE - P_F | ALTER PROCEDURE P_F \nas\nBEGIN EXIT; END"),
        QStringLiteral("4 FUNCTION - F_X | DROP EXTERNAL FUNCTION F_X"),
        QStringLiteral("5 GENERATOR * GEN_NEU | CREATE GENERATOR GEN_NEU;"),
        QStringLiteral("6 EXCEPTION * E_ALT | ALTER EXCEPTION E_ALT 'neu';"),
        QStringLiteral("7 DOMAIN * BRQ_ALT | FEHLER ----> CREATE DOMAIN BRQ_ALT AS VARCHAR(9);"),
        QStringLiteral("7 DOMAIN * BRQ_NEU | CREATE DOMAIN BRQ_NEU AS INTEGER;"),
        QStringLiteral("8 FUNCTION + F_X | ") + udf,
        QStringLiteral("9 TABLE + NEU | CREATE TABLE NEU (\r\nA BRQ_LONG,\r\nB VARCHAR(10) DEFAULT 'x' NOT NULL) "),
        QStringLiteral("12 PROCEDURE + P_F | ALTER PROCEDURE P_F \nas\nBEGIN SUSPEND; END"),
        QStringLiteral("13 TRIGGER + NEU_BI | CREATE TRIGGER NEU_BI FOR NEU BEFORE INSERT AS BEGIN END"),
        QStringLiteral("14 INDEX + NEU_B | CREATE UNIQUE DESCENDING INDEX NEU_B ON NEU (B,A)"),
    };
    EXPECT_EQ(f.run(), expected);
}

TEST(TodoList, AddTodoReusesEntriesAndPromotesCreateToChange)
{
    TodoList todo;
    // Quotes in the Herkunft text are kept as they are.
    todo.AddTodo(AlterProcedure, PROCEDURE, QStringLiteral("T\"A\""), QString(), QStringLiteral("+"), QStringLiteral("P"));
    // Same level, kind and name: the entry is reused, and Herkunft takes the latest value.
    todo.AddTodo(AlterProcedure, PROCEDURE, QStringLiteral("T\"B\""), QString(), QStringLiteral("+"), QStringLiteral("P"));
    ASSERT_EQ(todo.entries().size(), 1u);
    EXPECT_EQ(todo.entries()[0].Art, QStringLiteral("+"));
    EXPECT_EQ(todo.entries()[0].Herkunft, QStringLiteral("T\"B\""));
    // A '*' request turns the '+' entry into a change; the 61-character Herkunft is cut to 40
    // characters.
    todo.AddTodo(AlterProcedure, PROCEDURE, QString(61, QLatin1Char('o')), QString(), QStringLiteral("*"),
                 QStringLiteral("P"));
    EXPECT_EQ(todo.entries()[0].Art, QStringLiteral("*"));
    EXPECT_EQ(todo.entries()[0].Herkunft.size(), 40);
    // A later '+' does not turn the '*' back.
    todo.AddTodo(AlterProcedure, PROCEDURE, QString(), QString(), QStringLiteral("+"), QStringLiteral("P"));
    EXPECT_EQ(todo.entries()[0].Art, QStringLiteral("*"));
    // Another level for the same procedure makes a separate entry.
    todo.AddTodo(EmptyProcedure, PROCEDURE, QString(), QString(), QStringLiteral("-"), QStringLiteral("P"));
    EXPECT_EQ(todo.entries().size(), 2u);
}

TEST(TodoStatements, NamesAreCheckedBeforeTheyReachAStatement)
{
    MetaObject row;
    row.Typ = TRIGGER;
    row.Name = QStringLiteral("X; DROP TABLE T");
    row.IB = QStringLiteral("x");
    TodoEntry e;
    e.Level = DropTrigger;
    EXPECT_THROW(TodoStatements(e, row), EVamo);
    // The index column "A B" contains a space and is refused.
    EXPECT_THROW(CreateIndexStatement(QStringLiteral("T"), QStringLiteral("IX=,+,A B")), EVamo);
    // Spaces around the separators are trimmed, and the empty field after B ends the list, so C is
    // not part of the index.
    EXPECT_EQ(CreateIndexStatement(QStringLiteral("T"), QStringLiteral("IX = , + , A , B ,, C")),
              QStringLiteral("CREATE INDEX IX ON T (A,B)"));
    MetaObject table;
    table.Typ = TABLE;
    table.Name = QStringLiteral("T");
    table.IB = QStringLiteral("A=BRQ_LONG");
    // The table's alter text is checked as well: a definition followed by a parenthesis and
    // further statements throws.
    table.Alter = QStringLiteral("+B=BRQ_LONG); DROP TABLE T; --");
    EXPECT_THROW(TableStatements(table, false), EVamo);
}
