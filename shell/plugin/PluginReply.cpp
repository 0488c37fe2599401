/*
 * Copies the buffer a plug-in returns into a QByteArray, limited by an optional reported size and
 * sized by an optional "_Length_" line in its text.
 */
#include "shell/plugin/PluginReply.h"

#include "framework/core/Codec.h"
#include "framework/core/Helpers.h"

#include <cstring>

namespace vamo::shell {

QByteArray takePluginReply(const char* buffer, std::optional<std::size_t> bufferSize)
{
    if (!buffer)
        return {};
    const std::size_t untilZero = bufferSize ? strnlen(buffer, *bufferSize) : std::strlen(buffer);
    const QByteArray head(buffer, qsizetype(untilZero));
    bool ok = false;
    const qlonglong wanted = sTextValue(vamo::codec::fromWin1252(head), QStringLiteral("_Length_")).trimmed().toLongLong(&ok);
    if (!ok || wanted <= 0)
        return head;
    const std::size_t available = bufferSize ? *bufferSize : untilZero;
    // For example, _Length_=100 with a reported size of 60 copies 60 bytes; without a reported
    // size, nothing past the first zero byte is copied.
    return QByteArray(buffer, qsizetype(std::min<std::size_t>(std::size_t(wanted), available)));
}

} // namespace vamo::shell
