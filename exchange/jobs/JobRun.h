#pragma once
// The run of one job: its action list in order, each action by its kind (import, allocation with condensing,
// report output, export), the protocol with start and end lines and the summary, and the job's and the allocation
// run's histories. What comes from the form (the protocol display, the processing of input, the import run form,
// the report plug-in) is reached through hooks, so that the run is driven without a display.
#include "framework/data/WriteGate.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TDataSet;
class TMemTable;
class QObject;

namespace vamo::exchange::jobs {

class JobRun {
public:
    // The job's row (K_JOBS) and its action list; the histories are memory tables of the form.
    JobRun(TDataSet& job, TMemTable& actions, TMemTable& jobHistory, QObject* owner);

    // Runs the current job. False when an action failed or errors were counted. A job runs at the level of the
    // job management (the form that owns the run): before anything is stored it asks that level for the start's
    // own write and the kind of write of every active action, and refuses the whole job (nothing stored) when one
    // is not allowed.
    bool RunJob();

    // The kind of write an action of the kind `art` does ("Import" with its "ImportArt", "ILV" with its
    // "KZBUCHEN", "Export", "Ausgabe"): an import's by its mode, an allocation that books inserts and one that
    // resets removes what was booked; an export or an output stores nothing.
    static std::optional<data::WriteKind> actionWriteKind(const QString& art, const QString& importArt,
                                                          const QString& kzBuchen = QStringLiteral("E"));

    QStringList protocol;
    int warnings = 0;
    int errors = 0;
    bool stopRequested = false;
    // The stop handler of the running action (the import run's cancel, the allocation's stop request).
    std::function<void()> stopHandler;
    // Called after lines were added and between allocation rows: the form shows the protocol and handles input.
    std::function<void()> processEvents = [] {};
    std::function<void(int position, int maximum)> progress = [](int, int) {};

    // Pure helpers, tested on their own.
    static QString closingDateText(const QString& abgerechBis);
    // The import run's key of an action's "Automatik beim Import" ("S" sender: "1", "E" receiver: "2", else none).
    static QString automaticKey(const QString& stored);

private:
    void line(const QString& text);
    // Stamps the job row with the start time and operator.
    void stampStart(const QString& op);
    // False (told in the protocol and by a message, an error counted) when the level of the job management does
    // not allow the job's start or one of its active actions.
    bool allowedToStart();
    void runAction();
    void runImportAction();
    void runIlvAction();
    void runAusgabeAction();
    void runExportAction();
    // The period check; false when the action must end.
    bool checkPeriods(int& from, int& to, bool ilv);
    void condense(const QString& kostendef, int from, int to, bool booking);
    void saveJobHistory(qsizetype start, qsizetype end, const QStringList& actionsRun);
    QString action(const char* name) const;

    TDataSet& job_;
    TMemTable& actions_;
    TMemTable& history_;
    QObject* owner_;
};

} // namespace vamo::exchange::jobs
