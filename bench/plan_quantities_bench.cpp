// Plan editing per account and the activity quantity tree on a large client: 2,000,000 cost lines over 2,000
// accounts and 1,000,000 quantity rows (kind L, 2,000 senders of two activity types, 42 receivers each, twelve
// months). Two measurements:
// - scrolling 100 accounts in "Plan - Bearbeitung" (each move loads the account's plan rows) against the same
//   scrolling on a client of 2,000 lines over two accounts (the same density per account); target: at most twice
//   the time per account;
// - the tree load of "Mengen - Bearbeitung" against a raw grouped select of the same sums (per activity type,
//   sender and receiver over the fiscal year) on the large client in the same run, in rounds of one load right
//   after the other; target: the median of the rounds' ratios at most twice.
//   plan_quantities_bench [lines]
#include "bench/BenchSupport.h"
#include "bench/FormBench.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/MemTable.h"
#include "framework/db/ForcedWrites.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/table/TsTable.h"
#include "postings/PostingsForms.h"
#include "postings/mengen/TFMengenBearbeitung.h"
#include "postings/plan/TFPlanBearbeitung.h"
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
constexpr int kReceivers = 42;
constexpr int kScrolls = 100;

// The insert triggers and indexes of the bulk-filled tables are off while the fill runs: the rows carry every value
// the triggers would set, and each index is built once from the sorted rows when it is activated again instead of
// row by row into pages the cache no longer holds.
class BulkFill {
public:
    BulkFill(vamo::test::ClientDb& client, std::initializer_list<const char*> tables) : client_(client)
    {
        for (const char* table : tables) {
            const QString name = QLatin1String(table);
            for (const QVariantList& row : client.rows(QStringLiteral(
                     "select trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS where RDB$RELATION_NAME = ? "
                     "and RDB$TRIGGER_TYPE = 1 and coalesce(RDB$TRIGGER_INACTIVE, 0) = 0 "
                     "and coalesce(RDB$SYSTEM_FLAG, 0) = 0"), {name}))
                triggers_.push_back(row.value(0).toString());
            for (const QVariantList& row : client.rows(QStringLiteral(
                     "select trim(RDB$INDEX_NAME) from RDB$INDICES i where RDB$RELATION_NAME = ? "
                     "and coalesce(RDB$INDEX_INACTIVE, 0) = 0 and coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                     "and not exists (select 1 from RDB$RELATION_CONSTRAINTS c where c.RDB$INDEX_NAME = i.RDB$INDEX_NAME)"),
                     {name}))
                indexes_.push_back(row.value(0).toString());
        }
        switchAll(QStringLiteral("INACTIVE"));
    }
    BulkFill(const BulkFill&) = delete;
    BulkFill& operator=(const BulkFill&) = delete;
    // After the fill's commit.
    void done() { switchAll(QStringLiteral("ACTIVE")); }

private:
    void switchAll(const QString& state)
    {
        for (const QString& trigger : triggers_)
            client_.exec(QStringLiteral("alter trigger %1 %2").arg(trigger, state));
        for (const QString& index : indexes_)
            client_.exec(QStringLiteral("alter index %1 %2").arg(index, state));
    }
    vamo::test::ClientDb& client_;
    std::vector<QString> triggers_;
    std::vector<QString> indexes_;
};

// Accounts K1.. (the cost centres 1..); cost lines spread evenly over them, 13 months of 2024, 50 cost types and the kinds PLAN, APLAN
// and IST; quantities of kind L of the senders K1.. (activity type 1 or 2 by the sender) to the receivers
// K1..K42 in the twelve months.
void fill(vamo::test::ClientDb& client, int lines, int accounts, int quantities, int senders)
{
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) values ('KO1', '', '', '', "
                               "'01.01.2024', '31.12.2024')"));
    client.exec(QStringLiteral("insert into K_BASIS (LFDNR, AKTPER, NKOMMAMENGEN) values (1, 1, '2')"));
    client.exec(QStringLiteral("insert into K_LEISTUNG (LEISTNR, BEZEICH, EINHEIT, ERFASSART) values (1, 'Stunden', 'Std', 'M')"));
    client.exec(QStringLiteral("insert into K_LEISTUNG (LEISTNR, BEZEICH, EINHEIT, ERFASSART) values (2, 'Fahrten', 'km', 'M')"));
    BulkFill bulk(client, {"K_AUTOBUCH", "K_MENGEN"});
    TsDatabase& db = client.db();
    TsTransaction tr(db);
    // The engine runs these blocks in dialect 1: a quotient of integers is a double, and text is only made from
    // integer variables (a computed number would be written with decimals).
    vamo::bench::execIn(db, tr, QStringLiteral(
        "execute block (n integer = ?, types integer = ?) as declare i integer = 0; declare k integer; "
        "begin while (i < n) do begin "
        "  k = i + 1; "
        "  insert into KST (KSTNR, SUCHNAME, BEZEICH1, BEZEICH2) values (:k, 'K' || :k, 'Konto ' || :k, 'Halle'); "
        "  if (i < types) then insert into KOART (KOARTNR, BEZEICH1, KZKOSTAUFT, VARIATOR) values (4000 + :i, 'Art ' || :i, '1', 4); "
        "  i = i + 1; end end"),
        {accounts, kCostTypes});
    vamo::bench::execInBlocks(db, tr, QStringLiteral(
        "execute block (first integer = ?, n integer = ?, accounts integer = ?, types integer = ?) as "
        "declare i integer; declare a integer; declare q integer; declare m integer; declare c integer; "
        "begin i = first; while (i < n) do begin "
        "  a = mod(i, accounts) + 1; q = (i - mod(i, accounts)) / accounts; m = mod(q, 13) + 1; "
        "  c = mod((q - mod(q, 13)) / 13, types); "
        "  insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, HERKUNFT, FIXKOST, VARKOST) "
        "  values ('K' || :a, 4000 + :c, 202400 + :m, "
        "          decode(mod(:i, 3), 0, 'PLAN', 1, 'APLAN', 'IST'), :i + 1, 1, 'M', mod(:i, 97), mod(:i, 89)); "
        "  i = i + 1; end end"),
        lines, {accounts, kCostTypes});
    vamo::bench::execInBlocks(db, tr, QStringLiteral(
        "execute block (first integer = ?, n integer = ?, senders integer = ?, receivers integer = ?) as "
        "declare i integer; declare s integer; declare q integer; declare r integer; declare l integer; "
        "begin i = first; while (i < n) do begin "
        "  s = mod(i, senders) + 1; q = (i - mod(i, senders)) / senders; "
        "  r = mod((q - mod(q, 12)) / 12, receivers) + 1; l = mod(s - 1, 2) + 1; "
        "  insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, ISTMENGE) "
        "  values ('L', 'K' || :s, :l, 'K' || :r, 202401 + mod(:q, 12), 0, mod(:i, 7), mod(:i, 5)); "
        "  i = i + 1; end end"),
        quantities, {senders, kReceivers});
    tr.Commit();
    bulk.done();
}

