// Deleting a cost centre or cost object through the navigation bar: after Yes to both questions no row of the
// client database names the account any more; a delete that fails leaves the account and everything on it.
#include "../kostentraeger/CostObjectFixture.h"

#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"

#include <QTest>
#include <QToolButton>

using namespace vamo::masterdata;
using vamo::masterdata::test::CostObjectForm;

namespace {

// Every row of the database that names the account: each column of an account-key domain, found in the
// database's own catalogue, counted for the key; plus the superior-account columns. "TABLE.COLUMN" per hit.
QStringList rowsNamingAccount(vamo::test::ClientDb& client, const QString& ktnr, const QString& superiorColumn,
                       const QVariant& key)
{
    QStringList hits;
    const auto columns = client.rows(QStringLiteral(
        "select trim(rf.RDB$RELATION_NAME), trim(rf.RDB$FIELD_NAME) from RDB$RELATION_FIELDS rf "
        "join RDB$RELATIONS r on r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
        "where r.RDB$VIEW_BLR is null and trim(rf.RDB$FIELD_SOURCE) in ('BRQ_KSTKTR', 'BRQ_KSTNR')"));
    EXPECT_GE(columns.size(), 10u);
    for (const QVariantList& c : columns) {
        const QString table = c.at(0).toString(), column = c.at(1).toString();
        const int n = client.value(QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, column), {ktnr}).toInt();
        if (n > 0)
            hits << table + QLatin1Char('.') + column;
    }
    const QString masterTable = superiorColumn.startsWith(QLatin1String("UEBERKST")) ? QStringLiteral("KST")
                                                                                     : QStringLiteral("KTR");
    if (client.value(QStringLiteral("select count(*) from %1 where %2 = ?").arg(masterTable, superiorColumn), {key}).toInt() > 0)
        hits << masterTable + QLatin1Char('.') + superiorColumn;
    return hits;
}

void clickAccountDelete(vamo::grid::TsNavBar& bar)
{
    auto* del = qobject_cast<QToolButton*>(bar.Button(QStringLiteral("DELETE")));
    ASSERT_NE(del, nullptr);
    QTest::mouseClick(del, Qt::LeftButton);
}

} // namespace

TEST_F(CostObjectForm, DeletedAccountLeavesNoRowNamingIt)
{
    struct Case {
        const char* ktnr;
        const char* superior;
        QVariant key;
        bool costCentre;
    };
    const Case cases[] = {{"K3000", "UEBERKST", 3000, true}, {"T100", "UEBERKTR", QStringLiteral("100"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ktnr);
        // The demo account is named by postings, quantities, plan lines, presets or allocation rows.
        ASSERT_FALSE(rowsNamingAccount(client, c.ktnr, c.superior, c.key).isEmpty());
        TsTable* table = nullptr;
        vamo::grid::TsNavBar* bar = nullptr;
        if (c.costCentre) {
            TKKostenstellen& f = open();
            table = f.TA_Kst;
            bar = f.pNavBar1;
        } else {
            TKKostentraeger& f = openKtr();
            table = f.TA_Kst;
            bar = f.pNavBar1;
        }
        const QString keyField = c.costCentre ? QStringLiteral("KSTNR") : QStringLiteral("KTRNR");
        ASSERT_TRUE(table->Locate(keyField, c.key));
        answer = mrYes;
        messages.clear();
        clickAccountDelete(*bar);
        ASSERT_GE(messages.size(), 2u); // the bar's question and the list of links
        EXPECT_TRUE(messages.back().text.startsWith(QStringLiteral("Folgende Verknüpfungen bestehen noch:")));
        EXPECT_EQ(rowsNamingAccount(client, c.ktnr, c.superior, c.key), QStringList());
        const QString master = c.costCentre ? QStringLiteral("select count(*) from KST where KSTNR = ?")
                                            : QStringLiteral("select count(*) from KTR where KTRNR = ?");
        EXPECT_EQ(client.value(master, {c.key}).toInt(), 0);
        EXPECT_FALSE(table->Locate(keyField, c.key));
        form.reset();
        ktr.reset();
    }
}

TEST_F(CostObjectForm, FailedAccountDeleteKeepsEverything)
{
    const QString ktnr = QStringLiteral("K3000");
    const QStringList before = rowsNamingAccount(client, ktnr, QStringLiteral("UEBERKST"), 3000);
    const int postings = client.value(QStringLiteral("select count(*) from K_BUCH")).toInt();
    TKKostenstellen& f = open();
    ASSERT_TRUE(f.TA_Kst->Locate(QStringLiteral("KSTNR"), 3000));
    // Another operator's open change of the row: the row's delete is refused by the server.
    auto other = client.connect();
    {
        TsTransaction otherTr(*other, TsTransactionOptions::readCommittedWrite());
        TsStatement change(*other, QStringLiteral("update KST set BEZEICH2 = 'x' where KSTNR = 3000"));
        change.Execute(otherTr);
        answer = mrYes;
        clickAccountDelete(*f.pNavBar1);
        otherTr.Rollback();
    }
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KST where KSTNR = 3000")).toInt(), 1);
    EXPECT_EQ(rowsNamingAccount(client, ktnr, QStringLiteral("UEBERKST"), 3000), before);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH")).toInt(), postings);
    // The next delete works.
    messages.clear();
    clickAccountDelete(*f.pNavBar1);
    EXPECT_EQ(rowsNamingAccount(client, ktnr, QStringLiteral("UEBERKST"), 3000), QStringList());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KST where KSTNR = 3000")).toInt(), 0);
}
