/*
 * Checks the mask and picture-code helpers as plain functions, with no widget involved. A
 * VclEditMask is built from a source mask plus the date and time separators. Each case checks the
 * Qt input mask it becomes, the edit text with nothing typed, the text read back from a sample
 * edit text, and whether that sample counts as complete. The PictureCode tests cover pictureSetup
 * (the setup chosen by a picture's first letter), filterTyped (what a typed character becomes
 * under a setup), the default picture per field type and the typing mask of a date picture.
 */
#include "framework/controls/EditMask.h"
#include "framework/controls/PictureCode.h"

#include <gtest/gtest.h>

using namespace vamo::controls;

TEST(EditMask, TranslatesToInputMaskAndReadsText)
{
    // qt is the expected Qt input mask, empty is the edit text before anything is typed, edit is a
    // sample edit text, text is what text() reads from it, and complete is whether it counts as
    // filled.
    struct Case {
        const char* mask;
        const char* qt;
        const char* empty;
        const char* edit;
        const char* text;
        bool complete;
    };
    // First row worked through: '!' is dropped, each '0' becomes '9' and each '9' becomes '0', and
    // '/' becomes the date separator, so "!09/09/0000;1;_" gives "90.90.9999;_". Blank places read
    // as spaces. With ";1;" the literals stay in the text ("12.05.    "); with ";0;" they are left
    // out ("123-45" reads "12345"). A '0' place must be filled: "12.05.____" is incomplete, while
    // "1_.05.2024" is complete because its blank sits in a '9' place. A mask with no ";" part
    // still gets ";_".
    const Case cases[] = {
        {"!09/09/0000;1;_", "90.90.9999;_", "__.__.____", "12.05.____", "12.05.    ", false},
        {"!09/09/0000;1;_", "90.90.9999;_", "__.__.____", "1_.05.2024", "1 .05.2024", true},
        {"!09/09/0000\\ 90:00;1;_", "90.90.9999 09:99;_", "__.__.____ __:__", "01.02.2024 _8:30", "01.02.2024  8:30", true},
        {"!09/09/00;1;_", "90.90.99;_", "__.__.__", "31.12.99", "31.12.99", true},
        {"00000;0;_", "99999;_", "_____", "123__", "123  ", false},
        {"000-00;0;*", "999-99;*", "***-**", "123-45", "12345", true},
        {">LL<ll;1;_", ">AA<aa;_", "____", "ABcd", "ABcd", true},
        {"\\N\\D-CC", "\\N\\D-XX;_", "ND-__", "ND-ab", "ND-ab", true},
        {"aa_AA", "nn NN;_", "__ __", "x_ yz", "x  yz", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // '.' and ':' are what the mask's '/' and ':' come out as, e.g. "90:00" in the time row.
        const VclEditMask m(QString::fromUtf8(c.mask), QLatin1Char('.'), QLatin1Char(':'));
        EXPECT_EQ(m.qtInputMask(), QString::fromUtf8(c.qt));
        EXPECT_EQ(m.emptyEditText(), QString::fromUtf8(c.empty));
        EXPECT_EQ(m.text(QString::fromUtf8(c.edit)), QString::fromUtf8(c.text));
        EXPECT_EQ(m.isComplete(QString::fromUtf8(c.edit)), c.complete);
        // The blank edit text must count as blank for every mask, whatever its blank character.
        EXPECT_TRUE(m.isBlank(m.emptyEditText()));
    }
}

// An empty mask string is empty and yields no Qt input mask at all, not even the ";_" suffix.
TEST(EditMask, EmptyMaskHasNoInputMask)
{
    const VclEditMask m(QString(), QLatin1Char('.'), QLatin1Char(':'));
    EXPECT_TRUE(m.isEmpty());
    EXPECT_TRUE(m.qtInputMask().isEmpty());
}

TEST(PictureCode, SetupByFirstLetter)
{
    // maxLength, filter, charCase and password are the fields of the PictureSetup that the picture
    // must produce.
    struct Case {
        const char* picture;
        int maxLength;
        TypingFilter filter;
        CharCase charCase;
        bool password;
    };
    // The first letter picks the setup. N, n and D filter numbers, and "N7.2" takes its length 7
    // from the integer part. "A1JN" allows one character out of "JN". C sets only a length. U and
    // L set only the case, so "U10" still has maxLength 0. P asks for a password, and an empty
    // picture sets nothing.
    const Case cases[] = {
        {"N7.2", 7, TypingFilter::Number, CharCase::Normal, false},
        {"n12.2", 12, TypingFilter::Number, CharCase::Normal, false},
        {"D10", 10, TypingFilter::Number, CharCase::Normal, false},
        {"A1JN", 1, TypingFilter::Allowed, CharCase::Normal, false},
        {"C50", 50, TypingFilter::None, CharCase::Normal, false},
        {"U10", 0, TypingFilter::None, CharCase::Upper, false},
        {"L", 0, TypingFilter::None, CharCase::Lower, false},
        {"P", 0, TypingFilter::None, CharCase::Normal, true},
        {"", 0, TypingFilter::None, CharCase::Normal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        const PictureSetup s = pictureSetup(QString::fromUtf8(c.picture));
        EXPECT_EQ(s.maxLength, c.maxLength);
        EXPECT_EQ(s.filter, c.filter);
        EXPECT_EQ(s.charCase, c.charCase);
        EXPECT_EQ(s.password, c.password);
    }
    // An 'M' picture hands the rest of the string on unchanged as the platform mask.
    EXPECT_EQ(pictureSetup("M!09/9000;1;_").platformMask, QStringLiteral("!09/9000;1;_"));
    EXPECT_EQ(pictureSetup("A1JN").allowed, QStringLiteral("JN"));
}

TEST(PictureCode, TypingFilters)
{
    // Three setups under test: a number, a one-character yes/no and free text; the decimal
    // separator passed below is a comma.
    const PictureSetup number = pictureSetup("N7.2");
    const PictureSetup yesNo = pictureSetup("A1JN");
    const PictureSetup text = pictureSetup("C20");
    const QChar comma(QLatin1Char(','));
    // In a number picture '.' turns into the decimal separator, digits, '-' and the separator
    // itself pass, and a letter is refused.
    EXPECT_EQ(filterTyped(number, QLatin1Char('.'), comma), comma);
    EXPECT_EQ(filterTyped(number, QLatin1Char('7'), comma), QLatin1Char('7'));
    EXPECT_EQ(filterTyped(number, QLatin1Char('-'), comma), QLatin1Char('-'));
    EXPECT_EQ(filterTyped(number, comma, comma), comma);
    EXPECT_FALSE(filterTyped(number, QLatin1Char('a'), comma));
    EXPECT_EQ(filterTyped(number, QChar(22), comma), QChar(22)); // Ctrl+V passes
    // An allowed set is matched after upper-casing, so 'j' comes out as 'J'; 'x' is outside the
    // set and refused.
    EXPECT_EQ(filterTyped(yesNo, QLatin1Char('j'), comma), QLatin1Char('J'));
    EXPECT_EQ(filterTyped(yesNo, QLatin1Char('N'), comma), QLatin1Char('N'));
    EXPECT_FALSE(filterTyped(yesNo, QLatin1Char('x'), comma));
    EXPECT_EQ(filterTyped(text, QLatin1Char('x'), comma), QLatin1Char('x'));
}

TEST(PictureCode, DefaultsAndDateMasks)
{
    // Strings keep their field size, whole numbers get fixed widths (4 and 9), floats get two
    // decimals, and a blob gets no picture.
    EXPECT_EQ(defaultPicture(ftString, 30), QStringLiteral("C30"));
    EXPECT_EQ(defaultPicture(ftSmallint, 0), QStringLiteral("N4.0"));
    EXPECT_EQ(defaultPicture(ftInteger, 0), QStringLiteral("N9.0"));
    EXPECT_EQ(defaultPicture(ftFloat, 0), QStringLiteral("N12.2"));
    EXPECT_EQ(defaultPicture(ftDate, 0), QStringLiteral("D10"));
    EXPECT_EQ(defaultPicture(ftTime, 0), QStringLiteral("T8"));
    EXPECT_EQ(defaultPicture(ftDateTime, 0), QStringLiteral("D16"));
    EXPECT_TRUE(defaultPicture(ftBlob, 0).isEmpty());
    // The date length picks the typing mask: 10 has a four-digit year, 16 adds hours and minutes,
    // 8 has a two-digit year, and any other length, such as 7, gets none.
    EXPECT_EQ(dateTypingMask("D10"), QStringLiteral("!09/09/0000;1;_"));
    EXPECT_EQ(dateTypingMask("D16"), QStringLiteral("!09/09/0000\\ 90:00;1;_"));
    EXPECT_EQ(dateTypingMask("D8"), QStringLiteral("!09/09/00;1;_"));
    EXPECT_TRUE(dateTypingMask("D7").isEmpty());
}
