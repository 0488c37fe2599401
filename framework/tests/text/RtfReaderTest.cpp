/*
 * Reads realistic notes and small crafted cases with readRtf and compares the documents through
 * dump, and checks rtfToPlainText on rich and plain values. It covers Unicode escapes and their
 * skip count, group-scoped formatting, the font and colour tables, and refusal of non-RTF input.
 * It also checks that what the writer produces from a read note reads back to the same dump and
 * plain text.
 */
#include "framework/text/Rtf.h"
#include "framework/tests/text/DocDump.h"

#include <QTextDocument>
#include <gtest/gtest.h>

using namespace vamo::text;
using vamo::text::test::dump;

namespace {

// What a German rich edit control writes for a formatted note.
const QByteArray kRichEditNote =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
    "{\\f1\\fmodern\\fprq1\\fcharset0 Courier New;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
    "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\lang1031\\f0\\fs20 Gr\\'fc\\'dfe aus M\\'fcnchen\\par\r\n"
    "\\b Fett\\b0 , \\i kursiv\\i0 , \\ul unterstrichen\\ulnone\\par\r\n"
    "\\pard\\qc\\cf1\\fs28 Rot und gro\\'df\\cf0\\fs20\\par\r\n"
    "\\pard\\qr\\f1 Preis: 12,50 \\'80\\par\r\n"
    "\\pard\\qj\\cf2\\f0 \\u8364? und \\u8212?\\par\r\n"
    "}\r\n";

// WordPad-style text with a style sheet, document information, a picture, a hyperlink field and escapes.
const QByteArray kWordPadNote =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\r\n"
    "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}\r\n"
    "{\\info{\\author Anna}{\\title Notiz}}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang7 Zeile 1\\line Zeile 2\\tab Tab\\par\r\n"
    "Klammern \\{ \\} und \\\\ Backslash{\\pict\\wmetafile8\\picw100 0a0b0c{\\*\\blipuid 123}}\\par\r\n"
    "{\\field{\\*\\fldinst{HYPERLINK \"http://example.org\"}}{\\fldrslt{\\ul Link}}}\\par\r\n"
    "}";

// Returns the dump even when reading failed, so a test sees the partial document; the error is
// stored only when a pointer is given.
QString read(const QByteArray& rtf, RtfError* error = nullptr)
{
    QTextDocument doc;
    const RtfReadResult r = readRtf(rtf, doc);
    if (error)
        *error = r.error;
    return dump(doc);
}

} // namespace

TEST(RtfReader, RichEditNoteWithUmlautsColoursSizesAndAlignment)
{
    RtfError error;
    EXPECT_EQ(read(kRichEditNote, &error),
              QString::fromUtf8("L Arial/10\"Grüße aus München\"\n"
                                "L Arial/10/b\"Fett\" Arial/10\", \" Arial/10/i\"kursiv\" Arial/10\", \" "
                                "Arial/10/u\"unterstrichen\"\n"
                                "C Arial/14/#ff0000\"Rot und groß\"\n"
                                "R Courier New/10\"Preis: 12,50 €\"\n"
                                "J Arial/10/#0000ff\"€ und —\""));
    EXPECT_EQ(error, RtfError::None);
}

TEST(RtfReader, SkipsStyleSheetInfoPictureAndFieldInstruction)
{
    QTextDocument doc;
    EXPECT_TRUE(readRtf(kWordPadNote, doc).ok());
    // \line becomes U+2028 inside the paragraph rather than a new block, and the escaped braces
    // and backslash come out literally. Style sheet, info, picture and field instruction leave no
    // text; only the field result "Link" remains, with its underline. \fs22 gives 11 pt.
    EXPECT_EQ(dump(doc),
              QString::fromUtf8("L Calibri/11\"Zeile 1\u2028Zeile 2\tTab\"\n"
                                "L Calibri/11\"Klammern { } und \\ Backslash\"\n"
                                "L Calibri/11/u\"Link\""));
    // Reading leaves no modified flag and no undo step, so a freshly read RichText counts as
    // unmodified.
    EXPECT_FALSE(doc.isModified());
    EXPECT_FALSE(doc.isUndoAvailable());
}

TEST(RtfReader, PlainTextOfRichAndPlainValues)
{
    const struct {
        QByteArray in;
        QString text;
    } cases[] = {
        {kWordPadNote, QString::fromUtf8("Zeile 1\nZeile 2\tTab\nKlammern { } und \\ Backslash\nLink")},
        {kRichEditNote, QString::fromUtf8("Grüße aus München\nFett, kursiv, unterstrichen\nRot und groß\n"
                                          "Preis: 12,50 €\n€ und —")},
        {"Gr\xfc\xdf" "e\r\nZeile\rdrei\nvier \x80", QString::fromUtf8("Grüße\nZeile\ndrei\nvier €")},
        {"{\\rtf1 a\\par\\par}", QStringLiteral("a\n")},
        {"{\\rtf1 a\\par b}", QStringLiteral("a\nb")},
        {"{\\rtf1\\ansi }", QString()},
        {"", QString()},
        {" {\\rtf1 not rich}", QStringLiteral(" {\\rtf1 not rich}")},
    };
    // Non-RTF bytes are decoded as windows-1252, with CR LF, CR and LF each a line break and 0x80
    // becoming €. The last \par ends its paragraph without opening another, so a\par\par gives "a"
    // and an empty paragraph, hence "a\n". A leading blank already makes a value plain text.
    for (const auto& c : cases)
        EXPECT_EQ(rtfToPlainText(c.in), c.text) << c.in.constData();
}

