#pragma once
// The program speaks German whatever the machine's locale: Qt's own texts (the standard buttons, the colour, file
// and print dialogs, the edits' context menus) come from Qt's German translations, and dates, month and day names
// are formatted with the German locale. Made once after the application object; what it installed is removed
// again when it goes.
#include <QLocale>
#include <memory>
#include <vector>

class QTranslator;

class GermanLanguage {
public:
    GermanLanguage();
    ~GermanLanguage();
    GermanLanguage(const GermanLanguage&) = delete;
    GermanLanguage& operator=(const GermanLanguage&) = delete;

    // Whether Qt's German translations were found (without them Qt's own texts stay English).
    bool translated() const { return !translators_.empty(); }

private:
    std::vector<std::unique_ptr<QTranslator>> translators_;
    QLocale previous_;
};
