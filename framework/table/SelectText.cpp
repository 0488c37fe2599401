/*
 * Splits a select statement into its top-level clauses using a small tokenizer that treats quoted
 * text, comments and whole parenthesised groups as single tokens, so keywords inside sub-selects
 * or literals are never matched. splitSelect strips comments and trailing semicolons, tokenizes,
 * and records where FROM, WHERE, GROUP/HAVING, PLAN, ORDER BY and the tail keywords begin. Each
 * clause then runs to the nearest later clause start. SelectText::items and tables re-tokenize the
 * stored list and FROM texts to find output names and aliases, and compose joins the parts back
 * together with added conditions, a replacement order and extra columns.
 */
#include "framework/table/SelectText.h"

#include <QRegularExpression>

namespace vamo::table {

namespace {

// A token is a half-open range into the scanned text. Words carry upper and a null symbol; every
// other token has an empty upper, so callers tell words from punctuation by testing upper for
// emptiness.
struct Token {
    qsizetype start = 0;
    qsizetype end = 0; // exclusive
    QString upper;     // upper-cased text of a word; empty for anything else
    QChar symbol;      // the character of a one-character token ("(" for a parenthesised group)
};

// The "." keeps a qualified name such as "a.KSTNR" in one word token. Numbers such as "1.5" also
// come out as single words.
bool wordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'.'; }

// The top-level tokens: words, literals, parenthesised groups (one token each) and single characters.
std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A "--" comment runs up to the newline, which the whitespace branch then skips; no token
        // is emitted for it.
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype e = s.indexOf(QStringLiteral("*/"), i + 2);
            i = e < 0 ? n : e + 2;
            continue;
        }
        Token t;
        t.start = i;
        // In a literal, a doubled quote such as the two quotes in 'it''s' stays inside it. An
        // unterminated literal runs to the end, and the token keeps the quote character as its
        // symbol.
        if (c == u'\'' || c == u'"') {
            ++i;
            while (i < n) {
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            t.symbol = c;
        } else if (c == u'(') {
            int depth = 0;
            while (i < n) {
                const QChar d = s[i];
                if (d == u'\'' || d == u'"') {
                    ++i;
                    while (i < n && s[i] != d)
                        ++i;
                    ++i;
                    continue;
                }
                if (d == u'-' && i + 1 < n && s[i + 1] == u'-') {
                    while (i < n && s[i] != u'\n')
                        ++i;
                    continue;
                }
                if (d == u'/' && i + 1 < n && s[i + 1] == u'*') {
                    const qsizetype e = s.indexOf(QStringLiteral("*/"), i + 2);
                    i = e < 0 ? n : e + 2;
                    continue;
                }
                if (d == u'(')
                    ++depth;
                else if (d == u')' && --depth == 0) {
                    ++i;
                    break;
                }
                ++i;
            }
            t.symbol = u'(';
        } else if (wordChar(c)) {
            while (i < n && wordChar(s[i]))
                ++i;
            t.upper = s.mid(t.start, i - t.start).toUpper();
        } else {
            t.symbol = c;
            ++i;
        }
        // The clamp is needed when a literal inside a group has no closing quote: the skip leaves
        // i at n + 1, and end must not pass the text.
        t.end = std::min(i, n);
        out.push_back(t);
    }
    return out;
}

const QRegularExpression& identifierPattern()
{
    // The pattern is built once on first use. It is anchored at both ends, so the whole text must
    // match, starting with an ASCII letter.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    return re;
}

