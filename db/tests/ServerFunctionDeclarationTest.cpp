// The server functions that the procedures and the program's SQL call are declared by the reorganisation: each one
// answers on a client database built from db/MetaDaten, and the declarations are those of the function library's
// table.
#include "db/tests/ClientDatabase.h"
#include "framework/db/UdfCatalog.h"

#include <QDateTime>
#include <QSet>

#include <gtest/gtest.h>

using vamo::dbtest::ClientDatabase;

namespace {

// The name of one server function, a SELECT expression that calls it, and the value it must give;
// the type of `expected` picks the comparison in the test.
struct Call {
    const char* function;
    const char* expr; // selected from RDB$DATABASE
    QVariant expected;
};

// Each function of udfCatalog() must appear here as `function`, because the end of the test
// requires every one to have been called; strings are compared with the decimal comma and date
// format shown, e.g. "1234,5".
const Call calls[] = {
    {"Version", "Version('ProductName')", QStringLiteral("brq_udf")},
    {"GetUNCPath", "GetUNCPath('/srv/a.fdb')", QStringLiteral("/srv/a.fdb")},
    {"GetFilePath", "GetFilePath('/srv/a.fdb')", QStringLiteral("/srv/a.fdb")},
    {"DiskFree", "DiskFree('/tmp') >= 0", true},
    {"IntToStr", "IntToStr(4711)", QStringLiteral("4711")},
    {"FloatToStr", "FloatToStr(1234.5)", QStringLiteral("1234,5")},
    {"DateTimeToStr", "DateTimeToStr(cast('2024-03-01' as date))", QStringLiteral("01.03.2024")},
    {"GetYear", "GetYear(cast('1999-12-31' as date))", 1999},
    {"GetMonth", "GetMonth(cast('1999-12-31' as date))", 12},
    {"StrToDateTime", "StrToDateTime('31.12.2023')", QDateTime(QDate(2023, 12, 31), QTime(0, 0))},
    {"ListValue", "ListValue(cast('A=1' || ascii_char(13) || ascii_char(10) || 'b=zwei' as blob sub_type 1), 'B')",
     QStringLiteral("zwei")},
    {"GetPos", "GetPos('a;b;c', 1, ';')", QStringLiteral("b")},
    {"getCommaPosition2", "getCommaPosition2('a;b;c', 2, ';')", QStringLiteral("c")},
    {"StrToFloat", "StrToFloat('12,5')", 12.5},
    {"StrToInt", "StrToInt(' 42x')", 42},
    {"shsoll", "shsoll('S', 10)", 10.0},
    {"shhaben", "shhaben('S', 10)", 0.0},
    {"shbetrag", "shbetrag('H', 10)", -10.0},
    {"div", "div(7, 2)", 3},
    {"IntMod", "IntMod(7, 2)", 1},
    {"Runden", "Runden(1.005, 2)", 1.01},
    {"Division", "Division(1, 0)", 0.0},
    {"UpperCase", "UpperCase('strasse')", QStringLiteral("STRASSE")},
};

TEST(ServerFunctionDeclarations, EveryFunctionAnswersOnAReorganisedClientDatabase)
{
    ClientDatabase db;
    // If the reorganisation reported failures, the failure texts are printed and the test stops
    // before any call.
    ASSERT_TRUE(db.failures().isEmpty()) << db.failures().join(u'\n').toStdString();
    QSet<QString> called;
    for (const Call& c : calls) {
        SCOPED_TRACE(c.expr);
        // Names are upper-cased so that they match the catalog names, which are upper-cased the
        // same way below.
        called.insert(QString::fromLatin1(c.function).toUpper());
        QVariant v;
        // A call that throws is recorded as a failure and the loop goes on, so one run reports
        // every function that does not answer.
        try {
            v = db.value(QStringLiteral("select %1 from RDB$DATABASE").arg(QLatin1String(c.expr)));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        // Doubles are compared within 1e-9, strings after trimming and date-times exactly;
        // anything else (ints, the bool of DiskFree) is compared as an integer, so true must come
        // back as 1.
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_NEAR(v.toDouble(), c.expected.toDouble(), 1e-9);
        else if (c.expected.typeId() == QMetaType::QString)
            EXPECT_EQ(v.toString().trimmed(), c.expected.toString());
        else if (c.expected.typeId() == QMetaType::QDateTime)
            EXPECT_EQ(v.toDateTime(), c.expected.toDateTime());
        else
            EXPECT_EQ(v.toLongLong(), c.expected.toLongLong());
    }
    // Every function of the library is declared by the structure and called above.
    const auto declared = db.rows(QStringLiteral("select trim(RDB$FUNCTION_NAME) from RDB$FUNCTIONS "
                                                 "where RDB$MODULE_NAME = 'brq_udf'"));
    QSet<QString> names;
    for (const QVariantList& row : declared)
        names.insert(row.value(0).toString());
    // Each catalog entry must be both declared under module 'brq_udf' and among the names called
    // above.
    for (const auto& udf : vamo::db::udfCatalog()) {
        const QString name = QString::fromLatin1(udf.name).toUpper();
        EXPECT_TRUE(names.contains(name)) << udf.name;
        EXPECT_TRUE(called.contains(name)) << udf.name;
    }
    // No declaration hides a function of the engine: MOD is its own.
    EXPECT_FALSE(names.contains(QStringLiteral("MOD")));
    // The engine's MOD keeps the dividend's sign: mod(-7, 2) gives -1.
    EXPECT_EQ(db.value(QStringLiteral("select mod(-7, 2) from RDB$DATABASE")).toInt(), -1);
}

} // namespace
