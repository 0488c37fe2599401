// The postings table of the journal end to end on the journal client: a new row's defaults, storing it with a
// generator number, its derived cost line and a claimed document number, the record lock, the closing period,
// closed months, two workstations numbering at once, and the window selects.
#include "framework/core/Errors.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/CallerTransaction.h"
#include "framework/table/TsTable.h"
#include "postings/journal/DocumentNumbers.h"
#include "postings/journal/JournalData.h"
#include "shell/datamodule/SqlRows.h"
#include "JournalClient.h"

#include <QElapsedTimer>
#include <QSet>
#include <latch>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

using namespace vamo::postings::journal;
using namespace vamo::test;

namespace {

class JournalTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        fillJournalClient(client);
        ws.dm.LoadClientSettings();
        BasisDefs().SetValue(QStringLiteral("Bedname"), QStringLiteral("MAI"));
        table.SetDatabase(&client.db());
        table.SetLockIdentity(journalAnna);
        data.setTab(0);
        data.reopen();
    }

    // A complete manual row on the current insert.
    void fillRow(const char* ktnr = "K100", double betrag = 100)
    {
        table.FieldByName("ktnr").SetAsString(QString::fromLatin1(ktnr));
        table.FieldByName("koartnr").SetAsFloat(4711);
        table.FieldByName("kzsh").SetAsString("S");
        table.FieldByName("betrag").SetAsFloat(betrag);
    }
    int locks() { return client.value("select count(*) from LOCKING where DATEI = 'K_BUCH'").toInt(); }

    ClientDb client;
    JournalWorkstation ws{client.db()};
    TsTable table;
    JournalData data{table, ws.dm, ws.defs};
};

TEST_F(JournalTable, NewRowIsStoredWithGeneratorNumberCostLineAndDocumentNumber)
{
    JournalMessages messages;
    table.Append();
    EXPECT_EQ(table.FieldByName("herkunft").AsString(), "M");
    EXPECT_EQ(table.FieldByName("budatum").AsDateTime().date(), QDate(2024, 3, 1));
    EXPECT_EQ(table.FieldByName("belegnr").AsString(), "42"); // provisional
    fillRow();
    table.Post();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();

    const auto rows = client.rows("select JOURNALNR, MONAT, AENDBED, BELEGNR, UEBERJRNR from K_BUCH");
    ASSERT_EQ(rows.size(), 1u);
    const int journalnr = rows[0][0].toInt();
    EXPECT_GT(journalnr, 0);
    EXPECT_EQ(journalnr, client.value("select gen_id(BRQ_VAMO_BUCH_JOURNALNR, 0) from rdb$database").toInt());
    EXPECT_EQ(rows[0][1].toInt(), 202403);
    EXPECT_EQ(rows[0][2].toString().trimmed(), "MAI");
    EXPECT_EQ(rows[0][3].toString().trimmed(), "42");
    EXPECT_EQ(rows[0][4].toInt(), 0);
    const auto lines = client.rows("select KTNR, KOSTENDEF, FIXKOST + VARKOST, MONAT from K_AUTOBUCH where JOURNALNR = ?",
                                   {journalnr});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0][0].toString().trimmed(), "K100");
    EXPECT_EQ(lines[0][1].toString().trimmed(), "IST");
    EXPECT_DOUBLE_EQ(lines[0][2].toDouble(), 100.0);
    EXPECT_EQ(client.value("select AKTBELEGNR from K_BASIS").toString().trimmed(), "42");
    EXPECT_EQ(ws.defs.GetValue("AKTBELEGNR"), "42");
    EXPECT_EQ(table.FieldByName("journalnr").AsInteger(), journalnr); // the window shows the stored row

    // The next row continues the numbers; an empty counter starts at 1.
    table.Append();
    EXPECT_EQ(table.FieldByName("belegnr").AsString(), "43");
    table.Cancel();
    client.exec("update K_BASIS set AKTBELEGNR = null");
    ws.defs.SetValue("AKTBELEGNR", QString());
    table.Append();
    fillRow();
    table.Post();
    EXPECT_EQ(client.value("select AKTBELEGNR from K_BASIS").toString().trimmed(), "1");
}

TEST_F(JournalTable, RowCheckStopsTheStoreSilentlyAndLeavesTheRowInInsert)
{
    JournalMessages messages;
    table.Append();
    table.FieldByName("herkunft").SetAsString("MU");
    fillRow();
    EXPECT_THROW(table.Post(), EAbort);
    EXPECT_EQ(table.State(), dsInsert);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_FALSE(data.validateRow(true));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts()[0], "Die Buchungszeile enthält Fehler:\r\n-Bei Statistik und Umbuchungen bitte "
                                   "Gegen-Kostenstelle oder Kostenträger angeben.\r\nDatensatz wird nicht gespeichert.");
    EXPECT_EQ(client.value("select count(*) from K_BUCH").toInt(), 0);
    EXPECT_EQ(client.value("select AKTBELEGNR from K_BASIS").toString().trimmed(), "41");
}