template <class Form>
std::unique_ptr<Form> openForm(const char* word)
{
    const vamo::forms::FormFactory factory = vamo::forms::formClassFactory(QLatin1String(word));
    if (!factory)
        throw std::runtime_error(std::string("no form class for ") + word);
    std::unique_ptr<Form> form(qobject_cast<Form*>(factory(nullptr, {})));
    if (!form)
        throw std::runtime_error(std::string("wrong form class for ") + word);
    form->show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    return form;
}

// Seconds per account of moving the account list's cursor 100 times (each move loads that account's plan rows);
// on a list of two accounts the cursor goes back and forth.
double scrollPerAccount(vamo::test::ClientDb& client)
{
    vamo::bench::FormClient session(client);
    // The range combos preset to the whole fiscal year (periods 1 to 13).
    BasisDefs().SetValue(QStringLiteral("VOREINPER"), QStringLiteral("2"));
    auto form = openForm<vamo::postings::plan::TFPlanBearbeitung>("TFPlanBearbeitung");
    TDataSet& list = *form->TA_Ktnr;
    list.First();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kScrolls; ++i) {
        list.Next();
        if (list.Eof())
            list.First();
        QCoreApplication::processEvents();
    }
    const double perAccount = seconds(t) / kScrolls;
    if (form->TA_Plan->IsEmpty())
        throw std::runtime_error("the plan page shows no rows");
    form->close();
    return perAccount;
}

