/*
 * Checks the Windows-1252 and IBM850 conversions: every byte survives a decode and re-encode,
 * printable characters agree with the ICU decoders behind QStringDecoder, and encoding reports
 * characters a page can't hold.
 */
#include "framework/core/Codec.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace vamo::codec;

namespace {
QByteArray allBytes()
{
    // Holds each byte value once, in order, so index i is byte i.
    QByteArray b(256, '\0');
    for (int i = 0; i < 256; ++i)
        b[i] = static_cast<char>(i);
    return b;
}
} // namespace

TEST(Codec, EveryByteRoundTripsThroughBothPages)
{
    const QByteArray bytes = allBytes();
    bool lossless = false;
    EXPECT_EQ(toWin1252(fromWin1252(bytes), &lossless), bytes);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(toIbm850(fromIbm850(bytes), &lossless), bytes);
    EXPECT_TRUE(lossless);
}

TEST(Codec, AgreesWithIcuOnDefinedCharacters)
{
    // Printable characters must match ICU (ICU's IBM850 shuffles a few control bytes, which we keep as ASCII).
    const QByteArray bytes = allBytes();
    for (const char* name : {"windows-1252", "IBM850"}) {
        QStringDecoder icu(name);
        ASSERT_TRUE(icu.isValid()) << name;
        const QString expected = icu.decode(bytes);
        const QString ours = QByteArray(name) == "IBM850" ? fromIbm850(bytes) : fromWin1252(bytes);
        ASSERT_EQ(expected.size(), 256);
        // Only bytes from 0x20 upward, without 0x7F, are compared, since control bytes may differ.
        for (int i = 0x20; i < 256; ++i)
            if (i != 0x7F) {
                EXPECT_EQ(ours.at(i), expected.at(i)) << name << " byte " << i;
            }
    }
}

TEST(Codec, UnrepresentableCharactersAreReported)
{
    bool lossless = true;
    // The CJK character has no byte in the page, so it becomes "?" and clears lossless, while the
    // euro sign maps to 0x80.
    EXPECT_EQ(toWin1252(u"a\u4E2D€", &lossless), QByteArray("a?\x80"));
    EXPECT_FALSE(lossless);
    EXPECT_EQ(win1252Byte(QChar(0x20AC)), 0x80);
    EXPECT_EQ(win1252Byte(QChar(0x4E2D)), -1);
    EXPECT_EQ(win1252Char(0xA6), QChar(0xA6));
    EXPECT_EQ(toIbm850(u"äöüß"), QByteArray("\x84\x94\x81\xE1"));
}
