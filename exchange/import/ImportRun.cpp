/*
 * Drives an import run over the definitions data set. RunImport walks the selected rows, or only
 * the row RunFromStartValue located for a job. For each row it checks a posting definition against
 * the closed months, wraps the row's deletion and import in one unit of work through the services,
 * and hands the row to RunDefinition, which checks the row and file and dispatches by satzart to
 * the services' importer. Every protocol line passes through appendLine to the line observer. A
 * finish step writes the summary, the verdict and the end time, restores the remembered row and,
 * outside a check run, archives the run's lines as history.
 */
#include "exchange/import/ImportRun.h"

#include "exchange/import/ClosedPeriods.h"
#include "exchange/import/ImportKinds.h"
#include "framework/core/Helpers.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSet.h"

#include <QFileInfo>

namespace vamo::exchange::import {

namespace {

// "S", "K" and "I" have names of their own; any other code, the empty text included, gives
// "Mengen".
QString kindName(const QString& satzart)
{
    if (satzart == QLatin1String("S"))
        return QStringLiteral("Stammdaten");
    if (satzart == QLatin1String("K"))
        return QStringLiteral("Buchungen");
    if (satzart == QLatin1String("I"))
        return QStringLiteral("Identbuchungen");
    return QStringLiteral("Mengen");
}

// The run state while one definition is worked on; idle again also after an exception.
struct RunningScope {
    // Sets the flag on construction and clears it in the destructor, so running drops back to
    // false even when the wrapped deletion or importer throws.
    explicit RunningScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningScope() { flag_ = false; }
    bool& flag_;
};

// Until the importer of a record kind is built, its definitions end false with a protocol line saying so.
bool notBuilt(ImportRun& run, const QString& what)
{
    run.write(QStringLiteral("Der Import der %1 ist in dieser Version noch nicht verfügbar.").arg(what));
    return false;
}

} // namespace

// These importers ignore the file and the months; they are virtual, so only a services class that
// overrides them imports anything.
bool ImportRunServices::ImportStammdaten(ImportRun& run, const QString&)
{
    return notBuilt(run, kindName(QStringLiteral("S")));
}

bool ImportRunServices::ImportBuchungen(ImportRun& run, const QString&, int, int)
{
    return notBuilt(run, kindName(QStringLiteral("K")));
}

bool ImportRunServices::ImportIdentBuchungen(ImportRun& run, const QString&, int, int)
{
    return notBuilt(run, kindName(QStringLiteral("I")));
}

bool ImportRunServices::DeleteImport(ImportRun& run, int, int)
{
    // Like the importers, the default deletion only writes its note; its false fails the run in
    // the Delete and DeleteAndImport modes.
    run.write(QStringLiteral("Das Löschen importierter Buchungen ist in dieser Version noch nicht verfügbar."));
    return false;
}

ImportRun::ImportRun(TDataSet& definitions, ImportRunServices& services)
    : definitions_(definitions), services_(services)
{
}

void ImportRun::appendLine(const QString& line)
{
    // The line is in the protocol before the observer hears of it, so an observer that reads the
    // protocol finds it there.
    protocol << line;
    if (lineObserver)
        lineObserver(line);
}

void ImportRun::write(const QString& text)
{
    // Most texts are one line: no copy and no split for them.
    if (!text.contains(QLatin1Char('\n'))) {
        appendLine(text);
        return;
    }
    QString t = text;
    // Windows line ends become plain ones first, so the split leaves no trailing '\r': "a\r\nb"
    // gives the lines "a" and "b".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString& line : t.split(QLatin1Char('\n')))
        appendLine(line);
}

void ImportRun::progress(qint64 done, qint64 total)
{
    // The services' progress bar is updated before the observer is called.
    services_.setProgress(done, total);
    if (progressObserver)
        progressObserver(done, total);
}

void ImportRun::writeKey(const QString& text, const QString& key, const QVariantList& args)
{
    write(sTranslateFmt(text, key, args));
}

QString ImportRun::modeText(int mode)
{
    switch (mode) {
    case CheckRun: return sTranslate(QStringLiteral("Prüflauf"), QStringLiteral("kimport_307"));
    case Import: return sTranslate(QStringLiteral("Import"), QStringLiteral("kimport_308"));
    case Delete: return sTranslate(QStringLiteral("Löschen"), QStringLiteral("kimport_309"));
    // Any mode other than 0, 1 and 2, DeleteAndImport (3) included, gets the "delete and post"
    // text.
    default: return sTranslate(QStringLiteral("Löschen und Buchen"), QStringLiteral("kimport_310"));
    }
}

QString ImportRun::field(const QString& name) const
{
    const TField* f = definitions_.FindField(name);
    // Empty when the column is missing, the data set is closed or it has no rows, so callers need
    // not check these themselves.
    return f && definitions_.Active() && !definitions_.IsEmpty() ? f->AsString() : QString();
}

QString ImportRun::GetImportFileName() const
{
    // A job's start value wins: its ImportDatei replaces the row's, and an empty one falls back to
    // the row.
    if (!startValue.isEmpty())
        return sTextValue(startValue, QStringLiteral("ImportDatei"));
    return field(QStringLiteral("ImportDatei"));
}

QString ImportRun::DefinitionFlag(const QString& column) const
{
    if (!startValue.isEmpty())
        return sTextValue(startValue, column);
    return field(column);
}

bool ImportRun::RunImport(int fromMonat, int toMonat, bool clear)
{
    // Cleared at the start so that a cancel left over from an earlier run does not stop this one.
    cancelFlag = false;
    // The row that is current now is restored when the run finishes; 0 (closed data set) means no
    // restore.
    const int remembered = definitions_.Active() ? definitions_.RecNo() : 0;
    // Only an operator run starts at the first row and needs a definition; a job keeps the row
    // RunFromStartValue located. A Delete run goes on without any definition.
    if (startValue.isEmpty()) {
        if (definitions_.Active())
            definitions_.First();
        if ((!definitions_.Active() || definitions_.IsEmpty()) && mode != Delete) {
            services_.message(QStringLiteral("!o"), QStringLiteral("Datenimport"),
                              QStringLiteral("Es ist keine Import - Definition vorhanden!"),
                              QStringLiteral("kimport_538"), {});
            return false;
        }
    }
    if (clear) {
        protocol.clear();
        summary.clear();
    }
    // Index of this run's first protocol line; without clearing, earlier runs' lines stay and only
    // the lines from here on go into the history.
    const int historyStart = clear ? 0 : int(protocol.size());
    bool result = true;
    QStringList runNames;
    // The head names the range the run keeps to: after the first definition's check against the closed months,
    // which moves a start in a closed month past it.
    bool headWritten = false;
    int headFrom = fromMonat;
    // Writes the head once: the first call wins, so the first definition's possibly moved start is
    // what the head and the history show.
    const auto writeHead = [&](int from) {
        if (headWritten)
            return;
        headWritten = true;
        headFrom = from;
        writeKey(QStringLiteral("Zeitraum: %s - %s"), QStringLiteral("kimport_537"),
                 {services_.periodLabel(from), services_.periodLabel(toMonat)});
        appendLine(QString());
    };
    const auto finish = [&] {
        // A run that processed no definition still gets its head with the requested start.
        writeHead(fromMonat);
        // With onlyErrors the summary is left out of the protocol.
        if (!onlyErrors && !summary.isEmpty()) {
            appendLine(QString());
            for (const QString& line : summary)
                appendLine(line);
        }
        // A cancel is reported over the result: a cancelled run never says it succeeded.
        if (cancelFlag)
            writeKey(QStringLiteral("Bediener Abbruch."), QStringLiteral("kimport_787"));
        else if (result)
            writeKey(QStringLiteral("Erfolgreich Beendet."), QStringLiteral("kimport_793"));
        else
            writeKey(QStringLiteral("Beendet mit Fehlern."), QStringLiteral("kimport_790"));
        if (remembered > 0 && definitions_.Active() && !definitions_.IsEmpty())
            definitions_.SetRecNo(remembered);
        const QString end = services_.now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        writeKey(QStringLiteral("Ende: %s"), QStringLiteral("kimport_346"), {end});
        services_.setProgressText(sTranslate(QStringLiteral("Ende"), QStringLiteral("kimport_346")));
        // A check run is never archived in the history.
        if (mode != CheckRun)
            saveRunHistory(headFrom, toMonat, historyStart, runNames);
    };

    write(modeText(mode));
    writeKey(QStringLiteral("Startzeit: %s\\nBediener: %s"), QStringLiteral("kimport_416"),
             {services_.now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), services_.operatorName()});

