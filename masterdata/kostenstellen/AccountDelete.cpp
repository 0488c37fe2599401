/*
 * Builds, from one fixed list of the tables that name a cost centre or cost object, both the
 * statements that delete or release those rows and the count queries of the delete question.
 * accountDependants() is the single source: dependantWriteSql() turns each entry into the write
 * run by AccountDelete::begin(), and dependantCountSql() turns it into the count shown by
 * accountDeleteLinks(). Because both sides read the same list in the same order, the question
 * names exactly the kinds of row that the delete then touches.
 */
#include "masterdata/kostenstellen/AccountDelete.h"

#include "framework/table/TsTable.h"

#include <QVariant>

namespace vamo::masterdata {

std::vector<AccountDependant> accountDependants(QChar letter)
{
    // Only the last entry depends on the letter: 'T' releases the ueberktr reference in ktr, and
    // any other letter releases ueberkst in kst.
    const bool costObject = letter == u'T';
    return {
        {QStringLiteral("k_buch"), QStringLiteral("ktnr = :KTNR or gktnr = :KTNR"), {}, QStringLiteral("Buchungen (%d)\\n"), 1820},
        {QStringLiteral("k_identbuch"), QStringLiteral("ktnr = :KTNR or empfktnr = :KTNR"), {},
         QStringLiteral("Identbuchungen (%d)\\n"), 1821},
        {QStringLiteral("k_mengen"), QStringLiteral("ktnr = :KTNR or empfktnr = :KTNR"), {}, QStringLiteral("Mengen (%d)\\n"), 1822},
        {QStringLiteral("k_leistvor"), QStringLiteral("ktnr = :KTNR or empfktnr = :KTNR"), {},
         QStringLiteral("Leistungsvorgaben (%d)\\n"), 1823},
        {QStringLiteral("k_planvor"), QStringLiteral("ktnr = :KTNR"), {}, QStringLiteral("Planvorgaben (%d)\\n"), 1824},
        {QStringLiteral("k_autobuch"), QStringLiteral("ktnr = :KTNR"), {}, QStringLiteral("Kostenwerte (%d)\\n"), 1825},
        {QStringLiteral("k_verdicht"), QStringLiteral("ktnr = :KTNR"), {}, QStringLiteral("Verdichtete Kosten (%d)\\n"), 1826},
        // Named by the row's allocation counts (Abgrenzungen, Zuschläge, ...).
        {QStringLiteral("k_verrtab"), QStringLiteral("ktnr = :KTNR"), {}, {}, 0},
        {QStringLiteral("k_verteil"), QStringLiteral("ktnr = :KTNR"), {},
         QStringLiteral("Empfänger in Verteilungen (%d)\\n"), 1827},
        {QStringLiteral("k_babzusch"), QStringLiteral("ktnr = :KTNR"), {}, QStringLiteral("BAB-Zuschläge (%d)\\n"), 1828},
        {QStringLiteral("k_babreport"), QStringLiteral("ktnr = :KTNR"), {}, QStringLiteral("BAB-Auswertungszeilen (%d)\\n"), 1829},
        {QStringLiteral("ident"), QStringLiteral("ktnr = :KTNR"), QStringLiteral("ktnr = null"),
         QStringLiteral("Identnummern verlieren ihre Kostenstelle (%d)\\n"), 1830},
        costObject ? AccountDependant{QStringLiteral("ktr"), QStringLiteral("ueberktr = :KEY"), QStringLiteral("ueberktr = null"),
                                      QStringLiteral("Untergeordnete Kostenträger verlieren ihren übergeordneten (%d)\\n"), 1831}
                   : AccountDependant{QStringLiteral("kst"), QStringLiteral("ueberkst = :KEY"), QStringLiteral("ueberkst = null"),
                                      QStringLiteral("Untergeordnete Kostenstellen verlieren ihre übergeordnete (%d)\\n"), 1831},
    };
}

QString dependantWriteSql(const AccountDependant& d)
{
    // An entry with a release becomes an update instead of a delete, e.g. the ident entry gives
    // "update ident set ktnr = null where ktnr = :KTNR".
    if (d.release.isEmpty())
        return QStringLiteral("delete from %1 where %2").arg(d.table, d.condition);
    return QStringLiteral("update %1 set %2 where %3").arg(d.table, d.release, d.condition);
}

QString dependantCountSql(const AccountDependant& d, const QString& accountExpr, const QString& keyParam)
{
    QString condition = d.condition;
    // :KTNR is replaced first, and its replacement contains no ":KEY", so the second replace
    // touches only the original placeholder; e.g. "ktnr = :KTNR or gktnr = :KTNR" with accountExpr
    // "\"K\"||FloatToStr(:kstnr)" replaces both occurrences.
    condition.replace(QLatin1String(":KTNR"), accountExpr).replace(QLatin1String(":KEY"), QLatin1Char(':') + keyParam);
    return QStringLiteral("select count(*) as Anz from %1 where %2").arg(d.table, condition);
}

std::vector<DeleteLink> accountDeleteLinks(QChar letter, const QString& accountExpr, const QString& keyParam,
                                           const QString& unitKey)
{
    // The allocation-count links come first, so the question lists them before the dependants.
    std::vector<DeleteLink> links = allocationDeleteLinks(unitKey);
    // Entries without a text, such as k_verrtab, are still deleted by begin() but get no line in
    // the question.
    for (const AccountDependant& d : accountDependants(letter))
        if (!d.text.isEmpty())
            links.push_back({d.text, unitKey + QString::number(d.key), {}, {}, {dependantCountSql(d, accountExpr, keyParam)}});
    return links;
}

void AccountDelete::begin(const QString& ktnr, QChar letter, const QVariant& key)
{
    // The writes run inside the callback of the row delete's transaction, so they commit or roll
    // back together with the row itself.
    delete_.begin([&](TsTransaction&) {
        // Every statement gets both parameters, KTNR as the account key and KEY as the row's
        // stored key, and the statements run in the list's order.
        for (const AccountDependant& d : accountDependants(letter))
            table_.ExecSql(dependantWriteSql(d), QStringLiteral("KTNR;KEY"), QVariant(QVariantList{ktnr, key}));
    });
}

} // namespace vamo::masterdata
