/*
 * Runs one stored job from start to end. RunJob resets the counters, checks the operator's rights
 * for the job and for each active action, and stamps the start on the job record. It then walks
 * the action list in order and hands each active record to the import, ILV, export or output
 * runner by its `Art`. Every step appends text to the shared `protocol` and raises `warnings` or
 * `errors`. A stop sets `stopRequested`, and `stopHandler` lets a running action be cancelled. At
 * the end the lines this run added are archived in the job history table, and that table is stored
 * in the database.
 */
#include "exchange/jobs/JobRun.h"

#include "allocation/ilv/IlvDbServices.h"
#include "allocation/ilv/IlvHistory.h"
#include "exchange/import/RunProtocol.h"
#include "exchange/import/TDM_ImpExp.h"
#include "exchange/import/TKDatenImport.h"
#include "exchange/jobs/JobActions.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Format.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSetText.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/TsForm.h"
#include "framework/table/FormWrite.h"
#include "shell/datamodule/ClosingDate.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/MonthRange.h"
#include "shell/ktools/PeriodCombos.h"
#include "shell/ktools/Periods.h"
#include "shell/ktools/ValueTexts.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace vamo::exchange::jobs {

using datamodule::DM_Vamo;

namespace {

QString nowText() { return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")); }
// The operator is taken from the logon settings and is written into the start stamp, the protocol,
// the archive keys and the ILV calls.
QString operatorName() { return BasisDefs().GetValue(QStringLiteral("BedName")); }

// A stored flag counts as set when it begins with '1' or with 'J' in either case: "1", "Ja" and
// "j" are set, while "0", "N" and an empty value are not.
bool flagSet(const QString& v) { return v.startsWith(QLatin1Char('1')) || v.startsWith(QLatin1Char('J'), Qt::CaseInsensitive); }

QString numberText(double v)
{
    // Whole values are printed without decimals and others with two: 4711.0 gives "4711" and 12.5
    // gives "12.50".
    return v == double(qint64(v)) ? QString::number(qint64(v)) : QString::number(v, 'f', 2);
}

// A table name of the export: an identifier of the catalogue.
bool isCatalogueTable(const QString& name)
{
    // One letter followed by at most 30 letters, digits, '_' or '$', so 1 to 31 characters. Only a
    // name of this shape reaches the catalogue query, and the caller puts the name into SQL text
    // later.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    if (!identifier.match(name).hasMatch())
        return false;
    const auto row = datamodule::selectFirst(
        DM_Vamo().database(),
        QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = :name"),
        {{QStringLiteral("name"), name.toUpper()}});
    // The name is compared upper-cased with the catalogue. A missing row or a count of 0 means the
    // table is unknown.
    return row && row->values.value(0).toInt() > 0;
}

} // namespace

// Keeps the job record, the action list and the history table the run reads and writes. The owner
// is used for the rights checks, the import's right level, the archive calls and the report
// plug-in.
JobRun::JobRun(TDataSet& job, TMemTable& actions, TMemTable& jobHistory, QObject* owner)
    : job_(job), actions_(actions), history_(jobHistory), owner_(owner)
{
}

// Reads a field of the action record the cursor currently stands on. A column the list lacks reads
// as an empty string, so that action counts as inactive and of no kind.
QString JobRun::action(const char* name) const
{
    const TField* f = actions_.FindField(QString::fromLatin1(name));
    return f ? f->AsString() : QString();
}

// One call can add several protocol lines: CRLF is first reduced to LF and the text is then split
// at each LF. "a\r\nb" gives the two lines "a" and "b".
void JobRun::line(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    protocol << t.split(QLatin1Char(10));
}

QString JobRun::closingDateText(const QString& abgerechBis) { return abgerechBis.trimmed(); }

// "S" or "1" gives "1", and "E" or "2" gives "2", with surrounding blanks ignored. Any other
// value, including an empty one, passes an empty key to the import.
QString JobRun::automaticKey(const QString& stored)
{
    // The job sheet stores the first letter of the chosen line, the import definitions their key.
    const QString code = stored.trimmed();
    if (code == QLatin1String("S") || code == QLatin1String("1"))
        return QStringLiteral("1");
    if (code == QLatin1String("E") || code == QLatin1String("2"))
        return QStringLiteral("2");
    return {};
}

// The scope guard puts the form's BeforePost handler back even when Edit or Post throws, so a
// failed stamp does not leave the job table without its save handler.
void JobRun::stampStart(const QString& op)
{
    // Only the start is written: the save handler of the form, which takes the sheet's shown values over into the
    // action list, is no part of a run, which runs the stored actions as they are.
    TDataSet::NotifyEvent beforePost = std::exchange(job_.BeforePost, nullptr);
    auto restore = qScopeGuard([&] { job_.BeforePost = std::move(beforePost); });
    job_.Edit();
    job_.FieldByName(QStringLiteral("STARTDATUM")).SetAsDateTime(QDateTime::currentDateTime());
    job_.FieldByName(QStringLiteral("STARTBED")).SetAsString(op);
    job_.Post();
}

// Gives the kind of write an action needs, for the rights check. An import takes it from its
// import mode. An ILV action inserts when `KZBUCHEN` begins with 'E' and deletes otherwise.
// Export, output and unknown kinds need no extra right (nullopt).
std::optional<data::WriteKind> JobRun::actionWriteKind(const QString& art, const QString& importArt,
                                                       const QString& kzBuchen)
{
    if (art.compare(QLatin1String("Import"), Qt::CaseInsensitive) == 0)
        return import::TKDatenImport::runWriteKind(import::ImportRun::modeOfImportArt(importArt));
    if (art.compare(QLatin1String("ILV"), Qt::CaseInsensitive) == 0)
        return kzBuchen.startsWith(QLatin1Char('E')) ? data::WriteKind::Insert : data::WriteKind::Delete;
    return std::nullopt;
}

// Every refusal logs the job and the reason, counts one error and shows a dialog, and the job does
// not start. The first action that fails its check ends the scan. Inactive actions are not
// checked.
bool JobRun::allowedToStart()
{
    const QString job = job_.FieldByName(QStringLiteral("JOBNR")).AsString() + QStringLiteral(" - ")
                        + job_.FieldByName(QStringLiteral("BEZEICHNUNG")).AsString();
    const auto refuse = [&](const QString& text) {
        line(job);
        line(text);
        ++errors;
        // Lets the window show the two refusal lines before the modal dialog opens.
        processEvents();
        sMessageDlg(QStringLiteral("!O"), QStringLiteral("Job Verwaltung"), text, QString(), {});
        return false;
    };
    // The start stamp and the history change stored rows.
    if (!table::formAllowsWrite(owner_, data::WriteKind::Edit))
        return refuse(sTranslateFmt(QStringLiteral("Der Job \"%s\" darf aufgrund der eingestellten Bedienerrechte nicht "
                                            "gestartet werden."),
                             QStringLiteral("kjobs_913"), {job}));
    // This loop moves the action cursor. RunJob starts again from First, so the position left here
    // does not matter.
    if (actions_.Active())
        for (actions_.First(); !actions_.Eof(); actions_.Next()) {
            if (!action("Aktiv").startsWith(QLatin1Char('1')))
                continue;
            const auto kind = actionWriteKind(action("Art"), action("ImportArt"), action("KZBUCHEN"));
            if (kind && !table::formAllowsWrite(owner_, *kind))
                return refuse(sTranslateFmt(QStringLiteral("Die Aktion \"%s\" darf aufgrund der eingestellten Bedienerrechte "
                                                    "nicht ausgeführt werden.\\nDer Job \"%s\" wurde nicht gestartet."),
                                     QStringLiteral("kjobs_912"), {action("Bezeichnung"), job}));
        }
    // A program that was thrown out or whose operator was deleted starts nothing (silently).
    table::requireFormWrite(owner_, data::WriteKind::Edit, DM_Vamo().database());
    return true;
}

// Returns true only when no action threw and no error was counted; warnings alone do not fail a
// run. `protocol` is not cleared here, so lines accumulate across runs, and `start` marks where
// this run's lines begin. `stopRequested` is not reset here either.
bool JobRun::RunJob()
{
    warnings = 0;
    errors = 0;
    if (!allowedToStart())
        return false;
    const QString op = operatorName();
    stampStart(op);

    // Index of this run's first protocol line. saveJobHistory archives only the lines from here
    // on.
    const qsizetype start = protocol.size();
    const QString number = job_.FieldByName(QStringLiteral("JOBNR")).AsString();
    const QString name = job_.FieldByName(QStringLiteral("BEZEICHNUNG")).AsString();
    line(number + QStringLiteral(" - ") + name);
    line(sTranslateFmt(QStringLiteral("Startzeit: %s\\nBediener: %s"), QStringLiteral("k_jobs509"), {nowText(), op}));
    line(QStringLiteral(" "));
    processEvents();

    QStringList actionsRun;
    bool failed = false;
    if (actions_.Active())
        for (actions_.First(); !actions_.Eof() && !stopRequested; actions_.Next()) {
            const QString actionName = action("Bezeichnung");
            if (!action("Aktiv").startsWith(QLatin1Char('1'))) {
                line(QStringLiteral("Aktion \"") + actionName + QStringLiteral("\" nicht Aktiv!"));
                continue;
            }
            line(QStringLiteral("Aktion \"") + actionName + QLatin1Char('"'));
            // An action goes into the history keyword as soon as it starts, even when it then
            // throws or does nothing because its kind is unknown.
            actionsRun << actionName;
            try {
                runAction();
            } catch (const std::exception& e) {
                // An EVamo contributes its own text; any other exception contributes its what()
                // text.
                const EVamo* v = dynamic_cast<const EVamo*>(&e);
                line(sTranslateFmt(QStringLiteral("Fehler in Aktion \"%s\": %s"), QStringLiteral("kjobs_900"),
                                   {actionName, v ? v->text() : QString::fromUtf8(e.what())}));
                ++errors;
                failed = true;
            }
            // The import's handler refers to a run object local to runImportAction. Clearing the
            // handler after every action, also after a throw, keeps a later stop from reaching an
            // object that no longer exists.
            stopHandler = nullptr;
            line(QStringLiteral(" "));
            processEvents();
            // A thrown action ends the job only after its blank line has been written. Later
            // actions are not run.
            if (failed)
                break;
        }

    if (warnings > 0)
        line(sTranslateFmt(QStringLiteral("*** Hinweise (%d) gefunden. *** "), QStringLiteral("k_jobs1315"), {warnings}));
    if (errors > 0)
        line(sTranslateFmt(QStringLiteral("*** Fehler (%d) gefunden. *** "), QStringLiteral("k_jobs1317"), {errors}));
    // The closing line reports success or a stop only when nothing was counted. Otherwise the
    // counted warnings and errors stand in for it.
    if (warnings == 0 && errors == 0)
        line(stopRequested ? sTranslate(QStringLiteral("*** Job abgebrochen. *** "), QStringLiteral("k_jobs1322"))
                           : sTranslate(QStringLiteral("*** Job erfolgreich abgearbeitet. *** "), QStringLiteral("k_jobs1320")));
    line(sTranslateFmt(QStringLiteral("Endezeit: %s"), QStringLiteral("k_jobs509"), {nowText()}));
    processEvents();
    // The end index is inclusive, and saveJobHistory takes end - start + 1 lines, so it receives
    // every line from `start` to the last line.
    saveJobHistory(start, protocol.size() - 1, actionsRun);
    return !failed && errors == 0;
}

// The kind is matched case-insensitively. An unknown kind runs nothing and is not counted as an
// error.
void JobRun::runAction()
{
    const QString kind = action("Art");
    if (kind.compare(QLatin1String("Import"), Qt::CaseInsensitive) == 0)
        runImportAction();
    else if (kind.compare(QLatin1String("ILV"), Qt::CaseInsensitive) == 0)
        runIlvAction();
    else if (kind.compare(QLatin1String("Export"), Qt::CaseInsensitive) == 0)
        runExportAction();
    else if (kind.compare(QLatin1String("Ausgabe"), Qt::CaseInsensitive) == 0)
        runAusgabeAction();
}

// Converts the stored period labels to monat keys and checks them against the database's current
// closing date. It returns false only when the range is already closed; that case also counts an
// error and stops the whole job. A range that starts before the closing date gets the later start
// from checkPeriod and counts a warning. `ilv` only picks the message key.
bool JobRun::checkPeriods(int& from, int& to, bool ilv)
{
    from = ktools::PeriodLabelToMonat(action("vonperiode"));
    to = ktools::PeriodLabelToMonat(action("bisperiode"));
    // The closing date of the database now, not the copy of this program's logon.
    datamodule::RefreshClosingDate(DM_Vamo().database(), BasisDefs());
    const QString closing = BasisDefs().GetValue(QStringLiteral("AbgerechBis")).trimmed();
    int closed = 0;
    try {
        // An empty or unreadable closing date becomes 0, which checkPeriod receives as its closed
        // value.
        closed = closing.isEmpty() ? 0 : ktools::DateTextToMonat(closing);
    } catch (const std::exception&) {
        closed = 0;
    }
    // The month after the closed one follows from the closed month's own fiscal year, as in the import run.
    const PeriodCheck c =
        checkPeriod(from, to, closed, import::fiscalYearEndMonat(closed, DM_Vamo().FiscalYearStartMonth()));
    if (c.result == PeriodCheck::Closed) {
        line(ilv ? sTranslateFmt(QStringLiteral("Zeitraum des Imports ist bereits abgeschlossen (%s)!"),
                                 QStringLiteral("kjobs_834"), {closing})
                 : sTranslateFmt(QStringLiteral("Zeitraum des Imports ist bereits abgeschlossen (%s)"),
                                 QStringLiteral("kjobs_709"), {closing}));
        ++errors;
        stopRequested = true;
        return false;
    }
    if (c.result == PeriodCheck::Moved) {
        from = c.from;
        line(sTranslateFmt(QStringLiteral("Zeitraum des Imports geändert nach dem Abschlussdatum (%s)."),
                           ilv ? QStringLiteral("kjobs_835") : QStringLiteral("kjobs_716"), {closing}));
        ++warnings;
    }
    return true;
}

// Only record kinds "K" and "I" check periods. Other kinds pass 0 for both months to the import.
// The action's settings become "key=value" lines that the import reads as its start value.
void JobRun::runImportAction()
{
    line(QStringLiteral("Datenimport: ") + action("Bezeichnung"));
    line(QStringLiteral(" "));
    const QString satzart = action("Satzart");
    int from = 0;
    int to = 0;
    if ((satzart == QLatin1String("K") || satzart == QLatin1String("I")) && !checkPeriods(from, to, false))
        return;
    QStringList sv;
    // The keys keep their exact spelling and case, because the import reads them by name.
    const auto add = [&](const char* key, const QString& value) { sv << QString::fromLatin1(key) + QLatin1Char('=') + value; };
    add("satzart", satzart);
    add("importnr", action("importnr"));
    add("vonLMonat", QString::number(from));
    add("bisLMonat", QString::number(to));
    // Without a file of its own the action reads the definition's file (an unattended run asks for none).
    QString file = action("ImportDatei");
    if (file.trimmed().isEmpty())
        if (const auto row = datamodule::selectFirst(
                DM_Vamo().database(),
                QStringLiteral("select importdatei from k_import where satzart = :satzart and importnr = :importnr"),
                {{QStringLiteral("satzart"), satzart}, {QStringLiteral("importnr"), sStrToInt(action("importnr"))}}))
            file = row->text(QStringLiteral("IMPORTDATEI"));
    add("ImportDatei", file);
    // These flags are passed on exactly as stored. Only KZAUTOMATIK is translated, by
    // automaticKey.
    for (const char* f : {"kzkstanl", "kzktranl", "kzkoartanl", "kzmorva", "kzktrabsch", "kzaendern",
                          "KZIDENTANL", "KZLARTANL"})
        add(f, action(f));
    add("KZAUTOMATIK", automaticKey(action("KZAUTOMATIK")));
    add("ImportArt", action("ImportArt"));
    add("NurFehlerDrucken", action("kznurfehler"));

    // The job shows the import's lines as they are written and its progress as the records are read; the display
    // is renewed at most every tenth of a second.
    QElapsedTimer shown;
    // The first call always refreshes, because the timer is not yet valid. After that a refresh
    // happens only when 100 ms have passed since the last one.
    const auto show = [this, &shown] {
        if (shown.isValid() && shown.elapsed() < 100)
            return;
        processEvents();
        shown.start();
    };
    // Lines arriving while the import runs are appended from this index. They are cut away
    // afterwards and replaced by the import's final protocol.
    const qsizetype importStart = protocol.size();
    // The unique_ptr owns the form, so it is deleted when the action returns or throws.
    std::unique_ptr<import::TKDatenImport> form(forms::TsForm::create<import::TKDatenImport>(nullptr));
    // The import runs at the level of the job management that runs the job, and asks it for its kind of write.
    form->Recht = quint8(forms::formRecht(qobject_cast<const QWidget*>(owner_)));
    form->requireRun(import::ImportRun::modeOfImportArt(action("ImportArt")));
    import::ImportRun& run = form->run();
    run.lineObserver = [this, &show](const QString& text) {
        protocol << text;
        show();
    };
    run.progressObserver = [this, &show](qint64 done, qint64 total) {
        // Counts are clamped to the int range before reaching the progress display: 3000000000
        // shows as 2147483647, and a negative count shows as 0.
        const auto bounded = [](qint64 v) { return int(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max())); };
        progress(bounded(done), bounded(total));
        show();
    };
    // A stop during the import only raises the run's cancel flag, and the import itself decides
    // when to end. The handler refers to `run` and is cleared again below.
    stopHandler = [&run] { run.cancelFlag = true; };
    import::DM_ImpExp().OpenDefinitions(satzart);
    const bool ran = run.RunFromStartValue(sv.join(QStringLiteral("\r\n")));
    // The observers refer to `show` and to this action's timer, which go out of scope when the
    // function returns. They are detached before that.
    run.lineObserver = nullptr;
    run.progressObserver = nullptr;
    // The import's protocol as it stands in the end takes the place of the lines shown while it ran.
    protocol.resize(importStart);
    protocol << run.protocol;
    stopHandler = nullptr;
    // A cancelled import also stops the remaining actions of the job.
    if (run.cancelFlag)
        stopRequested = true;
    if (!ran) {
        line(sTranslateFmt(QStringLiteral("Importdefinition %s nicht gefunden."), QStringLiteral("kjobs_720"),
                           {action("importnr")}));
        ++errors;
    } else if (run.protocol.contains(QStringLiteral("Beendet mit Fehlern."))) {
        ++errors;
    }
}

