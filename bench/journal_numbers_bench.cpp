// Automatic document numbers under load: several programs store postings through the cost journal at full speed
// over TCP at the same time, each posting a new row of the tab "Manuelle" posted as the form posts it (generator
// number, document number claimed from K_BASIS.AKTBELEGNR, derived cost line, all in the store's transaction). A
// refused store is stored again at once, as the operator would, and counted. Afterwards the postings must carry the
// numbers 1..N, each once, K_BASIS the last of them, and every posting its derived cost line.
//   journal_numbers_bench [processes] [postings per process]
// Uses the server named by VAMO_FB_SERVER ("127.0.0.1/<port>") with VAMO_FB_USER and VAMO_FB_PASSWORD, and reports
// nothing (exit 0) when they are not set. Exit code 1 when a store was refused or the numbers are not 1..N.
#include <QWidget>

#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/Locking.h"
#include "framework/table/TsTable.h"
#include "postings/journal/JournalData.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/client/ClientDb.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString user = qEnvironmentVariable("VAMO_FB_USER");
const QString password = qEnvironmentVariable("VAMO_FB_PASSWORD");

TsConnectParams params()
{
    TsConnectParams p;
    p.user = user;
    p.password = password;
    return p;
}

// A client with one cost centre and cost type, the current period 3 of the fiscal year 2024 and automatic document
// numbers that start at 1.
void fill(vamo::test::ClientDb& client)
{
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (100, 'Werk')"));
    client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1, KZSH, KONTENART) values (4711, 'Material', 'S', '1')"));
    client.exec(QStringLiteral("insert into K_BASIS (LFDNR, AKTPER, ABGERECHBIS, ARTBLGNRERF, AKTBELEGNR) "
                               "values (1, 3, ?, 'A', '')"),
                {QDate(2024, 2, 29).startOfDay()});
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) "
                               "values ('KO1', '', '', '', '01.01.2024', '31.12.2024')"));
}

// One storing program: prints "stored <n> refused <m>" at its end; the text of its first refusal goes to stderr.
int store(const QString& database, int postings, int program)
{
    try {
        setMessageSeam([](const MessageRequest& r) {
            std::fprintf(stderr, "message: %s\n", r.text.toLocal8Bit().constData());
            return int(mrYes);
        });
        TsDatabase db;
        db.Open(database, params());
        TBasisDefs defs;
        defs.Database = &db;
        defs.SetValue(QStringLiteral("Bedname"), QStringLiteral("B%1").arg(program));
        vamo::datamodule::TDM_Vamo dm(defs, &db);
        dm.LoadClientSettings();
        TsTable table;
        table.SetDatabase(&db);
        table.SetLockIdentity(vamo::table::LockIdentity{QStringLiteral("B%1_VAMO").arg(program),
                                                        QStringLiteral("B%1").arg(program),
                                                        QStringLiteral("PC%1").arg(program),
                                                        QDateTime(QDate(2024, 3, 1), QTime(8, 0))});
        vamo::postings::journal::JournalData data(table, dm, defs);
        data.setTab(0);
        data.reopen();
        int stored = 0;
        int refused = 0;
        for (int i = 0; i < postings; ++i) {
            table.Append();
            table.FieldByName(QStringLiteral("ktnr")).SetAsString(QStringLiteral("K100"));
            table.FieldByName(QStringLiteral("koartnr")).SetAsFloat(4711);
            table.FieldByName(QStringLiteral("kzsh")).SetAsString(QStringLiteral("S"));
            table.FieldByName(QStringLiteral("betrag")).SetAsFloat(1 + i % 100);
            for (;;) {
                try {
                    table.Post();
                    ++stored;
                    break;
                } catch (const std::exception& e) {
                    if (refused++ == 0)
                        std::fprintf(stderr, "program %d, posting %d refused: %s\n", program, i, e.what());
                    if (refused > 10 * postings)
                        throw;
                }
            }
        }
        std::printf("stored %d refused %d\n", stored, refused);
        std::fflush(stdout);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "program %d failed: %s\n", program, e.what());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Its windows are never shown: it runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("store"))
        return store(args.value(2), args.value(3).toInt(), args.value(4).toInt());

    const QString server = qEnvironmentVariable("VAMO_FB_SERVER");
    if (server.isEmpty() || user.isEmpty()) {
        std::printf("no server (VAMO_FB_SERVER, VAMO_FB_USER, VAMO_FB_PASSWORD unset); skipped\n");
        return 0;
    }
    const int processes = args.size() > 1 ? std::max(1, args.value(1).toInt()) : 8;
    const int postings = args.size() > 2 ? std::max(1, args.value(2).toInt()) : 2000;
    try {
        vamo::test::ClientDb client;
        fill(client);
        client.db().Close(); // the programs reach the client through the server only
        const QString database = server + u':' + client.path();

        QElapsedTimer timer;
        timer.start();
        std::vector<std::unique_ptr<QProcess>> children;
        for (int i = 0; i < processes; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("store"), database, QString::number(postings), QString::number(i + 1)});
            children.push_back(std::move(p));
        }
        long long stored = 0, refused = 0;
        bool ok = true;
        for (auto& p : children) {
            p->waitForFinished(-1);
            const QList<QByteArray> words = p->readAllStandardOutput().trimmed().split(' ');
            if (p->exitCode() != 0 || words.size() != 4 || words[0] != "stored")
                ok = false;
            stored += words.value(1).toLongLong();
            refused += words.value(3).toLongLong();
            std::fprintf(stderr, "%s", p->readAllStandardError().constData());
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;

        TsDatabase db;
        db.Open(database, params());
        const QVariantList numbers = db.SelectRow(QStringLiteral(
            "select count(*), count(distinct BELEGNR), min(cast(BELEGNR as integer)), max(cast(BELEGNR as integer)) "
            "from K_BUCH where HERKUNFT = 'M'"));
        const long long rows = numbers.value(0).toLongLong();
        const long long distinct = numbers.value(1).toLongLong();
        const long long lowest = numbers.value(2).toLongLong();
        const long long highest = numbers.value(3).toLongLong();
        const QString last = db.SelectRow(QStringLiteral("select AKTBELEGNR from K_BASIS")).value(0).toString().trimmed();
        const long long derived = db.SelectRow(QStringLiteral(
            "select count(*) from K_BUCH b where HERKUNFT = 'M' and exists "
            "(select 1 from K_AUTOBUCH a where a.JOURNALNR = b.JOURNALNR)")).value(0).toLongLong();
        db.Close();

        const long long expected = static_cast<long long>(processes) * postings;
        std::printf("%d programs x %d postings over TCP in %.1f s (%.0f postings/s): %lld refusals, %lld stored, "
                    "%lld rows, numbers %lld..%lld (%lld distinct), K_BASIS.AKTBELEGNR %s, %lld with their cost line "
                    "(goal: 0 refusals, %lld rows, 1..%lld)\n",
                    processes, postings, seconds, double(stored) / seconds, refused, stored, rows, lowest, highest,
                    distinct, last.toLatin1().constData(), derived, expected, expected);
        if (!ok || refused != 0 || stored != expected || rows != expected || distinct != rows || lowest != 1
            || highest != rows || last != QString::number(rows) || derived != rows) {
            std::fprintf(stderr, "refusals, rows or numbers differ from the goal\n");
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
