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

// The median milliseconds of opening the journal's tab at its last row with the rows a grid shows above it.
inline double openAtLast(Journal& j)
{
    std::vector<double> times;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer t;
        t.start();
        j.data->reopen();
        for (int i = 0; i < 20 && !j.table.Bof(); ++i)
            j.table.Prior();
        times.push_back(ms(t));
    }
    return median(times);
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
