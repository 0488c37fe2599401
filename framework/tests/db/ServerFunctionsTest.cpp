// Every function of brq_udf called through SQL, with the embedded engine and over TCP, including bad input.
#include "framework/db/TsDatabase.h"
#include "framework/db/UdfCatalog.h"
#include "tests/DbFixture.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Declares each function of the catalog in the connected database. expectAll runs this first,
// because the calls below need the declarations.
void declareAll(TsDatabase& db)
{
    for (const auto& udf : vamo::db::udfCatalog())
        db.ExecuteImmediate(vamo::db::declareUdfSql(udf));
}

// The type of expected chooses the comparison in expectAll. A bool marks a predicate, a double is
// compared with a tolerance, a QDateTime is compared by value, and anything else is compared as
// text.
struct Call {
    const char* expr; // selected from rdb$database
    QVariant expected; // null QVariant: SQL NULL
};

// Timestamp helper whose hours, minutes and seconds default to 0, so dt(2023, 12, 31) is midnight.
QVariant dt(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, n, s));
}

// Rows worth tracing: FloatToStr and StrToFloat use decimal commas, and two-digit years read 69 as
// 2069 and 70 as 1970. StrToInt stops at the first non-digit and caps at 2147483647. div and
// IntMod truncate toward zero, so -7 and 2 give -3 and -1, and they give NULL for a divisor of 0
// where Division gives 0. Runden rounds halves away from zero, so -2.5 becomes -3, and an
// impossible date such as 30.02.2024 gives NULL.
const Call calls[] = {
    {"IntToStr(4711)", QStringLiteral("4711")},
    {"IntToStr(-12)", QStringLiteral("-12")},
    {"IntToStr(cast(null as integer))", QVariant()},
    {"FloatToStr(4711)", QStringLiteral("4711")},
    {"FloatToStr(1234.5)", QStringLiteral("1234,5")},
    {"FloatToStr(-0.25)", QStringLiteral("-0,25")},
    {"FloatToStr(99999999999)", QStringLiteral("99999999999")},
    {"FloatToStr(0.1 + 0.2)", QStringLiteral("0,3")},
    {"FloatToStr(1e20)", QStringLiteral("1E20")},
    {"FloatToStr(cast(null as double precision))", QVariant()},
    {"DateTimeToStr(cast('2024-02-29 13:05:09' as date))", QStringLiteral("29.02.2024 13:05:09")},
    {"DateTimeToStr(cast('2024-03-01' as date))", QStringLiteral("01.03.2024")},
    {"DateTimeToStr(cast(null as date))", QVariant()},
    {"GetYear(cast('1999-12-31 23:59:59' as date))", 1999},
    {"GetMonth(cast('1999-12-31' as date))", 12},
    {"GetYear(cast(null as date))", QVariant()},
    {"StrToDateTime('31.12.2023')", dt(2023, 12, 31)},
    {"StrToDateTime('1.2.69 08:30')", dt(2069, 2, 1, 8, 30)},
    {"StrToDateTime('1.2.70 8:30:15')", dt(1970, 2, 1, 8, 30, 15)},
    {"StrToDateTime('2024-02-29 10:11:12')", dt(2024, 2, 29, 10, 11, 12)},
    {"StrToDateTime('30.02.2024')", QVariant()},
    {"StrToDateTime('kein Datum')", QVariant()},
    {"StrToDateTime('')", QVariant()},
    {"StrToDateTime(cast(null as varchar(10)))", QVariant()},
    {"GetYear(StrToDateTime('15.06.2021'))", 2021},
    {"Version('FileVersion') starting with '1.'", true},
    {"Version('unbekannt')", QStringLiteral("")},
    {"Version(cast(null as varchar(5)))", QStringLiteral("")},
    {"GetUNCPath('/srv/daten/x.fdb')", QStringLiteral("/srv/daten/x.fdb")},
    {"GetFilePath('/srv/daten/x.fdb')", QStringLiteral("/srv/daten/x.fdb")},
    {"DiskFree('server:/tmp') > 0", true},
    {"DiskFree('/gibt/es/nicht') >= 0", true},
    {"DiskFree('')", 0.0},
    {"GetPos('a-b-c', 1, '-')", QStringLiteral("b")},
    {"GetPos('a-b-c', 3, '-')", QStringLiteral("")},
    {"GetPos('a-b-c', -1, '-')", QStringLiteral("")},
    {"GetPos('a-b', 0, '')", QStringLiteral("a-b")},
    {"GetPos(cast(null as varchar(5)), 0, '-')", QVariant()},
    {"getCommaPosition2('Jan,Feb,Mär,13', 2, ',')", QStringLiteral("Mär")},
    {"StrToFloat('12,5')", 12.5},
    {"StrToFloat('12.5x3')", 12.5},
    {"StrToFloat('')", 0.0},
    {"StrToFloat('abc')", 0.0},
    {"StrToFloat(cast(null as varchar(3)))", QVariant()},
    {"StrToInt(' 42abc')", 42},
    {"StrToInt('-7')", -7},
    {"StrToInt('')", 0},
    {"StrToInt('99999999999999')", 2147483647},
    {"shsoll('S', 10.5)", 10.5},
    {"shsoll('H', 10.5)", 0.0},
    {"shhaben('h', 10.5)", 10.5},
    {"shbetrag('S', 10.5)", 10.5},
    {"shbetrag('H', 10.5)", -10.5},
    {"shbetrag('', 10.5)", 0.0},
    {"shbetrag('S', cast(null as double precision))", QVariant()},
    {"div(202413, 100)", 2024},
    {"IntMod(202413, 100)", 13},
    {"div(-7, 2)", -3},
    {"IntMod(-7, 2)", -1},
    {"div(1, 0)", QVariant()},
    {"IntMod(1, 0)", QVariant()},
    // mod is the engine's own function, with the same results where the divisor is not 0.
    {"mod(202413, 100)", 13},
    {"mod(-7, 2)", -1},
    {"Runden(1.005, 2)", 1.01},
    {"Runden(-2.5, 0)", -3.0},
    {"Runden(2.344, 2)", 2.34},
    {"Runden(cast(null as double precision), 2)", QVariant()},
    {"Division(1, 4)", 0.25},
    {"Division(5, 0)", 0.0},
    {"UpperCase('straße äöü ÿ')", QStringLiteral("STRAßE ÄÖÜ Ÿ")},
    {"UpperCase('')", QStringLiteral("")},
    {"Trim('  x  ')", QStringLiteral("x")},
};

