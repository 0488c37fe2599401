// Which definition a call runs, and what a report statement may be.
#include "plugins/reporter/ReportDefinition.h"
#include "plugins/reporter/ReportFiles.h"
#include "plugins/reporter/ReportRun.h"
#include "plugins/reporter/ReportSql.h"
#include "plugins/reporter/tests/ReportTestSupport.h"
#include "tests/TestSupport.h"

#include <QFileInfo>

using namespace vamo::report;
using namespace vamo::report::test;

namespace {
// Reduces found paths to bare file names, in the same order, so the expected lists do not depend
// on where the temporary folders lie.
QStringList names(const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths)
        out.append(QFileInfo(p).fileName());
    return out;
}
} // namespace

// Two folders searched in order, followed by an empty entry; the expected lists show results
// sorted by file name, with each name appearing only once.
TEST(Choice, WildcardWithIncludeAndExcludeOverClientProgramAndShippedFolders)
{
    vamo::test::TempDir client, program;
    for (const char* n : {"KKostenstellen Liste.fr4", "KKostenstellen Struktur.fr4"})
        writeFile(client.file(QString::fromUtf8(n)), QStringLiteral("client"));
    // The program folder's "kkostenstellen liste.FR4" differs from the client's copy only in case,
    // and its upper-case extension still counts for the pattern ".fr4".
    for (const char* n : {"kkostenstellen liste.FR4", "KKostenstellen Alt.fr4", "KKostenarten Liste.fr4"})
        writeFile(program.file(QString::fromUtf8(n)), QStringLiteral("program"));
    const QStringList folders{client.path(), program.path(), QString()};
    struct Case {
        const char* pattern;
        const char* include;
        const char* exclude;
        QStringList expected;
    } cases[] = {
        {"KKostenstellen*.fr4", "", "", {"KKostenstellen Alt.fr4", "KKostenstellen Liste.fr4", "KKostenstellen Struktur.fr4"}},
        {"KKostenstellen*.fr4", "*Liste*;*Alt*", "", {"KKostenstellen Alt.fr4", "KKostenstellen Liste.fr4"}},
        {"KKostenstellen*.fr4", "", "*Struktur*,*alt*", {"KKostenstellen Liste.fr4"}},
        {"K*.fr4", "*Liste*", "KKostenarten*", {"KKostenstellen Liste.fr4"}},
        {"KFehlt*.fr4", "", "", {}},
    };
    for (const Case& c : cases) {
        const QStringList found = findReports(QString::fromUtf8(c.pattern), QString::fromUtf8(c.include),
                                              QString::fromUtf8(c.exclude), folders);
        EXPECT_EQ(names(found), c.expected) << c.pattern << " / " << c.include << " / " << c.exclude;
    }
    // The client's copy hides the program's one of the same name (compared without regard to case).
    const QStringList liste = findReports(QStringLiteral("kkostenstellen liste.fr4"), {}, {}, folders);
    ASSERT_EQ(liste.size(), 1);
    EXPECT_TRUE(liste.first().startsWith(client.path()));
}

// Parent steps, absolute paths, backslash folders, ".." and the empty name are all refused, while
// spaces and "*" are allowed; findReports checks the pattern itself and throws before it searches
// /tmp.
TEST(Choice, ReportNamesWithFoldersAreRefused)
{
    for (const char* bad : {"../Mandant.txt", "/etc/passwd", "Reports\\K.fr4", "..", ""})
        EXPECT_FALSE(isSafeReportName(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(isSafeReportName(QStringLiteral("KKostenstellen *.fr4")));
    EXPECT_THROW(findReports(QStringLiteral("../*.txt"), {}, {}, {QStringLiteral("/tmp")}), ReportError);
}

// Not found (KFehlt) and found twice ("K*.fr4" matches both KA and KB) fail alike, each with a
// reply that starts with ModalResult=False followed by Fehler=.
TEST(Choice, MissingOrAmbiguousDefinitionRepliesModalResultFalse)
{
    vamo::test::TempDir dir;
    writeFile(dir.file(QStringLiteral("KA.fr4")), QStringLiteral("[Bericht]\nDaten=MEMSET_1\n[Spalten]\nA=A\n"));
    writeFile(dir.file(QStringLiteral("KB.fr4")), QStringLiteral("[Bericht]\nDaten=MEMSET_1\n[Spalten]\nA=A\n"));
    const QString pdf = dir.file(QStringLiteral("out.pdf"));
    for (const char* name : {"KFehlt.fr4", "K*.fr4"}) {
        const ReportReply r = runReport(params({QStringLiteral("Reportname=") + QString::fromUtf8(name),
                                                QStringLiteral("Reportpfad=") + dir.path(),
                                                QStringLiteral("Ausgabe=Export|") + pdf}),
                                        nullptr);
        EXPECT_FALSE(r.ok) << name;
        EXPECT_TRUE(r.bytes().startsWith("ModalResult=False\r\nFehler=")) << r.bytes().constData();
    }
    // The data set the definition names was not handed over.
    const ReportReply r = runReport(params({QStringLiteral("Reportname=KA.fr4"), QStringLiteral("Reportpfad=") + dir.path(),
                                            QStringLiteral("Ausgabe=Export|") + pdf}),
                                    nullptr);
    // The error names the data set that is missing, and no PDF is begun.
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("MEMSET_1")));
    EXPECT_FALSE(QFile::exists(pdf));
}