// Handles each of the four cost kinds whose flag is set. Function 6 condenses the booked values.
// Any other function reads the allocation rows of the calculation (filtered by kind for 1 to 5),
// skips rows whose master data is blocked or whose validity misses the range, and calls one stored
// procedure per remaining row. The ILV history gets this action's protocol on every exit.
void JobRun::runIlvAction()
{
    const qsizetype start = protocol.size();
    line(sTranslate(QStringLiteral("Innerbetriebliche Leistungsverrechnung: "), QStringLiteral("kjob_550"))
         + action("Bezeichnung"));
    line(QStringLiteral(" "));
    int from = 0;
    int to = 0;
    QStringList costKinds;
    QStringList allocationKinds;
    const bool booking = action("KZBUCHEN").startsWith(QLatin1Char('E'));
    // The keyword lists the cost kinds and allocation kinds that were collected by the time it is
    // called. allocationKinds is cleared for each cost kind, so only the last cost kind with rows
    // contributes its allocation kinds.
    const auto storeHistory = [&] {
        TMemTable list;
        TsDatabase& db = DM_Vamo().database();
        import::loadAttachmentList(list, allocation::readIlvHistory(db));
        const QString keyword = (booking ? QStringLiteral("Buchen ") : QStringLiteral("Zurücksetzen "))
                                + QStringLiteral("Kalknr. ") + action("KALKNR") + QLatin1Char(' ')
                                + action("vonperiode") + QStringLiteral(" - ") + action("bisperiode") + QStringLiteral(" - ")
                                + costKinds.join(QStringLiteral(", ")) + QStringLiteral(" (")
                                + allocationKinds.join(QStringLiteral(", ")) + QLatin1Char(')');
        const QString subject = QStringLiteral("Job ") + job_.FieldByName(QStringLiteral("JOBNR")).AsString()
                                + QLatin1Char(' ') + job_.FieldByName(QStringLiteral("BEZEICHNUNG")).AsString()
                                + QStringLiteral("/ Akt.") + action("Bezeichnung");
        // Archives only the lines this action added, counted from the `start` taken at its first
        // line.
        DM_Vamo().ArchiveText(owner_, list, QStringLiteral("ILV|") + nowText() + QLatin1Char('|') + operatorName(), subject,
                              keyword, protocol.mid(start));
        allocation::writeIlvHistory(db, DataSetToText(list));
    };
    // The destructor stores the history only when the function is left by an exception. Any
    // exception it throws itself is swallowed, so the original one reaches RunJob. Normal exits
    // set `done` first and call storeHistory directly, so its errors do propagate there.
    struct Always {
        std::function<void()> f;
        bool done = false;
        ~Always()
        {
            if (!done)
                try {
                    f();
                } catch (const std::exception&) {
                }
        }
    } always{storeHistory};

    if (!checkPeriods(from, to, true)) {
        always.done = true;
        storeHistory();
        return;
    }
    allocation::IlvDbServices services(DM_Vamo());
    const int funktion = sStrToInt(action("FUNKTION"));
    const int kalknr = sStrToInt(action("KALKNR"));
    const int startMonth = DM_Vamo().FiscalYearStartMonth();
    const auto order = [startMonth](int monat) { return ktools::monthOrder(monat, startMonth); };
    const QString op = operatorName();
    // Indexed by FUNKTION. Index 0 is never used, because the filter below applies only to
    // functions 1 to 5.
    static const char* const kindCodes[] = {"", "A", "Z", "R", "V", "U"};
    const std::pair<const char*, const char*> costKindFlags[] = {{"IST", "KZIST"}, {"PLAN", "KZPLAN"},
                                                                 {"APLAN", "KZAPLAN"}, {"STAT", "KZSTAT"}};
    for (const auto& [kostendef, flag] : costKindFlags) {
        if (stopRequested || !flagSet(action(flag)))
            continue;
        const QString kind = QString::fromLatin1(kostendef);
        // A stop during ILV only sets the flag. The row loop and the next cost kind check it, so
        // the current procedure call always finishes first.
        stopHandler = [this] { stopRequested = true; };
        line(sTranslateFmt(QStringLiteral("%s-Kosten"), QStringLiteral("kjob_559"), {kind}));
        if (funktion == 6) {
            condense(kind, from, to, booking);
            continue;
        }
        QString sql = QStringLiteral("select a.ktnr, a.koartnr, a.verrechnr, a.abperiode, a.bisperiode, b.kzverrech, "
                                     "b.bezeich from k_verrtab a left outer join k_verrech b on (a.kzverrech = "
                                     "b.kzverrech and a.verrechnr = b.verrechnr) where a.kalknr = :kalknr ");
        // A function outside 1 to 6, 0 for example, adds no kind filter, so every allocation row
        // of the calculation is processed.
        if (funktion >= 1 && funktion <= 5)
            sql += QStringLiteral(" and a.kzverrech = '%1'").arg(QLatin1String(kindCodes[funktion]));
        const auto rows = datamodule::selectRows(DM_Vamo().database(), sql, {{QStringLiteral("kalknr"), kalknr}});
        // A cost kind without rows is not added to costKinds, so it does not appear in the history
        // keyword.
        if (rows.empty()) {
            line(sTranslate(QStringLiteral("Keine Vorgaben gefunden."), QStringLiteral("kjob_578")));
            continue;
        }
        costKinds << kind;
        allocationKinds.clear();
        const int count = int(rows.size());
        // Master statuses that block a row. Booking is blocked by statuses 2, 3 and 4; resetting
        // only by 3 and 4.
        const QList<int> blocking = booking ? QList<int>{2, 3, 4} : QList<int>{3, 4};
        const QString vonDate = ktools::MonatToDateText(from, false);
        const QString bisDate = ktools::MonatToDateText(to, true);
        for (int i = 0; i < count && !stopRequested; ++i) {
            // The maximum is count - 1, so a single row reports progress(0, 0).
            progress(i, count - 1);
            processEvents();
            line(QStringLiteral(" "));
            const datamodule::SqlRow& r = rows[size_t(i)];
            const QString ktnr = r.text(QStringLiteral("KTNR")).trimmed();
            const double koartnr = r.value(QStringLiteral("KOARTNR")).toDouble();
            const QString kz = r.text(QStringLiteral("KZVERRECH")).trimmed().toUpper();
            const bool costCentre = ktnr.startsWith(QLatin1Char('K'), Qt::CaseInsensitive);
            // The first character of KTNR tells cost centre from cost object ('K' means cost
            // centre). The rest is the number passed to the status checks.
            const QString nr = ktnr.mid(1);
            const QString accountText =
                costCentre ? sTranslateFmt(QStringLiteral("Kostenstelle %s"), QStringLiteral("kilv_369"), {nr})
                           : sTranslateFmt(QStringLiteral("Kostenträger %s"), QStringLiteral("kilv_380"), {nr});
            const QString costTypeText =
                sTranslateFmt(QStringLiteral("Kostenart %s"), QStringLiteral("kilv_396"), {numberText(koartnr)});
            int status = 0;
            // The status is checked at the range's first and last date. The first blocking status
            // found is reported, and the row is skipped with a warning.
            for (const QString& date : {vonDate, bisDate}) {
                const int s = costCentre ? services.costCentreStatus(nr, date) : services.costObjectStatus(nr, date);
                if (blocking.contains(s)) {
                    status = s;
                    break;
                }
            }
            if (status != 0) {
                line(QStringLiteral("Hinweis: ") + accountText + QLatin1Char(' ') + ktools::MasterStatusText(status));
                ++warnings;
                continue;
            }
            // A cost type with status 3 blocks both booking and resetting.
            if (services.costTypeStatus(koartnr) == 3) {
                line(QStringLiteral("Hinweis: ") + costTypeText + QLatin1Char(' ') + ktools::MasterStatusText(3));
                ++warnings;
                continue;
            }
            const QString word = allocation::ilvKindWord(kz);
            // An allocation kind without a procedure word is skipped without a warning and is not
            // added to the keyword's kinds.
            if (word.isEmpty())
                continue;
            const QString kindText = ktools::AllocationKindText(kz);
            allocationKinds << kindText;
            // The range is narrowed to the row's validity, compared by position in the fiscal
            // year. With the range at positions 1 to 12, a validity from position 4 to position 9
            // gives a call for 4 to 9. A validity of 0 or less sets no limit on that side.
            int von = from;
            int bis = to;
            const int ab = services.validityMonat(r.text(QStringLiteral("ABPERIODE")));
            const int validTo = services.validityMonat(r.text(QStringLiteral("BISPERIODE")));
            if (ab > 0 && order(ab) > order(von))
                von = ab;
            if (validTo > 0 && order(validTo) < order(bis))
                bis = validTo;
            if (order(von) > order(bis))
                continue; // valid wholly outside the range: no call
            allocation::IlvRowCall call;
            call.procedure = QStringLiteral("brq_vamo_ilv_") + word;
            // Only allocation kinds "U" and "V" set `thirteen` on the call.
            call.thirteen = kz == QLatin1String("U") || kz == QLatin1String("V");
            call.verrechnr = r.text(QStringLiteral("VERRECHNR")).trimmed();
            call.art = kind.left(1);
            call.ktnr = ktnr;
            call.koartnr = koartnr;
            call.kostendef = kind;
            call.vonmonat = von;
            call.bismonat = bis;
            call.kzverarbeit = booking ? QStringLiteral("D") : QStringLiteral("R");
            call.bedienernr = op;
            const QStringList result = services.callRow(call);
            // Procedure output is logged only when there is some. It comes after a line naming the
            // kind, account and cost type, with each U+00A6 character turned into a tab.
            if (!result.isEmpty()) {
                line(kindText + QLatin1Char(' ') + accountText + QLatin1Char(' ') + costTypeText);
                for (QString text : result)
                    protocol << text.replace(QChar(0xA6), QLatin1Char('\t'));
            }
        }
    }
    stopHandler = nullptr;
    // A normal end marks the guard as done before storing the history, so the history is written
    // once.
    always.done = true;
    storeHistory();
}

