/*
 * Runs the reorganisation against a real temporary database: metadata files are written into a
 * temporary folder, Check compares them with the live structure and plans statements, RunTodo
 * executes them, and a second check must find nothing left. The fixture points the global
 * BasisDefs database at the temporary database in SetUp and clears it in TearDown, so that
 * connection counts as the program's own. The tests cover building from nothing, the text form of
 * the live metadata, writing the live structure back out, an upgrade that keeps data, domain
 * changes, failing statements, other attachments, user rights, a function hiding a built-in, and
 * DeleteAll.
 */
#include "admin/reorg/LiveMetadata.h"
#include "admin/reorg/MetaFileReader.h"
#include "admin/reorg/StructureCompare.h"
#include "admin/tests/reorg/QStringPrint.h"
#include "admin/tests/reorg/ReorgFixture.h"
#include "framework/core/BasisDefs.h"

#include <gtest/gtest.h>

using namespace vamo::reorg;
using vamo::test::ReorgRun;
using vamo::test::TempDatabase;
using vamo::test::TempDir;
using vamo::test::writeMeta;

namespace {

// The domains the tables below refer to by name. Each statement ends with a "--" separator line,
// as in all metadata texts here.
const char* const domainsMeta = R"(CREATE DOMAIN BRQ_LONG AS INTEGER;
--
CREATE DOMAIN BRQ_SHORT AS SMALLINT;
--
CREATE DOMAIN BRQ_FLOAT AS DOUBLE PRECISION;
--
CREATE DOMAIN BRQ_DATE AS DATE;
--
CREATE DOMAIN BRQ_CHAR11 AS VARCHAR(11);
--
CREATE DOMAIN BRQ_CHAR20 AS VARCHAR(20);
--
CREATE DOMAIN BRQ_CHAR24 AS VARCHAR(24);
--
CREATE DOMAIN BRQ_CHAR25 AS VARCHAR(25);
--
CREATE DOMAIN BRQ_CHAR40 AS VARCHAR(40);
--
CREATE DOMAIN BRQ_BETRAG AS NUMERIC(15,2) DEFAULT 0 NOT NULL;
--
CREATE DOMAIN BRQ_MEMO AS BLOB SUB_TYPE 1 SEGMENT SIZE 80;
--
)";

// Version 1 of a small client structure: every object kind but functions.
const char* const kundeMeta = R"(CREATE GENERATOR GEN_KUNDE;
--
CREATE EXCEPTION E_KUNDE 'Kunde fehlt: „Größe“';
--
CREATE PROCEDURE P_NAME (ID BRQ_LONG)
RETURNS (NAME BRQ_CHAR20)
AS
BEGIN
  /* the name of one customer */
  SELECT NAME FROM KUNDE WHERE ID = :ID INTO :NAME;
  IF (NAME IS NULL) THEN EXCEPTION E_KUNDE;
  SUSPEND;
END
--
CREATE TRIGGER KUNDE_BI FOR KUNDE
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_KUNDE, 1);
END
--
CREATE TRIGGER KUNDE_BU FOR KUNDE
ACTIVE BEFORE UPDATE POSITION 1
AS
BEGIN
  NEW.NAME = UPPER(NEW.NAME);
END
--
CREATE VIEW V_KUNDE (ID, NAME) AS
SELECT ID, NAME FROM KUNDE
--
[KUNDE.FELDER]
ID=BRQ_LONG NOT NULL
NAME=BRQ_CHAR20
BETRAG=BRQ_BETRAG
PREIS=NUMERIC(9,3)
ANLAGE=BRQ_DATE
TEXT=BRQ_MEMO
KURZ=CHAR(3)
VOLL=COMPUTED BY (NAME || '-' || KURZ)
--
[KUNDE.INDIZES]
KUNDE_ID=*,+,ID
KUNDE_NAME=,-,NAME,KURZ
--
)";

