/*
 * Makes SQLite database files reachable through the ODBC driver manager for the tests. The
 * constructor looks for the SQLite ODBC driver library at fixed paths and records whether one
 * exists. Once per process, it writes a driver list whose SQLite3 section names that library, and
 * it points the driver manager's environment variables at that folder. create then connects with
 * DRIVER=SQLite3 to a file in the object's own temporary folder, runs the given statements one by
 * one, and returns a connection text with provider SQLite3 for the same file.
 */
#include "OdbcTestSource.h"

#include <QFile>
#include <sql.h>
#include <sqlext.h>
#include <stdexcept>

namespace vamo::exchange::test {

namespace {
const char* const kDriverPaths[] = {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                                    "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
                                    "/usr/lib/odbc/libsqlite3odbc.so"};
}

OdbcTestSource::OdbcTestSource()
{
    QString driver;
    // The loop does not break, so the last existing path in the list wins.
    for (const char* p : kDriverPaths)
        if (QFile::exists(QString::fromLatin1(p)))
            driver = QString::fromLatin1(p);
    available_ = !driver.isEmpty();
    // One driver list for the whole run: the driver manager keeps what it read of it.
    static QTemporaryDir iniDir;
    // The static lambda runs once per process. Every later instance shares the first one's folder
    // and driver, so if the first found no driver, Driver= stays empty for the whole run.
    static const bool written = [&] {
        QFile ini(iniDir.filePath(QStringLiteral("odbcinst.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%1\nSetup=%1\n").arg(driver).toUtf8());
        ini.close();
        QFile odbcIni(iniDir.filePath(QStringLiteral("odbc.ini")));
        odbcIni.open(QIODevice::WriteOnly);
        odbcIni.close();
        qputenv("ODBCSYSINI", iniDir.path().toLocal8Bit());
        qputenv("ODBCINSTINI", "odbcinst.ini");
        // ODBCINI points at an empty file, so no user data sources from elsewhere are read.
        qputenv("ODBCINI", iniDir.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        return true;
    }();
    (void)written;
}

QString OdbcTestSource::create(const QString& name, const QStringList& statements)
{
    const QString path = dir_.filePath(name);
    const QString text = QStringLiteral("SQLite3|Database=%1").arg(path);
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // ODBC requires the version attribute on the environment before a connection handle can be
    // allocated on it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // This is the driver string that the returned text maps to. For a path /t/a.db the text
    // "SQLite3|Database=/t/a.db" yields "DRIVER=SQLite3;Database=/t/a.db".
    const QByteArray in = QStringLiteral("DRIVER=SQLite3;Database=%1").arg(path).toUtf8();
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)in.constData(), SQL_NTS, nullptr, 0, nullptr,
                                        SQL_DRIVER_NOPROMPT)))
        throw std::runtime_error("cannot connect to the SQLite ODBC driver");
    for (const QString& sql : statements) {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        std::u16string wide = sql.toStdU16String();
        // The statement is passed as UTF-16 through the wide call. SQL_NO_DATA counts as success,
        // because an update or delete that touches no row returns it.
        const SQLRETURN rc = SQLExecDirectW(st, (SQLWCHAR*)wide.c_str(), SQL_NTS);
        // The statement handle is freed before the result is checked, so a throw does not keep it.
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            throw std::runtime_error(("statement failed: " + sql).toStdString());
    }
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return text;
}

} // namespace vamo::exchange::test
