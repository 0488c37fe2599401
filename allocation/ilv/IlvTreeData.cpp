/*
 * Fills the calculation-tree table and the run-selection table from the top-level tree procedure,
 * and later appends the children of one assignment row to the calculation tree on demand. load
 * must come first, because loadChildren scans the table it defined. Database access goes through
 * IlvDbServices; the column layout and row helpers come from IlvTree.
 */
#include "allocation/ilv/IlvTreeData.h"

#include "framework/data/Field.h"
#include "framework/data/MemTable.h"

namespace vamo::allocation {

IlvTreeData::IlvTreeData(IlvDbServices& services, TMemTable& ver, TMemTable& ilv)
    : services_(services), ver_(ver), ilv_(ilv)
{
}

void IlvTreeData::load(int von, int bis, const QString& operatorName)
{
    // True because the top-level result includes RDETAILINFO.
    const std::vector<IlvRow> rows = services_.treeRows(
        topLevelCallText(),
        {{QStringLiteral("von"), von}, {QStringLiteral("bis"), bis}, {QStringLiteral("BedienerNr"), operatorName}}, true);
    defineIlvFields(ver_);
    appendIlvRows(ver_, rows);
    defineIlvFields(ilv_);
    // The calculation tree keeps every row, while the run selection gets the folded rows with
    // their ticks cleared.
    appendIlvRows(ilv_, foldDetailRows(rows));
    ver_.SetTreeMode(true);
    ilv_.SetTreeMode(true);
    ver_.First();
    ilv_.First();
}

bool IlvTreeData::loadChildren(const QString& owner, int von, int bis, const QString& operatorName)
{
    // Tree mode is switched off so the scan sees every record with this owner, not only the
    // visible ones.
    const bool tree = ver_.TreeMode();
    ver_.SetTreeMode(false);
    IlvRow row;
    bool found = false;
    ver_.First();
    while (!ver_.Eof()) {
        if (ver_.FieldByName(QStringLiteral("owner")).AsString().trimmed() == owner) {
            if (!found) {
                QVariantList v;
                for (const QString& f : ilvFieldNames())
                    v << ver_.FieldByName(f).Value();
                // The fields are taken from the first matching record before any marking, so
                // row.loaded still shows whether children were loaded earlier.
                row = ilvRowFromColumns(v, true);
                found = true;
            }
            // Matches are marked loaded even if no children follow, such as a keyval that is not
            // in verrtabnr form or a missing assignment, so later calls do not try again.
            if (row.loaded != QLatin1String("1") && !row.keyval.isEmpty()) {
                ver_.Edit();
                ver_.FieldByName(QStringLiteral("loaded")).SetAsString(QStringLiteral("1"));
                ver_.Post();
            }
        }
        ver_.Next();
    }
    bool appended = false;
    const std::optional<int> verrtabnr = found ? verrtabnrOf(row.keyval) : std::nullopt;
    if (found && row.loaded != QLatin1String("1") && verrtabnr) {
        if (const std::optional<IlvAssignment> a = services_.assignment(row.kalknr, *verrtabnr)) {
            const ChildrenCall call = childrenCall(a->kzverrech, a->kzverteil);
            if (!call.procedure.isEmpty()) {
                // Holds every value any children procedure can take; the keys must match the names
                // used in childrenCall, because only the listed parameters are copied.
                const QVariantHash all = {{QStringLiteral("verrechnr"), a->verrechnr},
                                          {QStringLiteral("ktnr"), a->ktnr},
                                          {QStringLiteral("koartnr"), a->koartnr},
                                          {QStringLiteral("refleistnr"), a->refleistnr},
                                          {QStringLiteral("kzverteil"), a->kzverteil},
                                          {QStringLiteral("verteilnr"), a->verteilnr},
                                          {QStringLiteral("kalknr"), row.kalknr},
                                          {QStringLiteral("parent"), row.parent},
                                          {QStringLiteral("keyval"), row.keyval},
                                          {QStringLiteral("vonmonat"), von},
                                          {QStringLiteral("bismonat"), bis},
                                          {QStringLiteral("bedienernr"), operatorName}};
                QVariantHash params;
                for (const QString& p : call.parameters)
                    params.insert(p, all.value(p));
                // False because the children statement has no RDETAILINFO column.
                const std::vector<IlvRow> children = services_.treeRows(childrenCallText(call), params, false);
                appendIlvRows(ver_, children);
                appended = !children.empty();
            }
        }
    }
    ver_.SetTreeMode(tree);
    // Restores the original tree mode and moves back to the row whose children were loaded.
    ver_.Locate(QStringLiteral("owner"), owner);
    return appended;
}

} // namespace vamo::allocation