// Version 2: NAME widened (with a dependent trigger, procedure, index and view), a new column, and a new
// procedure P_A that calls another new procedure P_B.
QString kundeMetaV2()
{
    // Widens NAME from 20 to 40 characters and inserts the new column ORT right after it, leaving
    // every other line of version 1 as it is.
    QString text = QString::fromUtf8(kundeMeta);
    text.replace(QStringLiteral("NAME=BRQ_CHAR20"), QStringLiteral("NAME=BRQ_CHAR40\nORT=BRQ_CHAR20"));
    // P_A's body calls P_B. The plan below expects both to be created at level 10 and P_A to be
    // altered (*) at level 12, once P_B exists.
    text += QStringLiteral(R"(CREATE PROCEDURE P_A (X BRQ_LONG)
RETURNS (Y BRQ_LONG)
AS
BEGIN
  EXECUTE PROCEDURE P_B :X RETURNING_VALUES :Y;
  Y = Y + 1;
END
--
CREATE PROCEDURE P_B (X BRQ_LONG)
RETURNS (Y BRQ_LONG)
AS
BEGIN
  Y = X * 2;
END
--
)");
    return text;
}

class ReorgLive : public ::testing::Test {
protected:
    // The fixture's connection stands for the program's main connection, which the attachment check ignores.
    void SetUp() override { BasisDefs().Database = &t.db(); }
    // The pointer is cleared because t is destroyed after TearDown, and a later test must not find
    // a dangling database pointer.
    void TearDown() override { BasisDefs().Database = nullptr; }
    // The database under test; each test starts from a new, empty file.
    TempDatabase t;
    TempDir dir;
    // The path of a subfolder of the temporary folder, so a test can keep a second structure (e.g.
    // "v2") beside the first.
    QString meta(const QString& sub = QStringLiteral("meta")) const { return QDir(dir.path()).filePath(sub); }

    // Check and RunTodo; returns the failures and expects a correction to be possible.
    int apply(const QString& folder)
    {
        ReorgRun run(t.path(), folder);
        EXPECT_TRUE(run.reorg->Check()) << run.all().toStdString();
        // RunTodo returns the number of statements that failed; a single bad trigger yields 1 in
        // the failing-statement test.
        const int failed = run.reorg->RunTodo();
        EXPECT_EQ(failed, 0) << run.all().toStdString();
        return failed;
    }
    void expectNoDifferences(const QString& database, const QString& folder)
    {
        ReorgRun run(database, folder);
        EXPECT_TRUE(run.reorg->Check()) << run.all().toStdString();
        EXPECT_TRUE(run.reorg->todo().isEmpty()) << run.all().toStdString();
        EXPECT_TRUE(run.noChanges()) << run.all().toStdString();
    }
};

TEST_F(ReorgLive, EmptyDatabaseReachesTheMetadataAndASecondCheckFindsNothing)
{
    writeMeta(meta(), QStringLiteral("01domains.meta"), QString::fromUtf8(domainsMeta));
    writeMeta(meta(), QStringLiteral("02kunde.meta"), QString::fromUtf8(kundeMeta));
    apply(meta());
    expectNoDifferences(t.path(), meta());

    // The objects work: the trigger numbers, the computed column, the procedure and the view read the row.
    t.db().ExecuteImmediate(QStringLiteral("INSERT INTO KUNDE (NAME, KURZ) VALUES ('Müller', 'abc')"));
    const QVariantList row = t.db().SelectRow(
        QStringLiteral("SELECT K.ID, K.VOLL, K.BETRAG, (SELECT NAME FROM P_NAME(K.ID)), (SELECT COUNT(*) FROM "
                       "V_KUNDE) FROM KUNDE K"));
    // The generator starts at 0 and GEN_ID(GEN_KUNDE, 1) adds one, so the first row gets ID 1.
    EXPECT_EQ(row.value(0).toInt(), 1);
    // VOLL is computed as NAME || '-' || KURZ, giving 'Müller' + '-' + 'abc'.
    EXPECT_EQ(row.value(1).toString(), QStringLiteral("Müller-abc"));
    // BETRAG was not inserted; the domain BRQ_BETRAG supplies DEFAULT 0.
    EXPECT_EQ(row.value(2).toDouble(), 0.0);
    // KUNDE_BU only upper-cases on update, so the inserted name comes back unchanged.
    EXPECT_EQ(row.value(3).toString(), QStringLiteral("Müller"));
    EXPECT_EQ(row.value(4).toInt(), 1);
}

