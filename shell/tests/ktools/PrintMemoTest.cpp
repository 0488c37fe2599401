// Printing a memo: the page rectangle from the margins, and the print through the data module's printer set-up
// dialog (played by the test: cancelled, or set up to write a PDF file).
#include "framework/core/BasisDefs.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/PrintMemo.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace vamo::ktools;
using vamo::datamodule::TDM_Vamo;

namespace {

int pdfPages(const QByteArray& pdf)
{
    return int(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
}

QString lines(int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QStringLiteral("Protokollzeile %1").arg(i);
    return out.join(u'\n');
}

// The words of a PDF's first page with their height in points, top to bottom (pdftotext of poppler-utils).
struct PdfWord {
    QString text;
    double top;
    double height;
};

std::vector<PdfWord> pdfWords(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1"), file,
                                          QStringLiteral("-")});
    p.waitForFinished(30000);
    std::vector<PdfWord> words;
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = word.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); it.hasNext();) {
        const auto m = it.next();
        words.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble() - m.captured(1).toDouble()});
    }
    return words;
}

} // namespace

TEST(PrintMemo, PageRectangleFromMarginsInCentimetres)
{
    struct {
        PrinterMetrics printer;
        double left, right, top, bottom;
        PageRect rect;
    } cases[] = {
        // A4 at 600 dpi without offsets, the margins of the protocol print buttons
        {{600, 600, 0, 0, 4960, 7016}, 1.6, 1.0, 1.0, 1.2, {378, 236, 4724, 6733}},
        // the printable area begins 100 / 120 units into the paper
        {{600, 600, 100, 120, 4760, 6776}, 1.6, 1.0, 1.0, 1.2, {278, 116, 4424, 6373}},
        // different resolutions across and down
        {{300, 600, 0, 0, 2480, 7016}, 2.54, 2.54, 2.54, 2.54, {300, 600, 2180, 6416}},
        // no margins: the paper's corner, outside the printable area
        {{600, 600, 50, 60, 4860, 6896}, 0, 0, 0, 0, {-50, -60, 4810, 6836}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemoPageRect(c.printer, c.left, c.right, c.top, c.bottom), c.rect)
            << c.printer.dpiX << " " << c.printer.offsetX << " " << c.left;
}

TEST(PrintMemo, CancelledSetUpPrintsNothing)
{
    vamo::test::TempDir dir;
    TBasisDefs defs;
    TDM_Vamo dm(defs);
    QTextEdit memo;
    memo.setPlainText(lines(3));
    int shown = 0;
    dm.PrinterSetupDialog1 = [&](QPrinter& printer, QWidget*) {
        ++shown;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.file(QStringLiteral("memo.pdf")));
        return false;
    };
    EXPECT_FALSE(PrintMemo(dm, QStringLiteral("Protokoll"), memo, 1, 1.6, 1.0, 1.0, 1.2));
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("memo.pdf"))));
}

TEST(PrintMemo, PrintsEveryCopyWithTheCaptionAsTitle)
{
    vamo::test::TempDir dir;
    TBasisDefs defs;
    TDM_Vamo dm(defs);
    QTextEdit memo;
    QString title;
    QString file;
    dm.PrinterSetupDialog1 = [&](QPrinter& printer, QWidget*) {
        title = printer.docName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    };
    struct {
        int lines;
        int copies;
        int pages; // 0: more than one page per copy
    } cases[] = {{3, 1, 1}, {3, 2, 2}, {400, 1, 0}};
    int longMemoPages = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines * 10 + c.copies);
        memo.setPlainText(lines(c.lines));
        file = dir.file(QStringLiteral("memo%1_%2.pdf").arg(c.lines).arg(c.copies));
        ASSERT_TRUE(PrintMemo(dm, QStringLiteral("Jahresabschluss-Protokoll"), memo, c.copies, 1.6, 1.0, 1.0, 1.2));
        EXPECT_EQ(title, "Jahresabschluss-Protokoll");
        const QByteArray pdf = vamo::test::readAll(file);
        ASSERT_TRUE(pdf.startsWith("%PDF"));
        if (c.pages > 0)
            EXPECT_EQ(pdfPages(pdf), c.pages);
        else
            EXPECT_GT(longMemoPages = pdfPages(pdf), 1);
    }
    // Two copies of the long memo: each copy starts on a page of its own.
    file = dir.file(QStringLiteral("long2.pdf"));
    ASSERT_TRUE(PrintMemo(dm, QStringLiteral("Protokoll"), memo, 2, 1.6, 1.0, 1.0, 1.2));
    EXPECT_EQ(pdfPages(vamo::test::readAll(file)), 2 * longMemoPages);
}

// The memo prints at the size it shows on the screen, in points, also when its font is sized in pixels (as the
// forms' designs size them), under its title.
TEST(PrintMemo, PrintsReadableAtTheMemosSizeUnderItsTitle)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    vamo::test::TempDir dir;
    TBasisDefs defs;
    TDM_Vamo dm(defs);
    QTextEdit memo;
    memo.setPlainText(lines(3));
    const QString file = dir.file(QStringLiteral("memo.pdf"));
    dm.PrinterSetupDialog1 = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    };
    const double dpi = memo.logicalDpiY();
    struct {
        const char* font;
        int pixels;       // 0: sized in points
        double points;    // the size the memo shows
    } cases[] = {{"pixels", 13, 13 * 72.0 / dpi}, {"points", 0, 10.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        QFont font(QStringLiteral("DejaVu Sans"));
        if (c.pixels > 0)
            font.setPixelSize(c.pixels);
        else
            font.setPointSizeF(c.points);
        memo.setFont(font);
        memo.document()->setDefaultFont(font);
        ASSERT_TRUE(PrintMemo(dm, QStringLiteral("Verrechnungsprotokoll"), memo, 1, 1.6, 1.0, 1.0, 1.2));
        const std::vector<PdfWord> words = pdfWords(file);
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words.front().text, "Verrechnungsprotokoll");
        const auto line = std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == "Protokollzeile"; });
        ASSERT_NE(line, words.end());
        EXPECT_GT(line->top, words.front().top);
        // A word's box is about the font's line height: its size and a bit.
        EXPECT_GE(line->height, c.points * 0.9) << line->height;
        EXPECT_LE(line->height, c.points * 1.6) << line->height;
    }
}
