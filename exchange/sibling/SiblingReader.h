#pragma once
// Reads postings from the database of a sibling product into the work dataset of the import: connects the second
// connection to the database (with the client connection's login), checks the product's version, runs the
// product's one statement (every value bound) and copies its rows, one field per mapping line.
//
// Financial accounting: the connection is closed afterwards in every case. Fixed-asset accounting: the rows read
// are marked as taken over in the second connection's transaction, and merchandise management's procedure runs in
// it: that transaction stays open for the posting import's end step, which commits it after the client's postings
// or rolls it back.
#include "exchange/sibling/SiblingRules.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

class TDataSet;
class TMemTable;
class TsDatabase;
class TsTransaction;

namespace vamo::exchange::sibling {

struct SiblingReadContext {
    TsDatabase& client;     // the client database: its login and its server
    TsDatabase& connection; // the second connection
    std::unique_ptr<TsTransaction>& transaction; // its transaction
    QString settings;       // the definition's settings text
    ktools::FiscalYearSettings fiscalYear;
    QString operatorName;
    QDateTime now;
    QStringList& log;       // lines that go to the log in every mode
};

// Raises EVamo with the failure's text (the product's messages, the engine's reason below an open failure).
// The target is redefined with the product's mapping and the mapping table filled (Quelle, autolen, Ziel).
void ReadSibling(SiblingProduct product, const QString& databaseName, TDataSet& target, TMemTable& mapping,
                 int fromMonat, int toMonat, SiblingReadContext& context);

} // namespace vamo::exchange::sibling