TEST_F(ReorgLive, LiveTextsHaveTheMetadataForm)
{
    writeMeta(meta(), QStringLiteral("01domains.meta"), QString::fromUtf8(domainsMeta));
    writeMeta(meta(), QStringLiteral("02kunde.meta"), QString::fromUtf8(kundeMeta));
    apply(meta());
    MetaCatalog live;
    ReadLiveMetadata(t.db(), live);
    ASSERT_NE(live.find(kind::Table, QStringLiteral("KUNDE")), nullptr);
    // Columns come back in file order, one "NAME=type" line each, joined with CRLF and without a
    // trailing separator.
    EXPECT_EQ(live.find(kind::Table, QStringLiteral("KUNDE"))->IB,
              QStringLiteral("ID=BRQ_LONG NOT NULL\r\nNAME=BRQ_CHAR20\r\nBETRAG=BRQ_BETRAG\r\nPREIS=NUMERIC(9,3)\r\n"
                             "ANLAGE=BRQ_DATE\r\nTEXT=BRQ_MEMO\r\nKURZ=CHAR(3)\r\nVOLL=COMPUTED BY (NAME || '-' || KURZ)"));
    EXPECT_EQ(live.find(kind::Table, QStringLiteral("V_KUNDE")), nullptr) << "a view is no table";
    ASSERT_NE(live.find(kind::View, QStringLiteral("V_KUNDE")), nullptr);
    // Only the start is compared; the view's body follows the header.
    EXPECT_TRUE(live.find(kind::View, QStringLiteral("V_KUNDE"))->IB.startsWith(
        QStringLiteral("CREATE VIEW V_KUNDE (ID, NAME) AS ")));
    EXPECT_EQ(live.find(kind::Domain, QStringLiteral("BRQ_BETRAG"))->IB,
              QStringLiteral("CREATE DOMAIN BRQ_BETRAG AS NUMERIC(15,2) DEFAULT 0 NOT NULL;"));
    // The file declares BRQ_DATE as DATE, but the live text this test expects is TIMESTAMP.
    EXPECT_EQ(live.find(kind::Domain, QStringLiteral("BRQ_DATE"))->IB,
              QStringLiteral("CREATE DOMAIN BRQ_DATE AS TIMESTAMP;"));
    // Indices read back in the same "name=flags,columns" form as the [KUNDE.INDIZES] section.
    EXPECT_EQ(live.find(kind::Index, QStringLiteral("KUNDE_NAME"))->IB, QStringLiteral("KUNDE_NAME=,-,NAME,KURZ"));
    // Tablename holds the table an index belongs to.
    EXPECT_EQ(live.find(kind::Index, QStringLiteral("KUNDE_ID"))->Tablename, QStringLiteral("KUNDE"));
    EXPECT_EQ(live.find(kind::Exception, QStringLiteral("E_KUNDE"))->IB,
              QStringLiteral("CREATE EXCEPTION E_KUNDE 'Kunde fehlt: „Größe“';"));
    EXPECT_EQ(live.find(kind::Generator, QStringLiteral("GEN_KUNDE"))->IB,
              QStringLiteral("CREATE GENERATOR GEN_KUNDE;"));
    const MetaObject* proc = live.find(kind::Procedure, QStringLiteral("P_NAME"));
    ASSERT_NE(proc, nullptr);
    // A live procedure is written as ALTER PROCEDURE, with the parameters and the return list each
    // on their own line.
    EXPECT_TRUE(proc->IB.startsWith(
        QStringLiteral("ALTER PROCEDURE P_NAME \n (ID BRQ_LONG)\nRETURNS \n (NAME BRQ_CHAR20)\nas\nBEGIN")))
        << proc->IB.toStdString();
    // Alter holds the same header with an empty body that only exits.
    EXPECT_EQ(proc->Alter,
              QStringLiteral("ALTER PROCEDURE P_NAME \n (ID BRQ_LONG)\nRETURNS \n (NAME BRQ_CHAR20)\nas\nBEGIN EXIT; END"));
    const MetaObject* trigger = live.find(kind::Trigger, QStringLiteral("KUNDE_BI"));
    ASSERT_NE(trigger, nullptr);
    // A live trigger's header lines end in CRLF.
    EXPECT_TRUE(trigger->IB.startsWith(
        QStringLiteral("CREATE TRIGGER KUNDE_BI FOR KUNDE \r\nACTIVE BEFORE INSERT POSITION 0\r\n")))
        << trigger->IB.toStdString();
}

