/*
 * Deletes earlier imports and gives import runs their database context. ClientImportServices keeps
 * one transaction per import definition. environment and closedMonths open it on demand, and
 * beginDefinition rolls back any open one first. endDefinition commits or rolls back, then tells
 * the data module whether a sibling product's transfer read ends committed. Columns the readers
 * add are recorded in addedColumns_ and dropped newest first unless the definition committed. The
 * Import and Delete methods build an environment and hand the run to the free functions.
 */
#include "exchange/import/ClientImport.h"

#include "exchange/import/ImportCommon.h"
#include "exchange/import/TDM_ImpExp.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"
#include "framework/core/BasisDefs.h"
#include "shell/datamodule/ClosingDate.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/ktools/MonthRange.h"

namespace vamo::exchange::import {

namespace {

// The statements of one table's deletion: everything the definition imported in the months (the calendar months
// and the closing keys of the range, never the previous fiscal year's closing key), or (keeping blocked)
// only what lies on accounts not blocked with KZSPERREN "2" and, for postings, on cost types not of kind "6". An
// account or cost type without a master row counts as not blocked.
struct DeletionSql {
    // Uses the same table and condition as remove, so the reported count covers exactly the rows
    // the delete then removes.
    QString count;
    QString remove;
};

DeletionSql deletionSql(bool postings, bool keepBlocked, const ktools::MonthRange& months)
{
    // Record kind "K" deletes from k_buch and "I" from k_identbuch; deleteImport chooses the flag.
    const QString table = postings ? QStringLiteral("k_buch") : QStringLiteral("k_identbuch");
    // The definition's number is bound as a parameter, and the month condition comes from
    // MonthRange on t.monat.
    const QString range = QStringLiteral(" where t.importnr = :importnr and ") + months.sqlCondition(QStringLiteral("t.monat"));
    QString keep;
    if (keepBlocked) {
        // coalesce turns a missing master row or a null flag into '', which differs from '2', so
        // such rows are still deleted. Only accounts flagged "2" keep their rows.
        keep = QStringLiteral(" and coalesce((select kt.kzsperren from brq_vamo_kstktr kt where kt.ktnr = t.ktnr), '') <> '2'");
        // The cost-type test applies only to postings, whose table has koartnr.
        if (postings)
            keep += QStringLiteral(" and coalesce((select koart.kontenart from koart koart where koart.koartnr = "
                                   "t.koartnr), '') <> '6'");
    }
    return {QStringLiteral("select count(*) anz from ") + table + QStringLiteral(" t") + range + keep,
            QStringLiteral("delete from ") + table + QStringLiteral(" t") + range + keep};
}

bool deleteImported(ImportRun& run, ImportEnvironment& env, bool postings, int from, int to)
{
    const QString name = definitionField(run, QStringLiteral("Bezeichnung"));
    const DeletionSql sql = deletionSql(postings, run.keepBlocked, ktools::monthRange(from, to, env.fiscalStartMonth));
    // The definition stores importnr as text; sStrToInt turns it into the bound integer.
    const QVariantMap params{{QStringLiteral("importnr"), sStrToInt(definitionField(run, QStringLiteral("importnr")))}};
    try {
        const auto rows = datamodule::selectRows(env.tr, sql.count, params);
        // Reads the upper-case key ANZ for the count column aliased "anz".
        const qint64 count = rows.empty() ? 0 : rows.front().value(QStringLiteral("ANZ")).toLongLong();
        // Finding nothing is a success: a message is written and no delete runs.
        if (count < 1) {
            run.write(postings ? fmt("\"%s\"\\n- Keine Buchungen zum Löschen gefunden.", "kimport_1057", {name})
                               : fmt("\"%s\"\\n- Keine Buchungen zum Löschen gefunden.", "kimport_1404", {name}));
            return true;
        }
        // Runs in the definition's transaction; endDefinition commits or rolls it back.
        datamodule::execIn(env.tr, sql.remove, params);
        run.write(postings ? fmt("\"%s\"\\n- Gelöscht Buchungen: %d", "kimport_1057", {name, count})
                           : fmt("\"%s\"\\n- Gelöscht Buchungen: %d", "kimport_1398", {name, count}));
        return true;
    } catch (const EVamo&) {
        run.write(postings ? fmt("Bei \"%s\" schlug löschen fehl!", "kimport_365", {name})
                           : fmt("Bei \"%s\" schlug löschen fehl!", "kimport_1409", {name}));
        return false;
    }
}

} // namespace

bool deleteImport(ImportRun& run, ImportEnvironment& env, int fromMonat, int toMonat)
{
    run.cancelFlag = false;
    env.dm.LogMode = true;
    run.services().definitionStarts();
    // An empty table name only writes a warning; deletion still goes by the record kind.
    if (definitionField(run, QStringLiteral("Tabelle")).trimmed().isEmpty())
        run.write(fmt("Bei \"%s\" ist keine Tabelle angegeben!\\nImport Definition prüfen!", "kimport_359",
                      {definitionField(run, QStringLiteral("Bezeichnung"))}));
    env.dm.Log.clear();
    if (run.satzart == QLatin1String("K"))
        return deleteImported(run, env, true, fromMonat, toMonat);
    if (run.satzart == QLatin1String("I"))
        return deleteImported(run, env, false, fromMonat, toMonat);
    // Any other record kind deletes nothing and gives false without a message.
    return false;
}

qint64 importedPostingCount(TsDatabase& db, const QString& satzart, int importnr)
{
    QString table;
    // Runs on the given database, outside any definition transaction; kinds other than "K" and "I"
    // give 0 without a query.
    if (satzart == QLatin1String("K"))
        table = QStringLiteral("k_buch");
    else if (satzart == QLatin1String("I"))
        table = QStringLiteral("k_identbuch");
    else
        return 0;
    const auto rows = datamodule::selectRows(
        db, QStringLiteral("select count(*) anz from ") + table + QStringLiteral(" where importnr = :importnr"),
        {{QStringLiteral("importnr"), importnr}});
    return rows.empty() ? 0 : rows.front().value(QStringLiteral("ANZ")).toLongLong();
}

ClientImportServices::ClientImportServices(TDM_ImpExp& dm, std::function<TsDatabase&()> database)
    : dm_(dm), database_(std::move(database))
{
}

ClientImportServices::~ClientImportServices() = default;

ImportEnvironment ClientImportServices::environment()
{
    // Opens the definition's transaction lazily, which also drops columns left over from before.
    if (!tr_ || !tr_->Active())
        beginDefinition();
    // The readers' messages go into the protocol, never into a dialog in the middle of a run.
    dm_.LogMode = true;
    // Without a fiscalStartMonth callback, the fiscal year starts in month 1. The pointer to
    // addedColumns_ lets the readers record the columns they add.
    return ImportEnvironment{dm_, *tr_, fiscalStartMonth ? fiscalStartMonth() : 1, operatorName(), now(),
                             &addedColumns_};
}

void ClientImportServices::dropAddedColumns()
{
    // Newest first; each drop commits by itself, as its addition did.
    std::vector<AddedColumn> columns = std::move(addedColumns_);
    // The member is empty before any drop runs.
    addedColumns_.clear();
    // Drops in reverse order of addition: columns added A then B are dropped B then A.
    for (auto it = columns.rbegin(); it != columns.rend(); ++it)
        database_().ExecuteImmediate(QStringLiteral("alter table ") + it->table + QStringLiteral(" drop ")
                                     + it->column);
}

void ClientImportServices::beginDefinition()
{
    // Unfinished work of a previous definition is rolled back before its added columns are
    // dropped.
    if (tr_ && tr_->Active())
        tr_->Rollback();
    dropAddedColumns();
    tr_ = std::make_unique<TsTransaction>(database_());
}

void ClientImportServices::endDefinition(bool keep)
{
    // Even without a transaction, the added columns are dropped.
    if (!tr_) {
        dropAddedColumns();
        return;
    }
    // A sibling product's transfer marks follow the postings: committed only after them, else rolled back.
    bool committed = false;
    try {
        if (tr_->Active()) {
            if (keep) {
                tr_->Commit();
                committed = true;
            } else {
                tr_->Rollback();
            }
        }
    } catch (...) {
        // When commit or rollback throws, the transaction is discarded, the sibling read ends
        // uncommitted and columns are dropped as far as possible before the original exception is
        // rethrown.
        tr_.reset();
        dm_.EndSiblingRead(false);
        try {
            dropAddedColumns();
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    tr_.reset();
    dm_.EndSiblingRead(committed);
    if (committed)
        addedColumns_.clear();
    else
        dropAddedColumns();
}

ClosedMonths ClientImportServices::closedMonths()
{
    if (!tr_ || !tr_->Active())
        beginDefinition();
    // The closing date is refreshed inside the definition's transaction, so it matches what the
    // import itself reads.
    return {datamodule::RefreshClosingDate(*tr_, BasisDefs()), fiscalStartMonth ? fiscalStartMonth() : 1};
}

bool ClientImportServices::ImportStammdaten(ImportRun& run, const QString& file)
{
    // Each import call works in the current definition's transaction. Callers bracket the calls
    // with beginDefinition and endDefinition(keep) to decide what persists.
    ImportEnvironment env = environment();
    return importMasterData(run, env, file);
}

bool ClientImportServices::ImportBuchungen(ImportRun& run, const QString& file, int fromMonat, int toMonat)
{
    ImportEnvironment env = environment();
    return importPostings(run, env, file, fromMonat, toMonat);
}

bool ClientImportServices::ImportIdentBuchungen(ImportRun& run, const QString& file, int fromMonat, int toMonat)
{
    ImportEnvironment env = environment();
    return importIdentPostings(run, env, file, fromMonat, toMonat);
}

bool ClientImportServices::DeleteImport(ImportRun& run, int fromMonat, int toMonat)
{
    ImportEnvironment env = environment();
    return deleteImport(run, env, fromMonat, toMonat);
}

} // namespace vamo::exchange::import
