#pragma once
// The "closing client": fiscal year 07.2024 - 06.2025, closed until 31.12.2024 with current period 7, cost postings
// (with their cost lines) in 12.2024, 01.2025, 02.2025 and the closing period 202413 (journal numbers 101 .. 108),
// ident postings in 12.2024 and 02.2025 (journal numbers 202412 and 202502).
#include "framework/core/Errors.h"
#include "tests/client/ClientDb.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QThread>

namespace vamo::test {

inline void fillClosingClient(ClientDb& client)
{
    client.exec(QStringLiteral("insert into K_BASIS (LFDNR, ABGERECHBIS, AKTPER) values (1, ?, ?)"),
                {QDateTime(QDate(2024, 12, 31), QTime(0, 0)), 7});
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, W1, W2, W3) values ('KO1', '', '01.07.2024', "
                               "'30.06.2025', '31.12.2024')"));
    int journal = 100;
    for (int monat : {202412, 202501, 202502, 202413})
        for (int k = 0; k < 2; ++k)
            client.exec(QStringLiteral("insert into K_BUCH (JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, "
                                       "GKTNR, BETRAG, KZSH, BTRFIXVAR, BUTEXT) values (?, 'M', ?, ?, ?, 4711, "
                                       "'K200', ?, 'S', 'F', 'Test')"),
                        {++journal, QDateTime(QDate(monat / 100, qMin(monat % 100, 12), 10), QTime(0, 0)), monat,
                         QStringLiteral("K%1").arg(100 + k), 10.5 * journal});
    for (int monat : {202412, 202502})
        client.exec(QStringLiteral("insert into K_IDENTBUCH (JOURNALNR, HERKUNFT, BUCHDATUM, MONAT, IDENTNR, KTNR, "
                                   "LEISTNR, EMPFKTNR, BUCHMENGE) values (?, 'M', ?, ?, 'ID1', 'K100', 1, "
                                   "'K200', 3)"),
                    {monat, QDateTime(QDate(monat / 100, monat % 100, 1), QTime(0, 0)), monat});
}

// Why the client cannot move month keys by a year (the server functions div and mod of the library brq_udf, which
// scripts/test.sh installs); empty when it can.
inline QString missingServerFunctions(ClientDb& client)
{
    try {
        client.value(QStringLiteral("select div(7, 2) from rdb$database"));
        return {};
    } catch (const EDatabaseError& e) {
        return QStringLiteral("the server-function library brq_udf is not installed: ") + e.text();
    }
}

// The record versions removed as garbage (expunged, purged or backed out) in the whole database while a new
// connection reads the tables whole: 0 when the rows deleted by committed transactions were removed before.
inline qint64 garbageLeftForTheNextReader(const ClientDb& client, const QStringList& tables)
{
    const auto other = client.connect();
    const auto removedSoFar = [&] {
        // The monitoring tables are read as of the transaction's first look at them: one transaction each.
        TsTransaction tr(*other);
        TsStatement st(*other, QStringLiteral("select s.mon$record_expunges + s.mon$record_purges + "
                                              "s.mon$record_backouts from mon$record_stats s where s.mon$stat_group = 0"));
        st.Execute(tr);
        const qint64 n = st.Next() ? st.Value(0).toLongLong() : 0;
        st.Close();
        tr.Commit();
        return n;
    };
    // The engine's background collector finishes what earlier readers handed it first (rows of the run's own reads
    // and of other tables): the count is taken once the database's removals have stood still for a while.
    qint64 before = removedSoFar();
    for (int still = 0, rounds = 0; still < 6 && rounds < 200; ++rounds) {
        QThread::msleep(50);
        const qint64 now = removedSoFar();
        still = now == before ? still + 1 : 0;
        before = now;
    }
    {
        TsTransaction tr(*other);
        for (const QString& table : tables) {
            TsStatement count(*other, QStringLiteral("select count(*) from %1").arg(table));
            count.Execute(tr);
            count.Next();
            count.Close();
        }
        tr.Commit();
    }
    return removedSoFar() - before;
}

} // namespace vamo::test