// The tree load and the raw grouped select in rounds, one right after the other, so that the readings compared ran
// under the same load of the machine; each round's figures are printed. Gives the medians of the rounds' seconds of
// each and of their ratios.
struct TreeAndRaw {
    double tree;
    double raw;
    double ratio;
};

TreeAndRaw treeAndRaw(vamo::test::ClientDb& client)
{
    constexpr int kRounds = 5;
    vamo::bench::FormClient session(client);
    auto form = openForm<vamo::postings::mengen::TFMengenBearbeitung>("TFMengenBearbeitung");
    std::vector<double> tree, raw, ratios, procedure;
    int treeRows = 0, rawRows = 0;
    for (int round = 1; round <= kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        form->LoadTree();
        tree.push_back(seconds(t));
        treeRows = form->TA_Tab->RecordCount();
        t.restart();
        TsDatabase& db = client.db();
        TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
        TsStatement st(db, QStringLiteral("select LEISTNR, KTNR, EMPFKTNR, sum(ISTMENGE), sum(PLANMENGE) from K_MENGEN "
                                          "where MONAT >= :von and MONAT <= :bis group by 1, 2, 3"));
        st.SetParam(QStringLiteral("von"), 202401);
        st.SetParam(QStringLiteral("bis"), 202413);
        st.Execute(tr);
        rawRows = 0;
        while (st.Next())
            ++rawRows;
        tr.Commit();
        raw.push_back(seconds(t));
        ratios.push_back(tree.back() / raw.back());
        // The tree's statement alone, its rows fetched and nothing else done with them: the rest of the tree load
        // is the program's (the values into the tree's table, the tree built).
        t.restart();
        {
            TsTransaction ptr(db, TsTransactionOptions::readCommittedReadOnly());
            TsStatement ps(db, QStringLiteral("select * from BRQ_VAMO_LOAD_LEISTUNG(:ktnr, :von, :bis, \"0\")"));
            ps.SetParam(QStringLiteral("ktnr"), QString());
            ps.SetParam(QStringLiteral("von"), 202401);
            ps.SetParam(QStringLiteral("bis"), 202413);
            ps.Execute(ptr);
            while (ps.Next()) {
            }
            ptr.Commit();
        }
        procedure.push_back(seconds(t));
        std::printf("round %d: tree %.2f ms (its procedure alone %.2f ms), grouped select %.2f ms, ratio %.2f\n", round,
                    tree.back() * 1000, procedure.back() * 1000, raw.back() * 1000, ratios.back());
    }
    std::printf("tree rows %d, grouped rows %d; the procedure alone %.2f ms (median)\n", treeRows, rawRows,
                vamo::bench::median(procedure) * 1000);
    form->close();
    return {vamo::bench::median(tree), vamo::bench::median(raw), vamo::bench::median(ratios)};
}

bool report(const char* what, double large, double small, const char* largeName, const char* smallName)
{
    const double ratio = large / small;
    const bool good = ratio <= 2.0;
    std::printf("%s: %s %.2f ms, %s %.2f ms, ratio %.2f: %s\n", what, largeName, large * 1000, smallName, small * 1000,
                ratio, good ? "OK" : "MISSED (target <= 2)");
    return good;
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
        scrollPerAccount(small); // warms the caches of the program and the engine
        const double s = scrollPerAccount(small);
        const double l = scrollPerAccount(large);
        ok = report("plan per account (100 accounts scrolled)", l, s, "large", "small") && ok;
        const TreeAndRaw load = treeAndRaw(large);
        const bool good = load.ratio <= 2.0;
        std::printf("quantity tree load: tree %.2f ms, grouped select %.2f ms (medians), ratio %.2f (median of the "
                    "rounds' ratios): %s\n",
                    load.tree * 1000, load.raw * 1000, load.ratio, good ? "OK" : "MISSED (target <= 2)");
        ok = good && ok;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 2;
    }
    return ok ? 0 : 1;
}
