#pragma once
// The conversion engine of the wizard, without a window: the dry run writes the protocol header only; the real run
// prepares the target, connects, and runs the step table in its fixed order, one transaction per step (committed
// when the step succeeded, rolled back when it failed or was cancelled), then the earlier fiscal years and the
// cost-centre managers. It stops at the first failed step with that step's abort text. Failures that only let the
// run go on (refused statements, conversion errors, tables without statements, unreadable files) are counted; a run
// with such errors ends "Konvertierung mit Fehlern beendet (<n> Fehler)." instead of "erfolgreich".
#include "converter/run/ConversionSteps.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <vector>

namespace vamo::converter {

class TDataModule1;

// The text that ends a run with damaged old files: the client is incomplete, and the files to repair.
QString IncompleteClientText(const QStringList& damagedFiles);

// One fiscal year of the old client (a row of TA_Mand).
struct FiscalYearRow {
    int Jahr = 0;
    int Index = -1; // position in the year lists of the wizard
    QString VonGJhr; // "dd.mm.yyyy"
    QString BisGJhr;
    QString Datenpfad;
};

// What the run reads from the wizard.
struct RunInput {
    std::vector<FiscalYearRow> years; // ascending Jahr
    std::vector<bool> checked;        // "Buchungen übernehmen aus" by Index
    int currentIndex = -1;            // the item chosen as current year
    QString version;                  // the converter's file version
    QString oldClientName;
    bool importImportedPostings = true;
    QString operatorName;
    // What reading the chain of years found amiss (damaged KBASI020.DAT files and the years they cost), for the
    // protocol's header; the damaged files themselves, which leave the client incomplete.
    QStringList yearNotes;
    QStringList damagedYearFiles;
};

class ConversionRun {
public:
    explicit ConversionRun(TDataModule1& dm);

    enum class Outcome { Quiet, DryRun, Success, WithErrors, Failed };

    // Protocol and display callbacks.
    std::function<void(const QString& line)> Log;
    std::function<void()> ClearProtocol;
    std::function<void(int position, int maximum)> StepProgress;
    std::function<void(const QString& caption)> AbortCaption;
    // The end of a successful run: the record bar to its maximum.
    std::function<void()> RecordBarFull;
    // The target preparation (ClientFolder set by it): false ends the run quietly; failures are exceptions.
    std::function<bool(bool dryRun)> PrepareTarget;
    // Opens the connections of the real run (default: the data module's database); failures are exceptions.
    std::function<void()> OpenConnections;
    // Named points of the run (the removal of a broken run's rests: "indexes off"), for the kill tests.
    std::function<void(const QString& point)> Hook;

    ConversionStepTable Steps;

    // The target database was created by the run itself (a new client folder's BRQ.GDB): the steps then write it
    // without forced writes, which are switched on again before the end text. While they are off the client folder
    // carries a mark (ForcedWritesRecovery.h), so that a database left without them by a crash is found at the
    // converter's next start.
    bool BulkWrites = false;

    Outcome Run(bool dryRun, const RunInput& input);

    // What a run that died left in the data module's database, removed before the steps meet it
    // (BrokenRunGarbage.h): a local database's pages repaired by the engine's validation first (the connection is
    // closed for it and opened again), then the rests collected; the sweep past the dead transaction only on a
    // repaired database. Nothing when the database holds no dead transaction. Protocol lines go to `protocol` (it
    // may run in a thread beside the window's event loop while nothing else touches the connection). Failures of
    // the removal are raised.
    void RemoveBrokenRunRests(const std::function<void(const QString&)>& protocol);

    // Raises "Konvertierung abgebrochen!" when cancelling was confirmed; the steps call it before each record.
    void CheckCancel() const;
    // A close request: true when no run is active; otherwise the question decides whether the run is cancelled.
    bool QueryClose(const std::function<bool()>& confirmCancel);

    int RunState = 2; // 2 no run active (closing allowed), 0 while a real run works
    bool CancelRequested = false; // reset when the run ends
    bool Cancelled = false;       // the last run ended by a cancel the user confirmed
    QString ClientFolder;
    QDate YearStart, YearEnd;
    int CheckedYears = 0;
    QTime StepStartTime;
    // Errors of the last run that let it go on (the data module's and the missing operations).
    int Errors() const;
    // The old files of the last run that are there but could not be read (damaged), each named once in the
    // protocol: what they hold is missing in the client.
    QStringList DamagedFiles;

private:
    void log(const QString& line) const;
    void writeHeader(const RunInput& input, const FiscalYearRow& current);
    // A cancel confirmed between two steps ends the run before the next one, with its abort text.
    void cancelBefore(const QString& abortText) const;
    void runPreviousYears(const RunInput& input, const FiscalYearRow& current);
    bool runPart(const StepOperation& op, const QString& folder, const QString& action);
    // The parts in order; the abort text of the first that fails, empty when all succeeded.
    QString runParts(const std::vector<StepPart>& parts, const QString& folder, const QString& action);
    // One step in a transaction of its own; a step that gives an abort text, or that was cancelled while it ran
    // (cancelAbortText), ends the run with it.
    void step(const std::function<QString()>& body, const QString& cancelAbortText);
    // What a run that died left in the database is removed before the steps meet it (BrokenRunGarbage.h).
    void collectBrokenRunRests();
    // The page structure a local engine that died may have left, repaired by the engine's validation (the data
    // module's connection closed meanwhile and opened again); false when the validation could not run (told to
    // `protocol` and counted as an error of the run).
    bool repairPagesOfDeadEngine(const std::function<void(const QString&)>& protocol);
    void beginBulkWrites();
    // Closes the connections and switches forced writes on again; a refusal is logged and counted.
    void endBulkWrites();

    TDataModule1& dm_;
    int ownErrors_ = 0;
    bool bulkActive_ = false;
};

} // namespace vamo::converter
