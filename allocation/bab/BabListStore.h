#pragma once
// The lists of the cost allocation sheet: the copy of a list with its lines and, on request, the lines' cost types
// and surcharges, and the delete of a list with everything that hangs on it. Each runs in one transaction.
#include <QString>
#include <QStringList>

class TsDatabase;
class TsTransaction;

namespace vamo::allocation::bab {

struct ListCopyRequest {
    int source = 0;
    QString typedNumber;      // empty: the next number of the lists' number range
    bool costTypes = false;   // K_BABKOART of the lines
    bool surcharges = false;  // K_BABZUSCH of the lines
    QString operatorName;
};

struct ListCopyResult {
    enum Outcome { Copied, NumberTaken, SourceMissing } outcome = SourceMissing;
    int number = 0;
    QStringList parts; // "- Kostenarten-Zuordnungen", "- Zuschläge pro Kst./Ktr." when rows were written
};

// Copies the list row, every column of its lines, the chosen dependants and the lines' number range under the
// new number, all or nothing.
ListCopyResult copyList(TsDatabase& db, const ListCopyRequest& request);

// Deletes a list, its lines, their cost types and surcharges and the lines' number range.
void deleteList(TsDatabase& db, int list);
// Deletes what hangs on a list (its lines, their cost types and surcharges, the lines' number range) in the
// transaction that deletes the list row.
void deleteListDependants(TsTransaction& tr, int list);

} // namespace vamo::allocation::bab
