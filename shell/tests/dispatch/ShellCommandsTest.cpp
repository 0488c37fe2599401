/*
 * Checks five helpers. httpUrl, mailtoUrl and telUrl turn a start text into an optional URL, and
 * splitArguments cuts an argument text into words. shellRequestOf takes a parsed command whose
 * fields are operation, file, arguments and folder, and fills in placeholder values.
 * planShellExecute then resolves that request against a ShellEnvironment into a ShellPlan that
 * starts a program, opens a document or fails with a shellcode.
 */
#include "shell/dispatch/ShellCommands.h"

#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

struct UrlCase {
    const char* start;
    const char* expected; // empty: nothing is opened
};

class HttpUrlTable : public ::testing::TestWithParam<UrlCase> {};
TEST_P(HttpUrlTable, OnlyHttpAndHttps)
{
    const auto url = httpUrl(QString::fromUtf8(GetParam().start));
    const QString expected = QString::fromUtf8(GetParam().expected);
    if (expected.isEmpty())
        EXPECT_FALSE(url.has_value()) << GetParam().start;
    else
        EXPECT_EQ(url.value_or(QUrl()).toString(), expected);
}
INSTANTIATE_TEST_SUITE_P(Table, HttpUrlTable,
                         ::testing::Values(UrlCase{"www.example.com", "http://www.example.com"},
                                           UrlCase{"HTTP://www.example.com/a?b=1", "http://www.example.com/a?b=1"},
                                           UrlCase{"https://example.com", "https://example.com"},
                                           UrlCase{"  example.com ", "http://example.com"},
                                           UrlCase{"", ""},
                                           UrlCase{"http://", ""},
                                           UrlCase{"file:///etc/passwd", "http://file///etc/passwd"},
                                           UrlCase{"javascript:alert(1)", ""}));

// mailto: goes in front of whatever text is given, even an empty one or an http URL.
class MailtoUrlTable : public ::testing::TestWithParam<UrlCase> {};
TEST_P(MailtoUrlTable, AlwaysMailto)
{
    const auto url = mailtoUrl(QString::fromUtf8(GetParam().start));
    const QString expected = QString::fromUtf8(GetParam().expected);
    if (expected.isEmpty())
        EXPECT_FALSE(url.has_value()) << GetParam().start;
    else
        EXPECT_EQ(url.value_or(QUrl()).toString(), expected);
}
INSTANTIATE_TEST_SUITE_P(Table, MailtoUrlTable,
                         ::testing::Values(UrlCase{"info@example.com", "mailto:info@example.com"},
                                           UrlCase{"a@b.de?subject=Hallo", "mailto:a@b.de?subject=Hallo"},
                                           UrlCase{"http://example.com", "mailto:http://example.com"},
                                           UrlCase{"", "mailto:"}));

class TelUrlTable : public ::testing::TestWithParam<UrlCase> {};
TEST_P(TelUrlTable, AlwaysTel)
{
    const auto url = telUrl(QString::fromUtf8(GetParam().start));
    const QString expected = QString::fromUtf8(GetParam().expected);
    if (expected.isEmpty())
        EXPECT_FALSE(url.has_value()) << GetParam().start;
    else
        EXPECT_EQ(url.value_or(QUrl()).toString(), expected);
}
// Blanks are dropped while +, parentheses, hyphen and slash are kept; empty or blank-only text,
// and text with letters, colon or semicolon, gives no URL.
INSTANTIATE_TEST_SUITE_P(Table, TelUrlTable,
                         ::testing::Values(UrlCase{"+49 (0)30 123-456", "tel:+49(0)30123-456"},
                                           UrlCase{"0815/4711", "tel:0815/4711"}, UrlCase{"", ""},
                                           UrlCase{"  ", ""}, UrlCase{"http://x", ""}, UrlCase{"123;rm", ""}));

struct ArgumentCase {
    const char* text;
    QStringList arguments;
};
class SplitArgumentsTable : public ::testing::TestWithParam<ArgumentCase> {};
TEST_P(SplitArgumentsTable, BlanksSeparateQuotesGroup)
{
    EXPECT_EQ(splitArguments(QString::fromUtf8(GetParam().text)), GetParam().arguments) << GetParam().text;
}
// A quoted part joins the letters around it into one word, and a pair of empty quotes is one empty
// argument. A doubled quote inside quotes is a literal quote, shell characters are ordinary
// letters, and an unclosed quote runs to the end.
INSTANTIATE_TEST_SUITE_P(Table, SplitArgumentsTable,
                         ::testing::Values(ArgumentCase{"", {}}, ArgumentCase{"   ", {}},
                                           ArgumentCase{"a b  c", {"a", "b", "c"}},
                                           ArgumentCase{"\"a b\" c", {"a b", "c"}},
                                           ArgumentCase{"x\"a b\"y", {"xa by"}},
                                           ArgumentCase{"\"\"", {""}},
                                           ArgumentCase{"\"say \"\"hi\"\"\"", {"say \"hi\""}},
                                           ArgumentCase{"a;b|c&d", {"a;b|c&d"}},
                                           ArgumentCase{"-x \"unclosed rest", {"-x", "unclosed rest"}}));

