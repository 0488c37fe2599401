#include "framework/db/PrivateServer.h"

#include "framework/core/Paths.h"
#include "framework/db/TsService.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

namespace vamo::db::detail {
std::vector<StartedServer>& startedServers()
{
    static std::vector<StartedServer> list;
    return list;
}

namespace {
// Gone, or ended and waiting to be reaped.
bool ended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}
} // namespace

void terminateProcess(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), SIGTERM) != 0)
        return;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (ended(pid))
            return;
        QThread::msleep(20);
    }
    ::kill(pid_t(pid), SIGKILL);
}
} // namespace vamo::db::detail

namespace {

std::vector<vamo::db::detail::StartedServer>& started()
{
    return vamo::db::detail::startedServers();
}

bool portAnswers(const QString& port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port.toUInt()));
    const bool ok = socket.waitForConnected(200);
    socket.abort();
    return ok;
}

} // namespace

namespace vamo::db {

std::optional<QString> PrivateServerExecutable(const QString& programDir)
{
    auto exe = vamo::paths::findNoCase(programDir, QStringLiteral("Firebird/bin/firebird"));
    if (exe && QFileInfo(*exe).isExecutable())
        return exe;
    return std::nullopt;
}

bool PrivateServerBindsLocally(const QString& serverRoot)
{
    auto conf = vamo::paths::findNoCase(serverRoot, QStringLiteral("firebird.conf"));
    if (!conf)
        return false;
    QFile f(*conf);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QRegularExpression line(QStringLiteral("^\\s*RemoteBindAddress\\s*=\\s*(\\S*)\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString value;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const auto m = line.match(QString::fromLatin1(raw));
        if (m.hasMatch())
            value = m.captured(1);
    }
    return value == QLatin1String("127.0.0.1") || value.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

int StartedServerCount()
{
    return int(started().size());
}

} // namespace vamo::db

bool StartDatabaseServer(const QString& programDir, const QString& port)
{
    const auto exe = vamo::db::PrivateServerExecutable(programDir);
    if (!exe || port.toUInt() == 0)
        return false;
    // The instance folder is the server's own folder (bin's parent); it must keep the listener on 127.0.0.1.
    const QString root = QFileInfo(QFileInfo(*exe).absolutePath()).absolutePath();
    if (!vamo::db::PrivateServerBindsLocally(root)) {
        qWarning("The private Firebird server in %s is not bound to 127.0.0.1 (RemoteBindAddress); not started.",
                 qPrintable(root));
        return false;
    }
    QProcess process;
    process.setProgram(*exe);
    process.setArguments({QStringLiteral("-e"), root, QStringLiteral("-p"), port});
    process.setWorkingDirectory(QFileInfo(*exe).absolutePath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), root);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    // Detached: a server that other programs still use outlives this one.
    if (!process.startDetached(&pid) || pid <= 0)
        return false;
    started().push_back({pid, port});
    // Wait until it answers (it may need a moment to open its security database).
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (portAnswers(port))
            return true;
        if (::kill(pid_t(pid), 0) != 0)
            break;
        QThread::msleep(50);
    }
    return portAnswers(port);
}

bool StartDatabaseServer()
{
    return StartDatabaseServer(vamo::paths::executableDir(), QStringLiteral("23050"));
}

