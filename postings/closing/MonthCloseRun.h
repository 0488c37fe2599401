#pragma once
// The run of the month-end closing without its window: the protocol lines, the deletions of postings up to the
// month and the closing of the month (K_BASIS.ABGERECHBIS and BRQDEF "KO1" W3 in one transaction, AKTPER advanced,
// then the settings). The form hands the operator's choices and shows the lines.
#include "postings/closing/ClosingMonth.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class TBasisDefs;
class TsDatabase;
class TsTransaction;

namespace vamo::table {
class RunGate;
}

namespace vamo::exchange {
class TImportExport;
}

namespace vamo::postings::closing {

struct DeletionStep;

struct MonthCloseOptions {
    bool close = true;                // CB_Abschluss
    bool deletePostings = false;      // CB_BuchLoeschen
    bool deleteIdentPostings = false; // CB_IdentBuchLoeschen
    bool exportFirst = true;          // CB_Datenexport
};

class MonthCloseRun {
public:
    MonthCloseRun(TBasisDefs& defs, TsDatabase& db);

    // Each protocol line as it is written.
    std::function<void(const QString&)> OnLine;
    // The abort request of the window (asked between the steps).
    std::function<bool()> AbortRequested;
    // Reads the client settings again after the month is closed.
    std::function<void()> ReloadSettings;
    // Called at the run's named points ("after commit": a deletion committed, its export not yet published).
    std::function<void(const QString&)> Hook;
    // The time the lines carry (tests fix it).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // The client's gate the window took at its check of other programs: the transaction that closes the month
    // proves that it still stands, that nobody logged on since and that no posting is left up to the month where
    // the postings were deleted; else the month stays open and the protocol says why.
    const table::RunGate* Gate = nullptr;

    // Runs the steps; answers true when the run was not aborted. Export files a killed run left under their work
    // names are dealt with first (resolveLeftoverExports), and the protocol says so. The month must still follow the closing date the
    // database holds (read at the start, and again under a lock when the month is closed): else the run is refused
    // with a line that says so, answers false and changes nothing. When a chosen deletion fails the month stays
    // open and the last line says so. Database errors of the closing step reach the caller after the lines
    // written so far.
    bool Run(const ClosingMonth& month, const MonthCloseOptions& options);

    const QStringList& Lines() const { return lines_; }

    // The archive's subject and reference line of a run.
    static QString Subject(const ClosingMonth& month, bool close);
    QString Reference(const ClosingMonth& month) const;

private:
    void line(const QString& text);
    QString nowText() const;
    bool closeMonth(const ClosingMonth& month, const MonthCloseOptions& options);
    QString notAlone(TsTransaction& tr, const ClosingMonth& month, const MonthCloseOptions& options) const;
    void refuse(const ClosingMonth& month);
    bool deleteUpTo(const ClosingMonth& month, const DeletionStep& step, bool exportFirst);

    TBasisDefs& defs_;
    TsDatabase& db_;
    QStringList lines_;
};

} // namespace vamo::postings::closing
