#pragma once
// The rows of the account structure, pure: the server's depth-first list of accounts with their levels becomes a
// tree (a row's parent is the nearest earlier row one level up), and accounts the list does not reach (their
// superior missing, or superiors in a cycle) follow their half under their superior, the first of each such group
// once at the first level.
#include <QString>
#include <QStringList>
#include <vector>

namespace vamo::masterdata {

// The parent of each row (its index, -1 for none): the nearest earlier row whose level is the row's level - 1.
std::vector<int> parentsFromLevels(const std::vector<int>& levels);

struct TreeAccount {
    QString ktnr;
    int level = 0;
};

// An account with the key of its superior (empty for none).
struct LinkedAccount {
    QString ktnr;
    QString superior;
};

struct StructureRow {
    QString ktnr;
    int ebene = 0;      // 1000 + level for cost centres, 2000 + level for cost objects
    int ueberebene = 0; // ebene - 1
    int node = 0;       // the row's number, from 1
    int parent = 0;     // the parent row's number, 0 for a first-level row
    bool operator==(const StructureRow&) const = default;
};

// Both halves in the server's order, cost centres first. `allCentres` and `allObjects` are every cost centre and
// cost object in key order with its superior; those the tree lists do not hold follow their half, once each: an
// account whose superior is not among them (missing) starts at the first level, the first account of a cycle
// too, and every other one is shown under its superior, depth first in key order.
std::vector<StructureRow> structureRows(const std::vector<TreeAccount>& centres, const std::vector<TreeAccount>& objects,
                                        const std::vector<LinkedAccount>& allCentres,
                                        const std::vector<LinkedAccount>& allObjects);

// The start text of the report plug-in for a printer-menu caption ("&" removed): the reports "K" + caption +
// "*.fr4", the dialog pages 1 and 2 not printed; every line ends with a line break.
QString structureReportStart(const QString& menuCaption);

} // namespace vamo::masterdata
