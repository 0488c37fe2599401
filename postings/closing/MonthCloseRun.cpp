/*
 * Drives a month-end closing from the options the window hands in, writing every protocol line
 * both to `lines_` and to OnLine. Run first settles export files left by killed runs and checks
 * the month against the closing date. It then runs each chosen deletion through deleteUpTo, which
 * deletes, publishes the export and cleans up the deleted rows. Only when every chosen deletion
 * succeeded does closeMonth write the closing date. It does so under a locked read of K_BASIS,
 * checking the date again and the gate via notAlone, and then brings the in-memory settings up to
 * date.
 */
#include "postings/closing/MonthCloseRun.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"
#include "framework/formats/ImportExport.h"
#include "framework/table/RunGate.h"
#include "postings/closing/SoleOperator.h"
#include "postings/closing/DeletedRowsCleanup.h"
#include "postings/closing/PostingDeletion.h"
#include "shell/datamodule/ClosingDate.h"
#include "shell/datamodule/SqlRows.h"

namespace vamo::postings::closing {

MonthCloseRun::MonthCloseRun(TBasisDefs& defs, TsDatabase& db) : defs_(defs), db_(db) {}

void MonthCloseRun::line(const QString& text)
{
    // Stored before forwarding, so Lines() holds every line even without an OnLine handler.
    lines_ << text;
    if (OnLine)
        OnLine(text);
}

// Goes through Now, so a test that fixes the time gets the same text on each run.
QString MonthCloseRun::nowText() const { return Now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")); }

QString MonthCloseRun::Subject(const ClosingMonth& month, bool close)
{
    return sTranslateFmt(close ? QStringLiteral("Monatsabschluss %s") : QStringLiteral("Buchungen Löschen %s"),
                         QStringLiteral("kmonatab_590"), {month.monthText});
}

QString MonthCloseRun::Reference(const ClosingMonth& month) const
{
    // Five fields joined by '|': the mark, the month, its last day, the current time and the
    // operator's name, so two runs of one month differ by their time.
    return QStringList{QStringLiteral("MONATSABSCHLUSS"), month.monthText, month.lastDayText, nowText(),
                       defs_.GetValue(QStringLiteral("BedName"))}
        .join(QLatin1Char('|'));
}

bool MonthCloseRun::Run(const ClosingMonth& month, const MonthCloseOptions& options)
{
    // Each run starts a fresh protocol; the heading lines are written only when the month is to be
    // closed.
    lines_.clear();
    if (options.close) {
        line(sTranslate(QStringLiteral("Monatsabschluss Kostenrechnung vom "), QStringLiteral("kmonatab_97")) +
             nowText());
        line(QString());
        line(sTranslate(QStringLiteral("Abschluss Monat "), QStringLiteral("kmonatab_102")) + month.lastDayText);
        line(QString());
    }
    line(sTranslateFmt(QStringLiteral("START: %s - BEDIENER: %s"), QStringLiteral("kmonatab_150"),
                       {nowText(), defs_.GetValue(QStringLiteral("BEDNAME"))}));
    line(QString());

    // A run killed after its deletion's commit may have left the only copy of the deleted rows under a work name:
    // every run deals with such files first, whatever it was chosen to do.
    try {
        resolveLeftoverExports(db_, defs_.GetValue(QStringLiteral("MandPfad")), [this](const QString& text) { line(text); });
    } catch (const EVamo& e) {
        // Only EVamo is turned into lines here, and the run stops before any of its own deletions.
        line(QStringLiteral("  ") + e.text());
        line(sTranslate(QStringLiteral("Monatsabschluss fehlgeschlagen: der Monat bleibt offen."),
                        QStringLiteral("kmonatab_1001")));
        return false;
    }

    // The month was chosen when the window opened; another program may have closed a month since.
    if (!followsClosingDate(month, datamodule::RefreshClosingDate(db_, defs_))) {
        // Refused before any deletion, so a month closed meanwhile loses no postings to this run.
        refuse(month);
        return false;
    }

    // A failed step keeps the month open: the closing needs every chosen deletion done.
    bool stepFailed = false;
    if (options.deletePostings) {
        line(QString());
        line(sTranslate(QStringLiteral("1. Buchungen löschen"), QStringLiteral("kmonatab_421")));
        // The |= keeps a failure of the first step when the second succeeds, and both chosen steps
        // run either way.
        stepFailed |= !deleteUpTo(month, monthEndPostingsStep(month.fiscalYear.startMonth()), options.exportFirst);
    }
    if (options.deleteIdentPostings) {
        line(QString());
        line(sTranslate(QStringLiteral("2. Identbuchungen löschen"), QStringLiteral("kmonatab_427")));
        stepFailed |= !deleteUpTo(month, monthEndIdentPostingsStep(month.fiscalYear.startMonth()), options.exportFirst);
    }

    // Asked only after the deletions, which have committed by then; an abort skips just the
    // closing.
    if (AbortRequested && AbortRequested()) {
        line(sTranslate(QStringLiteral("Monatsabschluss abgebrochen"), QStringLiteral("kmonatab_422")) +
             QStringLiteral(" (") + nowText() + QStringLiteral(")."));
        return false;
    }
    // With the fiscal year already closed, the closing step is passed over and Run still answers
    // true.
    if (options.close && !month.fiscalYearClosed) {
        // A failed deletion keeps the month open but is no abort: Run answers true after this
        // line.
        if (stepFailed) {
            line(QString());
            line(sTranslate(QStringLiteral("Monatsabschluss fehlgeschlagen: der Monat bleibt offen."),
                            QStringLiteral("kmonatab_1001")));
        } else if (!closeMonth(month, options)) {
            return false;
        }
    }
    return true;
}

bool MonthCloseRun::deleteUpTo(const ClosingMonth& month, const DeletionStep& step, bool exportFirst)
{
    exchange::TImportExport exporter(&db_);
    const QString folder = defs_.GetValue(QStringLiteral("MandPfad"));
    const auto log = [this](const QString& text) { line(text); };
    // The month number is the delete bound, and the last day serves both as the text of the lines
    // and as the period in the export's file name.
    const DeletionResult result = deletePostingsUpTo(db_, exporter, step, month.monat, month.lastDayText, exportFirst,
                                                     folder, month.lastDayText, log, Hook);
    // A file name means rows were exported and the deletion committed; the file keeps its work
    // name until it is published here.
    if (!result.file.isEmpty()) {
        if (Hook)
            Hook(QStringLiteral("after commit"));
        // The deletion committed: its export gets its name.
        publishAfterCommit(db_, result.file, folder, step.filePrefix, month.lastDayText, log);
    }
    // Only a deletion that removed rows leaves rows to clear. The cleanup does not raise, so the
    // step's outcome is `result.ok` alone.
    if (result.count > 0)
        collectDeletedRows(db_, step, result, log, Hook);
    return result.ok;
}

void MonthCloseRun::refuse(const ClosingMonth& month)
{
    // An invalid date picks the line saying that the cost accounting is no longer closed at all.
    const QDate closed = defs_.GetDate(QStringLiteral("AbgerechBis"));
    line(closed.isValid()
             ? sTranslateFmt(QStringLiteral("Der Monat %s kann nicht abgeschlossen werden: die Kostenrechnung ist "
                                            "inzwischen bis %s abgeschlossen."),
                             QStringLiteral("kmonatab_1030"),
                             {month.monthText, closed.toString(QStringLiteral("dd.MM.yyyy"))})
             : sTranslateFmt(QStringLiteral("Der Monat %s kann nicht abgeschlossen werden: die Kostenrechnung ist "
                                            "inzwischen nicht mehr abgeschlossen."),
                             QStringLiteral("kmonatab_1031"), {month.monthText}));
    line(sTranslate(QStringLiteral("Monatsabschluss abgebrochen, nichts geändert. Bitte den Monatsabschluss neu "
                                   "aufrufen."),
                    QStringLiteral("kmonatab_1032")));
}

QString MonthCloseRun::notAlone(TsTransaction& tr, const ClosingMonth& month, const MonthCloseOptions& options) const
{
    // Without a gate there is nothing to prove, and the month may close.
    if (!Gate)
        return {};
    // Starts from the gate's own reason; each chosen step with rows still up to the month adds a
    // sentence, separated by a space.
    QString why = Gate->lostBecause();
    const QVariantMap bound{{QStringLiteral("bismon"), month.monat}};
    const std::pair<bool, DeletionStep> steps[] = {
        {options.deletePostings, monthEndPostingsStep(month.fiscalYear.startMonth())},
        {options.deleteIdentPostings, monthEndIdentPostingsStep(month.fiscalYear.startMonth())}};
    for (const auto& [chosen, step] : steps) {
        // Counted inside the closing's transaction, so rows posted after the deletion are seen; a
        // step that was not chosen is never counted.
        const qint64 left = chosen ? rowsOf(tr, step, bound) : 0;
        if (left > 0)
            why += (why.isEmpty() ? QString() : QStringLiteral(" ")) +
                   sTranslateFmt(QStringLiteral("In %s stehen noch %d Zeilen bis %s."), QStringLiteral("kmonatab_1041"),
                                 {step.table, left, month.lastDayText});
    }
    return why;
}

bool MonthCloseRun::closeMonth(const ClosingMonth& month, const MonthCloseOptions& options)
{
    bool advance = false;
    {
        // The closing date and its copy in "KO1" commit together, checked against the closing date under the lock
        // of the client's row: of two programs closing at once, the second sees what the first committed.
        TsTransaction tr(db_);
        // The lock makes a second closing program wait here until this transaction ends; it then
        // reads the closing date this one committed.
        const std::vector<datamodule::SqlRow> period =
            datamodule::selectRows(tr, QStringLiteral("select AKTPER from K_BASIS with lock"));
        if (!followsClosingDate(month, datamodule::RefreshClosingDate(tr, defs_))) {
            tr.Rollback();
            refuse(month);
            return false;
        }
        // Held since the window's check: nobody else logged on, nothing of the month posted since the deletion.
        if (const QString why = notAlone(tr, month, options); !why.isEmpty()) {
            tr.Rollback();
            line(QString());
            line(QStringLiteral("  ") + why);
            line(sTranslate(QStringLiteral("Monatsabschluss fehlgeschlagen: der Monat bleibt offen."),
                            QStringLiteral("kmonatab_1001")));
            return false;
        }
        // A missing K_BASIS row counts as period 0.
        const int aktper = period.empty() ? 0 : period.front().values.value(0).toInt();
        // Example: period 5 with AKTPER 5 moves AKTPER to 6, while AKTPER 7 stays as it is; period
        // 12 never advances, whatever AKTPER holds.
        advance = aktper <= month.period && month.period < 12;
        TsStatement basis(db_, QStringLiteral("update k_basis set AbgerechBis = :AbgerechBis"));
        // K_BASIS takes the last day as a midnight timestamp, while W3 of "KO1" gets the same day
        // as text.
        basis.SetParam(QStringLiteral("AbgerechBis"), QDateTime(month.lastDay, QTime(0, 0)));
        basis.Execute(tr);
        TsStatement ko1(db_, QStringLiteral("update brqdef set w3 = :AbgerechBis where satzart = \"KO1\" "));
        ko1.SetParam(QStringLiteral("AbgerechBis"), month.lastDayText);
        ko1.Execute(tr);
        if (advance) {
            TsStatement per(db_, QStringLiteral("update k_basis set AKTPER = :AKTPER"));
            per.SetParam(QStringLiteral("AKTPER"), month.period + 1);
            per.Execute(tr);
        }
        tr.Commit();
    }
    // The in-memory settings change only after the commit, so an exception before it leaves them
    // as they were.
    defs_.SetValue(QStringLiteral("AbgerechBis"), month.lastDayText);
    if (advance) {
        defs_.SetValue(QStringLiteral("AKTPER"), QString::number(month.period + 1));
        line(sTranslateFmt(QStringLiteral("Aktuelle Periode umgestellt auf %d."), QStringLiteral("kmonatab_315"),
                           {month.period + 1}));
    }
    // Runs after the settings above were set, when a handler is given.
    if (ReloadSettings)
        ReloadSettings();
    line(sTranslate(QStringLiteral("Monatsabschluss erfolgreich."), QStringLiteral("kmonatab_420")));
    return true;
}

} // namespace vamo::postings::closing
