// A plug-in whose reply holds zero bytes: "_Length_=<n>" CR LF, a zero byte, "tail" and a final zero byte.
// n is the parameter "Length" (default: the real length), so tests can ask for more than the buffer holds.
#include "plugins/PluginApi.h"

#include <cstring>
#include <string>

namespace {
std::string reply;

std::string parameter(const char* params, const char* name)
{
    const std::string text = params ? params : "";
    const std::string key = std::string(name) + "=";
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(at, key.size(), key) == 0)
            return text.substr(at + key.size(), end - at - key.size());
        at = end + 2;
    }
    return {};
}
} // namespace

VAMO_PLUGIN_EXPORT const char* showform(void* /*parent*/, const char* params)
{
    const std::string body = std::string("\0tail", 5);
    const std::string wanted = parameter(params, "Length");
    // The length line's own size depends on n; find the fixed point for the default.
    std::string head;
    if (wanted.empty()) {
        for (std::size_t n = 1;; ++n) {
            head = "_Length_=" + std::to_string(n) + "\r\n";
            if (head.size() + body.size() == n)
                break;
        }
    } else {
        head = "_Length_=" + wanted + "\r\n";
    }
    reply = head + body;
    return reply.c_str();
}

#ifdef BINARY_WITH_SIZE
VAMO_PLUGIN_EXPORT std::size_t showform_size() { return reply.size(); }
#endif
