/*
 * Pure rules behind the cost-type form: each function takes plain values and returns a statement,
 * display texts, a mark, a defaults text or delete links, with no state shared between calls. The
 * costs statement and the column captions both depend on the CostColumns that costTypeColumns
 * returns, so a caller computes the columns once and passes the same value to both.
 * costTypeInsertDefaults is built by repeated SetDefaultFieldValue calls, each working on the text
 * the previous call returned.
 */
#include "masterdata/kostenarten/CostTypeRules.h"

#include "framework/core/Format.h"
#include "framework/core/Helpers.h"

#include <QRegularExpression>
#include <cmath>

namespace vamo::masterdata {

CostColumns costTypeColumns(int kindA, int kindB)
{
    // The rule of the differentiated choice of the cost-centre form: sum for alike column names.
    return costColumnsForCode(11, kindA, kindB);
}

QString costTypeCostsStatement(int accountFilter, const CostColumns& c)
{
    // Account number and origin are the group keys; the three sums follow as WERTA, WERTB and
    // WERTC, where only the third carries the operators opA and opB and the first two pass 0, 0.
    QString sql = QStringLiteral("select b.rktnr as ktnr, b.rherkunft as herkunft, ");
    sql += QStringLiteral("sum (") + costColumnExpr(c.a, 0, 0) + QStringLiteral(") as WERTA, sum(")
           + costColumnExpr(c.b, 0, 0) + QStringLiteral(") as WERTB, sum(") + costColumnExpr(c.c, c.opA, c.opB)
           + QStringLiteral(") as WERTC ");
    sql += QStringLiteral(" from  brq_vamo_kosten_koart(:koartnr,:von,:bis,\"N\",\"J\",\"E\") b ");
    // The filtered branches end in "and" while the default opens the where clause, so the common
    // condition below fits after each of them.
    switch (accountFilter) {
    case 1: sql += QStringLiteral(" where b.rktnr starting with \"K\"  and "); break;
    case 2: sql += QStringLiteral(" where b.rktnr starting with \"T\"  and "); break;
    default: sql += QStringLiteral(" where ");
    }
    // Rows with an empty account or account "0" are left out under every filter.
    sql += QStringLiteral(" b.rktnr <> \"\" and b.rktnr <> \"0\" ");
    sql += QStringLiteral(" group by b.rktnr, b.rherkunft Order by b.rktnr, b.rherkunft ");
    return sql;
}

VariatorDisplay variatorDisplay(const QString& text)
{
    VariatorDisplay d;
    d.text = text;
    // Clamping example: "12" reads as 12 and becomes "10" with v 10; "-1" becomes "0"; a value
    // from 0 to 10 keeps its text as typed.
    double v = sStrToFloatEx(text);
    if (v < 0) {
        d.text = QStringLiteral("0");
        v = 0;
    } else if (v > 10) {
        d.text = QStringLiteral("10");
        v = 10;
    }
    // Example: v 3 gives a variable share of 30 and a fixed share of 70 per cent.
    const double variable = v * 10;
    d.variable = sFormat(QStringLiteral("%5.2f %%"), {variable});
    d.fixed = sFormat(QStringLiteral("%5.2f %%"), {100 - variable});
    return d;
}

std::optional<double> variatorForSplit(QChar split, double variator)
{
    // The ±0.001 tolerance leaves a variator that is zero but for rounding untouched: 0.0005
    // stays, 0.5 becomes 0.
    if (split == QLatin1Char('3') && (variator > 0.001 || variator < -0.001))
        return 0.0;
    // Only the integer part is compared: 10.4 counts as 10 and stays, 9.99 becomes 10.
    if (split == QLatin1Char('4') && std::trunc(variator) != 10)
        return 10.0;
    return std::nullopt;
}

QString fixVarMark(const QString& split, const QString& current)
{
    // Trimmed first, so " 3" gives "F" just as "3" does.
    const QString s = split.trimmed();
    if (s == QLatin1String("1") || s == QLatin1String("2"))
        return QStringLiteral(" ");
    if (s == QLatin1String("3"))
        return QStringLiteral("F");
    if (s == QLatin1String("4"))
        return QStringLiteral("V");
    return current;
}

QString SetDefaultFieldValue(const QString& defaults, const QString& name, const QString& value, bool keep)
{
    // The text is split on any line ending and rejoined with CRLF, so the result always uses CRLF
    // and drops empty lines, even when no entry changes.
    QStringList lines = defaults.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts);
    for (QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without "=" are skipped; the name before "=" is trimmed and compared without case,
        // so " anlbed=x" matches ANLBED.
        if (eq < 0 || line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Overwritten unless keep is set and text follows "="; a blank after "=" counts as a
        // value. Example with keep: "KZSH=" becomes "KZSH=S", "KZSH=H" stays.
        if (!(keep && !line.mid(eq + 1).isEmpty()))
            line = name + QLatin1Char('=') + value;
        // Only the first matching line is handled; a later line with the same name stays as it is.
        return lines.join(QStringLiteral("\r\n"));
    }
    // No entry of that name: it is appended as the new last line.
    lines << name + QLatin1Char('=') + value;
    return lines.join(QStringLiteral("\r\n"));
}

QString costTypeInsertDefaults(const QString& defaults, const QString& operatorName)
{
    // Creator and creation time use keep false, so they replace any value already present.
    QString d = SetDefaultFieldValue(defaults, QStringLiteral("ANLBED"), operatorName, false);
    d = SetDefaultFieldValue(d, QStringLiteral("ANLDATUM"), QStringLiteral("\"NOW\""), false);
    const std::pair<const char*, const char*> codes[] = {{"KZKostAuft", "1"}, {"KZILV", " "}, {"variator", "0"},
                                                         {"KZMorva", "J"},    {"KZSH", "S"},  {"KONTENART", "1"},
                                                         {"KZGEZUORD", "E"}};
    for (const auto& [name, value] : codes)
        d = SetDefaultFieldValue(d, QLatin1String(name), QLatin1String(value), true);
    return d;
}

std::vector<DeleteLink> costTypeDeleteLinks()
{
    const QString unit = QStringLiteral("kostenarten_");
    // The allocation links come first; the posting and BAB links are appended after them in this
    // order.
    std::vector<DeleteLink> links = allocationDeleteLinks(unit);
    // The number is bound as a number: a text comparison with the server's FloatToStr ("4110,5") fails for every
    // cost type with decimals.
    links.push_back({QStringLiteral("Buchungen sind vorhanden.\\n"), unit + QStringLiteral("1802"), {}, {},
                     {QStringLiteral("select count(*) as Anz from k_buch where (koartnr = :koartnr)"),
                      QStringLiteral("select count(*) as Anz from k_autobuch where koartnr = :koartnr")}});
    links.push_back({QStringLiteral("BAB Zeilen sind noch verknüpft.\\n"), unit + QStringLiteral("906"), {}, {},
                     {QStringLiteral("select count(*) as Anz from k_babkoart where (koartnr = :koartnr)")}});
    return links;
}

} // namespace vamo::masterdata