void expectAll(TsDatabase& db)
{
    declareAll(db);
    for (const Call& c : calls) {
        SCOPED_TRACE(c.expr);
        QVariant v;
        // A predicate row is wrapped in a case expression that yields 1 when the predicate holds.
        if (c.expected.metaType().id() == QMetaType::Bool) {
            v = db.SelectRow(QStringLiteral("select case when %1 then 1 else 0 end from rdb$database")
                                 .arg(QString::fromUtf8(c.expr)))
                    .value(0);
            EXPECT_EQ(v.toInt(), 1);
            continue;
        }
        v = db.SelectRow(QStringLiteral("select %1 from rdb$database").arg(QString::fromUtf8(c.expr))).value(0);
        // Null is checked first, so an expected SQL NULL is not met by an empty string, which the
        // text comparison would accept.
        if (c.expected.isNull())
            EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
        else if (c.expected.metaType().id() == QMetaType::Double)
            EXPECT_NEAR(v.toDouble(), c.expected.toDouble(), 1e-9);
        else if (c.expected.metaType().id() == QMetaType::QDateTime)
            EXPECT_EQ(v.toDateTime(), c.expected.toDateTime());
        else
            EXPECT_EQ(v.toString(), c.expected.toString());
    }

    // ListValue reads Name=Value lines of a memo column.
    db.ExecuteImmediate(QStringLiteral("create table brqdef (satzart char(3), m1 blob sub_type 1)"));
    // Both rows are inserted in one transaction and committed before ListValue reads them.
    TsTransaction tr(db);
    TsStatement ins(db, QStringLiteral("insert into brqdef values (:s, :m)"));
    ins.SetParam(QStringLiteral("s"), QStringLiteral("FA1"));
    // The value of x is 20000 characters long, to show that ListValue's result is cut to 255.
    ins.SetParam(QStringLiteral("m"), QStringLiteral("Erster=1\r\nKzImportGesperrteKTAnichtLöschen=JA\r\nx=") +
                                          QString(20000, u'y'));
    ins.Execute(tr);
    ins.SetParam(QStringLiteral("s"), QStringLiteral("FA2"));
    ins.SetParam(QStringLiteral("m"), QVariant());
    ins.Execute(tr);
    tr.Commit();
    auto listValue = [&](const QString& satzart, const QString& name) {
        return db.SelectRow(QStringLiteral("select ListValue(M1, :n) from brqdef where satzart = :s"),
                            {{QStringLiteral("n"), name}, {QStringLiteral("s"), satzart}})
            .value(0);
    };
    // Names match regardless of case, including ö. A missing name gives an empty string, and a
    // NULL memo gives NULL.
    EXPECT_EQ(listValue(QStringLiteral("FA1"), QStringLiteral("kzimportgesperrtektanichtlöschen")).toString(),
              QStringLiteral("JA"));
    EXPECT_EQ(listValue(QStringLiteral("FA1"), QStringLiteral("fehlt")).toString(), QString());
    EXPECT_EQ(listValue(QStringLiteral("FA1"), QStringLiteral("x")).toString(), QString(255, u'y'));
    EXPECT_TRUE(listValue(QStringLiteral("FA2"), QStringLiteral("x")).isNull());

    // Overlong text is refused by the engine before the function sees it; the server stays up.
    EXPECT_THROW(db.SelectRow(QStringLiteral("select UpperCase(:t) from rdb$database"),
                              {{QStringLiteral("t"), QString(300, u'a')}}),
                 EDatabaseError);
    // This call shows that the connection still answers after the error.
    EXPECT_EQ(db.SelectRow(QStringLiteral("select IntToStr(1) from rdb$database")).value(0).toString(),
              QStringLiteral("1"));
}

void expectInstalledLibraryIsCurrent()
{
    // The check runs only when VAMO_BUILD_DIR is set, and it compares the built library byte for
    // byte with the installed copy.
    const QString build = qEnvironmentVariable("VAMO_BUILD_DIR");
    if (build.isEmpty())
        return;
    QFile built(build + QStringLiteral("/db/udf/brq_udf.so"));
    QFile installed(QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/UDF/brq_udf.so"));
    // A failed ASSERT here ends only this helper, not the calling test, which then goes on to the
    // calls.
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << "brq_udf is not installed: run build/db/install-udf.sh";
    ASSERT_EQ(built.readAll(), installed.readAll()) << "brq_udf is outdated: run build/db/install-udf.sh";
}

TEST(ServerFunctions, EmbeddedEngine)
{
    expectInstalledLibraryIsCurrent();
    // TempDatabase uses the embedded engine. OverTcp runs the same calls through the test server
    // and is skipped when none is available.
    vamo::test::TempDatabase t;
    expectAll(t.db());
}

TEST(ServerFunctions, OverTcp)
{
    auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    expectInstalledLibraryIsCurrent();
    vamo::test::ServerDatabase sdb(*server);
    expectAll(sdb.db());
}

} // namespace
