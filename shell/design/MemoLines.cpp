/*
 * Reads and rewrites the Name=Value lines kept in one memo column of a row picked by two key
 * columns. Table and column names are checked and written into the SQL text, while the key values
 * go in as the parameters K1 and K2. readMemoLines reads in a read-only, read-committed
 * transaction. writeMemoLine reads the row with a lock, edits the line list, then updates and
 * commits in that same transaction. memoLines and memoText convert between the stored CR LF text
 * and the line list.
 */
#include "shell/design/MemoLines.h"

#include "admin/logon/NameValueFile.h"
#include "framework/core/BasisDefs.h"
#include "framework/db/TsDatabase.h"

#include <QRegularExpression>
#include <stdexcept>

namespace vamo::design {

namespace {

// Table and column names are fixed by the callers; they are checked anyway, as they go into the SQL text.
QString checkedName(const QString& name)
{
    // A letter or underscore, then letters, digits or underscores: "USERTABLE" passes, while "BILD
    // SCHIRM" throws invalid_argument before any SQL is built.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!pattern.match(name).hasMatch())
        throw std::invalid_argument("memo row: bad identifier");
    return name;
}

QString whereOf(const MemoRow& row)
{
    // With upperSecondKey both sides are upper-cased, so the second key matches regardless of
    // case, e.g. " where PROGRAMM = :K1 and Upper(BEDIENERNR) = :K2".
    const QString second = row.upperSecondKey ? QStringLiteral("Upper(%1)").arg(checkedName(row.key2)) : checkedName(row.key2);
    return QStringLiteral(" where %1 = :K1 and %2 = :K2").arg(checkedName(row.key1), second);
}

void bindKeys(TsStatement& st, const MemoRow& row)
{
    st.SetParam(QStringLiteral("K1"), row.value1);
    // This must follow the same upperSecondKey choice as whereOf, or the upper-cased column would
    // never equal a mixed-case value.
    st.SetParam(QStringLiteral("K2"), row.upperSecondKey ? row.value2.toUpper() : row.value2);
}

} // namespace

QStringList memoLines(const QString& text)
{
    // The copy is needed because replace changes its string. CR LF becomes LF before splitting, so
    // "a=1\r\nb=2\r\n" gives "a=1", "b=2" and a trailing "".
    QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    // Trailing empty lines are dropped, so an empty memo (split gives one "") yields an empty
    // list.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString memoText(const QStringList& lines)
{
    // An empty list gives a null string; otherwise every line ends in CR LF, so memoLines gives
    // the same list back.
    return lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

std::optional<QStringList> readMemoLines(TsDatabase& db, const MemoRow& row)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, QStringLiteral("select %1 from %2").arg(checkedName(row.memo), checkedName(row.table)) + whereOf(row));
    bindKeys(st, row);
    st.Execute(tr);
    // A missing row gives nothing, which differs from an existing row with an empty memo.
    if (!st.Next())
        return std::nullopt;
    QStringList lines = memoLines(st.Value(0).toString());
    st.Close();
    return lines;
}

bool writeMemoLine(TsDatabase& db, const MemoRow& row, const QString& name, const std::optional<QString>& value)
{
    TsTransaction tr(db);
    QStringList lines;
    {
        // The lock holds the row until the commit, so two writers cannot both read the old lines
        // and overwrite each other.
        TsStatement st(db, QStringLiteral("select %1 from %2").arg(checkedName(row.memo), checkedName(row.table))
                               + whereOf(row) + QStringLiteral(" with lock"));
        bindKeys(st, row);
        st.Execute(tr);
        // No row: false, and nothing is updated because rows are never created here.
        if (!st.Next())
            return false;
        lines = memoLines(st.Value(0).toString());
        st.Close();
    }
    const int i = indexOfName(lines, name);
    if (!value) {
        // Removing a name that has no line changes nothing and still counts as success.
        if (i < 0)
            return true;
        lines.removeAt(i);
    } else {
        logon::SetLineValue(lines, name, *value);
    }
    TsStatement up(db, QStringLiteral("update %1 set %2 = :M").arg(checkedName(row.table), checkedName(row.memo)) + whereOf(row));
    // A memo left without lines is stored as NULL, not as an empty string.
    up.SetParam(QStringLiteral("M"), lines.isEmpty() ? QVariant() : QVariant(memoText(lines)));
    bindKeys(up, row);
    up.Execute(tr);
    tr.Commit();
    return true;
}

} // namespace vamo::design
