#pragma once
// SQLite files as ODBC sources for the tests: the driver manager is pointed at a driver list of the tests' own
// (ODBCSYSINI), so no system set-up is read or needed beyond the installed SQLite ODBC driver.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vamo::exchange::test {

class OdbcTestSource {
public:
    OdbcTestSource();
    // False when the SQLite ODBC driver is not installed.
    bool available() const { return available_; }
    // The connection text of a SQLite file of this folder, made by the statements given.
    QString create(const QString& name, const QStringList& statements);
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool available_ = false;
};

} // namespace vamo::exchange::test