    try {
        while (definitions_.Active() && !definitions_.IsEmpty() && !definitions_.Eof()) {
            const bool selected = field(QStringLiteral("auswahl")) == QLatin1String("1");
            // Unselected rows are skipped only in operator runs; a job runs its located row
            // whatever auswahl holds.
            if (startValue.isEmpty() && !selected) {
                definitions_.Next();
                continue;
            }
            // The definition's deletion and import are one transaction: kept when the definition ran to its
            // end, rolled back on cancel and on an exception.
            struct DefinitionUnit {
                ImportRunServices& services;
                bool ended = false;
                void end(bool keep)
                {
                    ended = true;
                    services.endDefinition(keep);
                }
                // When the loop body throws before end was called, unwinding rolls the definition
                // back before the catch below runs. Because the unit is built before
                // beginDefinition, a throwing beginDefinition also triggers endDefinition(false).
                ~DefinitionUnit()
                {
                    if (!ended)
                        services.endDefinition(false);
                }
            } unit{services_};
            services_.beginDefinition();
            // Every definition shows the protocol, a refused one too.
            services_.definitionStarts();
            // A per-definition copy of the start: only postings are checked, and the check may
            // move it past the closed months without touching fromMonat for later definitions.
            int from = fromMonat;
            const std::optional<PeriodNote> note =
                postsIntoMonths() ? keepOutOfClosedMonths(from, toMonat) : std::optional<PeriodNote>();
            writeHead(from);
            if (note)
                writeKey(note->text, note->key, {note->date});
            if (note && note->refused) {
                // Nothing of the definition is deleted or stored.
                result = false;
                // A Delete run does not name refused definitions in the history subject.
                if (mode != Delete)
                    runNames << field(QStringLiteral("Bezeichnung"));
                unit.end(false);
                if (!startValue.isEmpty())
                    break;
                definitions_.Next();
                continue;
            }
            // Before an import of postings the deletion waits until the importer found records in its source; it
            // clears the cancel flag when the definition starts, as a deletion does.
            const bool deferred = mode == DeleteAndImport && postsIntoMonths();
            // Set afresh for each definition: owed only when the deletion waits for the importer,
            // never failed yet.
            deletion_ = PendingDeletion{deferred, false, from, toMonat};
            if (deferred)
                cancelFlag = false;
            // Deletes at once in Delete mode and in DeleteAndImport for record kinds that do not
            // post into months ("S").
            if (mode == Delete || (mode == DeleteAndImport && !deferred)) {
                bool deleted = false;
                {
                    const RunningScope scope(running);
                    deleted = services_.DeleteImport(*this, from, toMonat);
                }
                // A failed deletion fails the run; the import of "delete and import" still follows.
                if (!deleted)
                    result = false;
            }
            bool ok = true;
            if (mode != Delete) {
                ok = RunDefinition(from, toMonat);
                // failed is set by sourceHoldsRecords when the deferred deletion did not succeed.
                if (!ok || deletion_.failed)
                    result = false;
                // Still owed means the importer never reported records (an empty or unreadable
                // source) or the run was cancelled, so nothing was deleted.
                if (deletion_.owed)
                    writeKey(QStringLiteral("- Nichts geändert: die Buchungen des früheren Imports bleiben erhalten."),
                             QStringLiteral("kimport_902"));
                runNames << field(QStringLiteral("Bezeichnung"));
            }
            // Reset so that a later sourceHoldsRecords outside a definition finds nothing owed.
            deletion_ = {};
            if (cancelFlag && mode != CheckRun)
                writeKey(QStringLiteral("- Import abgebrochen, nichts gespeichert."), QStringLiteral("kimport_901"));
            // Kept only when not cancelled and not a check run; a check run always rolls back
            // whatever it touched.
            unit.end(!cancelFlag && mode != CheckRun);
            if (mode != Delete) {
                // Only a successful definition with checkFlag off is stamped with the operator and
                // the current time.
                if (ok && !checkFlag) {
                    definitions_.Edit();
                    definitions_.FieldByName(QStringLiteral("BUCHBED")).SetValue(services_.operatorName());
                    definitions_.FieldByName(QStringLiteral("BUCHDATUM")).SetValue(services_.now());
                    definitions_.Post();
                }
            }
            // A job runs only its one definition.
            if (!startValue.isEmpty())
                break;
            definitions_.Next();
        }
    } catch (...) {
        // On any exception the pending deletion is dropped, the protocol still gets its closing
        // lines and history, and the exception goes on to the caller.
        result = false;
        deletion_ = {};
        finish();
        throw;
    }
    finish();
    return result;
}

