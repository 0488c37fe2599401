/*
 * Implements the system-fact routines declared in SysInfo.h for Linux. The parse functions turn
 * the text of /proc/meminfo, /proc/cpuinfo and os-release into structures and can be fed any text.
 * The matching Get functions read the files and fill their out-parameters, falling back to other
 * sources where a value is missing. Name resolution uses the reentrant resolver calls with a local
 * buffer and copies each host entry into a DnsAnswer. GetWindowsVersionName also calls
 * GetTerminalClientName to mark an SSH session with flag 4.
 */
#include "shell/info/SysInfo.h"

#include "framework/data/FieldValues.h"

#include <QFile>
#include <QGuiApplication>
#include <QUrl>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <cmath>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>

namespace vamo::shell::info {

QString colorDepthText(int bits)
{
    switch (bits) {
    case 8:
        return QStringLiteral("256 Farben");
    case 16:
        return QStringLiteral("High Color (16Bit)");
    case 24:
        return QStringLiteral("True Color (24Bit)");
    case 32:
        return QStringLiteral("True Color (32Bit)");
    default:
        // Other depths are spelled out, for example 15 gives "15 Bit 32768 Farben".
        return QStringLiteral("%1 Bit %2 Farben").arg(bits).arg(qulonglong(std::pow(2.0, bits)), 0, 10);
    }
}

void GetDisplayInfo(TScreen_Info& info)
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        ? QGuiApplication::primaryScreen()
        : nullptr;
    if (!screen)
        return;
    const QSize size = screen->size();
    info.resolution = QStringLiteral("%1 x %2 Pixel").arg(size.width()).arg(size.height());
    info.colors = colorDepthText(screen->depth());
}

bool GetDiskSpace(const QString& path, qint64& total, qint64& free)
{
    total = free = -1;
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    total = qint64(st.f_blocks) * qint64(st.f_frsize);
    // f_bavail counts the blocks available to an unprivileged caller. Both counts are multiplied
    // by the fragment size f_frsize to give bytes.
    free = qint64(st.f_bavail) * qint64(st.f_frsize);
    return true;
}

QString FormatByteSize(const QString& unit, const QString& format, double value)
{
    if (value < 1024)
        return QString::number(qint64(value)) + u' ' + unit;
    if (value < 1048576.0)
        return vamo::data::formatFloat(format, value / 1024) + QStringLiteral(" K") + unit;
    if (value < 1073741824.0)
        return vamo::data::formatFloat(format, value / 1048576.0) + QStringLiteral(" M") + unit;
    return vamo::data::formatFloat(format, value / 1073741824.0) + QStringLiteral(" G") + unit;
}

