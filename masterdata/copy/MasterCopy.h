#pragma once
// The copy of one master row under a new number: the row of a table is read by its number, a row is inserted
// under the typed number or the next number of the table's number range, and every column of the source that is
// not left out is copied into it; the creator and the change are stamped with the copying operator and the time
// of the copy. Existence check, insert and field copy run in one transaction: a copy lands whole or not at all.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

class TsDatabase;
class TsTransaction;
class TParams;

namespace vamo::masterdata {

// A record-kind condition of the copied table (name and value), as a table's Satzarten give them.
using RecordType = std::pair<QString, QVariant>;

struct MasterCopyRequest {
    QString table;      // "KOART"
    QString keyColumn;  // "KOARTNR"
    QString leftOut;    // "ANLAGE,ANZZUSCH,..." (see isLeftOut)
    QString sourceNumber;
    std::vector<RecordType> recordTypes;
    bool checkRange = true; // a typed number outside the number range is refused
    QString operatorName;   // ANLBED and AENDBED of the copy
    QDateTime now;          // ANLDATUM and AENDDATUM of the copy
};

enum class CopyOutcome {
    Copied,        // the new row is committed; the number is the one used
    NumberTaken,   // a row with the typed number exists (also when it was taken meanwhile): nothing written
    SourceMissing, // the source row does not exist: nothing written
};

// Whether a column is left out of the copy: its upper-cased name occurs anywhere in the upper-cased list, so a
// column whose name is part of a listed name is left out too.
bool isLeftOut(const QString& column, const QString& leftOut);

// A typed number as the statements take it: every "," replaced by ".".
QString numberText(const QString& typed);

// Record types as one line of a start text ("NAME=value;NAME=value") and back; names are checked when used.
QString recordTypesText(const TParams& params);
std::vector<RecordType> parseRecordTypes(const QString& text);

// Whether a row with the number exists (with the record types as further conditions).
bool numberExists(TsDatabase& db, const MasterCopyRequest& request, const QString& number);

// Copies the source row; `number` is the typed number (empty: drawn from the number range) and returns the
// number used. Table, key and record-type names are checked against the database's catalogue (EVamo when one is
// unknown). A failing insert or update raises, and nothing stays written.
CopyOutcome copyMasterRow(TsDatabase& db, const MasterCopyRequest& request, QString& number);
// The same in the caller's transaction, which it leaves open (the caller commits the copy with what else belongs
// to it, or rolls it all back).
CopyOutcome copyMasterRowIn(TsDatabase& db, TsTransaction& tr, const MasterCopyRequest& request, QString& number);

} // namespace vamo::masterdata
