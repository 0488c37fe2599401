/*
 * Checks drawing numbers from a number range kept in BRQDEF (SATZART 'TI', IND1 the table, IND2
 * the record kind, F2 the key field, W1 and W2 the bounds, W3 the last number drawn, W4 the step)
 * and inserting numbered rows with NumberedInsert. The pure functions in numberrange and
 * NumberedInsert::insertSql are tested without a database. The fixture adds the locking schema and
 * a KST table with a unique key on KSTNR and SATZART. Its helpers write range rows, taken numbers,
 * read W3 back and count rows. Two tests use a second attachment, to run concurrent draws and to
 * hold the range row.
 */
#include "framework/table/NumberRange.h"

#include "LockingSchema.h"
#include "framework/db/TsDatabase.h"
#include "tests/DbFixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSet>
#include <latch>
#include <thread>

using namespace vamo::table;
using vamo::test::TempDatabase;

namespace {

TEST(NumberRangeDraw, FirstCandidateWrapsAndSteps)
{
    struct Case {
        NumberRangeRow range; // f2, w1, w2, w3, w4
        TFieldType type;
        const char* expected;
    };
    // W3 plus the step past W2 restarts at W1 plus the step: 1995+10=2005 > 1999 gives
    // 1000+10=1010, and 1999+1 gives 1001. A W3 below W1 also gives W1 plus the step (500 gives
    // 1001). String keys keep their width ("0150" gives "0151"); when W2 is not a number no range
    // test applies, so "A999" steps to "B000", and an empty W2 lets "K0009" step to "K0010".
    const Case cases[] = {
        {{"KSTNR", "1000", "1999", "1999", "1"}, ftInteger, "1001"}, // past the end: successor of W1
        {{"KSTNR", "1000", "1999", "1005", "1"}, ftInteger, "1006"},
        {{"KSTNR", "1000", "1999", "500", "1"}, ftInteger, "1001"},  // below the start
        {{"KSTNR", "1000", "1999", "1000", "10"}, ftSmallint, "1010"},
        {{"KSTNR", "1000", "1999", "1995", "10"}, ftInteger, "1010"},
        {{"KSTNR", "1", "9999", "", ""}, ftInteger, "1"}, // nothing drawn yet: W3 counts as 0, the step as 1
        {{"NR", "0100", "0199", "0150", "1"}, ftString, "0151"},
        {{"NR", "0100", "0199", "0199", "1"}, ftString, "0101"},
        {{"NR", "A100", "A999", "A999", "1"}, ftString, "B000"}, // W2 no number: no range test
        {{"NR", "K0001", "", "K0009", "1"}, ftString, "K0010"},
    };
    // W3 in the failure output names the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(numberrange::firstCandidate(c.range, c.type), QString::fromLatin1(c.expected))
            << c.range.w3.toStdString();
}

TEST(NumberRangeDraw, GivenNumbersAndRangeTest)
{
    struct Case {
        const char* number;
        TFieldType type;
        bool given;
    };
    // Expected: an empty string is not a given number, but an empty date is. "0" counts for a
    // string but not for an integer, and a non-numeric text does not count for an integer. Float
    // values use a decimal comma: "0,5" counts, while "0,000001" does not.
    const Case given[] = {{"", ftString, false}, {"0", ftString, true}, {"0", ftInteger, false},
                          {"abc", ftInteger, false}, {"12", ftSmallint, true}, {"0,000001", ftFloat, false},
                          {"0,5", ftFloat, true}, {"", ftDateTime, true}};
    for (const Case& c : given)
        EXPECT_EQ(numberrange::numberGiven(QString::fromLatin1(c.number), c.type), c.given) << c.number;

    const NumberRangeRow numbers{"KSTNR", "1000", "1999", "1500", "1"};
    EXPECT_TRUE(numberrange::inRange(QStringLiteral("1000"), numbers, ftInteger));
    EXPECT_TRUE(numberrange::inRange(QStringLiteral("1999"), numbers, ftInteger));
    EXPECT_FALSE(numberrange::inRange(QStringLiteral("2000"), numbers, ftInteger));
    EXPECT_FALSE(numberrange::inRange(QStringLiteral("999"), numbers, ftInteger));
    EXPECT_FALSE(numberrange::inRange(QStringLiteral("999"), numbers, ftString)); // ordinal: "999" > "1999"
    // Bounds wider than an int: the upper one is not cut to its first nine digits.
    EXPECT_TRUE(numberrange::inRange(QStringLiteral("1500000000"), {"LEISTNR", "1", "999999999999", "", "1"}, ftInteger));
    // W2 "A999" is not a number, so no range test applies and any value passes.
    EXPECT_TRUE(numberrange::inRange(QStringLiteral("ZZZ"), {"NR", "A100", "A999", "", ""}, ftString));
    // An empty range row never contains a number.
    EXPECT_FALSE(numberrange::inRange(QStringLiteral("5"), NumberRangeRow{}, ftInteger)); // no range row
    // Float keys of up to 12 digits compare as numbers (an int would lose them).
    const NumberRangeRow wide{"KSTNR", "1", "999999999999", "0", "1"};
    EXPECT_TRUE(numberrange::inRange(QStringLiteral("1"), wide, ftFloat));
    EXPECT_TRUE(numberrange::inRange(QStringLiteral("999999999999"), wide, ftFloat));
    EXPECT_FALSE(numberrange::inRange(QStringLiteral("1000000000000"), wide, ftFloat));
    // With W3 "0", the first float candidate is W3 plus the step, 1.
    EXPECT_EQ(numberrange::firstCandidate(wide, ftFloat), QStringLiteral("1"));
}

TEST(NumberRangeDraw, InsertStatementAndDefaultValues)
{
    NumberedInsert::Request r;
    r.mainTable = QStringLiteral("KST");
    r.keyField = QStringLiteral("KSTNR");
    r.satzarten = QStringList{QStringLiteral("SATZART")};
    // Default lines are "name=value". A line without '=' is ignored, and a line for the key field
    // does not add a second KSTNR column. Columns come in the order key, record kinds, defaults,
    // each with a parameter of the same name.
    r.defaultFields = QStringList{QStringLiteral("ANLBED=ANNA"), QStringLiteral("ANLDATUM=\"now\""),
                                  QStringLiteral("no value line"), QStringLiteral("KSTNR=9")};
    EXPECT_EQ(NumberedInsert::insertSql(r),
              QStringLiteral("Insert into KST (KSTNR, SATZART, ANLBED, ANLDATUM) Values (:KSTNR, :SATZART, :ANLBED, "
                             ":ANLDATUM)"));
    const QDateTime now(QDate(2024, 5, 6), QTime(7, 8, 9));
    // A quoted "now", trimmed and in any case, becomes the time passed in; an unquoted NOW stays
    // plain text.
    EXPECT_EQ(numberrange::defaultFieldValue(QStringLiteral(" \"Now\""), now), QVariant(now));
    EXPECT_EQ(numberrange::defaultFieldValue(QStringLiteral("NOW"), now), QVariant(QStringLiteral("NOW")));
    // A field name that holds ';' makes insertSql throw EVamo.
    r.defaultFields = QStringList{QStringLiteral("X;DROP=1")};
    EXPECT_THROW(NumberedInsert::insertSql(r), EVamo);
}

class NumberRange : public ::testing::Test {
protected:
    void SetUp() override
    {
        vamo::test::createLockingSchema(t.db());
        // SATZART defaults to '', so rows without a kind share the key part ''; the unique key
        // makes a taken number fail the insert.
        t.db().ExecuteImmediate(QStringLiteral(
            "create table KST (KSTNR integer not null, SATZART varchar(3) default '' not null, "
            "BEZEICHNUNG varchar(40), ANLBED varchar(20), ANLDATUM date)"));
        t.db().ExecuteImmediate(QStringLiteral("create unique index KST_KEY on KST (KSTNR, SATZART)"));
    }

