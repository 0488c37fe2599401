/*
 * Builds the SQL texts and parameters for the extracts and reads the head edits. Period edits
 * "MM.YYYY" become year * 100 + month keys. The origin chooses the branch: a union of the
 * account's own postings and its counter-account postings filtered by an origin set, or the
 * journals an allocation run charged, joined to their postings. Name lookups map a key's first
 * letter to the table the name is read from. The resulting ExtractStatement or NameStatement is
 * run by the form with its parameters bound by name.
 */
#include "postings/extract/ExtractSql.h"

#include "framework/core/Helpers.h"
#include "framework/core/TypedNumber.h"
#include "framework/data/FieldValues.h"
#include "shell/ktools/MonthRange.h"

#include <cmath>
#include <limits>

namespace vamo::postings::extract {

namespace {

// The posting columns of K_BUCH that the allocation lines show beside their own amounts and accounts.
const char* const kPostingColumns[] = {"ueberjrnr", "herkunft", "budatum", "monat", "kstnr", "ktrnr", "koartnr",
                                       "verrechnr", "kostendef", "kzsh", "btrfixvar", "belegnr", "belegart",
                                       "belegtyp", "butext", "gegenkto", "importnr", "morvaperiode", "aendbed",
                                       "aenddatum"};

// Each name gets the prefix "a.", and names are joined by ", ". Skip names are compared exactly.
// Every caller in this file passes an empty skip list, so all twenty columns appear.
QString postingColumns(const QStringList& skip)
{
    QStringList columns;
    for (const char* c : kPostingColumns)
        if (!skip.contains(QLatin1String(c)))
            columns << QStringLiteral("a.") + QLatin1String(c);
    return columns.join(QStringLiteral(", "));
}

// The index the engine is to read a statement's table by. The client databases keep no index statistics, and
// without them the engine reads a month range by the month index alone, that is every posting of the month; the
// account's own index (account, month) finds just the account's rows of the range.
QString readBy(const char* stream, const char* indexes)
{
    // Example: readBy("a", "k_buch_ktnr") gives " plan (a index (k_buch_ktnr))". The leading blank
    // lets it follow the where text directly, and several indexes are passed as one comma list.
    return QStringLiteral(" plan (%1 index (%2))").arg(QLatin1String(stream), QLatin1String(indexes));
}

QString nameText(const char* first, const char* second)
{
    // Null names count as empty. Example: "A " and null give "A " with a trailing blank, which
    // headText trims away. The trailing blank of the select lets "from ..." follow.
    return QStringLiteral("select trim(coalesce(%1, '')) || ' ' || trim(coalesce(%2, '')) as text ")
        .arg(QLatin1String(first), QLatin1String(second));
}

} // namespace

namespace {

// The month and the year text of a period edit: what stands before the point and what follows it; without a point
// the first two digits are the month.
std::pair<QString, QString> periodEditParts(const QString& text)
{
    // Examples: "9 .2024" gives "9" and "2024"; "092024" gives "09" and "2024"; an empty text
    // gives two empty parts.
    const QString t = text.trimmed();
    const qsizetype dot = t.indexOf(u'.');
    return dot >= 0 ? std::pair{t.left(dot).trimmed(), t.mid(dot + 1).trimmed()}
                    : std::pair{t.left(2).trimmed(), t.mid(2).trimmed()};
}

} // namespace

int periodOfEdit(const QString& text)
{
    const auto [month, year] = periodEditParts(text);
    // Example: "09.2024" gives 2024 * 100 + 9 = 202409.
    return sStrToInt(year) * 100 + sStrToInt(month);
}

std::optional<double> typedHeadKey(const QString& text, bool integer)
{
    const std::optional<double> key = sTypedNumber(text);
    if (!key || !integer)
        return key;
    // The range test uses the absolute value, then the cast drops decimals toward zero: "12.7"
    // gives 12 and "-3.5" gives -3.
    if (std::fabs(*key) > std::numeric_limits<int>::max())
        return std::nullopt;
    return double(int(*key));
}

QString refusedHeadKey(const QString& text, bool integer)
{
    const QString typed = text.trimmed();
    // An empty text or a readable key is not refused. Anything else gets the refusal text of an
    // integer or a float field, matching `integer`.
    if (typed.isEmpty() || typedHeadKey(typed, integer))
        return {};
    return data::refusedNumberText(integer ? ftInteger : ftFloat, typed);
}

bool periodEditMonthOutside(const QString& text)
{
    const QString month = periodEditParts(text).first;
    if (month.isEmpty())
        return false;
    // Example: "13.2024" is inside because period 13 is the closing month; "00.2024" gives 0 and
    // is outside.
    const int m = sStrToInt(month);
    return m < 1 || m > 13;
}

QString periodEditText(const QString& monat)
{
    const QString m = monat.trimmed();
    if (m.isEmpty())
        return {};
    // The split is by position: "202409" becomes "09.2024".
    return m.mid(4, 2) + u'.' + m.left(4);
}

// Goes through allocationKind, so both share one list of codes.
bool isAllocationOrigin(const QString& herkunft) { return !allocationKind(herkunft).isEmpty(); }

QString allocationKind(const QString& herkunft)
{
    // Trimmed and upper-cased, so " iv" gives "ISTV".
    const QString h = herkunft.trimmed().toUpper();
    if (h == QLatin1String("IV"))
        return QStringLiteral("ISTV");
    if (h == QLatin1String("IU"))
        return QStringLiteral("ISTU");
    if (h == QLatin1String("IR"))
        return QStringLiteral("ISTR");
    if (h == QLatin1String("IA"))
        return QStringLiteral("ISTA");
    return {};
}

QStringList originSet(const QString& herkunft)
{
    // "F" gives the six posted codes. "B" gives eleven codes, those six plus IA, IR, IZ, IV, IU.
    // Any other text gives a one-element list of itself, trimmed with its case kept.
    const QString h = herkunft.trimmed().toUpper();
    const QStringList posted{QStringLiteral("M"),  QStringLiteral("E"),  QStringLiteral("MU"),
                             QStringLiteral("MS"), QStringLiteral("EU"), QStringLiteral("ES")};
    if (h == QLatin1String("F"))
        return posted;
    if (h == QLatin1String("B"))
        return posted + QStringList{QStringLiteral("IA"), QStringLiteral("IR"), QStringLiteral("IZ"),
                                    QStringLiteral("IV"), QStringLiteral("IU")};
    return {herkunft.trimmed()};
}

ExtractStatement costExtractStatement(const CostExtractRequest& r)
{
    ExtractStatement s;
    s.params.insert(QStringLiteral("ktnr"), r.ktnr.trimmed());
    // The calendar months of the range and its closing periods, never the closing period of the year before.
    const ktools::MonthRange months = ktools::monthRange(r.von, r.bis, r.fiscalStartMonth);
    const QString kind = allocationKind(r.herkunft);
    // No allocation kind means the posting branch. Each origin becomes its own parameter: "F"
    // binds h0..h5 to M, E, MU, MS, EU, ES and gives "a.herkunft in (:h0, :h1, :h2, :h3, :h4,
    // :h5)".
    if (kind.isEmpty()) {
        QStringList names;
        const QStringList origins = originSet(r.herkunft);
        for (int i = 0; i < origins.size(); ++i) {
            const QString name = QStringLiteral("h%1").arg(i);
            names << u':' + name;
            s.params.insert(name, origins[i]);
        }
        // The where text starts with " = :ktnr" because each part puts its own account column in
        // front of it.
        QString where = QStringLiteral(" = :ktnr and a.herkunft in (") + names.join(QStringLiteral(", "))
                        + QStringLiteral(") and ") + months.sqlCondition(QStringLiteral("a.monat"));
        if (r.koartnr) {
            where += QStringLiteral(" and a.koartnr = :koartnr");
            s.params.insert(QStringLiteral("koartnr"), *r.koartnr);
        }
        // Both parts share the where text and its parameters; only the account column, the
        // amount's sign and the index differ. saldo, soll and haben are computed from kzsh and
        // that signed amount.
        const auto part = [&](const char* account, const char* amount, const char* index) {
            return QStringLiteral("select a.*, shbetrag(a.kzsh, %2) as saldo, shsoll(a.kzsh, %2) as soll, "
                                  "shhaben(a.kzsh, %2) as haben from k_buch a where a.%1")
                       .arg(QLatin1String(account), QLatin1String(amount))
                   + where + readBy("a", index);
        };
        // The account's own postings, then those where it is the counter account, seen from its side.
        s.sql = QStringLiteral("select * from (") + part("ktnr", "a.betrag", "k_buch_ktnr")
                + QStringLiteral(" union all ") + part("gktnr", "-a.betrag", "k_buch_gktnr")
                + QStringLiteral(") x order by ") + ktools::monthOrderSql(QStringLiteral("monat"), r.fiscalStartMonth)
                + QStringLiteral(", budatum, journalnr");
        return s;
    }
    // With no cost type the allocation lines are looked up for cost type 0. The kind is bound as
    // kostendef: "IV" gives "ISTV".
    s.params.insert(QStringLiteral("koartnr"), r.koartnr.value_or(0));
    s.params.insert(QStringLiteral("kostendef"), kind);
    // The charged journals as a derived table joined to the postings: any number of them, and the postings are
    // read by journal number (a "journalnr in (select ...)" would test every posting of the table).
    const QString journals =
        QStringLiteral("from (select distinct journalnr from k_autobuch where ktnr = :ktnr and koartnr = :koartnr "
                       "and kostendef = :kostendef and ")
        + months.sqlCondition(QStringLiteral("monat"))
        + readBy("k_autobuch", "k_autobuch_key")
        + QStringLiteral(") j join k_buch a on a.journalnr = j.journalnr "
                         "left outer join k_autobuch b on b.journalnr = a.journalnr");
    // One amount, fixed plus variable cost of the allocation line, fills saldo, soll and betrag,
    // while haben is always 0.
    const QString amount = QStringLiteral("b.fixkost + b.varkost");
    // Complete lines show every line of the charged journals, with the roles turned: the line's
    // account as gktnr. Otherwise only lines where the line or the posting is the account are
    // kept, with the line's account as ktnr.
    if (r.completeLines) {
        s.sql = QStringLiteral("select b.ktnr as gktnr, a.ktnr, %1 as saldo, %1 as soll, %1 as betrag, "
                               "cast(0 as double precision) as haben, b.journalnr, b.posnr, ")
                    .arg(amount)
                + postingColumns({}) + u' ' + journals + QStringLiteral(" order by b.journalnr, b.posnr");
    } else {
        s.sql = QStringLiteral("select b.ktnr as ktnr, a.ktnr as gktnr, %1 as betrag, b.journalnr, b.posnr, ")
                    .arg(amount)
                + postingColumns({})
                + QStringLiteral(", %1 as saldo, %1 as soll, cast(0 as double precision) as haben ").arg(amount)
                + journals + QStringLiteral(" where (b.ktnr = :ktnr or a.ktnr = :ktnr) order by b.journalnr, b.posnr");
    }
    return s;
}

ExtractStatement quantityExtractStatement(const QuantityExtractRequest& r)
{
    ExtractStatement s;
    // The trimmed key is bound as typed, so for the ident branch it is compared with identnr as it
    // stands.
    s.params.insert(QStringLiteral("ktnr"), r.ktnr.trimmed());
    const ktools::MonthRange months = ktools::monthRange(r.von, r.bis, r.fiscalStartMonth);
    const bool ident = r.ktnr.trimmed().startsWith(u'I', Qt::CaseInsensitive);
    s.sql = ident ? QStringLiteral("select * from k_identbuch where identnr = :ktnr")
                  : QStringLiteral("select * from k_identbuch where (ktnr = :ktnr or empfktnr = :ktnr)");
    if (r.leistnr) {
        // Both base selects end in a condition, so the activity type and the months follow with "
        // and ".
        s.sql += QStringLiteral(" and leistnr = :leistnr");
        s.params.insert(QStringLiteral("leistnr"), *r.leistnr);
    }
    s.sql += QStringLiteral(" and ") + months.sqlCondition(QStringLiteral("monat"))
             + readBy("k_identbuch", ident ? "k_identbuch_identnr" : "k_identbuch_ktnr, k_identbuch_empfktnr")
             + QStringLiteral(" order by ") + ktools::monthOrderSql(QStringLiteral("monat"), r.fiscalStartMonth)
             + QStringLiteral(", buchdatum, journalnr");
    return s;
}

namespace {

std::optional<NameStatement> accountName(const QString& v, bool head)
{
    // "K" keys read characters 2 to 13 as a typed number, and an unreadable number gives nothing:
    // "K100" looks up kstnr 100. "T" keys bind the same characters as trimmed text. A head lookup
    // gives both names as "text", a cell lookup bezeich1 alone, and any other first letter gives
    // nothing.
    if (v.startsWith(u'K')) {
        const std::optional<double> number = sTypedNumber(v.mid(1, 12));
        if (!number)
            return std::nullopt;
        return NameStatement{(head ? nameText("bezeich1", "bezeich2") : QStringLiteral("select bezeich1 "))
                                 + QStringLiteral("from kst where kstnr = :kstnr"),
                             QStringLiteral("kstnr"), *number};
    }
    if (v.startsWith(u'T'))
        return NameStatement{(head ? nameText("bezeich1", "bezeich2") : QStringLiteral("select bezeich1 "))
                                 + QStringLiteral("from ktr where ktrnr = :ktrnr"),
                             QStringLiteral("ktrnr"), v.mid(1, 12).trimmed()};
    return std::nullopt;
}

// Numbers are read as typed numbers: a text that is no finite number ("nan", "1e999") has no name.
std::optional<double> number(const QString& v) { return sTypedNumber(v); }

// An activity type's number: a typed number within the range of its integer key.
std::optional<int> activityNumber(const QString& v)
{
    // Example: "12.9" gives 12; a value beyond the int range or an unreadable value gives nothing.
    const std::optional<double> n = typedHeadKey(v, true);
    return n ? std::optional<int>(int(*n)) : std::nullopt;
}

} // namespace

std::optional<NameStatement> costHeadName(const QString& key)
{
    const QString v = key.trimmed();
    if (v.isEmpty())
        return std::nullopt;
    if (auto a = accountName(v, true))
        return a;
    // A "K" key whose number cannot be read stops here instead of reaching the cost type lookup.
    if (v.startsWith(u'K') || v.startsWith(u'T'))
        return std::nullopt;
    const auto n = number(v);
    if (!n)
        return std::nullopt;
    return NameStatement{nameText("bezeich1", "bezeich2") + QStringLiteral("from koart where koartnr = :koartnr"),
                         QStringLiteral("koartnr"), *n};
}

std::optional<NameStatement> quantityHeadName(const QString& key)
{
    const QString v = key.trimmed();
    if (v.isEmpty())
        return std::nullopt;
    // Prefixes are case-sensitive. "L12" looks up activity type 12 and shows its name and unit.
    // "I..." looks up the ident by the whole trimmed rest. Everything else goes to the cost centre
    // and cost object lookup, so a plain number gives no name.
    if (v.startsWith(u'L')) {
        const auto n = activityNumber(v.mid(1));
        if (!n)
            return std::nullopt;
        return NameStatement{QStringLiteral("select trim(coalesce(bezeich, '')) || ' Einheit: ' || "
                                            "trim(coalesce(einheit, '')) as text from k_leistung where leistnr = :leistnr"),
                             QStringLiteral("leistnr"), *n};
    }
    if (v.startsWith(u'I'))
        return NameStatement{nameText("bezeich1", "bezeich2") + QStringLiteral("from ident where identnr = :identnr"),
                             QStringLiteral("identnr"), v.mid(1).trimmed()};
    return accountName(v, true);
}

std::optional<NameStatement> costCellName(const QString& value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return std::nullopt;
    if (v.startsWith(u'K') || v.startsWith(u'T'))
        return accountName(v, false);
    const auto n = number(v);
    if (!n)
        return std::nullopt;
    return NameStatement{QStringLiteral("select bezeich1 from koart where koartnr = :koartnr"), QStringLiteral("koartnr"), *n};
}

std::optional<NameStatement> quantityCellName(const QString& value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return std::nullopt;
    if (v.startsWith(u'K') || v.startsWith(u'T'))
        return accountName(v, false);
    if (v.startsWith(u'I'))
        return NameStatement{QStringLiteral("select bezeich1 from ident where identnr = :identnr"),
                             QStringLiteral("identnr"), v.mid(1, 12).trimmed()};
    // A plain value is read as an activity number, and the select renames bezeich to bezeich1
    // because cellName reads BEZEICH1 from every lookup.
    const auto n = activityNumber(v);
    if (!n)
        return std::nullopt;
    return NameStatement{QStringLiteral("select bezeich as bezeich1 from k_leistung where leistnr = :leistnr"),
                         QStringLiteral("leistnr"), *n};
}

} // namespace vamo::postings::extract
