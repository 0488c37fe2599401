#include "shell/ktools/WriteRights.h"

#include "framework/data/DataSet.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TsTable.h"

namespace vamo::ktools {

bool writesGoverned(const TDataSet& dataSet)
{
    if (dataSet.GuardWrites)
        return true;
    // As the table itself decides it: one that stores into its main table.
    const auto* table = dynamic_cast<const TsCustomTable*>(&dataSet);
    return table && table->WriteOption && !table->MainTable().isEmpty();
}

vamo::data::WriteKind valueWriteKind(const TDataSet& dataSet)
{
    if (dataSet.State() == dsInsert || (dataSet.Active() && dataSet.IsEmpty()))
        return vamo::data::WriteKind::Insert;
    return vamo::data::WriteKind::Edit;
}

bool valueWriteRefused(const TDataSet* dataSet)
{
    return dataSet && writesGoverned(*dataSet) && !table::formAllowsWrite(dataSet, valueWriteKind(*dataSet));
}

} // namespace vamo::ktools
