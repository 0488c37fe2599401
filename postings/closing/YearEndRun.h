#pragma once
// The runs of the year-end closing and the prior-year take-over without their windows. Each run changes the data
// in one transaction: the carry-over steps (each behind a savepoint), for the year-end the deletions with their
// exports and the switch to the next fiscal year (BRQDEF "KO1", K_BASIS, K_JAHRE). A failing step takes back the
// whole run and removes its export files; an abort takes back the interrupted copy, keeps the finished steps and
// the deletions and switches nothing. The settings, the client opening and the caption follow the commit. Before
// it, a year-end deals with the export files a killed closing left under their work names; in its transaction it
// locks the client's rows and refuses when the fiscal year it was opened with is no longer the current one.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class TsDatabase;

namespace vamo::datamodule {
class TDM_Vamo;
}

namespace vamo::table {
class RunGate;
}

namespace vamo::postings::closing {

struct YearEndChoices {
    std::array<int, 4> positions{}; // ED_KzLeistung, ED_KzPlan, ED_KzAPLAN, ED_KzAbgrenzung
    QString postingsRange;          // the chosen line of ED_BuchLoesch; empty: no deletion
    QString identPostingsRange;     // of ED_IdentBuchLoesch
    bool exportFirst = true;        // CB_Datenexport
    bool detailed = true;           // CB_KzDetail
};

enum class RunOutcome { Done, Aborted, Failed };

// The closing date and current period after a year-end: the year's end and period 1; when the client is closed
// beyond the year's end (a year closed again after a change back to it), that later date stays and the current
// period is the first open one of the new year (13 when the whole new year is closed).
struct YearEndClosing {
    QDate abgerechBis;
    int aktper = 1;
    bool operator==(const YearEndClosing&) const = default;
};
YearEndClosing yearEndClosing(const QDate& abgerechBis, const QDate& yearEnd, const QDate& newFrom, const QDate& newTo);

// The lines of the fiscal year newFrom..newTo that the carry-over steps chosen by `positions` write into (plan
// quantities, plan and alternative plan costs, its closing period left out): lines standing there already are
// overwritten where the keys meet.
qint64 nextYearPlanLines(TsDatabase& db, const std::array<int, 4>& positions, const QDate& newFrom, const QDate& newTo);

class ClosingYearRun {
public:
    explicit ClosingYearRun(datamodule::TDM_Vamo& dm);

    // Each protocol line as it is written.
    std::function<void(const QString&)> OnLine;
    // The time the lines carry (tests fix it).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // Named points of the run ("copy 100" after the 100th row of a copy, "between deletes", "before commit").
    std::function<void(const QString& point)> Hook;
    // After the commit of a year-end: the client opened again and the main window's caption renewed.
    std::function<void()> AfterSwitch;
    // The client's gate the window took at its check of other programs: right before its commit the run proves
    // that it still stands, that nobody logged on since and (a year-end) that no posting is left within a chosen
    // deletion's bound; else it takes everything back and the protocol says why.
    const table::RunGate* Gate = nullptr;

    // The current fiscal year (VonGJahr, BisGJahr) as the run found it.
    const QDate& From() const { return from_; }
    const QDate& To() const { return to_; }
    QString FiscalYearText() const;
    QString EndYear() const { return QString::number(to_.year()); }
    const QStringList& Lines() const { return lines_; }
    // The files the run's deletions exported (none after a failure).
    const QStringList& ExportFiles() const { return files_; }

    // "Jahresabschluss".
    RunOutcome YearEnd(const YearEndChoices& choices);
    QString YearEndSubject() const;
    QString YearEndReference() const;

    // "Vorjahres Datenübernahme": the previous fiscal year's rows into the current one.
    RunOutcome PriorYear(const std::array<int, 4>& positions, bool detailed);
    QString PriorYearSubject() const;
    QString PriorYearReference() const;

private:
    void line(const QString& text);
    QString nowText() const;
    void hook(const QString& point);

    datamodule::TDM_Vamo& dm_;
    QDate from_;
    QDate to_;
    QStringList lines_;
    QStringList files_;
};

} // namespace vamo::postings::closing
