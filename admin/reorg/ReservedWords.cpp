/*
 * Holds two fixed sets of upper-case names, each built by a static local on its first use and kept
 * until exit. Both lookups trim the name and upper-case it before asking their set, so " select "
 * matches SELECT. The reserved-word set is also handed out by reference for callers that need the
 * whole list.
 */
#include "admin/reorg/ReservedWords.h"

namespace vamo::reorg {

const QSet<QString>& firebird3ReservedWords()
{
    static const QSet<QString> words = [] {
        // Every entry must be upper case: lookups upper-case their input, so an entry with a
        // lower-case letter could never match.
        const char* const list[] = {
            "ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN", "BIGINT",
            "BIT_LENGTH", "BLOB", "BOOLEAN", "BOTH", "BY", "CASE", "CAST", "CHAR", "CHAR_LENGTH", "CHARACTER",
            "CHARACTER_LENGTH", "CHECK", "CLOSE", "COLLATE", "COLUMN", "COMMIT", "CONNECT", "CONSTRAINT", "CORR",
            "COUNT", "COVAR_POP", "COVAR_SAMP", "CREATE", "CROSS", "CURRENT", "CURRENT_CONNECTION", "CURRENT_DATE",
            "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION", "CURRENT_USER", "CURSOR",
            "DATE", "DAY", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DELETE", "DELETING", "DETERMINISTIC",
            "DISCONNECT", "DISTINCT", "DOUBLE", "DROP", "ELSE", "END", "ESCAPE", "EXECUTE", "EXISTS", "EXTERNAL",
            "EXTRACT", "FALSE", "FETCH", "FILTER", "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION", "GDSCODE",
            "GLOBAL", "GRANT", "GROUP", "HAVING", "HOUR", "IN", "INDEX", "INNER", "INSENSITIVE", "INSERT",
            "INSERTING", "INT", "INTEGER", "INTO", "IS", "JOIN", "LEADING", "LEFT", "LIKE", "LONG", "LOWER", "MAX",
            "MAXIMUM_SEGMENT", "MERGE", "MIN", "MINUTE", "MONTH", "NATIONAL", "NATURAL", "NCHAR", "NO", "NOT", "NULL",
            "NUMERIC", "OCTET_LENGTH", "OF", "OFFSET", "ON", "ONLY", "OPEN", "OR", "ORDER", "OUTER", "OVER",
            "PARAMETER", "PLAN", "POSITION", "POST_EVENT", "PRECISION", "PRIMARY", "PROCEDURE", "RDB$DB_KEY",
            "RDB$RECORD_VERSION", "REAL", "RECORD_VERSION", "RECREATE", "RECURSIVE", "REFERENCES", "REGR_AVGX",
            "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE", "REGR_SXX", "REGR_SXY", "REGR_SYY",
            "RELEASE", "RETURN", "RETURNING_VALUES", "RETURNS", "REVOKE", "RIGHT", "ROLLBACK", "ROW", "ROW_COUNT",
            "ROWS", "SAVEPOINT", "SCROLL", "SECOND", "SELECT", "SENSITIVE", "SET", "SIMILAR", "SMALLINT", "SOME",
            "SQLCODE", "SQLSTATE", "START", "STDDEV_POP", "STDDEV_SAMP", "SUM", "TABLE", "THEN", "TIME",
            "TIMESTAMP", "TO", "TRAILING", "TRIGGER", "TRIM", "TRUE", "UNION", "UNIQUE", "UNKNOWN", "UPDATE",
            "UPDATING", "UPPER", "USER", "USING", "VALUE", "VALUES", "VAR_POP", "VAR_SAMP", "VARCHAR", "VARIABLE",
            "VARYING", "VIEW", "WHEN", "WHERE", "WHILE", "WITH", "YEAR",
        };
        QSet<QString> set;
        // The entries are plain ASCII, so the Latin-1 conversion keeps them unchanged.
        for (const char* w : list)
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

// Example: " rdb$db_key" becomes "RDB$DB_KEY" and is found; "Name" becomes "NAME" and is not.
bool isReservedWord(const QString& name) { return firebird3ReservedWords().contains(name.trimmed().toUpper()); }

bool isBuiltinFunctionName(const QString& name)
{
    // A set of its own, built the same way on the first call only; it is not part of
    // firebird3ReservedWords.
    static const QSet<QString> functions = [] {
        const char* const list[] = {
            "ABS", "ACOS", "ACOSH", "ASCII_CHAR", "ASCII_VAL", "ASIN", "ASINH", "ATAN", "ATAN2", "ATANH", "BIN_AND",
            "BIN_NOT", "BIN_OR", "BIN_SHL", "BIN_SHR", "BIN_XOR", "CEIL", "CEILING", "CHAR_TO_UUID", "COS", "COSH",
            "COT", "DATEADD", "DATEDIFF", "EXP", "FLOOR", "GEN_UUID", "HASH", "LN", "LOG", "LOG10", "LPAD",
            "MAXVALUE", "MINVALUE", "MOD", "OVERLAY", "PI", "POWER", "RAND", "RDB$GET_CONTEXT", "RDB$SET_CONTEXT",
            "REPLACE", "REVERSE", "ROUND", "RPAD", "SIGN", "SIN", "SINH", "SQRT", "TAN", "TANH", "TRUNC",
            "UUID_TO_CHAR",
        };
        QSet<QString> set;
        for (const char* f : list)
            set.insert(QString::fromLatin1(f));
        return set;
    }();
    // Example: "Abs " becomes "ABS" and answers true, while "ROUNDUP" answers false.
    return functions.contains(name.trimmed().toUpper());
}

} // namespace vamo::reorg