bool ImportRun::postsIntoMonths() const
{
    // Only postings ("K") and ident postings ("I") are kept out of closed months.
    return satzart == QLatin1String("K") || satzart == QLatin1String("I");
}

std::optional<ImportRun::PeriodNote> ImportRun::keepOutOfClosedMonths(int& fromMonat, int toMonat)
{
    const ClosedMonths closed = services_.closedMonths();
    // No closed-to date means no check and no note.
    if (!closed.closedTo.isValid())
        return std::nullopt;
    // The closed month as year * 100 + month, the number checkPeriod compares the range with.
    const int closedMonat = closed.closedTo.year() * 100 + closed.closedTo.month();
    const PeriodCheck c =
        checkPeriod(fromMonat, toMonat, closedMonat, fiscalYearEndMonat(closedMonat, closed.fiscalStartMonth));
    const QString date = closed.closedTo.toString(QStringLiteral("dd.MM.yyyy"));
    // The whole range is closed: the note refuses the definition and the start stays as given.
    if (c.result == PeriodCheck::Closed)
        return PeriodNote{true, QStringLiteral("Zeitraum des Imports ist bereits abgeschlossen (%s)"),
                          QStringLiteral("kjobs_709"), date};
    if (c.result == PeriodCheck::Moved) {
        // The range began in a closed month: the caller's start is moved to the month checkPeriod
        // gives.
        fromMonat = c.from;
        return PeriodNote{false, QStringLiteral("Zeitraum des Imports geändert nach dem Abschlussdatum (%s)."),
                          QStringLiteral("kjobs_716"), date};
    }
    return std::nullopt;
}

