/*
 * Tests the mapping between a plug-in word as written in a call, a bare name ending in .dll in any
 * case, and the shared library file lib<name>.so. It also tests the reverse mapping, the
 * case-insensitive lookup of a library in a folder and where the default plug-in folder lies. The
 * table-driven test passes each NameCase through pluginLibraryName, and the other tests call the
 * functions directly.
 */
#include "shell/plugin/PluginName.h"

#include "tests/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

// One row of the table: the word passed in and the library file name it must map to.
struct NameCase {
    const char* word;
    const char* library; // empty: refused
};

class PluginNameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(PluginNameTable, BareNamesOnly)
{
    const auto name = pluginLibraryName(QString::fromUtf8(GetParam().word));
    const QString expected = QString::fromUtf8(GetParam().library);
    // An empty expected library means the word must give no value at all, not an empty name.
    if (expected.isEmpty())
        EXPECT_FALSE(name.has_value()) << GetParam().word;
    else
        EXPECT_EQ(name.value_or(QString()), expected);
}

// Refused here: a word without the .dll ending, an empty stem, a path with either kind of
// separator, a drive prefix, a double dot inside the name and a control character.
INSTANTIATE_TEST_SUITE_P(Table, PluginNameTable,
                         ::testing::Values(NameCase{"zqEcho.dll", "libzqEcho.so"},
                                           NameCase{"zqReporter4.DLL", "libzqReporter4.so"},
                                           NameCase{"zqEcho", ""}, NameCase{".dll", ""}, NameCase{"", ""},
                                           NameCase{"../zqEcho.dll", ""}, NameCase{"sub/zqEcho.dll", ""},
                                           NameCase{"C:\\vamo\\zqEcho.dll", ""}, NameCase{"C:zqEcho.dll", ""},
                                           NameCase{"zq..Echo.dll", ""}, NameCase{"zq\nEcho.dll", ""}));

TEST(PluginName, LibraryBackToWord)
{
    EXPECT_EQ(pluginWordOfLibrary(QStringLiteral("libzqEcho.so")).value_or(QString()), QStringLiteral("zqEcho.dll"));
    // Only a name that ends exactly in .so and has a stem after lib maps back, so a versioned
    // suffix or an empty stem gives no word.
    EXPECT_FALSE(pluginWordOfLibrary(QStringLiteral("libzqEcho.so.1")).has_value());
    EXPECT_FALSE(pluginWordOfLibrary(QStringLiteral("lib.so")).has_value());
}

TEST(PluginName, FoundInTheFolderRegardlessOfCase)
{
    vamo::test::TempDir dir;
    dir.write(QStringLiteral("libzqReporter.so"), "x");
    EXPECT_EQ(findPluginLibrary(QStringLiteral("ZQREPORTER.DLL"), dir.path()).value_or(QString()),
              dir.file(QStringLiteral("libzqReporter.so")));
    EXPECT_FALSE(findPluginLibrary(QStringLiteral("zqEcho.dll"), dir.path()).has_value());
    // An empty folder finds nothing, even for a name that would match.
    EXPECT_FALSE(findPluginLibrary(QStringLiteral("zqReporter.dll"), QString()).has_value());
}

TEST(PluginName, TheFolderLiesBesideTheExecutable)
{
    EXPECT_TRUE(defaultPluginFolder().startsWith(QCoreApplication::applicationDirPath()));
    EXPECT_TRUE(defaultPluginFolder().endsWith(QStringLiteral("/plugins/")));
}

} // namespace
