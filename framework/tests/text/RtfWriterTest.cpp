#include "framework/text/Rtf.h"
#include "framework/tests/text/DocDump.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace vamo::text;
using vamo::text::test::dump;

namespace {

// Every property is set explicitly so the dump does not depend on the document's default font. The
// default, invalid colour leaves the foreground unset and adds nothing to the dump.
QTextCharFormat fmt(const QString& family, double points, bool bold = false, bool italic = false,
                    bool underline = false, QColor colour = {})
{
    QTextCharFormat f;
    f.setFontFamilies({family});
    f.setFontPointSize(points);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(italic);
    f.setFontUnderline(underline);
    if (colour.isValid())
        f.setForeground(colour);
    return f;
}

void paragraph(QTextCursor& c, Qt::Alignment align, bool first = false)
{
    QTextBlockFormat b;
    b.setAlignment(align);
    // A new document already holds one block, so the first paragraph takes over its format instead
    // of inserting another block.
    if (first)
        c.setBlockFormat(b);
    else
        c.insertBlock(b);
}

// A document as the text editor would produce it, using every format of the subset.
void buildSample(QTextDocument& doc)
{
    QTextCursor c(&doc);
    paragraph(c, Qt::AlignLeft, true);
    c.insertText(QString::fromUtf8("Grüße aus München: "), fmt("Arial", 10));
    c.insertText(QStringLiteral("fett"), fmt("Arial", 10, true));
    c.insertText(QStringLiteral(" "), fmt("Arial", 10));
    c.insertText(QStringLiteral("kursiv unterstrichen"), fmt("Arial", 10, false, true, true));
    paragraph(c, Qt::AlignHCenter);
    c.insertText(QString::fromUtf8("Rot 14 pt 5 €"), fmt("Times New Roman", 14, true, false, false, Qt::red));
    paragraph(c, Qt::AlignRight);
    c.insertText(QString::fromUtf8("α β Д 😀 and {braces} \\ back\tslash\u2028next line"),
                 fmt("Courier New", 8.5, false, false, false, QColor(0x12, 0x34, 0x56)));
    paragraph(c, Qt::AlignJustify);
    // Two justified paragraphs in a row leave an empty paragraph between them.
    paragraph(c, Qt::AlignJustify);
    c.insertText(QStringLiteral("0123 digits after a size, -dash, ending"), fmt("Arial", 11));
    // Digits right after a size change must not run into the \fs control word, as in \fs24 123.
    c.insertText(QStringLiteral("123"), fmt("Arial", 12));
    paragraph(c, Qt::AlignLeft);
}

} // namespace

TEST(RtfWriter, DocumentRoundTripsThroughRtf)
{
    QTextDocument original;
    buildSample(original);
    const QByteArray rtf = writeRtf(original);

    QTextDocument read;
    ASSERT_TRUE(readRtf(rtf, read).ok()) << rtf.constData();
    EXPECT_EQ(dump(read), dump(original)) << rtf.constData();
    // Writing the re-read document yields the very same bytes, so the writer is stable across a
    // round trip.
    EXPECT_EQ(writeRtf(read), rtf);
}

TEST(RtfWriter, HandWrittenRichTextRoundTrips)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
        "{\\f1\\fnil\\fcharset0 Verdana;}}\r\n{\\colortbl ;\\red0\\green128\\blue0;}\r\n"
        "\\viewkind4\\uc1\\pard\\f0\\fs20 Stra\\'dfe \\b 12\\b0\\par\r\n\\pard\\qc\\cf1\\f1\\fs32\\i\\'80 \\u8364? "
        "\\u1044?\\i0\\par\r\n\\pard\\qj\\ul Ende\\ulnone\\par\r\n}";
    QTextDocument first;
    ASSERT_TRUE(readRtf(rtf, first).ok());
    QTextDocument second;
    ASSERT_TRUE(readRtf(writeRtf(first), second).ok());
    EXPECT_EQ(dump(second), dump(first));
    // Three \par mark three paragraphs; the reader adds no empty block after the last one.
    EXPECT_EQ(second.blockCount(), 3);
}

TEST(RtfWriter, EncodesCharactersAsTheRichEditDoes)
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    doc.setPlainText(QString::fromUtf8("äÄß€ α {x} \\ a\tb"));
    const QByteArray rtf = writeRtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"))
        << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\'e4\\'c4\\'df\\'80 \\u945? \\{x\\} \\\\ a\\tab b\\par\r\n}")) << rtf.constData();
    // Arial 10 as the default font is written as font 0 at \fs20, that is 20 half points.
    EXPECT_TRUE(rtf.contains("\\pard\\f0\\fs20\\'e4")) << rtf.constData();
    EXPECT_FALSE(rtf.contains("colortbl")); // no colour used, no colour table
    for (char c : rtf)
        EXPECT_LT(static_cast<unsigned char>(c), 128u);
}

TEST(RtfWriter, PixelSizesOfPastedTextBecomePoints)
{
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<p><span style=\"font-size:16px\">x</span></p>"));
    // 16 px is taken as 12 pt and written as 24 half points.
    EXPECT_TRUE(writeRtf(doc).contains("\\fs24 x")) << writeRtf(doc).constData();
}

TEST(RtfWriter, EveryParagraphEndsWithPar)
{
    const struct {
        QString text;
        int pars;
    } cases[] = {{QString(), 1}, {QStringLiteral("a"), 1}, {QStringLiteral("a\nb"), 2}, {QStringLiteral("a\n"), 2},
                 {QStringLiteral("\n\n"), 3}};
    for (const auto& c : cases) {
        QTextDocument doc;
        doc.setPlainText(c.text);
        const QByteArray rtf = writeRtf(doc);
        // Each block ends with \par, an empty block included. "a\n" has two blocks and so two
        // \par, and an empty document has one.
        EXPECT_EQ(rtf.count("\\par\r\n"), c.pars) << rtf.constData();
        QTextDocument back;
        ASSERT_TRUE(readRtf(rtf, back).ok());
        EXPECT_EQ(back.blockCount(), doc.blockCount());
        EXPECT_EQ(rtfToPlainText(rtf), c.text);
    }
}

TEST(RtfWriter, PlainTextToRtfKeepsLinesAndFont)
{
    const QByteArray rtf = plainTextToRtf(QString::fromUtf8("Zeile 1\r\nZeile 2\rZeile 3\n\nÜ"),
                                          QFont(QStringLiteral("Courier New"), 9));
    EXPECT_TRUE(rtf.contains("{\\f0\\fnil\\fcharset0 Courier New;}")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\fs18 ")) << rtf.constData();
    // CR LF, CR and LF each end a line, and the empty line survives.
    EXPECT_EQ(rtfToPlainText(rtf), QString::fromUtf8("Zeile 1\nZeile 2\nZeile 3\n\nÜ"));
}
