/*
 * Checks the menu language files from start to end. menuLanguageLines turns menu entries into
 * lines of the form key¦key¦translationÿ, and menuLanguageFileName builds and vets the file name.
 * MenuLanguage looks a caption up among the loaded lines, and writeMenuLanguageFile either merges
 * new lines into a file on disk or replaces it.
 */
#include "admin/menu/MenuLanguage.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

using namespace vamo::menu;

namespace {

// Builds an entry with only its caption set; every other field keeps MenuEntry's default.
MenuEntry entry(const QString& caption)
{
    MenuEntry e;
    e.caption = caption;
    return e;
}

} // namespace

TEST(MenuLanguage, LeavesOutSeparatorsAndBlankCaptions)
{
    // Separators ("-") and captions that are empty or only blanks give no line, so five entries
    // yield two; each kept caption fills both key fields and the translation stays empty.
    const QStringList lines = menuLanguageLines({entry("&Firma"), entry("-"), entry("  "), entry(""), entry("Ende")});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString::fromUtf8("&Firma¦&Firma¦ÿ"));
    EXPECT_EQ(lines[1], QString::fromUtf8("Ende¦Ende¦ÿ"));
    // The name is program, _MENUE and the language as extension; a language that is empty or holds
    // path characters gives an empty optional.
    EXPECT_EQ(menuLanguageFileName("VAMO", "ENG"), "VAMO_MENUE.ENG.TXT");
    EXPECT_FALSE(menuLanguageFileName("VAMO", "../../x"));
    EXPECT_FALSE(menuLanguageFileName("VAMO", ""));
}

TEST(MenuLanguage, EscapesTheFieldSeparator)
{
    // Inside a field, ¦ is written as \x and a tab as \t, so a caption can never split into extra
    // fields.
    EXPECT_EQ(menuLanguageLine(QString::fromUtf8("A¦B\tC")), QString::fromUtf8("A\\xB\\tC¦A\\xB\\tC¦ÿ"));
    // The lookup undoes the escape, so the caption "A¦B" still finds the stored key "A\xB".
    const MenuLanguage lang({QString::fromUtf8("A\\xB¦A\\xB¦Trÿ")});
    EXPECT_EQ(lang.translate(QString::fromUtf8("A¦B"), QString::fromUtf8("A¦B")), "Tr");
}

TEST(MenuLanguage, TranslatesByTheFirstMatchingKey)
{
    // Two keys differ only in case; the first in list order wins, so "&FIRMA" gets "&Company" and
    // not "Other".
    const MenuLanguage lang({QString::fromUtf8("&Firma¦&Firma¦&Companyÿ"), QString::fromUtf8("&firma¦&firma¦Otherÿ"),
                             QString::fromUtf8("Ende¦Ende¦ÿ")});
    EXPECT_EQ(lang.translate("&FIRMA", "&FIRMA"), "&Company");
    EXPECT_EQ(lang.translate("Ende", "Ende"), "Ende"); // an empty translation keeps the caption
    // A caption with no line in the language comes back unchanged.
    EXPECT_EQ(lang.translate("Neu", "Neu"), "Neu");
    EXPECT_EQ(lang.translate("&Firma", ""), "&Firma"); // no key, no translation
    // Even an empty language resolves escapes in the caption: \n becomes CR LF and \t a tab.
    EXPECT_EQ(MenuLanguage().translate("Zeile\\nzwei\\tTab", "x"), "Zeile\r\nzwei\tTab");
}

TEST(MenuLanguage, WritesAndMergesFiles)
{
    vamo::test::TempDir dir;
    const QString path = dir.file(*menuLanguageFileName("VAMO", "ENG"));
    // With true the file is merged with what is already on disk; each line is written in
    // single-byte form and ends in CR LF, as the expected bytes show.
    writeMenuLanguageFile(path, {menuLanguageLine("&Firma", "&Company")}, true);
    EXPECT_EQ(vamo::test::readAll(path), QByteArray("&Firma\xa6&Firma\xa6&Company\xff\r\n"));

    // "&FIRMA" matches the stored key whatever its case, so the old line and its translation stay
    // and only "Ende" is appended.
    writeMenuLanguageFile(path, menuLanguageLines({entry("&FIRMA"), entry("Ende")}), true);
    const MenuLanguage merged = MenuLanguage::load(path);
    EXPECT_EQ(merged.translate("&Firma", "&Firma"), "&Company"); // the existing translation stays
    EXPECT_EQ(vamo::test::readAll(path),
              QByteArray("&Firma\xa6&Firma\xa6&Company\xff\r\nEnde\xa6" "Ende\xa6\xff\r\n"));

    // With false the file is replaced, and only the new lines remain.
    writeMenuLanguageFile(path, menuLanguageLines({entry("Ende")}), false);
    EXPECT_EQ(vamo::test::readAll(path), QByteArray("Ende\xa6" "Ende\xa6\xff\r\n"));

    // A missing file loads as an empty language and raises no error.
    EXPECT_TRUE(MenuLanguage::load(dir.file("missing.TXT")).isEmpty());
}
