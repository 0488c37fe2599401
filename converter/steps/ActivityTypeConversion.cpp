/*
 * Imports the activity-type records of one old file into K_LEISTUNG and prepares the renumbering
 * of the ones that may not be inserted as they are. ImportActivityTypes reads the file in order. A
 * new type is inserted and staged in TA_Leistung. A type that matches one inserted earlier, one
 * the client already has, or an existing record is staged in TA_Zuord instead. numberReassignments
 * then gives each TA_Zuord row a proposed new number and re-sorts the table.
 * ApplyActivityReassignment, run directly or through the run's reassignment callback, walks
 * TA_Zuord in that order. It inserts, maps or skips each row and copies inserted rows into
 * TA_Leistung.
 */
#include "converter/steps/ActivityTypeConversion.h"

#include "converter/data/TDataModule1.h"
#include "converter/run/ConversionRun.h"
#include "converter/steps/MasterDataRules.h"
#include "converter/steps/StepSupport.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/data/Field.h"
#include "framework/formats/FixedRecordFile.h"
#include "framework/formats/OldFileLayout.h"

#include <QDateTime>
#include <algorithm>

namespace vamo::converter {

namespace {

QString text(const TMemTable& t, const char* field) { return t.FieldByName(QLatin1String(field)).AsString(); }

// A staging row from an old record, with the account and the allocation rate of the activity type.
void stage(TDataModule1& dm, TMemTable& table, const QByteArray& record)
{
    table.Append();
    // Both account columns are reset first, so a staged row carries either a numeric cost centre
    // (kind "K") in KST or a text cost object in KTR, never a leftover of the other.
    const QString kind = oldChars(record, 2, 2);
    table.FieldByName(QStringLiteral("KZKT")).SetValue(kind);
    table.FieldByName(QStringLiteral("KST")).SetValue(0.0);
    table.FieldByName(QStringLiteral("KTR")).SetValue(QString());
    if (kind == QLatin1String("K"))
        table.FieldByName(QStringLiteral("KST")).SetValue(sStrToFloatEx(oldChars(record, 3, 14).trimmed()));
    else
        table.FieldByName(QStringLiteral("KTR")).SetValue(oldChars(record, 3, 14).trimmed());
    table.FieldByName(QStringLiteral("VERRECH")).SetValue(sRound(QLatin1Char('K'), 2, exchange::oldNumber(oldChars(record, 83, 89))));
    dm.RecordToMemTable(record, table, 1);
}

// The i-th entry follows the table's current index. numberReassignments relies on this, because it
// pairs proposal[i] with the i-th TA_Zuord row in the same order.
std::vector<ActivityType> activityTypes(TMemTable& table)
{
    std::vector<ActivityType> list;
    for (table.First(); !table.Eof(); table.Next())
        list.push_back({table.FieldByName(QStringLiteral("LEISTNR")).AsInteger(), text(table, "BEZEICH"), text(table, "EINHEIT")});
    return list;
}

// This queries the client anew on every call, so it also sees the types this run has inserted so
// far in its transaction.
std::vector<ActivityType> clientActivityTypes(StepContext& context)
{
    std::vector<ActivityType> list;
    TsStatement st(context.dm.IBDB, QStringLiteral("select LEISTNR, BEZEICH, EINHEIT from K_LEISTUNG"));
    st.Execute(context.dm.Transaction());
    while (st.Next())
        list.push_back({st.Value(0).toInt(), st.Value(1).toString(), st.Value(2).toString()});
    st.Close();
    return list;
}

bool activityExists(StepContext& context, int number)
{
    return selectValue(context, QStringLiteral("select count(*) from K_LEISTUNG where LEISTNR = :N"),
                       {{QStringLiteral("N"), number}})
               .toInt()
        > 0;
}

// An activity type of the same description and unit in the client, compared as the number proposals compare
// them: without surrounding blanks and without regard to case.
bool sameInClient(StepContext& context, const QString& description, const QString& unit)
{
    // For example, " Stunde " and "stunde" count as the same unit.
    const auto same = [](const QString& text) { return text.trimmed().toCaseFolded(); };
    for (const ActivityType& a : clientActivityTypes(context))
        if (same(a.description) == same(description) && same(a.unit) == same(unit))
            return true;
    return false;
}

// NRAKT and the proposed NRNEU of every row of TA_Zuord; the table then lists by NRNEU and reading order.
void numberReassignments(StepContext& context, int highestInserted)
{
    TDataModule1& dm = context.dm;
    TMemTable& zuord = dm.TA_Zuord;
    // The proposals are based on the larger of the highest number inserted by this run and the
    // client's highest LEISTNR.
    int highest = std::max(highestInserted,
                           selectValue(context, QStringLiteral("select max(LEISTNR) from K_LEISTUNG")).toInt());
    const std::vector<int> proposal =
        proposeActivityNumbers(activityTypes(zuord), activityTypes(dm.TA_Leistung), clientActivityTypes(context), highest);
    size_t i = 0;
    // Stops at the shorter of the table and the proposal list; any further rows keep the NRNEU
    // they had.
    for (zuord.First(); !zuord.Eof() && i < proposal.size(); zuord.Next(), ++i) {
        zuord.Edit();
        // The old number is kept in NRAKT because LEISTNR is overwritten with the new number when
        // the row is applied.
        zuord.FieldByName(QStringLiteral("NRAKT")).SetValue(zuord.FieldByName(QStringLiteral("LEISTNR")).Value());
        zuord.FieldByName(QStringLiteral("NRNEU")).SetValue(proposal[i]);
        zuord.Post();
    }
    // Sorting by NRNEU and then LFDNR is the order ApplyActivityReassignment applies the rows in.
    zuord.SetIndexFieldNames(QStringLiteral("NRNEU;LFDNR"));
    dm.TA_Leistung.SetIndexFieldNames(QStringLiteral("LEISTNR"));
    zuord.First();
    dm.TA_Leistung.First();
}

} // namespace

bool ImportActivityTypes(StepContext& context, const QString& folder, const MasterRecordSource& recordSource)
{
    TDataModule1& dm = context.dm;
    exchange::BT file;
    // A file that cannot be opened ends the step with true, so the run continues.
    if (!openOldFile(context, file, folder, recordSource.file, recordSource.length))
        return true;
    try {
        if (!dm.PrepareTable(recordSource.table, 1)) {
            logTableFailure(context, recordSource.table);
            return true;
        }
        // Reading order while the table is filled.
        dm.TA_Zuord.SetIndexFieldNames(QStringLiteral("LFDNR"));
        dm.TA_Leistung.SetIndexFieldNames(QString());
        const int total = file.RecordCount();
        const QString keyNames = recordSource.keyField + QLatin1Char(' ') + recordSource.textField;
        int recordNo = 0, found = 0, inserted = 0, highest = 0;
        for (; !file.Eof(); file.Next()) {
            const QByteArray record = file.Buffer();
            // Empty records and records of any other kind are skipped and do not count towards the
            // progress.
            if (record.isEmpty() || record.at(0) != recordSource.kind)
                continue;
            context.run.CheckCancel();
            const QString description = oldChars(record, 22, 51).trimmed();
            const QString unit = oldChars(record, 101, 110).trimmed();
            // This match is exact on the trimmed texts, whereas sameInClient also ignores case.
            const bool sameInserted = dm.TA_Leistung.Locate(QStringLiteral("BEZEICH;EINHEIT"), QVariantList{description, unit});
            // An activity type the client has under another number (a converted one, when the conversion runs a
            // second time) is proposed for reassignment rather than inserted twice.
            if (sameInserted || dm.RecordExists(record, 1) || sameInClient(context, description, unit)) {
                stage(dm, dm.TA_Zuord, record);
                logFound(context, record, keyNames);
                ++found;
            } else {
                ChannelStatement& insert = fillInsert(context, record);
                setAuditParams(insert, context.operatorName, true);
                dm.Log(QStringLiteral("importiert: ") + insert.Param(QStringLiteral("LEISTNR")).toString() + QLatin1Char(' ')
                       + insert.Param(QStringLiteral("BEZEICH")).toString());
                dm.ExecInsert(1, true);
                // Each inserted type is staged as well, so a later record with the same
                // description and unit is found by the Locate above.
                stage(dm, dm.TA_Leistung, record);
                highest = std::max(highest, insert.Param(QStringLiteral("LEISTNR")).toInt());
                ++inserted;
            }
            recordDone(context, recordNo, total);
            ++recordNo;
        }
        file.Close();
        // With nothing to reassign, the step ends here without reassignment lines or a count line.
        if (dm.TA_Zuord.IsEmpty())
            return true;
        numberReassignments(context, highest);
        QStringList lines;
        // Clearing the lines on every call means a callback that applies several times keeps only
        // the last attempt's lines.
        const auto apply = [&] {
            lines.clear();
            return ApplyActivityReassignment(context, lines);
        };
        if (context.reassignActivities)
            context.reassignActivities(apply);
        else
            apply();
        // The lines reach the protocol only after the callback has returned.
        for (const QString& line : lines)
            dm.Log(line);
        logCounts(context, found, inserted);
        return true;
    } catch (const std::exception& e) {
        dm.Log(stepMessage(e));
        return false;
    }
}

bool ApplyActivityReassignment(StepContext& context, QStringList& lines)
{
    TDataModule1& dm = context.dm;
    TMemTable& zuord = dm.TA_Zuord;
    TMemTable& leistung = dm.TA_Leistung;
    try {
        // An edit still pending from the reassignment page is posted first, so its NRNEU is
        // applied.
        if (zuord.State() == dsEdit || zuord.State() == dsInsert)
            zuord.Post();
        for (zuord.First(); !zuord.Eof(); zuord.Next()) {
            const int newNumber = sStrToInt(text(zuord, "NRNEU"));
            const QString what = QLatin1Char(' ') + text(zuord, "BEZEICH") + QStringLiteral(" (") + text(zuord, "EINHEIT")
                + QLatin1Char(')');
            if (newNumber < 1) {
                lines << QStringLiteral(" Nicht übernommen Leistung: ") + text(zuord, "LEISTNR") + what;
                continue;
            }
            const QString mapped = text(zuord, "NRAKT") + what + QStringLiteral(" => Neu: ") + QString::number(newNumber);
            // A number the client has (inserted by this run or before) takes the old activity type over.
            if (activityExists(context, newNumber)) {
                lines << QStringLiteral(" Zuordnung Alt Leistung: ") + mapped;
                continue;
            }
            // LEISTNR becomes the new number, and the creation and change audit fields are set
            // where the table has them.
            zuord.Edit();
            zuord.FieldByName(QStringLiteral("LEISTNR")).SetValue(newNumber);
            const QDateTime now = QDateTime::currentDateTime();
            for (const char* who : {"AENDBED", "ANLBED"})
                if (TField* f = zuord.FindField(QLatin1String(who)))
                    f->SetValue(context.operatorName);
            for (const char* when : {"AENDDATUM", "ANLDATUM"})
                if (TField* f = zuord.FindField(QLatin1String(when)))
                    f->SetValue(now);
            zuord.Post();
            // A failed insert throws, so rows applied before it stay inserted and the rows after
            // it are not applied.
            if (!dm.MemTableToParams(zuord, 1, 0))
                throw EVamo(QStringLiteral("Insert Fehlerhaft"));
            setAuditParams(dm.InsertStatement(1), context.operatorName, true);
            if (!dm.ExecInsert(1, true))
                throw EVamo(QStringLiteral("Insertfehler"));
            // Fields are copied by name into TA_Leistung, so later steps of the run find the type
            // under its new number.
            leistung.Append();
            for (int f = 0; f < leistung.FieldCount(); ++f)
                if (TField* source = zuord.FindField(leistung.Fields(f)->FieldName()))
                    leistung.Fields(f)->SetValue(source->Value());
            leistung.Post();
            lines << QStringLiteral(" importiert: Alt Leistung: ") + mapped;
        }
        return true;
    } catch (const std::exception& e) {
        // The error line is the last entry in lines, and false tells the caller that the
        // assignment stopped part-way.
        lines << QStringLiteral("Fehler bei Leistungarten Zuordnung: ") + stepMessage(e);
        return false;
    }
}

} // namespace vamo::converter
