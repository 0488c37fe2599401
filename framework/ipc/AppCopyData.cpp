/*
 * Implements the local-socket text exchange: each receiver listens on a socket named after a
 * process id in a per-user folder of mode 0700, and a sender finds its parent process through
 * /proc. Both ends compare the peer's user id, read with SO_PEERCRED, against their own before any
 * text is handled. sendText writes one length-prefixed frame and waits for a one-byte answer
 * within a single time budget. TAppCopyData accepts connections, reads complete frames as they
 * arrive, answers each one, keeps the last text and posts OnData through the event queue.
 */
#include "framework/ipc/AppCopyData.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>
#include <cerrno>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vamo::ipc {

namespace {

// The user id of the process at the other end of a connected local socket, or -1.
long long peerUid(const QLocalSocket& socket)
{
    const qintptr fd = socket.socketDescriptor();
    // A socket that is not connected has descriptor -1.
    if (fd < 0)
        return -1;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return -1;
    return cred.uid;
}

bool samePeer(const QLocalSocket& socket) { return peerUid(socket) == static_cast<long long>(::getuid()); }

// A folder that is the user's own and private (no symbolic link, owner = user, no rights for group or others);
// created when missing.
bool privateFolder(const QByteArray& path)
{
    // EEXIST is tolerated, so an existing folder is checked below instead.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat does not follow links, so a symbolic link fails the S_ISDIR test.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // Rights that are too wide are narrowed back to 0700 rather than rejected.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

QString AppCopyDataWindowName(qint64 processId)
{
    // Example: process id 4660 gives "AppCopyData00001234".
    return QStringLiteral("AppCopyData") + QStringLiteral("%1").arg(quint32(processId), 8, 16, QLatin1Char('0')).toUpper();
}

QString exchangeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Falls back to a per-uid folder in /tmp when XDG_RUNTIME_DIR is unset or missing.
    const QString folder = !runtime.isEmpty() && QDir(runtime).exists()
        ? runtime + QStringLiteral("/vamo-copydata")
        : QStringLiteral("/tmp/vamo-copydata-%1").arg(::getuid());
    return privateFolder(QFile::encodeName(folder)) ? folder : QString();
}

QString exchangePath(qint64 processId)
{
    const QString folder = exchangeFolder();
    return folder.isEmpty() ? QString() : folder + u'/' + AppCopyDataWindowName(processId);
}

ProcessEntry GetProcessEntry(qint64 processId)
{
    ProcessEntry entry;
    if (processId <= 0)
        return entry;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return entry;
    // "pid (name) state ppid ...": the name may hold blanks and brackets, so the fields follow the last ')'.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return entry;
    // Example: "1234 (my prog) S 1 …" leaves "S 1 …" after the last ')', so fields[1] is "1".
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (fields.size() < 2)
        return entry;
    entry.parentProcessId = fields[1].toLongLong();
    // Empty when the link cannot be read.
    entry.exeName = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(processId));
    return entry;
}

bool sendText(const QString& path, const QByteArray& text, int timeoutMs)
{
    // The length is checked before any connection is made.
    if (path.isEmpty() || text.size() > MaxText)
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs) || !samePeer(socket))
        return false;
    QByteArray frame(4, '\0');
    // A 5-byte text gets the header bytes 00 00 00 05.
    qToBigEndian(quint32(text.size()), frame.data());
    frame += text;
    // One clock covers writing and waiting for the answer, so the whole exchange keeps to
    // timeoutMs; qMax keeps each wait at least 1 ms, since -1 would make Qt wait without limit.
    QElapsedTimer clock;
    clock.start();
    socket.write(frame);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, timeoutMs - clock.elapsed()))))
            return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(int(qMax<qint64>(1, timeoutMs - clock.elapsed()))))
            return false;
    char answer = 0;
    // Any answer byte other than 1 counts as failure.
    return socket.getChar(&answer) && answer == 1;
}

TAppCopyData::TAppCopyData(const QString& name, QObject* parent)
    : QObject(parent), name_(name.isEmpty() ? AppCopyDataWindowName(::getpid()) : name)
{
    const QString folder = exchangeFolder();
    if (folder.isEmpty())
        return;
    const QString path = folder + u'/' + name_;
    // A point of this name can only be left over from an ended process with the same id.
    QLocalServer::removeServer(path);
    server_ = new QLocalServer(this);
    // Restricts the socket file to the user, on top of the private folder.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        // On failure server_ stays null and listening() returns false.
        delete server_;
        server_ = nullptr;
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, &TAppCopyData::accept);
}

TAppCopyData::~TAppCopyData()
{
    if (server_)
        server_->close(); // removes the socket file
}

bool TAppCopyData::listening() const { return server_ && server_->isListening(); }

void TAppCopyData::accept()
{
    // Drains every pending connection in one signal.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Connected before the peer check, so aborted sockets are freed as well.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!samePeer(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Data may already be waiting before readyRead is connected.
        readFrom(socket);
    }
}

void TAppCopyData::readFrom(QLocalSocket* socket)
{
    // Handles several frames arriving in one burst.
    while (socket->bytesAvailable() >= 4) {
        char header[4];
        // Peeked, not read, so the header stays in place until the whole frame has arrived.
        socket->peek(header, 4);
        const quint32 length = qFromBigEndian<quint32>(header);
        // An oversized length drops the connection instead of buffering it.
        if (length > MaxText) {
            socket->abort();
            return;
        }
        if (socket->bytesAvailable() < 4 + qint64(length))
            return;
        socket->skip(4);
        received_ = socket->read(length);
        // The confirmation byte that sendText waits for.
        socket->putChar(1);
        socket->flush();
        if (OnData) {
            const QByteArray text = received_;
            // The text is captured by value and OnData runs later from the event loop, outside
            // readyRead.
            QMetaObject::invokeMethod(this, [this, text] { if (OnData) OnData(*this, text); }, Qt::QueuedConnection);
        }
    }
}

bool TAppCopyData::SendToParent(const QByteArray& text)
{
    // On failure target_ stays empty, so the lookup is tried again on the next send.
    if (target_.isEmpty()) {
        const ProcessEntry own = GetProcessEntry(::getpid());
        if (own.parentProcessId <= 0)
            return false;
        target_ = exchangePath(own.parentProcessId);
    }
    return sendText(target_, text);
}

} // namespace vamo::ipc
