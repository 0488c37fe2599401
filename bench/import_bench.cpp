// The posting import on a large interface file: BRQVAMO.STD records (origin "E", the cost lines derived by the
// triggers) through the import run's ImportBuchungen, against raw inserts of the very K_BUCH rows the import
// stored, on the same kind of connection: over TCP EXECUTE BLOCKs of 90 unguarded inserts, embedded prepared
// single-row inserts. Every pass runs on a fresh copy of the same client (without forced writes), in one
// transaction with its commit.
// A small round of both first warms the program, the engine and the file cache; then five rounds of both, in
// alternating order; the ratio of each round's two passes is taken and their median compared with the target: a
// loaded machine slows single passes unevenly (on a shared virtual machine a pass runs at half speed when the
// processor it lands on is busy on the host).
// Prints the wall-clock and the CPU ratio; the target: the import at least 0.8 of the raw rate on the wall clock
// (exit code 1 below it). The CPU is this process's (embedded: program and engine); over TCP the server's CPU is
// added when the server listening on the test port can be seen in /proc.
//   import_bench embedded|tcp [records] [rounds]
// The TCP mode uses the test server (VAMO_FB_SERVER, VAMO_FB_USER, VAMO_FB_PASSWORD) and reports nothing (exit 0)
// when there is none.
#include <QWidget> // the settings object holds widget pointers

#include "bench/BenchSupport.h"
#include "exchange/import/ImportRun.h"
#include "exchange/import/InterfaceFiles.h"
#include "exchange/tests/import/ImportClient.h"
#include "exchange/tests/import/InterfaceRecord.h"
#include "framework/db/ForcedWrites.h"
#include "tests/DbFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <optional>
#include <unistd.h>

