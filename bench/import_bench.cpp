// The posting import on a large interface file: BRQVAMO.STD records (origin "E", the cost lines derived by the
// triggers) through the import run's ImportBuchungen, against raw inserts of the very K_BUCH rows the import
// stored, on the same kind of connection: over TCP EXECUTE BLOCKs of 90 unguarded inserts, embedded prepared
// single-row inserts. Each pass runs on its own fresh copy of the client, in one transaction with its commit.
// Prints both rates and their ratio; the target: the import at least 0.8 of the raw rate (exit code 1 below it).
//   import_bench embedded|tcp [records]
// The TCP mode uses the test server (VAMO_FB_SERVER, VAMO_FB_USER, VAMO_FB_PASSWORD) and reports nothing (exit 0)
// when there is none.
#include <QWidget> // the settings object holds widget pointers

#include "bench/BenchSupport.h"
#include "exchange/import/ImportRun.h"
#include "exchange/import/InterfaceFiles.h"
#include "exchange/tests/import/ImportClient.h"
#include "exchange/tests/import/InterfaceRecord.h"
#include "tests/DbFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

using namespace vamo::exchange::import;
using vamo::exchange::test::InterfaceRecord;

constexpr int kBlockRows = 90;

// Records on cost centre 100, every other one with cost centre 300 as counter account, over the months of 2024.
void writeInterfaceFile(const QString& path, int records)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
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

// The raw pass: the rows in blocks of unguarded inserts (TCP) or one prepared insert per row (embedded).
void insertRaw(TsDatabase& db, const std::vector<QVariantList>& rows, bool blocks)
{
    const QStringList& columns = postingInsertColumns();
    const QString head = QStringLiteral("insert into K_BUCH (") + columns.join(QLatin1Char(',')) + QStringLiteral(") values (");
    const auto sqlFor = [&](int count, const QStringList& types) {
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
    };
    TsTransaction tr(db);
    if (!blocks) {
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
        const QStringList types = columnTypes(db);
        for (size_t first = 0; first < rows.size(); first += kBlockRows) {
            const size_t count = std::min<size_t>(kBlockRows, rows.size() - first);
            TsStatement block(db, sqlFor(int(count), types), false);
            int p = 0;
            for (size_t r = first; r < first + count; ++r)
                for (const QVariant& v : rows[r])
                    block.SetParam(p++, v);
            block.Execute(tr);
        }
    }
    tr.Commit();
}

qint64 count(TsDatabase& db, const QString& table)
{
    TsTransaction tr(db);
    TsStatement st(db, QStringLiteral("select count(*) from ") + table);
    st.Execute(tr);
    return st.Next() ? st.Value(0).toLongLong() : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("embedded");
    const int records = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200000;
    const bool tcp = mode == QLatin1String("tcp");
    const auto server = tcp ? vamo::test::testServer() : std::nullopt;
    if (tcp && !server) {
        std::printf("tcp: %s; skipped\n", vamo::test::noServerReason());
        return 0;
    }
    try {
        QTemporaryDir dir;
        const QString rawFile = dir.filePath(QStringLiteral("raw.fdb"));
        const QString importFile = dir.filePath(QStringLiteral("import.fdb"));
        const QString interfaceFile = dir.filePath(QStringLiteral("BRQVAMO.STD"));
        writeInterfaceFile(interfaceFile, records);
        {
            // The import client with a definition of the interface file that maps every column of the reader onto
            // its namesake; both passes start from a copy of it (the embedded connection lets go of the file first).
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
            QFile::copy(c.client.path(), rawFile);
            QFile::copy(c.client.path(), importFile);
        }
        const auto open = [&](TsDatabase& d, const QString& file) {
            if (tcp)
                d.Open(server->server + QLatin1Char(':') + file, server->params());
            else
                d.Open(file, vamo::test::embeddedParams());
        };

        // The import pass, through the run as the import form starts it.
        TsDatabase importDb;
        open(importDb, importFile);
        BasisDefs().Database = &importDb;
        BasisDefs().SetValue(QStringLiteral("Bedname"), QStringLiteral("TST"));
        QStringList protocol;
        QElapsedTimer imp;
        imp.start();
        const std::clock_t importCpu = std::clock();
        {
            TDM_ImpExp dm(&importDb);
            DM_ImpExpRegistration registration(dm);
            vamo::exchange::test::TestServices services(dm, importDb);
            dm.OpenDefinitions(QStringLiteral("K"));
            ImportRun run(dm.TA_ImpFiles, services);
            run.satzart = QStringLiteral("K");
            run.mode = ImportRun::Import;
            run.RunImport(202401, 202412, true);
            protocol = run.protocol;
            dm.TA_ImpFiles.Close();
        }
        const double importSeconds = vamo::bench::seconds(imp);
        const double importCpuSeconds = double(std::clock() - importCpu) / CLOCKS_PER_SEC;
        const qint64 imported = count(importDb, QStringLiteral("K_BUCH"));
        const qint64 importLines = count(importDb, QStringLiteral("K_AUTOBUCH"));
        if (imported != records || !protocol.contains(QStringLiteral("Erfolgreich Beendet."))) {
            std::fprintf(stderr, "expected %d postings, stored %lld\n%s\n", records, imported,
                         qPrintable(protocol.mid(std::max<qsizetype>(0, protocol.size() - 30)).join(u'\n')));
            return 1;
        }
        const std::vector<QVariantList> rows = storedRows(importDb);
        BasisDefs().Database = nullptr;
        importDb.Close();

        // The raw pass on the other copy.
        TsDatabase rawDb;
        open(rawDb, rawFile);
        QElapsedTimer raw;
        raw.start();
        const std::clock_t rawCpu = std::clock();
        insertRaw(rawDb, rows, tcp);
        const double rawSeconds = vamo::bench::seconds(raw);
        const double rawCpuSeconds = double(std::clock() - rawCpu) / CLOCKS_PER_SEC;
        if (count(rawDb, QStringLiteral("K_BUCH")) != imported || count(rawDb, QStringLiteral("K_AUTOBUCH")) != importLines) {
            std::fprintf(stderr, "the raw pass stored other rows than the import\n");
            return 1;
        }
        rawDb.Close();

        const double rawRate = records / rawSeconds;
        const double importRate = records / importSeconds;
        const double ratio = importRate / rawRate;
        std::printf("%-8s raw %s: %8d rows in %7.2f s = %9.0f rows/s\n", qPrintable(mode),
                    tcp ? "EXECUTE BLOCK (90 rows)" : "prepared single rows  ", records, rawSeconds, rawRate);
        std::printf("%-8s ImportBuchungen (BRQVAMO.STD): %8d rows in %7.2f s = %9.0f rows/s\n", qPrintable(mode),
                    records, importSeconds, importRate);
        std::printf("%-8s %lld cost lines derived; CPU of this process: raw %.2f s, import %.2f s\n", qPrintable(mode),
                    importLines, rawCpuSeconds, importCpuSeconds);
        std::printf("%-8s ratio import / raw: %.2f (target >= 0.8)\n", qPrintable(mode), ratio);
        return ratio >= 0.8 ? 0 : 1;
    } catch (const EVamo& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
}
