#pragma once
// TBasisDefs: the one process-wide settings object. Named text settings, named string lists, the global
// database connection, the command event through which framework code asks the shell to open forms, run
// plug-ins or keyword commands, the process-wide number and date formats, and focus highlighting.
#include "framework/core/Formats.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QObject;
class QWidget;
class TDataSet;
class TsDatabase;

// The lookup-dialog definition carried by edits and navigation bars.
struct TsDialogDef {
    bool Locate = false;
    QString Start;
    QString Dialog;
    QString Default;
    QString Return;
    QString Filter;
    QString Zusatz;
    bool operator==(const TsDialogDef&) const = default;
};

// The arguments of TBasisDefs::ExecuteCommand, in the order the command event receives them.
struct CommandRequest {
    QObject* Owner = nullptr;
    QObject* Sender = nullptr;
    TDataSet* DataSet = nullptr;
    int Option = 0;
    QString Name;
    quint8 Modal = 0;
    QString Start;
    QString Default;
    QString Return;
    QString Filter;
    QString Zusatz;
};

class TBasisDefs {
public:
    using CommandHandler = std::function<void(const CommandRequest& request, QString& result)>;
    using ContextHelpHandler = std::function<void(QObject* owner, QWidget* control, const QString& text)>;

    TBasisDefs();
    ~TBasisDefs();
    TBasisDefs(const TBasisDefs&) = delete;
    TBasisDefs& operator=(const TBasisDefs&) = delete;

    // Settings: names compare without regard to case; the first matching line wins; the empty text removes.
    QString GetValue(const QString& name) const;
    void SetValue(const QString& name, const QString& value);
    int GetInt(const QString& name) const;
    void SetInt(const QString& name, int value);
    QDate GetDate(const QString& name) const; // null when the setting holds no date
    void SetDate(const QString& name, const QDate& date);
    void SetDateTime(const QString& name, const QDateTime& value);
    bool GetBool(const QString& name) const;
    void SetBool(const QString& name, bool value);
    // The settings as name=value lines, in the order they were added.
    const QStringList& settings() const { return settings_; }

    // Named lists: created empty on first request, never removed; names compare without regard to case.
    QStringList& List(const QString& name);
    bool HasList(const QString& name) const;
    QString GetListValue(const QString& list, const QVariant& key, int field = -1);
    void SetListValue(const QString& list, const QVariant& key, const QString& value, int field = -1);
    void SetListInt(const QString& list, const QVariant& key, int value, int field = -1);

    // Program language file (loaded into the list "SprachDatei"); see Translation.h.
    void SetLanguageFile(const QString& path);
    const QString& languageFile() const { return languageFile_; }

    // The command event; without a handler Result stays empty.
    CommandHandler OnExecuteCommand;
    QString ExecuteCommand(const CommandRequest& request);
    QString ExecuteCommand(QObject* owner, QObject* sender, TDataSet* dataSet, int option, const QString& name,
                           quint8 modal, const QString& start = {}, const QString& deflt = {},
                           const QString& ret = {}, const QString& filter = {}, const QString& zusatz = {});

    ContextHelpHandler OnContextHelp;
    void DoContextHelp(QObject* owner, QWidget* control, const QString& text);

    // The connection every TsTable without its own uses (not owned).
    TsDatabase* Database = nullptr;

    // Focus highlighting of data-aware edits (see ActiveControlChange).
    void SetHighlight(bool on);
    bool highlight() const { return highlight_; }
    void ActiveControlChange();
    // The colour the highlighted control had; a form may overwrite it while one of its edits is highlighted.
    QColor savedColor;
    QWidget* highlightedControl() const { return highlighted_.data(); }

    // Process-wide number and date formats (fixed at start-up, independent of the machine's locale).
    Formats& formats() { return formats_; }
    const Formats& formats() const { return formats_; }

private:
    struct NamedList {
        QString name;
        std::unique_ptr<QStringList> lines;
    };
    int findSetting(const QString& name) const;
    void presetProgramValues();
    void connectFocusTracking();

    QStringList settings_;
    std::vector<NamedList> lists_;
    QString languageFile_;
    bool languageFileLoaded_ = false;
    bool highlight_ = true;
    QPointer<QWidget> highlighted_;
    QPointer<QWidget> highlightForm_;
    Formats formats_;
    QMetaObject::Connection focusConnection_;
};

// The process-wide instance, created on first use (before any form) and living until the process ends.
TBasisDefs& BasisDefs();

// The program's title ("ProgTitle"), the caption of its messages.
QString ProgTitle();
// The program's folder ("ExePath", else the data root) with a closing slash.
QString ExePathFolder();

// Index of the first line "name=..." in a list of name=value lines, names compared without regard to case; -1
// when missing.
int indexOfName(const QStringList& lines, const QString& name);
