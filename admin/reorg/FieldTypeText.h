#pragma once
// Type texts of the live metadata: the names of the system tables' type codes, the type text of a domain row
// and the event text of a trigger type.
#include <QString>
#include <optional>

namespace vamo::reorg {

// The columns of a domain row that the type text needs.
struct DomainType {
    int typeCode = 0;
    int subType = 0;
    int length = 0;        // field length (characters of CHAR, VARCHAR, CSTRING)
    int segmentLength = 0; // BLOB
    std::optional<QString> defaultSource; // holds the word DEFAULT
    int nullFlag = 0;                     // 1: NOT NULL
    int scale = 0;     // negative for NUMERIC/DECIMAL with decimals
    int precision = 0; // declared precision of NUMERIC/DECIMAL (0: unknown)
};

// The type name of a code ("INTEGER", "VARCHAR", ...); empty for an unknown code.
QString typeCodeName(int code);

// The type text of a domain: BLOB with segment size (any non-zero sub-type written as 1), CHAR/VARCHAR/CSTRING
// with their length, a NUMERIC or DECIMAL (a scale below 0, or an integer with sub-type 1 or 2) as
// "NUMERIC(p,s)" so that it compares with the text it was declared with, otherwise the type name; with withDefault also the default source and " NOT NULL".
QString FieldTypeText(const DomainType& domain, bool withDefault);

// "BEFORE INSERT", ..., "AFTER INSERT OR UPDATE OR DELETE"; empty for any other code.
QString triggerEventText(int typeCode);

} // namespace vamo::reorg
