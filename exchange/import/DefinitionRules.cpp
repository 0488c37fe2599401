/*
 * Holds the window-free rules of import definitions: the target tables and import kinds each
 * record kind offers, the check of a stored target, and the Ziel choices of the mapping.
 * targetAllowed uses targetTablesFor and targetTableName together, so "K_BUCH direkt" passes only
 * when K_BUCH exists in the database.
 */
#include "exchange/import/DefinitionRules.h"

#include "exchange/import/ImportKinds.h"

#include <algorithm>

namespace vamo::exchange::import {

QStringList masterDataTargetTables(const QStringList& databaseTables)
{
    // Tables are excluded by substring, so any table whose upper-case name contains one of these
    // words is also left out.
    static const QStringList excluded{QStringLiteral("K_BUCH"),  QStringLiteral("K_IDENTBUCH"), QStringLiteral("DELDATEI"),
                                      QStringLiteral("BRQDEF"),  QStringLiteral("K_BASIS"),     QStringLiteral("LOCKING"),
                                      QStringLiteral("MASKEN"),  QStringLiteral("MENUES")};
    QStringList tables;
    for (const QString& t : databaseTables) {
        const QString upper = t.trimmed().toUpper();
        // USERTABLE is excluded only by its exact name.
        if (upper == QLatin1String("USERTABLE"))
            continue;
        if (std::none_of(excluded.begin(), excluded.end(), [&](const QString& e) { return upper.contains(e); }))
            tables << t.trimmed();
    }
    return tables;
}

QStringList targetTablesFor(const QString& satzart, const QStringList& databaseTables)
{
    if (satzart == QLatin1String("I"))
        return {QStringLiteral("K_IDENTBUCH")};
    if (satzart == QLatin1String("K"))
        return {QStringLiteral("K_BUCH"), QStringLiteral("K_BUCH direkt")};
    if (satzart == QLatin1String("S"))
        return masterDataTargetTables(databaseTables);
    // Any record kind other than "I", "K" and "S" gets no target table.
    return {};
}

QStringList importKindsFor(const QString& satzart)
{
    // These three kinds are offered to every record kind; the fixed formats are added only for "I"
    // and "K".
    QStringList kinds{QStringLiteral("CSV"), QStringLiteral("XML"), kKindOdbc};
    if (satzart == QLatin1String("I"))
        kinds << kKindIdentStd110 << kKindIdentStd512;
    else if (satzart == QLatin1String("K"))
        kinds << kKindPostingStd << kKindMorva << kKindTeska << kKindQuila;
    return kinds;
}

QString targetTableName(const QString& target)
{
    if (target.trimmed().compare(QLatin1String("K_BUCH direkt"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("K_BUCH");
    // Any other target is used as its trimmed upper-case name.
    return target.trimmed().toUpper();
}

bool targetAllowed(const QString& satzart, const QString& target, const QStringList& databaseTables)
{
    const QStringList choices = targetTablesFor(satzart, databaseTables);
    const bool offered = std::any_of(choices.begin(), choices.end(), [&](const QString& c) {
        return c.compare(target.trimmed(), Qt::CaseInsensitive) == 0;
    });
    // A target the kind does not offer is refused before the database is asked.
    if (!offered)
        return false;
    const QString table = targetTableName(target);
    // Example: for "K", "k_buch direkt" is offered, maps to K_BUCH, and passes only if K_BUCH is
    // among the database's tables.
    return std::any_of(databaseTables.begin(), databaseTables.end(),
                       [&](const QString& t) { return t.trimmed().toUpper() == table; });
}

QStringList targetChoices(const QString& target, const QStringList& tableColumns)
{
    const QString t = target.trimmed();
    if (t.compare(QLatin1String("K_BUCH"), Qt::CaseInsensitive) == 0)
        return postingTargetNames();
    if (t.compare(QLatin1String("K_IDENTBUCH"), Qt::CaseInsensitive) == 0)
        return identTargetNames();
    return tableColumns;
}

void clearUnknownTargets(std::vector<MappingRow>& rows, const QStringList& choices)
{
    for (auto& r : rows)
        if (!r.ziel.isEmpty() && !choices.contains(r.ziel, Qt::CaseInsensitive))
            r.ziel.clear();
}

std::optional<QString> chosenTarget(const QString& entry, const QStringList& choices)
{
    const QString typed = entry.trimmed();
    // An empty QString means "no target" and is distinct from std::nullopt, which refuses the
    // entry.
    if (typed.isEmpty())
        return QString();
    for (const QString& choice : choices)
        if (choice.trimmed().compare(typed, Qt::CaseInsensitive) == 0)
            return choice;
    return std::nullopt;
}

QString lastRunText(const QString& shownDate, const QDate& date, const QString& operatorName)
{
    // An invalid date counts as never run, just like the zero date.
    if (!date.isValid() || date == QDate(1899, 12, 30))
        return {};
    const QString name = operatorName.trimmed();
    // Example: "05.03.2024" with operator "Huber " gives "05.03.2024(Huber)".
    return name.isEmpty() ? shownDate : shownDate + QLatin1Char('(') + name + QLatin1Char(')');
}

} // namespace vamo::exchange::import
