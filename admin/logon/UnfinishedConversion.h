#pragma once
// The converter writes the protocol of a run into the client folder as it goes, in a work file that becomes the
// folder's protocol when the run ends. While the work file is there the client holds part of a conversion: the run
// is still working, or it was broken off (the program or the computer stopped) and must be run again. Nobody logs
// on to such a client.
#include <QString>

namespace vamo::logon {

inline const QString ConversionWorkProtocolName = QStringLiteral("VamoKonvertProtokoll.laeuft.txt");

// Whether the client folder holds the work protocol of a conversion that has not ended.
bool ConversionUnfinished(const QString& clientFolder);

// The logon's refusal for such a client.
QString ConversionUnfinishedText(const QString& folderName);

} // namespace vamo::logon
