// The two period views on a large client: 2,000,000 cost lines over 2,000 accounts and 1,000,000 quantity rows,
// against a small client of the same density per account (2,000 lines over two accounts, 1,000 quantity rows over
// two senders). Each view is opened for one account over the fiscal year as the dispatcher opens it (form class,
// start value, first show loads it); the median of several openings is compared. Target: the large client at most
// twice the small one, for the costs per period, a receiver's and a sender's quantities.
//   period_views_bench [lines]
#include "bench/BenchSupport.h"
#include "bench/FormBench.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/db/ForcedWrites.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/forms/TsForm.h"
#include "postings/PostingsForms.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/datamodule/ValueLists.h"
#include "tests/DbFixture.h"
#include "tests/client/ClientDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using vamo::bench::seconds;

constexpr int kCostTypes = 50;

// Cost lines spread evenly over the accounts K1.. and 13 months of 2024 and cost types 4000..; quantities of
// senders K1.. with activity type 1 to receivers K1001.. (kind L, plan and actual) likewise.
void fill(vamo::test::ClientDb& client, int lines, int accounts, int quantities, int senders)
{
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) values ('KO1', '', '', '', "
                               "'01.01.2024', '31.12.2024')"));
    client.exec(QStringLiteral("insert into K_BASIS (LFDNR, PPLANART, PFIXSAISON, PVARIATOR, PSAISON, PMONATJAHR) "
                               "values (1, 'V', '', 3, 0, 'J')"));
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, LEISTNR) values (1, 'Werk', 1)"));
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (1001, 'Lager')"));
    client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1, KZKOSTAUFT, VARIATOR) values (4000, 'Material', '1', 4)"));
    client.exec(QStringLiteral("insert into K_LEISTUNG (LEISTNR, BEZEICH, EINHEIT) values (1, 'Maschinenstunden', 'Std')"));
    TsDatabase& db = client.db();
    // Written in blocks with the secondary indexes off; each index is built once afterwards.
    vamo::bench::withSecondaryIndexesOff(db, {QStringLiteral("K_AUTOBUCH"), QStringLiteral("K_MENGEN")}, [&] {
        TsTransaction tr(db);
        vamo::bench::execInBlocks(db, tr, QStringLiteral(
            "execute block (first integer = ?, n integer = ?, accounts integer = ?, types integer = ?) as "
            "declare i integer; declare k varchar(13); declare m integer; "
            "begin i = first; while (i < n) do begin "
            "  k = 'K' || cast(mod(i, accounts) + 1 as varchar(12)); m = mod(i / accounts, 13) + 1; "
            "  insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, HERKUNFT, FIXKOST, VARKOST) "
            "  values (:k, 4000 + mod(:i / (:accounts * 13), :types), 202400 + :m, "
            "          iif(mod(:i, 3) = 0, 'PLAN', 'IST'), :i + 1, 1, 'M', mod(:i, 97), mod(:i, 89)); "
            "  i = i + 1; end end"),
            lines, {accounts, kCostTypes});
        vamo::bench::execInBlocks(db, tr, QStringLiteral(
            "execute block (first integer = ?, n integer = ?, senders integer = ?) as "
            "declare i integer; declare k varchar(13); declare e varchar(13); "
            "begin i = first; while (i < n) do begin "
            "  k = 'K' || cast(mod(i, senders) + 1 as varchar(12)); "
            "  e = 'K' || cast(1001 + mod(i / senders, 5) as varchar(12)); "
            "  insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, ISTMENGE) "
            "  values ('L', :k, 1, :e, 202401 + mod(:i / (:senders * 5), 12), "
            "          :i + 1, mod(:i, 7), mod(:i, 5)); "
            "  i = i + 1; end end"),
            quantities, {senders});
        tr.Commit();
    });
}

using View = vamo::bench::FormOpening;

std::vector<View> views()
{
    return {
        {"costs per period", "TKKostenProPeriode",
         QStringLiteral("KostenNr=0\r\nSpalteNr=1\r\nKost1=1\r\nKost2=4\r\nKtnr=K1\r\nKoartnr=4000\r\nHerkunft=F\r\n"
                        "VonMonat=202401\r\nBisMonat=202413")},
        {"receiver quantities", "ShowQuantityOverview",
         QStringLiteral("ktnr=K1\r\nleistnr=1\r\nempfktnr=K1001\r\nvonmonat=202401\r\nbismonat=202413")},
        {"sender quantities", "ShowQuantityOverview",
         QStringLiteral("ktnr=K1\r\nleistnr=1\r\nvonmonat=202401\r\nbismonat=202413")},
    };
}

// Opens every view on one client and gives the median seconds per view.
std::vector<double> measure(vamo::test::ClientDb& client)
{
    vamo::bench::FormClient on(client);
    std::vector<double> result;
    for (const View& v : views())
        result.push_back(vamo::bench::openFormMedian(v.word, v.start));
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int lines = argc > 1 ? std::max(2000, std::atoi(argv[1])) : 2000000;
    vamo::bench::printMessages();
    vamo::postings::registerPostingsForms();
    bool ok = true;
    try {
        vamo::bench::SmallAndLargeClient clients(lines, fill);
        vamo::test::ClientDb& small = clients.small;
        vamo::test::ClientDb& large = clients.large;
        measure(small); // warms the caches of the program and the engine
        const std::vector<double> s = measure(small);
        const std::vector<double> l = measure(large);
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double ratio = l[i] / s[i];
            const bool good = ratio <= 2.0;
            ok = ok && good;
            std::printf("%s: large %.1f ms, small %.1f ms, ratio %.2f: %s\n", views()[i].name, l[i] * 1000,
                        s[i] * 1000, ratio, good ? "OK" : "MISSED (target <= 2)");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 2;
    }
    return ok ? 0 : 1;
}
