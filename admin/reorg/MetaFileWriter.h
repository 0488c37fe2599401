#pragma once
// Writer of the metadata file: first the statement blocks of domains, exceptions, functions, generators,
// procedures, triggers and views (by kind, then name; each followed by "--"), then per table "[T.FELDER]" with
// its columns and "--", and "[T.INDIZES]" with its indices and "--" when it has any. The target text of an
// object is written when there is one, else its live text; a leading ALTER becomes CREATE.
#include "admin/reorg/MetaCatalog.h"

#include <QString>

namespace vamo::reorg {

// The file's text, every line ended by CR LF.
QString metaFileText(const MetaCatalog& catalog);

// Writes the file in windows-1252; throws EFileError when it cannot be written or a text holds characters
// windows-1252 lacks.
void writeMetaFile(const MetaCatalog& catalog, const QString& path);

} // namespace vamo::reorg