// Rebuilds the condensed values of one cost kind in a single transaction. It first deletes the
// kind's rows in the range's months. When booking, it then inserts the sums from k_autobuch per
// account, cost type, month and kind, leaving out accounts beginning with 'A', and logs each
// inserted sum. Resetting only deletes. Nothing is committed before the final Commit.
void JobRun::condense(const QString& kostendef, int from, int to, bool booking)
{
    TsDatabase& db = DM_Vamo().database();
    TsTransaction tr(db);
    // The calendar months of the range and its one closing period, never the previous fiscal year's.
    const QString months = ktools::monthRange(from, to, DM_Vamo().FiscalYearStartMonth()).sqlCondition(QStringLiteral("monat"));
    // `kostendef starting with` is a prefix match on the kind, so every kostendef beginning with
    // this kind's name is affected.
    const QVariantMap range{{QStringLiteral("Kostendef"), kostendef}};
    datamodule::execIn(tr, QStringLiteral("delete from k_verdicht  where ") + months
                               + QStringLiteral("  and kostendef starting with :Kostendef "),
                       range);
    if (booking) {
        const auto rows = datamodule::selectRows(
            tr, QStringLiteral(" select ktnr, koartnr, monat, kostendef,  sum(fixkost) as fixkost, sum(varkost) as varkost  "
                               "from k_autobuch where ") + months
                    + QStringLiteral("        and not (ktnr starting with 'A')  and kostendef starting with :Kostendef  "
                                     "group by ktnr, koartnr, monat, kostendef "),
            range);
        for (const datamodule::SqlRow& r : rows) {
            datamodule::execIn(tr,
                               QStringLiteral("execute procedure brq_vamo_insert_verdicht(:ktnr,:KOARTNR,:MONAT,:KOSTENDEF,"
                                              ":FIXKOST,:VARKOST)"),
                               {{QStringLiteral("ktnr"), r.value(QStringLiteral("KTNR"))},
                                {QStringLiteral("KOARTNR"), r.value(QStringLiteral("KOARTNR"))},
                                {QStringLiteral("MONAT"), r.value(QStringLiteral("MONAT"))},
                                {QStringLiteral("KOSTENDEF"), r.value(QStringLiteral("KOSTENDEF"))},
                                {QStringLiteral("FIXKOST"), r.value(QStringLiteral("FIXKOST"))},
                                {QStringLiteral("VARKOST"), r.value(QStringLiteral("VARKOST"))}});
            // The monat key is printed as its last two digits, a dot, then the rest: 123405 prints
            // as "05.1234".
            const int monat = r.value(QStringLiteral("MONAT")).toInt();
            line(sFormat(QStringLiteral("%.13s %4.2f %.2d.%.4d %.6s %n %n"),
                         {r.text(QStringLiteral("KTNR")), r.value(QStringLiteral("KOARTNR")).toDouble(), monat % 100,
                          monat / 100, r.text(QStringLiteral("KOSTENDEF")), r.value(QStringLiteral("FIXKOST")).toDouble(),
                          r.value(QStringLiteral("VARKOST")).toDouble()}));
        }
    }
    tr.Commit();
}