// Slot names ignore case; an empty filter becomes 1=1, and an empty order takes the default after
// "|" or, without one, 1; a given filter is put in parentheses, so "a = 1 or b = 2" cannot mix
// with a surrounding and.
TEST(Choice, StatementSlotsAndTheSingleSelectRule)
{
    EXPECT_EQ(fillSqlSlots(QStringLiteral("select * from KST where {FilterSQL} order by {OrderSQL|kstnr}"), {}, {}),
              QStringLiteral("select * from KST where 1=1 order by kstnr"));
    EXPECT_EQ(fillSqlSlots(QStringLiteral("where {filtersql} order by {OrderSQL}"), QStringLiteral("a = 1 or b = 2"),
                           QStringLiteral("kst.bezeich1")),
              QStringLiteral("where (a = 1 or b = 2) order by kst.bezeich1"));
    EXPECT_EQ(fillSqlSlots(QStringLiteral("order by {OrderSQL}"), {}, {}), QStringLiteral("order by 1"));

    // Accepted: leading space and parentheses, a trailing ";", semicolons inside string literals,
    // line and block comments, doubled quotes and a WITH before the select.
    for (const char* good : {"select 1 from rdb$database", " (select 1 from rdb$database);",
                             "select ';' from x -- ; drop\n", "with a as (select 1 x from y) select x from a",
                             "select 'it''s; fine' from x /* ; */"})
        EXPECT_NO_THROW(checkSingleSelect(QString::fromUtf8(good))) << good;
    // Refused: any statement other than a select, a second statement after ";", an unclosed quote
    // and an execute block.
    for (const char* bad : {"delete from kst", "select 1 from x; delete from kst", "update kst set a = 1",
                            "execute procedure p", "select 'open from x", "execute block as begin end"})
        EXPECT_THROW(checkSingleSelect(QString::fromUtf8(bad)), ReportError) << bad;
}

// The procedure name is upper-cased, the parentheses are dropped and the variables keep their
// spelling; empty text gives no preparation rather than an error, and names outside BRQ_VAMO_,
// literal numbers, double quotes, concatenation, a trailing comma and text after the call are all
// refused.
TEST(Choice, PreparationCallsOnlyOurProceduresWithBoundVariables)
{
    const auto p = parsePreparation(QStringLiteral(" brq_vamo_bab_ref(:VAR_listennr, :VAR_Bezeich) "));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->statement(), QStringLiteral("EXECUTE PROCEDURE BRQ_VAMO_BAB_REF :VAR_listennr, :VAR_Bezeich"));
    EXPECT_FALSE(parsePreparation(QString()));
    for (const char* bad : {"DROP_TABLE(:VAR_x)", "BRQ_VAMO_X(:VAR_x); delete from kst", "BRQ_VAMO_X(1)",
                            "RDB$SET_CONTEXT(:VAR_x)", "BRQ_VAMO_X('a)", "BRQ_VAMO_X('a' 'b')",
                            "BRQ_VAMO_X('a'); delete from kst", "BRQ_VAMO_X('a') ; delete from kst where 'x'=('x')",
                            "BRQ_VAMO_X(:VAR_x,)", "BRQ_VAMO_X('a' || :VAR_x)", "BRQ_VAMO_X(:VAR_x 'a')",
                            "BRQ_VAMO_X(\"a\")"})
        EXPECT_THROW(parsePreparation(QString::fromUtf8(bad)), ReportError) << bad;
}

