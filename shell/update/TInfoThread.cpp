#include "shell/update/TInfoThread.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/MessageDialog.h"
#include "shell/update/ZipEntry.h"

namespace vamo::update {

TInfoThread::TInfoThread(const QUrl& url, ProxySources proxySources, QString caFile, QObject* parent)
    : QThread(parent), URL(url), proxySources_(std::move(proxySources)), caFile_(std::move(caFile))
{
}

TInfoThread::~TInfoThread()
{
    // Never destroyed running: a running check is cancelled and awaited.
    requestInterruption();
    wait();
}

ProxyConfig TInfoThread::SetupProxy()
{
    const ProxyConfig proxy = update::SetupProxy(proxySources_);
    RequestTwice = proxy.requestTwice;
    return proxy;
}

HttpRequest TInfoThread::NewRequest(const QUrl& url, qint64 maxSize)
{
    HttpRequest request;
    request.proxy = SetupProxy();
    request.url = url;
    request.caFile = caFile_;
    request.maxSize = maxSize;
    request.requestTwice = RequestTwice;
    return request;
}

void TInfoThread::Execute()
{
    ResultText.clear();
    Success = false;
    HttpResult answer;
    try {
        answer = httpGet(NewRequest(URL, MaxAnswerSize), nullptr, [this] { return isInterruptionRequested(); });
    } catch (const std::exception& e) {
        // Nothing may leave the thread body.
        ResultText = QString::fromStdString(e.what());
        return;
    }
    if (!answer.transferred) {
        ResultText = answer.error;
        return;
    }
    // Another status or a blank body: no news, no error text.
    if (answer.status != 200 || answer.body.trimmed().isEmpty())
        return;
    Success = ExtractText(answer.body, ResultText);
}

bool TInfoThread::ExtractText(const QByteArray& archive, QString& text)
{
    const auto entry = readZipEntry(archive, "brq", MaxAnswerSize);
    if (const auto* failure = std::get_if<ZipFailure>(&entry)) {
        text = failure->message;
        return false;
    }
    text = vamo::codec::fromWin1252(std::get<QByteArray>(entry));
    return true;
}

bool TInfoThread::DownloadUpdate(const QUrl& url, QIODevice& file)
{
    ResultText.clear();
    const HttpResult answer = httpGet(NewRequest(url, MaxUpdateSize), &file);
    if (answer.ok())
        return true;
    ResultText = answer.transferred ? QStringLiteral("HTTP %1").arg(answer.status) : answer.error;
    sMessageDlg(QStringLiteral("!O"), BasisDefs().GetValue(QStringLiteral("ProgTitle")),
                QStringLiteral("Download-Fehler: %s"), QStringLiteral("sinfothread_80"), {ResultText});
    return false;
}

} // namespace vamo::update
