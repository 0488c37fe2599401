#pragma once
// The operator settings form "TBediener": the logged-on operator changes the own name, password, language and
// preferences (window sizes, colours, update reminder). The name, group and password live in the operator's
// USERTABLE row (TA_User, written by the paged table when NB_1 saves), the rest in the list "Bediener", which
// saving writes to the operator file at once. Every change puts TA_User into edit, so that the navigation bar
// offers saving; cancelling reloads the form; closing asks before changes are thrown away.
#include "framework/forms/TsForm.h"

#include <QColor>
#include <functional>
#include <optional>

class QCloseEvent;
class QLabel;
class TDataSet;
class TDataSource;
class TsCheck;
class TsCustomEdit;
class TsEdit;
class TsTable;
class TsText;

namespace vamo::grid {
class TsNavBar;
}

namespace vamo::logon {

class TBediener : public forms::TsForm {
    Q_OBJECT
public:
    explicit TBediener(QWidget* owner = nullptr);
    ~TBediener() override;

    // Opens the operator's row, fills the controls from it and from the list "Bediener", and lists the languages.
    void FormInit() override;

    // The colour dialog of the colour edits: the chosen colour, nothing when cancelled. By default the
    // platform's colour dialog; tests answer here.
    std::function<std::optional<QColor>(const QColor& preset, QWidget* parent)> ColorDialog;

    // Components of the design.
    TsTable* TA_User = nullptr;
    TDataSource* DS_User = nullptr;
    grid::TsNavBar* NB_1 = nullptr;
    TsText* ED_Bediener = nullptr;
    TsEdit* ED_Name = nullptr;
    TsText* DT_Gruppe = nullptr;
    TsEdit* ED_AltCodewort = nullptr;
    TsEdit* ED_NeuCodewort = nullptr;
    TsCheck* CH_Hauptfenster = nullptr;
    TsCheck* CH_Fenster = nullptr;
    TsEdit* CB_Color = nullptr;
    TsEdit* CB_TreeColor = nullptr;
    TsEdit* CB_Sprache = nullptr;
    TsCheck* CH_LiveUpdate = nullptr;
    QLabel* LA_LiveTage = nullptr;
    TsEdit* ED_LiveTage = nullptr;
    TsText* ED_LiveDatum = nullptr;

    // Handlers of the design.
    void TA_UserBeforePost();
    void TA_UserAfterPost();
    void TA_UserAfterCancel();
    void DatenChange();
    void CH_LiveUpdateClick();
    void CB_ColorExit();
    void CB_TreeColorExit();
    void CB_ColorButtonClick();
    void CB_TreeColorButtonClick();
    // Closing is allowed after the question whether to save changes (save, discard or stay).
    bool FormCloseQuery();

protected:
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void closeEvent(QCloseEvent* e) override;

private:
    // Fills the form from the operator's row and the list "Bediener" (FormInit without the base form's part).
    void LoadSettings();
    void FillLanguageList();
    // Reads the edit's text as a colour (the fallback when it names none), paints the edit with it, writes the
    // colour's identifier back and lets the focus highlight restore this colour.
    void ColorExit(TsEdit* edit, const QString& fallback);
    void PickColor(TsEdit* edit, const QString& fallback);
    // The program folder ("ExePath") with a trailing slash.
    static QString exePath();

    bool loaded_ = false;
    // The new password, handed to the setting BedPass once the row holding its hash is written.
    std::optional<QString> pendingPassword_;
};

// Registers the form class "TBediener" and its built-in design.
void registerOperatorForm();

} // namespace vamo::logon