void ImportRun::sourceHoldsRecords()
{
    // A cancel while the source was read keeps the earlier import: the definition stores nothing either.
    if (!deletion_.owed || cancelFlag)
        return;
    // Cleared before the call, so the deletion runs at most once per definition even when the
    // importer reports records again.
    deletion_.owed = false;
    // A failure is only recorded here; RunImport reads it after the importer and fails the run.
    if (!services_.DeleteImport(*this, deletion_.fromMonat, deletion_.toMonat))
        deletion_.failed = true;
}

bool ImportRun::RunDefinition(int fromMonat, int toMonat)
{
    services_.definitionStarts();
    const QString name = field(QStringLiteral("Bezeichnung"));
    // Tabelle and Definition are required; a blank one fails the definition before any file is
    // asked for.
    if (field(QStringLiteral("Tabelle")).trimmed().isEmpty()) {
        writeKey(QStringLiteral("Bei \"%s\" ist keine Tabelle angegeben!\\nImport Definition prüfen!"),
                 QStringLiteral("kimport_359"), {name});
        return false;
    }
    if (field(QStringLiteral("Definition")).trimmed().isEmpty()) {
        writeKey(QStringLiteral("Bei \"%s\" ist keine Import Definition angegeben!\\nImport Definition prüfen!"),
                 QStringLiteral("kimport_365"), {name});
        return false;
    }
    const QString kind = field(QStringLiteral("ImportArt"));
    QString file = GetImportFileName();
    if (file.isEmpty()) {
        // Without a file name the operator is asked; a cancelled dialog fails the definition
        // without a protocol line.
        file = services_.chooseFile(kind);
        if (file.isEmpty())
            return false;
    }
    services_.setProgressText(sTranslate(QStringLiteral("Importdatei prüfen"), QStringLiteral("kimport_411")));
    services_.clearReaderLog();
    const QString extension = QFileInfo(file).suffix().toUpper();
    // No existence check for ODBC or for a GDB/FDB database; the extension is compared
    // upper-cased, so "brq.fdb" also counts.
    if (kind != kKindOdbc && extension != QLatin1String("GDB") && extension != QLatin1String("FDB")
        && !services_.fileExists(file)) {
        writeKey(QStringLiteral("Importdatei \"%s\" nicht gefunden!"), QStringLiteral("kimport_563"), {file});
        return false;
    }
    // running is true only while the importer works.
    const RunningScope scope(running);
    if (satzart == QLatin1String("I"))
        return services_.ImportIdentBuchungen(*this, file, fromMonat, toMonat);
    if (satzart == QLatin1String("K"))
        return services_.ImportBuchungen(*this, file, fromMonat, toMonat);
    if (satzart == QLatin1String("S"))
        return services_.ImportStammdaten(*this, file);
    // A record kind other than "I", "K" and "S" fails the definition without a protocol line.
    return false;
}

