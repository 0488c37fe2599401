// The SQL tool: who may open it, when changes land, and how a large result is read.
#include <QWidget> // the client-database fixture needs it complete
#include "plugins/sqlsystem/SqlSession.h"
#include "plugins/sqlsystem/SqlWindow.h"

#include "tests/client/ClientDb.h"


#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace vamo::sqltool;

namespace {

// The fixture adds two operators for program VAMO, one in group ADMIN and one in BUCHHALTUNG, plus
// KST row 100 named "Alt".
class SqlTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        client.exec(QStringLiteral("insert into USERTABLE (PROGRAMM, BEDIENERNR, GRUPPE) values (?, ?, ?)"),
                    {QStringLiteral("VAMO"), QStringLiteral("ADMIN"), QStringLiteral("ADMIN")});
        client.exec(QStringLiteral("insert into USERTABLE (PROGRAMM, BEDIENERNR, GRUPPE) values (?, ?, ?)"),
                    {QStringLiteral("VAMO"), QStringLiteral("MEIER"), QStringLiteral("BUCHHALTUNG")});
        client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (100, 'Alt')"));
    }
    vamo::plugin::Params params(const QString& operatorName) const
    {
        return vamo::plugin::Params({QStringLiteral("Bedname=") + operatorName,
                                     QStringLiteral("DatabaseName=") + client.path(),
                                     QStringLiteral("DBUserName=SYSDBA"), QStringLiteral("DBpassword=masterkey")});
    }
    // This reads through the fixture's own connection, so it sees only what the session has
    // committed.
    QString name() { return client.value(QStringLiteral("select BEZEICH1 from KST where KSTNR = 100")).toString(); }

    vamo::test::ClientDb client;
};

} // namespace

TEST_F(SqlTool, OnlyAnAdministratorOpensIt)
{
    // MEIER is in the wrong group, NIEMAND has no row and "" matches nobody. No ProgName is
    // passed, so the program is "VAMO".
    for (const char* op : {"MEIER", "NIEMAND", ""}) {
        try {
            SqlSession s(params(QString::fromUtf8(op)));
            ADD_FAILURE() << op << " was let in";
        } catch (const SqlToolError& e) {
            EXPECT_TRUE(e.text.contains(QStringLiteral("ADMIN"))) << e.text.toStdString();
        }
    }
    EXPECT_NO_THROW(SqlSession s(params(QStringLiteral("admin"))));
}

// A read-only transaction refuses the update with a non-zero SQL code. With writing on, the change
// stays invisible to the other connection until commit.
TEST_F(SqlTool, ChangesNeedWritingAndLandOnlyWithCommit)
{
    SqlSession s(params(QStringLiteral("ADMIN")));
    const QString update = QStringLiteral("update KST set BEZEICH1 = 'Neu' where KSTNR = 100");
    try {
        s.execute(update);
        ADD_FAILURE() << "wrote while read-only";
    } catch (const SqlToolError& e) {
        EXPECT_NE(e.sqlCode, 0);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("SQL-Code %1").arg(e.sqlCode))) << e.message().toStdString();
    }
    s.setWriting(true);
    EXPECT_EQ(s.execute(update).affected, 1);
    EXPECT_TRUE(s.pending());
    EXPECT_EQ(name(), QStringLiteral("Alt"));
    s.commit();
    EXPECT_FALSE(s.pending());
    EXPECT_EQ(name(), QStringLiteral("Neu"));

    // Through the window: a commit the operator does not confirm leaves the change pending; switching writing off
    // after confirming drops it.
    SqlWindow w(s);
    bool answer = false;
    // The answer is first No: the window's commit asks, is refused and leaves "Neu". Then Yes:
    // unchecking writing confirms and rolls back "Fenster", so "Neu" remains.
    w.confirm = [&](const QString&) { return answer; };
    w.editor()->setPlainText(QStringLiteral("update KST set BEZEICH1 = 'Fenster' where KSTNR = 100"));
    w.run();
    // A non-select reports the affected count, here 1.
    EXPECT_TRUE(w.status()->text().contains(QStringLiteral("1 Zeilen"))) << w.status()->text().toStdString();
    w.commit();
    EXPECT_EQ(name(), QStringLiteral("Neu"));
    answer = true;
    w.writing()->setChecked(false);
    EXPECT_FALSE(s.pending());
    EXPECT_EQ(name(), QStringLiteral("Neu"));
}

// The recursive table yields 100 rows, and its triple cross join yields 1,000,000. Only 200 are
// read at first, and each fetchMore adds another 200.
TEST_F(SqlTool, AMillionRowSelectShowsItsFirstPageAtOnce)
{
    SqlSession s(params(QStringLiteral("ADMIN")));
    SqlSession::Outcome out = s.execute(QStringLiteral(
        "with recursive t (n) as (select 0 from rdb$database union all select n + 1 from t where n < 99) "
        "select a.n * 10000 + b.n * 100 + c.n as nr from t a, t b, t c"));
    ASSERT_TRUE(out.rows);
    EXPECT_EQ(out.rows->rowCount(), ResultModel::kPage);
    EXPECT_TRUE(out.rows->canFetchMore());
    out.rows->fetchMore();
    EXPECT_EQ(out.rows->rowCount(), 2 * ResultModel::kPage);
    EXPECT_EQ(out.rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("NR"));

    // An error names its SQL code and the session goes on.
    EXPECT_THROW(s.execute(QStringLiteral("select * from GIBT_ES_NICHT")), SqlToolError);
    EXPECT_EQ(s.execute(QStringLiteral("select count(*) from KST")).rows->rowCount(), 1);
}
