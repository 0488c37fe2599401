/*
 * Checks how classifyCommand sorts a command word into a CommandKind, plus a Keyword for keywords,
 * using a predicate that tells which form names are registered. It also checks that keywordOf and
 * keywordName map keyword names both ways. The table fixes the order of the checks: plug-in and
 * keyword names win over a registered form of the same name, and a word that matches nothing gives
 * Nothing, even an unregistered form name.
 */
#include "shell/dispatch/DispatchDecision.h"

#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

// One table row; keyword stays empty for every kind but Keyword, and the test compares it as well.
struct DecisionCase {
    const char* word;
    CommandKind kind;
    std::optional<Keyword> keyword;
};

class DispatchDecisionTable : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(DispatchDecisionTable, TargetOfAWord)
{
    // Registered here: a form class and, to show the order, forms named like a plug-in and a keyword.
    const auto registered = [](const QString& w) {
        // Only TKKostenstellen matches without regard to case; Backup and zqX.dll must match
        // exactly, and both also fit an earlier rule, so their rows show which rule wins.
        return w.compare(QLatin1String("TKKostenstellen"), Qt::CaseInsensitive) == 0
            || w == QLatin1String("Backup") || w == QLatin1String("zqX.dll");
    };
    const DecisionCase& c = GetParam();
    const CommandTarget t = classifyCommand(QString::fromLatin1(c.word), registered);
    EXPECT_EQ(t.kind, c.kind) << c.word;
    EXPECT_EQ(t.keyword, c.keyword) << c.word;
}

// Grid lookup and editor names and the .dll suffix match in any case; HTTPS is no keyword although
// Http is.
INSTANTIATE_TEST_SUITE_P(
    Table, DispatchDecisionTable,
    ::testing::Values(DecisionCase{"", CommandKind::Nothing, {}},
                      DecisionCase{"zqGridBtn.dll", CommandKind::GridLookup, {}},
                      DecisionCase{"ZQGRIDBTN.DLL", CommandKind::GridLookup, {}},
                      DecisionCase{"zqGridButton.dll", CommandKind::GridLookup, {}},
                      DecisionCase{"zqEditor.dll", CommandKind::Editor, {}},
                      DecisionCase{"zqReporter4.dll", CommandKind::Plugin, {}},
                      DecisionCase{"zqX.dll", CommandKind::Plugin, {}},
                      DecisionCase{"something.DLL", CommandKind::Plugin, {}},
                      DecisionCase{"telefon", CommandKind::Keyword, Keyword::Telefon},
                      DecisionCase{"Http", CommandKind::Keyword, Keyword::Http},
                      DecisionCase{"SHELLEXECUTE", CommandKind::Keyword, Keyword::Shellexecute},
                      DecisionCase{"Backup", CommandKind::Keyword, Keyword::Backup},
                      DecisionCase{"hilfe", CommandKind::Keyword, Keyword::Hilfe},
                      DecisionCase{"griddesigner", CommandKind::Keyword, Keyword::GridDesigner},
                      DecisionCase{"LoadDefSaveDlg", CommandKind::Keyword, Keyword::LoadDefSaveDlg},
                      DecisionCase{"HTTPS", CommandKind::Nothing, {}},
                      DecisionCase{"TKKostenstellen", CommandKind::Form, {}},
                      DecisionCase{"tkkostenstellen", CommandKind::Form, {}},
                      DecisionCase{"TKUnbekannt", CommandKind::Nothing, {}},
                      DecisionCase{"BeforeScaleForm", CommandKind::Nothing, {}},
                      DecisionCase{"AfterScaleForm", CommandKind::Nothing, {}}));

TEST(DispatchDecision, EveryKeywordHasItsName)
{
    // keywordOf accepts each of these 16 names, and keywordName must give back exactly the listed
    // spelling, so the mixed case here fixes what keywordName returns.
    for (const char* name : {"TELEFON", "HTTP", "SkinData", "SKINDESIGN", "Mailto", "Shellexecute", "Backup",
                             "Restore", "Hilfe", "ProgInfo", "Sprache", "LiveUpdate", "LoadMenue", "GRIDDESIGNER",
                             "LOADDEFOPENDLG", "LOADDEFSAVEDLG"}) {
        const auto k = keywordOf(QString::fromLatin1(name));
        ASSERT_TRUE(k.has_value()) << name;
        EXPECT_EQ(keywordName(*k), QString::fromLatin1(name));
    }
}

} // namespace
