#include "postings/journal/JournalSql.h"

#include "framework/core/Errors.h"
#include "framework/core/TypedNumber.h"
#include "shell/ktools/MonthRange.h"

#include <QRegularExpression>

namespace vamo::postings::journal {

QString originOfTab(int tabIndex)
{
    static const std::array<const char*, kTabCount> origins{"M", "E", "IA", "IZ", "IR", "IV", "IU"};
    return tabIndex >= 0 && tabIndex < kTabCount ? QLatin1String(origins[size_t(tabIndex)]) : QStringLiteral("M");
}

QString yearRangeText(const std::optional<YearRange>& range, const QString& column)
{
    if (!range)
        return {};
    // The fiscal year's calendar months and its own closing key (the range starts with the fiscal year's first
    // month): for a year not starting in January, not the previous year's closing key nor the next year's months.
    return QStringLiteral(" and ")
           + ktools::monthRange(range->fromMonat, range->toMonat, range->fromMonat % 100).sqlCondition(column);
}

QString journalSelect(const std::optional<YearRange>& range, const QString& filterWhere, const QString& orderBy)
{
    // The record kind, the origin and the year range are written so that no index serves them: the window reads
    // along the journal-number index only, and opening at the last row does not depend on the size of the journal.
    QString sql = QStringLiteral("select * from k_buch where ueberjrnr + 0 = :ueberjrnr and herkunft || '' starting with :herkunft");
    if (!filterWhere.trimmed().isEmpty())
        sql += QStringLiteral(" and ") + filterWhere;
    sql += yearRangeText(range, QStringLiteral("monat + 0"));
    return sql + QStringLiteral(" order by ") + orderBy;
}

QString summarySelect(const std::optional<YearRange>& range, const QString& filterWhere)
{
    QString sql = QStringLiteral(
        "select sum(shsoll(kzsh, betrag)) soll, sum(shhaben(kzsh, betrag)) haben, sum(shbetrag(kzsh, betrag)) saldo, "
        "importnr, max(budatum) letztBuch from k_buch where herkunft starting with 'E' and importnr > 0");
    sql += yearRangeText(range, QStringLiteral("monat"));
    if (!filterWhere.trimmed().isEmpty())
        sql += QStringLiteral(" and ") + filterWhere;
    return sql + QStringLiteral(" group by importnr");
}

QString tabFlagsSelect()
{
    QStringList terms;
    const auto exists = [](const QString& condition) {
        return QStringLiteral("iif(exists(select 1 from k_buch where ") + condition + QStringLiteral("), 1, 0)");
    };
    terms << exists(QStringLiteral("herkunft starting with 'M'")) << exists(QStringLiteral("herkunft starting with 'E'"));
    for (int i = 2; i < kTabCount; ++i)
        terms << exists(QStringLiteral("herkunft = '") + originOfTab(i) + QLatin1Char('\''));
    return QStringLiteral("select ") + terms.join(QStringLiteral(", ")) + QStringLiteral(" from rdb$database");
}

QString sumAutoCostsSelect(const QString& column)
{
    const QString c = column.trimmed().toLower();
    if (c != QStringLiteral("ktnr") && c != QStringLiteral("koartnr"))
        throw EVamo(QStringLiteral("Unbekannte Spalte ") + column);
    return QStringLiteral("select  runden(sum(fixkost + varkost),2) as Kosten  from k_autobuch  where ") + c
           + QStringLiteral(" = :feldwert  and kostendef starting with :kostendef  and ")
           // The fiscal year's calendar months: neither the previous year's closing key (a year not starting in
           // January holds its number) nor the year's own one, which lies beyond the end month.
           + ktools::calendarMonthsCondition(QStringLiteral("monat"), QStringLiteral(":von"), QStringLiteral(":bis"));
}

std::optional<NameLookup> nameLookup(const QString& fieldName, const QString& fieldValue)
{
    const QString v = fieldValue.trimmed();
    if (v.isEmpty())
        return std::nullopt;
    // Numbers are read as typed numbers: a text that is no finite number ("Knan", "1e999") has no name.
    if (v.startsWith(u'K')) {
        const std::optional<double> kstnr = sTypedNumber(v.mid(1, 12));
        if (!kstnr)
            return std::nullopt;
        return NameLookup{QStringLiteral("Select bezeich1 from kst where kstnr = :kstnr"), QStringLiteral("kstnr"),
                          QVariant(*kstnr)};
    }
    if (v.startsWith(u'T'))
        return NameLookup{QStringLiteral("Select bezeich1 from ktr where ktrnr = :ktrnr"), QStringLiteral("ktrnr"),
                          QVariant(v.mid(1, 12))};
    const std::optional<double> number = sTypedNumber(v);
    if (!number)
        return std::nullopt;
    return NameLookup{QStringLiteral("Select bezeich1 from koart where koartnr = :koartnr"), QStringLiteral("koartnr"),
                      QVariant(*number)};
}

QString importNameSelect()
{
    return QStringLiteral("Select bezeichnung from k_import where  importnr = :importnr and satzart = \"K\" ");
}

QString importInfoSelect()
{
    return QStringLiteral("select bezeichnung from k_import where satzart = :satzart and importnr = :importnr");
}

QString withOrderBy(const QString& select, const QString& field)
{
    static const QRegularExpression order(QStringLiteral("\\border\\s+by\\s+.*$"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    QString sql = select;
    const QRegularExpressionMatch m = order.match(sql);
    if (m.hasMatch())
        return sql.left(m.capturedStart()) + QStringLiteral("order by ") + field;
    return sql.trimmed() + QStringLiteral(" order by ") + field;
}

table::WordFilter journalFilter(const QString& text, const std::vector<table::FilterColumn>& columns)
{
    return table::buildWordFilter(text, columns);
}

} // namespace vamo::postings::journal
