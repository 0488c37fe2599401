#pragma once
// The copy of the rows that hang on a cost centre's or cost object's account key, pure: for the operator's
// choices the statements that read the source account's rows (the new account key in place of the account
// column) with the target table and its key columns, and the line of the report for each part that wrote rows.
// The account keys are bound as the parameters :S (source) and :N (new).
#include "shell/ktools/MonthRange.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vamo::masterdata {

struct DependantChoice {
    bool currentYear = false; // only the periods of the current fiscal year
    bool plan = false, alternativePlan = false;
    bool activities = false, planQuantity = false, actualQuantity = false;
    QString allocationKinds; // of "AZRVU", in any order
    bool operator==(const DependantChoice&) const = default;
};

struct DependantStep {
    QString select;     // parameters :S and :N
    QString table;      // target table
    QString keyFields;  // ";"-separated
    bool usesPeriod = false; // restricted to the current fiscal year's months
    // The report line when the step wrote rows: text with an optional %s, its translation key and argument.
    QString line, lineKey, lineArg;
    bool appendOnly = false; // every row is new (the allocation rows get their numbers on insert)
};

// The account key of a master row: "K" for table KST (any case), "T" otherwise, followed by the number.
QString accountKeyOf(const QString& table, const QString& number);

// The steps in their order: plan, alternative plan, activities with their quantities, allocation rows A, Z, R, V, U.
// With "current year" the plan lines and quantities are those of the months of `currentYear` (a fiscal year's
// twelve calendar months; no closing period).
std::vector<DependantStep> dependantSteps(const DependantChoice& choice, const ktools::MonthRange& currentYear);

// The first line of the report (scope) when costs or quantities are chosen; empty otherwise.
QString scopeLine(const DependantChoice& choice);

// The German name of an allocation kind letter.
QString allocationKindName(QChar kind);

} // namespace vamo::masterdata
