#pragma once
// The company of the client an existing client folder holds, to tell a re-run of the same old client from a
// conversion into another company's client.
#include <QString>

namespace vamo::converter {

// Name 1 of the company in the base records (BRQDEF "FA1") of the folder's client database, the one its client file
// names (a server's too) or else its BRQ.GDB, read with the given login; when the database is missing or cannot be
// read, the name part of its client file's Mandname ("<number>_<name>"); empty when neither is there.
QString ClientCompanyOf(const QString& folder, const QString& user, const QString& password);

} // namespace vamo::converter
