/*
 * Parses a report definition written as [section] headers and Name=Value lines. [Bericht] sets the
 * title, orientation, data source and preparation, [Abfrage] goes to parseQuerySection, [SQL] is
 * kept as text, [GruppeN] sections become groups and [Spalten] lines become columns. Other section
 * names are ignored. Each problem throws a ReportError with its German message. After all sections
 * are read, the definition must have [Bericht] and at least one column, and an SQL source needs
 * [SQL] text.
 */
#include "plugins/reporter/ReportDefinition.h"

#include <QHash>
#include <cmath>

namespace vamo::report {

namespace {

struct Section {
    QString name;
    QStringList lines;
};

// Headers are trimmed but body lines are kept raw, so SQL keeps its indentation. Lines before the
// first header are dropped.
QList<Section> sections(const QString& text)
{
    QList<Section> out;
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& raw : t.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            out.append({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        if (!out.isEmpty())
            out.last().lines.append(raw);
    }
    return out;
}

// Key=value lines of a section; names upper-cased.
QList<std::pair<QString, QString>> keyLines(const Section& s)
{
    QList<std::pair<QString, QString>> out;
    for (const QString& raw : s.lines) {
        const QString line = raw.trimmed();
        // Blank lines and lines starting with ';' or '#' are skipped here; the [SQL] text does not
        // pass through this function and keeps them.
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // A line needs a name before its '='. The value may itself contain '='.
        if (eq <= 0)
            throw ReportError(QStringLiteral("Zeile ohne \"=\" im Abschnitt [%1]: %2").arg(s.name, line));
        out.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return out;
}

QString keyValue(const QList<std::pair<QString, QString>>& keys, const QString& name)
{
    // When a name repeats, the first line wins.
    for (const auto& [k, v] : keys)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

QStringList fieldList(const QString& text)
{
    QStringList out;
    // Empty or blank items are dropped: "a,,b" and "a, ,b" both give a and b.
    for (const QString& f : text.split(u',', Qt::SkipEmptyParts))
        if (!f.trimmed().isEmpty())
            out.append(f.trimmed());
    return out;
}

ReportColumn column(const QString& field, const QString& layout)
{
    // The layout is Title;width;alignment;format;Summe. For example,
    // "Betrag;25,5;rechts;0.00;Summe" gives width 25.5, right alignment, format "0.00" and a sum.
    const QStringList p = layout.split(u';');
    ReportColumn c;
    c.field = field;
    c.title = p.value(0).trimmed();
    if (p.size() > 1 && !p[1].trimmed().isEmpty()) {
        bool ok = false;
        // A decimal comma is accepted in the width.
        c.widthMm = p[1].trimmed().replace(u',', u'.').toDouble(&ok);
        // Only widths in (0, 1000] mm are taken.
        if (!ok || !std::isfinite(c.widthMm) || c.widthMm <= 0 || c.widthMm > 1000)
            throw ReportError(QStringLiteral("Ungültige Spaltenbreite bei %1: %2").arg(field, p[1]));
    }
    // An empty alignment means left.
    const QString align = p.value(2).trimmed();
    if (align.compare(QLatin1String("rechts"), Qt::CaseInsensitive) == 0)
        c.right = true;
    else if (!align.isEmpty() && align.compare(QLatin1String("links"), Qt::CaseInsensitive) != 0)
        throw ReportError(QStringLiteral("Ausrichtung \"%1\" bei %2: erlaubt sind links und rechts").arg(align, field));
    c.format = p.value(3).trimmed();
    c.sum = p.value(4).trimmed().compare(QLatin1String("Summe"), Qt::CaseInsensitive) == 0;
    return c;
}

void readSource(ReportDefinition& d, const QString& daten)
{
    // A missing Daten value means SQL.
    if (daten.isEmpty() || daten.compare(QLatin1String("SQL"), Qt::CaseInsensitive) == 0) {
        d.source = ReportSource::Sql;
    } else if (daten.startsWith(QLatin1String("MEMSET_"), Qt::CaseInsensitive) && daten.size() > 7) {
        d.source = ReportSource::MemSet;
        d.memSet = daten;
    } else if (daten.startsWith(QLatin1String("Zeilen:"), Qt::CaseInsensitive)) {
        d.source = ReportSource::Lines;
        // "Zeilen:" is 7 characters long, so the field list starts right after it.
        d.lineFields = fieldList(daten.mid(7));
        if (d.lineFields.isEmpty())
            throw ReportError(QStringLiteral("\"Daten=Zeilen:\" nennt keine Variablen"));
    } else {
        throw ReportError(QStringLiteral("Unbekannte Datenquelle \"%1\"").arg(daten));
    }
}

} // namespace

ReportDefinition parseReportDefinition(const QString& text)
{
    ReportDefinition d;
    // Keyed by number, groups come out in ascending number whatever the order of their sections; a
    // repeated number replaces the earlier group.
    QMap<int, ReportGroup> groups;
    bool haveBericht = false;
    for (const Section& s : sections(text)) {
        if (s.name.compare(QLatin1String("Bericht"), Qt::CaseInsensitive) == 0) {
            haveBericht = true;
            const auto keys = keyLines(s);
            d.title = keyValue(keys, QStringLiteral("Titel"));
            const QString seite = keyValue(keys, QStringLiteral("Seite"));
            // "quer" anywhere in Seite gives landscape.
            d.landscape = seite.contains(QLatin1String("quer"), Qt::CaseInsensitive);
            readSource(d, keyValue(keys, QStringLiteral("Daten")));
            d.preparation = keyValue(keys, QStringLiteral("Vorbereitung"));
        } else if (s.name.compare(QLatin1String("Abfrage"), Qt::CaseInsensitive) == 0) {
            d.query = parseQuerySection(s.lines);
        } else if (s.name.compare(QLatin1String("SQL"), Qt::CaseInsensitive) == 0) {
            d.sql = s.lines.join(u'\n').trimmed();
        } else if (s.name.startsWith(QLatin1String("Gruppe"), Qt::CaseInsensitive)) {
            bool ok = false;
            // "Gruppe2" gives 2; "Gruppe" alone fails to convert and throws.
            const int n = s.name.mid(6).toInt(&ok);
            if (!ok || n < 1)
                throw ReportError(QStringLiteral("Ungültiger Abschnitt [%1]").arg(s.name));
            const auto keys = keyLines(s);
            ReportGroup g;
            g.field = keyValue(keys, QStringLiteral("Feld"));
            g.head = keyValue(keys, QStringLiteral("Kopf"));
            g.sums = fieldList(keyValue(keys, QStringLiteral("Summen")));
            if (g.field.isEmpty())
                throw ReportError(QStringLiteral("[%1] nennt kein Feld").arg(s.name));
            groups.insert(n, g);
        } else if (s.name.compare(QLatin1String("Spalten"), Qt::CaseInsensitive) == 0) {
            // Columns keep the order of their lines.
            for (const auto& [field, layout] : keyLines(s))
                d.columns.append(column(field, layout));
        }
    }
    if (!haveBericht)
        throw ReportError(QStringLiteral("Der Abschnitt [Bericht] fehlt"));
    if (d.columns.isEmpty())
        throw ReportError(QStringLiteral("Der Bericht hat keine Spalten"));
    // These checks run after all sections are read, so [SQL] may come before or after [Bericht].
    if (d.source == ReportSource::Sql && d.sql.isEmpty())
        throw ReportError(QStringLiteral("Der Abschnitt [SQL] fehlt"));
    d.groups = groups.values();
    return d;
}

} // namespace vamo::report
