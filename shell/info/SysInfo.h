#pragma once
// Facts about the computer the program runs on, from the sources Linux offers: /proc, the screen, statvfs,
// os-release and uname, the host name, the SSH connection of a remote session and the resolver. The routines never
// raise errors: what cannot be found stays at its default.
#include <QString>
#include <QStringList>

namespace vamo::shell::info {

struct TScreen_Info {
    QString colors = QStringLiteral("???");
    QString resolution = QStringLiteral("???");
};

struct TCpu_Info {
    QString name;
    QString vendor;
    QString identifier; // "Family f Model m Stepping s"
    int level = 0;      // the processor family
    int count = 0;
    int mhz = 0;        // the clock the system reports (not measured)
};

struct MemoryStatus {
    int memoryLoad = 0; // percent in use
    quint64 totalPhys = 0;
    quint64 availPhys = 0;
    quint64 totalPageFile = 0; // swap
    quint64 availPageFile = 0;
    quint64 totalVirtual = 0;
    quint64 availVirtual = 0;
};

// The operating system: Linux has no editions, so the name is the distribution's PRETTY_NAME and the numbers come
// from the kernel release; the service-pack text is the kernel's version text.
struct TWinVersion_Info {
    QString name = QStringLiteral("-");
    bool is64Bit = false;
    int major = 0;
    int minor = 0;
    int build = 0;
    QString servicePack;
    int flags = 0; // 4: a remote (terminal) session
};

struct DnsAnswer {
    bool ok = false;
    QString officialName;
    QString firstAddress;
    QStringList addresses; // the further addresses
    QStringList aliases;
    QString error;
};

// "n Bit 2^n Farben" and the named depths 8, 16, 24, 32.
QString colorDepthText(int bitsPerPixel);
// From the primary screen; "???" without one.
void GetDisplayInfo(TScreen_Info& info);

// Total and free bytes (for the caller) of the file system holding `path`; both -1 and false when unknown.
bool GetDiskSpace(const QString& path, qint64& total, qint64& free);

// The value with its unit word: below 1024 as integer, then K, M and G with the float picture `format`.
QString FormatByteSize(const QString& unit, const QString& format, double value);

// Parses the text of /proc/meminfo.
MemoryStatus parseMemInfo(const QByteArray& text);
void GetMemoryStatus(MemoryStatus& status);

// Parses the text of /proc/cpuinfo (the first processor's lines, the count of "processor" lines).
TCpu_Info parseCpuInfo(const QByteArray& text);
void GetCpuInfo(TCpu_Info& info);

// From the text of os-release and the kernel's release and version.
TWinVersion_Info parseOsVersion(const QByteArray& osRelease, const QString& release, const QString& version);
void GetWindowsVersionName(TWinVersion_Info& info);

QString GetComputerNameStr();
// The client of a remote session: the address of SSH_CONNECTION, empty without one.
QString GetTerminalClientName();

DnsAnswer DnsLookup(const QString& hostName);
DnsAnswer ReverseDnsLookup(const QString& address);

} // namespace vamo::shell::info
