#pragma once
// A small HTTP(S) server on 127.0.0.1 for the update tests: fixed answers by path, the paths asked recorded.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace vamo::test {

struct HttpAnswer {
    int status = 200;
    QByteArray body;
    bool withLength = true; // false: the body ends with the connection
    bool silent = false;    // never answers
    qint64 announced = -1;  // the Content-Length sent when not the body's length
};

class TestHttpServer : public QObject {
    Q_OBJECT
public:
    // tls: HTTPS with the test certificate; caFile() names it for the client.
    explicit TestHttpServer(bool tls = false);
    ~TestHttpServer() override;

    void route(const QString& path, HttpAnswer answer) { routes_.insert(path, std::move(answer)); }
    // "127.0.0.1:<port>"
    QString host() const;
    QString caFile() const;
    const QStringList& requests() const { return requests_; }

private:
    void serve(QTcpSocket* socket);

    std::unique_ptr<QTcpServer> server_;
    QHash<QString, HttpAnswer> routes_;
    QStringList requests_;
    QTemporaryDir dir_;
};

// A ZIP archive holding the entries (name, bytes).
QByteArray zipArchive(const QList<std::pair<QString, QByteArray>>& entries);

} // namespace vamo::test

namespace vamo::test {

// Runs the event loop until the condition holds or the time is up; gives the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

} // namespace vamo::test
