// A child process swapping the two calculations of the tree client again and again is killed (SIGKILL) at several
// points: each calculation then holds its rows of before or after a swap, never the spare number.
#include "TreeClient.h"

#include "allocation/ilv/IlvTreeEdit.h"
#include "tests/DbFixture.h"
#include "tests/KillRunner.h"

#include <cstdio>

namespace vamo::allocation::test {

namespace {

const char* const kChildDatabase = "VAMO_ILV_SWAP_CHILD_DB";
constexpr int kSwaps = 400;

} // namespace

// The child: swaps the calculations 1 and 2 and says so before each swap; on its own it does nothing.
TEST(Killed, SwapChild)
{
    const QString path = qEnvironmentVariable(kChildDatabase);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of KilledSwap.LeavesEveryCalculationWithItsRows";
    TsDatabase db;
    db.Open(path, vamo::test::embeddedParams());
    for (int i = 0; i < kSwaps; ++i) {
        std::printf("swap %d\n", i);
        std::fflush(stdout);
        swapCalculations(db, 1, 2);
    }
    std::fputs("done\n", stdout);
    std::fflush(stdout);
}

class KilledSwap : public TreeClient {};

TEST_F(KilledSwap, LeavesEveryCalculationWithItsRows)
{
    for (int killAt : {1, 7, 40}) {
        SCOPED_TRACE(killAt);
        client.db().Close();
        const QByteArray marker = QStringLiteral("swap %1\n").arg(killAt).toLatin1();
        const vamo::test::KilledChild run =
            vamo::test::killChildWhen(QStringLiteral("Killed.SwapChild"), {{QString::fromLatin1(kChildDatabase), client.path()}},
                                      [&marker](const QByteArray& out) { return out.contains(marker); });
        ASSERT_TRUE(run.reached) << run.output.toStdString();

        client.db().Open(client.path(), vamo::test::embeddedParams());
        // The calculation named "Erste" holds the rows 4, 5 and 6, "Zweite" the row 7, whichever number each has.
        const QString first = client.value(QStringLiteral("select verrechnr from k_verrech where kzverrech = '0' and "
                                                          "bezeich = 'Erste'")).toString();
        const QString second = client.value(QStringLiteral("select verrechnr from k_verrech where kzverrech = '0' and "
                                                           "bezeich = 'Zweite'")).toString();
        EXPECT_TRUE((first == QLatin1String("1") && second == QLatin1String("2")) ||
                    (first == QLatin1String("2") && second == QLatin1String("1")))
            << first.toStdString() << "/" << second.toStdString();
        QStringList rows;
        for (const QVariantList& r : client.rows(QStringLiteral("select kalknr, verrtabnr from k_verrtab order by verrtabnr")))
            rows << r[0].toString() + QLatin1Char(':') + r[1].toString();
        EXPECT_EQ(rows, (QStringList{first + ":4", first + ":5", first + ":6", second + ":7"}));
        EXPECT_EQ(count(QStringLiteral("select count(*) from k_verrech where verrechnr = 32767")), 0);
    }
}

} // namespace vamo::allocation::test
