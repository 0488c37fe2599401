#pragma once
// The number of an import definition: every definition takes the next free number of its record kind's number
// range (BRQDEF "TI" of K_IMPORT), also one typed into the empty editor, never 0 (IMPORTNR 0 marks postings that come
// from no import).
#include <QString>

class TsDatabase;
class TsTransaction;

namespace vamo::exchange::import {

// Whether a definition row's IMPORTNR holds a number of its own (not empty, not 0).
bool definitionNumbered(const QString& importNr);

// Draws the next free number of the record kind's range in the transaction and records it as the range's last one;
// the range row stays locked until the transaction ends, so two programs never draw the same number. Raises when
// the record kind has no range of IMPORTNR or none of its numbers is free.
int drawDefinitionNumber(TsDatabase& db, TsTransaction& tr, const QString& satzart);

} // namespace vamo::exchange::import
