#pragma once
// TFAddSprachen: creates every language file of a new language (program texts, forms, masks and menu) and
// deletes a language.
#include "framework/forms/TsForm.h"

class QStatusBar;
class QToolButton;
class TkbmMemTable;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::forms {

class TFAddSprachen : public TsForm {
    Q_OBJECT
public:
    // Registers the grid classes its design needs.
    explicit TFAddSprachen(QWidget* owner = nullptr);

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
    grid::TsGrid* GR_Alle = nullptr;
    grid::TsGrid* GR_Alt = nullptr;
    grid::TsNavBar* NB_Alt = nullptr;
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
    void status(const QString& text);
    // The language of the current row of a table; empty when it has none.
    std::optional<Language> selected(TkbmMemTable* table) const;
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
