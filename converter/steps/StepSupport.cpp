/*
 * Provides helpers shared by the conversion steps: reading fields of old fixed-length records,
 * opening old files with their protocol lines, protocol counts, audit parameters, progress with a
 * cancel test, and single statements. Each statement here is built per call, bound from a
 * parameter map and run on the data module's current transaction.
 */
#include "converter/steps/StepSupport.h"

#include "converter/data/TDataModule1.h"
#include "converter/run/ConversionRun.h"
#include "framework/core/Errors.h"
#include "framework/core/Paths.h"
#include "framework/formats/FixedRecordFile.h"
#include "framework/formats/OldFileLayout.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>

namespace vamo::converter {

QString oldChars(const QByteArray& record, int from, int to)
{
    // Positions are 1-based and inclusive: from 5 to 8 reads record bytes 4..7 (mid(4, 4)) and
    // decodes them with oemText.
    return exchange::oemText(record.mid(from - 1, to - from + 1));
}

bool blankRecord(const QByteArray& record)
{
    // An empty record also counts as blank.
    return std::all_of(record.begin(), record.end(), [](char c) { return c == ' ' || c == '\0'; });
}

QString stepMessage(const std::exception& e)
{
    if (const auto* v = dynamic_cast<const EVamo*>(&e))
        return v->text();
    // Other exceptions show their what() text, decoded as local 8-bit.
    return QString::fromLocal8Bit(e.what());
}

bool openOldFile(StepContext& context, exchange::BT& file, const QString& folder, const QString& name, int length,
                 const QString& prefix, bool quoted)
{
    const std::optional<QString> found = paths::findNoCase(folder, name);
    // When no case-insensitive match is found, the plain joined path is tried, so the failure
    // still names the expected file.
    const QString path = found.value_or(paths::join(folder, name));
    // The record loop over the file processes pending events at its first record.
    context.eventsProcessed.invalidate();
    if (file.OpenRead(path, length))
        return true;
    // An old client without this file has nothing of its kind: the line is logged, the run has no error. A file
    // that is there and cannot be read is one.
    const QString shown = quoted ? QLatin1Char('"') + name + QLatin1Char('"') : name;
    const QString line = prefix + shown + QStringLiteral(" konnte nicht geöffnet werden!\n") + file.ErrorText();
    // A missing file gets an informational line only.
    if (!found || !QFileInfo::exists(*found)) {
        context.dm.Log(line);
        return false;
    }
    // A damaged file is named once per run, however many steps read it; the run ends naming it again.
    if (!context.run.DamagedFiles.contains(*found)) {
        context.run.DamagedFiles << *found;
        context.dm.LogError(line);
    }
    return false;
}

void logTableFailure(StepContext& context, const QString& table)
{
    context.dm.LogError(QStringLiteral("Konvertierungstabelle \"") + table + QStringLiteral("\" in Datenbank Fehlerhaft!"));
}

void logCounts(StepContext& context, int found, int inserted)
{
    // With found 0 and inserted 5, only "5 importiert" is logged.
    if (found > 0)
        context.dm.Log(QString::number(found) + QStringLiteral(" vorhanden"));
    if (inserted > 0)
        context.dm.Log(QString::number(inserted) + QStringLiteral(" importiert"));
}

void setAuditParams(ChannelStatement& statement, const QString& operatorName, bool creation)
{
    // One timestamp serves both pairs, so a new row's creation and change times are equal.
    const QDateTime now = QDateTime::currentDateTime();
    const auto set = [&](const char* who, const char* when) {
        if (statement.HasParam(QLatin1String(who)))
            statement.SetParam(QLatin1String(who), operatorName);
        if (statement.HasParam(QLatin1String(when)))
            statement.SetParam(QLatin1String(when), now);
    };
    set("AENDBED", "AENDDATUM");
    if (creation)
        set("ANLBED", "ANLDATUM");
}

void logFound(StepContext& context, const QByteArray& record, const QString& keyNames)
{
    QString key;
    context.dm.RecordKeyText(record, keyNames, key);
    context.dm.Log(QStringLiteral("vorhanden: ") + key);
}

ChannelStatement& fillInsert(StepContext& context, const QByteArray& record)
{
    // The parameters of channel 1's insert are filled from the record; a failure throws instead of
    // leaving partially filled values to be inserted.
    if (!context.dm.FillParamsFromRecord(record, 1, 0))
        throw EVamo(QStringLiteral("Konvertierungsfehler!"));
    return context.dm.InsertStatement(1);
}

void recordDone(StepContext& context, int count, int total)
{
    if (context.recordProgress)
        context.recordProgress(count, total);
    // Progress is reported first, so the bar is current when the cancel test raises.
    context.run.CheckCancel();
}

QVariant selectValue(StepContext& context, const QString& sql, const QVariantMap& params)
{
    TsStatement st(context.dm.IBDB, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        st.SetParam(it.key(), it.value());
    st.Execute(context.dm.Transaction());
    // A query without rows yields an invalid QVariant, which callers see as null.
    const QVariant value = st.Next() ? st.Value(0) : QVariant();
    st.Close();
    return value;
}

qint64 execSql(StepContext& context, const QString& sql, const QVariantMap& params)
{
    TsStatement st(context.dm.IBDB, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        st.SetParam(it.key(), it.value());
    st.Execute(context.dm.Transaction());
    // Returns the number of rows the statement changed; DeleteRecorded adds these up as its total.
    return st.RowsAffected();
}

} // namespace vamo::converter