namespace {

// "Name: value" lines (cpuinfo, meminfo), the value trimmed.
QList<std::pair<QByteArray, QByteArray>> colonLines(const QByteArray& text)
{
    QList<std::pair<QByteArray, QByteArray>> out;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // colon > 0 skips lines without a colon and lines that start with one. Trimming the name
        // matters because cpuinfo pads names with tabs before the colon.
        if (colon > 0)
            out.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return out;
}

QByteArray readProc(const char* path)
{
    QFile f(QString::fromLatin1(path));
    // An unreadable file gives empty text, so the parsers find no lines and keep their defaults.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

MemoryStatus parseMemInfo(const QByteArray& text)
{
    MemoryStatus m;
    for (const auto& [name, value] : colonLines(text)) {
        // meminfo values are in kB. The first token is multiplied by 1024, so "MemTotal: 16384 kB"
        // gives 16777216 bytes.
        const quint64 bytes = value.split(' ').value(0).toULongLong() * 1024;
        if (name == "MemTotal")
            m.totalPhys = bytes;
        else if (name == "MemAvailable")
            m.availPhys = bytes;
        else if (name == "SwapTotal")
            m.totalPageFile = bytes;
        else if (name == "SwapFree")
            m.availPageFile = bytes;
        else if (name == "CommitLimit")
            m.totalVirtual = bytes;
    }
    if (m.totalPhys > 0)
        m.memoryLoad = int((m.totalPhys - qMin(m.availPhys, m.totalPhys)) * 100 / m.totalPhys);
    m.availVirtual = m.availPhys + m.availPageFile;
    return m;
}

void GetMemoryStatus(MemoryStatus& status) { status = parseMemInfo(readProc("/proc/meminfo")); }

TCpu_Info parseCpuInfo(const QByteArray& text)
{
    TCpu_Info c;
    QByteArray family, model, stepping;
    for (const auto& [name, value] : colonLines(text)) {
        if (name == "processor") {
            ++c.count;
            continue;
        }
        // Lines before the second "processor" line, where the count is still 0 or 1, are recorded.
        // Every later line is only counted.
        if (c.count > 1)
            continue; // the first processor's lines describe them all
        if (name == "model name")
            c.name = QString::fromUtf8(value);
        else if (name == "vendor_id")
            c.vendor = QString::fromUtf8(value);
        else if (name == "cpu family")
            family = value;
        else if (name == "model")
            model = value;
        else if (name == "stepping")
            stepping = value;
        else if (name == "cpu MHz")
            c.mhz = int(std::lround(value.toDouble()));
    }
    c.level = family.toInt();
    if (!family.isEmpty())
        c.identifier = QStringLiteral("Family %1 Model %2 Stepping %3")
                           .arg(QString::fromLatin1(family), QString::fromLatin1(model), QString::fromLatin1(stepping));
    return c;
}

void GetCpuInfo(TCpu_Info& info)
{
    info = parseCpuInfo(readProc("/proc/cpuinfo"));
    if (info.count == 0)
        info.count = QThread::idealThreadCount();
    if (info.mhz == 0) {
        // Without a "cpu MHz" line: the highest clock of the first processor (kHz).
        const QByteArray khz = readProc("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq").trimmed();
        // Example: "3600000" kHz gives 3600 MHz. A missing file leaves 0.
        info.mhz = int(khz.toLongLong() / 1000);
    }
}

TWinVersion_Info parseOsVersion(const QByteArray& osRelease, const QString& release, const QString& version)
{
    TWinVersion_Info v;
    for (const QByteArray& line : osRelease.split('\n')) {
        // When the text holds more than one PRETTY_NAME line, the last one wins. Surrounding
        // quotes are stripped only when both ends match.
        if (line.startsWith("PRETTY_NAME=")) {
            QByteArray value = line.mid(12).trimmed();
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            v.name = QString::fromUtf8(value);
        }
    }
    // "6.1.0-18-amd64": major, minor and the patch level as build.
    const QStringList parts = release.section(u'-', 0, 0).split(u'.');
    v.major = parts.value(0).toInt();
    v.minor = parts.value(1).toInt();
    v.build = parts.value(2).toInt();
    v.servicePack = version;
    return v;
}

void GetWindowsVersionName(TWinVersion_Info& info)
{
    utsname u{};
    // If uname fails, info is left untouched, including its name and flags.
    if (::uname(&u) != 0)
        return;
    QByteArray osRelease = readProc("/etc/os-release");
    if (osRelease.isEmpty())
        osRelease = readProc("/usr/lib/os-release");
    info = parseOsVersion(osRelease, QString::fromUtf8(u.release), QString::fromUtf8(u.version));
    // "-" is the default name, so it still being there means no PRETTY_NAME was found, and the
    // kernel's system name is used instead.
    if (info.name == QLatin1String("-"))
        info.name = QString::fromUtf8(u.sysname);
    // Any architecture text containing "64", such as "x86_64" or "arm64", counts as 64 bit.
    info.is64Bit = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
    if (!GetTerminalClientName().isEmpty())
        info.flags |= 4;
}

QString GetComputerNameStr() { return QSysInfo::machineHostName(); }

QString GetTerminalClientName()
{
    // SSH_CONNECTION holds the client address, client port, server address and server port. The
    // first non-empty field is the client address.
    return qEnvironmentVariable("SSH_CONNECTION").section(u' ', 0, 0, QString::SectionSkipEmpty);
}

namespace {

DnsAnswer fromHostEntry(const hostent* h)
{
    DnsAnswer a;
    a.officialName = QString::fromLocal8Bit(h->h_name);
    for (char** alias = h->h_aliases; alias && *alias; ++alias)
        a.aliases << QString::fromLocal8Bit(*alias);
    // Addresses are converted as IPv4. The first goes into firstAddress and every further one into
    // addresses.
    for (char** addr = h->h_addr_list; addr && *addr; ++addr) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, *addr, text, sizeof text);
        if (a.firstAddress.isEmpty())
            a.firstAddress = QString::fromLatin1(text);
        else
            a.addresses << QString::fromLatin1(text);
    }
    a.ok = true;
    return a;
}

DnsAnswer noAnswer()
{
    DnsAnswer a;
    a.error = QStringLiteral("Keine DNS-Server-Anwort");
    return a;
}

} // namespace

DnsAnswer DnsLookup(const QString& hostName)
{
    // toAce converts an internationalised name to its ASCII form for the resolver. A name it
    // cannot convert gives the no-answer result.
    const QByteArray name = QUrl::toAce(hostName);
    if (name.isEmpty())
        return noAnswer();
    hostent entry{};
    hostent* result = nullptr;
    int err = 0;
    // The resolver stores the entry's strings inside this buffer, so fromHostEntry must copy them
    // into QStrings before the buffer goes out of scope.
    QByteArray buffer(16384, '\0');
    // Failure shows either as a non-zero return or as a null result pointer, and both give the
    // no-answer result.
    if (::gethostbyname_r(name.constData(), &entry, buffer.data(), size_t(buffer.size()), &result, &err) != 0 || !result)
        return noAnswer();
    return fromHostEntry(result);
}

DnsAnswer ReverseDnsLookup(const QString& address)
{
    in_addr addr{};
    // Only IPv4 text in dotted form is accepted; any other text gives the no-answer result.
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &addr) != 1)
        return noAnswer();
    hostent entry{};
    hostent* result = nullptr;
    int err = 0;
    QByteArray buffer(16384, '\0');
    if (::gethostbyaddr_r(&addr, sizeof addr, AF_INET, &entry, buffer.data(), size_t(buffer.size()), &result, &err) != 0
        || !result)
        return noAnswer();
    return fromHostEntry(result);
}

} // namespace vamo::shell::info