TEST_F(JournalTable, EditingLocksTheRowForTheOtherWorkstation)
{
    JournalMessages messages;
    table.Append();
    fillRow();
    table.Post();

    table.Edit();
    EXPECT_EQ(locks(), 1);
    auto other = client.connect();
    JournalWorkstation ws2(*other, QStringLiteral("BER"));
    TsTable table2;
    table2.SetDatabase(other.get());
    table2.SetLockIdentity(journalBernd);
    JournalData data2(table2, ws2.dm, ws2.defs);
    data2.setTab(0);
    data2.reopen();
    EXPECT_THROW(table2.Edit(), EAbort);
    EXPECT_EQ(table2.State(), dsBrowse);
    EXPECT_EQ(messages.texts().size(), 1); // the lock message of the table class

    table.FieldByName("betrag").SetAsFloat(250);
    table.Post();
    EXPECT_EQ(locks(), 0);
    table.Edit();
    table.Cancel();
    EXPECT_EQ(locks(), 0);
    table2.Refresh();
    table2.Edit();
    EXPECT_EQ(locks(), 1);
    table2.Cancel();
    EXPECT_EQ(client.value("select sum(FIXKOST + VARKOST) from K_AUTOBUCH").toDouble(), 250.0);
}

TEST_F(JournalTable, ClosingPeriodAndClosedMonths)
{
    JournalMessages messages({mrNo});
    // A manual row in a closed month is refused at store while the current period is not 13.
    table.Append();
    fillRow();
    table.FieldByName("budatum").SetAsDateTime(QDate(2024, 2, 10).startOfDay());
    EXPECT_THROW(table.Post(), EAbort);
    EXPECT_EQ(table.State(), dsInsert);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith("Wenn Sie in den Abgeschlossenen Zeitraum buchen wollen"));
    // Yes switches to period 13 (K_BASIS first) and the row lands in the closing period.
    messages.answer({mrYes});
    table.Post();
    EXPECT_EQ(client.value("select AKTPER from K_BASIS").toInt(), 13);
    EXPECT_EQ(ws.defs.GetValue("AKTPER"), "13");
    EXPECT_EQ(client.value("select MONAT from K_BUCH").toInt(), 202413);

    // Period 13: any date of the year is stored in the closing period.
    table.Append();
    fillRow();
    table.FieldByName("budatum").SetAsDateTime(QDate(2024, 5, 17).startOfDay());
    table.Post();
    EXPECT_EQ(client.value("select count(*) from K_BUCH where MONAT = 202413").toInt(), 2);

    // Deleting a row of a closed month goes ahead without the question: it never switches the current period.
    data.setCurrentPeriod(3);
    data.reopen();
    table.First();
    const qsizetype asked = messages.texts().size();
    messages.answer({mrYes});
    table.Delete();
    EXPECT_EQ(messages.texts().size(), asked);
    EXPECT_EQ(client.value("select count(*) from K_BUCH").toInt(), 1);
    EXPECT_EQ(client.value("select AKTPER from K_BASIS").toInt(), 3);
    EXPECT_EQ(ws.defs.GetValue("AKTPER"), "3");
}

TEST_F(JournalTable, ReadOnlyTabsRefuseChanges)
{
    client.exec("insert into K_BUCH (UEBERJRNR, JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, KZSH, BETRAG, IMPORTNR) "
                "values (0, 0, 'IA', '15.05.2024', 202405, 'K100', 4711, 'S', 10, 0)");
    data.setTab(2);
    data.reopen();
    ASSERT_FALSE(table.IsEmpty());
    EXPECT_ANY_THROW(table.Edit());
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(locks(), 0);
    const auto flags = data.tabFlags();
    EXPECT_EQ(std::vector<bool>(flags.begin(), flags.end()), (std::vector<bool>{false, false, true, false, false, false, false}));
}

