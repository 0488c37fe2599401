#pragma once
// What a menu item's command (its Hint) does when the item is clicked: a plug-in call with the menu line's
// fields as its start text, the menu words Exit, TAnmeldung and Symbolleiste, or the dispatcher with the
// whole command text. Placeholders are left to the dispatcher.
#include <QString>

namespace vamo::shell {

struct MenuCommandAction {
    enum Kind {
        CallPlugin,    // ExecuteCommand: Owner the main window, Command = word, Modal true, Start = start
        Exit,          // close the main window
        Logon,         // client change (WM_LOGON with WParam 1)
        ToggleToolbar, // "Symbolleiste"
        Dispatch,      // ExecuteCommand: no Owner, Command = the whole hint, Modal false
    } kind = Dispatch;
    QString word;
    QString start; // CallPlugin: the start text (lines ended by CR LF)
    bool operator==(const MenuCommandAction&) const = default;
};

// For "zqReporter.dll" and "zqReporter4.dll" the start text is the lines of field 4, then "Reportname"
// (field 1, "*.fr4" when empty), "IncludeReports" and "ExcludeReports" (fields 2 and 3 when given) and
// "ShowDesigner=1"; for any other library the parameters as lines.
MenuCommandAction menuCommandAction(const QString& hint);

} // namespace vamo::shell
