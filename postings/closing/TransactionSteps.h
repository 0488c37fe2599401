#pragma once
// The steps of the year-end closing, the fiscal-year change and the prior-year take-over that run inside the one
// transaction of their run: refreshing the year table with a year's row, and a savepoint that takes back an
// interrupted step. (Copying the rows of a select into a table is datamodule::CopyQueryIntoTable.)
#include "shell/datamodule/TDM_Vamo.h"

#include <QDate>
#include <QString>

class TsTransaction;

namespace vamo::postings::closing {

// Inside `tr`: K_JAHRE gets the rows of BRQ_VA_JAHRESTABELLE it lacks, and the row of `year` when still missing,
// with the dates of the fiscal year `from`..`to` moved to that year.
void ensureYearRowIn(TsTransaction& tr, int year, const QDate& from, const QDate& to);

// A savepoint of a step: released by release(), taken back by rollback() or when it goes without either.
class StepSavepoint {
public:
    StepSavepoint(TsTransaction& tr, const QString& name);
    ~StepSavepoint();
    StepSavepoint(const StepSavepoint&) = delete;
    StepSavepoint& operator=(const StepSavepoint&) = delete;
    void release();
    void rollback();

private:
    TsTransaction& tr_;
    QString name_;
    bool open_ = true;
};

} // namespace vamo::postings::closing
