// The allocation run on a generated client: 200 assignment rows of every kind and sub-kind, booked for IST over the
// twelve months of a fiscal year, one transaction per row as the allocation form calls them, on the embedded
// engine. Reports the seconds and the rows per second against the target of 20 seconds (exit code 1 above it), the
// part of them spent in the commits (the database writes its changed pages synchronously, so that part follows the
// disk's latency rather than the procedures) and the processor time of the run. The same rows are then run on a
// second client with the earlier bodies of the allocation procedures (bench/AllocBenchReference.sql), so that both
// figures come from the same machine at the same time: the run must stay within 1.2 times the earlier figure.
//   alloc_bench [rows]
#include <QWidget> // the settings object holds widget pointers

#include "bench/BenchSupport.h"
#include "tests/client/ClientDb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <cstdio>
#include <sys/resource.h>

namespace {

// One assignment kind: the kind letter stored in kzverrech, the sub-kind stored in kzverteil, and
// the word that completes the allocation procedure's name.
struct Kind {
    const char* kz;
    const char* kzverteil;
    const char* word;
};

// Sixteen kind/sub-kind pairs. Kind i gets the numbers 100 + i in k_verrech and k_verteil, for
// example 100 for A/1 and 115 for U/B.
const Kind kinds[] = {{"A", "1", "abgrenzung"}, {"A", "2", "abgrenzung"}, {"Z", "P", "zuschlag"},
                      {"Z", "G", "zuschlag"},   {"R", "F", "verrechnung"}, {"R", "L", "verrechnung"},
                      {"V", "F", "verteilung"}, {"V", "P", "verteilung"},  {"V", "L", "verteilung"},
                      {"V", "T", "verteilung"}, {"V", "B", "verteilung"},  {"V", "K", "verteilung"},
                      {"U", "F", "umlage"},     {"U", "P", "umlage"},      {"U", "L", "umlage"},
                      {"U", "B", "umlage"}};

// Fills the whole client in one transaction, committed at the end, so the allocation run starts
// from committed data.
void generate(vamo::test::ClientDb& c, int rows)
{
    auto& db = c.db();
    TsTransaction tr(db);
    const auto exec = [&](const QString& sql, const QVariantList& params = {}) { vamo::bench::execIn(db, tr, sql, params); };
    exec(QStringLiteral("insert into brqdef (satzart, ind1, w1) values ('KO1', '', '01.01.2025')"));
    exec(QStringLiteral("insert into k_basis (lfdnr, abgerechbis, ilvgrundlage, ilvumlvertei, ilvohneminus) "
                        "values (1, '31.12.2024', 'N', 'J', 'N')"));
    // Centre k gets service k % 3 + 1, so every centre points at one of the three k_leistung rows
    // inserted below.
    const int centres = 60, objects = 20;
    for (int k = 1; k <= centres; ++k)
        exec(QStringLiteral("insert into kst (kstnr, bezeich1, leistnr) values (?, 'Kst', ?)"), {k, k % 3 + 1});
    for (int t = 1; t <= objects; ++t)
        exec(QStringLiteral("insert into ktr (ktrnr, bezeich1) values (?, 'Ktr')"), {QStringLiteral("P%1").arg(t)});
    for (int l = 1; l <= 3; ++l)
        exec(QStringLiteral("insert into k_leistung (leistnr, bezeich, preisistfix, preisistvar) values (?, 'L', 2, 3)"),
             {l});
    // Ten cost types, 4000 to 4009. The block below posts only the even ones, and the assignments
    // use all ten.
    for (int ko = 4000; ko < 4010; ++ko)
        exec(QStringLiteral("insert into koart (koartnr, kontenart) values (?, '1')"), {ko});
    // The postings and quantities of the twelve months are written server-side in one EXECUTE BLOCK.
    exec(QStringLiteral(
             "execute block (centres integer = ?, objects integer = ?) as "
             "declare m integer = 1; declare k integer; declare ko integer; declare e integer; declare kt varchar(13); "
             "begin while (m <= 12) do begin k = 1; "
             "  while (k <= centres + objects) do begin "
             "    kt = iif(k <= centres, 'K' || k, 'TP' || cast(k - centres as varchar(12))); ko = 4000; "
             "    while (ko < 4010) do begin "
             "      insert into k_buch (herkunft, monat, ktnr, koartnr, kzsh, btrfixvar, betrag) "
             "      values ('M', 202500 + :m, :kt, :ko, 'S', iif(mod(:ko, 4) = 0, 'F', 'V'), "
             "              100.0 + mod(:k * 37 + :ko + :m * 11, 900) + 0.37); "
             "      ko = ko + 2; end "
             "    e = 1; "
             "    while (k <= centres and e <= 4) do begin "
             "      insert into k_mengen (satzart, ktnr, leistnr, empfktnr, monat, journalnr, istmenge, planmenge) "
             "      values ('L', :kt, mod(:k, 3) + 1, 'K' || cast(mod(:k + :e * 7, :centres) + 1 as varchar(12)), 202500 + :m, 0, "
             "              10 + mod(:k + :e + :m, 13), 12); "
             "      e = e + 1; end "
             "    k = k + 1; end "
             "  m = m + 1; end end"),
         {centres, objects});
    // A header row numbered 1, followed below by one row per kind.
    exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich) values ('0', 1, 'Bench')"));
    const int nKinds = int(sizeof(kinds) / sizeof(kinds[0]));
    for (int i = 0; i < nKinds; ++i) {
        const Kind& kd = kinds[i];
        exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, kzverteil, verteilnr, refleistnr, sendekoart, "
                            "refkst1, kzrefkst1, refktr1, kzrefktr1, refkoart1, refkst2, kzrefkst2, refktr2, kzrefktr2, "
                            "refkoart2, kzpreise, kzlartpreise, preisistfix, preisistvar, prozistfix, prozistvar) values "
                            "(?, ?, ?, ?, '1-3', '4000-4009', '1-30', 'J', ' -zzzzzzzzzzzz', 'J', '4000-4004', "
                            "'31-60', 'J', '', 'J', '4005-4009', '1', 'J', 4, 6, 5, 10)"),
             {QString::fromLatin1(kd.kz), 100 + i, QString::fromLatin1(kd.kzverteil), 100 + i});
        // Six distribution positions per kind on K9, K18, ..., K54, with values 11 to 16.
        for (int p = 1; p <= 6; ++p)
            exec(QStringLiteral("insert into k_verteil (verteilnr, posnr, ktnr, istwert, planwert) values (?, ?, ?, ?, ?)"),
                 {100 + i, p, QStringLiteral("K%1").arg(p * 9), 10 + p, 10 + p});
    }
    // Row r takes kind r % 16, centre K(r % 60 + 1) and cost type 4000 + r % 10. For r = 17 that
    // is A/2, K18 and 4007. With 200 rows (200 = 16 × 12 + 8), the first eight kinds get 13 rows
    // and the others 12.
    for (int r = 0; r < rows; ++r) {
        const int i = r % nKinds;
        exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr) "
                            "values (1, ?, ?, ?, ?, ?)"),
             {r + 1, QString::fromLatin1(kinds[i].kz), 100 + i, QStringLiteral("K%1").arg(r % centres + 1),
              4000 + r % 10});
    }
    tr.Commit();
}

