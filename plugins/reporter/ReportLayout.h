#pragma once
// Pages of a report: a head on every page (title, client, date, "Seite n von m", column heads), the rows with
// group heads and group sums, and the total. Geometry is in millimetres, so the pages are counted without a
// device; the same pass then draws on a PDF writer or a printer.
#include "plugins/reporter/ReportDefinition.h"
#include "plugins/reporter/ReportSources.h"

#include <QString>
#include <QVariant>

class QPainter;

namespace vamo::report {

// A value as the report prints it: numbers German ("1.234,50"; the format gives the decimals after "." and
// grouping with ","; without a format integers plain and others with two decimals), dates "dd.MM.yyyy" or the
// format, text as it is.
QString formatValue(const QVariant& value, const QString& format);

struct PageHead {
    QString title;
    QString client;
    QString date; // "dd.MM.yyyy"
};

class ReportLayout {
public:
    // Binds the columns and groups to the fields of the source; a column or group field the source lacks raises
    // ReportError.
    ReportLayout(const ReportDefinition& definition, const QStringList& fields);

    // One pass over the rows from the start of the source. Without a painter only the pages are counted; with
    // one they are drawn (the painter is active on a paged device), numbered "of totalPages". Returns the pages.
    int render(RowSource& source, QPainter* painter, const PageHead& head, int totalPages) const;
    // Both passes: counts, rewinds, draws. Returns the pages.
    int print(RowSource& source, QPainter& painter, const PageHead& head) const;

    // The data rows as CSV (";" separated, column titles first, windows-1252, CR LF); group heads and sums are
    // left out. Returns the rows written.
    qint64 writeCsv(RowSource& source, const QString& path) const;

    double pageWidthMm() const { return def_.landscape ? 297 : 210; }
    double pageHeightMm() const { return def_.landscape ? 210 : 297; }

private:
    struct Pass;
    ReportDefinition def_;
    QList<int> columnIndex_; // source index of each column
    QList<int> groupIndex_;  // source index of each group field
    QList<QList<int>> groupSums_; // per group: the columns summed
    QList<int> totalSums_;        // the columns summed into the total
    QStringList fields_;
};

// Writes the report as PDF (A4 in the definition's orientation). Returns the pages.
int writePdf(const ReportLayout& layout, RowSource& source, const PageHead& head, const QString& path);

} // namespace vamo::report
