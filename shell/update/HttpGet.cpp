#include "shell/update/HttpGet.h"

#include <QEventLoop>
#include <QFileDevice>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>

namespace vamo::update {

namespace {

QNetworkProxy networkProxy(const ProxyConfig& p)
{
    if (!p.used())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, p.server, quint16(p.port));
    if (p.authenticate) {
        proxy.setUser(p.user);
        proxy.setPassword(p.password);
    }
    return proxy;
}

QString tooLargeText(qint64 maxSize)
{
    return QStringLiteral("Die Antwort ist größer als %1 Bytes.").arg(maxSize);
}

// One GET; the body goes to the sink or into the result.
HttpResult getOnce(QNetworkAccessManager& manager, const QNetworkRequest& request, qint64 maxSize, QIODevice* sink,
                   const std::function<bool()>& cancelled)
{
    HttpResult result;
    if (sink) {
        if (auto* file = qobject_cast<QFileDevice*>(sink))
            file->resize(0);
        sink->seek(0);
    }
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    qint64 received = 0;
    QString failure;
    const auto fail = [&](const QString& text) {
        if (failure.isEmpty())
            failure = text;
        reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxSize)
            fail(tooLargeText(maxSize));
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (received > maxSize) {
            fail(tooLargeText(maxSize));
            return;
        }
        if (!sink) {
            result.body += chunk;
        } else if (sink->write(chunk) != chunk.size()) {
            fail(sink->errorString());
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancelled && cancelled())
            fail(QStringLiteral("Abgebrochen."));
    });
    if (cancelled)
        poll.start();
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    poll.stop();
    if (failure.isEmpty() && reply->bytesAvailable() > 0) {
        // Data that arrived with the end of the answer.
        const QByteArray rest = reply->readAll();
        received += rest.size();
        if (received > maxSize)
            failure = tooLargeText(maxSize);
        else if (!sink)
            result.body += rest;
        else if (sink->write(rest) != rest.size())
            failure = sink->errorString();
    }
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!failure.isEmpty()) {
        result.error = failure;
        result.body.clear();
        return result;
    }
    const auto e = reply->error();
    // An HTTP error status is an answer too; the caller decides what it means.
    if (e != QNetworkReply::NoError && result.status == 0) {
        result.error = reply->errorString();
        result.body.clear();
        return result;
    }
    result.transferred = true;
    return result;
}

} // namespace

HttpResult httpGet(const HttpRequest& request, QIODevice* sink, const std::function<bool()>& cancelled)
{
    QNetworkAccessManager manager;
    manager.setProxy(networkProxy(request.proxy));
    manager.setAutoDeleteReplies(false);
    QNetworkRequest r(request.url);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/html"));
    r.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    r.setTransferTimeout(request.timeoutMs);
    if (!request.caFile.isEmpty()) {
        const QList<QSslCertificate> trusted = QSslCertificate::fromPath(request.caFile, QSsl::Pem);
        if (trusted.isEmpty()) {
            HttpResult failed;
            failed.error = QStringLiteral("Die Zertifikatsdatei %1 kann nicht gelesen werden.").arg(request.caFile);
            return failed;
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(trusted);
        r.setSslConfiguration(tls);
    }
    HttpResult result = getOnce(manager, r, request.maxSize, sink, cancelled);
    if (request.requestTwice && result.transferred)
        result = getOnce(manager, r, request.maxSize, sink, cancelled);
    return result;
}

} // namespace vamo::update
