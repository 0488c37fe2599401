// A library that lacks the export "showform".
#include "plugins/PluginApi.h"

VAMO_PLUGIN_EXPORT const char* showForm_misspelt(void*, const char*) { return "never called"; }
