// The paged table against one plain select: random walks (next, prior, first, last, move by, locate, locate key,
// refresh, filter, master change) over tables many windows long; after every step the loaded window, read around
// the current row, must be the matching slice of `SELECT ... ORDER BY` over the same rows.
#include "framework/data/DataSource.h"
#include "framework/table/TsTable.h"
#include "tests/DbFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace vamo::test;

namespace {

// T has the key ID; U has no key (the table falls back to the row identity). Keys with duplicates, NULLs, scaled
// numerics (NUMERIC(9,2) is a scaled integer, NUMERIC(15,2) a double in dialect 1) and dates.
void createTables(TsDatabase& db, int rows)
{
    for (const char* t : {"T", "U"})
        db.ExecuteImmediate(QStringLiteral("create table %1 (ID integer %2, SA integer, K1 varchar(10), "
                                           "K2 numeric(9,2), K3 numeric(15,2), D date, V integer)")
                                .arg(QLatin1String(t), QLatin1String(t[0] == 'T' ? "not null primary key" : "")));
    db.ExecuteImmediate("create descending index T_K1_DESC on T (K1)");
    db.ExecuteImmediate("create index T_K1 on T (K1)");
    std::mt19937 rnd(7);
    TsTransaction tr(db);
    for (const char* t : {"T", "U"}) {
        TsStatement ins(db, QStringLiteral("insert into %1 values (:ID, :SA, :K1, :K2, :K3, :D, :V)")
                                .arg(QLatin1String(t)));
        for (int i = 1; i <= rows; ++i) {
            const int r = int(rnd() % 1000);
            ins.SetParam("ID", i);
            ins.SetParam("SA", 1 + i % 2);
            ins.SetParam("K1", r % 7 == 0 ? QVariant() : QVariant(QString(QChar(u'A' + r % 5)) + QString::number(r % 3)));
            ins.SetParam("K2", r % 11 == 0 ? QVariant() : QVariant((r % 40) * 0.05 - 0.5));
            ins.SetParam("K3", (r % 25) * 0.1);
            ins.SetParam("D", r % 13 == 0 ? QVariant() : QVariant(QDate(2024, 1, 1).addDays(r % 9)));
            ins.SetParam("V", r);
            ins.Execute(tr);
        }
    }
    tr.Commit();
}

struct WalkCase {
    const char* table;
    const char* orderBy; // the table's ORDER BY
    const char* tie;     // what the plain select adds to make the order total
};

class TableWalk : public ::testing::TestWithParam<WalkCase> {
protected:
    static constexpr int kRows = 240;

    void SetUp() override
    {
        createTables(db_.db(), kRows);
        TsTransaction tr(db_.db());
        TsStatement st(db_.db(), QStringLiteral("select ID, K1, K2, K3, D, V from %1").arg(GetParam().table));
        st.Execute(tr);
        while (st.Next())
            rows_.insert(st.Value(0).toInt(), st.Row());
    }

    // The IDs in window order of the plain select.
    QList<int> oracle(const QString& order, int sa, bool filtered)
    {
        QString sql = QStringLiteral("select ID from %1 where SA = %2").arg(GetParam().table).arg(sa);
        if (filtered)
            sql += QStringLiteral(" and V < 500");
        sql += QStringLiteral(" order by ") + order + QStringLiteral(", ") + GetParam().tie;
        TsTransaction tr(db_.db());
        TsStatement st(db_.db(), sql);
        st.Execute(tr);
        QList<int> ids;
        while (st.Next())
            ids << st.Value(0).toInt();
        return ids;
    }

