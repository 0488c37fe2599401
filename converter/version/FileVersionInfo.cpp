#include "converter/version/FileVersionInfo.h"

// The converter's own version block.
VAMO_VERSION_BLOCK("vamokonv", "Konvertierung BRQ-Kostenrechnung 2.9x nach 3.x")

namespace vamo::converter {

void ReadFileVersionInfo(const QString& path, FileVersionInfo& info)
{
    GetFileVersionData(path, info);
    if (info.language == QLatin1String("040704E4"))
        return;
    // Another language's block: only the file's facts count.
    FileVersionInfo facts;
    facts.fileName = info.fileName;
    facts.fileSize = info.fileSize;
    facts.fileDate = info.fileDate;
    info = facts;
}

} // namespace vamo::converter