namespace {

using namespace vamo::exchange::import;
using vamo::exchange::test::InterfaceRecord;

constexpr int kBlockRows = 90;
constexpr int kWarmUpRecords = 2000;

// Records on cost centre 100, every other one with cost centre 300 as counter account, over the months of 2024.
void writeInterfaceFile(const QString& path, int records)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray chunk;
    for (int i = 0; i < records; ++i) {
        InterfaceRecord r = InterfaceRecord::posting();
        r.at(10, QStringLiteral("B%1").arg(i % 10000000))
            .at(18, QStringLiteral("%1%2%3").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(24))
            .at(24, QStringLiteral("Zeile %1").arg(i))
            .at(44, i % 3 ? QStringLiteral("S") : QStringLiteral("H"))
            .at(45, QString::number(1 + i % 9973))
            .at(170, QStringLiteral("100"));
        if (i % 2)
            r.at(182, QStringLiteral("K")).at(183, QStringLiteral("300"));
        chunk += r.bytes();
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
}

// The K_BUCH rows the import stored, in the columns of its insert.
std::vector<QVariantList> storedRows(TsDatabase& db)
{
    std::vector<QVariantList> rows;
    TsTransaction tr(db);
    TsStatement st(db, QStringLiteral("select ") + postingInsertColumns().join(QLatin1Char(','))
                           + QStringLiteral(" from K_BUCH order by JOURNALNR"));
    st.Execute(tr);
    while (st.Next())
        rows.push_back(st.Row());
    return rows;
}

// The parameter declarations of the insert's columns for EXECUTE BLOCK, from the catalogue.
QStringList columnTypes(TsDatabase& db)
{
    QStringList types;
    TsTransaction tr(db);
    for (const QString& column : postingInsertColumns()) {
        TsStatement st(db, QStringLiteral("select f.rdb$field_type, coalesce(f.rdb$character_length, f.rdb$field_length) "
                                          "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = "
                                          "rf.rdb$field_source where rf.rdb$relation_name = 'K_BUCH' and "
                                          "rf.rdb$field_name = :c"));
        st.SetParam(QStringLiteral("c"), column);
        st.Execute(tr);
        if (!st.Next())
            throw EDatabaseError(QStringLiteral("K_BUCH.%1 fehlt").arg(column));
        const int type = st.Value(0).toInt();
        types << (type == 37 || type == 14 ? QStringLiteral("VARCHAR(%1)").arg(st.Value(1).toInt())
                  : type == 8 || type == 7 ? QStringLiteral("INTEGER")
                  : type == 27 || type == 10 ? QStringLiteral("DOUBLE PRECISION")
                                             : QStringLiteral("DATE"));
    }
    return types;
}

// The text of an EXECUTE BLOCK inserting `count` rows of the columns with the types.
QString blockSql(const QString& head, int count, const QStringList& types)
{
    QStringList declarations;
    QString body;
    int p = 0;
    for (int r = 0; r < count; ++r) {
        QStringList refs;
        for (const QString& type : types) {
            declarations << QStringLiteral("p%1 %2=?").arg(p).arg(type);
            refs << QStringLiteral(":p%1").arg(p++);
        }
        body += head + refs.join(QLatin1Char(',')) + QStringLiteral(");\n");
    }
    return QStringLiteral("execute block (%1) as begin\n%2end").arg(declarations.join(QLatin1Char(',')), body);
}

qint64 count(TsDatabase& db, const QString& table)
{
    TsTransaction tr(db);
    TsStatement st(db, QStringLiteral("select count(*) from ") + table);
    st.Execute(tr);
    return st.Next() ? st.Value(0).toLongLong() : -1;
}

// The CPU seconds of the process listening on the TCP port of this machine (the test server), from /proc; nothing
// when it cannot be seen.
std::optional<double> listenerCpuSeconds(int port)
{
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (port <= 0 || !tcp.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray inode;
    for (const QByteArray& line : tcp.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // local address "IP:PORT" in hex, state 0A = LISTEN, inode in column 10
        if (f.size() > 9 && f[1].endsWith(':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0'))
            && f[3] == "0A")
            inode = "socket:[" + f[9] + ']';
    }
    if (inode.isEmpty())
        return std::nullopt;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!pid.front().isDigit())
            continue;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
            char target[64] = {};
            const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
            if (n > 0 && inode == QByteArray(target, int(n))) {
                QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
                if (!stat.open(QIODevice::ReadOnly))
                    return std::nullopt;
                const QByteArray text = stat.readAll();
                // after "(name) ": state is field 3, utime 14, stime 15
                const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
                if (f.size() < 13)
                    return std::nullopt;
                return double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
            }
        }
    }
    return std::nullopt;
}

struct Times {
    double wall = 0, cpu = 0;
};

// Measures a pass: wall clock and the CPU of this process plus, over TCP, of the server.
template <typename F> Times measure(int serverPort, F pass)
{
    const std::optional<double> serverBefore = listenerCpuSeconds(serverPort);
    QElapsedTimer wall;
    wall.start();
    const std::clock_t cpu = std::clock();
    pass();
    Times t;
    t.wall = vamo::bench::seconds(wall);
    t.cpu = double(std::clock() - cpu) / CLOCKS_PER_SEC;
    const std::optional<double> serverAfter = listenerCpuSeconds(serverPort);
    if (serverBefore && serverAfter)
        t.cpu += *serverAfter - *serverBefore;
    return t;
}

class Bench {
public:
    Bench(bool tcp, std::optional<vamo::test::TestServer> server, const QString& clientFile)
        : tcp_(tcp), server_(std::move(server)), client_(clientFile)
    {
        serverPort_ = server_ ? server_->port.toInt() : 0;
    }
    bool serverCpuSeen() const { return listenerCpuSeconds(serverPort_).has_value(); }

