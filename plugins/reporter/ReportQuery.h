#pragma once
// "[Abfrage]" of a report definition: values the report needs that a call may not bring. Its lines are the fields
// of a selection file (plugins/selektion/Selection.h, section [Felder]):
//   <NAME>=Beschriftung;Typ;Vorgabe;Liste
// A field is filled from the call's VAR_<NAME>; the fields the call lacks are asked for (preview and printer) or
// take their default (exports, which run unattended). The answers reach the report as VAR_<NAME>, bound like
// every variable.
// A field of type Periode holds a `monat` key (year * 100 + month; closing period year * 100 + 13): a fiscal
// period 1..13 of the call's fiscal year (VAR_VonGJahr, VAR_BisGJahr; without them the calendar year) or a
// period label "PP (MM.YYYY)" becomes that key; a key stays as it is.
#include "plugins/common/PluginText.h"
#include "plugins/selektion/Selection.h"

#include <QDate>
#include <QStringList>
#include <functional>
#include <optional>

namespace vamo::report {

using ReportQuery = vamo::selection::SelectionFile;

// The fields of the section's lines; none for a section without fields. A bad field line raises ReportError.
ReportQuery parseQuerySection(const QStringList& lines);

// The fiscal year a period number refers to.
struct QueryFiscalYear {
    int startMonat = 0; // YYYYMM of its first month
    int endYear = 0;    // the year of its last month (the closing period's year)
    static QueryFiscalYear of(const vamo::plugin::Params& params, const QDate& today);
};

// The `monat` key of a Periode value; ReportError naming the caption for anything else.
int periodMonat(const QString& value, const QueryFiscalYear& fy, const QString& caption);

// The fields whose VAR_ the call does not give (or gives empty), with the call's "<NAME>.Liste" applied.
ReportQuery missingFields(const ReportQuery& query, const vamo::plugin::Params& params);

// Asks for the missing fields: fills `values` (one per field, the defaults given) and answers false when cancelled.
using QueryAsk = std::function<bool(const ReportQuery& missing, QStringList& values)>;

// The call's lines with the query's values: "VAR_<NAME>=<value>" for every field (replacing the call's line), asked through `ask`
// (or the defaults without one), checked by type, periods as `monat` keys. Nothing when the operator cancelled.
std::optional<vamo::plugin::Params> withQueryValues(const ReportQuery& query, const vamo::plugin::Params& params,
                                                    const QueryAsk& ask, const QDate& today);

} // namespace vamo::report