    // Adds a range row with step W4 '1' and commits it, so draws on any attachment see it; an
    // empty ind2 is a range without a record kind.
    void range(const QString& ind2, const QString& w1, const QString& w2, const QString& w3,
               const QString& f2 = QStringLiteral("KSTNR"))
    {
        TsTransaction tr(t.db());
        TsStatement st(t.db(), QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, F2, W1, W2, W3, W4) values "
                                              "('TI', 'KST', :IND2, :F2, :W1, :W2, :W3, '1')"));
        st.SetParam(QStringLiteral("IND2"), ind2);
        st.SetParam(QStringLiteral("F2"), f2);
        st.SetParam(QStringLiteral("W1"), w1);
        st.SetParam(QStringLiteral("W2"), w2);
        st.SetParam(QStringLiteral("W3"), w3);
        st.Execute(tr);
        tr.Commit();
    }

    // Occupies a number so that a draw has to step over it.
    void existing(int nr, const QString& satzart = {})
    {
        TsTransaction tr(t.db());
        TsStatement st(t.db(), QStringLiteral("insert into KST (KSTNR, SATZART) values (:N, :S)"));
        st.SetParam(QStringLiteral("N"), nr);
        st.SetParam(QStringLiteral("S"), satzart);
        st.Execute(tr);
        tr.Commit();
    }

    // Reads W3 of the range for one record kind; with no matching row, value(0) is invalid and the
    // result is an empty string.
    QString w3(const QString& ind2 = {})
    {
        return t.db()
            .SelectRow(QStringLiteral("select W3 from BRQDEF where SATZART = 'TI' and IND1 = 'KST' and IND2 = :I"),
                       {{QStringLiteral("I"), ind2}})
            .value(0)
            .toString();
    }

    int count() { return t.db().SelectRow(QStringLiteral("select count(*) from KST")).value(0).toInt(); }

    static NumberedInsert::Request request(bool perKind = false)
    {
        NumberedInsert::Request r;
        // The lower-case table name still finds the range row with IND1 'KST'.
        r.mainTable = QStringLiteral("kst");
        r.keyField = QStringLiteral("KSTNR");
        r.keyType = ftInteger;
        r.defaultFields = QStringList{QStringLiteral("ANLBED=ANNA"), QStringLiteral("ANLDATUM=\"NOW\"")};
        if (perKind)
            r.satzarten = QStringList{QStringLiteral("SATZART")};
        return r;
    }

    TempDatabase t;
};

