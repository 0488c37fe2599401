#pragma once
// Taking over the reply of a plug-in's showform.
#include <QByteArray>
#include <cstddef>
#include <optional>

namespace vamo::shell {

// The reply of a buffer returned by showform: empty for null. A line "_Length_=<n>" (n > 0) in the text up to
// the first zero byte makes the reply the first n bytes of the buffer; otherwise it ends at the first zero
// byte. `bufferSize` is the size the plug-in reports for the buffer: no byte beyond it is read, and without it
// nothing beyond the first zero byte.
QByteArray takePluginReply(const char* buffer, std::optional<std::size_t> bufferSize);

} // namespace vamo::shell