// The text with every comment replaced by one blank (a line comment would otherwise swallow what is appended).
QString stripComments(const QString& s)
{
    QString out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n) {
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            out += s.mid(i, j - i);
            i = j;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            // The newline that ends a line comment is not consumed, so the text keeps its line
            // breaks around the blank.
            while (i < n && s[i] != u'\n')
                ++i;
            out += u' ';
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype e = s.indexOf(QStringLiteral("*/"), i + 2);
            i = e < 0 ? n : e + 2;
            out += u' ';
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace

// The length is capped at 63 characters. Callers pass upper-cased word tokens, so a qualified
// "A.B" fails because of the dot.
bool isSqlIdentifier(const QString& text) { return text.size() <= 63 && identifierPattern().match(text).hasMatch(); }

// Only one-character tokens outside groups and literals split, so the commas in "coalesce(a, b)"
// or 'x,y' are never delimiters. The upper check stops a word token, whose symbol is null, from
// matching.
QStringList splitTopLevel(const QString& text, QChar delimiter)
{
    QStringList out;
    qsizetype from = 0;
    for (const Token& t : tokenize(text)) {
        if (t.symbol == delimiter && t.upper.isEmpty()) {
            out << text.mid(from, t.start - from).trimmed();
            from = t.end;
        }
    }
    const QString last = text.mid(from).trimmed();
    // An empty text gives an empty list, but "a," gives ["a", ""]: a trailing empty part is kept
    // once any delimiter has been found.
    if (!last.isEmpty() || !out.isEmpty())
        out << last;
    return out;
}

SelectText splitSelect(const QString& sql)
{
    SelectText r;
    // Comments are removed before the clauses are cut, so compose can append text after any stored
    // clause.
    QString text = stripComments(sql).trimmed();
    while (text.endsWith(u';'))
        text.chop(1);
    const std::vector<Token> tk = tokenize(text);
    // head holds the whole text until the split succeeds; compose returns exactly this for
    // non-selects and unions.
    r.head = text;
    if (tk.empty() || tk[0].upper != QLatin1String("SELECT"))
        return r;
    // A top-level UNION makes the statement unsplittable. A UNION inside parentheses is part of a
    // group token and is not seen here.
    for (const Token& t : tk)
        if (t.upper == QLatin1String("UNION")) {
            r.isUnion = true;
            return r;
        }
    // Head: SELECT [FIRST x] [SKIP x] [DISTINCT | ALL]
    size_t i = 1;
    while (i < tk.size()) {
        const QString& u = tk[i].upper;
        if ((u == QLatin1String("FIRST") || u == QLatin1String("SKIP")) && i + 1 < tk.size()) {
            // FIRST and SKIP take one argument token, or ":" plus a parameter name. "first :n"
            // therefore skips three tokens (FIRST, ":", N), and "first 10" or "first (5)" skips
            // two.
            i += tk[i + 1].symbol == u':' ? 3 : 2;
        } else if (u == QLatin1String("DISTINCT") || u == QLatin1String("ALL")) {
            // Once DISTINCT has been seen it stays set; a later ALL does not clear it.
            r.distinct = r.distinct || u == QLatin1String("DISTINCT");
            ++i;
        } else {
            break;
        }
    }
    // If the head keywords use up every token there is no select list, so the result stays a
    // non-select.
    if (i >= tk.size())
        return r;
    const qsizetype listStart = tk[i].start;
    // Clause starts.
    qsizetype fromKw = -1, whereKw = -1, groupKw = -1, planKw = -1, orderKw = -1, tailKw = -1;
    qsizetype fromStart = -1, whereStart = -1, orderStart = -1;
    for (; i < tk.size(); ++i) {
        const QString& u = tk[i].upper;
        if (u.isEmpty())
            continue;
        // Until the first top-level FROM, every word belongs to the select list.
        if (fromKw < 0) {
            if (u == QLatin1String("FROM")) {
                fromKw = tk[i].start;
                fromStart = tk[i].end;
            }
            continue;
        }
        // Each clause keyword is taken only once, and only while no later clause has begun, so a
        // WHERE after ORDER BY starts nothing. GROUP and HAVING share one start, so the group text
        // covers "group by ... having ...".
        if (u == QLatin1String("WHERE") && whereKw < 0 && groupKw < 0 && planKw < 0 && orderKw < 0) {
            whereKw = tk[i].start;
            whereStart = tk[i].end;
        } else if ((u == QLatin1String("GROUP") || u == QLatin1String("HAVING")) && groupKw < 0 && orderKw < 0) {
            groupKw = tk[i].start;
        } else if (u == QLatin1String("PLAN") && planKw < 0 && orderKw < 0) {
            planKw = tk[i].start;
        } else if (u == QLatin1String("ORDER") && orderKw < 0 && i + 1 < tk.size() &&
                   tk[i + 1].upper == QLatin1String("BY")) {
            // ORDER counts only when BY follows it. The ORDER BY text starts after BY, and the
            // extra increment skips the BY token.
            orderKw = tk[i].start;
            orderStart = tk[i + 1].end;
            ++i;
        } else if (tailKw < 0 &&
                   (u == QLatin1String("ROWS") ||
                    // FOR UPDATE and WITH LOCK; "STARTING WITH" and the like belong to their condition.
                    (u == QLatin1String("FOR") && i + 1 < tk.size() && tk[i + 1].upper == QLatin1String("UPDATE")) ||
                    (u == QLatin1String("WITH") && i + 1 < tk.size() && tk[i + 1].upper == QLatin1String("LOCK")))) {
            tailKw = tk[i].start;
        }
    }
    if (fromKw < 0)
        return r;
    r.isSelect = true;
    // The head is everything before the first list token, e.g. "select first 10 distinct".
    r.head = text.left(listStart).trimmed();
    r.list = text.mid(listStart, fromKw - listStart).trimmed();
    const qsizetype end = text.size();
    // Returns the nearest clause start after pos, or the text end. Absent clauses hold -1 and
    // never win. For example, with FROM ending at 20, WHERE at 40 and ORDER at 60, the FROM text
    // is 20..40.
    auto nextAfter = [&](qsizetype pos, std::initializer_list<qsizetype> cands) {
        qsizetype best = end;
        for (qsizetype c : cands)
            if (c > pos && c < best)
                best = c;
        return best;
    };
    r.from = text.mid(fromStart, nextAfter(fromStart, {whereKw, groupKw, planKw, orderKw, tailKw}) - fromStart)
                 .trimmed();
    if (whereKw >= 0)
        r.where = text.mid(whereStart, nextAfter(whereStart, {groupKw, planKw, orderKw, tailKw}) - whereStart)
                      .trimmed();
    // groupBy and plan are cut from their keyword and keep it, while where and orderBy start after
    // theirs; compose re-adds only "where" and "order by".
    if (groupKw >= 0)
        r.groupBy = text.mid(groupKw, nextAfter(groupKw, {planKw, orderKw, tailKw}) - groupKw).trimmed();
    if (planKw >= 0)
        r.plan = text.mid(planKw, nextAfter(planKw, {orderKw, tailKw}) - planKw).trimmed();
    if (orderKw >= 0)
        r.orderBy = text.mid(orderStart, nextAfter(orderStart, {tailKw}) - orderStart).trimmed();
    if (tailKw >= 0)
        r.tail = text.mid(tailKw).trimmed();
    return r;
}

// Each top-level list part is one item. A final identifier word counts as an alias when AS or an
// operand (a word, group or literal) precedes it. "count(*) cnt" gives name CNT and expression
// "count(*)". "a + b" gets no name, because "+" is no operand.
std::vector<SelectItem> SelectText::items() const
{
    std::vector<SelectItem> out;
    for (const QString& part : splitTopLevel(list)) {
        SelectItem item;
        item.expression = part;
        const std::vector<Token> tk = tokenize(part);
        if (tk.size() >= 2 && !tk.back().upper.isEmpty() && isSqlIdentifier(tk.back().upper)) {
            const Token& prev = tk[tk.size() - 2];
            const bool asKw = prev.upper == QLatin1String("AS");
            const bool operand = !prev.upper.isEmpty() || prev.symbol == u'(' || prev.symbol == u'\'' ||
                                 prev.symbol == u'"';
            if (asKw || operand) {
                item.name = tk.back().upper;
                // With AS, the expression ends before the keyword; otherwise it ends at the end of
                // the operand.
                const qsizetype exprEnd = asKw ? prev.start : prev.end;
                item.expression = part.left(exprEnd).trimmed();
                out.push_back(item);
                continue;
            }
        }
        if (tk.size() == 1 && !tk[0].upper.isEmpty())
            item.name = tk[0].upper.section(u'.', -1);
        out.push_back(item);
    }
    return out;
}

// A table is expected at the start, after a comma and after JOIN. "orders o left join cust c on
// c.id = o.cid" gives ORDERS/O and CUST/C. ON conditions are ignored, because expectTable stays
// false until the next comma or JOIN.
std::vector<SelectTable> SelectText::tables() const
{
    std::vector<SelectTable> out;
    const std::vector<Token> tk = tokenize(from);
    bool expectTable = true;
    for (size_t i = 0; i < tk.size(); ++i) {
        const Token& t = tk[i];
        if (t.symbol == u',' || t.upper == QLatin1String("JOIN")) {
            expectTable = true;
            continue;
        }
        if (!expectTable)
            continue;
        expectTable = false;
        if (t.upper.isEmpty() || !isSqlIdentifier(t.upper))
            continue; // a derived table or a procedure call
        SelectTable table{t.upper, t.upper};
        size_t a = i + 1;
        if (a < tk.size() && tk[a].upper == QLatin1String("AS"))
            ++a;
        // These are words that may follow a table name without being its alias.
        static const QStringList notAlias = {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "ON",
                                             "NATURAL", "WHERE"};
        if (a < tk.size() && !tk[a].upper.isEmpty() && !notAlias.contains(tk[a].upper) &&
            isSqlIdentifier(tk[a].upper))
            table.alias = tk[a].upper;
        out.push_back(table);
    }
    return out;
}

// For example, with where "a=1 or b=2", conditions {"c=3"} and an empty order, the result contains
// "where (a=1 or b=2) and (c=3)" followed by the stored ORDER BY. The parentheses keep the
// original OR from binding with the added terms. Blank conditions are dropped.
QString SelectText::compose(const QStringList& conditions, const QString& order, const QString& extraColumns) const
{
    if (!isSelect)
        return head;
    QString s = head + QLatin1Char(' ') + list;
    if (!extraColumns.isEmpty())
        s += QStringLiteral(", ") + extraColumns;
    s += QStringLiteral(" from ") + from;
    QStringList where;
    if (!this->where.isEmpty())
        where << QLatin1Char('(') + this->where + QLatin1Char(')');
    for (const QString& c : conditions)
        if (!c.trimmed().isEmpty())
            where << QLatin1Char('(') + c + QLatin1Char(')');
    if (!where.isEmpty())
        s += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    if (!groupBy.isEmpty())
        s += QLatin1Char(' ') + groupBy;
    if (!plan.isEmpty())
        s += QLatin1Char(' ') + plan;
    const QString ob = order.isEmpty() ? orderBy : order;
    if (!ob.isEmpty())
        s += QStringLiteral(" order by ") + ob;
    if (!tail.isEmpty())
        s += QLatin1Char(' ') + tail;
    return s;
}

} // namespace vamo::table
