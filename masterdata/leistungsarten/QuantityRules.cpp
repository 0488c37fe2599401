/*
 * Builds the quantity statements of the activity-type and ident-number forms and decides which
 * name lookup a key needs. The month condition from MonthRange::sqlCondition on a.monat is
 * appended to a fixed where clause. Lookups return statement, parameter name and value for the
 * caller to run.
 */
#include "masterdata/leistungsarten/QuantityRules.h"

namespace vamo::masterdata {

namespace {

// The number of a text; nothing when it is none.
std::optional<double> numberOf(const QString& text)
{
    // The text is trimmed first, so " 12 " gives 12, while "" or "12a" give nothing.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

QuantitySender quantitySenderOfItem(const QString& item)
{
    // Only the first character is tested: "1-Kst. / Ktr." gives Accounts; anything else, empty
    // included, gives IdentNumbers.
    return item.startsWith(QLatin1Char('1')) ? QuantitySender::Accounts : QuantitySender::IdentNumbers;
}

QString activityQuantitiesStatement(QuantitySender sender, const ktools::MonthRange& months)
{
    const QString period = QStringLiteral(" and ") + months.sqlCondition(QStringLiteral("a.monat"));
    if (sender == QuantitySender::Accounts)
        return QStringLiteral(" select a.ktnr, a.empfktnr,  sum(a.istmenge) as istmenge, sum(a.planmenge) as planmenge "
                              " from k_Mengen a where  a.leistnr = :leistnr  and not (a.ktnr starting with \"I\") ")
               + period + QStringLiteral("  group by a.ktnr, a.empfktnr  order by a.ktnr, a.empfktnr ");
    // Plan is a double-typed 0, so both branches return the same columns.
    return QStringLiteral(" select a.identnr as ktnr, a.empfktnr,  sum(a.buchmenge) as istmenge, "
                          "cast(0 as double precision) as planmenge  from k_identbuch a where  a.leistnr = :leistnr ")
           + period + QStringLiteral("  group by a.identnr, a.empfktnr  order by a.identnr, a.empfktnr ");
}

QString identQuantitiesStatement(const ktools::MonthRange& months)
{
    return QStringLiteral(" select a.empfktnr, a.leistnr,  sum(a.buchmenge) as istmenge, "
                          "cast(0 as double precision) as planmenge  from k_identbuch a where a.identnr = :identnr ")
           + QStringLiteral(" and ") + months.sqlCondition(QStringLiteral("a.monat"))
           + QStringLiteral("  group by a.empfktnr, a.leistnr  order by a.empfktnr, a.leistnr");
}

QString identPostingKey(const QString& identnr)
{
    // For example, "4711" gives "I4711".
    return QLatin1Char('I') + identnr;
}

std::optional<NameLookup> quantityNameLookup(const QString& key, bool withIdents)
{
    const QString k = key.trimmed();
    if (k.isEmpty())
        return std::nullopt;
    // Up to 12 characters after the kind letter, so "K1000" looks up kstnr 1000 as a number.
    const QString rest = k.mid(1, 12);
    switch (k.at(0).unicode()) {
    case 'K': {
        const auto number = numberOf(rest);
        if (!number)
            return std::nullopt;
        return NameLookup{QStringLiteral("Select bezeich1 from kst where kstnr = :kstnr"), QStringLiteral("kstnr"), *number};
    }
    case 'T':
        return NameLookup{QStringLiteral("Select bezeich1 from ktr where ktrnr = :ktrnr"), QStringLiteral("ktrnr"), rest};
    case 'I':
        if (!withIdents)
            return std::nullopt;
        return NameLookup{QStringLiteral("Select bezeich1 from ident where identnr = :identnr"), QStringLiteral("identnr"), rest};
    default:
        break;
    }
    // Reached for any other first letter, lower-case "k" included. The whole key must be a number:
    // "17" looks up leistnr 17, and "k1000" gives nothing.
    const auto number = numberOf(k);
    if (!number)
        return std::nullopt;
    return NameLookup{QStringLiteral("Select bezeich as bezeich1 from k_leistung where leistnr = :leistnr"),
                      QStringLiteral("leistnr"), *number};
}

} // namespace vamo::masterdata
