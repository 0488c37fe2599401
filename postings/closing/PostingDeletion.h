#pragma once
// Deleting postings up to a month, with the export of what is deleted: the closings' step for K_BUCH and
// K_IDENTBUCH. Counting, exporting and deleting run in one snapshot transaction on one connection, with the
// after-delete triggers switched off for that connection only (the USER_SESSION variable BRQ_VAMO_AFTERDELETE), so
// that the values derived from the postings stay. The rows go only when the export file holds exactly the rows
// counted; on any failure nothing is deleted and the variable is reset all the same.
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class TsDatabase;
class TsTransaction;

namespace vamo::exchange {
class TImportExport;
}

namespace vamo::postings::closing {

// One table's statements and protocol texts (":bismon" is the bound).
struct DeletionStep {
    QString countSql;
    QString exportSql;
    QString deleteSql;
    QString filePrefix;    // "Buchungen" / "Identbuchungen"
    QString exportedText;  // "  Buchungen bis %s exportiert. (Anzahl %s)"
    QString exportedKey;
    QString deletedText;   // "  Alle Buchungen bis %s gelöscht. (Anzahl %s)"
    QString deletedKey;
    QString failedKey;     // of "  Löschen Fehlgeschlagen"
    QString table;         // "K_BUCH" / "K_IDENTBUCH"
};

// The month-end closing's steps for the cost postings and the ident postings: every key up to and including the
// bound month in time order, the closing period of every fiscal year that ended before it included
// (`fiscalStartMonth`, 1..12, places the closing periods).
DeletionStep monthEndPostingsStep(int fiscalStartMonth);
DeletionStep monthEndIdentPostingsStep(int fiscalStartMonth);

// The year-end closing's steps: the keys before the closing period ":bismon" in time order (its fiscal year's
// months and everything before them).
DeletionStep yearEndPostingsStep(int fiscalStartMonth);
DeletionStep yearEndIdentPostingsStep(int fiscalStartMonth);

// The export is written under a work name, "<folder>/~<prefix>_<period>.XML", and gets its name only after the
// deletion committed: no run that died or failed leaves an export file that looks like one of deleted rows, nor
// takes the name from the next run. The deletion's transaction records the work file it exported (markExportIn), so
// that a work file left there by a run that died can be told apart: one whose deletion committed may hold the only
// copy of the deleted rows and is published, one whose deletion was rolled back holds rows that are still there and
// is removed (resolveLeftoverWorkFiles, at the start of every closing run and of every deletion, with or without
// export).
// exportWorkFile makes the work file, empty and readable by its owner only, and gives its path.
QString exportWorkFile(const QString& folder, const QString& prefix, const QString& periodText);
// Records in the deletion's transaction that it exported into the work file (a BRQDEF row of kind "KEX": IND1 the
// prefix, IND2 the run's own key, W0 the work file's name).
void markExportIn(TsTransaction& transaction, const QString& prefix, const QString& workFile);
// Handles every work file "~<prefix>_<period>.XML" in the folder: one with a record of a committed deletion is
// published under its next free final name (publishExportFile), any other is removed; a protocol line says which.
// The records of the prefix are then removed in a transaction of their own, before any new work file is written. A
// file that cannot be renamed or removed raises.
void resolveLeftoverWorkFiles(TsDatabase& db, const QString& folder, const QString& prefix,
                              const std::function<void(const QString&)>& log);
// The same for the work files of both kinds of postings ("Buchungen", "Identbuchungen"): what every closing run
// does first, with a deletion chosen or not.
void resolveLeftoverExports(TsDatabase& db, const QString& folder, const std::function<void(const QString&)>& log);
// Renames the work file to "<folder>/<prefix>_<period>.XML", or "<prefix><n>_<period>.XML" with the first n = 1,
// 2, ... whose file does not exist, and returns that name.
QString publishExportFile(const QString& workFile, const QString& folder, const QString& prefix,
                          const QString& periodText);
// The same after a commit, where it cannot fail the run: a failure is logged and the work file is kept (its name
// is returned) for the next run to publish. A published file's record goes.
QString publishAfterCommit(TsDatabase& db, const QString& workFile, const QString& folder, const QString& prefix,
                           const QString& periodText, const std::function<void(const QString&)>& log);

struct DeletionResult {
    bool ok = false;
    qint64 count = 0;
    // The rows of the table that stay (counted after the delete, in its transaction).
    qint64 remaining = 0;
    // The export's work file (empty without export or after a failure), which the caller publishes after the
    // commit (publishAfterCommit).
    QString file;
};

// Runs the step with the bound month; the protocol lines go to `log` (the bound's text is `boundText`), a failure's
// line followed by its reason. With `exportFirst` the rows go to a new work file in `folder` first, named with
// `periodText`; the caller publishes it.
// `hook` is called with "before commit" just before the deletion commits.
DeletionResult deletePostingsUpTo(TsDatabase& db, exchange::TImportExport& exporter, const DeletionStep& step,
                                  int bound, const QString& boundText, bool exportFirst, const QString& folder,
                                  const QString& periodText, const std::function<void(const QString&)>& log,
                                  const std::function<void(const QString&)>& hook = {});

// The step inside the caller's transaction (the after-delete triggers switched off by the caller), with the
// statements' parameters: counts, exports (with `exportFirst`, to the work file) and deletes. Any failure writes
// the step's failure line with the reason indented below it, removes the work file and raises, so that the caller
// takes back the whole run.
DeletionResult deletePostingsIn(TsTransaction& transaction, exchange::TImportExport& exporter,
                                const DeletionStep& step, const QVariantMap& params, const QString& boundText,
                                bool exportFirst, const QString& folder, const QString& periodText,
                                const std::function<void(const QString&)>& log);

// Switches the after-delete triggers of the postings off for this connection (true) or back on (false).
void setAfterDeleteTriggersOff(TsDatabase& db, TsTransaction& transaction, bool off);

} // namespace vamo::postings::closing
