// The version data of the program, read by the program information page.
#include "framework/core/FileVersion.h"

VAMO_VERSION_BLOCK("vamo", "BRQ-Kostenrechnung")
