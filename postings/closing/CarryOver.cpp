/*
 * Builds, for each of the four carry-over steps, the select, the protocol line with its key number
 * and the target table that the chosen combo item stands for. The selects read the source year's
 * months and move each month key one year on through kMoved, so the rows land in the same table
 * they came from. Quantity rows keep their columns as the item chooses, while cost lines are
 * summed per account, cost type and moved month. The last item of every step copies nothing and
 * only logs its line.
 */
#include "postings/closing/CarryOver.h"

#include "shell/ktools/MonthRange.h"

namespace vamo::postings::closing {

namespace {

// Adds one to the year part and keeps the month part: 202403 becomes (2024+1)*100 + 3 = 202503.
const QString kMoved = QStringLiteral("((DIV(MONAT,100)+1)*100) + MOD(MONAT,100)");
// The columns matched against existing target rows, so a second run updates the summed line of the
// same account, cost type, kind and month instead of adding another.
const QString kAutoKeys = QStringLiteral("KOARTNR;KTNR;MONAT;KOSTENDEF;JOURNALNR;POSNR");

// The calendar months from..to of the year carried over; its closing period is not carried.
QString range(int from, int to)
{
    // The leading space lets the condition follow a preceding "and" or "where" directly.
    return QLatin1Char(' ') + ktools::calendarMonthsCondition(QStringLiteral("monat"), QString::number(from),
                                                              QString::number(to));
}

// `values` supplies the quantity columns after the moved month, so each choice decides whether
// plan and actual quantities are copied, actual zeroed, or actual taken as plan. Only rows with
// satzart L are read.
QString mengen(const QString& values, int from, int to)
{
    return QStringLiteral(" select SATZART,KTNR,LEISTNR,EMPFKTNR, %1 as monat,  %2, JOURNALNR  from k_mengen "
                          "where satzart = \"L\" and")
               .arg(kMoved, values) +
           range(from, to);
}

// The summed cost lines of the accounts chosen by `accounts`, of the source kind, as lines of the target kind.
QString autobuch(const QString& target, const QString& source, const QString& accounts, int from, int to)
{
    // `accounts` must end in "and" or be empty, because the month range follows it directly after
    // "where". The sums collapse the posting sides into one line per group, written with `target`
    // as kostendef even when `source` differs, for example IST lines summed into a PLAN line.
    return QStringLiteral("select KTNR,KOARTNR,\"%1\" as kostendef, %2 as monat, sum(FIXKOST) as FIXKOST, "
                          "sum(VARKOST) as VARKOST, 0 as journalnr, 0 as posnr  from k_autobuch where %3")
               .arg(target, kMoved, accounts) +
           range(from, to) + QStringLiteral(" and kostendef = \"%1\" group by KTNR, KOARTNR, %2").arg(source, kMoved);
}

const QString kCostAccounts = QStringLiteral(" ((ktnr Starting with \"K\") or (ktnr Starting with \"T\")) and");
// Empty, so the where clause starts with the month range and every account is read.
const QString kAllAccounts;
const QString kAccruals = QStringLiteral(" (Ktnr Starting with \"A\") and");

} // namespace

QString carryOverStepTitle(CarryOverStep step)
{
    switch (step) {
    case CarryOverStep::Leistung: return QStringLiteral("1. Leistung");
    case CarryOverStep::Plan: return QStringLiteral("2. Plankosten");
    case CarryOverStep::APlan: return QStringLiteral("3. Alternativ - Plankosten");
    case CarryOverStep::Abgrenzung: return QStringLiteral("4. Abgrenzung");
    }
    return {};
}

int carryOverStepKey(CarryOverStep step)
{
    switch (step) {
    case CarryOverStep::Leistung: return 392;
    case CarryOverStep::Plan: return 396;
    case CarryOverStep::APlan: return 400;
    case CarryOverStep::Abgrenzung: return 404;
    }
    return 0;
}

// The item counts differ per step (four, three, four, two), and in each step the last item means
// no carry-over; carryOverCopy relies on that order.
QStringList carryOverChoices(CarryOverStep step)
{
    switch (step) {
    case CarryOverStep::Leistung:
        return {QStringLiteral("1 - Planwerte übernehmen"), QStringLiteral("2 - Plan- und Istwerte übernehmen"),
                QStringLiteral("3 - Istwerte in Plan übernehmen"), QStringLiteral("4 - keine Übernahme")};
    case CarryOverStep::Plan:
        return {QStringLiteral("1 - Plankosten übernehmen"), QStringLiteral("2 - Istkosten in Plankosten übernehmen"),
                QStringLiteral("3 - Plankosten nicht übernehmen")};
    case CarryOverStep::APlan:
        return {QStringLiteral("1 - Alternativ - Plankosten übernehmen"),
                QStringLiteral("2 - Istkosten in Alternativ - Plankosten übernehmen"),
                QStringLiteral("2 - Statistik in Alternativ - Plankosten übernehmen"),
                QStringLiteral("3 - Alternativ - Plankosten nicht übernehmen")};
    case CarryOverStep::Abgrenzung:
        return {QStringLiteral("1 - Abgrenzungen übernehmen"), QStringLiteral("2 - Abgrenzungen nicht übernehmen")};
    }
    return {};
}

CarryOverCopy carryOverCopy(CarryOverStep step, int index, int from, int to)
{
    // Clamping to the last item turns an unset (-1) or stale position into no carry-over: Plan
    // with index 5 becomes index 2, which logs "Keine Übernahme." under key 296 with an empty
    // select.
    const int last = int(carryOverChoices(step).size()) - 1;
    if (index < 0 || index > last)
        index = last;
    const QString none = QStringLiteral("Keine Übernahme.");
    const QString mengenTable = QStringLiteral("k_mengen");
    const QString autoTable = QStringLiteral("k_autobuch");
    switch (step) {
    case CarryOverStep::Leistung:
        switch (index) {
        case 0:
            return {QStringLiteral("Übernahme Planwerte: (K_MENGEN)"), QStringLiteral("121"),
                    mengen(QStringLiteral("PLANMENGE, 0 as istmenge"), from, to), mengenTable, {}};
        case 1:
            return {QStringLiteral("Übernahme Planwerte und Istwerte: (K_MENGEN)"), QStringLiteral("126"),
                    mengen(QStringLiteral("PLANMENGE, ISTMENGE"), from, to), mengenTable, {}};
        case 2:
            return {QStringLiteral("Übernahme Istwerte in Planwerte: (K_MENGEN)"), QStringLiteral("131"),
                    mengen(QStringLiteral("ISTMENGE as PLANMENGE, 0 as istmenge"), from, to), mengenTable, {}};
        default:
            return {none, QStringLiteral("262"), {}, {}, {}};
        }
    case CarryOverStep::Plan:
        switch (index) {
        case 0:
            return {QStringLiteral("Übernahme Plankosten: (K_AUTOBUCH)"), QStringLiteral("131"),
                    autobuch(QStringLiteral("PLAN"), QStringLiteral("PLAN"), kCostAccounts, from, to), autoTable,
                    kAutoKeys};
        case 1:
            return {QStringLiteral("Übernahme Istkosten in Plankosten:"), QStringLiteral("131"),
                    autobuch(QStringLiteral("PLAN"), QStringLiteral("IST"), kAllAccounts, from, to), autoTable,
                    kAutoKeys};
        default:
            return {none, QStringLiteral("296"), {}, {}, {}};
        }
    case CarryOverStep::APlan:
        switch (index) {
        case 0:
            return {QStringLiteral("Übernahme Alternativ-Plankosten: (K_AUTOBUCH)"), QStringLiteral("131"),
                    autobuch(QStringLiteral("APLAN"), QStringLiteral("APLAN"), kCostAccounts, from, to), autoTable,
                    kAutoKeys};
        case 1:
            return {QStringLiteral("Übernahme Istkosten in Alternativ-Plankosten:"), QStringLiteral("131"),
                    autobuch(QStringLiteral("APLAN"), QStringLiteral("IST"), kAllAccounts, from, to), autoTable,
                    kAutoKeys};
        case 2:
            return {QStringLiteral("Übernahme Statistik-Kosten in Alternativ-Plankosten:"), QStringLiteral("131"),
                    autobuch(QStringLiteral("APLAN"), QStringLiteral("STAT"), kAllAccounts, from, to), autoTable,
                    kAutoKeys};
        default:
            return {none, QStringLiteral("338"), {}, {}, {}};
        }
    case CarryOverStep::Abgrenzung:
        if (index == 0)
            return {QStringLiteral("Übernahme Abgrenzungen: (K_AUTOBUCH)"), QStringLiteral("131"),
                    autobuch(QStringLiteral("PLAN"), QStringLiteral("PLAN"), kAccruals, from, to), autoTable,
                    kAutoKeys};
        return {none, QStringLiteral("362"), {}, {}, {}};
    }
    // Reached only for an enum value outside the four steps; it copies nothing.
    return {none, {}, {}, {}, {}};
}

} // namespace vamo::postings::closing
