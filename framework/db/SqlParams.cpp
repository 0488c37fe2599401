/*
 * Turns named parameters into positional ones in a single left-to-right scan. Quoted literals,
 * line comments and block comments are copied whole, so a colon inside them is left alone. Each
 * ":name" outside them becomes "?", its upper-cased name is appended to the name list, and that
 * index is recorded under the name.
 */
#include "framework/db/SqlParams.h"

namespace vamo::db {

namespace {
// This also marks where a name ends: in ":a_b1," the scan stops at the comma.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }
} // namespace

ParsedSql parseNamedParams(const QString& sql, bool parseNames)
{
    ParsedSql out;
    if (!parseNames) {
        out.sql = sql;
        return out;
    }
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // A literal runs to the next lone quote of the same kind; a doubled quote stands for one.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote is skipped as a pair, so in 'it''s' the scan stops only at
                    // the closing quote.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated literal leaves j at n, and min keeps end at n so the rest of the
            // text is copied.
            const qsizetype end = std::min(j + 1, n);
            out.sql += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            // A line comment keeps its newline; one on the last line without a newline runs to the
            // end.
            const qsizetype end = j < 0 ? n : j + 1;
            out.sql += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype end = j < 0 ? n : j + 2;
            out.sql += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == u':' && i + 1 < n && isNameChar(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            // Each occurrence gets its own position: "a = :x or b = :X" gives names [X, X] and X
            // -> [0, 1].
            out.positions[name].append(int(out.names.size()));
            out.names.append(name);
            out.sql += u'?';
            i = j;
        } else {
            out.sql += c;
            ++i;
        }
    }
    return out;
}

} // namespace vamo::db
