// ODBC sources on SQLite files through the SQLite ODBC driver.
#include "OdbcTestSource.h"
#include "exchange/odbc/AdoConnectionDialog.h"
#include "exchange/odbc/AdoSource.h"
#include "exchange/odbc/ConnectionText.h"
#include "framework/core/Errors.h"
#include "framework/data/MemTable.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vamo::exchange::odbc;
using vamo::exchange::test::OdbcTestSource;

namespace {

// Skips every test when the helper reports that no SQLite ODBC driver is available.
class AdoSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!source.available())
            GTEST_SKIP() << "SQLite ODBC driver not installed (libsqliteodbc)";
    }
    // Creates SQLite database files from SQL statements and returns the connection text that
    // reaches them through ODBC.
    OdbcTestSource source;
};

TEST_F(AdoSource, ListsUserTablesWithoutViews)
{
    const QString text = source.create(QStringLiteral("t.db"), {
        QStringLiteral("create table kunden (nr integer, name varchar(30))"),
        QStringLiteral("create table artikel (nr integer)"),
        QStringLiteral("create view v_kunden as select * from kunden"),
    });
    // Starting with "stale" shows that GetAdoTableNames replaces the list rather than appending to
    // it; the view must not appear.
    QStringList names{QStringLiteral("stale")};
    GetAdoTableNames(text, names);
    // Sorted because the order of the returned names is not asserted.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("artikel"), QStringLiteral("kunden")}));
}

TEST_F(AdoSource, CopiesTypesSizesValuesNullsAndUmlauts)
{
    // In the second row every column but nr is NULL, to check that NULLs stay NULL rather than
    // becoming empty or zero values.
    const QString text = source.create(QStringLiteral("t.db"), {
        QStringLiteral("create table buch (nr integer, name varchar(20), betrag double, datum date, notiz text)"),
        QStringLiteral("insert into buch values (1, 'Müller & Söhne', 12.5, '2024-03-31', 'lang')"),
        QStringLiteral("insert into buch values (2, NULL, NULL, NULL, NULL)"),
    });
    TMemTable target;
    AdoToDataSet(target, text, QStringLiteral("buch"));
    ASSERT_TRUE(target.Active());
    ASSERT_EQ(target.FieldCount(), 5);
    EXPECT_EQ(target.FieldByName(QStringLiteral("nr")).DataType(), ftInteger);
    EXPECT_EQ(target.FieldByName(QStringLiteral("name")).DataType(), ftString);
    // The varchar length of 20 carries over as the field size.
    EXPECT_EQ(target.FieldByName(QStringLiteral("name")).Size(), 20);
    EXPECT_EQ(target.FieldByName(QStringLiteral("betrag")).DataType(), ftFloat);
    EXPECT_EQ(target.FieldByName(QStringLiteral("datum")).DataType(), ftDate);
    ASSERT_EQ(target.RecordCount(), 2);
    target.First();
    EXPECT_EQ(target.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("Müller & Söhne"));
    EXPECT_DOUBLE_EQ(target.FieldByName(QStringLiteral("betrag")).Value().toDouble(), 12.5);
    EXPECT_EQ(target.FieldByName(QStringLiteral("datum")).Value().toDate(), QDate(2024, 3, 31));
    target.Next();
    EXPECT_TRUE(target.FieldByName(QStringLiteral("name")).IsNull());
    EXPECT_TRUE(target.FieldByName(QStringLiteral("betrag")).IsNull());
    EXPECT_TRUE(target.FieldByName(QStringLiteral("datum")).IsNull());
}

// Long texts and number texts arrive whole; what would be cut or guessed refuses the source, naming row and column.
TEST_F(AdoSource, LongTextsAndNumberTextsArriveWholeOrRaiseNamingRowAndColumn)
{
    const QString longText = QString(300, QLatin1Char('x'));
    const QString text = source.create(QStringLiteral("t.db"), {
        QStringLiteral("create table a (nr integer, betrag double, lang text, kurz varchar(20))"),
        QStringLiteral("insert into a values (1, '0000001234.56', '%1', 'kurz')").arg(longText),
        QStringLiteral("create table b (nr integer, kurz varchar(20))"),
        QStringLiteral("insert into b values (1, 'ok')"),
        QStringLiteral("insert into b values (2, '%1')").arg(longText),
        QStringLiteral("create table c (nr integer, betrag double)"),
        QStringLiteral("insert into c values (1, 2.5)"),
        QStringLiteral("insert into c values (2, 'abc')"),
    });
    TMemTable target;
    AdoToDataSet(target, text, QStringLiteral("a"));
    ASSERT_EQ(target.RecordCount(), 1);
    target.First();
    EXPECT_DOUBLE_EQ(target.FieldByName(QStringLiteral("betrag")).Value().toDouble(), 1234.56);
    EXPECT_EQ(target.FieldByName(QStringLiteral("lang")).AsString(), longText);
    struct Case {
        const char* table;
        const char* where;
    };
    // Table b's second row holds 300 characters in varchar(20), and table c's second row holds
    // 'abc' in a double column. Each error must start by naming that row and column, counted from
    // 1.
    for (const Case& c : {Case{"b", "Zeile 2, Spalte \"kurz\""}, Case{"c", "Zeile 2, Spalte \"betrag\""}}) {
        try {
            // The same target is reused after table a was copied into it successfully.
            AdoToDataSet(target, text, QString::fromLatin1(c.table));
            ADD_FAILURE() << c.table << ": no error";
        } catch (const EVamo& e) {
            EXPECT_TRUE(e.text().startsWith(QString::fromLatin1(c.where))) << e.text().toStdString();
        }
    }
}

