/*
 * Decides which kind of target a command word names. Fixed names are compared regardless of case,
 * then the plug-in test runs, then the keyword table and finally the caller's form registry. The
 * keyword table is also used the other way round, to get a keyword's spelling back.
 */
#include "shell/dispatch/DispatchDecision.h"

#include "shell/plugin/PluginName.h"

#include <array>
#include <utility>

namespace vamo::shell {

namespace {

// The keywords in the order the dispatcher compares them.
constexpr std::array<std::pair<const char*, Keyword>, 16> Keywords{{
    {"TELEFON", Keyword::Telefon},
    {"HTTP", Keyword::Http},
    {"SkinData", Keyword::SkinData},
    {"SKINDESIGN", Keyword::SkinDesign},
    {"Mailto", Keyword::Mailto},
    {"Shellexecute", Keyword::Shellexecute},
    {"Backup", Keyword::Backup},
    {"Restore", Keyword::Restore},
    {"Hilfe", Keyword::Hilfe},
    {"ProgInfo", Keyword::ProgInfo},
    {"Sprache", Keyword::Sprache},
    {"LiveUpdate", Keyword::LiveUpdate},
    {"LoadMenue", Keyword::LoadMenue},
    {"GRIDDESIGNER", Keyword::GridDesigner},
    {"LOADDEFOPENDLG", Keyword::LoadDefOpenDlg},
    {"LOADDEFSAVEDLG", Keyword::LoadDefSaveDlg},
}};

// Whole-word comparison regardless of case: "telefon" matches "TELEFON", but "TELEFON2" does not.
bool is(const QString& word, const char* name) { return word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

} // namespace

std::optional<Keyword> keywordOf(const QString& word)
{
    // Returns the first entry that matches, in table order.
    for (const auto& [name, k] : Keywords)
        if (is(word, name))
            return k;
    return std::nullopt;
}

QString keywordName(Keyword k)
{
    // Returns the keyword spelled as in the table, or an empty string for a keyword the table
    // lacks.
    for (const auto& [name, kw] : Keywords)
        if (kw == k)
            return QString::fromLatin1(name);
    return {};
}

CommandTarget classifyCommand(const QString& word, const std::function<bool(const QString&)>& isRegisteredForm)
{
    if (word.isEmpty())
        return {};
    // The lookup lists and the navigation bar's lookup are served in the program, not by plug-ins.
    if (is(word, "zqGridBtn.dll") || is(word, "zqGridButton.dll"))
        return {CommandKind::GridLookup, std::nullopt};
    if (is(word, "zqEditor.dll"))
        return {CommandKind::Editor, std::nullopt};
    if (isPluginWord(word))
        return {CommandKind::Plugin, std::nullopt};
    if (auto k = keywordOf(word))
        return {CommandKind::Keyword, k};
    // With an empty function no word is taken for a form, and the word falls through to Nothing.
    if (isRegisteredForm && isRegisteredForm(word))
        return {CommandKind::Form, std::nullopt};
    return {};
}

} // namespace vamo::shell