ImportRun::Mode ImportRun::modeOfImportArt(const QString& art)
{
    // The text codes do not match the enum values: "1" gives CheckRun (0), "3" gives Delete (2),
    // "4" gives DeleteAndImport (3), and "2" or anything else gives Import (1).
    return art == QLatin1String("1") ? CheckRun
         : art == QLatin1String("3") ? Delete
         : art == QLatin1String("4") ? DeleteAndImport
                                     : Import;
}

bool ImportRun::RunFromStartValue(const QString& text)
{
    // Set before anything else because the definition's flags and file name are read from it;
    // cleared again on failure so the object is back in operator mode.
    startValue = text;
    const auto value = [&](const char* name) { return sTextValue(text, QString::fromLatin1(name)); };
    satzart = value("satzart");
    // On when NurFehlerDrucken, upper-cased, is WAHR, TRUE or 1: "true" turns it on, and a blank
    // value leaves it off.
    onlyErrors = QStringLiteral("WAHR TRUE 1").split(QLatin1Char(' ')).contains(value("NurFehlerDrucken").toUpper());
    mode = modeOfImportArt(value("ImportArt"));
    // A job's check flag follows its mode; only a check run skips the stamping of the definition.
    checkFlag = mode == CheckRun;
    const QString importnr = value("importnr");
    // Fails without running anything when the data set is closed, the start value has no importnr
    // or no row carries it.
    if (!definitions_.Active() || importnr.isEmpty()
        || !definitions_.Locate(QStringLiteral("importnr"), importnr.toInt())) {
        startValue.clear();
        return false;
    }
    // The protocol is not cleared, so a job's lines follow earlier ones; the true returned says
    // the definition was found, not that it succeeded.
    RunImport(sStrToInt(value("vonLMonat")), sStrToInt(value("bisLMonat")), false);
    return true;
}

void ImportRun::saveRunHistory(int fromMonat, int toMonat, int historyStart, const QStringList& runNames)
{
    const QStringList lines = protocol.mid(historyStart);
    const QString now = services_.now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    // The reference joins satzart, the importnr of the row current after the finish step, the time
    // and the operator, separated by "|".
    const QString reference = QStringLiteral("IMPORT|%1|%2|%3|%4")
                                  .arg(satzart, field(QStringLiteral("importnr")), now, services_.operatorName());
    QString subject;
    // Only the Import, Delete and DeleteAndImport modes reach this point; the default covers
    // DeleteAndImport.
    switch (mode) {
    case Import: subject = sTranslate(QStringLiteral("Import"), QStringLiteral("kimport_396")); break;
    case Delete: subject = sTranslate(QStringLiteral("Löschen"), QStringLiteral("kimport_397")); break;
    default: subject = sTranslate(QStringLiteral("Löschen und Buchen"), QStringLiteral("kimport_398")); break;
    }
    // The subject names every definition the run recorded, in the order they ran.
    subject += QLatin1Char(' ') + runNames.join(QStringLiteral(", "));
    QString keyword;
    // Postings and ident postings name their period range in the keyword; any other kind gets the
    // plain "Stammdaten" keyword.
    if (satzart == QLatin1String("I"))
        keyword = sTranslateFmt(QStringLiteral("Identbuchungen Zeitraum %s-%s"), QStringLiteral("kimport_457"),
                                {services_.periodLabel(fromMonat), services_.periodLabel(toMonat)});
    else if (satzart == QLatin1String("K"))
        keyword = sTranslateFmt(QStringLiteral("Dialogbuchungen Zeitraum %s-%s"), QStringLiteral("kimport_455"),
                                {services_.periodLabel(fromMonat), services_.periodLabel(toMonat)});
    else
        keyword = sTranslate(QStringLiteral("Stammdaten"), QStringLiteral("kimport_462"));
    services_.saveHistory(lines, reference, subject, sMaskSpecial(keyword, true));
}

} // namespace vamo::exchange::import
