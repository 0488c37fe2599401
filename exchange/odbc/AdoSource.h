#pragma once
// Import sources of kind "ODBC" through the unixODBC driver manager: listing the user tables of a source and
// copying one table into a data set. Every routine opens its own connection from the connection text
// (ConnectionText.h) and closes it before returning, also on failure. Failures of the driver (driver missing,
// login refused, unknown table) raise EVamo with the driver's message; passwords never appear in it.
#include <QString>
#include <QStringList>

class TDataSet;
class QWidget;

namespace vamo::exchange::odbc {

// The user tables of the source (system tables and views left out), in the driver's order.
QStringList GetAdoTableNames(const QString& connectionText);
inline void GetAdoTableNames(const QString& connectionText, QStringList& list)
{
    list.clear();
    list = GetAdoTableNames(connectionText);
}

// Redefines the target from the columns of the source table (name, type, size; a text column of unknown width is a
// memo) and appends one record per source row. The table must be one of GetAdoTableNames; it is quoted with the
// driver's quote character. Nothing is cut or guessed: a value that cannot be read, is no value of its column's
// type or is longer than its column raises EVamo naming the row (1-based) and the column.
void AdoToDataSet(TDataSet& target, const QString& connectionText, const QString& tableName);

// The installed drivers and data sources of the driver manager, for the connection editor.
QStringList odbcDrivers();
QStringList odbcDataSources();
// Opens and closes a connection; empty when it worked, else the driver's message.
QString testConnection(const QString& connectionText);

} // namespace vamo::exchange::odbc
