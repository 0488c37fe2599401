/*
 * Checks three functions. GetRecht reads an access level for a word from the Rechte list of a
 * TBasisDefs, building that list from the [rechte] section of the Menue list and from the plug-ins
 * of a folder. pluginWordsIn names those plug-ins. checkCommandRights turns a word, its level and
 * the operator's group into a verdict. The Rechte list is built on the first call and reused while
 * it is not empty.
 */
#include "shell/dispatch/Rights.h"

#include "framework/core/BasisDefs.h"
#include "tests/TestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

// The section header is lower case and sits between two others, so matching it ignores case and
// the section ends at the next header. The entries cover a lower-case lookup, a comma list, a
// negative level, words left out of the list, a plug-in and a word after the section.
const QStringList Menu{
    QStringLiteral("[MENUE]"),
    QStringLiteral("110=0,&Firma"),
    QStringLiteral("[rechte]"),
    QStringLiteral("TKKostenstellen=3"),
    QStringLiteral("TKKostenarten=x,y, 4"),
    QStringLiteral("Backup=-2"),
    QStringLiteral("TRechte=4"),
    QStringLiteral("Hilfe=4"),
    QStringLiteral("zqEcho.dll=2"),
    QStringLiteral("Designer=4"),
    QStringLiteral("[SYMBOLLEISTE]"),
    QStringLiteral("TKKostentraeger=4"),
};

// The levels come from the section [RECHTE] of the group's menu text through the one rights list of the
// menu administration; the plug-ins of the program's folder get entries of their own.
TEST(Rights, GetRechtReadsTheRechteSection)
{
    // The folder holds the plug-in the menu also lists, so the check below can show it gets one
    // entry only.
    vamo::test::TempDir plugins;
    plugins.write(QStringLiteral("libzqEcho.so"), "x");
    TBasisDefs defs;
    defs.List(QStringLiteral("Menue")) = Menu;
    struct {
        const char* name;
        int level;
    } cases[] = {
        {"TKKostenstellen", 3}, {"tkkostenstellen", 3}, {"TKKostenarten", 4}, // last comma field, trimmed
        {"Backup", 0},                                                         // never below 0
        {"TRechte", 0}, {"Hilfe", 0},                                          // not in the list: no entry
        {"zqEcho.dll", 2},                                                     // plug-in of the folder
        {"TKKostentraeger", 0},                                                // other section
        {"TKJobverwaltung", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetRecht(defs, QString::fromLatin1(c.name), plugins.path()), c.level) << c.name;
    // Words the list leaves out, such as TRechte, get no entry even though the menu names them.
    const QStringList& list = defs.List(QStringLiteral("Rechte"));
    EXPECT_TRUE(list.filter(QRegularExpression(QStringLiteral("^TRechte="), QRegularExpression::CaseInsensitiveOption))
                    .isEmpty());
    EXPECT_EQ(list.filter(QStringLiteral("zqEcho.dll=")).size(), 1);
}

// Even with an empty menu and word, the list gets an entry for zqReporter.dll; the folder's
// libzqReporter.so must not add a second one, counted without regard to case.
TEST(Rights, PluginWordIsNotDuplicatedWithABuiltInWord)
{
    vamo::test::TempDir plugins;
    plugins.write(QStringLiteral("libzqReporter.so"), "x");
    TBasisDefs defs;
    GetRecht(defs, QString(), plugins.path());
    EXPECT_EQ(defs.List(QStringLiteral("Rechte")).filter(QStringLiteral("zqReporter.dll="), Qt::CaseInsensitive).size(), 1);
}

// Only lib….so files whose name then starts with zq count, each turned into its .dll word;
// libother.so and a plain zqOld.dll do not.
TEST(Rights, PluginWordsOfAFolder)
{
    vamo::test::TempDir dir;
    dir.write(QStringLiteral("libzqEcho.so"), "x");
    dir.write(QStringLiteral("libzqReporter4.so"), "x");
    dir.write(QStringLiteral("libother.so"), "x");
    dir.write(QStringLiteral("zqOld.dll"), "x");
    EXPECT_EQ(pluginWordsIn(dir.path()), (QStringList{QStringLiteral("zqEcho.dll"), QStringLiteral("zqReporter4.dll")}));
}

// After the first call the menu can be emptied and the level stays, because the Rechte list is
// kept. Clearing that list makes the next call rebuild it from the empty menu, which gives level 0
// and an empty Designer setting.
TEST(Rights, GetRechtBuildsTheListOnceAndSetsTheDesignerSetting)
{
    TBasisDefs defs;
    defs.List(QStringLiteral("Menue")) = Menu;
    EXPECT_EQ(GetRecht(defs, QStringLiteral("TKKostenstellen"), {}), 3);
    EXPECT_EQ(defs.GetValue(QStringLiteral("Designer")), QStringLiteral("0"));
    defs.List(QStringLiteral("Menue")).clear();
    EXPECT_EQ(GetRecht(defs, QStringLiteral("TKKostenstellen"), {}), 3); // the list is kept
    defs.List(QStringLiteral("Rechte")).clear();
    EXPECT_EQ(GetRecht(defs, QStringLiteral("TKKostenstellen"), {}), 0);
    EXPECT_EQ(defs.GetValue(QStringLiteral("Designer")), QString());
}

struct VerdictCase {
    const char* word;
    int level;
    const char* group;
    RightsVerdict verdict;
};

class RightsVerdictTable : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(RightsVerdictTable, Decision)
{
    const VerdictCase& c = GetParam();
    EXPECT_EQ(checkCommandRights(QString::fromLatin1(c.word), c.level, QString::fromLatin1(c.group)), c.verdict);
}

// Levels up to 3 are allowed, and 4 or more refuse any group. The words needing the ADMIN group,
// matched in any case, refuse every other group, empty included, and only TRechte stays allowed
// for ADMIN at level 4.
INSTANTIATE_TEST_SUITE_P(
    Table, RightsVerdictTable,
    ::testing::Values(VerdictCase{"TKKostenstellen", 0, "BUCH", RightsVerdict::Allowed},
                      VerdictCase{"TKKostenstellen", 3, "BUCH", RightsVerdict::Allowed},
                      VerdictCase{"TKKostenstellen", 4, "BUCH", RightsVerdict::NoAccess},
                      VerdictCase{"TKKostenstellen", 5, "BUCH", RightsVerdict::NoAccess},
                      VerdictCase{"TKKostenstellen", 4, "ADMIN", RightsVerdict::NoAccess},
                      VerdictCase{"TRechte", 4, "admin", RightsVerdict::Allowed},
                      VerdictCase{"trechte", 4, "ADMIN", RightsVerdict::Allowed},
                      VerdictCase{"TRechte", 0, "BUCH", RightsVerdict::AdminOnly},
                      VerdictCase{"TNummernkreise", 0, "BUCH", RightsVerdict::AdminOnly},
                      VerdictCase{"TSYSTEMDATEN", 0, "", RightsVerdict::AdminOnly},
                      VerdictCase{"TFGridBtnDesigner", 0, "BUCH", RightsVerdict::AdminOnly},
                      VerdictCase{"TSprachtool", 0, "BUCH", RightsVerdict::AdminOnly},
                      VerdictCase{"TNummernkreise", 0, "ADMIN", RightsVerdict::Allowed},
                      VerdictCase{"TNummernkreise", 4, "ADMIN", RightsVerdict::NoAccess}));

} // namespace
