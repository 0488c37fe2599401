#pragma once
// The Name=Value memos of USERTABLE.BILDSCHIRM (window sizes per operator) and MENUES.MASKEN (masks per group):
// read and changed one line at a time in the row of the program and operator or group. Database failures raise
// the connection's errors; the callers swallow them.
#include <QString>
#include <QStringList>
#include <optional>

class TsDatabase;

namespace vamo::design {

// A memo column of one row: the table, the memo column and the key columns with their values. The second key
// column is compared upper-cased when `upperSecondKey` (the operator name of USERTABLE).
struct MemoRow {
    QString table;
    QString memo;
    QString key1, value1;
    QString key2, value2;
    bool upperSecondKey = false;
};

// The lines of the memo; nothing when the row does not exist.
std::optional<QStringList> readMemoLines(TsDatabase& db, const MemoRow& row);

// Sets (or, with no value, removes) the line of `name` in the memo, in one transaction that locks the row while it
// is read; false when the row does not exist (rows are never created here).
bool writeMemoLine(TsDatabase& db, const MemoRow& row, const QString& name, const std::optional<QString>& value);

// The memo's text and lines: CR LF separated, an empty memo has no lines.
QStringList memoLines(const QString& text);
QString memoText(const QStringList& lines);

} // namespace vamo::design
