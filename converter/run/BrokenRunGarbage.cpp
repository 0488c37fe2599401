#include "converter/run/BrokenRunGarbage.h"

#include "framework/core/Codec.h"
#include "framework/db/ConnectDpb.h"
#include "framework/db/FbClient.h"
#include "framework/db/SecondaryIndexes.h"
#include "framework/db/TsDatabase.h"

#include <QThread>
#include <algorithm>

namespace vamo::converter {

namespace {

// The converter works alone on the client (its reorganisation made sure of it): a short wait for the index build
// is enough.
constexpr int kIndexWaitSeconds = 30;

void execute(TsDatabase& db, const QString& sql)
{
    TsTransaction tr(db);
    TsStatement st(db, sql);
    st.Execute(tr);
    st.Close();
    tr.Commit();
}

// A sweep of the database: an attachment that asks for one. It moves the oldest interesting transaction past the
// dead one, so that the next run does not take the database for one with rests again.
void sweep(const TsDatabase& db)
{
    using namespace Firebird;
    using vamo::db::fb::call;
    using vamo::db::fb::Status;
    vamo::db::fb::Xpb dpb(IXpbBuilder::DPB);
    vamo::db::fb::fillConnectDpb(dpb, db.params());
    vamo::db::fb::fillEmbeddedConfig(dpb, db.DatabaseName());
    dpb.integer(isc_dpb_sweep, isc_dpb_records);
    const QByteArray file = vamo::db::fb::engineFileName(db.DatabaseName());
    IAttachment* att = call([&](Status& st) {
        return vamo::db::fb::provider()->attachDatabase(&st, file.constData(), dpb.length(), dpb.buffer());
    });
    call([&](Status& st) { att->detach(&st); });
}

// The table's active indexes, or only its unique ones that no constraint owns (those the engine lets be built anew).
QStringList indexesOf(TsDatabase& db, const QString& table, bool uniqueOnly)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    QString sql = QStringLiteral("select trim(i.RDB$INDEX_NAME) from RDB$INDICES i where i.RDB$RELATION_NAME = :T "
                                 "and coalesce(i.RDB$INDEX_INACTIVE, 0) = 0");
    if (uniqueOnly)
        sql += QStringLiteral(" and i.RDB$UNIQUE_FLAG = 1 and coalesce(i.RDB$SYSTEM_FLAG, 0) = 0 and not exists "
                              "(select 1 from RDB$RELATION_CONSTRAINTS c where c.RDB$INDEX_NAME = i.RDB$INDEX_NAME)");
    TsStatement st(db, sql);
    st.SetParam(QStringLiteral("T"), table);
    st.Execute(tr);
    QStringList indexes;
    while (st.Next())
        indexes << st.Value(0).toString();
    st.Close();
    tr.Commit();
    return indexes;
}

// Builds the indexes again from the table's rows: off and on in one transaction, so that a run stopped meanwhile
// leaves them as they were.
void rebuild(TsDatabase& db, const QStringList& indexes)
{
    if (indexes.isEmpty())
        return;
    TsTransaction tr(db);
    for (const QString& index : indexes)
        for (const char* state : {"inactive", "active"}) {
            TsStatement st(db, QStringLiteral("alter index %1 %2").arg(index, QLatin1String(state)));
            st.Execute(tr);
            st.Close();
        }
    tr.Commit();
}

int word(const unsigned char* b)
{
    return int(b[0]) | (int(b[1]) << 8);
}

} // namespace

bool IsLocalDatabase(const QString& database)
{
    // A server's database is named "host:path" (a drive colon "C:\..." sits at the second place).
    return database.indexOf(QLatin1Char(':')) <= 1;
}

