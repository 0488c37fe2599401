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

// The accounts the tree did not reach, each under its superior where that is one of them: roots are those whose
// superior is not among them, then the first not yet placed of each cycle; children depth first in the given order.
void appendUnreached(std::vector<TreeAccount>& rows, const std::vector<LinkedAccount>& unreached, int firstLevel)
{
    QHash<QString, std::vector<qsizetype>> children;
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < qsizetype(unreached.size()); ++i)
        index.insert(unreached[size_t(i)].ktnr, i);
    std::vector<qsizetype> roots;
    for (qsizetype i = 0; i < qsizetype(unreached.size()); ++i) {
        const LinkedAccount& a = unreached[size_t(i)];
        if (a.superior != a.ktnr && index.contains(a.superior))
            children[a.superior].push_back(i);
        else
            roots.push_back(i);
    }
    std::vector<bool> placed(unreached.size(), false);
    const auto place = [&](qsizetype root) {
        std::vector<std::pair<qsizetype, int>> stack{{root, firstLevel}};
        while (!stack.empty()) {
            const auto [i, level] = stack.back();
            stack.pop_back();
            if (placed[size_t(i)])
                continue;
            placed[size_t(i)] = true;
            rows.push_back({unreached[size_t(i)].ktnr, level});
            const std::vector<qsizetype>& below = children.value(unreached[size_t(i)].ktnr);
            for (auto it = below.rbegin(); it != below.rend(); ++it)
                if (!placed[size_t(*it)])
                    stack.emplace_back(*it, level + 1);
        }
    };
    for (qsizetype r : roots)
        place(r);
    // What the roots do not reach hangs below a cycle: walking up from it ends on the cycle, whose account met
    // first goes to the first level.
    for (qsizetype i = 0; i < qsizetype(unreached.size()); ++i) {
        if (placed[size_t(i)])
            continue;
        QSet<qsizetype> path;
        qsizetype j = i;
        while (!path.contains(j)) {
            path.insert(j);
            j = index.value(unreached[size_t(j)].superior);
        }
        place(j);
    }
}

void appendHalf(std::vector<StructureRow>& out, const std::vector<TreeAccount>& tree,
                const std::vector<LinkedAccount>& all, int base)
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
    std::vector<LinkedAccount> unreached;
    for (const LinkedAccount& a : all)
        if (!seen.contains(a.ktnr)) {
            seen.insert(a.ktnr);
            unreached.push_back(a);
        }
    appendUnreached(rows, unreached, firstLevel);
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
                                        const std::vector<LinkedAccount>& allCentres,
                                        const std::vector<LinkedAccount>& allObjects)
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
