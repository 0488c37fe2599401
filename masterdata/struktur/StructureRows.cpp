#include "masterdata/struktur/StructureRows.h"

#include <QHash>
#include <QSet>

namespace vamo::masterdata {

std::vector<int> parentsFromLevels(const std::vector<int>& levels)
{
    std::vector<int> parents(levels.size(), -1);
    // The last row seen at each level up to the deepest level seen since; a row's parent is the last row at the
    // level above it. Rows deeper than a row can no longer be parents of later rows.
    std::vector<int> lastAt;
    for (size_t i = 0; i < levels.size(); ++i) {
        const int level = levels[i];
        if (level < 0) {
            lastAt.clear();
            continue;
        }
        if (level >= 1 && size_t(level - 1) < lastAt.size())
            parents[i] = lastAt[size_t(level - 1)];
        lastAt.resize(size_t(level) + 1, -1);
        lastAt[size_t(level)] = int(i);
    }
    return parents;
}

namespace {

void appendHalf(std::vector<StructureRow>& out, const std::vector<TreeAccount>& tree, const QStringList& all, int base)
{
    QSet<QString> seen;
    seen.reserve(qsizetype(tree.size() + size_t(all.size())));
    std::vector<TreeAccount> rows;
    rows.reserve(tree.size() + size_t(all.size()));
    int firstLevel = 1;
    if (!tree.empty()) {
        firstLevel = tree.front().level;
        for (const TreeAccount& a : tree)
            firstLevel = std::min(firstLevel, a.level);
    }
    for (const TreeAccount& a : tree) {
        if (seen.contains(a.ktnr))
            continue; // an account the server lists twice shows once
        seen.insert(a.ktnr);
        rows.push_back(a);
    }
    for (const QString& k : all)
        if (!seen.contains(k)) {
            seen.insert(k);
            rows.push_back({k, firstLevel});
        }
    std::vector<int> levels;
    levels.reserve(rows.size());
    for (const TreeAccount& a : rows)
        levels.push_back(a.level);
    const std::vector<int> parents = parentsFromLevels(levels);
    const int offset = int(out.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        StructureRow r;
        r.ktnr = rows[i].ktnr;
        r.ebene = base + rows[i].level;
        r.ueberebene = r.ebene - 1;
        r.node = offset + int(i) + 1;
        r.parent = parents[i] < 0 ? 0 : offset + parents[i] + 1;
        out.push_back(r);
    }
}

} // namespace

std::vector<StructureRow> structureRows(const std::vector<TreeAccount>& centres, const std::vector<TreeAccount>& objects,
                                        const QStringList& allCentres, const QStringList& allObjects)
{
    std::vector<StructureRow> out;
    out.reserve(centres.size() + objects.size());
    appendHalf(out, centres, allCentres, 1000);
    appendHalf(out, objects, allObjects, 2000);
    return out;
}

QString structureReportStart(const QString& menuCaption)
{
    return QStringLiteral("Reportname=K") + QString(menuCaption).remove(QLatin1Char('&'))
           + QStringLiteral("*.fr4\r\nDialogseitenNichtDrucken=1,2\r\n");
}

} // namespace vamo::masterdata