void RepairPages(const QString& database, const TsConnectParams& params)
{
    using namespace Firebird;
    using vamo::db::fb::call;
    using vamo::db::fb::Status;
    vamo::db::fb::Xpb attach(IXpbBuilder::SPB_ATTACH);
    if (!params.user.isEmpty())
        attach.string(isc_spb_user_name, vamo::codec::toWin1252(params.user));
    if (!params.password.isEmpty())
        attach.string(isc_spb_password, vamo::codec::toWin1252(params.password));
    attach.tag(isc_spb_utf8_filename);
    IService* svc = call([&](Status& st) {
        return vamo::db::fb::provider()->attachServiceManager(&st, "service_mgr", attach.length(), attach.buffer());
    });
    struct Detach {
        IService* svc;
        ~Detach()
        {
            Status st;
            svc->detach(&st);
            if (st.getState() & IStatus::STATE_ERRORS)
                svc->release();
        }
    } detach{svc};
    // Validation of every page and record with the repairs it makes itself (the engine's "gfix -v -full"): the
    // pointer pages' notes of their data pages set as the pages are.
    vamo::db::fb::Xpb start(IXpbBuilder::SPB_START);
    start.tag(isc_action_svc_repair);
    start.string(isc_spb_dbname, vamo::db::fb::engineFileName(database));
    start.integer(isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full);
    // The action ends when the engine reports it no longer running; a failure comes back as the error of its start
    // or of a query.
    const unsigned char item = isc_info_svc_running;
    unsigned char buf[16] = {};
    try {
        call([&](Status& st) { svc->start(&st, start.length(), start.buffer()); });
        for (;;) {
            call([&](Status& st) { svc->query(&st, 0, nullptr, 1, &item, sizeof buf, buf); });
            if (buf[0] != isc_info_svc_running || (word(buf + 1) | (word(buf + 3) << 16)) == 0)
                break;
            QThread::msleep(20);
        }
    } catch (const EDatabaseError& e) {
        // The validation reports what it found (and mended) as the error of its action, in messages of its own
        // ("Summary of validation errors", the counts): then it has run through. Anything else (the database in
        // use, a user without the right) is a failure.
        const auto isValidationReport = [](long code) { return (code & ~0x3FFFL) == (isc_gfix_db_name & ~0x3FFFL); };
        if (e.gdsCodes().isEmpty() || !std::all_of(e.gdsCodes().begin(), e.gdsCodes().end(), isValidationReport))
            throw;
    }
}

QStringList BulkTargetTables()
{
    return {QStringLiteral("K_BUCH"), QStringLiteral("K_AUTOBUCH"), QStringLiteral("K_IDENTBUCH"),
            QStringLiteral("K_MENGEN")};
}

bool HasDeadTransaction(TsDatabase& db)
{
    const QVariantList row = db.SelectRow(QStringLiteral(
        "select d.MON$OLDEST_TRANSACTION, d.MON$OLDEST_ACTIVE, (select count(*) from MON$TRANSACTIONS t where "
        "t.MON$TRANSACTION_ID = d.MON$OLDEST_TRANSACTION) from MON$DATABASE d"));
    return row.value(0).toLongLong() < row.value(1).toLongLong() && row.value(2).toInt() == 0;
}

void CollectDeadVersions(TsDatabase& db, const QStringList& tables, const std::function<void(const QString&)>& log,
                         bool pagesRepaired, const std::function<void(const QString&)>& hook)
{
    if (log)
        log(QStringLiteral("Reste eines abgebrochenen Laufs werden aus der Datenbank entfernt ..."));
    for (const QString& table : tables) {
        // Indexes a removal stopped in its turn left off stay off while the rows are read and are built with the
        // others: the table ends with all of them on, whatever the run before left.
        const QStringList leftOff = db::SecondaryIndexes(db, table, false);
        db::IndexesOff off(db, table);
        if (hook)
            hook(QStringLiteral("indexes off"));
        // Reading every row removes the dead versions it meets.
        db.SelectRow(QStringLiteral("select count(*) from %1").arg(table));
        off.switchOn(kIndexWaitSeconds);
        db::SetIndexesActive(db, leftOff, true);
    }
    if (pagesRepaired)
        sweep(db);
    for (const QString& table : tables) {
        rebuild(db, indexesOf(db, table, true));
        // Every index gets statistics of the table as it is now, so that the engine weighs all of them alike (a
        // unique key left at the statistics of an empty table loses against a rebuilt index that reads every row
        // of an account and month).
        for (const QString& index : indexesOf(db, table, false))
            execute(db, QStringLiteral("set statistics index %1").arg(index));
    }
    if (log)
        log(QStringLiteral("Reste des abgebrochenen Laufs entfernt."));
}

} // namespace vamo::converter