    // The import of the interface file on a fresh copy of the client; the rows it stored when asked for.
    Times importPass(int records, qint64& postings, qint64& lines, std::vector<QVariantList>* rows)
    {
        TsDatabase db;
        open(db);
        BasisDefs().Database = &db;
        BasisDefs().SetValue(QStringLiteral("Bedname"), QStringLiteral("TST"));
        QStringList protocol;
        const Times t = measure(serverPort_, [&] { vamo::exchange::test::importPostingsOn(db, protocol); });
        postings = count(db, QStringLiteral("K_BUCH"));
        lines = count(db, QStringLiteral("K_AUTOBUCH"));
        if (postings != records || !protocol.contains(QStringLiteral("Erfolgreich Beendet.")))
            throw EVamo(QStringLiteral("expected %1 postings, stored %2\n%3")
                            .arg(records)
                            .arg(postings)
                            .arg(protocol.mid(std::max<qsizetype>(0, protocol.size() - 30)).join(u'\n')));
        if (rows)
            *rows = storedRows(db);
        BasisDefs().Database = nullptr;
        db.Close();
        return t;
    }

    // The raw inserts of the rows on a fresh copy of the client: over TCP in blocks of unguarded inserts,
    // embedded one prepared insert per row.
    Times rawPass(const std::vector<QVariantList>& rows, qint64 postings, qint64 lines)
    {
        TsDatabase db;
        open(db);
        const QStringList& columns = postingInsertColumns();
        const QString head = QStringLiteral("insert into K_BUCH (") + columns.join(QLatin1Char(','))
                             + QStringLiteral(") values (");
        const QStringList types = tcp_ ? columnTypes(db) : QStringList();
        const Times t = measure(serverPort_, [&] {
            TsTransaction tr(db);
            if (!tcp_) {
                QStringList marks;
                for (int i = 0; i < columns.size(); ++i)
                    marks << QStringLiteral("?");
                TsStatement ins(db, head + marks.join(QLatin1Char(',')) + QLatin1Char(')'), false);
                for (const QVariantList& row : rows) {
                    for (int i = 0; i < row.size(); ++i)
                        ins.SetParam(i, row[i]);
                    ins.Execute(tr);
                }
            } else {
                for (size_t first = 0; first < rows.size(); first += kBlockRows) {
                    const size_t n = std::min<size_t>(kBlockRows, rows.size() - first);
                    TsStatement block(db, blockSql(head, int(n), types), false);
                    int p = 0;
                    for (size_t r = first; r < first + n; ++r)
                        for (const QVariant& v : rows[r])
                            block.SetParam(p++, v);
                    block.Execute(tr);
                }
            }
            tr.Commit();
        });
        if (count(db, QStringLiteral("K_BUCH")) != postings || count(db, QStringLiteral("K_AUTOBUCH")) != lines)
            throw EVamo(QStringLiteral("the raw pass stored other rows than the import"));
        db.Close();
        return t;
    }

private:
    // A fresh copy of the client, attached (the copy of the previous pass goes first).
    void open(TsDatabase& db)
    {
        const QString file = client_ + QStringLiteral(".pass.fdb");
        QFile::remove(file);
        if (!QFile::copy(client_, file))
            throw EVamo(QStringLiteral("cannot copy %1").arg(client_));
        if (tcp_)
            db.Open(server_->server + QLatin1Char(':') + file, server_->params());
        else
            db.Open(file, vamo::test::embeddedParams());
    }

