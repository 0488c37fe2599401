#pragma once
// The statements of the cost-centre form's detail tabs and the small rules around them, pure.
#include <QString>
#include <optional>

namespace vamo::masterdata {

// Children: parameters :von, :bis, :kstnr.
QString childrenStatement();
// Children of a cost object: parameters :von, :bis, :ktrnr (the number as text).
QString costObjectChildrenStatement();
// Activities (tree): parameters :ktnr, :von, :bis.
QString activitiesStatement();
// Allocations of one kind (tree): parameters :KZ, :ktnr, :von, :bis, :BedienerNr.
QString allocationsStatement();

// Plan costs of plan kind 1..3 (any other counts as 1): parameters :ktnr, :von, :bis.
QString planStatement(int planKind);
// The cost kind (`kostendef`) of a plan kind: "APLAN" for 2, else "PLAN".
QString planCostKind(int planKind);

// The assignment row a node of an allocation tree names: its `keyval` read strictly as "verrtabnr=<integer>"
// (name without regard to case); nothing for any other text.
std::optional<qint64> parseVerrtabKey(const QString& keyval);

// The kind letter of an allocation tree node (first letter of its owner or parent) when it is one of A, R, U, V, Z.
std::optional<QChar> allocationKindOf(const QString& nodeKey);

} // namespace vamo::masterdata
