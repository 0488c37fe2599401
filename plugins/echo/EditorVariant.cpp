// A text editor for the tests of the memo's editor exchange: it takes the content after "RTFBEGINN=" (RTFLength
// bytes) and replies with it, one paragraph "bearbeitet" added, in the form the program reads back.
#include "plugins/PluginApi.h"

#include <string>

namespace {
std::string lastReply;

std::string lineValue(const std::string& params, const std::string& name)
{
    const std::string key = name + "=";
    for (std::size_t pos = 0; pos < params.size();) {
        const std::size_t end = params.find("\r\n", pos);
        const std::string line = params.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (line.compare(0, key.size(), key) == 0)
            return line.substr(key.size());
        if (end == std::string::npos)
            break;
        pos = end + 2;
    }
    return {};
}
} // namespace

VAMO_PLUGIN_EXPORT const char* showform(void* /*parent*/, const char* params)
{
    const std::string text = params ? params : "";
    const std::string marker = "RTFBEGINN=";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos)
        return nullptr;
    std::string content = text.substr(at + marker.size(), std::stoul("0" + lineValue(text, "RTFLength")));
    const std::size_t close = content.rfind('}');
    if (close == std::string::npos)
        content += "\r\nbearbeitet";
    else
        content.insert(close, "\\par bearbeitet");
    lastReply = "RTFLength=" + std::to_string(content.size()) + "\r\n" + marker + content;
    return lastReply.c_str();
}

VAMO_PLUGIN_EXPORT std::size_t showform_size() { return lastReply.size() + 1; }