// Quoted constants are bound as parameters of their own, like the variables; a quote inside is doubled.
TEST(Choice, PreparationBindsQuotedConstants)
{
    // A constant gets its number from its 1-based position among the arguments: 'N' is the second
    // argument, so it becomes ARG_2. The comma and parentheses inside the third constant belong to
    // its value.
    const auto p = parsePreparation(QStringLiteral("BRQ_VAMO_BAB_REF(:VAR_LISTENNR, 'N', ' it''s, (x) ',:VAR_von)"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->statement(),
              QStringLiteral("EXECUTE PROCEDURE BRQ_VAMO_BAB_REF :VAR_LISTENNR, :ARG_2, :ARG_3, :VAR_von"));
    // The result holds only names the statement uses: :VAR_von finds the value given as VAR_VON,
    // and VAR_OTHER is left out.
    const QVariantMap bound = p->parameters({{QStringLiteral("VAR_LISTENNR"), QStringLiteral("2")},
                                             {QStringLiteral("VAR_VON"), QStringLiteral("202501")},
                                             {QStringLiteral("VAR_OTHER"), QStringLiteral("x")}});
    EXPECT_EQ(bound, (QVariantMap{{QStringLiteral("VAR_LISTENNR"), QStringLiteral("2")},
                                  {QStringLiteral("ARG_2"), QStringLiteral("N")},
                                  {QStringLiteral("ARG_3"), QStringLiteral(" it's, (x) ")},
                                  {QStringLiteral("VAR_VON"), QStringLiteral("202501")}}));
    // '' binds as an empty string under ARG_1.
    const auto empty = parsePreparation(QStringLiteral("BRQ_VAMO_X('')"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->parameters({}).value(QStringLiteral("ARG_1")), QString());
    // A call without arguments gets no argument list at all.
    EXPECT_EQ(parsePreparation(QStringLiteral("BRQ_VAMO_X()"))->statement(), QStringLiteral("EXECUTE PROCEDURE BRQ_VAMO_X"));
}

// Each fault's message holds a word that locates it. The width cases show that non-numbers, NaN,
// infinity and zero are all refused.
TEST(Choice, DefinitionFaultsAreNamed)
{
    struct Case {
        const char* text;
        const char* fault;
    } cases[] = {
        {"[Spalten]\nA=A\n", "[Bericht]"},
        {"[Bericht]\nDaten=MEMSET_1\n", "keine Spalten"},
        {"[Bericht]\nDaten=Datei\n[Spalten]\nA=A\n", "Datenquelle"},
        {"[Bericht]\n[Spalten]\nA=A\n", "[SQL]"},
        {"[Bericht]\nDaten=MEMSET_1\n[Spalten]\nA=A;breit\n", "Spaltenbreite"},
        {"[Bericht]\nDaten=MEMSET_1\n[Spalten]\nA=A;nan\n", "Spaltenbreite"},
        {"[Bericht]\nDaten=MEMSET_1\n[Spalten]\nA=A;-NaN;rechts\n", "Spaltenbreite"},
        {"[Bericht]\nDaten=MEMSET_1\n[Spalten]\nA=A;inf\n", "Spaltenbreite"},
        {"[Bericht]\nDaten=MEMSET_1\n[Spalten]\nA=A;0\n", "Spaltenbreite"},
        {"[Bericht]\nDaten=MEMSET_1\n[Spalten]\nA=A;10;mitte\n", "Ausrichtung"},
        {"[Bericht]\nDaten=MEMSET_1\n[Gruppe1]\nKopf=x\n[Spalten]\nA=A\n", "kein Feld"},
        {"[Bericht]\nDaten=MEMSET_1\n[Abfrage]\nVON=Von;Monat\n[Spalten]\nA=A\n", "[Abfrage]"},
    };
    for (const Case& c : cases) {
        try {
            parseReportDefinition(QString::fromUtf8(c.text));
            // Reached only when the definition was wrongly accepted.
            ADD_FAILURE() << c.text;
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.fault))) << e.text().toStdString();
        }
    }
}

TEST(Choice, OutputsThatCannotRunAreRefusedWithTheirReason)
{
    vamo::test::TempDir dir;
    writeFile(dir.file(QStringLiteral("KA.fr4")), QStringLiteral("[Bericht]\nDaten=MEMSET_1\n[Spalten]\nA=A\n"));
    // A one-field MEMSET_1 data set, the one KA.fr4 names.
    const QString data = QStringLiteral("MEMSET_1=A=C10") + QString(vamo::codec::win1252Char(0xA6)) +
                         QString(3, vamo::codec::win1252Char(0xFF));
    struct Case {
        QStringList lines;
        const char* reason;
    } cases[] = {
        {{QStringLiteral("Ausgabe=Designer"), QStringLiteral("ShowDesigner=0")}, "Designer"},
        {{QStringLiteral("Ausgabe=Export|") + dir.file(QStringLiteral("a.exe"))}, "Exportformat"},
        {{QStringLiteral("Ausgabe=Export|MAIL~kein adressat")}, "Mail-Adresse"},
        {{QStringLiteral("Ausgabe=Fax")}, "Ausgabe"},
        {{QStringLiteral("Ausgabe=Preview")}, "Vorschau"}, // no screen here
    };
    for (const Case& c : cases) {
        // Each case's lines are appended to the shared name, folder and data lines.
        const ReportReply r = runReport(params(QStringList{QStringLiteral("Reportname=KA.fr4"),
                                                           QStringLiteral("Reportpfad=") + dir.path(), data} +
                                               c.lines),
                                        nullptr);
        EXPECT_FALSE(r.ok) << c.reason;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.reason))) << r.error.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("a.exe"))));
}
