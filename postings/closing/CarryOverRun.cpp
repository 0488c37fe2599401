/*
 * Runs the four carry-over steps in combo order, logging a translated title and choice line for
 * each and copying its select through the data module. One version hands each copy to the data
 * module as a whole. The other runs it inside the caller's transaction, one savepoint per step,
 * and collects the row lines so it can log them only once the copy is kept.
 */
#include "postings/closing/CarryOverRun.h"

#include "framework/core/Translation.h"
#include "postings/closing/CarryOver.h"
#include "postings/closing/TransactionSteps.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/datamodule/TableServices.h"

#include <QCoreApplication>
#include <QThread>

namespace vamo::postings::closing {

void runCarryOver(datamodule::TDM_Vamo& dm, const std::array<int, 4>& positions, const CarryOverRange& range,
                  const QString& keyPrefix, bool detailed, const std::function<void(const QString&)>& log)
{
    const CarryOverStep steps[] = {CarryOverStep::Leistung, CarryOverStep::Plan, CarryOverStep::APlan,
                                   CarryOverStep::Abgrenzung};
    // Translation keys join prefix and number, so "kjahrab" and 392 give "kjahrab_392".
    const auto key = [&keyPrefix](const QString& number) { return keyPrefix + u'_' + number; };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const CarryOverStep step = steps[i];
        log(sTranslate(carryOverStepTitle(step), key(QString::number(carryOverStepKey(step)))));
        const CarryOverCopy copy = carryOverCopy(step, positions[i], range.fromMonat, range.toMonat);
        log(sTranslate(copy.line, key(copy.lineKey)));
        // The abort flag is checked before each step, so once it is set only the titles and lines
        // of the remaining steps are logged.
        if (!copy.select.isEmpty() && !dm.AbortRequested())
            dm.CopyQueryIntoTable(copy.select, copy.table, copy.keyFields,
                                  detailed ? datamodule::TDM_Vamo::LogCallback(log) : datamodule::TDM_Vamo::LogCallback());
        log(QString());
    }
}

void runCarryOverIn(TsTransaction& tr, datamodule::TDM_Vamo& dm, const std::array<int, 4>& positions,
                    const CarryOverRange& range, const QString& keyPrefix, bool detailed,
                    const std::function<void(const QString&)>& log, const std::function<void(int rows)>& afterRow)
{
    const CarryOverStep steps[] = {CarryOverStep::Leistung, CarryOverStep::Plan, CarryOverStep::APlan,
                                   CarryOverStep::Abgrenzung};
    const auto key = [&keyPrefix](const QString& number) { return keyPrefix + u'_' + number; };
    // Events are processed only from the main thread; on another thread the abort hook just reads
    // the flag.
    const bool mainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    datamodule::CopyHooks hooks;
    hooks.aborted = [&dm, mainThread] {
        if (mainThread)
            QCoreApplication::processEvents();
        return dm.AbortRequested();
    };
    hooks.afterRow = afterRow;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const CarryOverStep step = steps[i];
        log(sTranslate(carryOverStepTitle(step), key(QString::number(carryOverStepKey(step)))));
        const CarryOverCopy copy = carryOverCopy(step, positions[i], range.fromMonat, range.toMonat);
        log(sTranslate(copy.line, key(copy.lineKey)));
        if (!copy.select.isEmpty() && !dm.AbortRequested()) {
            StepSavepoint savepoint(tr, QStringLiteral("CARRY_OVER"));
            QStringList rowLines;
            // The pointer is reset each step to that step's local list, so no row lines of an
            // earlier step are logged again.
            hooks.rowLines = detailed ? &rowLines : nullptr;
            bool stopped = false;
            datamodule::CopyCounts counts = datamodule::CopyQueryIntoTable(tr, copy.select, {}, copy.table,
                                                                           copy.keyFields, false, hooks, &stopped);
            if (stopped) {
                // All or nothing: the interrupted copy is taken back.
                savepoint.rollback();
                // With counts and lines cleared, the summary of a taken-back copy is built from
                // zero counts and none of its row lines reach the log.
                counts = {};
                rowLines.clear();
            } else {
                savepoint.release();
            }
            if (detailed) {
                for (const QString& line : std::as_const(rowLines))
                    log(line);
                for (const QString& line : datamodule::CopySummaryLines(counts))
                    log(line);
            }
        }
        // The empty line separates the steps in the protocol, also for steps that copy nothing.
        log(QString());
    }
}

} // namespace vamo::postings::closing
