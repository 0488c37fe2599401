#pragma once
// The statements of the plan editor per account, and a one-value read over the client database.
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

class TsDatabase;

namespace vamo::postings::plan {

// The plan rows of an account over a range from BRQ_VAMO_PLANKOSTEN (:ktnr, :von, :bis), with the cost type's
// description as KOARTBEZ; only the cost types whose fixed or variable value of the kind ("PLAN" or "APLAN")
// exceeds 0.009 in magnitude.
QString planRowsStatement(bool alternative);
// Deletes a cost type's plan of one kind (:ktnr, :koartnr, :kostendef) over the calendar months :vonmonat to
// :bismonat; closing-period keys (month part 13) stay.
QString planYearDeleteStatement();

// The first column of the first row of a select (a null QVariant when it has no row), in a read-only transaction.
QVariant firstValue(TsDatabase& db, const QString& sql, const std::vector<std::pair<QString, QVariant>>& params = {});

} // namespace vamo::postings::plan
