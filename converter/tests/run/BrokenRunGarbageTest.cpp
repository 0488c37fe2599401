// The rests of a run killed (SIGKILL) while it inserts postings on the embedded engine: once the next run has
// removed them, every index of the tables the conversion fills holds one entry per row, the unique indexes too. A
// killed engine's cache dies with it, so the file can hold index pages whose rows were never written; entries of
// those no reading and no sweep removes, and every later insert into a unique index passes them.
#include "converter/run/BrokenRunGarbage.h"
#include "framework/db/TsDatabase.h"
#include "tests/KillRunner.h"
#include "tests/client/ClientDb.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <map>

using namespace vamo::converter;

namespace {

constexpr int kCommitted = 2000; // postings of an earlier run, committed
constexpr int kKilledRun = 8000; // postings the killed run would insert
constexpr int kKilledAt = 6000;  // where it is killed

void insertPostings(TsDatabase& db, int count, int stopAt = -1)
{
    TsTransaction tr(db);
    TsStatement insert(db, QStringLiteral("insert into K_BUCH (KTNR, KOARTNR, GKTNR, HERKUNFT, BUDATUM, MONAT, BUTEXT, "
                                          "KZSH, BETRAG, AENDBED, AENDDATUM) values (:KTNR, :KOARTNR, :GKTNR, 'M', "
                                          ":BUDATUM, :MONAT, :BUTEXT, 'S', :BETRAG, 'ADMIN', :BUDATUM)"));
    for (int i = 0; i < count; ++i) {
        if (i == stopAt)
            vamo::test::stopHere(QStringLiteral("postings"));
        insert.SetParam(QStringLiteral("KTNR"), QStringLiteral("K%1").arg(i % 40 + 100));
        insert.SetParam(QStringLiteral("KOARTNR"), 4000 + i % 30);
        insert.SetParam(QStringLiteral("GKTNR"), QStringLiteral("K%1").arg(i % 7 + 200));
        insert.SetParam(QStringLiteral("BUDATUM"), QDateTime(QDate(2004, 7, 1).addDays(i % 365), QTime(0, 0)));
        insert.SetParam(QStringLiteral("MONAT"), 200407 + i % 6);
        insert.SetParam(QStringLiteral("BUTEXT"), QStringLiteral("Buchung %1").arg(i));
        insert.SetParam(QStringLiteral("BETRAG"), i % 1000 + 0.25);
        insert.Execute(tr);
    }
    insert.Close();
    tr.Commit();
}

// Runs a Firebird command-line tool (package firebird3.0-utils) on the database file; its output.
QString firebirdTool(const QString& tool, QStringList args)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        ADD_FAILURE() << tool.toStdString() << " not found";
        return {};
    }
    args << QStringLiteral("-user") << QStringLiteral("SYSDBA");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(120000);
    return QString::fromLocal8Bit(p.readAll());
}

// What the database file's statistics say of a table: its rows and the entries of each of its indexes.
struct TableEntries {
    qint64 rows = -1;
    std::map<QString, qint64> indexes;
};

std::map<QString, TableEntries> entriesOnFile(const QString& path, const QStringList& tables)
{
    QStringList args{QStringLiteral("-r"), QStringLiteral("-i")};
    for (const QString& t : tables)
        args << QStringLiteral("-t") << t;
    args << path;
    static const QRegularExpression tableLine(QStringLiteral("^(\\w+) \\(\\d+\\)$"));
    static const QRegularExpression rowsLine(QStringLiteral("total records: (\\d+)"));
    static const QRegularExpression indexLine(QStringLiteral("^\\s+Index (\\w+) \\(\\d+\\)"));
    static const QRegularExpression nodesLine(QStringLiteral("nodes: (\\d+)"));
    std::map<QString, TableEntries> found;
    QString table, index;
    for (const QString& line : firebirdTool(QStringLiteral("fbstat"), args).split(QLatin1Char('\n'))) {
        if (const auto m = tableLine.match(line); m.hasMatch())
            table = m.captured(1), index.clear();
        else if (const auto r = rowsLine.match(line); r.hasMatch() && !table.isEmpty())
            found[table].rows = r.captured(1).toLongLong();
        else if (const auto i = indexLine.match(line); i.hasMatch())
            index = i.captured(1);
        else if (const auto n = nodesLine.match(line); n.hasMatch() && !table.isEmpty() && !index.isEmpty())
            found[table].indexes[index] = n.captured(1).toLongLong();
    }
    return found;
}

} // namespace

// The child: inserts postings in one transaction and waits at the kill point to be killed.
TEST(BrokenRunGarbage, Child)
{
    const QString path = vamo::test::killDatabase();
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of a kill test";
    TsDatabase db;
    db.Open(path, vamo::test::embeddedParams());
    insertPostings(db, kKilledRun, kKilledAt);
    vamo::test::sayFinished();
}

TEST(BrokenRunGarbage, AfterTheRemovalEveryIndexHoldsOneEntryPerRow)
{
    vamo::test::ClientDb client;
    insertPostings(client.db(), kCommitted);
    // A small page cache: the killed engine has written part of its pages, as on a client far larger than its
    // cache.
    client.db().Close();
    firebirdTool(QStringLiteral("gfix"), {QStringLiteral("-buffers"), QStringLiteral("64"), client.path()});
    client.db().Open(client.path(), vamo::test::embeddedParams());

    const vamo::test::ChildRun run =
        vamo::test::runChild(client.db(), client.path(), QStringLiteral("BrokenRunGarbage.Child"), QStringLiteral("postings"));
    ASSERT_TRUE(run.stopped) << run.output.toStdString();
    ASSERT_TRUE(HasDeadTransaction(client.db()));

    CollectDeadVersions(client.db(), BulkTargetTables(), {}, true);
    EXPECT_EQ(client.value("select count(*) from K_BUCH").toInt(), kCommitted);
    client.db().Close();

    const std::map<QString, TableEntries> entries = entriesOnFile(client.path(), {"K_BUCH", "K_AUTOBUCH"});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at("K_BUCH").rows, kCommitted);
    EXPECT_EQ(entries.at("K_AUTOBUCH").rows, 2 * kCommitted);
    for (const auto& [table, counts] : entries) {
        EXPECT_FALSE(counts.indexes.empty()) << table.toStdString();
        for (const auto& [index, nodes] : counts.indexes)
            EXPECT_EQ(nodes, counts.rows) << table.toStdString() << ": " << index.toStdString();
    }
    client.db().Open(client.path(), vamo::test::embeddedParams());
}
