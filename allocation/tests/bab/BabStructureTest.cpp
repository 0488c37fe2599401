// The structure update of an existing client for the sheet's rule "one cost type per list": the reorganisation
// makes the index of list and cost type unique. A client that already holds a cost type on two lines of a list
// is updated all the same: the index alone is left out and named in the protocol, every other step runs, and
// once the second assignment is removed the next reorganisation creates the index.
#include "BabClient.h"

#include "admin/reorg/Reorg.h"

#include <QDir>

using namespace vamo;

namespace {

class BabStructure : public vamo::allocation::test::BabClient {
protected:
    struct Run {
        int failed = 0;
        QStringList errors; // the protocol's lines of level 10
    };
    Run reorganise()
    {
        reorg::TReorg r;
        r.DatabaseName = client.path();
        r.MetaPfad = QDir(qEnvironmentVariable("VAMO_SOURCE_DIR")).filePath(QStringLiteral("db/MetaDaten"));
        r.ImportPfad = r.MetaPfad;
        r.DBUser = QStringLiteral("SYSDBA");
        r.DBPassword = QStringLiteral("x");
        Run run;
        r.OnProtocol = [&run](const QString& text, int level) {
            if (level == 10 && !text.trimmed().isEmpty())
                run.errors << text;
        };
        r.LoadMetaFileList();
        EXPECT_FALSE(r.MetaFiles.isEmpty());
        r.Check();
        run.failed = r.RunTodo();
        return run;
    }
    // 1 unique, 0 not unique, -1 missing.
    int uniqueFlag()
    {
        const auto rows = client.rows(QStringLiteral("select rdb$unique_flag from rdb$indices where "
                                                     "rdb$index_name = 'K_BABKOART_KOARTNR'"));
        return rows.empty() ? -1 : rows.front().value(0).toInt();
    }
};

TEST_F(BabStructure, AClientWithACostTypeOnTwoLinesIsUpdatedAndGetsTheIndexOnceItIsRemoved)
{
    ASSERT_EQ(uniqueFlag(), 1);
    // The client as it was: the index not unique, cost type 4000 on lines 10 and 20 of list 1.
    client.exec(QStringLiteral("drop index K_BABKOART_KOARTNR"));
    client.exec(QStringLiteral("create index K_BABKOART_KOARTNR on K_BABKOART (LISTENNR, KOARTNR)"));
    client.exec(QStringLiteral("insert into k_babkoart (listennr, babnr, koartnr) values (1, 20, 4000)"));
    ASSERT_EQ(uniqueFlag(), 0);

    const Run first = reorganise();
    EXPECT_EQ(first.failed, 1) << first.errors.join(u'\n').toStdString();
    EXPECT_TRUE(first.errors.join(u'\n').contains(QStringLiteral("K_BABKOART_KOARTNR"))) << first.errors.join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_babkoart where listennr = 1 and koartnr = 4000")), 2);

    client.exec(QStringLiteral("delete from k_babkoart where listennr = 1 and babnr = 20 and koartnr = 4000"));
    const Run second = reorganise();
    EXPECT_EQ(second.failed, 0) << second.errors.join(u'\n').toStdString();
    EXPECT_EQ(uniqueFlag(), 1);
}

} // namespace
