// The tabs' own writes pass the form's write check: Ins on the activities (a new sender row), Del on an activity, on
// the plan and on a surcharge row store nothing where the form's level does not allow that write, nor once the
// program lost its logon row (its operator deleted, or the row taken over from another computer) — the operator is
// told and every table stays as it was.
#include "KostenstellenFixture.h"
#include "postings/tests/closing/GroupOperator.h"

#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/TsTable.h"
#include "tests/DatabaseDigest.h"

#include <QTest>
#include <functional>

using namespace vamo::masterdata;
using vamo::masterdata::test::CostCentreForm;

// The digest of every table but the logon and lock rows (LOCKING, LOCKING_NAME: a lost session changes them itself).
static std::string storedData(TsDatabase& db)
{
    QStringList d = vamo::test::databaseDigest(db);
    d.removeIf([](const QString& line) { return line.startsWith(QLatin1String("LOCKING")); });
    return d.join(u'\n').toStdString();
}

struct TabAction {
    const char* name;
    int refusedAt; // the lowest level that may not do it
    int kstnr;     // the cost centre it is done on
    std::function<vamo::grid::TsGrid*(TKKostenstellen&)> prepare; // puts the row current, answers the grid the key goes to
    Qt::Key key;
};

class TabWriteCheck : public CostCentreForm {
protected:
    void SetUp() override
    {
        CostCentreForm::SetUp();
        client.exec(QStringLiteral("execute procedure BRQ_VAMO_INSERT_PLAN ('K3000', 4200, 202613, 50, 0, 'PLAN')"));
        replies.insert(QStringLiteral("zqGridBtn.dll"), QStringLiteral("leistnr=3"));
    }
    TKKostenstellen& openOn(int kstnr)
    {
        TKKostenstellen& f = open();
        wholeYear();
        f.TA_Kst->Locate(QStringLiteral("KSTNR"), kstnr);
        f.ShowTab(2);
        return f;
    }
    // The cost centre opened (at the level, when one is given), the row made current and the key pressed.
    void drive(const TabAction& a, int level = -1)
    {
        TKKostenstellen& f = openOn(a.kstnr);
        if (level >= 0)
            f.Recht = quint8(level);
        vamo::grid::TsGrid* grid = a.prepare(f);
        ASSERT_NE(grid, nullptr);
        grid->setFocus();
        QTest::keyClick(grid, a.key);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    bool editorOpened() const
    {
        return std::any_of(commands.begin(), commands.end(), [](const auto& c) { return c.name == QLatin1String("TFMengenBearbeitung"); });
    }

    const std::vector<TabAction> actions{
        {"Ins on the activities", 2, 3200,
         [](TKKostenstellen& f) {
             EXPECT_FALSE(f.TA_Leistung->IsEmpty());
             return f.GR_Leistung;
         },
         Qt::Key_Insert},
        {"Del on an activity", 1, 3200,
         [](TKKostenstellen& f) {
             EXPECT_FALSE(f.TA_Leistung->IsEmpty());
             f.TA_Leistung->Last();
             return f.GR_Leistung;
         },
         Qt::Key_Delete},
        {"Del on the plan", 1, 3000,
         [](TKKostenstellen& f) {
             EXPECT_TRUE(f.TA_Planung->Locate(QStringLiteral("KOARTNR"), 4200));
             return f.GR_Planung;
         },
         Qt::Key_Delete},
        {"Del on a surcharge row", 1, 3000,
         [](TKKostenstellen& f) -> vamo::grid::TsGrid* {
             const auto* z = f.allocationTab(QLatin1Char('Z'));
             if (!z)
                 return nullptr;
             EXPECT_TRUE(z->table->Locate(QStringLiteral("KEYVAL"), QStringLiteral("verrtabnr=1")));
             return z->grid;
         },
         Qt::Key_Delete},
    };
};

TEST_F(TabWriteCheck, ALevelThatMayNotDoTheWriteStoresNothing)
{
    for (const TabAction& a : actions)
        for (int level = a.refusedAt; level <= 3; ++level) {
            SCOPED_TRACE(testing::Message() << a.name << " at level " << level);
            form.reset();
            commands.clear();
            messages.clear();
            const std::string before = storedData(client.db());
            drive(a, level);
            EXPECT_EQ(storedData(client.db()), before);
            EXPECT_FALSE(editorOpened());
            EXPECT_TRUE(messages.empty()) << (messages.empty() ? std::string() : messages.front().key.toStdString());
        }
}

TEST_F(TabWriteCheck, AProgramThatLostItsLogonRowStoresNothing)
{
    struct Lost {
        const char* name;
        void (vamo::test::GroupOperator::*meanwhile)();
        const char* told;
    };
    const Lost ways[] = {{"operator deleted", &vamo::test::GroupOperator::deleteOperator, "STABLE_2781"},
                         {"taken over", &vamo::test::GroupOperator::takeOverFromAnotherComputer, "STABLE_2782"}};
    for (const TabAction& a : actions)
        for (const Lost& w : ways) {
            SCOPED_TRACE(testing::Message() << a.name << ", " << w.name);
            form.reset();
            commands.clear();
            messages.clear();
            vamo::test::GroupOperator op(client);
            ASSERT_TRUE(op.takeLogonRow());
            (op.*w.meanwhile)();
            const std::string before = storedData(client.db());
            drive(a);
            EXPECT_EQ(storedData(client.db()), before);
            EXPECT_FALSE(editorOpened());
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages.front().key, QLatin1String(w.told));
            form.reset();
        }
}
