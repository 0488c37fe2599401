#pragma once
// The allocation procedures against a client database: the worked example of db/README.md ("Allocations") loaded
// from its XML data, calls of the per-row procedures, and the booked lines in a comparable form.
#include "db/tests/ClientDatabase.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TsDatabase;
class TsTransaction;

namespace vamo::dbtest {

// Inserts every row of an XML data file (form BRQDATEN) into its table; values are bound as text.
void loadXmlData(ClientDatabase& db, const QString& path);
// The example client: db/tests/AllocExample.xml.
void loadAllocExample(ClientDatabase& db);

struct AssignmentRow {
    int verrtabnr = 0;
    QString kind;
    int verrechnr = 0;
    QString ktnr;
    double koartnr = 0;
};

// The assignment rows of a calculation in the run order of the tree: kinds A, Z, R, V, U, rows by VERRTABNR.
std::vector<AssignmentRow> assignmentRows(ClientDatabase& db, int kalknr = 1);

// One call of the row's procedure (BRQ_VAMO_ILV_<kind word>), all rows fetched, then committed: the RNOTIZ lines.
QStringList runRow(ClientDatabase& db, const AssignmentRow& row, const QString& kostendef, int von, int bis,
                   const QString& mode = QStringLiteral("D"));
// The same on a connection of its own, in a transaction that the caller commits; `onLine` sees each result row as
// it is fetched (the procedure books month by month while its rows are fetched).
QStringList runRowIn(TsDatabase& db, TsTransaction& tr, const AssignmentRow& row, const QString& kostendef, int von,
                     int bis, const QString& mode = QStringLiteral("D"),
                     const std::function<void(const QString&)>& onLine = {});
// The assignment rows of a calculation in run order, read on any connection.
std::vector<AssignmentRow> assignmentRowsIn(TsDatabase& db, int kalknr = 1);

// Every row of the calculation for IST, then PLAN, over periods 1 to 12 of 2025 (as the allocation form runs them).
void bookExample(ClientDatabase& db, const QString& mode = QStringLiteral("D"));

// The lines of the allocation postings as "row|code|month|account|fixed|variable" (two decimals), sorted.
QStringList bookedLines(ClientDatabase& db);
// The expected lines of the README's worked example, in the same form, sorted.
QStringList readmeExampleLines();

// A checksum of K_AUTOBUCH: line count and the sums of fixed and variable parts per account and cost kind.
QStringList valueLinesChecksum(ClientDatabase& db);

} // namespace vamo::dbtest
