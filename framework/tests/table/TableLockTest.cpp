// Two operators on two attachments: record locks while editing, numbered inserts from the number range, the
// lookup protocol of the key edits, and races of two threads with attachments of their own.
#include "TableWriteSupport.h"

#include "framework/core/Helpers.h"
#include "framework/table/CallerTransaction.h"

#include <QSet>
#include <mutex>
#include <latch>
#include <thread>

using namespace vamo::test;

namespace {

class TableLocks : public KstDatabase {
protected:
    void SetUp() override
    {
        KstDatabase::SetUp();
        openKst(a, t.db(), anna);
        openKst(b, other, bernd);
    }
    int locks() { return count(QStringLiteral("select count(*) from LOCKING")); }
    void numberRange(const char* w1, const char* w2, const char* w3, const char* w4 = "1")
    {
        other.ExecuteImmediate(QStringLiteral("delete from BRQDEF where SATZART = 'TI'"));
        other.SelectRow(QStringLiteral("insert into BRQDEF (SATZART, IND1, F2, W1, W2, W3, W4) "
                                       "values ('TI', 'KST', 'KSTNR', :W1, :W2, :W3, :W4)"),
                        {{"W1", w1}, {"W2", w2}, {"W3", w3}, {"W4", w4}});
    }
    QString lastDrawn() { return other.SelectRow(QStringLiteral("select W3 from BRQDEF where SATZART = 'TI'")).value(0).toString().trimmed(); }
    TsTable a; // ANNA on PC1
    TsTable b; // BERND on PC2
};

TEST_F(TableLocks, ARowEditedByOneOperatorIsRefusedToTheOther)
{
    ScriptedAnswers messages;
    ASSERT_TRUE(a.Locate(QStringLiteral("KSTNR"), 100));
    a.Edit();
    EXPECT_EQ(a.LockReference(), "100");
    EXPECT_EQ(locks(), 1);

    ASSERT_TRUE(b.Locate(QStringLiteral("KSTNR"), 100));
    EXPECT_THROW(b.Edit(), EAbort); // refused silently after the message
    EXPECT_EQ(b.State(), dsBrowse);
    ASSERT_EQ(messages.shown().size(), 1u);
    const MessageRequest m = messages.shown()[0];
    EXPECT_EQ(m.key, "STABLE_2734");
    EXPECT_TRUE(m.text.contains("ANNA_VAMO")) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains("PC1")) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(vamo::table::lockTimeText(anna.startDatum))) << m.text.toStdString();
    EXPECT_TRUE(b.LockReference().isEmpty());

    // Another row is free; cancelling releases the lock, and the other operator gets the row.
    ASSERT_TRUE(b.Locate(QStringLiteral("KSTNR"), 110));
    b.Edit();
    b.Cancel();
    a.Cancel();
    EXPECT_EQ(locks(), 0);
    ASSERT_TRUE(b.Locate(QStringLiteral("KSTNR"), 100));
    b.Edit();
    b.FieldByName("BEZEICH1").SetAsString(QStringLiteral("von Bernd"));
    b.Post();
    EXPECT_EQ(locks(), 0); // the post released it
    EXPECT_EQ(kst(100, "BEZEICH1").value(0).toString(), "von Bernd");
    // Editing again locks again.
    a.Refresh();
    a.Edit();
    EXPECT_EQ(locks(), 1);
    a.Cancel();
    EXPECT_EQ(messages.shown().size(), 1u);
}

TEST_F(TableLocks, LockingOffTakesNoLockAndNoPermissionEndsTheProgram)
{
    ScriptedAnswers messages;
    a.Locking = false;
    a.Edit();
    EXPECT_EQ(locks(), 0);
    a.Cancel();

    int ended = 0;
    b.SetLockIdentity(vamo::table::LockIdentity{}); // no operator: the procedure refuses
    b.OnEndProgram = [&] { ++ended; };
    EXPECT_THROW(b.Edit(), EAbort);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(messages.keys(), QStringList{QStringLiteral("STABLE_2738")});
}

TEST_F(TableLocks, NumberRangeWrapsAndStepsOverTakenNumbers)
{
    a.ShowMessages = false;
    a.Defaultfields = QStringLiteral("ANLBED=ANNA\r\nANLDATUM=\"NOW\"\r\nohne Gleichheitszeichen");
    numberRange("1000", "1999", "1999");
    QString number;
    ASSERT_TRUE(a.InsertWithNumber(QStringLiteral("KSTNR"), number, true));
    EXPECT_EQ(number, "1001"); // the successor of W1, not W1
    EXPECT_EQ(lastDrawn(), "1001");
    const QVariantList row = kst(1001, "ANLBED, ANLDATUM");
    EXPECT_EQ(row.value(0).toString(), "ANNA");
    EXPECT_FALSE(row.value(1).isNull());

    numberRange("1000", "1999", "1005");
    other.ExecuteImmediate(QStringLiteral("insert into KST (KSTNR) values (1006)"));
    number.clear();
    ASSERT_TRUE(a.InsertWithNumber(QStringLiteral("KSTNR"), number, true));
    EXPECT_EQ(number, "1007");
    EXPECT_EQ(lastDrawn(), "1007");

    // A given number: inside the range, outside it with range check, and already taken.
    number = QStringLiteral("1500");
    EXPECT_TRUE(a.InsertWithNumber(QStringLiteral("KSTNR"), number, true));
    number = QStringLiteral("2500");
    EXPECT_THROW(a.InsertWithNumber(QStringLiteral("KSTNR"), number, true), EVamo);
    number = QStringLiteral("1500");
    EXPECT_FALSE(a.InsertWithNumber(QStringLiteral("KSTNR"), number, false));
    EXPECT_EQ(lastDrawn(), "1007"); // given numbers leave the range alone
    EXPECT_THROW(a.InsertWithNumber(QStringLiteral("SUCHNAME"), number = QString(), true), EVamo); // not F2
    EXPECT_FALSE(a.InsertWithNumber(QStringLiteral("KSTNR;SUCHNAME"), number, true));
}

