#pragma once
// The default-data import of the reorganisation: XML data files (form BRQDATEN) whose rows carry the mode
// BRQMODUS ("I" insert only, "U" update only, "IU" or none both, "M" both only while a client is created), matched
// by the table's primary key or unique index and written with bound parameters. Table and column names come from
// the file but reach SQL only as the names the database's own catalogue gives. And the base records of a client.
#include "admin/reorg/MetaNames.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class TsDatabase;

namespace vamo::reorg {

// Whether a row of the mode may be inserted (missing) or updated (present).
bool modeAllowsInsert(const QString& mode, bool neuanlage);
bool modeAllowsUpdate(const QString& mode, bool neuanlage);

// A column of a live table as the import needs it.
struct LiveColumn {
    QString name;     // as the catalogue spells it (upper case)
    int typeCode = 0; // RDB$FIELD_TYPE
    int subType = 0;
    int scale = 0;
    int length = 0; // characters of a text column
    bool computed = false;
};

// The columns of a table (not a view), in position order; nothing when the database has no such table.
std::optional<std::vector<LiveColumn>> liveTableColumns(TsDatabase& db, const QString& table);

// The parameter value of a file text for the column: text cut to `size` (when > 0), integers and numbers read
// tolerantly, dates read tolerantly (an empty or unreadable date gives NULL).
QVariant paramValue(const LiveColumn& column, const QString& text, int size);
// Whether the file text differs from the stored value: texts trimmed and compared on `size` characters, integers
// as integers, numbers and dates with the tolerance 1e-5.
bool valueDiffers(const LiveColumn& column, int size, const QString& text, const QVariant& stored);

class DefaultDataImport {
public:
    DefaultDataImport(TsDatabase& db, ProtocolSink protocol) : db_(db), protocol_(std::move(protocol)) {}
    bool neuanlage = false;
    const bool* cancel = nullptr;
    std::function<void()> progress;

    // True when a row is (checkOnly) or was inserted or updated. File and description errors are protocolled
    // at level 5; database errors of a write reach the caller.
    bool importFile(const QString& path, bool checkOnly);

private:
    TsDatabase& db_;
    ProtocolSink protocol_;
};

// The key columns IND1-IND3 of BRQDEF are never NULL: the rows holding NULL there and the number of them. The
// clean-up turns NULL into "" in one transaction, except where the row with "" already exists (reported at
// level 5); it returns the number of rows left with NULL.
int countNullKeyRows(TsDatabase& db);
int clearNullKeys(TsDatabase& db, const ProtocolSink& protocol);

struct BaseRecords {
    QString clientNo, name1, name2, street, town;
    QString adminPassword;    // stored as given (the logon hands a hash)
    QString takeoverPassword; // stored as given (scrambled by the caller)
    QString menuText;
    bool advanceVersion = true; // false: the reorganisation had failures; the version row stays
};

// The FA1 and VI rows of BRQDEF, the ADMIN operator of the program and its menu. Missing tables or columns are
// protocolled at level 10 and end the writing; false then.
bool writeBaseRecords(TsDatabase& db, const BaseRecords& records, const ProtocolSink& protocol);

} // namespace vamo::reorg
