#include "TestHttpServer.h"

#include "TestCertificate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <stdexcept>
#include <zip.h>

namespace vamo::test {

TestHttpServer::TestHttpServer(bool tls)
{
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(QByteArray(TestServerCertificate), QSsl::Pem));
        conf.setPrivateKey(QSslKey(QByteArray(TestServerKey), QSsl::Ec, QSsl::Pem));
        server->setSslConfiguration(conf);
        server_ = std::move(server);
        QFile ca(dir_.filePath(QStringLiteral("ca.pem")));
        if (!ca.open(QIODevice::WriteOnly) || ca.write(TestServerCertificate) < 0)
            throw std::runtime_error("cannot write the test certificate");
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection())
            serve(socket);
    });
    if (!server_->listen(QHostAddress::LocalHost))
        throw std::runtime_error("test server cannot listen");
}

TestHttpServer::~TestHttpServer() = default;

QString TestHttpServer::host() const { return QStringLiteral("127.0.0.1:%1").arg(server_->serverPort()); }

QString TestHttpServer::caFile() const { return dir_.filePath(QStringLiteral("ca.pem")); }

void TestHttpServer::serve(QTcpSocket* socket)
{
    socket->setParent(this);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> first = buffer->left(buffer->indexOf("\r\n")).split(' ');
        buffer->clear();
        const QString target = QString::fromLatin1(first.value(1));
        const QString path = target.section(QLatin1Char('?'), 0, 0);
        requests_.append(target);
        const HttpAnswer answer = routes_.value(path, HttpAnswer{404, "nicht da"});
        if (answer.silent)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + (answer.status == 200 ? " OK" : " Fehler")
            + "\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n";
        if (answer.withLength)
            head += "Content-Length: " + QByteArray::number(answer.announced >= 0 ? answer.announced : answer.body.size()) + "\r\n";
        socket->write(head + "\r\n" + answer.body);
        socket->disconnectFromHost();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

QByteArray zipArchive(const QList<std::pair<QString, QByteArray>>& entries)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("a.zip")).toLocal8Bit();
    int error = 0;
    zip_t* zip = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw std::runtime_error("zip_open");
    QList<QByteArray> kept; // the sources read the bytes at zip_close
    for (const auto& [name, bytes] : entries) {
        kept.append(bytes);
        zip_source_t* source = zip_source_buffer(zip, kept.last().constData(), zip_uint64_t(kept.last().size()), 0);
        if (!source || zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE) < 0)
            throw std::runtime_error("zip_file_add");
    }
    if (zip_close(zip) != 0)
        throw std::runtime_error("zip_close");
    QFile file(QString::fromLocal8Bit(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace vamo::test

namespace vamo::test {

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace vamo::test
