#include "converter/run/ConversionRun.h"

#include "converter/data/TDataModule1.h"
#include "converter/run/BrokenRunGarbage.h"
#include "framework/core/Errors.h"
#include "framework/db/ForcedWrites.h"
#include "framework/db/SecondaryIndexes.h"
#include "admin/logon/ForcedWritesRecovery.h"

#include <QWidget> // BasisDefs.h holds a QPointer<QWidget>

#include "framework/core/BasisDefs.h"

#include <QFileInfo>
#include <optional>

namespace vamo::converter {

namespace {

const QString abortPrefix = QStringLiteral(" => Konvertierung abgebrochen ");
constexpr int stepMaximum = 24;

QString runMessageOf(const std::exception& e)
{
    if (const auto* v = dynamic_cast<const EVamo*>(&e))
        return v->text();
    return QString::fromLocal8Bit(e.what());
}

// While a real run works, its database is the one of the settings object, so that every piece of shared code the
// steps call (tables, lookups, reorganisation checks) works on the client being converted. The connection that was
// there before comes back when the run ends.
class DatabaseHandover {
public:
    explicit DatabaseHandover(TsDatabase& db) : previous_(BasisDefs().Database) { BasisDefs().Database = &db; }
    ~DatabaseHandover() { BasisDefs().Database = previous_; }
    DatabaseHandover(const DatabaseHandover&) = delete;
    DatabaseHandover& operator=(const DatabaseHandover&) = delete;

private:
    TsDatabase* previous_;
};

} // namespace

QString IncompleteClientText(const QStringList& damagedFiles)
{
    return QStringLiteral("Der Mandant ist unvollständig: folgende Dateien sind beschädigt, ihr Inhalt fehlt im "
                          "Mandanten. Bitte reparieren Sie die Dateien und starten Sie die Konvertierung erneut.\n")
        + damagedFiles.join(QLatin1Char('\n'));
}

ConversionRun::ConversionRun(TDataModule1& dm) : dm_(dm) {}

void ConversionRun::log(const QString& line) const
{
    if (Log)
        Log(line);
}

int ConversionRun::Errors() const { return dm_.ErrorCount() + ownErrors_; }

void ConversionRun::CheckCancel() const
{
    if (CancelRequested)
        throw EVamo(QStringLiteral("Konvertierung abgebrochen!"));
}

void ConversionRun::cancelBefore(const QString& abortText) const
{
    if (!CancelRequested)
        return;
    log(QStringLiteral("Konvertierung abgebrochen!"));
    throw EVamo(abortPrefix + abortText);
}

bool ConversionRun::QueryClose(const std::function<bool()>& confirmCancel)
{
    if (RunState == 2)
        return true;
    if (confirmCancel())
        CancelRequested = true;
    return false;
}

void ConversionRun::writeHeader(const RunInput& input, const FiscalYearRow& current)
{
    log(QStringLiteral("Version: ") + input.version);
    log(QStringLiteral("Konvertierung Mandant: ") + input.oldClientName);
    log(QStringLiteral("Aktuelles Jahr: ") + current.VonGJhr + QStringLiteral(" - ") + current.BisGJhr);
    log(QStringLiteral(" "));
    YearStart = QDate::fromString(current.VonGJhr, QStringLiteral("dd.MM.yyyy"));
    YearEnd = QDate::fromString(current.BisGJhr, QStringLiteral("dd.MM.yyyy"));
    CheckedYears = 0;
    if (input.years.empty()) {
        log(QStringLiteral("Buchungen folgender Jahre übernehmen: Keine"));
    } else {
        log(QStringLiteral("Buchungen folgender Jahre übernehmen: "));
        for (const FiscalYearRow& row : input.years) {
            if (row.Index < 0 || row.Index >= int(input.checked.size()) || !input.checked[row.Index])
                continue;
            log(row.VonGJhr + QStringLiteral(" - ") + row.BisGJhr);
            ++CheckedYears;
        }
        // A year left out is not touched: what an earlier conversion brought of it stays in the client.
        QStringList skipped;
        for (const FiscalYearRow& row : input.years)
            if (row.Index != current.Index && (row.Index < 0 || row.Index >= int(input.checked.size())
                                               || !input.checked[row.Index]))
                skipped << row.VonGJhr + QStringLiteral(" - ") + row.BisGJhr;
        if (!skipped.isEmpty()) {
            log(QStringLiteral("Buchungen folgender Jahre nicht übernehmen (Buchungen aus einer früheren Konvertierung "
                               "bleiben unverändert erhalten): "));
            for (const QString& range : skipped)
                log(range);
        }
    }
    if (!input.importImportedPostings)
        log(QStringLiteral("Importierte-Buchungen des aktuellen Jahres werden nicht übernommen."));
    for (const QString& note : input.yearNotes)
        log(note);
}

bool ConversionRun::runPart(const StepOperation& op, const QString& folder, const QString& action)
{
    if (!op) {
        // A step without its conversion: nothing is converted, and the run cannot end as a clean conversion.
        ++ownErrors_;
        log(QStringLiteral("Umsetzung nicht vorhanden: ") + action);
        return true;
    }
    try {
        return op(folder);
    } catch (const std::exception& e) {
        log(runMessageOf(e));
        return false;
    }
}

void ConversionRun::step(const std::function<QString()>& body, const QString& cancelAbortText)
{
    dm_.BeginStep();
    QString abortText;
    try {
        abortText = body();
    } catch (...) {
        dm_.EndStep(false);
        throw;
    }
    // A step that was cancelled while it ran ends the run like a failed one; neither keeps what it wrote.
    if (abortText.isEmpty() && CancelRequested) {
        log(QStringLiteral("Konvertierung abgebrochen!"));
        abortText = cancelAbortText;
    }
    dm_.EndStep(abortText.isEmpty());
    log(QString());
    if (!abortText.isEmpty())
        throw EVamo(abortPrefix + abortText);
}

void ConversionRun::beginBulkWrites()
{
    if (!BulkWrites)
        return;
    dm_.ForceClose();
    try {
        // The mark first: should the run never reach its end, the next start of the converter finds the database.
        if (QFileInfo(ClientFolder).isDir())
            logon::MarkWithoutForcedWrites(ClientFolder, dm_.DatabaseName);
        SetForcedWrites(dm_.DatabaseName, dm_.ConnectParams, false);
        bulkActive_ = true;
    } catch (const std::exception& e) {
        // A user who may not change the mode converts with forced writes, only slower.
        log(QStringLiteral("Forced Writes bleiben eingeschaltet: ") + runMessageOf(e));
    }
}

void ConversionRun::endBulkWrites()
{
    if (!bulkActive_)
        return;
    bulkActive_ = false;
    dm_.ForceClose();
    try {
        SetForcedWrites(dm_.DatabaseName, dm_.ConnectParams, true);
        if (QFileInfo(ClientFolder).isDir())
            logon::ClearWithoutForcedWritesMark(ClientFolder);
    } catch (const std::exception& e) {
        ++ownErrors_;
        log(QStringLiteral("Forced Writes nicht wieder eingeschaltet: ") + runMessageOf(e));
    }
}

bool ConversionRun::repairPagesOfDeadEngine(const std::function<void(const QString&)>& protocol)
{
    // A server's engine outlived the run that died there: its pages are as it left them.
    if (!IsLocalDatabase(dm_.DatabaseName))
        return true;
    // The validation needs the database to itself.
    dm_.ForceClose();
    bool repaired = false;
    try {
        RepairPages(dm_.DatabaseName, dm_.ConnectParams);
        repaired = true;
    } catch (const std::exception& e) {
        // The dead run's transaction then stays the oldest interesting one, so that a version of it that no reading
        // meets stays a dead one; the run does not end as a clean conversion, and the next run tries again.
        ++ownErrors_;
        if (protocol)
            protocol(QStringLiteral("Datenbank nach dem abgebrochenen Lauf nicht geprüft: ") + runMessageOf(e));
    }
    dm_.Connect();
    return repaired;
}

void ConversionRun::RemoveBrokenRunRests(const std::function<void(const QString&)>& protocol)
{
    if (!dm_.IBDB.Connected() || !HasDeadTransaction(dm_.IBDB))
        return;
    const bool repaired = repairPagesOfDeadEngine(protocol);
    CollectDeadVersions(dm_.IBDB, BulkTargetTables(), protocol, repaired, Hook);
}

void ConversionRun::collectBrokenRunRests()
{
    if (!dm_.IBDB.Connected())
        return;
    try {
        if (HasDeadTransaction(dm_.IBDB)) {
            RemoveBrokenRunRests(Log);
            log(QString());
        }
    } catch (const std::exception& e) {
        // Only slower: the steps meet the rests and remove them as they go.
        log(QStringLiteral("Reste eines abgebrochenen Laufs nicht entfernt: ") + runMessageOf(e));
    }
    try {
        // Indexes a stopped run left off (its removal of rests, a closing's cleanup) are built before the steps
        // write: with them off every deletion of the steps reads whole tables.
        db::ActivateIndexesLeftOff(dm_.IBDB);
    } catch (const std::exception& e) {
        ++ownErrors_;
        log(QStringLiteral("Indizes nicht wieder aufgebaut: ") + runMessageOf(e));
    }
}

QString ConversionRun::runParts(const std::vector<StepPart>& parts, const QString& folder, const QString& action)
{
    for (const StepPart& p : parts)
        if (!runPart(p.run, folder, action))
            return p.abortText;
    return {};
}

void ConversionRun::runPreviousYears(const RunInput& input, const FiscalYearRow& current)
{
    for (const FiscalYearRow& row : input.years) {
        if (row.Jahr == current.Jahr)
            continue;
        if (row.Index < 0 || row.Index >= int(input.checked.size()) || !input.checked[row.Index])
            continue;
        cancelBefore(QStringLiteral("bei Buchungen!"));
        const QString range = row.VonGJhr + QStringLiteral(" - ") + row.BisGJhr;
        const QString postings = QStringLiteral("Importiere Buchungen aus Geschäftsjahr ") + range;
        log(postings);
        const QString postingsAbort = QStringLiteral("bei Buchungen!");
        step(
            [&] {
                return runParts({{Steps.importPostings, postingsAbort}, {Steps.exportIlvPostings, postingsAbort}},
                                row.Datenpfad, postings);
            },
            postingsAbort);
        const QString idents = QStringLiteral("Importiere Identbuchungen aus Geschäftsjahr ") + range;
        log(idents);
        const QString identsAbort = QStringLiteral("bei Identbuchungen!");
        step([&] { return runParts({{Steps.importIdentPostings, identsAbort}}, row.Datenpfad, idents); }, identsAbort);
    }
}

ConversionRun::Outcome ConversionRun::Run(bool dryRun, const RunInput& input)
{
    Outcome outcome = Outcome::Failed;
    Cancelled = false;
    std::optional<DatabaseHandover> handover;
    ownErrors_ = 0;
    DamagedFiles.clear();
    dm_.ResetErrorCount();
    try {
        if (AbortCaption)
            AbortCaption(QStringLiteral("&Abbrechen"));
        if (ClearProtocol)
            ClearProtocol();
        const FiscalYearRow* current = nullptr;
        for (const FiscalYearRow& row : input.years)
            if (row.Index == input.currentIndex)
                current = &row;
        if (!current) {
            dm_.ForceClose();
            return Outcome::Quiet;
        }
        const QString folder = current->Datenpfad;
        if (PrepareTarget && !PrepareTarget(dryRun)) {
            dm_.ForceClose();
            RunState = 2;
            return Outcome::Quiet;
        }
        dm_.Protocol = Log;
        if (StepProgress)
            StepProgress(0, stepMaximum);
        writeHeader(input, *current);
        if (dryRun) {
            dm_.ForceClose();
            return Outcome::DryRun;
        }

        // A year file that could not be read costs the client its years: an error of the run, named at its end.
        for (const QString& file : input.damagedYearFiles)
            if (!DamagedFiles.contains(file)) {
                DamagedFiles << file;
                ++ownErrors_;
            }
        beginBulkWrites();
        if (OpenConnections)
            OpenConnections();
        else
            dm_.Connect();
        handover.emplace(dm_.IBDB);
        RunState = 0;
        CancelRequested = false;
        dm_.ResetActivityTables();
        log(QStringLiteral("Quellpfad: ") + folder);
        log(QStringLiteral("Zielpfad: ") + ClientFolder);
        log(QStringLiteral("Bediener: ") + input.operatorName);
        log(QStringLiteral(" "));
        collectBrokenRunRests();

        bool first = true;
        for (const ConversionStep& s : Steps.steps) {
            cancelBefore(s.parts.empty() ? QString() : s.parts.front().abortText);
            log(s.actionText);
            if (first) {
                StepStartTime = QTime::currentTime();
                first = false;
            }
            step([&] { return runParts(s.parts, folder, s.actionText); },
                 s.parts.empty() ? QString() : s.parts.back().abortText);
            if (StepProgress)
                StepProgress(s.position, stepMaximum);
        }
        runPreviousYears(input, *current);
        if (StepProgress)
            StepProgress(23, stepMaximum);

        const QString managers = QStringLiteral("beim Umsetzen der Kst-Leiter!");
        cancelBefore(managers);
        step([&] {
            StepOperation op;
            if (Steps.convertCostCentreManagers)
                op = [this](const QString&) { return Steps.convertCostCentreManagers(); };
            return runParts({{op, managers}}, folder, QStringLiteral("Umsetzen der Kst-Leiter"));
        },
             managers);
        StepStartTime = QTime::currentTime();
        if (StepProgress)
            StepProgress(stepMaximum, stepMaximum);
        if (RecordBarFull)
            RecordBarFull();
        handover.reset();
        endBulkWrites();
        if (!DamagedFiles.isEmpty())
            log(IncompleteClientText(DamagedFiles));
        if (Errors() > 0) {
            log(QStringLiteral("Konvertierung mit Fehlern beendet (%1 Fehler).").arg(Errors()));
            outcome = Outcome::WithErrors;
        } else {
            log(QStringLiteral("Konvertierung erfolgreich beendet."));
            outcome = Outcome::Success;
        }
        if (AbortCaption)
            AbortCaption(QStringLiteral("&Beenden"));
    } catch (const std::exception& e) {
        log(runMessageOf(e));
        outcome = Outcome::Failed;
    }
    RunState = 2;
    // The cancel belongs to this run: the pages and the next run start without it.
    Cancelled = CancelRequested && outcome == Outcome::Failed;
    CancelRequested = false;
    handover.reset();
    endBulkWrites();
    dm_.ForceClose();
    return outcome;
}

} // namespace vamo::converter