// With a caller's transaction attached the numbered insert and the drawn number belong to the caller's save: a
// rollback leaves neither the row nor the number, a taken number is still stepped over, and a refused given number
// leaves the caller's earlier work alone.
TEST_F(TableLocks, NumberedInsertRunsInTheCallersTransaction)
{
    a.ShowMessages = false;
    numberRange("1000", "1999", "1005");
    other.ExecuteImmediate(QStringLiteral("insert into KST (KSTNR) values (1006)"));
    {
        vamo::table::CallerTransaction caller(t.db());
        a.SetCallerTransaction(&caller);
        QString number;
        ASSERT_TRUE(a.InsertWithNumber(QStringLiteral("KSTNR"), number, true));
        EXPECT_EQ(number, "1007");
        EXPECT_EQ(lastDrawn(), "1005"); // not committed yet
        EXPECT_EQ(count(QStringLiteral("select count(*) from KST where KSTNR = 1007")), 0);
        caller.Rollback();
        a.SetCallerTransaction(nullptr);
    }
    EXPECT_EQ(lastDrawn(), "1005");
    EXPECT_EQ(count(QStringLiteral("select count(*) from KST where KSTNR = 1007")), 0);

    vamo::table::CallerTransaction caller(t.db());
    a.SetCallerTransaction(&caller);
    QString number;
    ASSERT_TRUE(a.InsertWithNumber(QStringLiteral("KSTNR"), number, true));
    EXPECT_EQ(number, "1007");
    number = QStringLiteral("1006"); // given and taken
    EXPECT_FALSE(a.InsertWithNumber(QStringLiteral("KSTNR"), number, false));
    caller.Commit();
    a.SetCallerTransaction(nullptr);
    EXPECT_EQ(lastDrawn(), "1007");
    EXPECT_EQ(count(QStringLiteral("select count(*) from KST where KSTNR = 1007")), 1);
}

