#pragma once
// The version information of a program file (see framework/core/FileVersion): the converter reads the German block
// only, so a file whose block is another language's gives empty strings.
#include "framework/core/FileVersion.h"

namespace vamo::converter {

using FileVersionInfo = TFile_info;

// Never fails visibly: what cannot be read stays empty.
void ReadFileVersionInfo(const QString& path, FileVersionInfo& info);

using vamo::VersionBlock;

} // namespace vamo::converter
