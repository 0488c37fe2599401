#pragma once
// A report definition (*.fr4): our sectioned text in windows-1252.
//   [Bericht]   Titel=<text with {VAR_x}>, Seite=A4 hoch|A4 quer,
//               Daten=SQL | MEMSET_<n> | Zeilen:VAR_a,VAR_b, Vorbereitung=BRQ_VAMO_<name>(:VAR_x, ...)
//               Vorbereitung may also pass quoted constants: BRQ_VAMO_<name>(:VAR_x, 'N')
//   [Abfrage]   <NAME>=Beschriftung;Typ;Vorgabe;Liste: values asked for when the call lacks VAR_<NAME> (ReportQuery.h)
//   [SQL]       one select; ":VAR_x" parameters and the slots {FilterSQL} and {OrderSQL}
//   [Gruppe1..n] Feld=<field>, Kopf=<text with {FIELD}>, Summen=<fields summed under the group>
//   [Spalten]   <FIELD>=Titel;Breite in mm;links|rechts;Format;Summe
// Lines beginning with ";" or "#" in the key sections are comments.
#include "plugins/common/PluginText.h"
#include "plugins/reporter/ReportQuery.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vamo::report {

// A failure that ends the report: the text goes to the reply's "Fehler" line.
class ReportError : public vamo::plugin::PluginError {
public:
    using PluginError::PluginError;
};

struct ReportColumn {
    QString field;
    QString title;
    double widthMm = 30;
    bool right = false;
    QString format; // number: "0", "#,##0.00" (decimals after ".", "," groups thousands); date: "dd.MM.yyyy"
    bool sum = false; // summed into the total
};

struct ReportGroup {
    QString field;
    QString head;     // with {FIELD} placeholders; empty: the group value
    QStringList sums; // the fields summed under the group; none: no sum line
};

enum class ReportSource { Sql, MemSet, Lines };

struct ReportDefinition {
    QString title;
    bool landscape = false;
    ReportSource source = ReportSource::Sql;
    QString memSet;         // the parameter name "MEMSET_<n>"
    QStringList lineFields; // the VAR_ names of "Zeilen:"
    QString preparation;    // "BRQ_VAMO_...(:VAR_x, ...)" or empty
    ReportQuery query;      // [Abfrage]; without fields nothing is asked
    QString sql;
    QList<ReportGroup> groups; // outermost first
    QList<ReportColumn> columns;
};

// Reads the text; a definition without columns, with an unknown data source or a bad column line raises
// ReportError.
ReportDefinition parseReportDefinition(const QString& text);

// Replaces every "{NAME}" in the text by lookup(NAME); names are letters, digits and "_".
template <class Lookup>
QString fillPlaceholders(const QString& text, Lookup lookup);

} // namespace vamo::report

#include <QRegularExpression>

template <class Lookup>
QString vamo::report::fillPlaceholders(const QString& text, Lookup lookup)
{
    static const QRegularExpression re(QStringLiteral("\\{([A-Za-z0-9_]+)\\}"));
    QString out;
    qsizetype at = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(at, m.capturedStart() - at);
        out += lookup(m.captured(1));
        at = m.capturedEnd();
    }
    out += QStringView(text).mid(at);
    return out;
}
