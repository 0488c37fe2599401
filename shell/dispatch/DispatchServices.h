#pragma once
// What the dispatcher needs from the rest of the program, as small interfaces: the form registry, the lookup
// service, the desktop (URLs and documents), the process starter and the main window's own duties.
#include "shell/dispatch/DispatchDecision.h"
#include "shell/dispatch/Placeholders.h"
#include "shell/plugin/PluginParameters.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <optional>

class QObject;
class TDataSet;
struct CommandRequest;

namespace vamo::shell {

struct FormFlags {
    bool closeAllFirst = false; // flag b: all MDI children are closed first
    bool alwaysModal = false;   // flag c
};

// What the opener of a registered form receives.
struct FormOpenRequest {
    QString className;   // the command word
    QObject* owner = nullptr; // null: the main window
    bool modal = false;
    QString start, deflt, ret, filter, zusatz;
    TDataSet* dataSet = nullptr; // the caller's data set (CommandRequest::DataSet)
    int recht = 0;               // the form's rights level: the command's, raised by the menu entry that runs it
    bool operator==(const FormOpenRequest&) const = default;
};

class FormOpener {
public:
    virtual ~FormOpener() = default;
    // The flags of a registered form class (name regardless of case); nothing when it is not registered.
    virtual std::optional<FormFlags> registeredForm(const QString& word) const = 0;
    // Closes all MDI children; false when one stays open.
    virtual bool closeAllChildren() = 0;
    // Opens the form (or brings an open one to the front); returns the modal form's ReturnValue.
    virtual QString openForm(const FormOpenRequest& request) = 0;
};

// The lookup service of the word "zqGridBtn.dll".
class LookupService {
public:
    virtual ~LookupService() = default;
    virtual QString serveLookup(const CommandRequest& request) = 0;
};

class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    // Opens a URL with the program the desktop has for it; false when none handles it.
    virtual bool openUrl(const QUrl& url) = 0;
};

class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    // Starts a program with an argument list (no command interpreter), detached, with the bytes as its
    // standard input (empty: none); false when it cannot start.
    virtual bool startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                               const QByteArray& standardInput) = 0;
};

// A keyword command with the arguments it uses.
struct KeywordCall {
    Keyword keyword = Keyword::Backup;
    QObject* owner = nullptr; // GRIDDESIGNER, LOADDEFOPENDLG, LOADDEFSAVEDLG: the grid
    QString text;             // SkinData: Start (a window handle); Hilfe: Zusatz (the topic)
    bool flag = false;        // SKINDESIGN: skin on; Sprache: rebuild the menu
    int level = 0;            // the rights level of the command (its menu line's and the word's)
    bool operator==(const KeywordCall&) const = default;
};

// The main window's side of the dispatcher.
class DispatchHost {
public:
    virtual ~DispatchHost() = default;
    // The keywords served elsewhere: SkinData, SKINDESIGN, Backup, Restore, Hilfe, ProgInfo, Sprache,
    // LiveUpdate, LoadMenue, GRIDDESIGNER, LOADDEFOPENDLG, LOADDEFSAVEDLG.
    virtual void runKeyword(const KeywordCall& call) = 0;
    // Shows a message through the message dialog.
    virtual void showMessage(const QString& style, const QString& caption, const QString& text, const QString& key,
                             const QVariantList& args) = 0;
    // The parent window handed to a plug-in for a command's Owner.
    virtual void* pluginParent(QObject* owner) = 0;
    // The open database connection.
    virtual ConnectionInfo connection() = 0;
    // The skin file while the main window's skin is active, else empty.
    virtual QString designFile() = 0;
    // The memo an editor call edits, when the Owner is one.
    virtual std::optional<EditorSource> editorSource(QObject* owner) = 0;
    // Puts the content the editor returned into the Owner memo.
    virtual void applyEditorContent(QObject* owner, const QByteArray& content) = 0;
};

} // namespace vamo::shell