// Processor time of this process (the embedded engine runs in it): user and system seconds.
std::pair<double, double> processorSeconds()
{
    // ru_utime and ru_stime are seconds plus microseconds. The lambda joins them into fractional
    // seconds.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {sec(u.ru_utime), sec(u.ru_stime)};
}

// Per kind/sub-kind: total seconds of its rows including their commits, the commit share alone,
// and its row count.
struct KindTime {
    double seconds = 0;
    double commit = 0;
    int rows = 0;
};

// The earlier bodies of the procedures: bench/AllocBenchReference.sql of the source tree.
QStringList referenceProcedures()
{
    // VAMO_SOURCE_DIR, when set, names the source tree directly.
    QString folder = qEnvironmentVariable("VAMO_SOURCE_DIR");
    if (folder.isEmpty()) {
        // Otherwise the search starts at the folder of the running executable and climbs at most
        // six levels. If the file is never found, the open below fails and the list is empty.
        QDir d(QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath());
        for (int i = 0; i < 6 && !d.exists(QStringLiteral("bench/AllocBenchReference.sql")); ++i)
            d.cdUp();
        folder = d.path();
    }
    QFile f(QDir(folder).filePath(QStringLiteral("bench/AllocBenchReference.sql")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // Blocks are separated by a line holding only "--". Each keeps its text from "ALTER PROCEDURE"
    // on. Blocks without that text are dropped.
    for (const QString& block : QString::fromLatin1(f.readAll()).split(QStringLiteral("\n--\n"))) {
        const qsizetype start = block.indexOf(QStringLiteral("ALTER PROCEDURE"));
        if (start >= 0)
            out << block.mid(start);
    }
    return out;
}

struct Figures {
    double seconds = 0, commits = 0, user = 0, system = 0;
    int rows = 0, postings = 0, lines = 0;
    QVariantList sums;
    std::map<QString, KindTime> perKind;
};

// Each call builds a new client, so the two runs in main share no data. An empty procedure list
// measures the procedures as they are.
Figures runAllocation(int rows, const QStringList& procedures)
{
    vamo::test::ClientDb client;
    generate(client, rows);
    auto& db = client.db();
    // The replacement bodies are installed after the fill and before anything is timed.
    for (const QString& sql : procedures)
        db.ExecuteImmediate(sql, false);
    // Runs the rows kind by kind in the order A, Z, R, V, U, then by table number.
    std::vector<QVariantList> assignments = client.rows(QStringLiteral(
        "select t.kzverrech, t.verrechnr, t.ktnr, t.koartnr, v.kzverteil from k_verrtab t join k_verrech v on "
        "v.kzverrech = t.kzverrech and v.verrechnr = t.verrechnr order by "
        "position(t.kzverrech in 'AZRVU'), t.verrtabnr"));
    Figures f;
    f.rows = int(assignments.size());
    const auto cpuStart = processorSeconds();
    QElapsedTimer timer;
    timer.start();
    for (const QVariantList& a : assignments) {
        const qint64 rowStart = timer.nsecsElapsed();
        const QString kz = a[0].toString().trimmed();
        QString word;
        for (const Kind& k : kinds)
            if (kz == QLatin1String(k.kz))
                word = QString::fromLatin1(k.word);
        // The U and V procedures take two more trailing arguments, passed as 0, 0, making 13
        // instead of 11.
        const bool thirteen = kz == QLatin1String("U") || kz == QLatin1String("V");
        TsTransaction tr(db);
        TsStatement st(db,
                       QStringLiteral("select rnotiz from brq_vamo_ilv_%1 (?, 'I', ?, ?, 'IST', 202501, 202512, 'D', "
                                      "'BENCH', 1, 0%2)")
                           .arg(word, thirteen ? QStringLiteral(", 0, 0") : QString()),
                       false);
        st.SetParam(0, a[1].toString());
        st.SetParam(1, a[2]);
        st.SetParam(2, a[3]);
        st.Execute(tr);
        while (st.Next()) // every row: the procedure books month by month while its rows are fetched
            ++f.lines;
        st.Close();
        // The commit is timed on its own. It is counted both in the row's seconds and in the
        // commit share.
        const qint64 commitStart = timer.nsecsElapsed();
        tr.Commit();
        // Keys such as "V/P". The std::map makes print list them in sorted order.
        auto& k = f.perKind[a[0].toString().trimmed() + QLatin1Char('/') + a[4].toString().trimmed()];
        k.seconds += double(timer.nsecsElapsed() - rowStart) / 1e9;
        k.commit += double(timer.nsecsElapsed() - commitStart) / 1e9;
        f.commits += double(timer.nsecsElapsed() - commitStart) / 1e9;
        ++k.rows;
    }
    // The total also includes statement preparation and the kind lookup, so it is at least the sum
    // of the per-kind seconds.
    f.seconds = double(timer.nsecsElapsed()) / 1e9;
    const auto cpuEnd = processorSeconds();
    f.user = cpuEnd.first - cpuStart.first;
    f.system = cpuEnd.second - cpuStart.second;
    // The generated postings have origin 'M', so only postings booked by the run are counted.
    f.postings = client.value(QStringLiteral("select count(*) from k_buch where herkunft starting with 'I'")).toInt();
    // What was booked, to compare runs of different versions of the procedures.
    f.sums = client.rows(QStringLiteral(
        "select count(*), sum(fixkost), sum(varkost), sum(abs(fixkost) + abs(varkost)), sum(posnr * (fixkost + varkost)) "
        "from k_autobuch where herkunft starting with 'I'")).front();
    return f;
}

void print(const char* title, const Figures& f)
{
    std::printf("%s: %d rows x 12 months IST, %d postings, %d protocol lines in %.2f s (%.1f rows/s)\n", title, f.rows,
                f.postings, f.lines, f.seconds, f.rows / f.seconds);
    std::printf("  of it in commits %.2f s; processor time user %.2f s, system %.2f s\n", f.commits, f.user, f.system);
    std::printf("  lines %d, fixed %.2f, variable %.2f, absolute %.2f, weighted %.2f\n", f.sums[0].toInt(),
                f.sums[1].toDouble(), f.sums[2].toDouble(), f.sums[3].toDouble(), f.sums[4].toDouble());
    for (const auto& [kind, time] : f.perKind)
        std::printf("  %-4s %3d rows %8.2f s (commits %6.2f s)\n", qPrintable(kind), time.rows, time.seconds,
                    time.commit);
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults to 200 assignment rows.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 200;
    const Figures now = runAllocation(rows, {});
    print("allocation run", now);
    const QStringList earlier = referenceProcedures();
    bool withinEarlier = true;
    if (earlier.isEmpty()) {
        std::printf("earlier procedures: bench/AllocBenchReference.sql not found\n");
    } else {
        const Figures before = runAllocation(rows, earlier);
        print("with the earlier procedures", before);
        // For example, an earlier run of 10 s allows at most 12 s now.
        withinEarlier = now.seconds <= 1.2 * before.seconds;
        std::printf("allocation run %.2f s, with the earlier procedures %.2f s: %.2f times (at most 1.2: %s)\n",
                    now.seconds, before.seconds, now.seconds / before.seconds, withinEarlier ? "met" : "MISSED");
    }
    std::printf("allocation run %.2f s; target 20 s: %s\n", now.seconds, now.seconds <= 20 ? "met" : "MISSED");
    // When the reference file is missing, withinEarlier stays true, and only the 20 s target
    // decides the exit code.
    return now.seconds <= 20 && withinEarlier ? 0 : 1;
}
