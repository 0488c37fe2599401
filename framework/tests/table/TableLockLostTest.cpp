// A save whose record lock was lost on the way: another window of the same operator (on an attachment of its own)
// saved the row and released the lock, or the operator's locks were removed and another operator saved the row.
// The late save is refused with a word, the row read again as stored.
#include "TableWriteSupport.h"

using namespace vamo::test;

namespace {

class LostLocks : public KstDatabase {
protected:
    void SetUp() override
    {
        KstDatabase::SetUp();
        openKst(a, t.db(), vamo::test::anna);
    }
    int locks() { return count(QStringLiteral("select count(*) from LOCKING")); }
    TsTable a; // ANNA's first window
};

TEST_F(LostLocks, ASaveWhoseLockWasLostIsRefusedAndTheRowReadAgain)
{
    struct Case {
        const char* name;
        vamo::table::LockIdentity other; // who saves the row meanwhile, on the second attachment
        bool removeLocks;                // the first window's locks are removed before
    };
    const Case cases[] = {
        {"another window of the same operator", vamo::test::anna, false},
        {"another operator after the locks were removed", vamo::test::bernd, true},
    };
    int row = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAnswers messages;
        ASSERT_TRUE(a.Locate(QStringLiteral("KSTNR"), row));
        a.Edit();
        a.FieldByName("BEZEICH1").SetAsString(QStringLiteral("erstes Fenster"));
        if (c.removeLocks)
            vamo::table::deleteOperatorLocks(other, vamo::test::anna.bedProg);
        {
            TsTable second;
            openKst(second, other, c.other);
            ASSERT_TRUE(second.Locate(QStringLiteral("KSTNR"), row));
            second.Edit();
            second.FieldByName("BEZEICH1").SetAsString(QStringLiteral("zweites Fenster"));
            second.Post();
        }
        EXPECT_EQ(locks(), 0);
        EXPECT_THROW(a.Post(), EAbort);
        EXPECT_EQ(kst(row, "BEZEICH1").value(0).toString(), "zweites Fenster");
        EXPECT_EQ(a.State(), dsBrowse);
        EXPECT_EQ(a.FieldByName("KSTNR").AsInteger(), row);
        EXPECT_EQ(a.FieldByName("BEZEICH1").AsString(), "zweites Fenster"); // read again
        ASSERT_EQ(messages.keys(), QStringList{QStringLiteral("STABLE_2779")}); // said once, not again on the unlock
        const QString said = messages.shown()[0].text;
        EXPECT_TRUE(said.startsWith(QStringLiteral("Satzsperre nicht mehr vorhanden"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("nicht gespeichert")) && said.contains(QStringLiteral("neu gelesen")))
            << said.toStdString();
        EXPECT_EQ(locks(), 0);

        // Edited again, the row is locked again and saved.
        a.Edit();
        EXPECT_EQ(locks(), 1);
        a.FieldByName("BEZEICH1").SetAsString(QStringLiteral("erstes Fenster"));
        a.Post();
        EXPECT_EQ(kst(row, "BEZEICH1").value(0).toString(), "erstes Fenster");
        EXPECT_EQ(locks(), 0);
        EXPECT_EQ(messages.shown().size(), 1u);
        row += 10;
    }
}

// A save under a lock still held goes through, and a table without locks is not asked about any.
TEST_F(LostLocks, AHeldLockOrNoLockingSavesAsBefore)
{
    ScriptedAnswers messages;
    ASSERT_TRUE(a.Locate(QStringLiteral("KSTNR"), 110));
    a.Edit();
    a.FieldByName("BEZEICH1").SetAsString(QStringLiteral("gehalten"));
    a.Post();
    EXPECT_EQ(kst(110, "BEZEICH1").value(0).toString(), "gehalten");

    a.Locking = false;
    a.Edit();
    EXPECT_EQ(locks(), 0);
    a.FieldByName("BEZEICH1").SetAsString(QStringLiteral("ohne Sperre"));
    a.Post();
    EXPECT_EQ(kst(110, "BEZEICH1").value(0).toString(), "ohne Sperre");
    EXPECT_TRUE(messages.shown().empty());
}

} // namespace
