/*
 * Formats values and lays out report pages in millimetres, either drawing them with a QPainter or
 * only counting them. The constructor resolves each column, group field and group sum to an index
 * once. render walks the RowSource with a Pass that tracks page and y position; it prints a group
 * head when a key changes, group footers innermost first, and a grand total. print and writePdf
 * run render twice: first without a painter to learn the page total for "Seite n von m", then
 * drawing, which needs a source that can rewind. writeCsv shares the value formatting but none of
 * the geometry.
 */
#include "plugins/reporter/ReportLayout.h"

#include "framework/core/Codec.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

namespace vamo::report {

namespace {

// Margins are measured from the paper edge, since writePdf sets zero device margins; the head
// fills kTop to kBodyTop, 12 to 33 mm.
constexpr double kLeft = 15, kRight = 10, kTop = 12, kBottom = 12;
constexpr double kRowHeight = 4.5, kGroupHeadHeight = 6.5, kSumHeight = 5.5, kTotalHeight = 7;
constexpr double kBodyTop = kTop + 21;

// Only these types count as numbers: a bool or a numeric string is printed as text and never
// summed.
bool isNumber(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

const QLocale& german()
{
    static const QLocale l(QLocale::German, QLocale::Germany);
    return l;
}

const QLocale& germanPlain()
{
    static const QLocale l = [] {
        QLocale x(QLocale::German, QLocale::Germany);
        x.setNumberOptions(QLocale::OmitGroupSeparator);
        return x;
    }();
    return l;
}

// With a format, the decimals are the characters after the first ".", so "#,##0.00" gives 2 with
// grouping. Without one, 1234 prints "1234" and 1234.5 prints "1234,50"; the 1e15 bound sends very
// large values to two decimals.
QString formatNumber(double d, const QString& format)
{
    int decimals = 0;
    bool grouping = false;
    if (format.isEmpty()) {
        decimals = d == std::floor(d) && std::fabs(d) < 1e15 ? 0 : 2;
    } else {
        const qsizetype dot = format.indexOf(u'.');
        decimals = dot < 0 ? 0 : int(format.size() - dot - 1);
        grouping = format.contains(u',');
    }
    // With two decimals, -0.004 lies below 0.005, becomes 0 and prints "0,00".
    if (decimals > 0 && std::fabs(d) < 0.5 * std::pow(10.0, -decimals))
        d = 0; // no "-0,00"
    return (grouping ? german() : germanPlain()).toString(d, 'f', decimals);
}

// The flag is only ever set, never cleared, so one cell with "<b>" makes the caller's whole row
// bold; the tags are removed either way.
QString stripBold(QString text, bool& bold)
{
    if (text.contains(QLatin1String("<b>"), Qt::CaseInsensitive)) {
        bold = true;
        text.remove(QStringLiteral("<b>"), Qt::CaseInsensitive).remove(QStringLiteral("</b>"), Qt::CaseInsensitive);
    }
    return text;
}

int fieldIndex(const QStringList& fields, const QString& name)
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace

QString formatValue(const QVariant& v, const QString& format)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (isNumber(v))
        return formatNumber(v.toDouble(), format);
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(format.isEmpty() ? QStringLiteral("dd.MM.yyyy") : format);
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime t = v.toDateTime();
        if (!format.isEmpty())
            return t.toString(format);
        // Without a format, a date-time at midnight prints as the date alone, e.g. 05.03.2024;
        // otherwise the time is added as hh:mm.
        return t.time() == QTime(0, 0) ? t.date().toString(QStringLiteral("dd.MM.yyyy"))
                                       : t.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    }
    return v.toString();
}

// Everything is resolved by name once, without case, so render only indexes lists. totalSums_ and
// groupSums_ hold column positions in the definition, not source indexes, because render keeps its
// sums per column.
ReportLayout::ReportLayout(const ReportDefinition& definition, const QStringList& fields)
    : def_(definition), fields_(fields)
{
    for (const ReportColumn& c : def_.columns) {
        const int i = fieldIndex(fields, c.field);
        if (i < 0)
            throw ReportError(QStringLiteral("Die Spalte %1 ist nicht in den Daten des Berichts").arg(c.field));
        columnIndex_.append(i);
        if (c.sum)
            totalSums_.append(int(columnIndex_.size() - 1));
    }
    for (const ReportGroup& g : def_.groups) {
        const int i = fieldIndex(fields, g.field);
        if (i < 0)
            throw ReportError(QStringLiteral("Das Gruppenfeld %1 ist nicht in den Daten des Berichts").arg(g.field));
        groupIndex_.append(i);
        QList<int> sums;
        for (const QString& s : g.sums) {
            const int col = [&] {
                for (qsizetype k = 0; k < def_.columns.size(); ++k)
                    if (def_.columns[k].field.compare(s, Qt::CaseInsensitive) == 0)
                        return int(k);
                return -1;
            }();
            // A group sum must name a report column, since its sum line prints in that column's
            // cell.
            if (col < 0)
                throw ReportError(QStringLiteral("Die Gruppensumme %1 ist keine Spalte des Berichts").arg(s));
            sums.append(col);
        }
        groupSums_.append(sums);
    }
}

// The state of one pass: position, page and the drawing tools.
struct ReportLayout::Pass {
    const ReportLayout& layout;
    QPainter* painter;
    const PageHead& head;
    int totalPages;
    int page = 0;
    double y = 0;
    double scale = 1; // device units per millimetre
    QFont normal, bold, title;
    std::optional<QFontMetricsF> normalMetrics, boldMetrics;
    // Tracks which body font the painter holds, so setBold only switches fonts on a change.
    bool boldActive = false;

