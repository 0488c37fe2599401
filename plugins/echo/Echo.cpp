// The echo plug-in: showform replies with exactly the parameter text it received.
#include "plugins/PluginApi.h"

#include <string>

namespace {
// The reply stays valid until the next call, as the calling convention promises.
std::string lastReply;
} // namespace

VAMO_PLUGIN_EXPORT const char* showform(void* /*parent*/, const char* params)
{
#ifdef ECHO_NULL_REPLY
    (void)params;
    return nullptr;
#else
    lastReply = params ? params : "";
    return lastReply.c_str();
#endif
}

VAMO_PLUGIN_EXPORT std::size_t showform_size() { return lastReply.size() + 1; }
