/*
 * Reads and edits the start value of the period views as Name=Value lines, and gives a grid the
 * read-only colour. startLines splits the text. startValueOf and setStartValueOf then find a line
 * through nameMatches, which compares the trimmed text before the first '=' with the name,
 * ignoring case.
 */
#include "postings/periodviews/PeriodStart.h"

#include "framework/grid/TsGrid.h"

#include <QPalette>
#include <QRegularExpression>

namespace vamo::postings::periodviews {

namespace {

// A line without '=' never matches, so it is kept but never read or replaced.
bool nameMatches(const QString& line, const QString& name)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList startLines(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    lines.removeIf([](const QString& l) { return l.trimmed().isEmpty(); });
    return lines;
}

QString startValueOf(const QStringList& lines, const QString& name)
{
    for (const QString& l : lines)
        if (nameMatches(l, name))
            return l.mid(l.indexOf(QLatin1Char('=')) + 1).trimmed();
    return {};
}

void setStartValueOf(QStringList& lines, const QString& name, const QString& value)
{
    for (QString& l : lines)
        if (nameMatches(l, name)) {
            // The line keeps its own spelling and spacing of the name, and the new value is stored
            // untrimmed.
            l = l.left(l.indexOf(QLatin1Char('='))) + QLatin1Char('=') + value;
            return;
        }
    lines << name + QLatin1Char('=') + value;
}

void paintReadOnly(grid::TsGrid& grid)
{
    QPalette p = grid.palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    grid.setPalette(p);
}

} // namespace vamo::postings::periodviews
