#pragma once
// The comparison of target and live structure: protocols the difference table and flags the rows to change
// (Changed, and in Alter a table's change list or a new procedure's empty-body creation). The policy is
// additive: objects and columns only in the database are left alone and not reported, except an external function
// that hides a built-in function of the engine (see isBuiltinFunctionName), which is dropped.
#include "admin/reorg/MetaCatalog.h"
#include "admin/reorg/MetaNames.h"

#include <QString>

namespace vamo::reorg {

// Whether a column may change from the live to the target domain in place: widening of BRQ_CHARn, and the fixed
// conversions BRQ_FLOAT→BRQ_CHAR24+, BRQ_LONG/BRQ_SHORT→BRQ_CHAR11+, BRQ_DATE→BRQ_CHAR25+, BRQ_LONG→BRQ_FLOAT,
// BRQ_SHORT→BRQ_LONG and BRQ_SHORT→BRQ_FLOAT. Names compared without regard to case.
bool DomainChangeAllowed(const QString& live, const QString& target);

// One line of the difference table: the texts written into a 100-character line at positions 1, 13, 39, 52 and
// 73 (at most 11, 37, 12, 20 and 20 characters, later ones overwriting), trailing blanks removed.
QString differenceLine(const QString& typ, const QString& name, const QString& feld, const QString& vorgabe,
                       const QString& datenbank);

// Whether two statement texts describe the same object: their tokens compared, with DATE taken as TIMESTAMP
// (dialect 1 stores one as the other) and a final ";" left out.
bool sameStatement(const QString& a, const QString& b, bool createForAlter);

// For a new procedure: "CREATE" and the target's tokens from the second up to the first "AS", then
// " BEGIN EXIT; END".
QString emptyProcedureText(const QString& target);

// Compares every row and protocols the difference table at level 1. Returns the number of rows flagged.
int CompareStructure(MetaCatalog& catalog, const ProtocolSink& protocol);

} // namespace vamo::reorg
