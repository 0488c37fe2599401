#pragma once
// The steps of the year-end closing, the fiscal-year change and the prior-year take-over that run inside the one
// transaction of their run: copying the rows of a select into a table (row by row, update by key or insert),
// refreshing the year table with a year's row, and a savepoint that takes back an interrupted step.
#include "shell/datamodule/TDM_Vamo.h"

#include <QDate>
#include <QString>
#include <functional>

class TsTransaction;

namespace vamo::postings::closing {

struct CopyInHooks {
    // Asked before every row; true stops the copy (the caller takes back what it wrote).
    std::function<bool()> aborted;
    // After each row written, with the number of rows written so far.
    std::function<void(int rows)> afterRow;
};

// Writes every row of the select into the table inside `tr`: a row with equal key values (NULL matches NULL) is
// updated, any other inserted. Key fields ";"-separated; empty: the table's primary key. Columns of the select the
// table lacks are left out. `rowLines` gets one "Neu:"/"Änderung:" line per row (when not null). Stopped by
// `hooks.aborted`, it gives the counts so far and sets `stopped`.
datamodule::CopyCounts copyQueryIn(TsTransaction& tr, const QString& select, const QString& tableName,
                                   const QString& keyFields, QStringList* rowLines, const CopyInHooks& hooks,
                                   bool* stopped = nullptr);

// The summary lines of a copy ("%d neue Datensätze angelegt", ...), as the data module's copy writes them.
QStringList copySummaryLines(const datamodule::CopyCounts& counts);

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