// Builds the command text for the report plug-in. A report name without a path separator, or an
// empty one, is looked for in the "Reports" folder under ExePath. "/r/liste.rpt" keeps the folder
// "/r".
void JobRun::runAusgabeAction()
{
    line(sTranslate(QStringLiteral("Ausgabe: "), QStringLiteral("kjob_906")) + action("Bezeichnung"));
    const QString formular = action("FORMULAR");
    const QFileInfo report(formular);
    QString folder = report.path();
    if (formular.isEmpty() || (!formular.contains(QLatin1Char('/')) && !formular.contains(QLatin1Char('\\'))))
        folder = BasisDefs().GetValue(QStringLiteral("ExePath")) + QStringLiteral("Reports");
    QStringList lines{QStringLiteral("Reportpfad=") + folder, QStringLiteral("Reportname=") + report.fileName()};
    if (!action("selektion").isEmpty()) {
        lines << QStringLiteral("VAR_Selektion_Bezeichnung=") + action("selektion");
        QStringList def = action("SelektionsDef").split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Replaces the entry whose name before '=' matches, ignoring case, or appends a new one.
        // The period range stored with the selection is therefore always replaced by the default
        // period labels.
        const auto set = [&def](const QString& name, const QString& value) {
            for (QString& entry : def)
                if (entry.section(QLatin1Char('='), 0, 0).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
                    entry = name + QLatin1Char('=') + value;
                    return;
                }
            def << name + QLatin1Char('=') + value;
        };
        set(QStringLiteral("VonPeriode"), ktools::DefaultPeriodLabel(DM_Vamo(), true));
        set(QStringLiteral("BisPeriode"), ktools::DefaultPeriodLabel(DM_Vamo(), false));
        lines << QStringLiteral("VAR_Selektion_Definition=") + def.join(QLatin1Char(','));
    }
    const QString target = action("AUSGABE");
    const QString printer = action("Drucker");
    // B or an empty target previews the report, D prints it (on the default printer for an empty
    // name or "(Standard)"), E exports to the action's file, M exports by mail, and X opens the
    // designer. Any other code adds no Ausgabe line.
    if (target.isEmpty() || target == QLatin1String("B"))
        lines << QStringLiteral("Ausgabe=Preview");
    else if (target == QLatin1String("D"))
        lines << (printer.isEmpty() || printer.compare(QLatin1String("(Standard)"), Qt::CaseInsensitive) == 0
                      ? QStringLiteral("Ausgabe=Printer")
                      : QStringLiteral("Ausgabe=Printer|") + printer);
    else if (target == QLatin1String("E"))
        lines << QStringLiteral("Ausgabe=Export|") + action("ExportDatei");
    else if (target == QLatin1String("M"))
        lines << QStringLiteral("Ausgabe=Export|MAIL~") + action("mailadresse");
    else if (target == QLatin1String("X"))
        lines << QStringLiteral("Ausgabe=Designer");
    lines << QStringLiteral("ShowError=False");
    // The plug-in is called once per copy. With a negative `Kopien` it is never called and the
    // action logs only its header.
    const int calls = reportCalls(action("Kopien"));
    for (int i = 0; i < calls; ++i) {
        const QString reply = BasisDefs().ExecuteCommand(owner_, nullptr, nullptr, 0, QStringLiteral("zqReporter4.dll"), 1,
                                                         lines.join(QStringLiteral("\r\n")));
        QStringList replyLines = reply.split(QStringLiteral("\r\n"));
        // A call counts as cancelled, and as an error, only when the reply's ModalResult is FALSE.
        // The reply's first line is dropped and its remaining lines are appended to the protocol.
        const bool cancelled = sTextValue(reply, QStringLiteral("ModalResult")).compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0;
        line(cancelled ? QStringLiteral("Ausdruck abgebrochen") : QStringLiteral("Ausdruck OK"));
        protocol << replyLines.mid(1);
        if (cancelled)
            ++errors;
    }
    line(QStringLiteral(" "));
}

