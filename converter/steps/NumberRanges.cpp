/*
 * Raises the last drawn number (W3) of the BRQDEF "TI" ranges to the highest key the converted
 * tables hold. RaiseNumberRanges reads the TI rows of the listed tables and selects each range's
 * key field from its table. For the two tables with a sub-type column, the select is filtered by
 * that column. raisedLastNumber then picks the new W3, which is written only when it lies above
 * the old one.
 */
#include "converter/steps/NumberRanges.h"

#include "converter/data/TDataModule1.h"
#include "converter/steps/StepSupport.h"
#include "framework/core/Helpers.h"

#include <QRegularExpression>
#include <cmath>

namespace vamo::converter {

namespace {

// The tables the conversion fills that have number ranges, and the column their range's IND2 names.
struct NumberedTable {
    const char* table;
    const char* kindColumn; // nullptr: the range has no sub-type
};
// Names are matched regardless of case. A TI row for a table not listed here is ignored.
constexpr NumberedTable numberedTables[] = {
    {"KST", nullptr},        {"KTR", nullptr},         {"KOART", nullptr},  {"K_SAISON", nullptr},
    {"K_LEISTUNG", nullptr}, {"PERSONAL", nullptr},    {"IDENT", nullptr},  {"K_VERRECH", "KZVERRECH"},
    {"K_IMPORT", "SATZART"}, {"K_BABLISTEN", nullptr}, {"K_BAB", nullptr},
};

const NumberedTable* numberedTable(const QString& name)
{
    for (const NumberedTable& t : numberedTables)
        if (name.compare(QLatin1String(t.table), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Text that does not parse as a finite number gives nothing. Decimals are floored, so "12.7" gives
// 12 and "-3.5" gives -4.
std::optional<qint64> wholeNumber(const QString& text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return qint64(std::floor(d));
}

} // namespace

std::optional<qint64> raisedLastNumber(const QStringList& numbers, const QString& first, const QString& last,
                                       const QString& drawn)
{
    const qint64 from = sStrToInt(first.trimmed());
    const qint64 to = sStrToInt(last.trimmed());
    std::optional<qint64> highest;
    for (const QString& text : numbers) {
        const auto n = wholeNumber(text);
        // For example, numbers "5", "120", "x" and "300" with first 1 and last 200 leave 5 and
        // 120. The highest, 120, is returned against drawn 100; against drawn 150 nothing is
        // returned.
        if (!n || *n < from || (to > 0 && *n > to))
            continue;
        if (!highest || *n > *highest)
            highest = n;
    }
    if (!highest || *highest <= qint64(sStrToInt(drawn.trimmed())))
        return std::nullopt;
    return highest;
}

int RaiseNumberRanges(StepContext& context)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    struct Range {
        QString table, kind, field, first, last, drawn, ind2, ind3;
    };
    // All TI rows are read and the statement is closed before any table is queried, so no
    // per-range statement or update runs while it is open.
    std::vector<Range> ranges;
    {
        TsStatement st(context.dm.IBDB, QStringLiteral("select IND1, IND2, IND3, F2, W1, W2, W3 from BRQDEF "
                                                       "where SATZART = 'TI'"));
        st.Execute(context.dm.Transaction());
        while (st.Next()) {
            const QString table = st.Value(0).toString().trimmed();
            if (!numberedTable(table))
                continue;
            // IND2 is kept twice: trimmed as the sub-type for the select, and as read for the
            // update, so the update's where clause matches the stored value, null included.
            ranges.push_back({table, st.Value(1).toString().trimmed(), st.Value(3).toString().trimmed(),
                              st.Value(4).toString(), st.Value(5).toString(), st.Value(6).toString(),
                              st.Value(1).toString(), st.Value(2).toString()});
        }
        st.Close();
    }
    int changed = 0;
    for (const Range& r : ranges) {
        const NumberedTable* t = numberedTable(r.table);
        // The key field comes from the definition table: only a plain name is put into the statement.
        if (!plain.match(r.field).hasMatch())
            continue;
        // The table name comes from the fixed list, not from BRQDEF.
        QString sql = QStringLiteral("select %1 from %2").arg(r.field, QLatin1String(t->table));
        QVariantMap params;
        if (t->kindColumn) {
            // A range of a sub-typed table that has no sub-type is skipped.
            if (r.kind.isEmpty())
                continue;
            sql += QStringLiteral(" where %1 = :K").arg(QLatin1String(t->kindColumn));
            params.insert(QStringLiteral("K"), r.kind);
        }
        QStringList numbers;
        try {
            TsStatement st(context.dm.IBDB, sql);
            for (auto it = params.begin(); it != params.end(); ++it)
                st.SetParam(it.key(), it.value());
            st.Execute(context.dm.Transaction());
            while (st.Next())
                numbers << st.Value(0).toString();
            st.Close();
        } catch (const std::exception& e) {
            // A range whose key field the table does not have is left as it is.
            context.dm.Log(QStringLiteral("Nummernkreis ") + r.table + QStringLiteral(": ") + stepMessage(e));
            continue;
        }
        const auto raised = raisedLastNumber(numbers, r.first, r.last, r.drawn);
        if (!raised)
            continue;
        // "is not distinct from" lets a null IND2 or IND3 match a null parameter, which plain
        // equality never does. The value execSql returns is added to changed.
        changed += int(execSql(context,
                               QStringLiteral("update BRQDEF set W3 = :W3 where SATZART = 'TI' and IND1 = :I1 "
                                              "and IND2 is not distinct from :I2 and IND3 is not distinct from :I3"),
                               {{QStringLiteral("W3"), QString::number(*raised)},
                                {QStringLiteral("I1"), r.table},
                                {QStringLiteral("I2"), r.ind2.isNull() ? QVariant() : QVariant(r.ind2)},
                                {QStringLiteral("I3"), r.ind3.isNull() ? QVariant() : QVariant(r.ind3)}}));
    }
    return changed;
}

} // namespace vamo::converter
