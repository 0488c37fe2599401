/*
 * Runs the year-end closing and the prior-year take-over against the database of TDM_Vamo. YearEnd
 * first handles leftover exports. It then opens one snapshot transaction, checks the locked KO1
 * fiscal year against from_ and to_, runs the carry-over and any chosen deletions with the
 * triggers off, and, unless aborted, switches KO1 and K_BASIS to the next year. Before the commit
 * it proves the gate and recounts each deletion's bound. Export publishing, deleted-row collection
 * and the settings follow the commit; a failure removes the work files and answers Failed.
 * PriorYear runs only the carry-over, shifted back one year.
 */
#include "postings/closing/YearEndRun.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"
#include "framework/formats/ImportExport.h"
#include "framework/table/RunGate.h"
#include "postings/closing/CarryOver.h"
#include "postings/closing/CarryOverRun.h"
#include "postings/closing/SoleOperator.h"
#include "postings/closing/DeletedRowsCleanup.h"
#include "postings/closing/PostingDeletion.h"
#include "postings/closing/TransactionSteps.h"
#include "postings/closing/YearDates.h"
#include "shell/datamodule/ClosingDate.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/FiscalYear.h"
#include "shell/ktools/MonthRange.h"

#include <QFile>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace vamo::postings::closing {

namespace {

// Turns a captured exception into protocol text: EVamo's own text, a standard exception's what()
// read as UTF-8, else a fixed fallback. Rethrowing is how the type behind an exception_ptr is
// tested.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EVamo& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}

// The after-delete triggers stay off only inside the run: the connection's variable is reset on every way out.
class TriggersOff {
public:
    // Switches the triggers off inside the run's transaction, so that change is part of it.
    TriggersOff(TsDatabase& db, TsTransaction& tr) : db_(db), tr_(tr) { setAfterDeleteTriggersOff(db_, tr_, true); }
    ~TriggersOff()
    {
        // Without restore() the run is leaving through an exception and its transaction will not
        // commit, so the variable is reset in a transaction of its own.
        if (!on_)
            resetOutside();
    }
    void restore()
    {
        // Switching back within tr makes the reset commit together with the deletions.
        setAfterDeleteTriggersOff(db_, tr_, false);
        on_ = true;
    }

private:
    void resetOutside()
    {
        // Errors are swallowed because this runs from the destructor, possibly while another
        // exception is unwinding.
        try {
            TsTransaction reset(db_);
            setAfterDeleteTriggersOff(db_, reset, false);
            reset.Commit();
        } catch (const std::exception&) {
        }
    }
    TsDatabase& db_;
    TsTransaction& tr_;
    bool on_ = false;
};

// Locks the client's rows of its fiscal year and closing date for the transaction and answers the fiscal year
// "KO1" holds (nothing without that row): a program that changed them since the window opened has committed, one
// that is changing them now is waited for.
std::optional<std::pair<QDate, QDate>> lockedFiscalYear(TsTransaction& tr)
{
    // Read only for its lock; the selected rows are discarded.
    datamodule::selectRows(tr, QStringLiteral("select AKTPER from K_BASIS with lock"));
    const std::vector<datamodule::SqlRow> ko1 =
        datamodule::selectRows(tr, QStringLiteral("select W1, W2 from BRQDEF where SATZART = 'KO1' with lock"));
    // Without a KO1 row the caller skips the fiscal-year check.
    if (ko1.empty())
        return std::nullopt;
    return std::pair{datamodule::dateOf(ko1.front().value(QStringLiteral("W1"))),
                     datamodule::dateOf(ko1.front().value(QStringLiteral("W2")))};
}

// Why a run must not commit: its gate lost, a program logged on since it was taken.
void proveGate(const table::RunGate* gate)
{
    // Without a gate there is nothing to prove, and the run may commit.
    if (!gate)
        return;
    // A non-empty reason becomes the error that the run's catch writes to the protocol before it
    // answers Failed.
    if (const QString why = gate->lostBecause(); !why.isEmpty())
        throw EVamo(why);
}

} // namespace

