/*
 * Converts the master records of an old fixed-length file into a client table. ImportMasterRecords
 * runs the shared loop: it inserts each record of the source's kind whose key is not yet present
 * and logs the found and inserted counts. An optional RecordAdjust callback fills extra insert
 * parameters before each insert. ImportBabLines first reads the "ZG" lines of KTABL020.DAT into a
 * hash keyed by BAB number and passes a callback that copies the matching line's columns into the
 * insert. ImportSeasons passes a callback that moves the twelve monthly factors to their fiscal
 * periods.
 */
#include "converter/steps/MasterRecordConversion.h"

#include "converter/data/TDataModule1.h"
#include "converter/run/ConversionRun.h"
#include "converter/steps/MasterDataRules.h"
#include "converter/steps/StepSupport.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/formats/FixedRecordFile.h"
#include "framework/formats/OldFileLayout.h"

#include <QHash>
#include <algorithm>

namespace vamo::converter {

// A file that cannot be opened and a table that cannot be prepared both return true, so the run
// goes on. Only a std::exception thrown inside the loop returns false, after its message is
// logged.
bool ImportMasterRecords(StepContext& context, const QString& folder, const MasterRecordSource& recordSource,
                         const RecordAdjust& adjust, const QString& openPrefix)
{
    TDataModule1& dm = context.dm;
    exchange::BT file;
    if (!openOldFile(context, file, folder, recordSource.file, recordSource.length, openPrefix))
        return true;
    try {
        if (!dm.PrepareTable(recordSource.table, 1)) {
            logTableFailure(context, recordSource.table);
            return true;
        }
        const int total = file.RecordCount();
        const QString keyNames = recordSource.keyField + QLatin1Char(' ') + recordSource.textField;
        int recordNo = 0, found = 0, inserted = 0;
        for (; !file.Eof(); file.Next()) {
            const QByteArray& record = file.Buffer();
            // Empty records, blank records and records of another kind are skipped without a
            // cancel check or progress, so recordNo counts only this kind's records.
            if (record.isEmpty() || record.at(0) != recordSource.kind || blankRecord(record))
                continue;
            context.run.CheckCancel();
            if (dm.RecordExists(record, 1)) {
                logFound(context, record, keyNames);
                ++found;
            } else {
                ChannelStatement& insert = fillInsert(context, record);
                // The callback runs after fillInsert, so it can complete or overwrite the record's
                // parameters. It runs before the log line, so the logged key and text show the
                // adjusted values.
                if (adjust)
                    adjust(insert, record);
                setAuditParams(insert, context.operatorName, false);
                // A key or text field with no insert parameter is logged as empty text instead of
                // failing.
                const auto value = [&](const QString& name) {
                    return insert.HasParam(name) ? insert.Param(name).toString() : QString();
                };
                dm.Log(QStringLiteral("importiert: ") + value(recordSource.keyField) + QLatin1Char(' ') + value(recordSource.textField));
                dm.ExecInsert(1, true);
                ++inserted;
            }
            recordDone(context, recordNo, total);
            ++recordNo;
        }
        file.Close();
        logCounts(context, found, inserted);
        return true;
    } catch (const std::exception& e) {
        dm.Log(stepMessage(e));
        return false;
    }
}

QHash<int, BabSurchargeLine> readBabSurchargeLines(const std::vector<QByteArray>& records)
{
    QHash<int, BabSurchargeLine> lines;
    for (const QByteArray& r : records) {
        if (r.size() < 2 || QByteArray(r.left(2)).toUpper() != "ZG")
            continue;
        const int bab = sStrToInt(oldChars(r, 3, 9).trimmed());
        if (lines.contains(bab))
            continue;
        BabSurchargeLine l;
        l.surcharge = sStrToInt(oldChars(r, 83, 89).trimmed());
        l.planFix = exchange::oldNumber(oldChars(r, 90, 95));
        l.actualFix = exchange::oldNumber(oldChars(r, 96, 101));
        l.planVar = exchange::oldNumber(oldChars(r, 102, 107));
        l.actualVar = exchange::oldNumber(oldChars(r, 108, 113));
        lines.insert(bab, l);
    }
    return lines;
}

bool ImportBabLines(StepContext& context, const QString& folder, const MasterRecordSource& recordSource)
{
    const QString stamm = QStringLiteral("Stamm ");
    {
        // The source file is opened only as a probe and is closed at the end of this block. A
        // missing source file therefore ends the step before KTABL020.DAT is read.
        exchange::BT probe;
        if (!openOldFile(context, probe, folder, recordSource.file, recordSource.length, stamm))
            return true;
    }
    QHash<int, BabSurchargeLine> surcharges;
    {
        exchange::BT table;
        if (!openOldFile(context, table, folder, QStringLiteral("KTABL020.DAT"), 256, stamm))
            return true;
        std::vector<QByteArray> records;
        for (; !table.Eof(); table.Next())
            records.push_back(table.Buffer());
        surcharges = readBabSurchargeLines(records);
    }
    return ImportMasterRecords(
        context, folder, recordSource,
        [&](ChannelStatement& s, const QByteArray& record) {
            // Characters 2 to 8 of a "G" record hold its BAB number. A record without a matching
            // ZG line keeps the parameters fillInsert gave it.
            const auto it = surcharges.constFind(sStrToInt(oldChars(record, 2, 8).trimmed()));
            if (it == surcharges.cend())
                return;
            s.SetParam(QStringLiteral("BABZUSCHL"), it->surcharge);
            s.SetParam(QStringLiteral("ISTVAR"), it->actualVar);
            s.SetParam(QStringLiteral("ISTFIX"), it->actualFix);
            s.SetParam(QStringLiteral("PLANVAR"), it->planVar);
            s.SetParam(QStringLiteral("PLANFIX"), it->planFix);
        },
        stamm);
}

bool ImportSeasons(StepContext& context, const QString& folder, const MasterRecordSource& recordSource)
{
    // Without a valid YearStart, the fiscal year is taken to start in January.
    const int start = context.run.YearStart.isValid() ? context.run.YearStart.month() : 1;
    return ImportMasterRecords(context, folder, recordSource, [start](ChannelStatement& s, const QByteArray&) {
        // All twelve factors are read before any is written, because writing in place would
        // overwrite a month's factor before it is moved.
        QVariant factor[12];
        for (int m = 1; m <= 12; ++m)
            factor[m - 1] = s.Param(QStringLiteral("PERIODE%1").arg(m));
        for (int m = 1; m <= 12; ++m)
            s.SetParam(QStringLiteral("PERIODE%1").arg(seasonPeriodOfMonth(m, start)), factor[m - 1]);
    });
}

} // namespace vamo::converter
