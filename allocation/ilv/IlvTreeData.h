#pragma once
// The two tree tables of the allocation form as data: the calculation tree (TA_Ver) and the run selection
// (TA_ILV) loaded from the top-level tree procedure, the run selection folded, and the children of an assignment
// row loaded when it is shown.
#include "allocation/ilv/IlvDbServices.h"

class TMemTable;

namespace vamo::allocation {

class IlvTreeData {
public:
    IlvTreeData(IlvDbServices& services, TMemTable& ver, TMemTable& ilv);

    // Reloads both tables for the period keys; both end in tree mode.
    void load(int von, int bis, const QString& operatorName);
    // The children of the row with this owner, appended to the tree table once (every row with that owner is
    // marked loaded first). False when there was nothing to load.
    bool loadChildren(const QString& owner, int von, int bis, const QString& operatorName);

private:
    IlvDbServices& services_;
    TMemTable& ver_;
    TMemTable& ilv_;
};

} // namespace vamo::allocation