// A target name without a path separator is placed in the MandPfad folder. The comma-separated
// selection becomes one line per entry, so sTextValue can look up TextWhere and SQLWhere in it.
void JobRun::runExportAction()
{
    const QString tabelle = action("Tabelle");
    line(QStringLiteral(" Export von: ") + tabelle);
    QString target = action("exporttabelle");
    if (!target.isEmpty() && !target.contains(QLatin1Char('/')) && !target.contains(QLatin1Char('\\')))
        target = QDir(BasisDefs().GetValue(QStringLiteral("MandPfad"))).filePath(target);
    QStringList selection;
    for (const QString& entry : action("SelektionsDef").split(QLatin1Char(','), Qt::SkipEmptyParts))
        selection << entry.trimmed();
    const QString selectionText = selection.join(QStringLiteral("\r\n"));
    line(QStringLiteral(" Filter: ") + sTextValue(selectionText, QStringLiteral("TextWhere")));
    bool written = false;
    import::TDM_ImpExp& dm = import::DM_ImpExp();
    // A `Tabelle` value beginning with "SQL" exports the result of the action's own SQL. Any other
    // value names a table by its code before the first blank.
    if (tabelle.startsWith(QLatin1String("SQL"))) {
        line(QStringLiteral(" Export-SQL: ") + action("SQL"));
        written = dm.ExportQuery(action("SQL"), target, true);
    } else {
        line(QStringLiteral(" Exportdatei: ") + action("exporttabelle"));
        const QString table = codeOf(tabelle);
        const bool interfaceFile = table.compare(QLatin1String("KSTAM020.DAT"), Qt::CaseInsensitive) == 0;
        // An unknown table throws. RunJob logs the text, counts an error and ends the job.
        if (!interfaceFile && !isCatalogueTable(table))
            throw EVamo(sTranslateFmt(QStringLiteral("Die Tabelle \"%s\" gibt es nicht."), QStringLiteral("kjobs_910"), {table}));
        const QString where = sTextValue(selectionText, QStringLiteral("SQLWhere"));
        // The interface file ignores any SQLWhere and is always exported whole.
        if (!where.trimmed().isEmpty() && !interfaceFile)
            written = dm.ExportQuery(QStringLiteral("select * from ") + table + QStringLiteral(" where ") + where, target, true);
        else
            written = dm.ExportTable(table, target, true);
    }
    // A failed write counts an error but does not stop the job.
    if (!written) {
        line(sTranslateFmt(QStringLiteral("Keine Datei geschrieben: %s"), QStringLiteral("kjobs_911"), {target}));
        ++errors;
    }
}

