/*
 * Turns the order keys of a paged table's window into SQL text. parseOrderKeys reads an ORDER BY
 * into keys, and orderByText writes them back, optionally reversed. boundaryCondition,
 * equalCondition and satzartenCondition produce WHERE fragments that refer to values only by
 * parameter name. A boundary condition needs the parsed keys and one null flag per key, in the
 * same order. The caller then binds values under the names boundaryParam gives. The helpers
 * compare and equal each build one key's term, and compare reports a term that is constant so the
 * caller can drop it.
 */
#include "framework/table/WindowSql.h"

#include "framework/table/SelectText.h"

namespace vamo::table {

std::vector<OrderKey> parseOrderKeys(const QString& orderBy, const QStringList& fields)
{
    std::vector<OrderKey> keys;
    QString text = orderBy;
    // Semicolons are turned into commas before the top-level split, so both separators behave
    // alike.
    text.replace(u';', u',');
    for (const QString& raw : splitTopLevel(text)) {
        // simplified collapses runs of blanks, so "NAME1   DESC" yields exactly two words.
        const QStringList words = raw.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        OrderKey k;
        // A second word must be a direction; any other second word, or a third word, empties the
        // key list for the whole text, not just this item.
        if (words.size() == 2) {
            const QString dir = words[1].toUpper();
            if (dir == QLatin1String("DESC") || dir == QLatin1String("DESCENDING"))
                k.descending = true;
            else if (dir != QLatin1String("ASC") && dir != QLatin1String("ASCENDING"))
                return {};
        } else if (words.size() > 2) {
            return {};
        }
        const QString name = words[0].toUpper();
        // bare is the part after the last dot: "K.KSTNR" gives "KSTNR", and an unqualified name
        // gives itself.
        const QString bare = name.section(u'.', -1);
        // A qualified name whose last part is a field becomes a key on that field that compares
        // the qualified column: "K.KSTNR" gives field KSTNR and expression "K.KSTNR", if the
        // qualifier and the field are plain identifiers.
        if (fields.contains(name) && isSqlIdentifier(name)) {
            k.field = name;
        } else if (name.contains(u'.') && fields.contains(bare) && isSqlIdentifier(bare) &&
                   isSqlIdentifier(name.section(u'.', 0, -2))) {
            k.field = bare;
            k.expression = name;
        } else {
            // Otherwise the item must be a 1-based column number: with fields {A, B}, "2" gives
            // key B, while "0", "3" or "X+1" empty the result.
            bool ok = false;
            const int n = name.toInt(&ok);
            if (!ok || n < 1 || n > fields.size() || !isSqlIdentifier(fields[n - 1]))
                return {};
            k.field = fields[n - 1];
        }
        keys.push_back(k);
    }
    return keys;
}

QString orderByText(const std::vector<OrderKey>& keys, bool reverse)
{
    QStringList parts;
    for (const OrderKey& k : keys)
        parts << (k.descending != reverse ? k.field + QStringLiteral(" desc") : k.field);
    return parts.join(QStringLiteral(", "));
}

namespace {

// Never and Always mark a constant term, so that boundaryCondition drops the alternative or the
// whole condition instead of writing a constant into SQL.
enum class Cmp { Never, Always, Text };
struct Term {
    Cmp kind = Cmp::Text;
    QString text;
};

// One key's comparison with its value in window order. `strict` excludes the value itself.
Term compare(const OrderKey& k, bool isNull, bool after, bool strict, const QString& param)
{
    const QString e = k.expr();
    // Ascending and after, or descending and before, look for larger values; NULL is the smallest value.
    const bool larger = after != k.descending;
    if (larger) {
        // Beyond a NULL in the larger direction, strict means any non-NULL value, and non-strict
        // matches every row, because NULL is the smallest.
        if (isNull)
            return strict ? Term{Cmp::Text, e + QStringLiteral(" is not null")} : Term{Cmp::Always, {}};
        return {Cmp::Text, e + (strict ? QStringLiteral(" > :") : QStringLiteral(" >= :")) + param};
    }
    // Nothing lies strictly below NULL, so the strict case is Never; non-strict matches only NULL
    // itself.
    if (isNull)
        return strict ? Term{Cmp::Never, {}} : Term{Cmp::Text, e + QStringLiteral(" is null")};
    // Smaller values include NULLs, which sort lowest, hence the added "or ... is null".
    return {Cmp::Text, QLatin1Char('(') + e + (strict ? QStringLiteral(" < :") : QStringLiteral(" <= :")) + param +
                           QStringLiteral(" or ") + e + QStringLiteral(" is null)")};
}

QString equal(const OrderKey& k, bool isNull, const QString& param)
{
    // A NULL boundary value is matched with "is null", since "= :param" is never true for NULL in
    // SQL.
    return isNull ? k.expr() + QStringLiteral(" is null") : k.expr() + QStringLiteral(" = :") + param;
}

} // namespace

QString boundaryCondition(const std::vector<OrderKey>& keys, const std::vector<bool>& nulls, Boundary boundary,
                          const QString& prefix)
{
    if (keys.empty())
        return {};
    // After and AtOrAfter both look toward later rows; only Before looks backward.
    const bool after = boundary != Boundary::Before;
    QStringList disjunction;
    bool always = false;
    for (size_t i = 0; i < keys.size(); ++i) {
        const bool last = i + 1 == keys.size();
        // Only the last key's term may include its own value, and only for AtOrAfter; equality on
        // earlier keys is carried by the later alternatives.
        const bool strict = !(last && boundary == Boundary::AtOrAfter);
        const Term t = compare(keys[i], nulls.at(i), after, strict, boundaryParam(prefix, keys[i].field));
        if (t.kind == Cmp::Never)
            continue;
        QStringList conj;
        for (size_t j = 0; j < i; ++j)
            conj << equal(keys[j], nulls.at(j), boundaryParam(prefix, keys[j].field));
        if (t.kind == Cmp::Text)
            conj << t.text;
        // The conjunction is empty only for the first key with an Always term, which has no
        // preceding equalities. That alternative matches every row, so the whole condition becomes
        // empty.
        if (conj.isEmpty()) {
            always = true;
            break;
        }
        disjunction << (conj.size() == 1 ? conj[0] : QLatin1Char('(') + conj.join(QStringLiteral(" and ")) + QLatin1Char(')'));
    }
    if (always)
        return {};
    // Every alternative was Never, so no row lies beyond the boundary.
    if (disjunction.isEmpty())
        return QStringLiteral("1 = 0");
    QString body = disjunction.size() == 1 ? disjunction[0] : disjunction.join(QStringLiteral(" or "));
    if (keys.size() == 1)
        return body;
    // For ascending A, B with non-NULL values and After, this gives "A >= :P$O$A and (A > :P$O$A
    // or (A = :P$O$A and B > :P$O$B))".
    const Term bound = compare(keys[0], nulls.at(0), after, false, boundaryParam(prefix, keys[0].field));
    // Non-strict, compare is constant only for a NULL first value in the larger direction
    // (Always), which adds no bound.
    if (bound.kind != Cmp::Text)
        return body;
    return bound.text + QStringLiteral(" and (") + body + QLatin1Char(')');
}

QString equalCondition(const std::vector<OrderKey>& keys, const std::vector<bool>& nulls, TLocateOptions options)
{
    QStringList parts;
    for (size_t i = 0; i < keys.size(); ++i) {
        const OrderKey& k = keys[i];
        // Locate values always use the L$O$ prefix, whatever prefix the boundary conditions use.
        const QString p = QLatin1Char(':') + boundaryParam(QStringLiteral("L$O$"), k.field);
        // A NULL locate value gives "is null" whatever the options, since no LIKE-style or Upper
        // comparison matches NULL.
        if (nulls.at(i)) {
            parts << k.expr() + QStringLiteral(" is null");
        } else if (options.testFlag(loCaseInsensitive) && options.testFlag(loPartialKey)) {
            parts << QStringLiteral("Upper(") + k.expr() + QStringLiteral(") starting with Upper(") + p +
                         QLatin1Char(')');
        } else if (options.testFlag(loPartialKey)) {
            parts << k.expr() + QStringLiteral(" starting with ") + p;
        } else if (options.testFlag(loCaseInsensitive)) {
            parts << QStringLiteral("Upper(") + k.expr() + QStringLiteral(") = Upper(") + p + QLatin1Char(')');
        } else {
            parts << k.expr() + QStringLiteral(" = ") + p;
        }
    }
    return parts.join(QStringLiteral(" and "));
}

QString satzartenCondition(const QStringList& names)
{
    // An empty name list gives an empty text.
    QStringList parts;
    for (const QString& n : names)
        parts << n + QStringLiteral(" = :") + n;
    return parts.join(QStringLiteral(" and "));
}

} // namespace vamo::table