TEST_F(ReorgLive, LiveStructureWrittenBackBuildsAnEqualDatabase)
{
    writeMeta(meta(), QStringLiteral("01domains.meta"), QString::fromUtf8(domainsMeta));
    writeMeta(meta(), QStringLiteral("02kunde.meta"), QString::fromUtf8(kundeMeta));
    apply(meta());

    // A check without metadata files holds the live structure only.
    ReorgRun read(t.path(), meta());
    read.reorg->MetaFiles.clear();
    ASSERT_TRUE(read.reorg->Check());
    const QString back = QDir(dir.path()).filePath(QStringLiteral("back"));
    QDir().mkpath(back);
    // Writes everything the check holds, here only the live structure, into one file in a separate
    // folder.
    read.reorg->WriteMetaFile(QDir(back).filePath(QStringLiteral("alles.meta")));

    TempDatabase fresh;
    // Closed so that its connection is not counted as another user, which would make Check fail
    // (see the test on other users).
    fresh.db().Close();
    {
        ReorgRun run(fresh.path(), back);
        ASSERT_TRUE(run.reorg->Check());
        EXPECT_EQ(run.reorg->RunTodo(), 0) << run.all().toStdString();
    }
    // Compared against both the written-back file and the original files: both must describe the
    // same structure.
    expectNoDifferences(fresh.path(), back);
    expectNoDifferences(fresh.path(), meta());
}

TEST_F(ReorgLive, UpgradeKeepsTheDataAndRebuildsWhatDependsOnAWidenedColumn)
{
    writeMeta(meta(), QStringLiteral("01domains.meta"), QString::fromUtf8(domainsMeta));
    writeMeta(meta(), QStringLiteral("02kunde.meta"), QString::fromUtf8(kundeMeta));
    apply(meta());
    // The first row fills every column; the second relies on the defaults.
    t.db().ExecuteImmediate(QStringLiteral(
        "INSERT INTO KUNDE (NAME, KURZ, BETRAG, PREIS, ANLAGE) VALUES ('Meier', 'x', 12.5, 1.125, '1.2.2024')"));
    t.db().ExecuteImmediate(QStringLiteral("INSERT INTO KUNDE (NAME, KURZ) VALUES ('Schulz', 'y')"));

    const QString v2 = meta(QStringLiteral("v2"));
    writeMeta(v2, QStringLiteral("01domains.meta"), QString::fromUtf8(domainsMeta));
    writeMeta(v2, QStringLiteral("02kunde.meta"), kundeMetaV2());
    {
    ReorgRun run(t.path(), v2);
    ASSERT_TRUE(run.reorg->Check());
    QStringList planned;
    // Each entry is formatted as "level kind action name", where the action is - drop, + create, *
    // alter.
    for (const TodoEntry& e : run.reorg->todo().ordered())
        planned << QStringLiteral("%1 %2 %3 %4").arg(e.Level).arg(e.Typ, e.Art, e.Name);
    // Everything depending on NAME (trigger KUNDE_BU, procedure P_NAME, view, index KUNDE_NAME) is
    // dropped at levels 0–3, before the table is altered at 9, and recreated at 11–14. Only
    // membership is checked; the levels carry the order.
    for (const char* expected : {"0 TRIGGER - KUNDE_BU", "1 PROCEDURE - P_NAME", "2 VIEW - V_KUNDE",
                                 "3 INDEX - KUNDE_NAME", "9 TABLE * KUNDE", "10 PROCEDURE + P_A",
                                 "10 PROCEDURE + P_B", "11 VIEW + V_KUNDE", "12 PROCEDURE + P_NAME",
                                 "12 PROCEDURE * P_A", "13 TRIGGER + KUNDE_BU", "14 INDEX + KUNDE_NAME"})
        EXPECT_TRUE(planned.contains(QString::fromLatin1(expected))) << expected << "\n"
                                                                     << planned.join('\n').toStdString();
    EXPECT_EQ(run.reorg->RunTodo(), 0) << run.all().toStdString();
    }
    expectNoDifferences(t.path(), v2);

    // COUNT 2 shows no row was lost. MAX(NAME) is 'Schulz', which sorts after 'Meier'. SUM(BETRAG)
    // is 12.5 + 0 from the default.
    const QVariantList row = t.db().SelectRow(QStringLiteral(
        "SELECT COUNT(*), MAX(NAME), SUM(BETRAG), MAX(PREIS), MAX(ANLAGE) FROM KUNDE"));
    EXPECT_EQ(row.value(0).toInt(), 2);
    EXPECT_EQ(row.value(1).toString(), QStringLiteral("Schulz"));
    EXPECT_DOUBLE_EQ(row.value(2).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(row.value(3).toDouble(), 1.125);
    // The string '1.2.2024' was read as day.month.year, giving 1 February 2024.
    EXPECT_EQ(row.value(4).toDateTime().date(), QDate(2024, 2, 1));
    // The wider column takes a long name, the rebuilt trigger still upper-cases, the new procedures call each other.
    t.db().ExecuteImmediate(QStringLiteral("UPDATE KUNDE SET NAME = 'eine sehr lange bezeichnung', ORT = 'Ulm' "
                                           "WHERE KURZ = 'x'"));
    // ID 1 is the 'Meier' row with KURZ 'x'; the rebuilt KUNDE_BU upper-cased the name on update.
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("SELECT NAME FROM V_KUNDE WHERE ID = 1")).value(0).toString(),
              QStringLiteral("EINE SEHR LANGE BEZEICHNUNG"));
    // P_B doubles 20 to 40, and P_A adds one: 41.
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("EXECUTE PROCEDURE P_A 20")).value(0).toInt(), 41);
}

