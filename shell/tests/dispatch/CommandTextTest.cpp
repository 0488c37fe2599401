/*
 * Tests how command text is split into a word and parameters and how percent placeholders are
 * expanded. The table cases show that parameters stop at the first empty field, that double quotes
 * keep a pipe inside one parameter, and that at most 99 parameters are kept. The placeholder tests
 * show that names match without case and that unknown names or stray percent signs stay as they
 * are. They also show that inserted values are not scanned again and that expansion runs after
 * splitting, so a value holding pipes or quotes stays in its own field.
 */
#include "shell/dispatch/CommandText.h"
#include "shell/dispatch/Placeholders.h"

#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

// One table row: the raw text, the expected word and the expected parameters.
struct SplitCase {
    const char* text;
    const char* word;
    QStringList parameters;
};

class CommandTextSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandTextSplit, WordAndParametersUpToTheFirstEmptyField)
{
    const SplitCase& c = GetParam();
    const CommandText command = CommandText::parse(QString::fromUtf8(c.text));
    EXPECT_EQ(command.word(), QString::fromUtf8(c.word));
    EXPECT_EQ(command.parameters(), c.parameters);
}

// A trailing pipe adds no empty parameter, and a quoted field keeps its pipe but loses its quotes;
// backslashes and spaces in a path pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandTextSplit,
    ::testing::Values(SplitCase{"TKKostenstellen|ktnr=K100", "TKKostenstellen", {"ktnr=K100"}},
                      SplitCase{"TKKostenstellen||x", "TKKostenstellen", {}},
                      SplitCase{"TKKostenstellen", "TKKostenstellen", {}},
                      SplitCase{"", "", {}},
                      SplitCase{"a|b|c||d", "a", {"b", "c"}},
                      SplitCase{"a|b|", "a", {"b"}},
                      SplitCase{"x|\"p|q\"|r", "x", {"p|q", "r"}},
                      SplitCase{"shellexecute|open|C:\\Program Files\\x.exe", "shellexecute",
                                {"open", "C:\\Program Files\\x.exe"}}));

// With 120 numbered fields only the first 99 are kept, so the last parameter is "99".
TEST(CommandText, AtMost99Parameters)
{
    QStringList fields{QStringLiteral("w")};
    for (int i = 1; i <= 120; ++i)
        fields << QString::number(i);
    const CommandText command = CommandText::parse(fields.join(QLatin1Char('|')));
    ASSERT_EQ(command.parameters().size(), 99);
    EXPECT_EQ(command.parameters().back(), QStringLiteral("99"));
}

// The file name part is whatever follows the last backslash or colon, or the whole text if neither
// occurs; commandWordOf stops at the first pipe.
TEST(CommandText, FileNamePartIsTheTextAfterTheLastBackslashOrColon)
{
    EXPECT_EQ(commandFileNamePart(QStringLiteral("C:\\vamo\\zqReporter.dll")), QStringLiteral("zqReporter.dll"));
    EXPECT_EQ(commandFileNamePart(QStringLiteral("C:zqEcho.dll")), QStringLiteral("zqEcho.dll"));
    EXPECT_EQ(commandFileNamePart(QStringLiteral("TKKostenstellen")), QStringLiteral("TKKostenstellen"));
    EXPECT_EQ(commandWordOf(QStringLiteral("TKKostenstellen|ktnr=1")), QStringLiteral("TKKostenstellen"));
}

// Each placeholder gets a distinct value so every expansion in the table can be told apart.
PlaceholderValues sampleValues()
{
    PlaceholderValues v;
    v.bedName = QStringLiteral("MAX");
    v.mandName = QStringLiteral("Muster GmbH");
    v.mandPfad = QStringLiteral("/data/Mandanten/M1/");
    v.progName = QStringLiteral("VAMO");
    v.exePath = QStringLiteral("/opt/vamo/");
    v.progVersion = QStringLiteral("1.0.0");
    v.dbUncPfad = QStringLiteral("/srv/db/m1.fdb");
    v.databaseName = QStringLiteral("localhost:/srv/db/m1.fdb");
    v.dbUserName = QStringLiteral("<user>");
    v.dbPassword = QStringLiteral("<pass>");
    return v;
}

struct PlaceholderCase {
    const char* text;
    const char* expected;
};

class PlaceholdersTable : public ::testing::TestWithParam<PlaceholderCase> {};

TEST_P(PlaceholdersTable, ReplacedRegardlessOfCase)
{
    EXPECT_EQ(ReplacePlaceholders(QString::fromUtf8(GetParam().text), sampleValues()),
              QString::fromUtf8(GetParam().expected));
}

// Adjacent placeholders both expand, while "%UNKNOWN%" and a bare percent sign are left as they
// are.
INSTANTIATE_TEST_SUITE_P(
    Table, PlaceholdersTable,
    ::testing::Values(PlaceholderCase{"%BEDNAME", "MAX"}, PlaceholderCase{"%bedname/%BedName", "MAX/MAX"},
                      PlaceholderCase{"%MANDNAME", "Muster GmbH"}, PlaceholderCase{"%MandPfad", "/data/Mandanten/M1/"},
                      PlaceholderCase{"%PROGNAME", "VAMO"}, PlaceholderCase{"%ExePATH", "/opt/vamo/"},
                      PlaceholderCase{"%PROGVERSION", "1.0.0"}, PlaceholderCase{"%DBUncPfad", "/srv/db/m1.fdb"},
                      PlaceholderCase{"%DatabaseName", "localhost:/srv/db/m1.fdb"},
                      PlaceholderCase{"%DBUSERNAME:%dbpassword", "<user>:<pass>"},
                      PlaceholderCase{"100% sure", "100% sure"}, PlaceholderCase{"%UNKNOWN%", "%UNKNOWN%"},
                      PlaceholderCase{"%PROGNAME%PROGVERSION", "VAMO1.0.0"}, PlaceholderCase{"", ""}));

// A mandant name that looks like a placeholder is inserted literally, so it cannot pull in the
// database password.
TEST(Placeholders, InsertedValuesAreNotExpandedAgain)
{
    PlaceholderValues v = sampleValues();
    v.mandName = QStringLiteral("%DBPASSWORD");
    EXPECT_EQ(ReplacePlaceholders(QStringLiteral("x %MANDNAME y"), v), QStringLiteral("x %DBPASSWORD y"));
}

// Splitting happens first, so a value holding a pipe and quotes stays in its own field instead of
// creating new ones.
TEST(Placeholders, ExpandedAfterSplittingSoValuesStayInTheirField)
{
    PlaceholderValues v = sampleValues();
    v.mandName = QStringLiteral("A|B \"C\"");
    const CommandText command = CommandText::parse(QStringLiteral("TKKostenstellen|name=%MANDNAME|%PROGNAME"), v);
    EXPECT_EQ(command.parameters(), (QStringList{QStringLiteral("name=A|B \"C\""), QStringLiteral("VAMO")}));
}

// The word is expanded as well, which lets a rights lookup see the real program name.
TEST(Placeholders, TheWordIsExpandedToo)
{
    const CommandText command = CommandText::parse(QStringLiteral("%PROGNAME|x"), sampleValues());
    EXPECT_EQ(command.word(), QStringLiteral("VAMO"));
}

} // namespace
