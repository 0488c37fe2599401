/*
 * Writes the fiscal-year data: the current year's dates in the "KO1" row of BRQDEF, the highest
 * year of the year table, and two rows of that table. Each write opens its own transaction and
 * calls `beforeCommit`, when given, after its statements and before the commit.
 */
#include "postings/closing/FiscalYearChange.h"

#include "framework/db/TsDatabase.h"
#include "postings/closing/TransactionSteps.h"
#include "postings/closing/YearDates.h"
#include "shell/datamodule/SqlRows.h"

namespace vamo::postings::closing {

void switchFiscalYear(TsDatabase& db, const QDate& from, const QDate& to, const std::function<void()>& beforeCommit)
{
    TsTransaction tr(db);
    datamodule::execIn(tr, QStringLiteral("update brqdef set w1 = :w1, w2 = :w2 where Satzart = \"KO1\" "),
                       {{QStringLiteral("w1"), dateText(from)}, {QStringLiteral("w2"), dateText(to)}});
    if (beforeCommit)
        beforeCommit();
    tr.Commit();
}

int highestTableYear(TsDatabase& db)
{
    const std::optional<datamodule::SqlRow> row =
        datamodule::selectFirst(db, QStringLiteral("select max(jahr) as maxjahr from BRQ_VA_JAHRESTABELLE"));
    // A row whose max is null and a missing row both come out as 0.
    return row ? row->values.value(0).toInt() : 0;
}

void createNextFiscalYear(TsDatabase& db, int maxYear, const QDate& from, const QDate& to,
                          const std::function<void()>& beforeCommit)
{
    TsTransaction tr(db);
    ensureYearRowIn(tr, maxYear, from, to);
    // The row of `maxYear` is ensured as well as the next one, so both exist after the commit.
    ensureYearRowIn(tr, maxYear + 1, from, to);
    if (beforeCommit)
        beforeCommit();
    tr.Commit();
}

} // namespace vamo::postings::closing
