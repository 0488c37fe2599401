#pragma once
// The forms of the master data, entered into the program's form classes (once; later calls do nothing).

namespace vamo::masterdata {

void registerMasterDataForms();

} // namespace vamo::masterdata