TEST_F(ReorgLive, AllowedDomainChangesRunOnTheServerAndOthersAreOnlyReported)
{
    writeMeta(meta(), QStringLiteral("01domains.meta"), QString::fromUtf8(domainsMeta));
    // Each column's starting domain; the second structure below gives each one a new domain.
    writeMeta(meta(), QStringLiteral("02t.meta"), QStringLiteral("[T.FELDER]\nID=BRQ_LONG\nC1=BRQ_CHAR20\nC2=BRQ_FLOAT\n"
                                                              "C3=BRQ_LONG\nC4=BRQ_SHORT\nC5=BRQ_LONG\nC6=BRQ_SHORT\n"
                                                              "C7=BRQ_SHORT\nC8=BRQ_DATE\nR1=BRQ_CHAR40\nR2=BRQ_DATE\n"
                                                              "R3=BRQ_FLOAT\n--\n"));
    apply(meta());
    // One row, so the test can see how each value survives its conversion.
    t.db().ExecuteImmediate(QStringLiteral("INSERT INTO T VALUES (1, 'abc', 1.5, 123456789, 12, 7, 3, 4, "
                                           "'24.12.2023 10:11:12', 'x', '1.1.2000', 2.5)"));

    struct Case {
        const char* column;
        const char* target;
        bool allowed;
    };
    // Each column, its target domain, and whether the test expects the change to be carried out on
    // the server or only reported.
    const Case cases[] = {
        {"C1", "BRQ_CHAR40", true}, {"C2", "BRQ_CHAR24", true}, {"C3", "BRQ_CHAR11", true},
        {"C4", "BRQ_CHAR11", true}, {"C5", "BRQ_FLOAT", true},  {"C6", "BRQ_LONG", true},
        {"C7", "BRQ_FLOAT", true},  {"C8", "BRQ_CHAR25", true}, {"R1", "BRQ_CHAR20", false},
        {"R2", "BRQ_CHAR20", false}, {"R3", "BRQ_LONG", false},
    };
    // ID keeps its domain; every case column gets its target domain.
    QString fields = QStringLiteral("[T.FELDER]\nID=BRQ_LONG\n");
    for (const Case& c : cases)
        fields += QStringLiteral("%1=%2\n").arg(QLatin1String(c.column), QLatin1String(c.target));
    const QString v2 = meta(QStringLiteral("v2"));
    writeMeta(v2, QStringLiteral("01domains.meta"), QString::fromUtf8(domainsMeta));
    writeMeta(v2, QStringLiteral("02t.meta"), fields + QStringLiteral("--\n"));
    ReorgRun run(t.path(), v2);
    ASSERT_TRUE(run.reorg->Check());
    // A refused change is not a failed statement, so the count stays 0.
    EXPECT_EQ(run.reorg->RunTodo(), 0) << run.all().toStdString();

    MetaCatalog live;
    ReadTables(t.db(), live);
    const QString columns = live.find(kind::Table, QStringLiteral("T"))->IB;
    for (const Case& c : cases) {
        const QString expected = QStringLiteral("%1=%2").arg(QLatin1String(c.column), QLatin1String(c.target));
        // A column shows its target domain only if the change was applied.
        EXPECT_EQ(columns.split(QStringLiteral("\r\n")).contains(expected), c.allowed) << c.column << " " << c.target;
    }
    const QStringList check = run.lines(1);
    EXPECT_TRUE(std::any_of(check.begin(), check.end(), [](const QString& l) {
        // The level-1 report names R1 and ends with its unchanged domain BRQ_CHAR40 followed by
        // two asterisks.
        return l.contains(QLatin1String("R1")) && l.endsWith(QLatin1String("BRQ_CHAR40  **"));
    })) << run.all().toStdString();
    const QVariantList row = t.db().SelectRow(QStringLiteral("SELECT C1, C3, C5, C6, R1 FROM T"));
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("abc"));
    // The integer 123456789 became the text "123456789"; the integer 7 became the float 7.0; the
    // short 3 stays 3 as a long; R1 keeps 'x'.
    EXPECT_EQ(row.value(1).toString(), QStringLiteral("123456789"));
    EXPECT_DOUBLE_EQ(row.value(2).toDouble(), 7.0);
    EXPECT_EQ(row.value(3).toInt(), 3);
    EXPECT_EQ(row.value(4).toString(), QStringLiteral("x"));
}