    double bottom() const { return layout.pageHeightMm() - kBottom; }
    double px(double mm) const { return mm * scale; }

    void setBold(bool b)
    {
        if (b != boldActive) {
            painter->setFont(b ? bold : normal);
            boldActive = b;
        }
    }

    // Text in a cell from x (mm) of width w (mm) on the baseline of a line starting at top (mm).
    void cell(const QString& text, double x, double w, bool right, double top, double height)
    {
        if (text.isEmpty())
            return;
        const QFontMetricsF& fm = boldActive ? *boldMetrics : *normalMetrics;
        // One millimetre of the width is kept clear, 0.5 mm on each side, and longer text is cut
        // with an ellipsis to fit.
        const double width = px(w - 1);
        QString t = text;
        double advance = fm.horizontalAdvance(t);
        if (advance > width) {
            t = fm.elidedText(t, Qt::ElideRight, width);
            advance = fm.horizontalAdvance(t);
        }
        // The baseline sits 0.6 mm plus the font's descent above the bottom of the line.
        const double baseline = px(top + height) - fm.descent() - px(0.6);
        painter->drawText(QPointF(right ? px(x + w - 0.5) - advance : px(x + 0.5), baseline), t);
    }

    void hline(double atY, double x0, double x1)
    {
        painter->drawLine(QPointF(px(x0), px(atY)), QPointF(px(x1), px(atY)));
    }

    double tableRight() const
    {
        double x = kLeft;
        for (const ReportColumn& c : layout.def_.columns)
            x += c.widthMm;
        // The table ends after the last column but never past the right margin; portrait caps it
        // at 200 mm.
        return std::min(x, layout.pageWidthMm() - kRight);
    }

    void newPage()
    {
        // The device already holds its first page, so a new device page is requested only from the
        // second page on.
        if (painter && page > 0)
            static_cast<QPagedPaintDevice*>(painter->device())->newPage();
        ++page;
        // Page count and y advance before the painter check, so the counting pass breaks pages
        // exactly where the drawing pass does.
        y = kBodyTop;
        if (!painter)
            return;
        const double right = layout.pageWidthMm() - kRight;
        painter->setFont(title);
        const QFontMetricsF tm(title, painter->device());
        painter->drawText(QPointF(px(kLeft), px(kTop) + tm.ascent()), head.title);
        // The title font was put on the painter directly, so boldActive is forced to true to make
        // setBold(false) really install the normal font.
        boldActive = true;
        setBold(false);
        const QString pageText = QStringLiteral("Seite %1 von %2").arg(page).arg(totalPages);
        cell(head.date, kLeft, right - kLeft, true, kTop, 5);
        cell(head.client, kLeft, right - kLeft, false, kTop + 6, kRowHeight);
        cell(pageText, kLeft, right - kLeft, true, kTop + 6, kRowHeight);
        hline(kTop + 11.5, kLeft, right);
        setBold(true);
        double x = kLeft;
        for (const ReportColumn& c : layout.def_.columns) {
            cell(c.title, x, c.widthMm, c.right, kTop + 13, kRowHeight + 0.5);
            x += c.widthMm;
        }
        hline(kTop + 19, kLeft, tableRight());
        setBold(false);
    }