TEST_F(NumberRange, DrawWrapsToTheStartAndStampsTheDefaults)
{
    // W3 equals W2, so the draw wraps to 1001 and stores it as the new W3.
    range({}, QStringLiteral("1000"), QStringLiteral("1999"), QStringLiteral("1999"));
    NumberedInsert ins(t.db());
    int after = 0;
    ins.afterInsert = [&] { ++after; };
    QString number;
    ASSERT_TRUE(ins.insert(request(), number));
    EXPECT_EQ(number, QStringLiteral("1001"));
    EXPECT_EQ(w3(), QStringLiteral("1001"));
    EXPECT_EQ(after, 1);
    const QVariantList row = t.db().SelectRow(QStringLiteral("select ANLBED, ANLDATUM from KST where KSTNR = 1001"));
    ASSERT_EQ(row.size(), 2);
    EXPECT_EQ(row[0].toString(), QStringLiteral("ANNA"));
    // ANLDATUM comes from the quoted "NOW" default and must lie within ten minutes of the current
    // time.
    EXPECT_LT(qAbs(row[1].toDateTime().secsTo(QDateTime::currentDateTime())), 600);
}

TEST_F(NumberRange, TakenNumbersAreSteppedOver)
{
    // The candidate 1006 and then 1007 are taken, so 1008 is drawn and kept as W3; the next draw
    // starts from there and gets 1009.
    range({}, QStringLiteral("1000"), QStringLiteral("1999"), QStringLiteral("1005"));
    existing(1006);
    existing(1007);
    NumberedInsert ins(t.db());
    QString number;
    ASSERT_TRUE(ins.insert(request(), number));
    EXPECT_EQ(number, QStringLiteral("1008"));
    EXPECT_EQ(w3(), QStringLiteral("1008"));
    number.clear();
    ASSERT_TRUE(ins.insert(request(), number));
    EXPECT_EQ(number, QStringLiteral("1009"));
}

TEST_F(NumberRange, NumbersAreDrawnPerRecordKind)
{
    // Each record kind has its own W3, so B draws 51 and A draws 11, and the new row carries the
    // kind A.
    range(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("999"), QStringLiteral("10"));
    range(QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("999"), QStringLiteral("50"));
    NumberedInsert ins(t.db());
    NumberedInsert::Request r = request(true);
    QString number;
    r.satzartValues = {QStringLiteral("B")};
    ASSERT_TRUE(ins.insert(r, number));
    EXPECT_EQ(number, QStringLiteral("51"));
    number.clear();
    r.satzartValues = {QStringLiteral("A")};
    ASSERT_TRUE(ins.insert(r, number));
    EXPECT_EQ(number, QStringLiteral("11"));
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("select SATZART from KST where KSTNR = 11")).value(0).toString(),
              QStringLiteral("A"));
    EXPECT_EQ(w3(QStringLiteral("A")), QStringLiteral("11"));
    EXPECT_EQ(w3(QStringLiteral("B")), QStringLiteral("51"));
}

TEST_F(NumberRange, GivenNumbers)
{
    range({}, QStringLiteral("1000"), QStringLiteral("1999"), QStringLiteral("1100"));
    existing(1500);
    NumberedInsert ins(t.db());
    NumberedInsert::Request r = request();

    // A given number inside the range is inserted as it is.
    QString number = QStringLiteral("1200");
    EXPECT_TRUE(ins.insert(r, number));
    EXPECT_EQ(number, QStringLiteral("1200"));
    EXPECT_EQ(w3(), QStringLiteral("1100")); // a given number leaves the range alone

    number = QStringLiteral("1500"); // taken: no row, no error
    // A taken given number returns false without an exception, and no row is added.
    EXPECT_FALSE(ins.insert(r, number));

    number = QStringLiteral("5000"); // outside the range: allowed without the range check only
    r.checkRange = true;
    EXPECT_THROW(ins.insert(r, number), EVamo);
    r.checkRange = false;
    EXPECT_TRUE(ins.insert(r, number));
    // Rows 1500, 1200 and 5000.
    EXPECT_EQ(count(), 3);
}

