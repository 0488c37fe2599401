/*
 * Reads a table of an ODBC data source into a TDataSet, and lists the drivers, data sources and
 * tables that the connection editor offers. Connection owns the environment, connection and
 * current statement handles and frees them in reverse order. Each call to statement() frees the
 * previous statement, so only the latest handle is valid. AdoToDataSet opens a connection, matches
 * the requested name against the source's own table list and quotes it. It then runs SELECT *,
 * maps each column's SQL type to a field type and rebuilds the dataset's fields. Finally it reads
 * every value as wide text and converts it by the column's type. Failures are raised as EVamo
 * carrying the driver's diagnostics, with password values masked.
 */
#include "exchange/odbc/AdoSource.h"

#include "exchange/odbc/ConnectionText.h"
#include "framework/core/Errors.h"
#include "framework/data/DataSet.h"

#include <QDate>
#include <QDateTime>
#include <sql.h>
#include <sqlext.h>
#include <vector>

namespace vamo::exchange::odbc {

namespace {

// A negative length reads up to the terminating zero; otherwise exactly `length` code units are
// taken. The assertion stops the build where SQLWCHAR is not 16-bit, since the cast treats it as
// UTF-16.
QString fromWide(const SQLWCHAR* text, qsizetype length = -1)
{
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
    return length < 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text))
                      : QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// The vector has one more element than the text, and that zero element is the terminator the
// SQL_NTS calls need.
std::vector<SQLWCHAR> toWide(const QString& text)
{
    std::vector<SQLWCHAR> out(size_t(text.size()) + 1, 0);
    std::copy(text.utf16(), text.utf16() + text.size(), out.begin());
    return out;
}

// Diagnostic records are numbered from 1, and the loop ends at the first number the driver no
// longer answers. Only the messages are kept, each cut at the 1024-character buffer, and an empty
// text means there were no records.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QStringList lines;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLWCHAR message[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, i, state, &native, message, 1024, &length)))
            break;
        lines.append(fromWide(message));
    }
    return lines.join(QLatin1Char('\n'));
}

// An environment, a connection and the statements made on it, released in reverse order.
class Connection {
public:
    // With SQL_DRIVER_NOPROMPT the driver never opens a dialog, and the login waits up to 15
    // seconds. On failure the message is built before release(), because the diagnostics need the
    // connection handle. release() is called here because a throwing constructor never reaches the
    // destructor.
    explicit Connection(const QString& connectionText) : text_(connectionText)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        // The ODBC 3 version must be set on the environment before a connection handle is
        // allocated from it.
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
        auto in = toWide(driverConnectionString(parseConnectionText(connectionText)));
        SQLWCHAR out[1024];
        SQLSMALLINT outLength = 0;
        const SQLRETURN rc = SQLDriverConnectW(dbc_, nullptr, in.data(), SQL_NTS, out, 1024, &outLength,
                                               SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            const QString message = failure(SQL_HANDLE_DBC, dbc_);
            release();
            throw EVamo(message);
        }
        connected_ = true;
    }
    ~Connection() { release(); }
    // All handles are reset to null after freeing, so a second call, such as the destructor after
    // an explicit release, does nothing.
    void release()
    {
        if (stmt_)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        if (connected_)
            SQLDisconnect(dbc_);
        if (dbc_)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        if (env_)
            SQLFreeHandle(SQL_HANDLE_ENV, env_);
        stmt_ = SQL_NULL_HSTMT;
        dbc_ = SQL_NULL_HDBC;
        env_ = SQL_NULL_HENV;
        connected_ = false;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Freeing the old statement invalidates any handle returned earlier, so callers must take a
    // fresh one per query.
    SQLHSTMT statement()
    {
        if (stmt_)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        stmt_ = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_);
        return stmt_;
    }
    // SQL_SUCCESS_WITH_INFO and SQL_NO_DATA pass. The diagnostics come from the current statement,
    // so this only fits results of the latest statement().
    void check(SQLRETURN rc)
    {
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            fail(SQL_HANDLE_STMT, stmt_);
    }
    // A failed query falls back to the double quote. A driver without identifier quoting answers a
    // space, which trims to an empty text, and AdoToDataSet then leaves the name unquoted.
    QString quoteChar()
    {
        SQLWCHAR buffer[8] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetInfoW(dbc_, SQL_IDENTIFIER_QUOTE_CHAR, buffer, sizeof buffer, &length)))
            return QStringLiteral("\"");
        const QString q = fromWide(buffer).trimmed();
        return q;
    }

    [[noreturn]] void fail(SQLSMALLINT type, SQLHANDLE handle) { throw EVamo(failure(type, handle)); }

    // The whole clear connection string is swapped for its masked form first. Then each non-empty
    // password value is replaced by "****", which also covers messages that quote only the value.
    QString failure(SQLSMALLINT type, SQLHANDLE handle) const
    {
        QString message = diagnostics(type, handle);
        if (message.isEmpty())
            message = QStringLiteral("ODBC-Fehler");
        // The driver may repeat the connection string; its password never leaves here.
        const QString clear = driverConnectionString(parseConnectionText(text_));
        if (!clear.isEmpty() && message.contains(clear))
            message.replace(clear, driverConnectionString(parseConnectionText(maskedConnectionText(text_))));
        for (const auto& [key, value] : splitConnectionString(clear))
            if (isPasswordKey(key) && !value.isEmpty())
                message.replace(value, QStringLiteral("****"));
        return message;
    }