// Values holding blanks, double quotes and shell characters, so the tests can show that a
// substituted value is not split again.
PlaceholderValues valuesWithBlanks()
{
    PlaceholderValues v;
    v.dbUncPfad = QStringLiteral("/srv/my db/\"m1\".fdb");
    v.exePath = QStringLiteral("/opt/va mo/");
    v.mandName = QStringLiteral("A & B; rm -rf ~");
    return v;
}

TEST(ShellCommands, PlaceholderValuesStayOneArgument)
{
    // Placeholder names match in any case, and the single quotes around '%MANDNAME' group it and
    // are removed.
    const CommandText raw = CommandText::parse(
        QStringLiteral("shellexecute|open|zqmanager.exe|%DBUncPfad '%MANDNAME' -v|%ExePATH"));
    const ShellRequest r = shellRequestOf(raw, valuesWithBlanks());
    EXPECT_EQ(r.operation, QStringLiteral("open"));
    EXPECT_EQ(r.file, QStringLiteral("zqmanager.exe"));
    // Each placeholder value stays one whole argument, blanks and quotes included; only the
    // literal -v is split off by blanks.
    EXPECT_EQ(r.arguments, (QStringList{QStringLiteral("/srv/my db/\"m1\".fdb"), QStringLiteral("A & B; rm -rf ~"),
                                        QStringLiteral("-v")}));
    EXPECT_EQ(r.folder, QStringLiteral("/opt/va mo/"));
}

TEST(ShellCommands, SingleQuotesGroupLikeDoubleQuotes)
{
    const ShellRequest r =
        shellRequestOf(CommandText::parse(QStringLiteral("Shellexecute|open|prog|'two words' x")), {});
    EXPECT_EQ(r.arguments, (QStringList{QStringLiteral("two words"), QStringLiteral("x")}));
}

// Builds three folders: bin is the program folder with zqmanager and a document, data is the data
// root with a program of its own, and usr is reached only through findInPath and holds calc.
class ShellPlanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        programs = root.path() + "/bin";
        data = root.path() + "/data";
        elsewhere = root.path() + "/usr";
        QDir(root.path()).mkpath(QStringLiteral("bin"));
        QDir(root.path()).mkpath(QStringLiteral("data"));
        QDir(root.path()).mkpath(QStringLiteral("usr"));
        makeProgram(programs + "/zqmanager");
        makeProgram(data + "/evil");
        makeProgram(elsewhere + "/calc");
        QFile doc(programs + "/Handbuch.pdf");
        ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
        env.programFolder = programs + "/";
        env.dataRoot = data + "/";
        // Answers with the usr path only when an executable of that name is there, and with an
        // empty string otherwise.
        env.findInPath = [this](const QString& n) {
            return QFileInfo(elsewhere + "/" + n).isExecutable() ? elsewhere + "/" + n : QString();
        };
    }
    static void makeProgram(const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    // Every plan gets the single argument arg 1, whose blank shows it passes through as one
    // argument.
    ShellPlan plan(const QString& op, const QString& file, const QString& folder = {})
    {
        return planShellExecute(ShellRequest{op, file, {QStringLiteral("arg 1")}, folder}, env);
    }

    vamo::test::TempDir root;
    QString programs, data, elsewhere;
    ShellEnvironment env;
};

TEST_F(ShellPlanTest, ProgramBesideTheExecutableWithoutExeAndCase)
{
    // ZQManager.exe finds bin/zqmanager: the .exe ending is dropped and case is ignored.
    const ShellPlan p = plan(QStringLiteral("open"), QStringLiteral("ZQManager.exe"));
    EXPECT_EQ(p.action, ShellPlan::StartProgram);
    EXPECT_EQ(p.program, QFileInfo(programs + "/zqmanager").absoluteFilePath());
    EXPECT_EQ(p.arguments, QStringList{QStringLiteral("arg 1")});
    EXPECT_EQ(p.workingFolder, programs + "/"); // no folder given: the program's folder
    EXPECT_EQ(p.code, shellcode::Success);
}