TEST_F(NumberRange, RefusalsAndErrors)
{
    // This range numbers the field OTHER, not the requested KSTNR.
    range({}, QStringLiteral("1000"), QStringLiteral("1999"), QStringLiteral("1100"), QStringLiteral("OTHER"));
    NumberedInsert ins(t.db());
    QString number;
    NumberedInsert::Request r = request();

    r.keyField = QStringLiteral("KSTNR;SATZART"); // a key of two fields is not numbered
    EXPECT_FALSE(ins.insert(r, number));

    r = request(); // the range numbers another field
    EXPECT_THROW(ins.insert(r, number), EVamo);

    r.mainTable = QStringLiteral("KTR"); // no range at all
    EXPECT_THROW(ins.insert(r, number), EVamo);

    // Another database error is reported, and nothing stays behind.
    t.db().ExecuteImmediate(QStringLiteral("update BRQDEF set F2 = 'KSTNR'"));
    r = request();
    r.defaultFields << QStringLiteral("NOCOLUMN=1");
    EXPECT_THROW(ins.insert(r, number), EDatabaseError);
    EXPECT_TRUE(number.isEmpty());
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(w3(), QStringLiteral("1100"));
}

// Two operators draw from one range at the same time, each on an attachment of its own: every row gets a
// number of its own, and W3 ends at the highest.
TEST_F(NumberRange, ConcurrentDrawsEndWithDistinctNumbers)
{
    // W3 starts at W1, so the first number drawn is 1001; 50 draws stay far below W2.
    range({}, QStringLiteral("1000"), QStringLiteral("9999"), QStringLiteral("1000"));
    constexpr int perSide = 25;
    QStringList drawn[2];
    std::latch start(2);
    // Each thread draws on its own attachment and NumberedInsert; a failed insert adds nothing, so
    // the size checks below catch it.
    auto run = [&](int side) {
        TsDatabase db;
        db.Open(t.path(), vamo::test::embeddedParams());
        NumberedInsert ins(db);
        start.arrive_and_wait();
        for (int i = 0; i < perSide; ++i) {
            QString number;
            if (ins.insert(request(), number))
                drawn[side] << number;
        }
    };
    std::thread a(run, 0);
    std::thread b(run, 1);
    a.join();
    b.join();

    ASSERT_EQ(drawn[0].size(), perSide);
    ASSERT_EQ(drawn[1].size(), perSide);
    // Counting distinct values shows that no number was handed out twice; W3 must end at the
    // highest one.
    QSet<int> numbers;
    int highest = 0;
    for (const QStringList& side : drawn)
        for (const QString& n : side) {
            numbers.insert(n.toInt());
            highest = std::max(highest, n.toInt());
        }
    EXPECT_EQ(numbers.size(), 2 * perSide);
    EXPECT_EQ(count(), 2 * perSide);
    EXPECT_EQ(w3(), QString::number(highest));
}

// Another connection holds the range row (an open change of the number range): a draw gives up after a short wait
// and names the number range, not just "a record"; once the other transaction ends the draw succeeds.
TEST_F(NumberRange, ARangeHeldByAnotherConnectionIsNamedAfterAShortWait)
{
    range({}, QStringLiteral("1000"), QStringLiteral("9999"), QStringLiteral("1000"));
    TsDatabase other;
    other.Open(t.path(), vamo::test::embeddedParams());
    TsTransaction holder(other);
    // The uncommitted update by another connection locks the range row until holder commits; W3 =
    // W3 leaves the value as it was.
    TsStatement hold(other, QStringLiteral("update BRQDEF set W3 = W3 where SATZART = 'TI' and IND1 = 'KST'"));
    hold.Execute(holder);

    NumberedInsert ins(t.db());
    QString number;
    QElapsedTimer waited;
    waited.start();
    // The draw must throw EDatabaseError with a text that names the table; returning normally is a
    // failure.
    try {
        ins.insert(request(), number);
        ADD_FAILURE() << "drawn while the range was held";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Der Nummernkreis der Tabelle KST wird gerade von einem "
                                                       "anderen Bediener benutzt.")))
            << e.text().toStdString();
    }
    // The draw must give up within ten seconds instead of waiting for the holder's transaction.
    EXPECT_LT(waited.elapsed(), 10000);
    EXPECT_EQ(count(), 0);

    holder.Commit();
    // After the commit the row is free, and W3 is still 1000, so the draw gets 1001.
    ASSERT_TRUE(ins.insert(request(), number));
    EXPECT_EQ(number, QStringLiteral("1001"));
}

} // namespace
