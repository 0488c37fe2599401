// The ident-posting import: quantities of an activity type a sender account delivers to a receiver account under
// an ident number, into K_IDENTBUCH; sender, receiver and activity may come from the ident number's master row.
#include "exchange/import/ClientImport.h"

#include "exchange/import/ImportCommon.h"
#include "exchange/import/PostingRecord.h"
#include "exchange/import/TDM_ImpExp.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"
#include "shell/datamodule/StatusChecks.h"
#include "shell/ktools/MonthRange.h"
#include "shell/ktools/ValueTexts.h"

namespace vamo::exchange::import {

using datamodule::MasterStatus;

const QString kIdentPostingInsertSql = QStringLiteral(
    "insert into k_identbuch (IDENTNR,KTNR,HERKUNFT,EMPFKTNR,LEISTNR,BUCHDATUM,MONAT,BUCHTEXT,BUCHMENGE,IMPORTNR,"
    "AENDBED,AENDDATUM) values (:IDENTNR,:KTNR,:HERKUNFT,:EMPFKTNR,:LEISTNR,:BUCHDATUM,:MONAT,:BUCHTEXT,:BUCHMENGE,"
    ":IMPORTNR,:AENDBED,:AENDDATUM)");

// Reads the file into TA_W1 and the mapping into TA_Zuord, then turns each record into K_IDENTBUCH
// parameters in env.tr and checks its masters and month. It inserts the record only when every
// check passes and this is no check run. Every step is written to the run's protocol.
bool importIdentPostings(ImportRun& run, ImportEnvironment& env, const QString& file, int fromMonat, int toMonat)
{
    TDM_ImpExp& dm = env.dm;
    // These four flags stay mutable because a check run switches them off further down.
    bool kzIdentAnl = definitionFlagOn(run, QStringLiteral("KZIDENTANL"));
    bool kzLartAnl = definitionFlagOn(run, QStringLiteral("KZLARTANL"));
    bool kzKstAnl = definitionFlagOn(run, QStringLiteral("KZKSTANL"));
    bool kzKtrAnl = definitionFlagOn(run, QStringLiteral("KZKTRANL"));
    const bool kzKtrAbsch = definitionFlagOn(run, QStringLiteral("KZKTRABSCH"));
    const QString automatic = run.DefinitionFlag(QStringLiteral("KZAUTOMATIK")).trimmed();
    const QString name = definitionField(run, QStringLiteral("Bezeichnung"));
    run.services().setProgressText(sTranslate(QStringLiteral("Identbuchungs Importdatei einlesen"), QStringLiteral("kimport_1563")));
    int postings = 0, errors = 0, outOfPeriod = 0;
    // Runs both on the empty-source exit and at the normal end; the error and out-of-period counts
    // are written only when they are above zero.
    const auto endSteps = [&] {
        run.write(fmt("Anzahl Buchungen: %d", "kimport_1679", {postings}));
        if (errors > 0)
            run.write(fmt("Anzahl Fehler: %d", "kimport_1681", {errors}));
        if (outOfPeriod > 0)
            run.write(fmt("Anzahl falscher Zeitraum: %d", "kimport_1683", {outOfPeriod}));
        run.write(QString());
        run.summary << fmt("%s", "kimport_1686", {name});
        run.summary << fmt(" Buchungen: %d", "kimport_1687", {postings});
        if (errors > 0)
            run.summary << fmt(" Fehler:%d", "kimport_1689", {errors});
        if (outOfPeriod > 0)
            run.summary << fmt(" Falscher Zeitr.:%d", "kimport_1691", {outOfPeriod});
    };
    const QString kind = definitionField(run, QStringLiteral("ImportArt"));
    const bool read = dm.ReadSource(kind, file, definitionField(run, QStringLiteral("imptabelle")), dm.TA_W1, 0, 0);
    dm.LoadZuordnung(dm.TA_Zuord);
    // The reader's messages go to the protocol and are then cleared, so they are written only
    // once.
    for (const QString& line : dm.Log)
        run.write(line);
    dm.Log.clear();
    // A failed read, an inactive source or an empty source all end the definition with false
    // before any protocol header is written.
    if (!read || !dm.TA_W1.Active() || dm.TA_W1.IsEmpty()) {
        run.write(fmt("Importdatei \"%s\" enthält keine Datensätze!", "kimport_1569", {file}));
        endSteps();
        return false;
    }
    run.write(fmt("Datenimport: %s", "kimport_1575", {name}));
    run.write(fmt("Importdatei: %s", "kimport_1577", {definitionField(run, QStringLiteral("ImportDatei"))}));
    run.write(fmt("Identnummern anlegen: %s", "kimport_1580", {yesNoText(kzIdentAnl, "komport_1540", "komport_1542")}));
    run.write(fmt("Leistungsarten anlegen: %s", "kimport_1582", {yesNoText(kzLartAnl, "komport_1540", "komport_1542")}));
    run.write(fmt("Kostenstellen anlegen: %s", "kimport_1584", {yesNoText(kzKstAnl, "komport_1540", "komport_1542")}));
    run.write(fmt("Kostenträger anlegen: %s", "kimport_1586", {yesNoText(kzKtrAnl, "komport_1540", "komport_1542")}));
    run.write(fmt("Kostenträger nur bis Abschluss buchen: %s", "kimport_1588",
                  {yesNoText(kzKtrAbsch, "komport_1540", "komport_1542")}));
    if (automatic == QLatin1String("1"))
        run.write(fmt("Sender Kst/Ktr und Leistungsart aus Identnummer übernehmen", "kimport_1622"));
    else if (automatic == QLatin1String("2"))
        run.write(fmt("Empfänger Kst/Ktr und Leistungsart aus Identnummer übernehmen", "kimport_1624"));
    // A check run creates no master rows, so a missing master fails the record; the header lines
    // above still show the definition's settings.
    if (run.checkFlag)
        kzIdentAnl = kzLartAnl = kzKstAnl = kzKtrAnl = false;
    run.sourceHoldsRecords();

    datamodule::MasterChecks checks(env.tr, env.operatorName);
    // The insert is prepared once, and each record only sets its parameters.
    TsStatement insert(env.tr.database(), kIdentPostingInsertSql);
    // The months of the range, as a deletion of the range takes them.
    const ktools::MonthRange months = ktools::monthRange(fromMonat, toMonat, env.fiscalStartMonth);
    RecordContext context;
    // The definition's number goes into each posting's IMPORTNR through the record context.
    context.importnr = sStrToInt(definitionField(run, QStringLiteral("importnr")));
    context.operatorName = env.operatorName;
    context.now = env.now;
    context.fiscalStartMonth = env.fiscalStartMonth;
    context.automatic = automatic;
    context.identColumn = [&checks](const QString& ktnr, const QString& column) {
        // The first character of the posting's account key is dropped before the ident master row
        // is asked for the column.
        QString value = checks.IdentColumn(ktnr.mid(1), column);
        // The master row holds the cost centre's number; the posting takes its account key.
        if (column.compare(QLatin1String("KTNR"), Qt::CaseInsensitive) == 0 && !value.isEmpty()
            && !value.startsWith(QLatin1Char('K')) && !value.startsWith(QLatin1Char('T')))
            value = QStringLiteral("K") + value;
        return value;
    };
    // Only mapping rows with a Ziel take part; fields below is parallel to it, index by index.
    const std::vector<MappingRow> rows = activeMappingRows(dm.TA_Zuord);
    TDataSet& source = dm.TA_W1;
    const std::vector<const TField*> fields = sourceFields(source, rows);
    int recNo = 0;
    // The progress moves with the records read.
    const qint64 recordCount = source.RecordCount();
    run.progress(0, recordCount);
    for (source.First(); !source.Eof() && !run.cancelFlag; source.Next()) {
        ++recNo;
        run.progress(recNo, recordCount);
        // The progress text changes at records 1, 101, 201 and so on, to limit its updates.
        if (recNo % 100 == 1)
            run.services().setProgressText(fmt("Datensatz Nr. %s", "kimport_1607", {QString::number(recNo)}));
        run.services().processEvents();
        ImportRecord record;
        QString detail;
        bool errorFlag = false;
        for (size_t i = 0; i < rows.size(); ++i) {
            const MappingRow& row = rows[i];
            const QString value = sourceValue(fields[i]);
            // A missing source column or a blank value gives a null text, so that Ziel is left out
            // of the record and the detail line.
            if (!value.isNull()) {
                detail += (detail.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("%1 = \"%2\"").arg(row.ziel, value);
                // The detail line shows the raw value, while the record keeps the masked one.
                record[row.ziel] = sMaskSpecial(value, true);
            }
            run.services().processEvents();
            if (run.cancelFlag)
                break;
        }
        // A cancel in the middle of a record leaves that record uncounted and unstored.
        if (run.cancelFlag)
            break;
        // The posting count includes records that later fail a check or fall outside the period.
        ++postings;
        const auto fail = [&](const QString& message) {
            ++errors;
            errorFlag = true;
            appendLine(detail, fmt("- %s (Datensatz Nr. %d).", "kimport_1532", {message, recNo}));
        };
        try {
            const RecordParams params = AssignIdentPostingParams(record, context);
            // A failed assignment skips every master check for the record and counts as one error.
            if (!params.ok()) {
                ++errors;
                errorFlag = true;
                appendLine(detail, fmt("- Zuweisungsfehler Datensatz Nr. %d.\\n%s", "kimport_1428", {recNo, params.error}));
            } else if (!run.cancelFlag) {
                run.services().processEvents();
                bool ok = true;
                const QDate date = params.params.value(QStringLiteral("BUCHDATUM")).toDate();
                // Only a missing ident number fails; the create flag lets the check add the master
                // row.
                const MasterStatus ident = checks.Ident(record.value(QStringLiteral("Identnummer")).trimmed(), kzIdentAnl);
                if (ident == datamodule::msMissing) {
                    fail(QStringLiteral("Identnummer ") + ktools::MasterStatusText(ident));
                    ok = false;
                }
                const auto account = [&](const char* kstName, const char* ktrName, const char* kstText,
                                         const char* kstKey, const char* ktrText, const char* ktrKey, bool sender) {
                    const QString kst = record.value(QString::fromLatin1(kstName)).trimmed();
                    const QString ktr = record.value(QString::fromLatin1(ktrName)).trimmed();
                    // A side with neither a cost centre number of at least 1 nor a cost object is
                    // not checked.
                    if (sStrToInt(kst) < 1 && ktr.isEmpty())
                        return;
                    // A cost centre number wins when both are given: Kst "12" with Ktr "A" checks
                    // only the cost centre.
                    const bool centre = sStrToInt(kst) >= 1;
                    const MasterStatus s = centre ? checks.CostCentre(kst, date, kzKstAnl) : checks.CostObject(ktr, date, kzKtrAnl);
                    // The sender fails on every status from msMissing to msBlocked, and on
                    // msInactive when KZKTRABSCH is set. The receiver fails only when KZKTRABSCH
                    // is set and its status is not usable.
                    const bool failed = sender ? (s >= datamodule::msMissing && s <= datamodule::msBlocked)
                                                     || (s == datamodule::msInactive && kzKtrAbsch)
                                               : s != datamodule::msUsable && kzKtrAbsch;
                    if (failed) {
                        fail((centre ? fmt(kstText, kstKey) : fmt(ktrText, ktrKey)) + QLatin1Char(' ')
                             + ktools::MasterStatusText(s));
                        ok = false;
                    }
                };
                account("SendeKst", "SendeKtr", "Sender-Kostenstelle", "kimport_1453", "Sender-Kostenträger",
                        "kimport_1457", true);
                account("EmpfangsKst", "EmpfangsKtr", "Empfangs-Kostenstelle", "kimport_1490", "Empfangs-Kostenträger",
                        "kimport_1494", false);
                const QString activity = record.value(QStringLiteral("Leistungsart")).trimmed();
                // The activity type is checked only for a number of at least 1, and only a missing
                // one fails.
                if (sStrToInt(activity) >= 1) {
                    const MasterStatus s = checks.ActivityType(activity, kzLartAnl);
                    if (s == datamodule::msMissing) {
                        fail(QStringLiteral("Leistungsart ") + ktools::MasterStatusText(s));
                        ok = false;
                    }
                }
                const int monat = params.params.value(QStringLiteral("MONAT")).toInt();
                // A month outside the range is counted apart from the errors, but the record's
                // line is still marked as failed and it is not stored.
                if (!months.contains(monat)) {
                    ++outOfPeriod;
                    errorFlag = true;
                    appendLine(detail, fmt("- Buchung außerhalb vom Zeitraum %s.%s", "kimport_1522",
                                           {monatMonthText(monat), monatYearText(monat)}));
                    ok = false;
                }
                // Every check above has run even after the first failure, so each failure gets its
                // own detail line.
                if (ok) {
                    run.services().processEvents();
                    if (!run.checkFlag && !run.cancelFlag) {
                        insert.ClearParams();
                        // After ClearParams, only the values the insert statement names are set,
                        // and other entries of the parameters are ignored.
                        for (auto it = params.params.cbegin(); it != params.params.cend(); ++it)
                            if (insert.HasParam(it.key()))
                                insert.SetParam(it.key(), it.value());
                        insert.Execute(env.tr);
                    }
                }
            }
        } catch (const EVamo& e) {
            // An exception from the assignment, a check or the insert counts as one error, and the
            // loop goes on with the next record.
            ++errors;
            errorFlag = true;
            appendLine(detail, fmt("- Fehler beim Speichern Datensatz Nr. %d.\\n  %s", "kimport_1659", {recNo, e.text()}));
        }
        // Failed records are always written, and passed ones only when the run does not show
        // errors alone.
        if (!detail.isEmpty()) {
            if (errorFlag)
                run.write(QStringLiteral("[XX] ") + detail);
            else if (!run.onlyErrors)
                run.write(QStringLiteral("[OK] ") + detail);
        }
    }
    endSteps();
    // A record refused by a check or an assignment fails the definition (the records that passed are stored); a
    // posting out of the period range is no error.
    return !run.cancelFlag && errors == 0 && postings > 0;
}

} // namespace vamo::exchange::import
