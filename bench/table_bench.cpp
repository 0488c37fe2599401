// The paged table over a posting-like table of many rows (ascending and descending index on its key), against the
// same table with 1,000 rows, in one run:
//   - opening and showing the first window, as a ratio large / small;
//   - scrolling forward row by row (rows per second) with the largest window held, against a plain cursor of the
//     access layer reading the same rows;
//   - a grid (offscreen) paging through the same rows with PageDown: rows per second against the table's own
//     forward scroll, the largest window the table held and the most rows the grid's model held;
//   - Last and LocateKey anywhere (milliseconds).
// The three readings run in rounds one after the other, so that the readings compared ran under the same load of
// the machine; each round's figures are printed, and each ratio is the median of the rounds' ratios.
//   table_bench [rows]
#include "bench/BenchSupport.h"
#include "framework/data/DataSource.h"
#include "framework/db/TsDatabase.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/TsTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

void createPostings(TsDatabase& db, const QString& name, int rows)
{
    db.ExecuteImmediate(QStringLiteral("create table %1 (ID integer not null, KTNR char(13), MONAT integer, "
                                       "BETRAG numeric(15,2), TEXT varchar(60), DATUM date, "
                                       "constraint PK_%1 primary key (ID))")
                            .arg(name));
    db.ExecuteImmediate(QStringLiteral("create descending index %1_DESC on %1 (ID)").arg(name));
    // Written server-side in one EXECUTE BLOCK.
    TsTransaction tr(db);
    vamo::bench::execIn(db, tr, QStringLiteral(
        "execute block (n integer = ?) as declare i integer = 1; "
        "begin while (i <= n) do begin "
        "  insert into %1 values (:i, 'K' || cast(1000 + mod(:i, 500) as varchar(12)), 202401 + mod(:i, 12), :i * 1.25, "
        "    'Buchung Nr. ' || :i, cast('2024-01-01' as timestamp) + mod(:i, 365)); "
        "  i = i + 1; end end").arg(name),
        {rows});
    tr.Commit();
    db.ExecuteImmediate(QStringLiteral("set statistics index PK_%1").arg(name));
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Open the table and walk through the first window (40 rows, as a grid shows them).
double openFirstWindow(TsDatabase& db, const QString& name)
{
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
        TsTable t;
        t.SetDatabase(&db);
        t.SetSQL(QStringLiteral("select * from %1 order by ID").arg(name));
        t.SetBufferchunks(80);
        QElapsedTimer timer;
        timer.start();
        t.Open();
        t.MoveBy(39);
        times.push_back(ms(timer));
    }
    return median(times);
}

struct Rate {
    double rowsPerSecond = 0;
    int rows = 0;
    int largestWindow = 0;
    int largestModel = 0;
};

// Scrolls a paged table forward row by row over `rows` rows.
Rate tableScroll(TsDatabase& db, int rows)
{
    TsTable t;
    t.SetDatabase(&db);
    t.SetSQL(QStringLiteral("select * from BUCH order by ID"));
    t.SetBufferchunks(80);
    QElapsedTimer timer;
    timer.start();
    t.Open();
    Rate r;
    for (int i = 0; i < rows; ++i) {
        t.MoveBy(1);
        r.largestWindow = std::max(r.largestWindow, t.RecordCount());
    }
    const double elapsed = ms(timer);
    r.rows = t.FieldByName(QStringLiteral("ID")).AsInteger();
    r.rowsPerSecond = r.rows / (elapsed / 1000);
    return r;
}

// Reads the same rows with a plain cursor of the access layer (every value of a row, as the access layer gives it).
Rate plainCursor(TsDatabase& db, int rows)
{
    QElapsedTimer timer;
    timer.start();
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, QStringLiteral("select * from BUCH order by ID"));
    st.Execute(tr);
    Rate r;
    while (r.rows < rows + 1 && st.Next()) {
        const QVariantList row = st.Row();
        r.rows += row.isEmpty() ? 0 : 1;
    }
    r.rowsPerSecond = r.rows / (ms(timer) / 1000);
    return r;
}