TEST(RtfReader, UnicodeEscapesHonourTheSkipCount)
{
    const struct {
        QByteArray in;
        QString text;
    } cases[] = {
        {"{\\rtf1 \\u8364?}", QString::fromUtf8("€")},
        {"{\\rtf1 \\u8364\\'80 x}", QString::fromUtf8("€ x")},
        {"{\\rtf1\\uc2 \\u1044\\'c4\\'e4 x}", QString::fromUtf8("Д x")},
        {"{\\rtf1\\uc0 \\u1044 x}", QString::fromUtf8("Дx")},
        {"{\\rtf1 {\\uc3 \\u945 ab}c}", QString::fromUtf8("αc")},        // the group end stops the skipping
        {"{\\rtf1 {\\uc2 a}\\u945 bc}", QString::fromUtf8("aαc")},       // \ucN is scoped to its group
        {"{\\rtf1 \\u-10179?\\u-8704?}", QString::fromUtf8("😀")},        // negative values, surrogate pair
        {"{\\rtf1 \\u946\\par x}", QString::fromUtf8("βx")},             // a control word counts as one
        {"{\\rtf1 \\'e4\\'C4\\'9f\\~\\emdash}", QString::fromUtf8("äÄŸ\u00a0—")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtfToPlainText(c.in), c.text) << c.in.constData();
}

TEST(RtfReader, FormattingStatesAndTables)
{
    const struct {
        QByteArray in;
        QString dump;
    } cases[] = {
        // groups restore the character state
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}\\fs20 a{\\b b{\\i c}}d}",
         "L Arial/10\"a\" Arial/10/b\"b\" Arial/10/b/i\"c\" Arial/10\"d\""},
        // \plain resets character formats, \pard the alignment
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}\\qc\\b\\ul\\fs40 a\\par\\pard\\plain b\\par}",
         "C Arial/20/b/u\"a\"\nL Arial/12\"b\""},
        // a font table without inner groups; \deff chooses the default font
        {"{\\rtf1\\deff1{\\fonttbl\\f0\\fswiss Arial;\\f1\\froman Times New Roman;}x\\f0 y}",
         "L Times New Roman/12\"x\" Arial/12\"y\""},
        // colour 0 is automatic; unknown colour and font numbers fall back to the defaults
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}\\cf1 a\\cf0 b\\cf7 c\\f9 d}",
         "L Arial/12/#010203\"a\" Arial/12\"bcd\""},
        // a colour table whose first entry is a real colour
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl\\red0\\green128\\blue0;}\\cf0 g}", "L Arial/12/#008000\"g\""},
        // \b0 \i0 \ul0 switch off; sizes are half points
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}\\b\\i\\ul\\fs17 a\\b0\\i0\\ul0 b}",
         "L Arial/8.5/b/i/u\"a\" Arial/8.5\"b\""},
        // trailing paragraph without \par keeps its alignment; "\" before a line break ends a paragraph
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}a\\\r\n\\qr b}", "L Arial/12\"a\"\nR Arial/12\"b\""},
        // empty paragraphs
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}\\par\\par x\\par}", "L\nL\nL Arial/12\"x\""},
    };
    // Without \fs the size is 12 pt, and \fs17 gives 8.5 pt. Consecutive runs of equal format
    // merge in the dump, as "bcd" shows once the unknown colour and font numbers fall back to the
    // defaults.
    for (const auto& c : cases)
        EXPECT_EQ(read(c.in), c.dump) << c.in.constData();
}

TEST(RtfReader, RefusesPlainText)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("old"));
    const RtfReadResult r = readRtf("Hallo", doc);
    EXPECT_EQ(r.error, RtfError::NotRtf);
    EXPECT_FALSE(r.message().isEmpty());
    // Even a refused input clears the document, so none of the old content is left.
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_FALSE(isRtf("Hallo"));
    // isRtf needs the whole {\rtf prefix; a shorter start or empty bytes count as plain text.
    EXPECT_FALSE(isRtf("{\\rt"));
    EXPECT_FALSE(isRtf(""));
    EXPECT_TRUE(isRtf("{\\rtf1"));
}

TEST(RtfReader, RealisticNotesRoundTripThroughOurWriter)
{
    for (const QByteArray& rtf : {kRichEditNote, kWordPadNote}) {
        QTextDocument first;
        ASSERT_TRUE(readRtf(rtf, first).ok());
        const QByteArray written = writeRtf(first);
        QTextDocument second;
        ASSERT_TRUE(readRtf(written, second).ok()) << written.constData();
        // Dumps are compared rather than bytes, since the writer spells the note differently from
        // its source.
        EXPECT_EQ(dump(second), dump(first)) << written.constData();
        EXPECT_EQ(rtfToPlainText(written), rtfToPlainText(rtf));
    }
}