    TempDatabase db_;
    QHash<int, QVariantList> rows_; // each row's values by its ID
};

TEST_P(TableWalk, WindowMatchesThePlainSelect)
{
    const WalkCase c = GetParam();
    TMemTable master;
    master.FieldDefs().Add("SA", ftInteger);
    master.CreateTable();
    master.Open();
    master.AppendRecord({1});
    master.AppendRecord({2});
    master.First();
    TDataSource masterSource;
    masterSource.SetDataSet(&master);

    TsTable t;
    t.SetDatabase(&db_.db());
    t.SetSQL(QStringLiteral("select ID, K1, K2, K3, D, V from %1 order by %2").arg(c.table, c.orderBy));
    t.Satzarten().CreateParam("SA").Value = 1;
    t.SetBufferchunks(6);
    t.SetMasterSource(&masterSource);
    t.SetMasterFields("SA");
    t.SetDetailfields("SA");
    t.Open();

    QString order = c.orderBy;
    int sa = 1;
    bool filtered = false;
    QList<int> ids = oracle(order, sa, filtered);
    int idx = 0;
    std::mt19937 rnd(11);
    int maxLoaded = 0;

    auto check = [&](const QString& step) {
        SCOPED_TRACE(step.toStdString());
        ASSERT_FALSE(ids.isEmpty());
        ASSERT_GE(idx, 0);
        ASSERT_LT(idx, ids.size());
        ASSERT_EQ(t.FieldByName("ID").AsInteger(), ids[idx]) << "position " << idx;
        const int cur = t.CurrentPosition();
        maxLoaded = std::max(maxLoaded, t.RecordCount());
        for (int p = 0; p < t.RecordCount(); ++p) {
            TDataSet::RowScope row(t, p);
            const int o = idx - cur + p;
            ASSERT_TRUE(o >= 0 && o < ids.size()) << "window row " << p << " outside the select";
            ASSERT_EQ(t.FieldByName("ID").AsInteger(), ids[o]) << "window row " << p;
            // Every value of the row, also where the window reused the buffers of rows it dropped.
            const QVariantList& values = rows_[ids[o]];
            for (int f = 1; f < values.size(); ++f) {
                const QVariant v = t.Fields(f)->Value();
                ASSERT_TRUE(v.isNull() ? values[f].isNull() : v == values[f])
                    << "window row " << p << " field " << f << ": " << v.toString().toStdString();
            }
        }
    };
    check("open");
    for (int step = 0; step < 500; ++step) {
        const int op = int(rnd() % 100);
        QString name;
        if (op < 30) {
            name = "next";
            const int moved = t.MoveBy(1);
            ASSERT_EQ(moved, idx + 1 < ids.size() ? 1 : 0);
            idx += moved;
            ASSERT_EQ(t.Eof(), moved == 0);
        } else if (op < 55) {
            name = "prior";
            const int moved = t.MoveBy(-1);
            ASSERT_EQ(moved, idx > 0 ? -1 : 0);
            idx += moved;
            ASSERT_EQ(t.Bof(), moved == 0);
        } else if (op < 65) {
            const int d = int(rnd() % 61) - 30;
            name = QStringLiteral("move by %1").arg(d);
            const int target = std::clamp(idx + d, 0, int(ids.size()) - 1);
            ASSERT_EQ(t.MoveBy(d), target - idx);
            idx = target;
        } else if (op < 69) {
            name = "first";
            t.First();
            idx = 0;
        } else if (op < 73) {
            name = "last";
            t.Last();
            idx = int(ids.size()) - 1;
        } else if (op < 79) {
            name = "refresh";
            t.Refresh();
        } else if (op < 83) {
            const int id = ids[int(rnd() % ids.size())];
            name = QStringLiteral("locate ID %1").arg(id);
            ASSERT_TRUE(t.Locate("ID", id));
            order = "ID";
            ids = oracle(order, sa, filtered);
            idx = int(ids.indexOf(id));
        } else if (op < 88) {
            // Locate key on K1 at a value that may lie between rows.
            const QString v = QString(QChar(u'A' + int(rnd() % 6))) + QString::number(rnd() % 4);
            name = QStringLiteral("locate key K1 %1").arg(v);
            t.LocateKey("K1", v);
            order = "K1";
            ids = oracle(order, sa, filtered);
            // The first row with K1 >= v (NULL is the smallest value); the last row when none is.
            QString sql = QStringLiteral("select count(*) from %1 where SA = %2 and (K1 < '%3' or K1 is null)")
                              .arg(c.table)
                              .arg(sa)
                              .arg(v);
            if (filtered)
                sql += " and V < 500";
            const int before = db_.db().SelectRow(sql).value(0).toInt();
            idx = std::min(before, int(ids.size()) - 1);
        } else if (op < 94) {
            name = "filter";
            const int currentId = ids[idx];
            filtered = !filtered;
            t.SetFilter("V < 500");
            t.SetFiltered(filtered);
            const QList<int> fresh = oracle(order, sa, filtered);
            // The current row, or the next one in window order that is still there, or the last one.
            idx = int(fresh.size()) - 1;
            for (int o = int(ids.indexOf(currentId)); o < ids.size(); ++o)
                if (fresh.contains(ids[o])) {
                    idx = int(fresh.indexOf(ids[o]));
                    break;
                }
            ids = fresh;
        } else {
            name = "master";
            sa = sa == 1 ? 2 : 1;
            if (sa == 1)
                master.First();
            else
                master.Last();
            ids = oracle(order, sa, filtered);
            idx = 0;
        }
        check(QStringLiteral("step %1: %2").arg(step).arg(name));
        if (HasFatalFailure())
            return;
    }
    EXPECT_LE(maxLoaded, 6 + 6 + 30) << "the window stays bounded";
    EXPECT_EQ(t.Satzarten().ParamByName("SA").Value.toInt(), sa);
}

INSTANTIATE_TEST_SUITE_P(Keys, TableWalk,
                         ::testing::Values(WalkCase{"T", "ID", "ID"}, WalkCase{"T", "K1", "ID"},
                                           WalkCase{"T", "K1 desc, K2", "ID"}, WalkCase{"T", "K2 desc", "ID"},
                                           WalkCase{"T", "K3, D desc", "ID"}, WalkCase{"U", "K1", "RDB$DB_KEY"},
                                           WalkCase{"U", "V desc, K2", "RDB$DB_KEY"}),
                         [](const auto& info) { return caseName(info.param.table) + "_" + caseName(info.param.orderBy); });

} // namespace
