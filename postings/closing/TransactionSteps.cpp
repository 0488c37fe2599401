/*
 * Two helpers that work inside a caller's transaction and never commit. ensureYearRowIn copies
 * into K_JAHRE the rows that the view BRQ_VA_JAHRESTABELLE derives beyond it. It then adds the
 * requested year when still missing and copies again. StepSavepoint wraps a step in a named
 * savepoint that is rolled back unless it is released.
 */
#include "postings/closing/TransactionSteps.h"

#include "framework/core/Errors.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/ktools/FiscalYear.h"

#include <QRegularExpression>

namespace vamo::postings::closing {

namespace {

QString checkedIdentifier(const QString& name)
{
    // The name is put into the SQL text, not passed as a parameter, so only an identifier passes.
    // For example, " step_1 " becomes STEP_1, while "1step" throws EDatabaseError.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    const QString n = name.trimmed().toUpper();
    if (!pattern.match(n).hasMatch())
        throw EDatabaseError(QStringLiteral("Ungültiger Name: %1").arg(name));
    return n;
}

} // namespace

void ensureYearRowIn(TsTransaction& tr, int year, const QDate& from, const QDate& to)
{
    const QString insert = QStringLiteral("insert into K_JAHRE (JAHR, VMON, BMON, ZEITRAUM, VGJHR, BGJHR) "
                                          "values (:JAHR, :VMON, :BMON, :ZEITRAUM, :VGJHR, :BGJHR)");
    // The view derives the years K_JAHRE lacks: those rows are stored as they are.
    const auto storeDerived = [&tr, &insert] {
        const std::vector<datamodule::SqlRow> derived = datamodule::selectRows(
            tr, QStringLiteral("select JAHR, VMON, BMON, ZEITRAUM, VGJHR, BGJHR from BRQ_VA_JAHRESTABELLE v "
                               "where not exists (select 1 from K_JAHRE k where k.JAHR = v.JAHR)"));
        for (const datamodule::SqlRow& row : derived) {
            QVariantMap params;
            // The column names are trimmed and uppercased so that they match the insert's
            // placeholders.
            for (qsizetype i = 0; i < row.names.size(); ++i)
                params.insert(row.names[i].trimmed().toUpper(), row.values[i]);
            datamodule::execIn(tr, insert, params);
        }
    };
    storeDerived();
    // A year that is already stored needs no dates, so from and to are checked only after this.
    if (!datamodule::selectRows(tr, QStringLiteral("select first 1 1 from K_JAHRE where JAHR = :JAHR"),
                                {{QStringLiteral("JAHR"), year}})
             .empty())
        return;
    if (!from.isValid() || !to.isValid())
        throw EConvertError(QStringLiteral("Geschäftsjahr ohne Datum"));
    // The fiscal year's dates are moved to `year`; VMON and BMON keep the months of from and to.
    const auto [first, last] = ktools::FiscalYearDates(year, from, to);
    const QString fmt = QStringLiteral("dd.MM.yyyy");
    datamodule::execIn(tr, insert,
                       {{QStringLiteral("JAHR"), year},
                        {QStringLiteral("VMON"), from.month()},
                        {QStringLiteral("BMON"), to.month()},
                        {QStringLiteral("ZEITRAUM"), first.toString(fmt) + QStringLiteral(" - ") + last.toString(fmt)},
                        {QStringLiteral("VGJHR"), first.startOfDay()},
                        {QStringLiteral("BGJHR"), last.startOfDay()}});
    // The new row widens the view's range: the years between are stored too.
    storeDerived();
}

StepSavepoint::StepSavepoint(TsTransaction& tr, const QString& name) : tr_(tr), name_(checkedIdentifier(name))
{
    datamodule::execIn(tr_, QStringLiteral("SAVEPOINT ") + name_);
}

StepSavepoint::~StepSavepoint()
{
    // Nothing to do once released or rolled back, or when the transaction has already ended.
    if (!open_ || !tr_.Active())
        return;
    // A destructor must not throw, and throwing during stack unwinding would end the program, so a
    // failing rollback is ignored.
    try {
        rollback();
    } catch (const std::exception&) {
    }
}

void StepSavepoint::release()
{
    // Cleared before the statement, so a failing release is not followed by a rollback in the
    // destructor.
    open_ = false;
    datamodule::execIn(tr_, QStringLiteral("RELEASE SAVEPOINT ") + name_ + QStringLiteral(" ONLY"));
}

void StepSavepoint::rollback()
{
    open_ = false;
    // Rolling back to the savepoint keeps it, so the following release removes it.
    datamodule::execIn(tr_, QStringLiteral("ROLLBACK TO SAVEPOINT ") + name_);
    datamodule::execIn(tr_, QStringLiteral("RELEASE SAVEPOINT ") + name_ + QStringLiteral(" ONLY"));
}

} // namespace vamo::postings::closing
