// The program speaks German whatever the machine's locale: month names and Qt's own buttons and dialogs.
#include "framework/core/GermanLanguage.h"

#include <QColorDialog>
#include <QDate>
#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(GermanLanguage, MonthNamesAndQtsOwnTextsAreGermanUnderAnEnglishLocale)
{
    // Runs under the C locale and under US English, so the German texts can't come from the
    // machine's own settings.
    for (const QLocale& machine : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(machine.name().toStdString());
        QLocale::setDefault(machine);
        {
            // While this object lives, the default locale and Qt's own texts are German;
            // translated() reports whether Qt's German translations could be loaded.
            const GermanLanguage german;
            ASSERT_TRUE(german.translated()) << "Qt's German translations are missing (qt6-translations-l10n)";
            const QLocale locale;
            const QStringList shortNames = {locale.monthName(3, QLocale::ShortFormat),
                                            locale.monthName(5, QLocale::ShortFormat),
                                            locale.monthName(10, QLocale::ShortFormat),
                                            locale.monthName(12, QLocale::ShortFormat)};
            EXPECT_EQ(shortNames, QStringList({"März", "Mai", "Okt.", "Dez."}));
            EXPECT_EQ(locale.toString(QDate(2026, 3, 1), QStringLiteral("d. MMMM yyyy")), "1. März 2026");
            QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
            EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), "&Ja");
            EXPECT_EQ(box.button(QDialogButtonBox::No)->text(), "&Nein");
            EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Abbrechen");
            QColorDialog colours;
            // Forcing the non-native dialog makes its title come from Qt's translated text.
            colours.setOption(QColorDialog::DontUseNativeDialog);
            EXPECT_EQ(colours.windowTitle(), "Farbauswahl");
        }
        // Gone with the object: the machine's language again.
        EXPECT_EQ(QLocale().monthName(3, QLocale::ShortFormat), "Mar");
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Cancel");
    }
    // Restores the system locale so later tests don't inherit US English.
    QLocale::setDefault(QLocale::system());
}
