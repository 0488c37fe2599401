#pragma once
// Reader of the metadata files (*.META): windows-1252 text in blocks ended by a line "--". A statement block
// holds the text of one object (its kind and name on the first line); a section block "[TABLE.FELDER]" holds a
// table's columns ("NAME=domain or type") and any other section word ("[TABLE.INDIZES]") its indices
// ("NAME=[*],+|-,FIELD,..."). Every name that could reach a statement is checked on reading.
#include "admin/reorg/MetaCatalog.h"
#include "admin/reorg/MetaNames.h"

#include <QString>
#include <QStringList>

namespace vamo::reorg {

// Reads the text of one metadata file into the catalog. `fileName` (no folder) names the origin of each block.
// Throws EMetaFileError (with the line) for an invalid name or line, a section header without "]" and a statement
// block whose first line names no known kind of object; a block whose first line begins with "/*" is left out.
void loadMetaText(MetaCatalog& catalog, const QString& fileName, const QString& text);

// Reads one metadata file (windows-1252); protocols a blank and the file name at level 1 when a sink is given.
// Throws EFileError when the file cannot be read.
void loadMetaFile(MetaCatalog& catalog, const QString& path, const ProtocolSink& protocol = {});

// The names of the metadata files ("*.META", any case) in the folder, in the order of their upper-cased names.
QStringList metaFileNames(const QString& folder);

// Reads every metadata file of the folder in the order of metaFileNames.
void loadMetaFolder(MetaCatalog& catalog, const QString& folder, const ProtocolSink& protocol = {});

} // namespace vamo::reorg
