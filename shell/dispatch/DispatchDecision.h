#pragma once
// Which kind of target a command word names, in the dispatcher's order: the lookup service, the editor
// exchange, a plug-in, a keyword, a registered form, or nothing.
#include <QString>
#include <functional>
#include <optional>

namespace vamo::shell {

enum class Keyword {
    Telefon,
    Http,
    SkinData,
    SkinDesign,
    Mailto,
    Shellexecute,
    Backup,
    Restore,
    Hilfe,
    ProgInfo,
    Sprache,
    LiveUpdate,
    LoadMenue,
    GridDesigner,
    LoadDefOpenDlg,
    LoadDefSaveDlg,
};

// The keyword a word names (whole word, regardless of case).
std::optional<Keyword> keywordOf(const QString& word);
QString keywordName(Keyword k);

enum class CommandKind {
    Nothing,    // empty word, or a word that names nothing registered
    GridLookup, // "zqGridBtn.dll" and "zqGridButton.dll": the lookup service
    Editor,     // "zqEditor.dll": the editor exchange
    Plugin,     // any other word with the extension ".dll"
    Keyword,
    Form,       // a registered form class
};

struct CommandTarget {
    CommandKind kind = CommandKind::Nothing;
    std::optional<Keyword> keyword;
    bool operator==(const CommandTarget&) const = default;
};

// The decision for a word; `isRegisteredForm` answers whether the form registry knows a class name.
CommandTarget classifyCommand(const QString& word, const std::function<bool(const QString&)>& isRegisteredForm);

} // namespace vamo::shell