    bool tcp_;
    std::optional<vamo::test::TestServer> server_;
    QString client_;
    int serverPort_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("embedded");
    const int records = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200000;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const bool tcp = mode == QLatin1String("tcp");
    const auto server = tcp ? vamo::test::testServer() : std::nullopt;
    if (tcp && !server) {
        std::printf("tcp: %s; skipped\n", vamo::test::noServerReason());
        return 0;
    }
    try {
        QTemporaryDir dir;
        const QString clientFile = dir.filePath(QStringLiteral("client.fdb"));
        const QString interfaceFile = dir.filePath(QStringLiteral("BRQVAMO.STD"));
        {
            // The import client with a definition of the interface file that maps every column of the reader onto
            // its namesake; every pass starts from a copy of it (the embedded connection lets go of the file first).
            vamo::exchange::test::ImportClient c;
            std::vector<QByteArray> names;
            for (const InterfaceColumn& column : postingInterfaceColumns())
                names.push_back(column.name.toUtf8());
            std::vector<std::pair<const char*, const char*>> mapping;
            for (const QByteArray& name : names)
                mapping.emplace_back(name.constData(), name.constData());
            c.definition("K", 1, "K_BUCH", "BRQVAMO.STD", interfaceFile, mapping);
            c.dm.TA_ImpFiles.Close();
            c.client.db().Close();
            QFile::copy(c.client.path(), clientFile);
        }
        // Both sides write the same pages; with forced writes the disk of a shared machine, not the program,
        // would set the pace.
        SetForcedWrites(clientFile, vamo::test::embeddedParams(), false);
        Bench bench(tcp, server, clientFile);
        qint64 postings = 0, lines = 0;
        std::vector<QVariantList> rows;

        writeInterfaceFile(interfaceFile, std::min(records, kWarmUpRecords));
        bench.importPass(std::min(records, kWarmUpRecords), postings, lines, &rows);
        bench.rawPass(rows, postings, lines);

        writeInterfaceFile(interfaceFile, records);
        std::vector<double> importWall, importCpu, rawWall, rawCpu;
        const auto add = [](std::vector<double>& wall, std::vector<double>& cpu, const Times& t) {
            wall.push_back(t.wall);
            cpu.push_back(t.cpu);
        };
        for (int round = 0; round < rounds; ++round) {
            // The first round's import yields the rows of the raw passes; later rounds alternate the order.
            if (round % 2 == 0) {
                add(importWall, importCpu, bench.importPass(records, postings, lines, round == 0 ? &rows : nullptr));
                add(rawWall, rawCpu, bench.rawPass(rows, postings, lines));
            } else {
                add(rawWall, rawCpu, bench.rawPass(rows, postings, lines));
                add(importWall, importCpu, bench.importPass(records, postings, lines, nullptr));
            }
            std::printf("%-8s round %d: import %7.2f s (CPU %7.2f s), raw %7.2f s (CPU %7.2f s)\n", qPrintable(mode),
                        round + 1, importWall.back(), importCpu.back(), rawWall.back(), rawCpu.back());
            std::fflush(stdout);
        }
        // The ratio of each round (its two passes ran side by side, under the same load), then their median.
        std::vector<double> wallRatios, cpuRatios;
        for (size_t i = 0; i < importWall.size(); ++i) {
            wallRatios.push_back(rawWall[i] / importWall[i]);
            cpuRatios.push_back(rawCpu[i] / importCpu[i]);
        }
        using vamo::bench::median;
        const double rawSeconds = median(rawWall), importSeconds = median(importWall);
        const double wallRatio = median(wallRatios);
        const double cpuRatio = median(cpuRatios);
        std::printf("%-8s raw %s: %8d rows in %7.2f s = %9.0f rows/s\n", qPrintable(mode),
                    tcp ? "EXECUTE BLOCK (90 rows)" : "prepared single rows  ", records, rawSeconds, records / rawSeconds);
        std::printf("%-8s ImportBuchungen (BRQVAMO.STD): %8d rows in %7.2f s = %9.0f rows/s\n", qPrintable(mode),
                    records, importSeconds, records / importSeconds);
        std::printf("%-8s %lld cost lines derived; medians of %d rounds; CPU %s: raw %.2f s, import %.2f s\n",
                    qPrintable(mode), lines, rounds,
                    !tcp ? "of this process (program and engine)"
                    : bench.serverCpuSeen() ? "of this process and the server"
                                            : "of this process only (the server is not visible)",
                    median(rawCpu), median(importCpu));
        std::printf("%-8s ratio import / raw (median of the rounds): wall %.2f, CPU %.2f (target: wall >= 0.8)\n",
                    qPrintable(mode), wallRatio, cpuRatio);
        return wallRatio >= 0.8 ? 0 : 1;
    } catch (const EVamo& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
}