private:
    QString text_;
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    bool connected_ = false;
};

// The buffer size is passed in bytes and the driver ends each chunk with a zero, so a chunk holds
// at most 2047 characters. For example, a 5000-character value reports 10000 bytes, so 2047
// characters are taken. The next call reports 2953 characters and gives 2047 more. The last call
// reports 906 characters, which fit, and the loop stops with all 5000.
QString columnText(SQLHSTMT stmt, SQLUSMALLINT column, bool* isNull)
{
    QString result;
    *isNull = false;
    SQLWCHAR buffer[2048];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            throw EVamo(diagnostics(SQL_HANDLE_STMT, stmt).isEmpty()
                            ? QStringLiteral("Der Wert konnte nicht gelesen werden.")
                            : diagnostics(SQL_HANDLE_STMT, stmt));
        if (indicator == SQL_NULL_DATA) {
            *isNull = true;
            return {};
        }
        const qsizetype capacity = qsizetype(sizeof buffer / sizeof(SQLWCHAR)) - 1;
        if (indicator == SQL_NO_TOTAL || indicator / qsizetype(sizeof(SQLWCHAR)) > capacity) {
            result += fromWide(buffer, capacity);
            continue; // SQL_SUCCESS_WITH_INFO: more to come
        }
        result += fromWide(buffer, indicator / qsizetype(sizeof(SQLWCHAR)));
        break;
    }
    return result;
}

// The size counts only for ftString; the other types leave it 0.
struct SourceColumn {
    QString name;
    TFieldType type = ftString;
    int size = 0;
};

// BIT becomes a small integer, and NUMERIC and DECIMAL become float. Character, wide-character and
// any other unlisted types fall to the default branch. The name is cut at 256 characters.
SourceColumn describe(SQLHSTMT stmt, SQLUSMALLINT column)
{
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, sqlType = 0, decimals = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeColW(stmt, column, name, 256, &nameLength, &sqlType, &size, &decimals, &nullable);
    SourceColumn c;
    c.name = fromWide(name, nameLength);
    switch (sqlType) {
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIT:
        c.type = ftSmallint;
        break;
    case SQL_INTEGER:
        c.type = ftInteger;
        break;
    case SQL_BIGINT:
        c.type = ftLargeint;
        break;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        c.type = ftFloat;
        break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        c.type = ftDate;
        break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        c.type = ftTime;
        break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        c.type = ftDateTime;
        break;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        c.type = ftMemo;
        break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        c.type = ftBlob;
        break;
    default:
        // Drivers that cannot tell a width report 0 or a huge one: such a column becomes a memo, which holds any
        // length.
        if (size > 0 && size <= 32765) {
            c.type = ftString;
            c.size = int(size);
        } else {
            c.type = ftMemo;
        }
        break;
    }
    return c;
}

// The value of a column's text; raises when the text is no value of the column's type or does not fit it.
QVariant convert(const QString& text, const SourceColumn& column)
{
    bool ok = true;
    QVariant value;
    const QString t = text.trimmed();
    switch (column.type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint: {
        value = t.toLongLong(&ok);
        if (!ok) {
            // A number column may deliver "12.0": whole numbers only.
            const double d = t.toDouble(&ok);
            ok = ok && d == double(qint64(d));
            value = qint64(d);
        }
        break;
    }
    case ftFloat:
        value = t.toDouble(&ok);
        break;
    case ftDate: {
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        ok = d.isValid();
        value = d;
        break;
    }
    case ftTime: {
        const QTime d = QTime::fromString(t, Qt::ISODate);
        ok = d.isValid();
        value = d;
        break;
    }
    case ftDateTime: {
        // Only the first 19 characters count, with a space turned into 'T', so fractional seconds
        // are dropped. A bare 10-character date falls back to the start of that day.
        QDateTime d = QDateTime::fromString(t.left(19).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODate);
        if (!d.isValid() && t.size() == 10)
            d = QDate::fromString(t, Qt::ISODate).startOfDay();
        ok = d.isValid();
        value = d;
        break;
    }
    case ftString:
        if (column.size > 0 && text.size() > column.size)
            throw EVamo(QStringLiteral("Der Text ist länger als die Spalte (%1 Zeichen).").arg(column.size));
        return text;
    default:
        return text;
    }
    if (!ok)
        throw EVamo(QStringLiteral("\"%1\" ist kein Wert dieses Typs.").arg(text));
    return value;
}

