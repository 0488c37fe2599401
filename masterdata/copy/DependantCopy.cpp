/*
 * Builds the SQL steps that copy the rows depending on one account to a new account. Each
 * DependantStep pairs a select, which reads rows of the source key :S and returns them with the
 * new key :N, with the target table, its key fields and an optional report line with its
 * translation key. The helpers give an account key from table and number, the name of an
 * allocation kind, and the summary line of what was copied.
 */
#include "masterdata/copy/DependantCopy.h"

#include "framework/core/Translation.h"

namespace vamo::masterdata {

// "KST" in any letter case gives the prefix K, and any other table gives T: ("kst", "100") gives
// "K100".
QString accountKeyOf(const QString& table, const QString& number)
{
    return (table.compare(QLatin1String("KST"), Qt::CaseInsensitive) == 0 ? QStringLiteral("K") : QStringLiteral("T"))
           + number;
}

// Case-insensitive; letters other than A, Z, R, V and U give an empty name.
QString allocationKindName(QChar kind)
{
    switch (kind.toUpper().unicode()) {
    case 'A': return QStringLiteral("Abgrenzung");
    case 'Z': return QStringLiteral("Zuschlag");
    case 'R': return QStringLiteral("Verrechnung");
    case 'V': return QStringLiteral("Verteilung");
    case 'U': return QStringLiteral("Umlage");
    default: return {};
    }
}

QString scopeLine(const DependantChoice& c)
{
    // The line speaks only of costs and quantities, so a choice of activities or allocations alone
    // gives no line.
    if (!(c.plan || c.alternativePlan || c.planQuantity || c.actualQuantity))
        return {};
    return c.currentYear ? sTranslate(QStringLiteral("Kosten und Mengen des akt. Geschäftsjahres kopiert."),
                                      QStringLiteral("kktcpy_377"))
                         : sTranslate(QStringLiteral("Kosten und Mengen komplett kopiert."), QStringLiteral("kktcpy_372"));
}

// Steps come in a fixed order: plan, alternative plan, activities with their quantity steps, then
// one step per allocation kind in the order A, Z, R, V, U. With currentYear, only the plan and
// K_MENGEN steps get the period condition and usesPeriod.
std::vector<DependantStep> dependantSteps(const DependantChoice& c, const ktools::MonthRange& currentYear)
{
    // The new account key as a column of the select; the account column's type.
    const QString n = QStringLiteral("cast(:N as varchar(13))");
    // The year's months by the month-range rule: a plain key range from its first to its last month would take in
    // the previous year's closing period of a year that does not start in January.
    const QString period =
        c.currentYear ? QStringLiteral(" and ") + currentYear.sqlCondition(QStringLiteral("monat")) : QString();
    std::vector<DependantStep> steps;
    const auto plan = [&](const char* kind, const char* line, const char* key) {
        DependantStep s;
        // Only the plan editor's lines (journal and position 0); the rows of postings stay with their account.
        s.select = QStringLiteral("select ") + n
                   + QStringLiteral(" as KTNR, KOARTNR, KOSTENDEF, MONAT, JOURNALNR, POSNR, FIXKOST, VARKOST from "
                                    "k_autobuch where ktnr = :S and journalnr = 0 and posnr = 0")
                   + period + QStringLiteral(" and kostendef = '") + QLatin1String(kind) + QLatin1Char('\'');
        s.table = QStringLiteral("K_AUTOBUCH");
        s.keyFields = QStringLiteral("KOARTNR;KTNR;MONAT;KOSTENDEF;JOURNALNR;POSNR");
        s.usesPeriod = c.currentYear;
        s.line = QString::fromUtf8(line);
        s.lineKey = QLatin1String(key);
        steps.push_back(s);
    };
    if (c.plan)
        plan("PLAN", "- Plankosten", "kktcpy_183");
    if (c.alternativePlan)
        plan("APLAN", "- Alternativ-Plankosten", "kktcpy_196");
    // A missing receiver counts as none (the sender rows of the procedures carry NULL).
    const QString noReceiver = QStringLiteral("coalesce(empfktnr, '') = ''");
    if (c.activities) {
        DependantStep s;
        // The receiver is selected as '' instead of NULL, so the copied key column EMPFKTNR holds
        // ''.
        s.select = QStringLiteral("select SATZART, ") + n
                   + QStringLiteral(" as KTNR, LEISTNR, coalesce(EMPFKTNR, '') as EMPFKTNR, VONPERIODE, BISPERIODE, "
                                    "EINSTELL, BEZUG, SAISONNR, PLANMENGE, ISTMENGE from k_leistvor where ktnr = :S "
                                    "and satzart = 'L' and ")
                   + noReceiver;
        s.table = QStringLiteral("K_LEISTVOR");
        s.keyFields = QStringLiteral("SATZART;KTNR;LEISTNR;EMPFKTNR");
        s.line = QStringLiteral("- Leistungsarten ");
        s.lineKey = QStringLiteral("kktcpy_210");
        steps.push_back(s);
        // Rows with a receiver get only the chosen quantity column; the monthly quantities in
        // K_MENGEN follow, with a report line naming the column. These steps exist only when
        // activities are chosen.
        const auto quantity = [&](const char* column) {
            DependantStep r;
            r.select = QStringLiteral("select SATZART, ") + n
                       + QStringLiteral(" as KTNR, LEISTNR, EMPFKTNR, VONPERIODE, BISPERIODE, EINSTELL, BEZUG, SAISONNR, ")
                       + QLatin1String(column)
                       + QStringLiteral(" from k_leistvor where ktnr = :S and satzart = 'L' and not ") + noReceiver;
            r.table = QStringLiteral("K_LEISTVOR");
            r.keyFields = QStringLiteral("SATZART;KTNR;LEISTNR;EMPFKTNR");
            steps.push_back(r);
            DependantStep m;
            m.select = QStringLiteral("select SATZART, ") + n
                       + QStringLiteral(" as KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, ") + QLatin1String(column)
                       + QStringLiteral(" from k_mengen where ktnr = :S and satzart = 'L'") + period;
            m.table = QStringLiteral("K_MENGEN");
            m.keyFields = QStringLiteral("SATZART;KTNR;LEISTNR;EMPFKTNR;MONAT;JOURNALNR");
            m.usesPeriod = c.currentYear;
            m.line = QStringLiteral("   - %s: ");
            m.lineKey = QStringLiteral("kktcpy_225");
            m.lineArg = QLatin1String(column);
            steps.push_back(m);
        };
        if (c.planQuantity)
            quantity("Planmenge");
        if (c.actualQuantity)
            quantity("Istmenge");
    }
    // The order of the letters in allocationKinds does not matter, and a letter given twice still
    // gives one step.
    for (const QChar kind : QStringLiteral("AZRVU"))
        if (c.allocationKinds.contains(kind, Qt::CaseInsensitive)) {
            DependantStep s;
            // VERRTABNR is selected as 0, and the source rows are read in verrtabnr order.
            s.select = QStringLiteral("select KALKNR, 0 as VERRTABNR, KZVERRECH, VERRECHNR, KOARTNR, ") + n
                       + QStringLiteral(" as KTNR from k_verrtab where ktnr = :S and kzverrech = '") + kind
                       + QStringLiteral("' order by verrtabnr");
            s.table = QStringLiteral("K_VERRTAB");
            s.keyFields = QStringLiteral("VERRTABNR");
            s.appendOnly = true;
            s.line = QStringLiteral("   - %s: ");
            s.lineKey = QStringLiteral("kktcpy_249");
            s.lineArg = allocationKindName(kind);
            steps.push_back(s);
        }
    return steps;
}

} // namespace vamo::masterdata
