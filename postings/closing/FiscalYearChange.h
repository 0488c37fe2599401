#pragma once
// The database side of the fiscal-year change: making a fiscal year of the year table the current one (BRQDEF
// "KO1" W1 and W2) and creating the next fiscal year in the year table. Each runs in one transaction; `beforeCommit`
// runs right before its commit (tests stop there).
#include <QDate>
#include <functional>

class TsDatabase;

namespace vamo::postings::closing {

// W1 := `from`, W2 := `to` of the row "KO1" (as date texts, bound values).
void switchFiscalYear(TsDatabase& db, const QDate& from, const QDate& to,
                      const std::function<void()>& beforeCommit = {});

// The highest year of the year table; 0 when it is empty.
int highestTableYear(TsDatabase& db);

// The year-table rows of `maxYear` and `maxYear` + 1, with the dates of the fiscal year `from`..`to` moved to them.
void createNextFiscalYear(TsDatabase& db, int maxYear, const QDate& from, const QDate& to,
                          const std::function<void()>& beforeCommit = {});

} // namespace vamo::postings::closing