TEST_F(ShellPlanTest, GivenFolderIsTheWorkingFolder)
{
    EXPECT_EQ(plan({}, QStringLiteral("zqmanager"), QStringLiteral("/tmp")).workingFolder, QStringLiteral("/tmp"));
}

TEST_F(ShellPlanTest, ProgramFromTheSearchPathHasNoWorkingFolder)
{
    // Calc.exe is not in the program folder, so findInPath is asked for calc and its answer is
    // used as the program.
    const ShellPlan p = plan(QStringLiteral("open"), QStringLiteral("Calc.exe"));
    EXPECT_EQ(p.action, ShellPlan::StartProgram);
    EXPECT_EQ(p.program, elsewhere + "/calc");
    EXPECT_TRUE(p.workingFolder.isEmpty());
}

TEST_F(ShellPlanTest, Failures)
{
    // An unknown or empty file gives FileNotFound, and print on a program gives NoAssociation.
    EXPECT_EQ(plan(QStringLiteral("open"), QStringLiteral("Wordpad.exe")).code, shellcode::FileNotFound);
    EXPECT_EQ(plan(QStringLiteral("open"), QString()).code, shellcode::FileNotFound);
    EXPECT_EQ(plan(QStringLiteral("print"), QStringLiteral("zqmanager")).code, shellcode::NoAssociation);
    // A program below the data root is not started, also when named with its folder.
    const ShellPlan p = plan(QStringLiteral("open"), data + "/evil");
    EXPECT_EQ(p.action, ShellPlan::Fail);
    EXPECT_EQ(p.code, shellcode::AccessDenied);
}

TEST_F(ShellPlanTest, ProgramsBelowTheDataRootRunWhenItIsTheProgramFolder)
{
    // With the data root set to the program folder, its programs still start, so the program
    // folder takes precedence over the data root.
    env.dataRoot = programs;
    EXPECT_EQ(plan(QStringLiteral("open"), programs + "/zqmanager").action, ShellPlan::StartProgram);
}

TEST_F(ShellPlanTest, CredentialsGoToTheStandardInputOfOurOwnPrograms)
{
    PlaceholderValues v;
    v.dbUserName = QStringLiteral("scrambled user");
    v.dbPassword = QStringLiteral("scrambled\xE4");
    v.databaseName = QStringLiteral("/db.fdb");
    // %1 stays in the command and is filled with a program name below, so the same command is
    // planned once for a program of the program folder and once for one from the search path.
    const CommandText command = CommandText::parse(
        QStringLiteral("Shellexecute|open|%1|%DatabaseName;%DBUSERNAME;%dbpassword -v '%DBPASSWORD'"));
    const ShellRequest ours = shellRequestOf(
        CommandText::parse(command.fields().join('|').arg(QStringLiteral("zqmanager"))), v);
    // One flag per argument, set where a credential placeholder was substituted; the plain -v has
    // none.
    EXPECT_EQ(ours.credentialArguments, (QList<bool>{true, false, true}));
    const ShellPlan p = planShellExecute(ours, env);
    // For a program of the program folder, each flagged argument becomes -, and its substituted
    // text goes to standard input as one line, in argument order.
    EXPECT_EQ(p.arguments, (QStringList{"-", "-v", "-"}));
    EXPECT_EQ(p.standardInput, QByteArray("/db.fdb;scrambled user;scrambled\xE4\nscrambled\xE4\n"));

    // A program of the search path is not ours: it gets them on its command line (what it can read).
    const ShellPlan other = planShellExecute(
        shellRequestOf(CommandText::parse(command.fields().join('|').arg(QStringLiteral("calc"))), v), env);
    // A program from the search path keeps the substituted text as its argument and gets no
    // standard input.
    EXPECT_EQ(other.arguments.first(), QStringLiteral("/db.fdb;scrambled user;scrambled\xE4"));
    EXPECT_TRUE(other.standardInput.isEmpty());
}

TEST_F(ShellPlanTest, DocumentIsOpenedThroughTheDesktop)
{
    // The backslash is read as a folder separator and OPEN matches in any case; a file that is no
    // program is opened by its local file URL.
    const ShellPlan p = plan(QStringLiteral("OPEN"), programs + "\\Handbuch.pdf");
    EXPECT_EQ(p.action, ShellPlan::OpenDocument);
    EXPECT_EQ(p.document, QUrl::fromLocalFile(programs + "/Handbuch.pdf"));
}

} // namespace