TEST_F(TableLocks, InsertingNotAllowedOrNotWanted)
{
    ScriptedAnswers messages({mrNo});
    numberRange("1000", "1999", "1000");
    QString number;
    int before = 0;
    a.BeforeInsert = [&](TDataSet&) { ++before; };
    EXPECT_FALSE(a.InsertWithNumber(QStringLiteral("KSTNR"), number, true)); // the question answered No
    a.InsertOption = false;
    EXPECT_FALSE(a.InsertWithNumber(QStringLiteral("KSTNR"), number, true));
    EXPECT_EQ(messages.keys(), (QStringList{QStringLiteral("STABLE_2537"), QStringLiteral("STABLE_2533")}));
    EXPECT_EQ(messages.shown()[1].caption, "Warnung");
    EXPECT_EQ(before, 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KST")), 30);
}

TEST_F(TableLocks, LookupProtocolOfTheKeyEdits)
{
    ScriptedAnswers messages;
    ASSERT_TRUE(a.Locate(QStringLiteral("KSTNR"), 120));
    // The current row's key answers at once, without asking the database (which no longer has it).
    other.ExecuteImmediate(QStringLiteral("delete from KST where KSTNR = 120"));
    EXPECT_TRUE(a.Lookup(QStringLiteral("KSTNR"), QStringLiteral("120"), QStringLiteral("zqFindkey")).toBool());

    EXPECT_TRUE(a.Lookup(QString(), QStringLiteral("250"), QStringLiteral("zqfindKEY")).toBool());
    EXPECT_EQ(a.FieldByName("KSTNR").AsInteger(), 250);
    EXPECT_EQ(a.State(), dsBrowse);
    EXPECT_FALSE(a.Lookup(QString(), QStringLiteral("251"), QStringLiteral("zqFindkey")).toBool());
    // Any other keyword asks for existence only.
    EXPECT_TRUE(a.Lookup(QStringLiteral("KSTNR"), 300, QStringLiteral("SUCHNAME;BEZEICH1")).toBool());
    EXPECT_FALSE(a.Lookup(QStringLiteral("KSTNR"), 301, QStringLiteral("SUCHNAME")).toBool());
    EXPECT_EQ(a.FieldByName("KSTNR").AsInteger(), 250);

    // zqFindEdit: an existing key is edited, a new one is created with that number and edited.
    EXPECT_TRUE(a.Lookup(QStringLiteral("KSTNR"), QStringLiteral("260"), QStringLiteral("zqFindEdit")).toBool());
    EXPECT_EQ(a.State(), dsEdit);
    EXPECT_EQ(a.FieldByName("KSTNR").AsInteger(), 260);
    a.Cancel();
    EXPECT_TRUE(a.Lookup(QStringLiteral("KSTNR"), QStringLiteral("555"), QStringLiteral("zqFindEdit")).toBool());
    EXPECT_EQ(a.State(), dsEdit);
    EXPECT_EQ(a.FieldByName("KSTNR").AsInteger(), 555);
    a.Cancel();
    EXPECT_EQ(count(QStringLiteral("select count(*) from KST where KSTNR = 555")), 1);

    // An empty key draws the next number (the navigation bar's insert), located but not edited.
    numberRange("2000", "2999", "2041");
    EXPECT_TRUE(a.Lookup(QStringLiteral("KSTNR"), QString(), QStringLiteral("zqFindEdit")).toBool());
    EXPECT_EQ(a.LastNumber(), "2042");
    EXPECT_EQ(a.FieldByName("KSTNR").AsInteger(), 2042);
    EXPECT_EQ(a.State(), dsBrowse);
    // A key of two fields cannot be numbered.
    EXPECT_FALSE(a.Lookup(QStringLiteral("KSTNR;SUCHNAME"), QVariantList{QString(), QString()},
                          QStringLiteral("zqFindEdit")).toBool());

    // zqSQL runs the statement with the named values.
    const QVariant row = a.Lookup(QStringLiteral("Select BEZEICH1 from KST where KSTNR = :NR"),
                                  QVariantList{QStringLiteral("NR"), 300}, QStringLiteral("zqSQL"));
    EXPECT_EQ(sVarValue(row.toList(), QStringLiteral("BEZEICH1")), "Stelle 300");

    TsTable noKey;
    noKey.SetDatabase(&t.db());
    noKey.SetSQL(QStringLiteral("select KSTNR from KST union select KSTNR from KST"));
    noKey.Open();
    EXPECT_FALSE(noKey.Lookup(QStringLiteral("KSTNR"), 100, QStringLiteral("zqFindkey")).toBool());
    EXPECT_TRUE(messages.keys().contains(QStringLiteral("STABLE_2144")));
}

// Two operators in two threads, each with an attachment and a table of its own, started together.
template <class Body>
void race(const QString& path, Body body)
{
    std::latch start(2), end(2);
    std::exception_ptr failure[2];
    auto run = [&](int i) {
        bool started = false, ended = false;
        try {
            TsDatabase db;
            db.Open(path, embeddedParams());
            TsTable table;
            table.SetDatabase(&db);
            table.SetLockIdentity(i == 0 ? anna : bernd);
            table.ShowMessages = false;
            table.SetSQL(QStringLiteral("select * from KST order by KSTNR"));
            table.Open();
            started = true;
            start.arrive_and_wait();
            body(i, table);
            // Both are done before either table goes (and releases what it holds).
            ended = true;
            end.arrive_and_wait();
        } catch (...) {
            failure[i] = std::current_exception();
            if (!started)
                start.count_down();
            if (!ended)
                end.count_down();
        }
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();
    for (auto& f : failure)
        if (f)
            std::rethrow_exception(f);
}

TEST_F(TableLocks, TwoOperatorsDrawingAtOnceGetDistinctNumbers)
{
    numberRange("5000", "5999", "5000");
    constexpr int perOperator = 15;
    std::vector<QString> drawn[2];
    race(t.path(), [&](int i, TsTable& table) {
        for (int n = 0; n < perOperator; ++n) {
            QString number;
            if (table.InsertWithNumber(QStringLiteral("KSTNR"), number, true))
                drawn[i].push_back(number);
        }
    });
    QSet<QString> all;
    for (auto& d : drawn)
        for (const QString& n : d)
            all.insert(n);
    EXPECT_EQ(drawn[0].size() + drawn[1].size(), size_t(2 * perOperator));
    EXPECT_EQ(all.size(), 2 * perOperator);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KST where KSTNR between 5001 and 5999")), 2 * perOperator);
}

TEST_F(TableLocks, TwoOperatorsEditingOneRowAtOnceOnlyOneGetsIt)
{
    ScriptedAnswers messages;
    for (int nr : {300, 310, 320}) {
        int editing = 0;
        std::mutex m;
        race(t.path(), [&](int, TsTable& table) {
            ASSERT_TRUE(table.Locate(QStringLiteral("KSTNR"), nr));
            try {
                table.Edit();
            } catch (const EAbort&) {
                return;
            }
            std::lock_guard lock(m);
            ++editing;
        });
        EXPECT_EQ(editing, 1) << nr;
        other.ExecuteImmediate(QStringLiteral("delete from LOCKING"));
    }
    EXPECT_EQ(messages.keys().size(), 3);
}

} // namespace
