/*
 * Checks sScramble and sUnscramble: scrambling keeps the length, changes every character, is
 * undone by sUnscramble and is its own inverse. Its windows-1252 output avoids a fixed set of
 * bytes, and it refuses characters or lengths it cannot store, while unscrambling accepts any
 * stored byte.
 */
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"

#include <gtest/gtest.h>

TEST(Scramble, RoundTripsAndChangesEveryCharacter)
{
    // Empty, plain ASCII, accented text with the euro sign, and 255 characters, the longest length
    // accepted (256 throws, as the next test shows).
    for (const QString& secret : {QString(), QStringLiteral("masterkey"), QStringLiteral("Päßwört €12!"),
                                  QString(255, QLatin1Char('x'))}) {
        const QString scrambled = sScramble(secret);
        EXPECT_EQ(scrambled.size(), secret.size());
        for (qsizetype i = 0; i < secret.size(); ++i)
            EXPECT_NE(scrambled[i], secret[i]);
        EXPECT_EQ(sUnscramble(scrambled), secret);
        EXPECT_EQ(sScramble(scrambled), secret) << "the operation is its own inverse";
    }
}

TEST(Scramble, EveryOtherPrintableCharacterIsStorable)
{
    // Every printable windows-1252 character except the four that the key maps onto a forbidden byte.
    QString all;
    for (int b = 0x20; b < 0x100; ++b) {
        const bool unprintable = b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        const bool refused = b == '^' || b == 0xA1 || b == 0xAB || b == 0xAC;
        if (!unprintable && !refused)
            all += vamo::codec::win1252Char(static_cast<unsigned char>(b));
    }
    // The text is scrambled in chunks of 200 characters, because anything over 255 would throw
    // ERangeError.
    for (qsizetype i = 0; i < all.size(); i += 200) {
        const QString part = all.mid(i, 200);
        const QByteArray bytes = vamo::codec::toWin1252(sScramble(part));
        for (const char b : bytes)
            for (const unsigned char bad : {0x00, 0x0A, 0x0D, 0xA6, 0xFF})
                EXPECT_NE(static_cast<unsigned char>(b), bad);
    }
}

TEST(Scramble, RefusesWhatCannotBeStored)
{
    for (const QString& secret : {QStringLiteral("a^b"), QStringLiteral("\u00A1"), QStringLiteral("\u00AB"),
                                  QStringLiteral("\u00AC"), QStringLiteral("x\u03A9")})
        EXPECT_THROW(sScramble(secret), EVamo) << secret.toStdString();
    EXPECT_THROW(sScramble(QString(256, QLatin1Char('x'))), ERangeError);
    EXPECT_THROW(sUnscramble(QString(256, QLatin1Char('x'))), ERangeError);
    // Unscrambling never refuses: whatever is stored comes back, byte for byte.
    for (int b = 0; b < 256; ++b) {
        const QString stored(vamo::codec::win1252Char(static_cast<unsigned char>(b)));
        EXPECT_EQ(sUnscramble(sUnscramble(stored)), stored) << b;
    }
}