// Pages through the first `rows` rows in a grid of about 40 visible rows.
Rate gridPaging(TsDatabase& db, int rows)
{
    TsTable t;
    t.SetDatabase(&db);
    t.SetSQL(QStringLiteral("select * from BUCH order by ID"));
    t.Open();
    TDataSource src;
    src.SetDataSet(&t);
    vamo::grid::TsGrid grid;
    grid.resize(800, 40 * grid.verticalHeader()->defaultSectionSize() + grid.horizontalHeader()->sizeHint().height()
                         + 2 * grid.frameWidth());
    grid.SetDataSource(&src);
    grid.show();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    Rate r;
    int pages = 0;
    while (!t.Eof() && t.FieldByName(QStringLiteral("ID")).AsInteger() <= rows) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(&grid, &e);
        r.largestWindow = std::max(r.largestWindow, t.RecordCount());
        r.largestModel = std::max(r.largestModel, grid.model()->rowCount());
        ++pages;
    }
    const double elapsed = ms(timer);
    r.rows = t.FieldByName(QStringLiteral("ID")).AsInteger();
    r.rowsPerSecond = r.rows / (elapsed / 1000);
    std::printf("  grid paging: %d rows (%d PageDown of %d rows) in %.0f ms = %.0f rows/s, largest window %d rows, "
                "largest model %d rows, Bufferchunks %d\n",
                r.rows, pages, grid.VisibleRowCount(), elapsed, r.rowsPerSecond, r.largestWindow, r.largestModel,
                t.Bufferchunks());
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    QTemporaryDir dir;
    TsConnectParams params;
    params.user = QStringLiteral("SYSDBA");
    try {
        TsDatabase db;
        db.Create(dir.filePath(QStringLiteral("bench.fdb")), params);
        QElapsedTimer fill;
        fill.start();
        createPostings(db, QStringLiteral("BUCH"), rows);
        createPostings(db, QStringLiteral("BUCHKLEIN"), 1000);
        std::printf("filled %d + 1000 rows in %.1f s\n", rows, ms(fill) / 1000);

        const double large = openFirstWindow(db, QStringLiteral("BUCH"));
        const double small = openFirstWindow(db, QStringLiteral("BUCHKLEIN"));
        std::printf("open + first window: %.2f ms on %d rows, %.2f ms on 1000 rows, ratio %.2f\n", large, rows, small,
                    large / small);

        const int scroll = std::min(rows - 1, 300000);
        constexpr int kRounds = 5;
        std::vector<double> tableRatios, gridRatios;
        int largestWindow = 0, largestModel = 0;
        for (int round = 1; round <= kRounds; ++round) {
            const Rate plain = plainCursor(db, scroll);
            const Rate table = tableScroll(db, scroll);
            std::printf("round %d: plain cursor %d rows = %.0f rows/s; forward scroll %d rows = %.0f rows/s, largest "
                        "window %d rows; paged table / plain cursor %.2f\n",
                        round, plain.rows, plain.rowsPerSecond, table.rows, table.rowsPerSecond, table.largestWindow,
                        table.rowsPerSecond / plain.rowsPerSecond);
            const Rate grid = gridPaging(db, scroll);
            std::printf("  grid paging / table forward scroll %.2f\n", grid.rowsPerSecond / table.rowsPerSecond);
            tableRatios.push_back(table.rowsPerSecond / plain.rowsPerSecond);
            gridRatios.push_back(grid.rowsPerSecond / table.rowsPerSecond);
            largestWindow = std::max(largestWindow, grid.largestWindow);
            largestModel = std::max(largestModel, grid.largestModel);
        }
        std::printf("paged table / plain cursor: %.2f (median of %d rounds)\n", median(tableRatios), kRounds);
        std::printf("grid paging / table forward scroll: %.2f (median of %d rounds; largest window %d rows, largest "
                    "model %d rows)\n",
                    median(gridRatios), kRounds, largestWindow, largestModel);

        TsTable t;
        t.SetDatabase(&db);
        t.SetSQL(QStringLiteral("select * from BUCH order by ID"));
        t.SetBufferchunks(80);
        t.Open();
        QElapsedTimer timer;
        std::vector<double> lasts;
        for (int i = 0; i < 5; ++i) {
            t.First();
            timer.restart();
            t.Last();
            lasts.push_back(ms(timer));
        }
        std::printf("Last: %.2f ms (median of 5), at ID %d\n", median(lasts), t.FieldByName("ID").AsInteger());

        std::mt19937 rnd(3);
        std::vector<double> locates;
        for (int i = 0; i < 50; ++i) {
            const int id = 1 + int(rnd() % unsigned(rows));
            timer.restart();
            t.LocateKey(QStringLiteral("ID"), id);
            locates.push_back(ms(timer));
            if (t.FieldByName("ID").AsInteger() != id) {
                std::fprintf(stderr, "LocateKey %d found %d\n", id, t.FieldByName("ID").AsInteger());
                return 1;
            }
        }
        std::printf("LocateKey: %.2f ms median, %.2f ms worst of 50\n", median(locates),
                    *std::max_element(locates.begin(), locates.end()));
        timer.restart();
        t.MoveBy(-200);
        std::printf("200 rows backwards after a locate: %.2f ms\n", ms(timer));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