YearEndClosing yearEndClosing(const QDate& abgerechBis, const QDate& yearEnd, const QDate& newFrom, const QDate& newTo)
{
    // A closing date never moves backwards: a year closed again after a change back to it keeps the later date.
    if (!abgerechBis.isValid() || abgerechBis <= yearEnd)
        return {yearEnd, 1};
    // The new year's settings are built with the kept closing date and today's date, so the period
    // can depend on the day of the run. Example: year end 31.12.2023 with closing date 31.03.2024
    // keeps 31.03.2024, and FirstOpenPeriodOf picks the period.
    const ktools::FiscalYearSettings next =
        ktools::FiscalYearSettings::fromDates(newFrom, newTo, abgerechBis, QDate::currentDate());
    return {abgerechBis, ktools::FirstOpenPeriodOf(next, abgerechBis)};
}

qint64 nextYearPlanLines(TsDatabase& db, const std::array<int, 4>& positions, const QDate& newFrom, const QDate& newTo)
{
    // The condition limits monat to the month keys from newFrom through newTo.
    const QString months =
        ktools::MonthRange{ktools::MonatOfDate(newFrom), ktools::MonatOfDate(newTo), 0}.sqlCondition(QStringLiteral("monat"));
    // A step copies when carryOverCopy builds a non-empty select for its chosen position;
    // positions is indexed by the step's enum value.
    const auto copies = [&positions](CarryOverStep step) {
        return !carryOverCopy(step, positions[size_t(step)], 0, 0).select.isEmpty();
    };
    QStringList kinds;
    // Plan and Abgrenzung both write PLAN lines, so either one adds 'PLAN' once.
    if (copies(CarryOverStep::Plan) || copies(CarryOverStep::Abgrenzung))
        kinds << QStringLiteral("'PLAN'");
    if (copies(CarryOverStep::APlan))
        kinds << QStringLiteral("'APLAN'");
    qint64 lines = 0;
    // A query without a first row adds nothing to the total.
    const auto count = [&](const QString& sql) {
        if (const auto row = datamodule::selectFirst(db, sql))
            lines += row->values.value(0).toLongLong();
    };
    if (copies(CarryOverStep::Leistung))
        count(QStringLiteral("select count(*) from k_mengen where satzart = 'L' and ") + months);
    // Both plan kinds are counted in one query through the IN list.
    if (!kinds.isEmpty())
        count(QStringLiteral("select count(*) from k_autobuch where kostendef in (%1) and ").arg(kinds.join(u',')) + months);
    // Quantity lines plus plan lines; 0 when no chosen step copies.
    return lines;
}

// The fiscal year is read once here. YearEnd later compares it with the locked KO1 row and derives
// the new year from it.
ClosingYearRun::ClosingYearRun(datamodule::TDM_Vamo& dm) : dm_(dm)
{
    const TBasisDefs& defs = dm_.defs();
    from_ = defs.GetDate(QStringLiteral("VonGJahr"));
    to_ = defs.GetDate(QStringLiteral("BisGJahr"));
}

void ClosingYearRun::line(const QString& text)
{
    // Lines are kept even without OnLine, so Lines() holds the whole protocol.
    lines_ << text;
    if (OnLine)
        OnLine(text);
}

