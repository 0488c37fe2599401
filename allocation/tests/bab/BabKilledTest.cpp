// A child process copying list 1 of the cost allocation sheet client (grown to a few hundred lines with their cost
// types) under new numbers again and again is killed (SIGKILL) at several points: every list then is complete
// (row, every line, every cost type, the lines' number range) or not there at all.
#include "BabClient.h"

#include "allocation/bab/BabListStore.h"
#include "tests/DbFixture.h"
#include "tests/KillRunner.h"

#include <cstdio>

namespace vamo::allocation::test {

namespace {

const char* const kBabChildDatabase = "VAMO_BAB_COPY_CHILD_DB";
constexpr int kCopies = 200;
constexpr int kExtraLines = 300;

} // namespace

// The child: copies list 1 under the next free numbers and says so before each copy; on its own it does nothing.
TEST(BabKilled, CopyChild)
{
    const QString path = qEnvironmentVariable(kBabChildDatabase);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of BabKilledCopy.LeavesEveryListWholeOrAbsent";
    TsDatabase db;
    db.Open(path, vamo::test::embeddedParams());
    TsStatement max(db, QStringLiteral("select max(listennr) from k_bablisten"));
    TsTransaction tr(db);
    max.Execute(tr);
    max.Next();
    const int first = std::max(100, max.Value(0).toInt() + 1);
    max.Close();
    tr.Commit();
    for (int i = 0; i < kCopies; ++i) {
        std::printf("copy %d\n", i);
        std::fflush(stdout);
        bab::copyList(db, {1, QString::number(first + i), true, true, QStringLiteral("KILL")});
    }
    std::fputs("done\n", stdout);
    std::fflush(stdout);
}

class BabKilledCopy : public BabClient {};

TEST_F(BabKilledCopy, LeavesEveryListWholeOrAbsent)
{
    for (int i = 0; i < kExtraLines; ++i) {
        client.exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen, bezeich) values (1, ?, '1', 'Zeile')"), {1000 + i});
        client.exec(QStringLiteral("insert into k_babkoart (listennr, babnr, koartnr) values (1, ?, ?)"), {1000 + i, 20000 + i});
    }
    const int lines = count(QStringLiteral("select count(*) from k_bab where listennr = 1"));
    const int costTypes = count(QStringLiteral("select count(*) from k_babkoart where listennr = 1"));
    for (int killAt : {1, 6}) {
        SCOPED_TRACE(killAt);
        client.db().Close();
        const QByteArray marker = QStringLiteral("copy %1\n").arg(killAt).toLatin1();
        const vamo::test::KilledChild run =
            vamo::test::killChildWhen(QStringLiteral("BabKilled.CopyChild"), {{QString::fromLatin1(kBabChildDatabase), client.path()}},
                                      [&marker](const QByteArray& out) { return out.contains(marker); });
        ASSERT_TRUE(run.reached) << run.output.toStdString();

        client.db().Open(client.path(), vamo::test::embeddedParams());
        const auto copies = client.rows(QStringLiteral("select listennr from k_bablisten where listennr >= 100 order by listennr"));
        EXPECT_GE(copies.size(), size_t(killAt));
        for (const QVariantList& r : copies) {
            const int list = r[0].toInt();
            EXPECT_EQ(count(QStringLiteral("select count(*) from k_bab where listennr = %1").arg(list)), lines) << list;
            EXPECT_EQ(count(QStringLiteral("select count(*) from k_babkoart where listennr = %1").arg(list)), costTypes) << list;
            EXPECT_EQ(count(QStringLiteral("select count(*) from brqdef where satzart = 'TI' and ind1 = 'K_BAB' and ind2 = '%1'").arg(list)), 1)
                << list;
        }
        // Nothing of a list that is not there.
        const QString orphan = QStringLiteral(" where listennr >= 100 and listennr not in (select listennr from k_bablisten)");
        EXPECT_EQ(count(QStringLiteral("select count(*) from k_bab") + orphan), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from k_babkoart") + orphan), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from brqdef where satzart = 'TI' and ind1 = 'K_BAB' and ind2 >= '100' and "
                                       "ind2 not in (select cast(listennr as varchar(20)) from k_bablisten)")),
                  0);
    }
}

} // namespace vamo::allocation::test
