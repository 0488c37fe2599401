#include "postings/closing/PostingDeletion.h"

#include "admin/logon/ClientFile.h"

#include "framework/core/ErrorText.h"
#include "framework/core/Errors.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"
#include "framework/formats/ImportExport.h"
#include "shell/ktools/MonthRange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

namespace vamo::postings::closing {

namespace {

const QString kFailed = QStringLiteral("  Löschen Fehlgeschlagen");

// The failure line of the step, followed by the reason, each of its lines indented below it.
void logFailure(const std::function<void(const QString&)>& log, const DeletionStep& step, const QString& reason)
{
    log(sTranslate(kFailed, step.failedKey));
    for (const QString& line : reason.split(u'\n', Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            log(QStringLiteral("    ") + line.trimmed());
}

qint64 countRows(TsDatabase& db, TsTransaction& tr, const QString& sql, int bound)
{
    TsStatement st(db, sql);
    st.SetParam(QStringLiteral("bismon"), bound);
    st.Execute(tr);
    const qint64 n = st.Next() ? st.Value(0).toLongLong() : 0;
    st.Close();
    return n;
}

qint64 countRows(TsTransaction& tr, const QString& sql, const QVariantMap& params)
{
    TsStatement st(tr.database(), sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        st.SetParam(it.key(), it.value());
    st.Execute(tr);
    const qint64 n = st.Next() ? st.Value(0).toLongLong() : 0;
    st.Close();
    return n;
}

const QString kExportMark = QStringLiteral("KEX");

// The work files of the prefix whose deletion committed, by file name.
QSet<QString> markedWorkFiles(TsDatabase& db, const QString& prefix)
{
    QSet<QString> names;
    TsTransaction tr(db);
    TsStatement st(db, QStringLiteral("select W0 from BRQDEF where SATZART = :satzart and IND1 = :prefix"));
    st.SetParam(QStringLiteral("satzart"), kExportMark);
    st.SetParam(QStringLiteral("prefix"), prefix);
    st.Execute(tr);
    while (st.Next())
        names.insert(st.Value(0).toString().trimmed());
    st.Close();
    tr.Commit();
    return names;
}

// Removes the records of the prefix's work files (all of them, or the one of `workFile`) and commits.
void removeMarks(TsDatabase& db, const QString& prefix, const QString& workFile = {})
{
    TsTransaction tr(db);
    TsStatement st(db, workFile.isEmpty()
                           ? QStringLiteral("delete from BRQDEF where SATZART = :satzart and IND1 = :prefix")
                           : QStringLiteral("delete from BRQDEF where SATZART = :satzart and IND1 = :prefix "
                                            "and W0 = :name"));
    st.SetParam(QStringLiteral("satzart"), kExportMark);
    st.SetParam(QStringLiteral("prefix"), prefix);
    if (!workFile.isEmpty())
        st.SetParam(QStringLiteral("name"), QFileInfo(workFile).fileName());
    st.Execute(tr);
    st.Close();
    tr.Commit();
}

} // namespace

QString publishAfterCommit(TsDatabase& db, const QString& workFile, const QString& folder, const QString& prefix,
                           const QString& periodText, const std::function<void(const QString&)>& log)
{
    QString path;
    try {
        path = publishExportFile(workFile, folder, prefix, periodText);
    } catch (const EVamo& e) {
        // The rows are gone: their export stays under its work name, with its record, for the next run.
        log(QStringLiteral("  ") + e.text());
        return workFile;
    }
    try {
        removeMarks(db, prefix, workFile);
    } catch (const std::exception&) {
        // A record left behind names no file any more; the next run removes it before it writes one.
    }
    return path;
}

namespace {

// The keys of the table's rows (column "monat") up to and including the month ":bismon" in time order
// (ktools::monthOrder): every calendar month up to it and the closing period of every fiscal year that ended before
// it (a July client's 202813 closes June 2028 and so lies before July 2028, though its number is larger).
QString upToMonth(int fiscalStartMonth)
{
    return QStringLiteral("%1 <= %2").arg(ktools::monthOrderSql(QStringLiteral("monat"), fiscalStartMonth),
                                          ktools::monthOrderSql(QStringLiteral("cast(:bismon as integer)"),
                                                                fiscalStartMonth));
}

// The keys before the closing period ":bismon" in time order: its fiscal year's twelve months and everything
// before them, the closing periods of the earlier fiscal years included.
QString beforeClosingPeriod(int fiscalStartMonth)
{
    return QStringLiteral("%1 < %2").arg(ktools::monthOrderSql(QStringLiteral("monat"), fiscalStartMonth),
                                         ktools::monthOrderSql(QStringLiteral("cast(:bismon as integer)"),
                                                               fiscalStartMonth));
}

DeletionStep step(const QString& table, const QString& condition, const QString& prefix, const QString& exportedText,
                  const QString& exportedKey, const QString& deletedText, const QString& deletedKey,
                  const QString& failedKey)
{
    const QString t = table.toLower();
    return {QStringLiteral("Select count(*) anz from %1 where %2").arg(t, condition),
            QStringLiteral("Select * from %1 where %2").arg(t, condition),
            QStringLiteral("delete from %1 where %2").arg(t, condition),
            prefix,
            exportedText,
            exportedKey,
            deletedText,
            deletedKey,
            failedKey,
            table};
}

} // namespace

DeletionStep monthEndPostingsStep(int fiscalStartMonth)
{
    return step(QStringLiteral("K_BUCH"), upToMonth(fiscalStartMonth), QStringLiteral("Buchungen"),
                QStringLiteral("  Buchungen bis %s exportiert. (Anzahl %s)"), QStringLiteral("kmonatab_246"), QStringLiteral("  Alle Buchungen bis %s gelöscht. (Anzahl %s)"),
                QStringLiteral("kmonatab_406"), QStringLiteral("kmonatab_408"));
}

DeletionStep monthEndIdentPostingsStep(int fiscalStartMonth)
{
    return step(QStringLiteral("K_IDENTBUCH"), upToMonth(fiscalStartMonth), QStringLiteral("Identbuchungen"),
                QStringLiteral("  Identbuchungen bis %s exportiert. (Anzahl %s)"), QStringLiteral("kmonatab_246"), QStringLiteral("  Alle Identbuchungen bis %s gelöscht. (Anzahl %s)"),
                QStringLiteral("kmonatab_423"), QStringLiteral("kmonatab_425"));
}

DeletionStep yearEndPostingsStep(int fiscalStartMonth)
{
    return step(QStringLiteral("K_BUCH"), beforeClosingPeriod(fiscalStartMonth), QStringLiteral("Buchungen"),
                QStringLiteral("  Buchungen bis %s exportiert. (Anzahl %s)"), QStringLiteral("kjahrab_516"), QStringLiteral("  Alle Buchungen bis %s gelöscht. (Anzahl %s)"),
                QStringLiteral("kjahrab_406"), QStringLiteral("kjahrab_408"));
}

DeletionStep yearEndIdentPostingsStep(int fiscalStartMonth)
{
    return step(QStringLiteral("K_IDENTBUCH"), beforeClosingPeriod(fiscalStartMonth), QStringLiteral("Identbuchungen"),
                QStringLiteral("  Identbuchungen bis %s exportiert. (Anzahl %s)"), QStringLiteral("kmonatab_246"), QStringLiteral("  Alle Identbuchungen vor %s gelöscht. (Anzahl %s)"),
                QStringLiteral("kjahrab_423"), QStringLiteral("kjahrab_425"));
}

QString exportWorkFile(const QString& folder, const QString& prefix, const QString& periodText)
{
    const QString path = QDir(folder).filePath(QStringLiteral("~%1_%2.XML").arg(prefix, periodText));
    // Made empty for the owner only before the export writes it: the export takes over the permissions of the file
    // it replaces, so the deleted postings are never readable by others, not even while they are written.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, logon::ClientFilePermissions) ||
        !file.setPermissions(logon::ClientFilePermissions))
        throw EFileError(QStringLiteral("Die Datei \"%1\" kann nicht angelegt werden: %2").arg(path, file.errorString()));
    return path;
}

void markExportIn(TsTransaction& tr, const QString& prefix, const QString& workFile)
{
    TsStatement st(tr.database(), QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W0) "
                                                 "values (:satzart, :prefix, :run, '', :name)"));
    st.SetParam(QStringLiteral("satzart"), kExportMark);
    st.SetParam(QStringLiteral("prefix"), prefix);
    // A key of the run's own: a record another run left behind never stands in its way.
    st.SetParam(QStringLiteral("run"), QString::number(QRandomGenerator::global()->generate64(), 36));
    st.SetParam(QStringLiteral("name"), QFileInfo(workFile).fileName());
    st.Execute(tr);
    st.Close();
}

void resolveLeftoverWorkFiles(TsDatabase& db, const QString& folder, const QString& prefix,
                              const std::function<void(const QString&)>& log)
{
    const QDir dir(folder);
    const QString head = QStringLiteral("~%1_").arg(prefix);
    const QString tail = QStringLiteral(".XML");
    const QStringList names = dir.entryList({head + u'*' + tail}, QDir::Files, QDir::Name);
    const QSet<QString> committed = markedWorkFiles(db, prefix);
    for (const QString& name : names) {
        if (committed.contains(name)) {
            // A run that died after its commit left the only copy of its deleted rows there.
            const QString periodText = name.mid(head.size(), name.size() - head.size() - tail.size());
            const QString path = publishExportFile(dir.filePath(name), folder, prefix, periodText);
            log(sTranslateFmt(QStringLiteral("  Exportdatei eines abgebrochenen Laufs gesichert als %s"),
                              QStringLiteral("kmonatab_1002"), {QFileInfo(path).fileName()}));
        } else {
            // A run that died before its commit: its deletion was rolled back, the rows are still there.
            if (!QFile::remove(dir.filePath(name)))
                throw EFileError(QStringLiteral("Die Datei \"%1\" kann nicht gelöscht werden.").arg(dir.filePath(name)));
            log(sTranslateFmt(QStringLiteral("  Exportdatei %s eines abgebrochenen Laufs entfernt: seine Löschung "
                                             "wurde zurückgenommen, die Buchungen sind noch da."),
                              QStringLiteral("kmonatab_1020"), {name}));
        }
    }
    // Every recorded file is published or gone: no record may stand for the next work file of that name.
    if (!committed.isEmpty())
        removeMarks(db, prefix);
}

void resolveLeftoverExports(TsDatabase& db, const QString& folder, const std::function<void(const QString&)>& log)
{
    for (const QString& prefix : {QStringLiteral("Buchungen"), QStringLiteral("Identbuchungen")})
        resolveLeftoverWorkFiles(db, folder, prefix, log);
}

QString publishExportFile(const QString& workFile, const QString& folder, const QString& prefix,
                          const QString& periodText)
{
    const QDir dir(folder);
    // The deleted postings of the client: readable by their owner only, as the client file.
    QFile::setPermissions(workFile, logon::ClientFilePermissions);
    for (int n = 0; n < 10000; ++n) {
        const QString name = n == 0 ? QStringLiteral("%1_%2.XML").arg(prefix, periodText)
                                    : QStringLiteral("%1%2_%3.XML").arg(prefix).arg(n).arg(periodText);
        const QString path = dir.filePath(name);
        // A rename never replaces a file: an existing name is passed over.
        if (QFile::rename(workFile, path))
            return path;
        if (!QFile::exists(path))
            throw EFileError(QStringLiteral("Die Datei \"%1\" kann nicht nach \"%2\" umbenannt werden.").arg(workFile, path));
    }
    throw EFileError(QStringLiteral("Kein freier Dateiname für %1 in %2.").arg(prefix, folder));
}

void setAfterDeleteTriggersOff(TsDatabase& db, TsTransaction& transaction, bool off)
{
    TsStatement st(db, off ? QStringLiteral("select rdb$set_context('USER_SESSION', 'BRQ_VAMO_AFTERDELETE', '0') "
                                            "from rdb$database")
                           : QStringLiteral("select rdb$set_context('USER_SESSION', 'BRQ_VAMO_AFTERDELETE', null) "
                                            "from rdb$database"));
    st.Execute(transaction);
    st.Next();
    st.Close();
}

DeletionResult deletePostingsUpTo(TsDatabase& db, exchange::TImportExport& exporter, const DeletionStep& step,
                                  int bound, const QString& boundText, bool exportFirst, const QString& folder,
                                  const QString& periodText, const std::function<void(const QString&)>& log,
                                  const std::function<void(const QString&)>& hook)
{
    DeletionResult result;
    QString file;
    try {
        resolveLeftoverWorkFiles(db, folder, step.filePrefix, log);
        TsTransaction tr(db, {TsIsolation::Snapshot, true, true, false});
        setAfterDeleteTriggersOff(db, tr, true);
        try {
            const qint64 count = countRows(db, tr, step.countSql, bound);
            if (exportFirst) {
                file = exportWorkFile(folder, step.filePrefix, periodText);
                const qint64 written = exporter.ExportSQL(tr, step.exportSql, {{QStringLiteral("bismon"), bound}}, file,
                                                          step.filePrefix, true);
                if (written != count)
                    throw EDatabaseError(QStringLiteral("Export: %1 von %2 Zeilen geschrieben.").arg(written).arg(count));
                if (count == 0) {
                    QFile::remove(file);
                    file.clear();
                } else {
                    markExportIn(tr, step.filePrefix, file);
                }
                log(sTranslateFmt(step.exportedText, step.exportedKey, {boundText, QString::number(count)}));
            }
            TsStatement del(db, step.deleteSql);
            del.SetParam(QStringLiteral("bismon"), bound);
            del.Execute(tr);
            if (del.RowsAffected() != count)
                throw EDatabaseError(
                    QStringLiteral("%1 statt %2 Zeilen gelöscht.").arg(del.RowsAffected()).arg(count));
            del.Close();
            const qint64 remaining = countRows(tr, QStringLiteral("select count(*) from ") + step.table, {});
            setAfterDeleteTriggersOff(db, tr, false);
            if (hook)
                hook(QStringLiteral("before commit"));
            tr.Commit();
            result = {true, count, remaining, QString()};
        } catch (...) {
            if (tr.Active())
                tr.Rollback();
            throw;
        }
    } catch (const std::exception& e) {
        const QString reason = errorText(e);
        // The variable lives in the connection, not in the transaction: reset it on a transaction of its own.
        try {
            TsTransaction reset(db);
            setAfterDeleteTriggersOff(db, reset, false);
            reset.Commit();
        } catch (const std::exception&) {
        }
        if (!file.isEmpty())
            QFile::remove(file);
        logFailure(log, step, reason);
        return {};
    }
    log(sTranslateFmt(step.deletedText, step.deletedKey, {boundText, QString::number(result.count)}));
    result.file = file;
    return result;
}

DeletionResult deletePostingsIn(TsTransaction& tr, exchange::TImportExport& exporter, const DeletionStep& step,
                                const QVariantMap& params, const QString& boundText, bool exportFirst,
                                const QString& folder, const QString& periodText,
                                const std::function<void(const QString&)>& log)
{
    QString file;
    try {
        resolveLeftoverWorkFiles(tr.database(), folder, step.filePrefix, log);
        const qint64 count = countRows(tr, step.countSql, params);
        if (exportFirst) {
            file = exportWorkFile(folder, step.filePrefix, periodText);
            const qint64 written = exporter.ExportSQL(tr, step.exportSql, params, file, step.filePrefix, true);
            if (written != count)
                throw EDatabaseError(QStringLiteral("Export: %1 von %2 Zeilen geschrieben.").arg(written).arg(count));
            if (count == 0) {
                QFile::remove(file);
                file.clear();
            } else {
                markExportIn(tr, step.filePrefix, file);
            }
            log(sTranslateFmt(step.exportedText, step.exportedKey, {boundText, QString::number(count)}));
        }
        TsStatement del(tr.database(), step.deleteSql);
        for (auto it = params.begin(); it != params.end(); ++it)
            del.SetParam(it.key(), it.value());
        del.Execute(tr);
        if (del.RowsAffected() != count)
            throw EDatabaseError(QStringLiteral("%1 statt %2 Zeilen gelöscht.").arg(del.RowsAffected()).arg(count));
        del.Close();
        const qint64 remaining = countRows(tr, QStringLiteral("select count(*) from ") + step.table, {});
        log(sTranslateFmt(step.deletedText, step.deletedKey, {boundText, QString::number(count)}));
        return {true, count, remaining, file};
    } catch (const std::exception& e) {
        if (!file.isEmpty())
            QFile::remove(file);
        logFailure(log, step, errorText(e));
        throw;
    } catch (...) {
        if (!file.isEmpty())
            QFile::remove(file);
        logFailure(log, step, QString());
        throw;
    }
}

} // namespace vamo::postings::closing