TEST_F(ReorgLive, FailingStatementsAreCountedAndProtocolledWithObjectAndServerText)
{
    writeMeta(meta(), QStringLiteral("01domains.meta"), QString::fromUtf8(domainsMeta));
    // The trigger assigns a column that T does not have, so creating it must fail on the server.
    writeMeta(meta(), QStringLiteral("02t.meta"), QStringLiteral("[T.FELDER]\nID=BRQ_LONG\n--\n"
                                                              "CREATE TRIGGER T_BI FOR T\nACTIVE BEFORE INSERT POSITION 0\n"
                                                              "AS\nBEGIN\n  NEW.GIBTSNICHT = 1;\nEND\n--\n"));
    ReorgRun run(t.path(), meta());
    ASSERT_TRUE(run.reorg->Check());
    // Only the trigger fails, counted once; the table's statement succeeds.
    EXPECT_EQ(run.reorg->RunTodo(), 1);
    const QString errors = run.lines(10).join(QLatin1Char('\n'));
    EXPECT_TRUE(errors.contains(QLatin1String("Create Trigger T_BI"))) << errors.toStdString();
    // The protocol names the object, the metadata file with a line number, and the server's text
    // about the unknown column.
    EXPECT_TRUE(errors.contains(QLatin1String("Fehler-Quelle: 02t.meta/Zeile:"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QLatin1String("GIBTSNICHT"))) << errors.toStdString();
    // The table was still created.
    EXPECT_NO_THROW(t.db().SelectRow(QStringLiteral("SELECT COUNT(*) FROM T")));
}

TEST_F(ReorgLive, OtherUsersBlockTheCorrectionButNotTheMainConnection)
{
    writeMeta(meta(), QStringLiteral("01domains.meta"), QString::fromUtf8(domainsMeta));
    {
        TsDatabase other;
        // A second connection to the same file counts as one other user.
        other.Open(t.path(), vamo::test::embeddedParams());
        ReorgRun run(t.path(), meta());
        // Check refuses the correction and reports the count at level 10.
        EXPECT_FALSE(run.reorg->Check());
        EXPECT_TRUE(run.lines(10).contains(QStringLiteral("ACHTUNG: 1 weitere(r) Benutzer in der Datenbank")))
            << run.all().toStdString();
        EXPECT_FALSE(run.reorg->todo().isEmpty()) << "the check still compares";
    }
    // The program's main connection is not counted.
    ReorgRun run(t.path(), meta());
    EXPECT_TRUE(run.reorg->Check()) << run.all().toStdString();
}

// A user who is neither SYSDBA nor the owner sees only the own attachments: the correction is refused, saying why.
TEST_F(ReorgLive, OnlySysdbaOrTheOwnerMayCorrect)
{
    writeMeta(meta(), QStringLiteral("01domains.meta"), QString::fromUtf8(domainsMeta));
    ReorgRun run(t.path(), meta());
    // Only DBUser changes. The message shows the name upper-cased.
    run.reorg->DBUser = QStringLiteral("anna");
    EXPECT_FALSE(run.reorg->Check());
    EXPECT_TRUE(run.lines(10).join(u'\n').contains(QStringLiteral("Der Benutzer ANNA sieht die Anmeldungen")))
        << run.all().toStdString();
    EXPECT_FALSE(run.reorg->SeesAllAttachments());
}

// An earlier structure declared the library's remainder as mod, hiding the engine's MOD. The next structure
// declares it as IntMod: the reorganisation drops mod, rebuilds what used it (now calling the built-in) and leaves a
// function that hides nothing alone, though no file declares it any more.
TEST_F(ReorgLive, AFunctionHidingABuiltinOneIsDroppedAndItsUsersCallTheBuiltin)
{
    // %1 is the function name and %2 the entry point in the library brq_udf; each declaration
    // takes two integers and returns one.
    const QString declare = QStringLiteral("DECLARE EXTERNAL FUNCTION %1\nINTEGER NULL, INTEGER NULL\n"
                                           "RETURNS INTEGER FREE_IT\nENTRY_POINT '%2' MODULE_NAME 'brq_udf';\n--\n");
    const QString users = QStringLiteral(R"(CREATE VIEW V_REST (ID, R) AS
SELECT ID, MOD(ID, 100) FROM KUNDE
--
CREATE PROCEDURE P_REST (X BRQ_LONG, Y BRQ_LONG)
RETURNS (R BRQ_LONG)
AS
BEGIN
  R = MOD(X, Y);
  SUSPEND;
END
--
)");
    writeMeta(meta(), QStringLiteral("01domains.meta"), QString::fromUtf8(domainsMeta));
    writeMeta(meta(), QStringLiteral("02kunde.meta"), QString::fromUtf8(kundeMeta));
    // The first structure declares mod and div.
    writeMeta(meta(), QStringLiteral("03funktionen.meta"),
              declare.arg(QStringLiteral("mod"), QStringLiteral("fn_mod")) +
                  declare.arg(QStringLiteral("div"), QStringLiteral("fn_div")));
    writeMeta(meta(), QStringLiteral("04rest.meta"), users);
    apply(meta());
    // The library's mod answers a zero divisor with NULL.
    EXPECT_TRUE(t.db().SelectRow(QStringLiteral("SELECT R FROM P_REST(7, 0)")).value(0).isNull());

    const QString v2 = meta(QStringLiteral("v2"));
    writeMeta(v2, QStringLiteral("01domains.meta"), QString::fromUtf8(domainsMeta));
    writeMeta(v2, QStringLiteral("02kunde.meta"), QString::fromUtf8(kundeMeta));
    // The second structure declares only IntMod, on the same entry point fn_mod; div is no longer
    // declared.
    writeMeta(v2, QStringLiteral("03funktionen.meta"), declare.arg(QStringLiteral("IntMod"), QStringLiteral("fn_mod")));
    // The view is rewritten in the same structure (as the shipped ones are): a view column's use of a function is
    // not among the dependencies the server reports, so an unchanged view would keep the old function in use.
    QString usersV2 = users;
    usersV2.replace(QStringLiteral("SELECT ID, MOD(ID, 100) FROM KUNDE"), QStringLiteral("SELECT ID, MOD(ID, 100) + 0 FROM KUNDE"));
    writeMeta(v2, QStringLiteral("04rest.meta"), usersV2);
    {
        ReorgRun run(t.path(), v2);
        ASSERT_TRUE(run.reorg->Check());
        QStringList planned;
        for (const TodoEntry& e : run.reorg->todo().ordered())
            planned << QStringLiteral("%1 %2 %3 %4").arg(e.Level).arg(e.Typ, e.Art, e.Name);
        // MOD's users P_REST and V_REST are dropped (levels 1–2), MOD is dropped (4), INTMOD is
        // created (8), and the users are rebuilt (11–12).
        for (const char* expected : {"1 PROCEDURE - P_REST", "2 VIEW - V_REST", "4 FUNCTION - MOD",
                                     "8 FUNCTION + INTMOD", "11 VIEW + V_REST", "12 PROCEDURE + P_REST"})
            EXPECT_TRUE(planned.contains(QString::fromLatin1(expected))) << expected << "\n"
                                                                         << planned.join('\n').toStdString();
        // MOD is not recreated.
        EXPECT_FALSE(planned.contains(QStringLiteral("8 FUNCTION + MOD")));
        // DIV, which hides nothing, gets no entry at all.
        EXPECT_FALSE(planned.join('\n').contains(QStringLiteral(" DIV"))) << planned.join('\n').toStdString();
        EXPECT_EQ(run.reorg->RunTodo(), 0) << run.all().toStdString();
    }
    expectNoDifferences(t.path(), v2);

    // DIV remains beside INTMOD, listed in sorted order.
    EXPECT_EQ(t.db()
                  .SelectRow(QStringLiteral("SELECT LIST(TRIM(RDB$FUNCTION_NAME)) FROM (SELECT RDB$FUNCTION_NAME "
                                            "FROM RDB$FUNCTIONS WHERE RDB$MODULE_NAME = 'brq_udf' ORDER BY 1)"))
                  .value(0)
                  .toString(),
              QStringLiteral("DIV,INTMOD"));
    t.db().ExecuteImmediate(QStringLiteral("INSERT INTO KUNDE (ID, NAME, KURZ) VALUES (4711, 'Meier', 'x')"));
    // 4711 MOD 100 = 11.
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("SELECT R FROM V_REST WHERE ID = 4711")).value(0).toInt(), 11);
    // The engine's MOD keeps the dividend's sign: -7 MOD 2 = -1.
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("SELECT R FROM P_REST(-7, 2)")).value(0).toInt(), -1);
    // The library function still answers a zero divisor with NULL.
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("SELECT IntMod(7, 0) FROM RDB$DATABASE")).value(0).isNull(), true);
    // The engine's MOD refuses a zero divisor: the procedure calls the built-in now.
    EXPECT_THROW(t.db().SelectRow(QStringLiteral("SELECT R FROM P_REST(7, 0)")), std::exception);
}

TEST_F(ReorgLive, DeleteAllRemovesTriggersProceduresAndIndices)
{
    writeMeta(meta(), QStringLiteral("01domains.meta"), QString::fromUtf8(domainsMeta));
    writeMeta(meta(), QStringLiteral("02kunde.meta"), QString::fromUtf8(kundeMeta));
    apply(meta());
    ReorgRun run(t.path(), meta());
    // With no metadata files, the check holds only the live structure.
    run.reorg->MetaFiles.clear();
    ASSERT_TRUE(run.reorg->Check());
    run.reorg->DeleteAll(true, true, true, true);
    // None of the drop statements may fail.
    EXPECT_EQ(run.reorg->FailedStatements(), 0) << run.all().toStdString();
    MetaCatalog live;
    ReadLiveMetadata(t.db(), live);
    // No row of a dropped kind may remain in the live catalog.
    for (const MetaObject& row : live.rows())
        EXPECT_TRUE(row.Typ != kind::Trigger && row.Typ != kind::Procedure && row.Typ != kind::Index)
            << row.Typ.toStdString() << " " << row.Name.toStdString();
}

} // namespace