// Every timestamp goes through Now, so replacing the clock fixes all of them.
QString ClosingYearRun::nowText() const { return Now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")); }

void ClosingYearRun::hook(const QString& point)
{
    if (Hook)
        Hook(point);
}

QString ClosingYearRun::FiscalYearText() const { return fiscalYearText(from_, to_); }

QString ClosingYearRun::YearEndSubject() const
{
    return sTranslateFmt(QStringLiteral("Jahresabschluss %s"), QStringLiteral("kjahrab_590"), {EndYear()});
}

QString ClosingYearRun::YearEndReference() const
{
    // The reference joins kind, end year, fiscal year, time and operator name with '|'.
    return QStringList{QStringLiteral("JAHRESABSCHLUSS"), EndYear(), FiscalYearText(), nowText(),
                       dm_.defs().GetValue(QStringLiteral("BedName"))}
        .join(QLatin1Char('|'));
}

QString ClosingYearRun::PriorYearSubject() const
{
    return sTranslateFmt(QStringLiteral("Vorjahres Datenübernahme %s"), QStringLiteral("kvorjahruebern_590"),
                         {EndYear()});
}

QString ClosingYearRun::PriorYearReference() const
{
    // The same as the year-end reference, without the fiscal-year text.
    return QStringList{QStringLiteral("DATENVORTRAG"), EndYear(), nowText(),
                       dm_.defs().GetValue(QStringLiteral("BedName"))}
        .join(QLatin1Char('|'));
}

RunOutcome ClosingYearRun::YearEnd(const YearEndChoices& choices)
{
    TBasisDefs& defs = dm_.defs();
    TsDatabase& db = dm_.database();
    // Each run starts with an empty protocol and file list, so one instance can run again.
    lines_.clear();
    files_.clear();
    // The new year follows the to_ read at construction, not the locked KO1 row.
    const auto [newFrom, newTo] = followingFiscalYear(to_);
    const QString yearText = FiscalYearText();
    line(sTranslate(QStringLiteral("Jahresabschluss Kostenrechnung vom "), QStringLiteral("kjahrab_97")) + nowText());
    line(QString());
    line(sTranslate(QStringLiteral("Abschluss Wirtschaftsjahr "), QStringLiteral("kjahrab_102")) + yearText);
    line(sTranslate(QStringLiteral("Neues Wirtschaftsjahr     "), QStringLiteral("kjahrab_105")) +
         fiscalYearText(newFrom, newTo));
    line(QString());
    line(sTranslateFmt(QStringLiteral("START: %s - BEDIENER: %s"), QStringLiteral("kjahrab_150"),
                       {nowText(), defs.GetValue(QStringLiteral("BEDNAME"))}));
    line(QString());

    const int startMonth = from_.month();
    std::optional<YearEndDeleteBound> postingsBound, identBound;
    // An empty choice means no deletion. A line without a period label also gives no bound, and
    // that deletion is skipped too.
    if (!choices.postingsRange.isEmpty())
        postingsBound = yearEndDeleteBound(choices.postingsRange, startMonth);
    if (!choices.identPostingsRange.isEmpty())
        identBound = yearEndDeleteBound(choices.identPostingsRange, startMonth);

    const auto log = [this](const QString& text) { line(text); };
    const QString folder = defs.GetValue(QStringLiteral("MandPfad"));
    // The exports under their work names, with their prefixes: they get their names after the commit.
    std::vector<std::pair<QString, QString>> exports;
    // The steps that deleted rows: their tables are read once after the commit (collectDeletedRows).
    std::vector<std::pair<DeletionStep, DeletionResult>> deletedBy;
    // Every chosen deletion with its bound and the rows it deleted: proved again before the commit.
    struct Chosen {
        DeletionStep step;
        QVariantMap params;
        qint64 deleted = 0;
    };
    std::vector<Chosen> chosen;
    // Set only after the deletions. When true, the switch is skipped, but what came before still
    // commits.
    bool aborted = false;
    YearEndClosing closing;
    try {
        // A closing killed after its deletion's commit may have left the only copy of the deleted rows under a work
        // name: every run deals with such files first, whatever it was chosen to do.
        resolveLeftoverExports(db, folder, log);
        // The carry-over, the deletions and the switch all run in this one snapshot transaction.
        TsTransaction tr(db, {TsIsolation::Snapshot, true, true, false});
        // The fiscal year was read when the window opened: another program may have closed it since.
        if (const auto current = lockedFiscalYear(tr); current && *current != std::pair{from_, to_})
            throw EVamo(sTranslateFmt(QStringLiteral("Das Wirtschaftsjahr %s ist nicht mehr das aktuelle: aktuell ist "
                                                     "inzwischen %s. Bitte den Jahresabschluss neu aufrufen."),
                                      QStringLiteral("kjahrab_901"),
                                      {yearText, fiscalYearText(current->first, current->second)}));
        // The carry-over covers the month keys of from_ through to_, and its callback raises the
        // "copy N" hook.
        runCarryOverIn(tr, dm_, choices.positions, {ktools::MonatOfDate(from_), ktools::MonatOfDate(to_)},
                       QStringLiteral("kjahrab"), choices.detailed, log,
                       [this](int rows) { hook(QStringLiteral("copy %1").arg(rows)); });

        if (postingsBound || identBound) {
            exchange::TImportExport exporter(&db);
            // Declared after the exporter, so it is destroyed first. A throwing removal leaves
            // restore() uncalled, and the destructor resets the variable outside tr.
            TriggersOff triggers(db, tr);
            const auto remove = [&](const std::optional<YearEndDeleteBound>& bound, const DeletionStep& step,
                                    const QString& title, const QString& titleKey) {
                if (!bound)
                    return;
                line(QString());
                line(sTranslate(title, titleKey));
                // The same params map is kept in chosen, so the recount before the commit checks
                // exactly this bound.
                const QVariantMap params{{QStringLiteral("bismon"), bound->bismon}};
                const DeletionResult result = deletePostingsIn(tr, exporter, step, params, bound->monthText,
                                                               choices.exportFirst, folder, yearText, log);
                // Every deletion that ran is recorded, even one that removed no rows, so its bound
                // is still proved before the commit.
                chosen.push_back({step, params, result.count});
                // A non-empty file is an export under its work name: it is removed on failure and
                // published after the commit.
                if (!result.file.isEmpty())
                    exports.emplace_back(result.file, step.filePrefix);
                if (result.count > 0)
                    deletedBy.emplace_back(step, result);
            };
            remove(postingsBound, yearEndPostingsStep(startMonth), QStringLiteral("5. Buchungen löschen"),
                   QStringLiteral("kjahrab_421"));
            hook(QStringLiteral("between deletes"));
            remove(identBound, yearEndIdentPostingsStep(startMonth), QStringLiteral("6. Identbuchungen löschen"),
                   QStringLiteral("kjahrab_427"));
            // Reached only when both removals succeeded; the triggers then come back on inside tr.
            triggers.restore();
        }

        aborted = dm_.AbortRequested();
        if (!aborted) {
            // RefreshClosingDate reads within tr, after the client's rows were locked.
            closing = yearEndClosing(datamodule::RefreshClosingDate(tr, defs), to_, newFrom, newTo);
            // KO1 holds the new fiscal year and the closing date as dd.MM.yyyy text.
            datamodule::execIn(tr, QStringLiteral(" update brqdef set w1 = :w1, w2 = :w2, w3 = :w3 where Satzart = \"KO1\" "),
                               {{QStringLiteral("w1"), dateText(newFrom)},
                                {QStringLiteral("w2"), dateText(newTo)},
                                {QStringLiteral("w3"), dateText(closing.abgerechBis)}});
            // K_BASIS stores the closing date as a timestamp at the start of the day.
            datamodule::execIn(tr, QStringLiteral("update k_basis set AbgerechBis = :AbgerechBis"),
                               {{QStringLiteral("AbgerechBis"), closing.abgerechBis.startOfDay()}});
            datamodule::execIn(tr, QStringLiteral("update k_basis set AKTPER = :AKTPER"),
                               {{QStringLiteral("AKTPER"), closing.aktper}});
            // Ensures the year row of the new fiscal year, keyed by newFrom's year.
            ensureYearRowIn(tr, newFrom.year(), newFrom, newTo);
        }
        hook(QStringLiteral("before commit"));
        // Runs after the before-commit hook and ahead of the recounts, also for an aborted run.
        proveGate(Gate);
        // What a reader of the committed rows finds within a deletion's bound beyond what this run deleted came
        // from another program meanwhile.
        for (const Chosen& c : chosen)
            if (Gate && committedRowsOf(db, c.step, c.params) > c.deleted)
                throw EVamo(sTranslateFmt(QStringLiteral("In %s sind während des Laufs Zeilen hinzugekommen."),
                                          QStringLiteral("kjahrab_902"), {c.step.table}));
        // Reached only when the gate stands and no recount exceeds its deletion count.
        tr.Commit();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The transaction never committed, so the export work files are removed and files_ stays
        // empty.
        for (const auto& [work, prefix] : exports)
            QFile::remove(work);
        line(errorText(error));
        line(sTranslate(QStringLiteral("Jahresabschluss fehlgeschlagen, nichts geändert."), QStringLiteral("kjahrab_900")));
        return RunOutcome::Failed;
    }
    hook(QStringLiteral("after commit"));
    // The deletions committed: their exports get their names.
    for (const auto& [work, prefix] : exports)
        files_ << publishAfterCommit(db, work, folder, prefix, yearText, log);
    // Each table is read once per step that removed rows, now that the deletions are committed.
    for (const auto& [step, result] : deletedBy)
        collectDeletedRows(db, step, result, log, [this](const QString& point) { hook(point); });

    // An aborted run still committed its carry-over and deletions, so its exports and deleted rows
    // were handled above. Its settings stay unchanged.
    if (aborted) {
        line(sTranslate(QStringLiteral("Jahresabschluss abgebrochen"), QStringLiteral("kjahrab_422")) +
             QStringLiteral(" (") + nowText() + QStringLiteral(")."));
        return RunOutcome::Aborted;
    }
    // The settings follow the commit.
    defs.SetValue(QStringLiteral("Jahr"), QString::number(newFrom.year()));
    // Set only after the commit, from the values the transaction wrote.
    defs.SetValue(QStringLiteral("AKTPER"), QString::number(closing.aktper));
    defs.SetDate(QStringLiteral("AbgerechBis"), closing.abgerechBis);
    defs.SetDate(QStringLiteral("VonGJahr"), newFrom);
    defs.SetDate(QStringLiteral("BisGJahr"), newTo);
    // Appears only when yearEndClosing kept a closing date beyond the old year's end.
    if (closing.abgerechBis > to_)
        line(sTranslateFmt(QStringLiteral("Abgeschlossen bis %s bleibt bestehen."), QStringLiteral("kjahrab_651"),
                           {dateText(closing.abgerechBis)}));
    if (closing.aktper == 1)
        line(sTranslate(QStringLiteral("Auf aktuelle Periode 1 umgestellt."), QStringLiteral("kjahrab_650")));
    else
        line(sTranslateFmt(QStringLiteral("Auf aktuelle Periode %d umgestellt."), QStringLiteral("kjahrab_652"),
                           {closing.aktper}));
    // When AfterSwitch is set, it is called instead of reloading the client settings.
    if (AfterSwitch)
        AfterSwitch();
    else
        dm_.LoadClientSettings();
    line(QString());
    line(sTranslate(QStringLiteral("Jahresabschluss erfolgreich."), QStringLiteral("kjahrab_420")));
    return RunOutcome::Done;
}

RunOutcome ClosingYearRun::PriorYear(const std::array<int, 4>& positions, bool detailed)
{
    TBasisDefs& defs = dm_.defs();
    lines_.clear();
    files_.clear();
    const auto [prevFrom, prevTo] = previousFiscalYear(from_, to_);
    line(sTranslate(QStringLiteral("Vorjahres Datenübernahme Kostenrechnung vom "), QStringLiteral("kvorjahruebern_97")) +
         nowText());
    line(QString());
    line(sTranslate(QStringLiteral("Aktuelles Wirtschaftsjahr "), QStringLiteral("kvorjahruebern_102")) +
         FiscalYearText());
    line(sTranslate(QStringLiteral("Übernahme aus Wirtschaftsjahr      "), QStringLiteral("kvorjahruebern_105")) +
         fiscalYearText(prevFrom, prevTo));
    line(QString());
    line(sTranslateFmt(QStringLiteral("START: %s - BEDIENER: %s"), QStringLiteral("kvorjahruebern_150"),
                       {nowText(), defs.GetValue(QStringLiteral("BEDNAME"))}));
    line(QString());
    const auto log = [this](const QString& text) { line(text); };
    try {
        // Unlike YearEnd, this takes no fiscal-year lock and does no deletion or switch; the gate
        // is the only check before the commit.
        TsTransaction tr(dm_.database(), {TsIsolation::Snapshot, true, true, false});
        // Subtracting 100 moves each month key back one year in the jahr*100 + month form (202401
        // becomes 202301), so the previous year's rows are the source.
        runCarryOverIn(tr, dm_, positions, {ktools::MonatOfDate(from_) - 100, ktools::MonatOfDate(to_) - 100},
                       QStringLiteral("kvorjahruebern"), detailed, log,
                       [this](int rows) { hook(QStringLiteral("copy %1").arg(rows)); });
        hook(QStringLiteral("before commit"));
        proveGate(Gate);
        tr.Commit();
    } catch (...) {
        line(errorText(std::current_exception()));
        line(sTranslate(QStringLiteral("Vorjahres Datenübernahme fehlgeschlagen, nichts geändert."),
                        QStringLiteral("kvorjahruebern_900")));
        return RunOutcome::Failed;
    }
    // Abort is asked only after the commit here, so an aborted take-over keeps what it committed.
    if (dm_.AbortRequested()) {
        line(sTranslate(QStringLiteral("Vorjahres Datenübernahme abgebrochen"), QStringLiteral("kvorjahruebern_422")) +
             QStringLiteral(" (") + nowText() + QStringLiteral(")."));
        return RunOutcome::Aborted;
    }
    line(sTranslate(QStringLiteral("Vorjahres Datenübernahme erfolgreich."), QStringLiteral("kvorjahruebern_420")));
    return RunOutcome::Done;
}

} // namespace vamo::postings::closing