    void ensure(double height)
    {
        // page == 0 opens the first page on the first output. After that a break comes when the
        // block would cross the bottom margin, 285 mm on A4 portrait.
        if (page == 0 || y + height > bottom())
            newPage();
    }

    void row(const QStringList& cells, bool isBold, double height, bool lineAbove = false)
    {
        if (painter) {
            setBold(isBold);
            if (lineAbove)
                hline(y + 0.3, kLeft, tableRight());
            double x = kLeft;
            for (qsizetype i = 0; i < cells.size(); ++i) {
                const ReportColumn& c = layout.def_.columns[i];
                cell(cells[i], x, c.widthMm, c.right, y, height);
                x += c.widthMm;
            }
        }
        y += height;
    }

    void text(const QString& t, bool isBold, double height)
    {
        if (painter) {
            setBold(isBold);
            cell(t, kLeft, tableRight() - kLeft, false, y, height);
        }
        y += height;
    }
};

int ReportLayout::render(RowSource& source, QPainter* painter, const PageHead& head, int totalPages) const
{
    Pass p{*this, painter, head, totalPages, 0, 0, 1, {}, {}, {}, {}, {}, false};
    if (painter) {
        // Device units per millimetre; at the PDF's 300 dpi this is about 11.81.
        p.scale = painter->device()->logicalDpiX() / 25.4;
        p.normal = QFont(QStringLiteral("DejaVu Sans"));
        p.normal.setPointSizeF(8.5);
        p.bold = p.normal;
        p.bold.setBold(true);
        p.title = p.normal;
        p.title.setPointSizeF(13);
        p.title.setBold(true);
        p.normalMetrics.emplace(p.normal, painter->device());
        p.boldMetrics.emplace(p.bold, painter->device());
        // A pen of width 0 is cosmetic, so rules are one device pixel wide at any resolution.
        painter->setPen(QPen(Qt::black, 0));
    }
    const int nGroups = int(groupIndex_.size());
    const int nCols = int(columnIndex_.size());
    QStringList keys(nGroups);
    // Each group level and the total accumulate every numeric column; sumLine later prints only
    // the columns named in groupSums_ or totalSums_.
    QList<QList<double>> groupTotals(nGroups, QList<double>(nCols, 0.0));
    QList<double> total(nCols, 0.0);
    bool any = false;

    const auto sumLine = [&](const QList<int>& cols, const QList<double>& values, const QString& label,
                             double height) {
        QStringList cells(nCols);
        for (int c : cols)
            cells[c] = formatNumber(values[c], def_.columns[c].format);
        // The label goes into the first cell unless that column holds a sum, e.g. "Summe Nord" to
        // the left of the summed amounts.
        if (nCols > 0 && !cols.contains(0))
            cells[0] = label;
        p.ensure(height);
        p.row(cells, true, height, true);
    };
    const auto footer = [&](int level) {
        if (!groupSums_[level].isEmpty())
            sumLine(groupSums_[level], groupTotals[level], QStringLiteral("Summe ") + keys[level], kSumHeight);
    };

    QVariantList values;
    QStringList cells(nCols);
    source.rewind();
    while (source.next(values)) {
        int changed = -1;
        QStringList now(nGroups);
        for (int g = 0; g < nGroups; ++g) {
            now[g] = formatValue(values.value(groupIndex_[g]), {});
            // changed is the outermost level whose key differs from the previous row. On the first
            // row it is 0, so every head is printed.
            if (changed < 0 && (!any || now[g] != keys[g]))
                changed = g;
        }
        if (changed >= 0) {
            // Footers close innermost first, down to the changed level, and before the keys are
            // overwritten, so each sum line still names the group it ends.
            if (any)
                for (int g = nGroups - 1; g >= changed; --g)
                    footer(g);
            // Every level from the changed one inward restarts, even when its own key is
            // unchanged.
            for (int g = changed; g < nGroups; ++g) {
                keys[g] = now[g];
                groupTotals[g].fill(0.0);
                const QString headText = def_.groups[g].head.isEmpty()
                    ? now[g]
                    : fillPlaceholders(def_.groups[g].head, [&](const QString& name) {
                          const int i = fieldIndex(fields_, name);
                          // Placeholders in the head take the current row's values by field name;
                          // an unknown name becomes empty.
                          return i < 0 ? QString() : formatValue(values.value(i), {});
                      });
                // Room for the head plus one row is required, so a head is never left alone at the
                // foot of a page; the 1.5 mm gap is part of the head's height.
                p.ensure(kGroupHeadHeight + kRowHeight);
                p.y += 1.5;
                p.text(headText, true, kGroupHeadHeight - 1.5);
            }
        }
        any = true;
        // Group heads and footers above still run in this pass, with drawing skipped and only
        // their heights counted.
        if (!painter) { // counting: only the height matters
            p.ensure(kRowHeight);
            p.y += kRowHeight;
            continue;
        }
        bool bold = false;
        for (int c = 0; c < nCols; ++c) {
            const QVariant& v = values.value(columnIndex_[c]);
            // bold starts false for each row. A numeric cell is added to the total and to every
            // group level at once.
            cells[c] = stripBold(formatValue(v, def_.columns[c].format), bold);
            if (isNumber(v)) {
                const double d = v.toDouble();
                total[c] += d;
                for (int g = 0; g < nGroups; ++g)
                    groupTotals[g][c] += d;
            }
        }
        p.ensure(kRowHeight);
        p.row(cells, bold, kRowHeight);
    }
    if (any) {
        for (int g = nGroups - 1; g >= 0; --g)
            footer(g);
        if (!totalSums_.isEmpty()) {
            // A 1 mm gap separates the total from the last group footer.
            p.y += 1;
            sumLine(totalSums_, total, QStringLiteral("Gesamt"), kTotalHeight);
        }
    } else {
        // With no rows, one page still carries the head and "Keine Daten", so a report always has
        // at least one page.
        p.ensure(kRowHeight);
        p.text(QStringLiteral("Keine Daten"), false, kRowHeight);
    }
    // This is the number of pages started. The counting pass returns the same number that the
    // drawing pass prints as the total in "Seite n von m".
    return p.page;
}

int ReportLayout::print(RowSource& source, QPainter& painter, const PageHead& head) const
{
    // render rewinds the source itself, so the drawing pass starts again at the first row.
    const int pages = render(source, nullptr, head, 0);
    return render(source, &painter, head, pages);
}

qint64 ReportLayout::writeCsv(RowSource& source, const QString& path) const
{
    // Written beside the target and renamed over it at the end: a failed run leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2").arg(path, file.errorString()));
    // A field with ";", a quote or a line break is quoted and its quotes are doubled: a"b becomes
    // "a""b".
    const auto quoted = [](QString t) {
        if (t.contains(u';') || t.contains(u'"') || t.contains(u'\n') || t.contains(u'\r'))
            return u'"' + t.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
        return t;
    };
    QStringList line;
    for (const ReportColumn& c : def_.columns)
        line.append(quoted(c.title));
    file.write(vamo::codec::toWin1252(line.join(u';')) + "\r\n");
    qint64 n = 0;
    QVariantList values;
    source.rewind();
    while (source.next(values)) {
        line.clear();
        bool bold = false;
        for (qsizetype c = 0; c < def_.columns.size(); ++c)
            line.append(quoted(stripBold(formatValue(values.value(columnIndex_[c]), def_.columns[c].format), bold)));
        file.write(vamo::codec::toWin1252(line.join(u';')) + "\r\n");
        ++n;
    }
    if (!file.commit())
        throw ReportError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2").arg(path, file.errorString()));
    // The count covers data rows only, not the title line.
    return n;
}

int writePdf(const ReportLayout& layout, RowSource& source, const PageHead& head, const QString& path)
{
    // Counting runs before the file is opened, because the page total appears in every head.
    const int pages = layout.render(source, nullptr, head, 0);
    // Written beside the target and renamed over it at the end: a failed run leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2").arg(path, file.errorString()));
    QPdfWriter writer(&file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(layout.pageWidthMm() > layout.pageHeightMm() ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait);
    // No device margins are set, because the layout places everything from the paper edge with its
    // own millimetre margins.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    writer.setTitle(head.title);
    writer.setCreator(QStringLiteral("VAMO"));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden").arg(path));
    layout.render(source, &painter, head, pages);
    // Ending the painter finishes the PDF in the file, and only then does commit put it in place
    // of the target.
    if (!painter.end() || !file.commit())
        throw ReportError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden").arg(path));
    return pages;
}

} // namespace vamo::report
