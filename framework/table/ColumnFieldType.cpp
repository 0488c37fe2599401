/*
 * Turns a column description from the database client library into a field type and size. Text
 * columns keep their length, and octets text becomes bytes. Scaled integers become BCD or float
 * according to their scale. Blob subtype 1 becomes memo, and any other SQL type becomes ftUnknown.
 */
#include "framework/table/ColumnFieldType.h"

#include <ibase.h>

namespace vamo::table {

std::pair<TFieldType, int> fieldTypeOf(const TsStatement::ColumnType& c)
{
    switch (c.sqlType) {
    case SQL_TEXT:
    case SQL_VARYING:
        if (c.charset == 1) // OCTETS: the row identity RDB$DB_KEY
            return {ftBytes, int(c.length)};
        return {ftString, int(c.length)};
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_D_FLOAT:
        return {ftFloat, 0};
    case SQL_SHORT:
        // A SMALLINT with scale −2 gives ftBCD with 2 decimals.
        return c.scale == 0 ? std::pair{ftSmallint, 0} : std::pair{ftBCD, -c.scale};
    case SQL_LONG:
    case SQL_INT64:
        if (c.scale == 0)
            return {c.sqlType == SQL_LONG ? ftInteger : ftLargeint, 0};
        // Example: a LONG of scale −2 gives ftBCD size 2, while an INT64 of scale −6 is beyond
        // four decimals and gives ftFloat.
        if (c.scale >= -4)
            return {ftBCD, -c.scale};
        return {ftFloat, 0};
    case SQL_TIMESTAMP:
        return {ftDateTime, 0};
    case SQL_TYPE_TIME:
        return {ftTime, 0};
    case SQL_TYPE_DATE:
        return {ftDate, 0};
    case SQL_BLOB:
        // Both blob kinds report size 8.
        return {c.subType == 1 ? ftMemo : ftBlob, 8};
    default:
        return {ftUnknown, 0};
    }
}

} // namespace vamo::table
