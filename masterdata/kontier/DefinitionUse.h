#pragma once
// Allocation definitions (K_VERRECH) by their key text and their use: the definition number read from a key text
// "verrechnr=<number>" (nothing for any other text, so that no statement is ever built from it), and the number of
// assignment rows (K_VERRTAB) that use a definition, which forbids deleting it.
#include <QString>
#include <optional>

class TsCustomTable;

namespace vamo::masterdata {

// The number of a key text "verrechnr=<integer>" (name in any case, blanks around the parts allowed).
std::optional<int> definitionNumberOf(const QString& keyval);

// The assignment rows that use the definition of that kind and number, counted on the query.
int assignmentRowsUsing(TsCustomTable& query, const QString& kind, int number);

} // namespace vamo::masterdata