// Archives the protocol lines from `start` through `end` in the history table. The key is "JOB|",
// the number, the time and the operator, and the keyword lists the actions that were run. The
// whole table is then stored as text in the brqdef row with satzart 'KJB' and ind1
// 'Jobverwaltung', updated or inserted by matching those two columns.
void JobRun::saveJobHistory(qsizetype start, qsizetype end, const QStringList& actionsRun)
{
    const QString number = job_.FieldByName(QStringLiteral("JOBNR")).AsString();
    const QString name = job_.FieldByName(QStringLiteral("BEZEICHNUNG")).AsString();
    const QString op = operatorName();
    DM_Vamo().ArchiveText(owner_, history_,
                          QStringLiteral("JOB|") + number + QLatin1Char('|') + nowText() + QLatin1Char('|') + op,
                          QStringLiteral("Job ") + number + QStringLiteral(" - ") + name, actionsRun.join(QStringLiteral(", ")),
                          protocol.mid(start, end - start + 1));
    datamodule::execCommitted(DM_Vamo().database(),
                              QStringLiteral("update or insert into brqdef (satzart, ind1, ind2, ind3, m1) values ('KJB', "
                                             "'Jobverwaltung', '', '', :m1) matching (satzart, ind1)"),
                              {{QStringLiteral("m1"), DataSetToText(history_)}});
}

} // namespace vamo::exchange::jobs
