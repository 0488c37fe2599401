/*
 * Tests RichText. Values nobody edited come back unchanged whatever their bytes, even broken RTF
 * or empty bytes. An edited plain value is written back as windows-1252 with CR LF, and an edited
 * rich one goes through the RTF writer. Copies own separate documents but keep the modified state,
 * and a format-only change counts as an edit.
 */
#include "framework/text/RichText.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace vamo::text;

namespace {

// Unusual but valid spelling that our writer would never produce: only an untouched value keeps it.
const QByteArray kStoredRtf =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
    "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\lang1031\\f0\\fs20 Gr\\'fc\\'dfe  {\\b Welt}\\par\n"
    "\\sa200 zweite\\par\n}\n" + QByteArray(1, '\0'); // the rich edit may leave a NUL behind the text

void append(QTextDocument* doc, const QString& text)
{
    // Inserting through a cursor is an edit, so it sets the document's modified flag.
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    c.insertText(text);
}

} // namespace

TEST(RichText, UnmodifiedValuesAreWrittenBackByteForByte)
{
    // Covers rich text, plain text with mixed line ends and high bytes, unterminated RTF and an
    // empty value.
    const QByteArray values[] = {
        kStoredRtf,
        QByteArray("Zeile 1\r\nZeile 2\rZeile 3\n\xe4\x80 "),
        QByteArray("{\\rtf1 broken {\\b never closed"),
        QByteArray(),
    };
    for (const QByteArray& v : values) {
        const RichText value(v);
        EXPECT_FALSE(value.isModified());
        EXPECT_EQ(value.toBytes(), v);
        const RichText copy = value;
        EXPECT_EQ(copy.toBytes(), v);
    }
    EXPECT_EQ(RichText(kStoredRtf).toRtf(), kStoredRtf);
}

TEST(RichText, PlainTextStaysPlain)
{
    RichText value(QByteArray("Gr\xfc\xdf" "e\r\nZeile"));
    EXPECT_FALSE(value.isRtf());
    EXPECT_EQ(value.plainText(), QString::fromUtf8("Grüße\nZeile"));
    // CR LF counts as one line break, so the two lines give two blocks.
    EXPECT_EQ(value.document()->blockCount(), 2);

    append(value.document(), QString::fromUtf8("\n€ und α"));
    EXPECT_TRUE(value.isModified());
    // The expected bytes show € as windows-1252 byte 0x80 and α, which that code page lacks, as
    // '?'. The new line gets CR LF like the old ones.
    EXPECT_EQ(value.toBytes(), QByteArray("Gr\xfc\xdf" "e\r\nZeile\r\n\x80 und ?"));
    const QByteArray rtf = value.toRtf();
    EXPECT_TRUE(isRtf(rtf));
    // toRtf writes the document, so α survives there.
    EXPECT_EQ(rtfToPlainText(rtf), QString::fromUtf8("Grüße\nZeile\n€ und α"));
}

TEST(RichText, EditedRichTextIsWrittenAsRtf)
{
    RichText value(kStoredRtf);
    ASSERT_TRUE(value.isRtf());
    ASSERT_TRUE(value.readResult().ok());
    EXPECT_EQ(value.plainText(), QString::fromUtf8("Grüße  Welt\nzweite"));

    RichText untouched = value;
    QTextCursor c(value.document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat bold = c.charFormat();
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral(" neu"), bold);
    EXPECT_TRUE(value.isModified());
    EXPECT_FALSE(untouched.isModified()); // the copy has a document of its own
    EXPECT_EQ(untouched.toBytes(), kStoredRtf);

    const QByteArray written = value.toBytes();
    EXPECT_NE(written, kStoredRtf);
    const RichText reread(written);
    EXPECT_EQ(reread.plainText(), QString::fromUtf8("Grüße  Welt\nzweite neu"));
    // Bold is switched on before the inserted text. The two blanks are the control word's
    // delimiter plus the text's own leading space.
    EXPECT_TRUE(written.contains("zweite\\b  neu\\par")) << written.constData();

    const RichText modifiedCopy = value; // the modified state travels with a copy
    EXPECT_TRUE(modifiedCopy.isModified());
    EXPECT_EQ(modifiedCopy.toBytes(), written);
}

TEST(RichText, PlainTextKeepsNonBreakingSpacesAndBreaksLines)
{
    EXPECT_EQ(RichText("{\\rtf1 a\\~b\\line c\\par d}").plainText(), QString::fromUtf8("a\u00a0b\nc\nd"));
}

TEST(RichText, FormatOnlyChangesCountAsEdits)
{
    RichText value(kStoredRtf);
    QTextCursor c(value.document());
    c.select(QTextCursor::Document);
    QTextBlockFormat centre;
    centre.setAlignment(Qt::AlignHCenter);
    c.mergeBlockFormat(centre);
    EXPECT_TRUE(value.isModified());
    EXPECT_TRUE(value.toBytes().contains("\\pard\\qc")) << value.toBytes().constData();
}
