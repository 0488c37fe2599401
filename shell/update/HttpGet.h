#pragma once
// One bounded HTTP GET on the calling thread (a local event loop runs until the answer is in): through the
// configured proxy or none, TLS with the system's certificates plus those of a CA file and never with its
// errors ignored, no cookies, at most maxSize bytes of body, cancelled when asked.
#include "shell/update/ProxySetup.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class QIODevice;

namespace vamo::update {

// Limits of the update requests.
inline constexpr qint64 MaxAnswerSize = 1 << 20;           // the check's answer and its archive entry
inline constexpr qint64 MaxUpdateSize = qint64(256) << 20; // the update program
inline constexpr qint64 MaxSignatureSize = 1024;

struct HttpRequest {
    QUrl url;
    ProxyConfig proxy;
    QString caFile;       // certificates trusted besides the system's; empty: none
    qint64 maxSize = MaxAnswerSize;
    bool requestTwice = false; // the request goes out twice, the second answer counts
    int timeoutMs = 60000;     // no data for that long ends the request
};

struct HttpResult {
    bool transferred = false; // an HTTP answer came in whole (whatever its status)
    int status = 0;           // the HTTP status code, 0 without an answer
    QByteArray body;          // the answer's body (empty when it went to a device)
    QString error;            // why it failed; empty for a whole answer
    bool ok() const { return transferred && status == 200; }
};

// Sends the request. With a device the body goes there (from its start, truncating a file), else into the
// result. `cancelled` is asked every few milliseconds; true ends the request at once with an error.
HttpResult httpGet(const HttpRequest& request, QIODevice* sink = nullptr,
                   const std::function<bool()>& cancelled = {});

} // namespace vamo::update
