#include "framework/db/SecondaryIndexes.h"

#include "framework/core/Codec.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/FbClient.h"
#include "framework/db/TsDatabase.h"

#include <QElapsedTimer>
#include <QMap>
#include <QRegularExpression>
#include <QThread>

namespace vamo::db {

namespace {

// Dialect 1 knows no quoted names: only a plain name goes into a statement or a parameter block.
const QString& plainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!plain.match(name).hasMatch())
        throw EDatabaseError(QStringLiteral("Ungültiger Indexname: %1").arg(name));
    return name;
}

constexpr long objectInUse = 335544453; // object ... is in use

// The inactive secondary indexes by table.
QMap<QString, QStringList> indexesOffByTable(TsDatabase& db)
{
    QMap<QString, QStringList> byTable;
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, QStringLiteral(
        "select trim(i.rdb$relation_name), trim(i.rdb$index_name) from rdb$indices i "
        "where coalesce(i.rdb$index_inactive, 0) = 1 "
        "and coalesce(i.rdb$unique_flag, 0) = 0 and coalesce(i.rdb$system_flag, 0) = 0 "
        "and not exists (select 1 from rdb$relation_constraints c where c.rdb$index_name = i.rdb$index_name) "
        "order by 1, 2"),
        false);
    st.Execute(tr);
    while (st.Next())
        byTable[st.Value(0).toString().trimmed()] << st.Value(1).toString().trimmed();
    st.Close();
    tr.Commit();
    return byTable;
}

} // namespace

QStringList SecondaryIndexes(TsDatabase& db, const QString& table, bool active)
{
    QStringList names;
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, QStringLiteral(
        "select trim(i.rdb$index_name) from rdb$indices i where coalesce(i.rdb$index_inactive, 0) = ? "
        "and coalesce(i.rdb$unique_flag, 0) = 0 and coalesce(i.rdb$system_flag, 0) = 0 "
        "and not exists (select 1 from rdb$relation_constraints c where c.rdb$index_name = i.rdb$index_name)%1 "
        "order by 1").arg(table.isEmpty() ? QString() : QStringLiteral(" and i.rdb$relation_name = ?")),
        false);
    st.SetParam(0, active ? 0 : 1);
    if (!table.isEmpty())
        st.SetParam(1, table.toUpper());
    st.Execute(tr);
    while (st.Next())
        names << st.Value(0).toString().trimmed();
    st.Close();
    tr.Commit();
    return names;
}

void SetIndexesActive(TsDatabase& db, const QStringList& names, bool active)
{
    if (names.isEmpty())
        return;
    TsTransaction tr(db, TsTransactionOptions::readCommittedNoWait());
    for (const QString& name : names) {
        TsStatement st(db, QStringLiteral("alter index %1 %2").arg(plainName(name), active ? u"active" : u"inactive"),
                       false);
        st.Execute(tr);
    }
    tr.Commit();
}

bool IsTableInUse(const std::exception& e)
{
    const auto* error = dynamic_cast<const EDatabaseError*>(&e);
    if (!error)
        return false;
    // The table is in use, or another connection's transaction holds or has just changed a catalogue row the
    // switch writes (an operator's logon trying to build the same indexes): each ends with that transaction.
    for (const long code : {objectInUse, gds::lockConflict, gds::updateConflict, gds::lockTimeout, gds::lockWaitTimeout,
                            gds::readConflict})
        if (error->hasGdsCode(code))
            return true;
    return false;
}

// A transaction of the step's connection that reserves the table for shared writing, as the engine does for every
// transaction that changes a row of it: the engine builds none of its indexes for another connection meanwhile.
struct IndexesOff::Reservation {
    Reservation(TsDatabase& db, const QString& table)
    {
        fb::Xpb tpb(Firebird::IXpbBuilder::TPB);
        tpb.tag(isc_tpb_read_committed).tag(isc_tpb_rec_version).tag(isc_tpb_nowait).tag(isc_tpb_write);
        tpb.string(isc_tpb_lock_write, codec::toWin1252(plainName(table).toUpper())).tag(isc_tpb_shared);
        handle = fb::call([&](fb::Status& st) { return db.attachment()->startTransaction(&st, tpb.length(), tpb.buffer()); });
    }
    ~Reservation()
    {
        try {
            fb::call([&](fb::Status& st) { handle->rollback(&st); });
        } catch (const std::exception&) {
            handle->release(); // the connection is gone: the engine has ended the transaction with it
        }
    }
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    Firebird::ITransaction* handle = nullptr;
};

IndexesOff::IndexesOff(TsDatabase& db, const QString& table) : db_(db), table_(table.toUpper())
{
    try {
        reservation_ = std::make_unique<Reservation>(db_, table_);
        const QStringList names = SecondaryIndexes(db_, table_, true);
        SetIndexesActive(db_, names, false);
        names_ = names;
    } catch (const std::exception&) {
        // The engine keeps them on: the step reads with them.
        reservation_.reset();
    }
}

IndexesOff::~IndexesOff() = default;

void IndexesOff::switchOn(int waitSeconds)
{
    // The engine builds an index only when no other transaction has the table reserved, the step's own included.
    reservation_.reset();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Only those still off: an operator opening the client since the reservation ended may have built them.
        QStringList off = SecondaryIndexes(db_, table_, false);
        off.removeIf([&](const QString& name) { return !names_.contains(name); });
        try {
            SetIndexesActive(db_, off, true);
            return;
        } catch (const std::exception& e) {
            if (!IsTableInUse(e) || waited.elapsed() >= qint64(waitSeconds) * 1000)
                throw;
        }
        QThread::msleep(100);
    }
}

QStringList ActivateIndexesLeftOff(TsDatabase& db)
{
    QStringList built;
    const QMap<QString, QStringList> off = indexesOffByTable(db);
    for (auto it = off.cbegin(); it != off.cend(); ++it) {
        try {
            SetIndexesActive(db, it.value(), true);
            built << it.value();
        } catch (const std::exception& e) {
            // A running step holds them off, or another connection changes the table right now.
            if (!IsTableInUse(e))
                throw;
        }
    }
    return built;
}

} // namespace vamo::db
