#pragma once
// The connection text of an ODBC import source: a provider name, "|", then a connection string of key=value
// entries separated by ";" (a value in braces may hold ";"). Without "|" the whole text is the provider.
//
// Texts written by older programs carry OLE DB keys: "Provider" and "Persist Security Info" mean nothing to ODBC
// and are dropped, "Data Source" names the data source (DSN). The provider stands for the ODBC driver when the
// string names neither a driver nor a data source.
//
// Passwords (PWD, Password) are stored scrambled ("#" and the scrambled text as hex digits) and are shown masked.
#include <QList>
#include <QPair>
#include <QString>

namespace vamo::exchange::odbc {

struct ConnectionText {
    QString provider;
    QString connectionString;
};

ConnectionText parseConnectionText(const QString& text);
QString joinConnectionText(const ConnectionText& text);

using ConnectionEntries = QList<QPair<QString, QString>>;
// The entries of a connection string in their order (keys trimmed; values trimmed, braces removed).
ConnectionEntries splitConnectionString(const QString& connectionString);
// Values holding ";", "{" or "}" or leading or trailing blanks are written in braces.
QString joinConnectionString(const ConnectionEntries& entries);

bool isPasswordKey(const QString& key);
// The text to store: every password scrambled (an already scrambled one stays as it is).
QString storedConnectionText(const QString& text);
// The text to show in grids, protocols and error messages: every password replaced by "****".
QString maskedConnectionText(const QString& text);
// The connection string handed to the driver manager: OLE DB keys mapped, passwords in the clear, the provider as
// DRIVER when neither DRIVER nor DSN is given.
QString driverConnectionString(const ConnectionText& text);

} // namespace vamo::exchange::odbc
