#pragma once
// TFAddSprachen: creates every language file of a new language (program texts, forms, masks and menu) and
// deletes a language. Its lists stand in for the grids and the navigation bar that come with the grid.
#include "framework/forms/TsForm.h"

class QListWidget;
class QStatusBar;
class QToolButton;
class TkbmMemTable;

namespace vamo::forms {

class TFAddSprachen : public TsForm {
    Q_OBJECT
public:
    using TsForm::TsForm;

    struct Language {
        QString name;
        QString lcid;
        QString ext; // the three-letter code
    };
    // The languages the program offers, with their Windows locale identifiers and three-letter codes.
    static const std::vector<Language>& knownLanguages();

    // Fills TA_Alle with the known languages and moves those whose program language file exists to TA_Alt.
    void FillLanguages();
    // Creates or updates every language file of a language; false when the run was ended by the operator.
    bool CreateLanguage(const QString& name, const QString& code);
    // Deletes the language files of a language (not of "DEU"), after asking; true when deleted.
    bool DeleteLanguage(const QString& code);

    void FormInit() override;

    TkbmMemTable* TA_Alle = nullptr;
    TkbmMemTable* TA_Alt = nullptr;
    QListWidget* GR_Alle = nullptr;
    QListWidget* GR_Alt = nullptr;
    QToolButton* SB_toAlt = nullptr;
    QToolButton* SB_toAlle = nullptr;
    QToolButton* SB_Refresh = nullptr;
    QStatusBar* StatusBar = nullptr;

protected:
    void registerHandlers(HandlerTable& handlers) override;
    void bindFields(ComponentBinder& binder) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void SB_toAltClick();
    void SB_toAlleClick();
    void SB_RefreshClick();
    // Runs CreateLanguage with language loading switched off and the form disabled.
    bool runCreate(const QString& name, const QString& code);
    void moveLanguage(TkbmMemTable* from, TkbmMemTable* to, const QString& code);
    void showLists();
    void status(const QString& text);
    // The (name, code) of the selected row of a list; empty when none.
    std::optional<Language> selected(QListWidget* list, TkbmMemTable* table) const;
    // Asks whether to go on after a file failed; false ends the run.
    bool goOnAfter(const QString& text, const QString& key, const QString& file, const QString& language,
                   const QString& error);
    bool createProgramTexts(const QString& code);
    bool createFormFiles(const QString& name, const QString& code);
    bool createMaskFiles(const QString& name, const QString& code);
    bool createLookupListFiles(const QString& name, const QString& code);
    bool createGridFiles(const QString& name, const QString& code);
    void createMenuFile(const QString& code);
};

} // namespace vamo::forms
