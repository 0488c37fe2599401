#include "framework/db/PrivateServer.h"

#include "framework/core/Paths.h"
#include "framework/db/TsService.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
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

QString PrivateServerConf(const QString& installedConf, const QString& port)
{
    // The listener settings of the installed file are dropped: a port given on the command line would make the
    // server ignore RemoteBindAddress and listen on every interface, so the port goes into the file as well.
    static const QRegularExpression listener(
        QStringLiteral("^\\s*(RemoteBindAddress|RemoteServicePort|RemoteServiceName)\\s*="),
        QRegularExpression::CaseInsensitiveOption);
    QString text;
    for (const QString& line : installedConf.split(u'\n')) {
        if (!listener.match(line).hasMatch())
            text += line + u'\n';
    }
    while (text.endsWith(QLatin1String("\n\n")))
        text.chop(1);
    if (text == QLatin1String("\n"))
        text.clear();
    // Readers remove the rows deleted before them themselves, as the embedded engine does (fillEmbeddedConfig),
    // unless the installed file says otherwise.
    static const QRegularExpression gcPolicy(QStringLiteral("^\\s*GCPolicy\\s*="),
                                             QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    if (!gcPolicy.match(text).hasMatch())
        text += QStringLiteral("GCPolicy = cooperative\n");
    return text + QStringLiteral("RemoteBindAddress = 127.0.0.1\nRemoteServicePort = %1\n").arg(port);
}

std::optional<QString> PrepareServerInstance(const QString& serverRoot, const QString& port)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty() || !QDir().mkpath(base))
        base = QDir::tempPath();
    QTemporaryDir dir(base + QStringLiteral("/vamo-firebird-%1-XXXXXX").arg(port));
    if (!dir.isValid())
        return std::nullopt;
    const QString instance = dir.path();
    QString installedConf;
    const QDir root(serverRoot);
    for (const QFileInfo& entry : root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QString name = entry.fileName();
        const QString target = instance + u'/' + name;
        bool ok = true;
        if (name.compare(QLatin1String("firebird.conf"), Qt::CaseInsensitive) == 0) {
            QFile f(entry.filePath());
            if (f.open(QIODevice::ReadOnly))
                installedConf = QString::fromLocal8Bit(f.readAll());
            continue;
        }
        if (name.compare(QLatin1String("intl"), Qt::CaseInsensitive) == 0 && entry.isDir()) {
            // The character sets are looked up beside their configuration's real place: copy, do not link.
            ok = QDir().mkpath(target);
            for (const QFileInfo& file : QDir(entry.filePath()).entryInfoList(QDir::Files))
                ok = ok && QFile::copy(file.filePath(), target + u'/' + file.fileName());
        } else {
            ok = QFile::link(entry.absoluteFilePath(), target);
        }
        if (!ok)
            return std::nullopt;
    }
    QFile conf(instance + QStringLiteral("/firebird.conf"));
    if (!conf.open(QIODevice::WriteOnly) || conf.write(PrivateServerConf(installedConf, port).toLocal8Bit()) < 0)
        return std::nullopt;
    conf.close();
    dir.setAutoRemove(false);
    return instance;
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
    // The server runs in an instance folder of its own whose configuration keeps the listener on 127.0.0.1.
    const QString root = QFileInfo(QFileInfo(*exe).absolutePath()).absolutePath();
    const auto instance = vamo::db::PrepareServerInstance(root, port);
    if (!instance) {
        qWarning("No instance folder for the private Firebird server in %s; not started.", qPrintable(root));
        return false;
    }
    QProcess process;
    process.setProgram(*exe);
    process.setArguments({QStringLiteral("-e"), *instance});
    process.setWorkingDirectory(QFileInfo(*exe).absolutePath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), *instance);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    // Detached: a server that other programs still use outlives this one.
    if (!process.startDetached(&pid) || pid <= 0) {
        QDir(*instance).removeRecursively();
        return false;
    }
    started().push_back({pid, port, *instance});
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

