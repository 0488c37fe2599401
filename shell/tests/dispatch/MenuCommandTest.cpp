/*
 * Checks how menuCommandAction turns a menu item's hint into an action, the word to act on and a
 * start text built for plug-ins. Exit, TAnmeldung and SYMBOLLEISTE get actions of their own, and
 * any other hint goes on whole to dispatch.
 */
#include "shell/dispatch/MenuCommand.h"

#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

using K = MenuCommandAction;

struct MenuCase {
    const char* hint;
    MenuCommandAction expected;
};

class MenuCommandTable : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuCommandTable, Action)
{
    EXPECT_EQ(menuCommandAction(QString::fromUtf8(GetParam().hint)), GetParam().expected) << GetParam().hint;
}

// Reporter rows: fields from the fourth on come first, then fields one to three as Reportname,
// IncludeReports and ExcludeReports, then ShowDesigner=1; Reportname defaults to *.fr4 and given
// values are not kept. Other plug-ins join their fields by CRLF up to the first empty one, and
// Exit matches in any case and drops what follows the bar.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuCommandTable,
    ::testing::Values(
        MenuCase{"zqReporter4.dll", {K::CallPlugin, "zqReporter4.dll", "Reportname=*.fr4\r\nShowDesigner=1\r\n"}},
        MenuCase{"zqReporter.dll|KST*.fr4|KST1.fr4|KST9.fr4|Ausgabe=Preview",
                 {K::CallPlugin, "zqReporter.dll",
                  "Ausgabe=Preview\r\nReportname=KST*.fr4\r\nIncludeReports=KST1.fr4\r\nExcludeReports=KST9.fr4\r\n"
                  "ShowDesigner=1\r\n"}},
        MenuCase{"ZQREPORTER.DLL||||Reportname=x.fr4\r\nShowDesigner=0",
                 {K::CallPlugin, "ZQREPORTER.DLL", "ShowDesigner=1\r\nReportname=*.fr4\r\n"}},
        MenuCase{"zqArchiv.dll|A=1|B=2||C=3", {K::CallPlugin, "zqArchiv.dll", "A=1\r\nB=2\r\n"}},
        MenuCase{"zqSQLSystem.dll", {K::CallPlugin, "zqSQLSystem.dll", ""}},
        MenuCase{"Exit", {K::Exit, "Exit", ""}},
        MenuCase{"exit|x", {K::Exit, "exit", ""}},
        MenuCase{"TAnmeldung", {K::Logon, "TAnmeldung", ""}},
        MenuCase{"SYMBOLLEISTE", {K::ToggleToolbar, "SYMBOLLEISTE", ""}},
        MenuCase{"TKKostenstellen|ktnr=%MANDNAME", {K::Dispatch, "TKKostenstellen|ktnr=%MANDNAME", ""}},
        MenuCase{"shellexecute|open|Calc.exe", {K::Dispatch, "shellexecute|open|Calc.exe", ""}}));

} // namespace
