// The delete of an account-assignment key passes the form's write check: the bar's − removes key 1 only at level 0
// and only while the program holds its logon row. At levels 1 to 3, or once the operator was deleted or the row was
// taken over from another computer, nothing is asked and every table stays as it was; a program that lost its row
// is told so.
#include "../gruppen/GroupClient.h"
#include "postings/tests/closing/GroupOperator.h"

#include "framework/data/MemTable.h"
#include "framework/grid/TsNavBar.h"
#include "masterdata/kontier/TKKontierschluessel.h"
#include "tests/DatabaseDigest.h"

#include <QTest>
#include <QToolButton>

using namespace vamo::masterdata;

namespace {

std::string storedData(TsDatabase& db)
{
    QStringList d = vamo::test::databaseDigest(db);
    d.removeIf([](const QString& line) { return line.startsWith(QLatin1String("LOCKING")); });
    return d.join(u'\n').toStdString();
}

class DefinitionDeleteCheck : public vamo::masterdata::test::GroupClient {
protected:
    // Key 1 current, − clicked with Ja as the answer.
    void deleteKey1()
    {
        auto& f = show<TKKontierschluessel>(QStringLiteral("TKKontierschluessel"));
        ASSERT_TRUE(f.TA_Verteil->Locate(QStringLiteral("OWNER"), QStringLiteral("V1P2")));
        f.activateWindow();
        settle();
        answer = mrYes;
        QTest::mouseClick(f.NV_Verteil->Button(QStringLiteral("DELETE")), Qt::LeftButton);
        settle();
    }
    int key1() { return client.value(QStringLiteral("select count(*) from K_VERRECH where KZVERRECH = 'V' and VERRECHNR = 1")).toInt(); }
};

TEST_F(DefinitionDeleteCheck, OnlyLevel0DeletesAKey)
{
    for (int l = 3; l >= 0; --l) {
        SCOPED_TRACE(l);
        shown.reset();
        messages.clear();
        level = l;
        const std::string before = storedData(client.db());
        deleteKey1();
        if (l == 0) {
            EXPECT_EQ(key1(), 0);
        } else {
            EXPECT_EQ(storedData(client.db()), before);
            EXPECT_TRUE(messages.empty());
        }
    }
}

TEST_F(DefinitionDeleteCheck, AProgramThatLostItsLogonRowDeletesNoKey)
{
    struct Lost {
        const char* name;
        void (vamo::test::GroupOperator::*meanwhile)();
        const char* told;
    };
    const Lost ways[] = {{"operator deleted", &vamo::test::GroupOperator::deleteOperator, "STABLE_2781"},
                         {"taken over", &vamo::test::GroupOperator::takeOverFromAnotherComputer, "STABLE_2782"}};
    for (const Lost& w : ways) {
        SCOPED_TRACE(w.name);
        shown.reset();
        messages.clear();
        vamo::test::GroupOperator op(client);
        ASSERT_TRUE(op.takeLogonRow());
        (op.*w.meanwhile)();
        const std::string before = storedData(client.db());
        deleteKey1();
        EXPECT_EQ(storedData(client.db()), before);
        EXPECT_EQ(key1(), 1);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front().key, QLatin1String(w.told));
        shown.reset();
    }
}

} // namespace
