#pragma once
// The rows of the calculation tree (the tree procedures of the client database, db/README.md "Allocations") and
// the operations of the allocation form on them that need no display: folding the detail lines into the run
// selection, tree levels, ticking, the rows a run consumes, the strict reading of keyval and the choice of the
// children procedure.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <vector>

class TMemTable;

namespace vamo::allocation {

struct IlvRow {
    QString owner, parent, kzberech, funktion, nr, bezeichner;
    double wist = 0, wplan = 0, waplan = 0, wstat = 0;
    QString keyval;
    int kalknr = 0;
    QString loaded, detailInfo;
    int ebene = 0;
};

// The field names of the tree tables, in the order of the procedures' columns.
const QStringList& ilvFieldNames();
// Gives a memory table the tree fields (key owner, parent parent).
void defineIlvFields(TMemTable& table);
// Appends rows to a table with the tree fields.
void appendIlvRows(TMemTable& table, const std::vector<IlvRow>& rows);
// Every record of the table in stored order, whatever its tree view shows.
std::vector<IlvRow> readIlvRows(TMemTable& table);
// Writes the kzberech of the rows (as readIlvRows gave them, in stored order) back into the table; the tree mode
// and the current record stay.
void writeIlvSelection(TMemTable& table, const std::vector<IlvRow>& rows);
// One row from the columns of a tree procedure (owner, parent, kzberech, funktion, nr, bezeichner, wist, wplan,
// waplan, wstat, keyval, kalknr, loaded, then RDETAILINFO and ebene when the result has them).
IlvRow ilvRowFromColumns(const QVariantList& columns, bool withDetailInfo);

// The run selection: every row but the first whose detail flag is "1" gives its text (funktion, a blank and nr,
// "Kostenart " removed) to the bezeichner of the row before it and is dropped; the others get an empty kzberech.
std::vector<IlvRow> foldDetailRows(const std::vector<IlvRow>& rows);

// Level from owner and parent: 1 for a row whose parent is "0" or no row's owner, one more than its parent else.
int ilvLevel(const std::vector<IlvRow>& rows, int index);
// True when the row at `index` lies below the row at `ancestor` (its parent chain reaches that row's owner).
bool isDescendantOf(const std::vector<IlvRow>& rows, int index, int ancestor);

// Ticking the row at `index` ("1" when it was not ticked, else empty): calculation and kind rows pass the value
// to all descendants; kind and assignment rows, when ticking, tick every ancestor; deeper rows change alone.
void toggleSelection(std::vector<IlvRow>& rows, int index);

// The VERRTABNR of a keyval "verrtabnr=<digits>"; nothing for any other text.
std::optional<int> verrtabnrOf(const QString& keyval);

// The children procedure of an assignment row and the names of its parameters, in call order; empty when the row
// has no children. "T" rows take the activity-quantity procedure like "L".
struct ChildrenCall {
    QString procedure;
    QStringList parameters;
};
ChildrenCall childrenCall(const QString& kzverrech, const QString& kzverteil);
// The statement text of a children call: the tree columns of the procedure with named parameters.
QString childrenCallText(const ChildrenCall& call);

// The statement of the top level (Part of the tree contract): columns renamed as the form's tables name them.
QString topLevelCallText();

} // namespace vamo::allocation
