#pragma once
// The measuring parts the journal benchmarks share: a journal (its data over a paged table, as the form holds it)
// opened at its last row, and PageUp through a paged table.
#include "bench/BenchSupport.h"
#include "framework/core/BasisDefs.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/TsTable.h"
#include "postings/journal/JournalData.h"
#include "shell/datamodule/TDM_Vamo.h"

#include <QElapsedTimer>
#include <algorithm>
#include <memory>
#include <vector>

namespace vamo::bench {

inline constexpr int kPage = 30;

inline double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The journal's data on a client: the cost journal, or with a configuration another journal over the same machinery.
struct Journal {
    explicit Journal(TsDatabase& db, const postings::journal::JournalConfig* config = nullptr) : dm(defs, &db)
    {
        defs.Database = &db;
        defs.SetValue(QStringLiteral("Bedname"), QStringLiteral("MAI"));
        dm.LoadClientSettings();
        table.SetDatabase(&db);
        data = config ? std::make_unique<postings::journal::JournalData>(table, dm, defs, *config)
                      : std::make_unique<postings::journal::JournalData>(table, dm, defs);
        data->setTab(0);
    }
    TBasisDefs defs;
    datamodule::TDM_Vamo dm;
    TsTable table;
    std::unique_ptr<postings::journal::JournalData> data;
};

// Opens the journal's tab at its last row with the rows a grid shows above it.
inline void showLastRows(Journal& j)
{
    j.data->reopen();
    for (int i = 0; i < 20 && !j.table.Bof(); ++i)
        j.table.Prior();
}

// The median milliseconds of opening the journal's tab at its last row.
inline double openAtLast(Journal& j)
{
    std::vector<double> times;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer t;
        t.start();
        showLastRows(j);
        times.push_back(ms(t));
    }
    return median(times);
}

// Opening at the last row, a large journal against a small one, as a ratio that single sub-millisecond openings
// cannot give under load: `samples` samples, each the mean of `batch` openings, the two journals in turns so that a
// sample pair sees the same load; the medians of the times and of the pairs' ratios, and the ratios' quartiles.
struct OpenRatio {
    double bigMs = 0, smallMs = 0, ratio = 0, lowerQuartile = 0, upperQuartile = 0;
};

inline OpenRatio openAtLastRatio(Journal& big, Journal& small, int samples = 41, int batch = 10)
{
    const auto sample = [batch](Journal& j) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < batch; ++i)
            showLastRows(j);
        return ms(t) / batch;
    };
    sample(big); // warms the caches of the program and the engine
    sample(small);
    std::vector<double> bigTimes, smallTimes, ratios;
    for (int i = 0; i < samples; ++i) {
        bigTimes.push_back(sample(big));
        smallTimes.push_back(sample(small));
        ratios.push_back(bigTimes.back() / std::max(smallTimes.back(), 1e-6));
    }
    std::sort(ratios.begin(), ratios.end());
    return {median(bigTimes), median(smallTimes), median(ratios), ratios[ratios.size() / 4],
            ratios[ratios.size() * 3 / 4]};
}

// Rows per second of PageUp (kPage rows a step) over `rows` rows from the last one.
inline double pageUp(TsTable& table, int rows)
{
    table.Last();
    QElapsedTimer t;
    t.start();
    int moved = 0;
    while (moved < rows) {
        const int m = -table.MoveBy(-kPage);
        if (m == 0)
            break;
        moved += m;
    }
    return moved / (ms(t) / 1000.0);
}

// A raw paged table over `sql` (one parameter "herkunft"), the reference of the journal's paging.
inline void openRaw(TsTable& raw, TsDatabase& db, const QString& sql, const QString& herkunft)
{
    raw.SetDatabase(&db);
    raw.SetSQL(sql);
    raw.ParamByName(QStringLiteral("herkunft")).Value = herkunft;
    raw.SetBufferchunks(60);
    raw.Locking = false;
    raw.Open();
}

} // namespace vamo::bench
