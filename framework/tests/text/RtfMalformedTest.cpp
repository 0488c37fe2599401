/*
 * Feeds broken, hostile and random RTF to readRtf and rtfToPlainText. Both must read what they
 * can, agree on the text, report the fault as an RtfError and stay within bounds. Font sizes are
 * clamped, and whatever the reader produced must survive a write and a re-read unchanged.
 */
#include "framework/text/Rtf.h"

#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace vamo::text;

namespace {

// nested(3, "x") gives {\rtf1 {{x}}}: three groups, counting the root.
QByteArray nested(int depth, const QByteArray& inner)
{
    // depth counts the root group
    return "{\\rtf1 " + QByteArray(depth - 1, '{') + inner + QByteArray(depth - 1, '}') + "}";
}

} // namespace

TEST(RtfMalformed, ReadsWhatItCanAndReportsTheFault)
{
    const struct {
        QByteArray in;
        RtfError error;
        QString text;
    } cases[] = {
        {"{\\rtf1 Hallo", RtfError::Unterminated, QStringLiteral("Hallo")},
        {"{\\rtf1 Hallo\\par Welt\\", RtfError::Unterminated, QStringLiteral("Hallo\nWelt")},
        {"{\\rtf1 Hallo}} Rest {", RtfError::None, QStringLiteral("Hallo")},
        {"{\\rtf1 \\'zz x}", RtfError::None, QStringLiteral("zz x")},
        {"{\\rtf1 a\\'4", RtfError::Unterminated, QStringLiteral("a4")},
        {"{\\rtf1 \\u}", RtfError::None, QString()},
        {"{\\rtf1 \\u99999999999999999999 x}", RtfError::None, QString(QChar(0xFFFF))},
        {"{\\rtf1 a\\bin999999 }}}}", RtfError::Unterminated, QStringLiteral("a")},
        {"{\\rtf1 {\\pict\\bin3 }}{x}b}", RtfError::None, QStringLiteral("b")},
        {"{\\rtf1\\uc1000000\\u65 abcdefghijklmnopqrstuvwxyz}", RtfError::None, QStringLiteral("Aqrstuvwxyz")},
        {"{\\rtf1 {\\*\\unknown {{nested} stuff} } visible}", RtfError::None, QStringLiteral(" visible")},
        {"{\\rtf1 \\" + QByteArray(10000, 'a') + "99999999999 x}", RtfError::None, QStringLiteral("x")},
        {QByteArray("{\\rtf1 a\x01\x02\0b}", 13), RtfError::None, QStringLiteral("ab")},
        {"{\\rtf1 {\\fonttbl{\\f0 Never closed", RtfError::Unterminated, QString()},
        {"{\\rtf1 {\\colortbl\\red999\\green-5;}\\cf1 x}", RtfError::None, QStringLiteral("x")},
        {"{\\rtf}", RtfError::None, QString()},
        {nested(kMaxRtfDepth, "x"), RtfError::None, QStringLiteral("x")},
        {nested(kMaxRtfDepth + 1, "x"), RtfError::TooDeep, QString()},
        {"{\\rtf1 vorher\\par" + QByteArray(100000, '{'), RtfError::TooDeep, QStringLiteral("vorher")},
        {"Hallo", RtfError::NotRtf, QString()},
    };
    for (const auto& c : cases) {
        QTextDocument doc;
        const RtfReadResult r = readRtf(c.in, doc);
        // Only the first 80 bytes label a failure, since some inputs are 100000 bytes long.
        EXPECT_EQ(r.error, c.error) << c.in.left(80).constData();
        EXPECT_EQ(r.ok(), c.error == RtfError::None);
        // For a non-RTF input rtfToPlainText returns the text itself, so only the document is
        // compared.
        if (c.error != RtfError::NotRtf) {
            EXPECT_EQ(rtfToPlainText(c.in), c.text) << c.in.left(80).constData();
        }
        // toRawText keeps paragraph separators (U+2029); they are mapped to \n so the result can
        // be compared with the plain text.
        EXPECT_EQ(doc.toRawText().replace(QChar::ParagraphSeparator, u'\n'), c.text) << c.in.left(80).constData();
    }
}

TEST(RtfMalformed, SizesAreBounded)
{
    QTextDocument doc;
    ASSERT_TRUE(readRtf("{\\rtf1\\fs0 a\\fs-8 b\\fs99999999 c}", doc).ok());
    QTextCursor c(&doc);
    c.setPosition(1);
    // Position 1 reads the format of 'a', whose \fs0 falls back to 12 pt. 'c' at position 3 has
    // its huge size clamped to 1638 pt.
    EXPECT_DOUBLE_EQ(c.charFormat().fontPointSize(), 12);
    c.setPosition(3);
    EXPECT_DOUBLE_EQ(c.charFormat().fontPointSize(), 1638);
}

TEST(RtfMalformed, RandomBytesNeverCrash)
{
    // Rich text cut and spliced at random: the reader must stay within bounds whatever comes.
    const QByteArray seedText =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
        "\\uc1\\pard\\qc\\b\\cf1\\fs40 Gr\\'fc\\'df \\u8364? {\\*\\x y}{\\pict\\bin2 {}}\\par}";
    const char alphabet[] = "{}\\'*0123456789abfuclpqr -;\r\n\x80\xff";
    // A fixed seed makes every run see the same inputs, so a failure is reproducible from its hex
    // dump.
    QRandomGenerator rng(20261214);
    for (int round = 0; round < 3000; ++round) {
        QByteArray in = "{\\rtf1";
        const int len = rng.bounded(200);
        for (int i = 0; i < len; ++i) {
            // One step in three splices up to 11 bytes of real RTF from a random place. The other
            // steps add one character from the alphabet, whose size minus one leaves out the
            // terminating NUL.
            if (rng.bounded(3) == 0)
                in += seedText.mid(rng.bounded(seedText.size()), rng.bounded(12));
            else
                in += alphabet[rng.bounded(int(sizeof alphabet - 1))];
        }
        QTextDocument doc;
        readRtf(in, doc);
        rtfToPlainText(in);
        QTextDocument again;
        // The writer's output for whatever was read must read back to the same raw text.
        readRtf(writeRtf(doc), again);
        EXPECT_EQ(again.toRawText(), doc.toRawText()) << in.toHex().constData();
    }
}
