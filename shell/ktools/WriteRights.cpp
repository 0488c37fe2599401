/*
 * Derives whether taking a value into a data set's record is an insert or an edit, and asks the
 * owning form's rights whether that write is allowed.
 */
#include "shell/ktools/WriteRights.h"

#include "framework/data/DataSet.h"
#include "framework/table/FormWrite.h"

namespace vamo::ktools {

vamo::data::WriteKind valueWriteKind(const TDataSet& dataSet)
{
    if (dataSet.State() == dsInsert || (dataSet.Active() && dataSet.IsEmpty()))
        return vamo::data::WriteKind::Insert;
    return vamo::data::WriteKind::Edit;
}

bool valueWriteRefused(const TDataSet* dataSet)
{
    // A null data set, or one whose writes are not guarded, is never refused.
    return dataSet && dataSet->WritesGuarded() && !table::formAllowsWrite(dataSet, valueWriteKind(*dataSet));
}

} // namespace vamo::ktools
