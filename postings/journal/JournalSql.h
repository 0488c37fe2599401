#pragma once
// The statements of the cost journal as pure text builders: the postings select of a tab with the year range and
// the selection, the import summary, the tab flags, the balance sums and the name lookups. Values are bound
// parameters; the only identifiers that enter a text are the code's own or checked field names.
#include "framework/table/WordFilter.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace vamo::postings::journal {

// The origin of each tab: "M", "E", "IA", "IZ", "IR", "IV", "IU".
inline constexpr int kTabCount = 7;
QString originOfTab(int tabIndex);

// The year range of "Nur akt. Jahr": fiscal-year start `monat` to end year * 100 + 13.
struct YearRange {
    int fromMonat = 0;
    int toMonat = 0;
};
QString yearRangeText(const std::optional<YearRange>& range, const QString& column);

// "select * from k_buch where herkunft starting with :herkunft [and <filter>][ and monat >= .. and monat <= ..]
//  order by <order>".
QString journalSelect(const std::optional<YearRange>& range, const QString& filterWhere = {},
                      const QString& orderBy = QStringLiteral("journalnr"));

// The import summary: one row per import number of the imported postings (origin "E...", import number > 0).
QString summarySelect(const std::optional<YearRange>& range, const QString& filterWhere = {});

// One row whose seven columns tell whether the tabs have postings (existence, over the whole table).
QString tabFlagsSelect();

// The plan or actual sum of one account or cost type over a month range (column "ktnr" or "koartnr").
QString sumAutoCostsSelect(const QString& column);

// The select of a key's name: "K..." cost centre, "T..." cost object, anything else the cost type. Parameter
// name and value in `param`/`value`.
struct NameLookup {
    QString sql;
    QString param;
    QVariant value;
};
std::optional<NameLookup> nameLookup(const QString& fieldName, const QString& fieldValue);

// The import definition's name.
QString importNameSelect();
// The import definition's name in the info lines: parameters satzart (the record kind of the posting's
// definition: "K" for a cost posting) and importnr; the number alone is not unique (the same number exists under
// several record kinds).
QString importInfoSelect();

// The statement with its ORDER BY replaced by (or extended with) the field.
QString withOrderBy(const QString& select, const QString& field);

// The list filter of the selection over the grid's columns (bare field names, no suffix).
table::WordFilter journalFilter(const QString& text, const std::vector<table::FilterColumn>& columns);

} // namespace vamo::postings::journal