TEST_F(JournalTable, TwoWorkstationsNumberDocumentsAtOnce)
{
    constexpr int kRows = 15;
    std::latch start(2);
    std::vector<QStringList> numbers(2);
    std::vector<std::string> errors(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            try {
                auto db = client.connect();
                JournalWorkstation w(*db, t == 0 ? QStringLiteral("ANNA") : QStringLiteral("BER"));
                TsTable tab;
                tab.SetDatabase(db.get());
                tab.SetLockIdentity(t == 0 ? journalAnna : journalBernd);
                JournalData d(tab, w.dm, w.defs);
                d.setTab(0);
                d.reopen();
                start.arrive_and_wait();
                for (int i = 0; i < kRows; ++i) {
                    tab.Append();
                    tab.FieldByName("ktnr").SetAsString("K100");
                    tab.FieldByName("koartnr").SetAsFloat(4711);
                    tab.FieldByName("kzsh").SetAsString("S");
                    tab.FieldByName("betrag").SetAsFloat(1 + i);
                    tab.Post();
                    numbers[size_t(t)] << d.lastDocumentNumber();
                }
            } catch (const std::exception& e) {
                errors[size_t(t)] = e.what();
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(errors[0], "");
    EXPECT_EQ(errors[1], "");
    QSet<QString> stored;
    for (const auto& row : client.rows("select BELEGNR from K_BUCH"))
        stored.insert(row[0].toString().trimmed());
    EXPECT_EQ(stored.size(), 2 * kRows); // no number twice
    EXPECT_EQ(client.value("select AKTBELEGNR from K_BASIS").toString().trimmed(), QString::number(41 + 2 * kRows));
    for (const QStringList& list : numbers)
        for (const QString& n : list)
            EXPECT_TRUE(stored.contains(n)) << n.toStdString();
}

// Another workstation's store holds K_BASIS while it runs: the claim waits for its end and takes the number after
// the one it committed, or the same one when it rolled back.
TEST_F(JournalTable, AClaimWaitsForTheStoreOfAnotherConnection)
{
    JournalMessages messages;
    auto other = client.connect();
    QStringList numbers;
    for (const bool commit : {true, false}) {
        vamo::table::CallerTransaction holder(*other);
        const QString taken = commit ? QStringLiteral("42") : QStringLiteral("44");
        vamo::datamodule::execIn(holder.transaction(), "update K_BASIS set AKTBELEGNR = :N", {{"N", taken}});
        std::string error;
        qint64 waited = 0;
        std::thread store([&] {
            try {
                QElapsedTimer clock;
                clock.start();
                table.Append();
                fillRow();
                table.Post();
                waited = clock.elapsed();
            } catch (const std::exception& e) {
                error = e.what();
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        if (commit)
            holder.Commit();
        else
            holder.Rollback();
        store.join();
        EXPECT_EQ(error, "");
        EXPECT_GE(waited, 300);
        EXPECT_EQ(table.State(), dsBrowse);
        numbers << data.lastDocumentNumber();
    }
    EXPECT_EQ(numbers, (QStringList{"43", "44"}));
    EXPECT_EQ(client.value("select count(*) from K_BUCH where BELEGNR in ('43', '44')").toInt(), 2);
    EXPECT_EQ(client.value("select AKTBELEGNR from K_BASIS").toString().trimmed(), "44");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
}

// Eight workstations claim a number at once while another store holds K_BASIS; each store takes a moment after its
// claim before it commits. Every claim waits for the stores before it, however many there are, and takes the number
// after the last one committed: 43..50, each once, in the order the stores committed.
TEST_F(JournalTable, ClaimsAtOnceWaitForEveryStoreBeforeThem)
{
    constexpr int kClaims = 8;
    auto holding = client.connect();
    vamo::table::CallerTransaction holder(*holding);
    vamo::datamodule::execIn(holder.transaction(), "update K_BASIS set AKTBELEGNR = '42'");
    std::latch ready(kClaims + 1);
    std::mutex order;
    QStringList committed;
    std::vector<std::string> errors(kClaims);
    std::vector<std::thread> stores;
    for (int i = 0; i < kClaims; ++i)
        stores.emplace_back([&, i] {
            try {
                auto db = client.connect();
                vamo::table::CallerTransaction store(*db, documentNumberStoreOptions());
                ready.arrive_and_wait();
                const QString number = claimDocumentNumber(store.transaction());
                std::this_thread::sleep_for(std::chrono::milliseconds(150)); // the rest of the store
                const std::lock_guard lock(order);
                store.Commit();
                committed << number;
            } catch (const std::exception& e) {
                errors[size_t(i)] = e.what();
            }
        });
    ready.arrive_and_wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // every claim waits for the holder
    holder.Commit();
    for (auto& store : stores)
        store.join();
    for (const std::string& error : errors)
        EXPECT_EQ(error, "");
    EXPECT_EQ(committed, (QStringList{"43", "44", "45", "46", "47", "48", "49", "50"}));
    EXPECT_EQ(client.value("select AKTBELEGNR from K_BASIS").toString().trimmed(), "50");
}

// A store whose claim meets a row another program keeps holding waits for it as long as its transaction waits for a
// lock, then refuses with the message; once the row is free the claim takes the number after the holder's.
TEST_F(JournalTable, AClaimIsRefusedOnlyWhenTheRowStaysHeldForTheWholeWait)
{
    auto other = client.connect();
    vamo::table::CallerTransaction holder(*other);
    vamo::datamodule::execIn(holder.transaction(), "update K_BASIS set AKTBELEGNR = '42'");
    TsTransactionOptions options = documentNumberStoreOptions();
    options.lockTimeout = 1;
    vamo::table::CallerTransaction mine(client.db(), options);
    QElapsedTimer clock;
    clock.start();
    QString text;
    try {
        claimDocumentNumber(mine.transaction());
    } catch (const EVamo& e) {
        text = e.text();
    }
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_TRUE(text.contains("Keine Belegnummer frei")) << text.toStdString();
    holder.Commit();
    EXPECT_EQ(claimDocumentNumber(mine.transaction()), "43");
}

// A transaction that does not wait gives up at once, with a message, instead of spinning.
TEST_F(JournalTable, AClaimThatCannotHaveTheRowGivesUpAtOnce)
{
    auto other = client.connect();
    vamo::table::CallerTransaction holder(*other);
    vamo::datamodule::execIn(holder.transaction(), "update K_BASIS set AKTBELEGNR = '42'");
    vamo::table::CallerTransaction mine(client.db()); // does not wait for locks
    QElapsedTimer clock;
    clock.start();
    QString text;
    try {
        claimDocumentNumber(mine.transaction());
    } catch (const EVamo& e) {
        text = e.text();
    }
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(text.contains("Keine Belegnummer frei")) << text.toStdString();
    holder.Rollback();
    EXPECT_EQ(claimDocumentNumber(mine.transaction()), "42");
}

TEST_F(JournalTable, WindowSelectsUseTheIndexAndKeepFewWindows)
{
    client.db().ExecuteImmediate(
        "execute block as declare i integer = 0; begin while (i < 5000) do begin "
        "insert into K_BUCH (UEBERJRNR, JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, KZSH, BETRAG) "
        "values (0, 0, 'M', '15.05.2024', 202405, 'K100', 4711, 'S', 1); i = i + 1; end end",
        false);
    data.reopen(); // at the last row
    int most = table.RecordCount();
    QStringList selects{table.LastSelect()};
    for (int i = 0; i < 100; ++i) {
        table.MoveBy(-25);
        most = std::max(most, table.RecordCount());
        if (!selects.contains(table.LastSelect()))
            selects << table.LastSelect();
    }
    EXPECT_LE(most, 3 * 60);
    EXPECT_EQ(table.FieldByName("journalnr").AsInteger(),
              client.value("select max(JOURNALNR) from K_BUCH").toInt() - 2500);
    for (const QString& sql : selects) {
        TsStatement st(client.db(), sql);
        EXPECT_FALSE(st.Plan().contains("SORT")) << st.Plan().toStdString() << "\n" << sql.toStdString();
    }
}

// Another program closes a month after this one opened the client: the store asks the database, not the closing
// date of the logon. The other program's closing is its two statements on a connection of its own.
TEST_F(JournalTable, AMonthClosedByAnotherProgramAfterLogonAsksAtStore)
{
    ASSERT_EQ(ws.defs.GetDate("AbgerechBis"), QDate(2024, 2, 29));
    {
        auto other = client.connect();
        TsTransaction tr(*other, TsTransactionOptions::readCommittedWrite());
        vamo::datamodule::execIn(tr, "update k_basis set AbgerechBis = :AbgerechBis",
                                 {{"AbgerechBis", QDate(2024, 3, 31).startOfDay()}});
        vamo::datamodule::execIn(tr, "update k_basis set AKTPER = 4");
        tr.Commit();
    }
    JournalMessages messages({mrNo});
    table.Append();
    fillRow();
    table.FieldByName("budatum").SetAsDateTime(QDate(2024, 3, 15).startOfDay());
    EXPECT_THROW(table.Post(), EAbort);
    EXPECT_EQ(table.State(), dsInsert);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith("Wenn Sie in den Abgeschlossenen Zeitraum buchen wollen"));
    EXPECT_EQ(client.value("select count(*) from K_BUCH").toInt(), 0);
    // The setting follows the database.
    EXPECT_EQ(ws.defs.GetDate("AbgerechBis"), QDate(2024, 3, 31));

    // A date after the new closing date is stored in its month without a question.
    table.FieldByName("budatum").SetAsDateTime(QDate(2024, 4, 2).startOfDay());
    table.Post();
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(client.value("select MONAT from K_BUCH").toInt(), 202404);
}

} // namespace
