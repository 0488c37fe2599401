/*
 * Prints the contents of a QTextEdit through the data module's printer-setup dialog. Margins in
 * centimetres become device units relative to the printable area. A clone of the document gets its
 * pixel font sizes turned into points and is laid out for the printer. It is then drawn in slices
 * of the text area's height, each under a bold title. Every copy repeats all pages on the same
 * QPainter.
 */
#include "shell/ktools/PrintMemo.h"

#include "shell/datamodule/TDM_Vamo.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextEdit>
#include <cmath>
#include <memory>
#include <vector>

namespace vamo::ktools {

namespace {

// Centimetres in device units, rounded half to even.
int units(int dpi, double cm)
{
    // std::nearbyint follows the current rounding mode, which by default rounds half to even; 300
    // dpi and 2.54 cm give 300.
    return int(std::nearbyint(dpi * cm / 2.54));
}

// The memo's fonts at their size on the screen, in points: a font sized in pixels (as the forms' designs size
// them) would be laid out in the printer's pixels, a tenth of a point high on a printer of 1200 dpi.
void sizeFontsInPoints(QTextDocument& doc, double screenDpi)
{
    // On a 96 dpi screen, 16 pixels become 12 points.
    const auto points = [screenDpi](int pixels) { return pixels * 72.0 / screenDpi; };
    QFont font = doc.defaultFont();
    if (font.pixelSize() > 0) {
        font.setPointSizeF(points(font.pixelSize()));
        doc.setDefaultFont(font);
    }
    struct Range {
        int from, length;
        QTextCharFormat format;
    };
    // Ranges are collected first and applied after the loop, so the document is not changed while
    // its fragments are being walked.
    std::vector<Range> pixelSized;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!format.hasProperty(QTextFormat::FontPixelSize))
                continue;
            const int pixels = format.intProperty(QTextFormat::FontPixelSize);
            // A pixel size of 0 or less is only dropped, so the fragment keeps the size it
            // inherits.
            format.clearProperty(QTextFormat::FontPixelSize);
            if (pixels > 0)
                format.setFontPointSize(points(pixels));
            pixelSized.push_back({fragment.position(), fragment.length(), format});
        }
    }
    for (const Range& r : pixelSized) {
        QTextCursor cursor(&doc);
        cursor.setPosition(r.from);
        cursor.setPosition(r.from + r.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(r.format);
    }
}

} // namespace

// The painter's origin is the corner of the printable area, so the printer's offset is taken off
// each edge. At 600 dpi a 2 cm left margin is 472 units, or 422 with an offset of 50. Right and
// bottom are the far edges.
PageRect MemoPageRect(const PrinterMetrics& m, double left, double right, double top, double bottom)
{
    return {units(m.dpiX, left) - m.offsetX, units(m.dpiY, top) - m.offsetY,
            m.pageWidth - units(m.dpiX, right) - m.offsetX, m.pageHeight - units(m.dpiY, bottom) - m.offsetY};
}

PrinterMetrics PrinterMetricsOf(const QPrinter& printer)
{
    const int resolution = printer.resolution();
    const QPageLayout layout = printer.pageLayout();
    const QRect paper = layout.fullRectPixels(resolution);
    const QRect printable = layout.paintRectPixels(resolution);
    // The offsets are the unprintable margins, measured in device pixels at the printer's
    // resolution.
    return {printer.logicalDpiX(), printer.logicalDpiY(), printable.left() - paper.left(),
            printable.top() - paper.top(),   printer.width(),        printer.height()};
}

bool PrintMemo(datamodule::TDM_Vamo& dm, const QString& caption, QTextEdit& memo, int copies, double left,
               double right, double top, double bottom)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(caption);
    QCoreApplication::processEvents();
    // When there is no dialog function or the user cancels, false is returned and nothing is
    // printed.
    if (!dm.PrinterSetupDialog1 || !dm.PrinterSetupDialog1(printer, memo.window()))
        return false;
    printer.setDocName(caption);
    // Zero or negative copies count as success, with no page printed.
    if (copies < 1)
        return true;

    const PageRect r = MemoPageRect(PrinterMetricsOf(printer), left, right, top, bottom);
    // QRect built from two points includes both corners, hence the -1, so that the width equals
    // right minus left.
    QRect area(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    if (area.width() <= 0 || area.height() <= 0) // margins wider than the paper: the whole printable area
        area = QRect(0, 0, printer.width(), printer.height());

    // The memo's text laid out for the printer at its size on the screen, in pages of the rectangle's size below
    // the title, which heads every page.
    std::unique_ptr<QTextDocument> doc(memo.document()->clone());
    sizeFontsInPoints(*doc, memo.logicalDpiY());
    doc->documentLayout()->setPaintDevice(&printer);
    QFont titleFont = doc->defaultFont();
    titleFont.setBold(true);
    const QFontMetricsF titleMetrics(titleFont, &printer);
    // The title band is two line spacings: the title line plus one empty line before the text.
    const int titleHeight = int(std::ceil(titleMetrics.lineSpacing() * 2));
    const QRect title(area.left(), area.top(), area.width(), int(std::ceil(titleMetrics.lineSpacing())));
    const QString titleText = titleMetrics.elidedText(caption, Qt::ElideRight, area.width());
    // On an area no more than twice the band's height, the text is not moved down and starts at
    // the same top as the title.
    if (area.height() > 2 * titleHeight)
        area.setTop(area.top() + titleHeight);
    doc->setPageSize(area.size());
    // An empty document still prints one page carrying the title.
    const int pages = std::max(1, doc->pageCount());

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int copy = 0; copy < copies; ++copy) {
        for (int page = 0; page < pages; ++page) {
            if (copy > 0 || page > 0)
                printer.newPage();
            painter.setFont(titleFont);
            painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, titleText);
            painter.save();
            // Shifting up by page * area.height() lets the clip rectangle in document coordinates
            // pick out this page's slice. Page 2 with a height of 5000 draws document y
            // 10000..15000 at the area's top.
            painter.translate(area.left(), area.top() - page * area.height());
            doc->drawContents(&painter, QRectF(0, page * area.height(), area.width(), area.height()));
            painter.restore();
        }
        QCoreApplication::processEvents();
    }
    painter.end();
    return true;
}

} // namespace vamo::ktools
