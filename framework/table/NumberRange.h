#pragma once
// Number ranges: the "TI" rows of BRQDEF give each numbered table its range (W1 first, W2 last, W3 the number
// drawn last, W4 the step, F2 the numbered key field; IND1 the table, IND2, IND3, ... its record-kind values).
// NumberedInsert draws the next number and inserts a row with it, stepping over numbers already taken.
#include "framework/data/DataTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class TsDatabase;
class TsTransaction;
class EDatabaseError;

namespace vamo::table {

struct NumberRangeRow {
    QString f2, w1, w2, w3, w4;
};

// Which number range: the table (upper-cased when read) and its record-kind values in parameter order.
struct NumberRangeKey {
    QString table;
    QVariantList satzartValues;
};

// The "TI" row of the key, read in the transaction; nothing when there is none.
std::optional<NumberRangeRow> readNumberRange(TsDatabase& db, TsTransaction& tr, const NumberRangeKey& key);
// The "TI" row of the key, read and locked in the transaction until it ends; nothing when there is none. A lock
// another transaction holds is waited for (a transaction that does not wait tries again for up to waitSeconds).
std::optional<NumberRangeRow> lockNumberRange(TsDatabase& db, TsTransaction& tr, const NumberRangeKey& key,
                                              int waitSeconds);
// Sets W3 of the key's "TI" row.
void writeLastNumber(TsDatabase& db, TsTransaction& tr, const NumberRangeKey& key, const QString& number);

namespace numberrange {

// Whether a number was given for a key field of the type: a text not empty, a float at least 0.00001 in absolute
// value, an integer not 0; for any other type always.
bool numberGiven(const QString& number, TFieldType type);

// The number a draw starts with: the successor of W3 by the type and step, or the successor of W1 when that
// lies outside W1..W2 (numbers compared as integers; texts ordinally, and only when W2 is a non-zero number).
QString firstCandidate(const NumberRangeRow& range, TFieldType type);

// Whether a given number lies within W1..W2 by the same comparisons (a text range without test admits all).
bool inRange(const QString& number, const NumberRangeRow& range, TFieldType type);

// The value the key parameter is bound as: an integer or a float for those types, otherwise the text.
QVariant keyValue(const QString& number, TFieldType type);

// A Defaultfields value: "NOW" in double quotes (any case) stands for the given time, anything else is the text.
QVariant defaultFieldValue(const QString& value, const QDateTime& now);

// True for the errors of concurrent callers that the draw steps over like a taken number: a duplicate key
// (SQL code -803), a lock conflict, a deadlock or an update conflict.
bool isConcurrencyConflict(const EDatabaseError& e);
// The failure of a draw whose range row another transaction held longer than the draw waits: names the number
// range of the table; the engine's text stays its engineText.
EDatabaseError rangeHeldError(const EDatabaseError& e, const QString& table);

} // namespace numberrange

// Inserts a row with the next number of its number range, or with a given number.
class NumberedInsert {
public:
    struct Request {
        QString mainTable;
        QString keyField;
        TFieldType keyType = ftInteger;
        QStringList satzarten;     // record-kind parameter names
        QVariantList satzartValues; // their values, in order
        QStringList defaultFields; // "NAME=value" lines; lines without "=" are ignored
        bool checkRange = false;
        int maxAttempts = 10000;   // numbers tried before the draw gives up
    };

    explicit NumberedInsert(TsDatabase& db) : db_(db) {}

    // Answers whether a row was inserted; `number` holds the number used (the drawn one when it came empty).
    // A key field naming several fields is refused (false). Raises "KeyFields falsch" when the range names
    // another key field (or there is no range to draw from), "Kein Einfügen möglich" for a given number outside
    // the range with checkRange. The range row is locked first and stays locked until the insert's transaction
    // ends, so concurrent draws from one range follow each other and a draw only meets committed rows; a taken
    // drawn number moves on to the next number, a taken given number answers false; any other database error
    // rolls back and is raised, as is the last conflict when maxAttempts numbers were tried. Without `outer`
    // everything happens in one transaction of its own (read committed; the range row's lock is tried again for
    // up to lockWaitSeconds), committed only when the row was inserted; with a caller's transaction the draw runs in it
    // (behind a savepoint) and only the caller commits or rolls back. No user event is processed meanwhile.
    bool insert(const Request& request, QString& number, TsTransaction* outer = nullptr);

    // Called after the insert, before the commit (the table's AfterInsert).
    std::function<void()> afterInsert;

    // How long a draw waits for the range row another caller holds. Other draws hold it for a moment only; a
    // longer hold is someone's open change of the range, and the operator waiting in front of a window that does
    // not answer is told so rather than kept waiting.
    static constexpr int lockWaitSeconds = 3;

    // The statement the request inserts with.
    static QString insertSql(const Request& request);

private:
    TsDatabase& db_;
};

} // namespace vamo::table
