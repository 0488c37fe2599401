#pragma once
// The mapping of an import definition: the table of source columns with their target columns (Quelle, autolen,
// Ziel, TYP) and its stored text, the element FIELDDEF with one FIELD per row (attributes QUELLE, AUTOLEN, NAME,
// TYP; read without regard to case). An empty text means no mapping.
#include <QString>
#include <QStringList>
#include <vector>

class TDataSet;
class TMemTable;

namespace vamo::exchange::import {

struct MappingRow {
    QString quelle;
    int autolen = 0;
    QString ziel;
    QString typ;
    bool operator==(const MappingRow&) const = default;
};

// Defines the four fields of a mapping table (closed table).
void defineMappingTable(TMemTable& table);

std::vector<MappingRow> mappingRows(TDataSet& table);
// Reopens the table empty and appends the rows.
void setMappingRows(TMemTable& table, const std::vector<MappingRow>& rows);

// The stored text of the rows; empty for no rows.
QString mappingText(const std::vector<MappingRow>& rows);
// The rows of a stored text; an empty or unreadable text gives none.
std::vector<MappingRow> parseMappingText(const QString& text);

// After a source was read again: every saved row hands its four values to the first current row whose source
// column begins with the saved one (case-sensitive); rows of columns the source no longer has are gone, new
// columns stay without target.
void restoreMapping(std::vector<MappingRow>& current, const std::vector<MappingRow>& saved);

// The 35 domains offered for new target columns, in the order of the choice list.
const QStringList& targetDomains();
// The target names offered for postings (23) and ident postings (10).
const QStringList& postingTargetNames();
const QStringList& identTargetNames();

} // namespace vamo::exchange::import
