/*
 * Checks the parts of the inter-process text exchange: the window name built from a process id,
 * the parent and executable found for a process id, the per-user exchange folder's permissions,
 * and a round trip through a listening TAppCopyData. Every send runs on a worker thread while the
 * test thread pumps events, because the sender blocks until the receiver confirms, and the
 * receiver only handles its socket from this thread's event loop.
 */
#include "framework/ipc/AppCopyData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace vamo::ipc;

namespace {

TEST(AppCopyData, WindowNameIsTheProcessIdInEightHexDigits)
{
    // The pid is zero-padded to eight upper-case hex digits after the prefix: 1234 is 0x4D2,
    // giving 000004D2, and 0xFFFFFFFF fills the full width.
    const struct {
        qint64 pid;
        const char* name;
    } cases[] = {{1234, "AppCopyData000004D2"}, {0, "AppCopyData00000000"}, {0xABCDEF, "AppCopyData00ABCDEF"},
                 {0xFFFFFFFF, "AppCopyDataFFFFFFFF"}};
    for (const auto& c : cases)
        EXPECT_EQ(AppCopyDataWindowName(c.pid), QLatin1String(c.name)) << c.pid;
}

TEST(AppCopyData, ProcessEntryFromProc)
{
    const ProcessEntry own = GetProcessEntry(::getpid());
    EXPECT_EQ(own.parentProcessId, ::getppid());
    EXPECT_EQ(own.exeName, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    // Zero, a negative id and an id far above the running processes all yield an empty entry, with
    // parent 0 and no exe name.
    for (qint64 pid : {qint64(0), qint64(-5), qint64(0x7FFFFFF0)}) {
        const ProcessEntry none = GetProcessEntry(pid);
        EXPECT_EQ(none.parentProcessId, 0) << pid;
        EXPECT_TRUE(none.exeName.isEmpty()) << pid;
    }
}

TEST(AppCopyData, ExchangeFolderIsPrivate)
{
    const QString folder = exchangeFolder();
    ASSERT_FALSE(folder.isEmpty());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    // Only the permission bits are compared: 0700 means only the owner may read, write and enter
    // the folder. lstat reports a symlink at that path as the link itself.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
}

// Sends from a thread of its own (the sender blocks until the receiver, on this thread, confirms).
bool sendFromThread(const QString& path, const QByteArray& text)
{
    bool ok = false;
    std::unique_ptr<QThread> thread(QThread::create([&] { ok = sendText(path, text); }));
    thread->start();
    // Polls with a 10 ms cap per round so the receiver's socket events are handled here while the
    // sender blocks; wait() then joins the finished thread.
    while (!thread->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    thread->wait();
    return ok;
}

TEST(AppCopyData, TextsArriveWhole)
{
    TAppCopyData receiver(QStringLiteral("AppCopyDataTest%1").arg(::getpid()));
    ASSERT_TRUE(receiver.listening());
    const QString path = exchangeFolder() + u'/' + receiver.windowName();
    QList<QByteArray> seen;
    receiver.OnData = [&](TAppCopyData&, const QByteArray& text) { seen.append(text); };

    const QByteArray big(MaxText, 'x');
    // Three payloads: text with a non-ASCII byte, the empty text, and exactly MaxText bytes. Each
    // must arrive byte for byte before the next one is sent.
    for (const QByteArray& text : {QByteArray("Start=Backup\r\nDBPassword=g\xe4heim\r\n"), QByteArray(), big}) {
        EXPECT_TRUE(sendFromThread(path, text)) << text.size();
        EXPECT_EQ(receiver.receivedText(), text);
    }
    // One more event round lets any queued OnData calls run before the three calls are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 3);

    // Longer than allowed: refused by the sender, and a frame announcing it is cut off by the receiver.
    EXPECT_FALSE(sendFromThread(path, QByteArray(MaxText + 1, 'y')));
    // Bypasses sendText: a raw socket writes only a big-endian length of MaxText + 1. The receiver
    // must drop the connection rather than wait for the body, so waitForDisconnected ends with the
    // socket unconnected.
    std::unique_ptr<QThread> raw(QThread::create([&] {
        QLocalSocket socket;
        socket.connectToServer(path);
        ASSERT_TRUE(socket.waitForConnected(2000));
        char header[4];
        qToBigEndian(quint32(MaxText + 1), header);
        socket.write(header, 4);
        socket.waitForBytesWritten(2000);
        socket.waitForDisconnected(2000);
        EXPECT_EQ(socket.state(), QLocalSocket::UnconnectedState);
    }));
    raw->start();
    while (!raw->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    raw->wait();
    // The refused frame leaves the last accepted text in place.
    EXPECT_EQ(receiver.receivedText(), big);

    // A path with no server behind it makes sendText fail.
    EXPECT_FALSE(sendFromThread(exchangeFolder() + QStringLiteral("/AppCopyDataNiemand"), "x"));
}

} // namespace
