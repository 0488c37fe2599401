#pragma once
// Printing a memo of the cost forms (the protocols of the closing, job and allocation forms) with margins in
// centimetres on the printer the operator sets up.
#include <QString>

class QPrinter;
class QTextEdit;

namespace vamo::datamodule {
class TDM_Vamo;
}

namespace vamo::ktools {

// What the page rectangle is computed from, in the printer's device units: resolution, the offset of the
// printable area from the paper's corner, and the size of the printable area.
struct PrinterMetrics {
    int dpiX = 0;
    int dpiY = 0;
    int offsetX = 0;
    int offsetY = 0;
    int pageWidth = 0;
    int pageHeight = 0;
};

// A rectangle as left, top, right and bottom edge (right and bottom outside), relative to the printable area.
struct PageRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PageRect&) const = default;
};

// The memo's page rectangle for margins in centimetres: left = round(dpiX * left / 2.54) - offsetX,
// top = round(dpiY * top / 2.54) - offsetY, right = pageWidth - round(dpiX * right / 2.54) - offsetX,
// bottom = pageHeight - round(dpiY * bottom / 2.54) - offsetY.
PageRect MemoPageRect(const PrinterMetrics& printer, double left, double right, double top, double bottom);

// The metrics of a set-up printer.
PrinterMetrics PrinterMetricsOf(const QPrinter& printer);

// Shows the data module's printer set-up dialog and prints the memo's text `copies` times into the page
// rectangle of the margins, at the size the memo shows it in points, each page headed by the caption; one print
// job titled with the caption. True when printed; false when the dialog was
// cancelled or the printer could not be started.
bool PrintMemo(datamodule::TDM_Vamo& dm, const QString& caption, QTextEdit& memo, int copies, double left,
               double right, double top, double bottom);

} // namespace vamo::ktools