TEST_F(AdoSource, EmptyTableLeavesTargetOpenWithItsFields)
{
    // The table has columns but no rows; the target must still open with both fields.
    const QString text = source.create(QStringLiteral("t.db"), {QStringLiteral("create table leer (a integer, b varchar(5))")});
    TMemTable target;
    AdoToDataSet(target, text, QStringLiteral("leer"));
    EXPECT_TRUE(target.Active());
    EXPECT_EQ(target.FieldCount(), 2);
    EXPECT_EQ(target.RecordCount(), 0);
}

TEST_F(AdoSource, UnknownTableIsRefusedBeforeAnyStatement)
{
    const QString text = source.create(QStringLiteral("t.db"), {QStringLiteral("create table a (x integer)")});
    TMemTable target;
    // A name containing an SQL statement and a name that does not exist are both rejected, and
    // table a is still the only table afterwards.
    EXPECT_THROW(AdoToDataSet(target, text, QStringLiteral("a; drop table a")), EVamo);
    EXPECT_THROW(AdoToDataSet(target, text, QStringLiteral("fehlt")), EVamo);
    EXPECT_EQ(GetAdoTableNames(text), QStringList{QStringLiteral("a")});
}

TEST_F(AdoSource, TableNameWithQuoteCharacterIsQuoted)
{
    // The table name contains a double quote, written doubled inside the quoted SQL identifier.
    const QString text = source.create(QStringLiteral("t.db"), {
        QStringLiteral("create table \"a \"\"b\" (x integer)"),
        QStringLiteral("insert into \"a \"\"b\" values (7)"),
    });
    TMemTable target;
    AdoToDataSet(target, text, QStringLiteral("a \"b"));
    ASSERT_EQ(target.RecordCount(), 1);
    EXPECT_EQ(target.FieldByName(QStringLiteral("x")).Value().toInt(), 7);
}

TEST_F(AdoSource, MissingDriverReachesCallerWithoutPassword)
{
    // A connection text for a driver that does not exist, containing a password; the raised error
    // must not contain that password.
    const QString text = storedConnectionText(QStringLiteral("NoSuchDriver|UID=ich;PWD=geheim"));
    try {
        GetAdoTableNames(text);
        FAIL() << "no error";
    } catch (const EVamo& e) {
        EXPECT_FALSE(e.text().contains(QStringLiteral("geheim")));
    }
}

TEST_F(AdoSource, CancelledEditorReturnsTheGivenText)
{
    const QString given = QStringLiteral("SQLite3|Database=/tmp/x.db");
    // A zero-delay single shot runs once the dialog's own event loop starts, and rejects the
    // dialog.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<AdoConnectionDialog*>(w))
                d->reject();
    });
    EXPECT_EQ(EditAdoConnection(nullptr, given), given);
}

TEST_F(AdoSource, EditorGivesProviderAndLinesWithPasswordScrambled)
{
    // The provider is the part of the connection text before "|".
    AdoConnectionDialog dialog(nullptr, QStringLiteral("SQLite3|Database=/tmp/x.db"));
    EXPECT_EQ(dialog.provider()->currentText(), QStringLiteral("SQLite3"));
    EXPECT_TRUE(dialog.provider()->findText(QStringLiteral("SQLite3")) >= 0);
    // Entries are written one per line; connectionText joins them with ";" and stores the PWD
    // value scrambled behind "#", and driverConnectionString restores it in plain form.
    dialog.entries()->setPlainText(QStringLiteral("Database=/tmp/y.db\nPWD=geheim"));
    const QString text = dialog.connectionText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("SQLite3|Database=/tmp/y.db;PWD=#")));
    EXPECT_FALSE(text.contains(QStringLiteral("geheim")));
    EXPECT_EQ(driverConnectionString(parseConnectionText(text)),
              QStringLiteral("DRIVER=SQLite3;Database=/tmp/y.db;PWD=geheim"));
}

TEST_F(AdoSource, EditorTestButtonReportsTheConnection)
{
    // A real SQLite source, so the test button can actually connect.
    const QString text = source.create(QStringLiteral("t.db"), {QStringLiteral("create table a (x integer)")});
    AdoConnectionDialog dialog(nullptr, text);
    dialog.testButton()->click();
    EXPECT_EQ(dialog.testResult()->text(), QStringLiteral("Verbindung erfolgreich."));
}

} // namespace
