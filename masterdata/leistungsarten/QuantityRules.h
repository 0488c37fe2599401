#pragma once
// The quantities of the activity-type and ident-number forms: the statements of the quantities tab and the name
// of a key shown beside it. Pure: no database, no display.
#include "shell/ktools/MonthRange.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace vamo::masterdata {

// The sender selection of the activity-type form: item "1-Kst. / Ktr." reads the quantities per sending account,
// any other item ("2-Identnummern") the postings per ident number.
enum class QuantitySender { Accounts, IdentNumbers };
QuantitySender quantitySenderOfItem(const QString& item);

// The quantities of one activity type (:leistnr) over the months of `months` (ktools::monthRange of the period
// combos' keys: for a fiscal year not starting in January a plain range of keys would take in the previous year's
// closing period and, up to period 13, the next year's months) per sender (ktnr) and receiver (empfktnr), with
// istmenge and planmenge summed. The accounts come from K_MENGEN, the ident numbers from K_IDENTBUCH (the ident
// key "I..." as ktnr, the posted quantity as actual, plan 0).
QString activityQuantitiesStatement(QuantitySender sender, const ktools::MonthRange& months);

// The quantities of one ident number (:identnr = its posting key) over the months of `months` per receiver and
// activity type.
QString identQuantitiesStatement(const ktools::MonthRange& months);
// The key the postings carry for an ident number: "I" followed by the number.
QString identPostingKey(const QString& identnr);

// A name lookup: statement, its one parameter and the bound value.
struct NameLookup {
    QString sql;
    QString param;
    QVariant value;
    bool operator==(const NameLookup&) const = default;
};
// The lookup of a key's name by its first letter: "K" cost centre (the rest a number), "T" cost object, "I" ident
// number (only withIdents), anything else an activity-type number. Nothing for an empty key, a rest that is no
// number where a number is looked up, or an "I" key without withIdents.
std::optional<NameLookup> quantityNameLookup(const QString& key, bool withIdents);

} // namespace vamo::masterdata
