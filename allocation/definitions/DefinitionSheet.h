#pragma once
// The rows of a definition's property sheet as plain values, and the Fielddefs text the property-sheet grid
// takes them from.
#include <QString>
#include <QStringList>
#include <vector>

namespace vamo::allocation {

struct DefinitionSheetRow {
    int id = 0;
    int parent = 0;
    QString text;
    QString value;
    QString field;
    int button = 0; // 1 yes/no, 2 choice from `list`, 5 the reference selection editor
    QStringList list;
    QString preset; // Vorgabe
    bool readOnly = false;
};

// The rows as the Fielddefs text of the property-sheet grid (every row visible).
QStringList definitionSheetFielddefs(const std::vector<DefinitionSheetRow>& rows);

} // namespace vamo::allocation
