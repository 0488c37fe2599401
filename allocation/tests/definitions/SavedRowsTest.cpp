// The distribution rows of an old screen beside the rows another operator saved: which rows the screen shows once
// its edit takes the lock, and which rows a save writes.
#include "allocation/definitions/SavedRows.h"

#include <gtest/gtest.h>

namespace vamo::allocation {

namespace {

// "ktnr:plan" per row, a leading position "p=" for rows read from the database.
std::vector<DistributionRow> rows(const QString& text)
{
    // Builds rows from a comma list, empty items skipped, so "" gives no rows.
    std::vector<DistributionRow> out;
    for (const QString& item : text.split(u',', Qt::SkipEmptyParts)) {
        DistributionRow r;
        QString rest = item;
        // Only an item with "=" gets a POSNR; one without it, as "K3:1", stands for a row added on
        // the screen and never stored.
        if (rest.contains(u'=')) {
            r.insert(QStringLiteral("POSNR"), rest.section(u'=', 0, 0).toInt());
            rest = rest.section(u'=', 1);
        }
        r.insert(QStringLiteral("KTNR"), rest.section(u':', 0, 0));
        r.insert(QStringLiteral("PLANWERT"), rest.section(u':', 1).toDouble());
        // ISTWERT is 0.0 in every row, so rows differ only in position, receiver and plan value.
        r.insert(QStringLiteral("ISTWERT"), 0.0);
        out.push_back(r);
    }
    return out;
}

// Drops POSNR, so an expected string checks the order of receivers and their plan values;
// QString::number prints 10.0 as "10".
QString text(const std::vector<DistributionRow>& rs)
{
    QStringList out;
    for (const DistributionRow& r : rs)
        out << r.value(QStringLiteral("KTNR")).toString() + u':' + QString::number(r.value(QStringLiteral("PLANWERT")).toDouble());
    return out.join(u',');
}

} // namespace

TEST(SavedRows, AnOldScreenTakesTheRowsSavedMeanwhileAndKeepsItsOwnChanges)
{
    const struct Case {
        const char* what;
        const char* shown;
        const char* read;
        const char* saved;
        const char* expected;
    } cases[] = {
        {"nothing saved meanwhile", "1=K1:10,2=K2:50,3=T1:7", "1=K1:10,2=K2:50,3=T1:5", "1=K1:10,2=K2:50,3=T1:5",
         "K1:10,K2:50,T1:7"},
        {"another row changed", "1=K1:10,2=K2:50,3=T1:7", "1=K1:10,2=K2:50,3=T1:5", "1=K1:10,2=K2:55,3=T1:5",
         "K1:10,K2:55,T1:7"},
        {"the same row changed: this screen's value", "1=K1:10,2=K2:60", "1=K1:10,2=K2:50", "1=K1:10,2=K2:55",
         "K1:10,K2:60"},
        {"a row removed and renumbered by the other", "1=K1:10,2=K2:50,3=T1:7", "1=K1:10,2=K2:50,3=T1:5",
         "1=K2:50,2=T1:5", "K2:50,T1:7"},
        {"a row added by the other", "1=K1:10,K3:1", "1=K1:10", "1=K1:10,2=T1:5", "K1:10,K3:1,T1:5"},
        {"a row removed here stays removed", "1=K1:10", "1=K1:10,2=K2:50", "1=K1:10,2=K2:55", "K1:10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The shown, read and saved lists go to withSavedRows in that order; the merged rows must
        // match the expected list.
        const MergedRows m = withSavedRows(rows(QLatin1String(c.shown)), rows(QLatin1String(c.read)), rows(QLatin1String(c.saved)));
        EXPECT_EQ(text(m.rows), QLatin1String(c.expected));
    }
    // The shown row of a receiver the other operator removed goes.
    const MergedRows m = withSavedRows(rows(QStringLiteral("1=K1:10,2=K2:50")), rows(QStringLiteral("1=K1:10,2=K2:50")),
                                       rows(QStringLiteral("1=K2:50")));
    // One entry per shown row: -1 for the K1 row, whose receiver the saved list lacks, and 0 for
    // the K2 row, the first merged row.
    EXPECT_EQ(m.shownAt, (std::vector<int>{-1, 0}));
}

TEST(SavedRows, ASaveWritesTheRowsThatDifferFromTheStoredOnes)
{
    // One flag per row of the first list: K1:10 equals stored position 1, K2 differs in plan (55
    // against 50), position 3 has no stored row, and position 4 holds another receiver.
    const std::vector<bool> write = rowsToWrite(rows(QStringLiteral("1=K1:10,2=K2:55,3=T1:5,4=K3:1")),
                                                rows(QStringLiteral("1=K1:10,2=K2:50,4=T1:5")));
    EXPECT_EQ(write, (std::vector<bool>{false, true, true, true}));
}

} // namespace vamo::allocation