// The SQLTables result has the table name in column 3 and the table type in column 4. Rows whose
// type is not TABLE (in any case), such as views, and rows with a null name are skipped. A fetch
// error ends the list without raising.
QStringList tableNames(Connection& connection)
{
    SQLHSTMT stmt = connection.statement();
    auto type = toWide(QStringLiteral("TABLE"));
    connection.check(SQLTablesW(stmt, nullptr, 0, nullptr, 0, nullptr, 0, type.data(), SQL_NTS));
    QStringList names;
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        bool isNull = false;
        const QString name = columnText(stmt, 3, &isNull);
        bool typeNull = false;
        const QString kind = columnText(stmt, 4, &typeNull);
        if (!isNull && kind.compare(QLatin1String("TABLE"), Qt::CaseInsensitive) == 0)
            names.append(name);
    }
    return names;
}

} // namespace

// Each call opens and closes its own connection.
QStringList GetAdoTableNames(const QString& connectionText)
{
    Connection connection(connectionText);
    return tableNames(connection);
}

void AdoToDataSet(TDataSet& target, const QString& connectionText, const QString& tableName)
{
    Connection connection(connectionText);
    // The table name reaches the statement only as one of the source's own tables, quoted.
    const QStringList tables = tableNames(connection);
    // An exact match wins; otherwise the first case-insensitive match is taken, and the source's
    // spelling of the name is used from then on.
    qsizetype found = tables.indexOf(tableName);
    if (found < 0)
        for (qsizetype i = 0; i < tables.size() && found < 0; ++i)
            if (tables[i].compare(tableName, Qt::CaseInsensitive) == 0)
                found = i;
    if (found < 0)
        throw EVamo(QStringLiteral("Tabelle \"%1\" gibt es in der Datenquelle nicht.").arg(tableName));
    const QString q = connection.quoteChar();
    QString quoted = tables[found];
    // Embedded quote characters are doubled: with '"', a table named a"b becomes "a""b".
    if (!q.isEmpty())
        quoted = q + quoted.replace(q, q + q) + q;

    // This frees the statement tableNames used, which is no longer needed.
    SQLHSTMT stmt = connection.statement();
    auto sql = toWide(QStringLiteral("SELECT * FROM ") + quoted);
    connection.check(SQLExecDirectW(stmt, sql.data(), SQL_NTS));
    SQLSMALLINT count = 0;
    SQLNumResultCols(stmt, &count);
    std::vector<SourceColumn> columns;
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(count); ++c)
        columns.push_back(describe(stmt, c));

    // The target is only touched after the query ran and its columns were described, so a failing
    // SELECT leaves it as it was. A failing row, however, leaves the rows appended before it.
    if (target.Active())
        target.Close();
    target.ClearFieldList();
    target.FieldDefs().Clear();
    for (const auto& c : columns)
        target.FieldDefs().Add(c.name, c.type, c.type == ftString ? c.size : 0);
    target.Open();

    // Rows are counted from 1 for the error text, e.g. Zeile 3, Spalte "X": followed by the
    // conversion's message.
    qint64 row = 0;
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        connection.check(rc);
        ++row;
        QVariantList values;
        for (size_t c = 0; c < columns.size(); ++c) {
            try {
                bool isNull = false;
                const QString text = columnText(stmt, SQLUSMALLINT(c + 1), &isNull);
                values.append(isNull ? QVariant() : convert(text, columns[c]));
            } catch (const EVamo& e) {
                // Nothing is cut or guessed: the source is refused, naming where.
                throw EVamo(QStringLiteral("Zeile %1, Spalte \"%2\": %3").arg(row).arg(columns[c].name, e.text()));
            }
        }
        target.AppendRecord(values);
    }
}

// Names are read as UTF-8 from SQL_FETCH_FIRST onwards; the loop ends on SQL_NO_DATA or on any
// failure, and the environment is freed either way.
QStringList odbcDrivers()
{
    // The driver manager's lists in their narrow form (the wide one is not answered by every driver manager).
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR description[512];
    SQLCHAR attributes[2048];
    SQLSMALLINT dl = 0, al = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDrivers(env, direction, description, sizeof description, &dl, attributes,
                                    sizeof attributes, &al))) {
        names.append(QString::fromUtf8(reinterpret_cast<const char*>(description)));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

// Only the source names are kept, in the driver manager's order, ended the same way as
// odbcDrivers.
QStringList odbcDataSources()
{
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[256];
    SQLCHAR description[512];
    SQLSMALLINT nl = 0, dl = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(env, direction, name, sizeof name, &nl, description, sizeof description, &dl))) {
        names.append(QString::fromUtf8(reinterpret_cast<const char*>(name)));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

// The connection is released as soon as it leaves the try block. An empty text means success;
// otherwise the returned message is the already-masked failure text.
QString testConnection(const QString& connectionText)
{
    try {
        Connection connection(connectionText);
        return {};
    } catch (const EVamo& e) {
        return e.text();
    }
}

} // namespace vamo::exchange::odbc
