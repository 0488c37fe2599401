// The pure rules of the company settings form.
#include "shell/company/CompanyRules.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vamo::company;

// The cases cover how logoFileText stores a chosen logo path. A file directly in the client folder
// keeps only its name, whether or not the folder ends in a slash. A file in a subfolder or outside
// the folder keeps its full path. An empty choice stays empty. The chosen path is streamed with
// each failure to show which case broke.
TEST(MandantendatenRules, LogoInTheClientFolderIsKeptByItsNameAlone)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    struct Case {
        QString chosen;
        QString folder;
        QString stored;
    };
    for (const Case& c : {Case{folder + "/logo.bmp", folder, "logo.bmp"},
                          Case{folder + "/logo.bmp", folder + "/", "logo.bmp"},
                          Case{folder + "/sub/logo.bmp", folder, folder + "/sub/logo.bmp"},
                          Case{"/elsewhere/logo.bmp", folder, "/elsewhere/logo.bmp"},
                          Case{"", folder, ""}})
        EXPECT_EQ(logoFileText(c.chosen, c.folder).toStdString(), c.stored.toStdString()) << c.chosen.toStdString();
}

// The combo items and the short texts must share their positions, so the two lists need equal
// sizes before any index is used.
TEST(MandantendatenRules, AllocationBasisCombosMatchByPosition)
{
    ASSERT_EQ(ilvBasisItems().size(), ilvBasisTexts().size());
    // Positions 0, 1 and 2 map to the codes A, N and J in both directions. Each item is the code,
    // a dash, then the text at the same position.
    for (const auto& [index, code] : {std::pair{0, "A"}, std::pair{1, "N"}, std::pair{2, "J"}}) {
        EXPECT_EQ(ilvBasisCode(index).toStdString(), code);
        EXPECT_EQ(ilvBasisIndex(QString::fromLatin1(code)), index);
        EXPECT_TRUE(ilvBasisItems()[index].startsWith(QString::fromLatin1(code) + "-"));
        EXPECT_TRUE(ilvBasisItems()[index].endsWith(ilvBasisTexts()[index]));
    }
    EXPECT_EQ(ilvBasisTexts()[1], QStringLiteral("2-nur im akt. Monat neu berechnen"));
    // Inputs outside the table give neutral results: an empty code gives index -1, and index 3
    // past the three entries gives an empty code.
    EXPECT_EQ(ilvBasisIndex(QString()), -1);
    EXPECT_EQ(ilvBasisCode(3), QString());
}

TEST(MandantendatenRules, StoredTexts)
{
    // The largest range value must print as plain digits with no exponent or decimals. Dates print
    // as dd.MM.yyyy, and an invalid date prints as an empty text.
    EXPECT_EQ(numberRangeText(999999999999.0), QStringLiteral("999999999999"));
    EXPECT_EQ(numberRangeText(1.0), QStringLiteral("1"));
    EXPECT_EQ(dateText(QDate(2026, 1, 1)), QStringLiteral("01.01.2026"));
    EXPECT_EQ(dateText(QDate()), QString());
    // reportPattern drops the menu's '&', adds a leading K and appends the wildcard suffix.
    // clientListName joins the number and the name with an underscore.
    EXPECT_EQ(reportPattern(QStringLiteral("&Mandantendaten")), QStringLiteral("KMandantendaten*.fr4"));
    EXPECT_EQ(clientListName(QStringLiteral("7"), QStringLiteral("Muster")), QStringLiteral("7_Muster"));
    // Any day in 2026, here 9 July, gives the whole calendar year from 1 January to 31 December.
    const FiscalYearDates fy = firstOpeningFiscalYear(QDate(2026, 7, 9));
    EXPECT_EQ(fy.von, QDate(2026, 1, 1));
    EXPECT_EQ(fy.bis, QDate(2026, 12, 31));
}
