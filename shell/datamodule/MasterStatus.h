#pragma once
// The result of a master status check.
#include <QtGlobal>

namespace vamo::datamodule {

enum MasterStatus : quint8 {
    msUsable = 0,
    msMissing = 1,       // does not exist (and was not created)
    msDeleteFlag = 2,    // KZSPERREN 1
    msBlocked = 3,       // KZSPERREN 2, or a cost type of KONTENART 6
    msInactive = 4,      // the posting date lies outside EROEFDATUM..ABSCHDATUM
    msNotFromFinance = 5 // a cost type whose KZMORVA is "N"
};

} // namespace vamo::datamodule
