#include "shell/ktools/PrintMemo.h"

#include "shell/datamodule/TDM_Vamo.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextEdit>
#include <cmath>
#include <memory>

namespace vamo::ktools {

namespace {

// Centimetres in device units, rounded half to even.
int units(int dpi, double cm)
{
    return int(std::nearbyint(dpi * cm / 2.54));
}

} // namespace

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
    return {printer.logicalDpiX(), printer.logicalDpiY(), printable.left() - paper.left(),
            printable.top() - paper.top(),   printer.width(),        printer.height()};
}

bool PrintMemo(datamodule::TDM_Vamo& dm, const QString& caption, QTextEdit& memo, int copies, double left,
               double right, double top, double bottom)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(caption);
    QCoreApplication::processEvents();
    if (!dm.PrinterSetupDialog1 || !dm.PrinterSetupDialog1(printer, memo.window()))
        return false;
    printer.setDocName(caption);
    if (copies < 1)
        return true;

    const PageRect r = MemoPageRect(PrinterMetricsOf(printer), left, right, top, bottom);
    QRect area(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    if (area.width() <= 0 || area.height() <= 0) // margins wider than the paper: the whole printable area
        area = QRect(0, 0, printer.width(), printer.height());

    // The memo's text laid out for the printer, in pages of the rectangle's size.
    std::unique_ptr<QTextDocument> doc(memo.document()->clone());
    doc->documentLayout()->setPaintDevice(&printer);
    doc->setPageSize(area.size());
    const int pages = std::max(1, doc->pageCount());

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int copy = 0; copy < copies; ++copy) {
        for (int page = 0; page < pages; ++page) {
            if (copy > 0 || page > 0)
                printer.newPage();
            painter.save();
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
