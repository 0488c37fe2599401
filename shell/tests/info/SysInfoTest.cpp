/*
 * Tests the system-information helpers: byte-size and colour-depth texts, parsers of meminfo,
 * cpuinfo and os-release text, reading file version blocks, disk space, computer and
 * terminal-client names, and DNS lookups. The parsers take text as arguments, so their tests use
 * fixed input, while the disk, name and DNS tests run against the live machine.
 */
#include "framework/core/FileVersion.h"
#include "shell/info/SysInfo.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

using namespace vamo::shell::info;

namespace {

// Units step by 1024 and the pattern "0.##" writes a decimal comma; 1048575 is 1023.999 KByte,
// which rounds to "1024 KByte" because the unit is chosen before rounding.
TEST(SysInfo, FormatByteSize)
{
    const struct {
        double value;
        const char* expected;
    } cases[] = {{0, "0 Byte"},          {1023, "1023 Byte"},         {1024, "1 KByte"},
                 {1536, "1,5 KByte"},    {1048575, "1024 KByte"},     {1048576, "1 MByte"},
                 {1572864, "1,5 MByte"}, {1073741824.0 * 3.25, "3,25 GByte"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatByteSize(QStringLiteral("Byte"), QStringLiteral("0.##"), c.value), QLatin1String(c.expected))
            << c.value;
}

// 8, 16, 24 and 32 bits have fixed names; any other depth n reads "n Bit 2^n Farben", so 20 gives
// 1048576.
TEST(SysInfo, ColourDepths)
{
    const struct {
        int bits;
        const char* text;
    } cases[] = {{8, "256 Farben"},         {16, "High Color (16Bit)"}, {24, "True Color (24Bit)"},
                 {32, "True Color (32Bit)"}, {20, "20 Bit 1048576 Farben"}, {1, "1 Bit 2 Farben"}};
    for (const auto& c : cases)
        EXPECT_EQ(colorDepthText(c.bits), QLatin1String(c.text)) << c.bits;
}

// Sizes in kB are multiplied by 1024; the load uses MemAvailable, not MemFree: 262144 of 1048576
// kB free gives 100 − 25 = 75.
TEST(SysInfo, ProcSources)
{
    const MemoryStatus m = parseMemInfo("MemTotal:        1048576 kB\nMemFree:          100 kB\n"
                                        "MemAvailable:     262144 kB\nSwapTotal:       2048 kB\nSwapFree: 1024 kB\n");
    EXPECT_EQ(m.totalPhys, 1073741824ull);
    EXPECT_EQ(m.availPhys, 268435456ull);
    EXPECT_EQ(m.memoryLoad, 75);
    EXPECT_EQ(m.totalPageFile, 2097152ull);
    EXPECT_EQ(m.availPageFile, 1048576ull);

    // count is one per "processor" block; name, vendor and identifier come from the first block,
    // and its 1999.6 MHz rounds to 2000.
    const TCpu_Info c = parseCpuInfo("processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 85\n"
                                     "model name\t: Intel(R) Xeon(R) CPU @ 2.00GHz\nstepping\t: 7\ncpu MHz\t\t: 1999.6\n\n"
                                     "processor\t: 1\nvendor_id\t: Other\ncpu MHz\t\t: 800.0\n");
    EXPECT_EQ(c.count, 2);
    EXPECT_EQ(c.name, "Intel(R) Xeon(R) CPU @ 2.00GHz");
    EXPECT_EQ(c.vendor, "GenuineIntel");
    EXPECT_EQ(c.identifier, "Family 6 Model 85 Stepping 7");
    EXPECT_EQ(c.level, 6);
    EXPECT_EQ(c.mhz, 2000);

    // The name comes from PRETTY_NAME; major and minor come from the release "6.1.0-18-amd64",
    // whose third field gives build 0, and the version string becomes servicePack.
    const TWinVersion_Info v = parseOsVersion("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
                                              "6.1.0-18-amd64", "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1");
    EXPECT_EQ(v.name, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(v.major, 6);
    EXPECT_EQ(v.minor, 1);
    EXPECT_EQ(v.build, 0);
    EXPECT_EQ(v.servicePack, "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1");
    // With no input at all, the name is "-".
    EXPECT_EQ(parseOsVersion({}, {}, {}).name, "-");
}

TEST(SysInfo, FileVersionData)
{
    vamo::test::TempDir dir;
    vamo::TFile_info info;
    // A missing file gives size -1, an empty name and an invalid date.
    vamo::GetFileVersionData(dir.file(QStringLiteral("fehlt")), info);
    EXPECT_EQ(info.fileSize, -1);
    EXPECT_TRUE(info.fileName.isEmpty());
    EXPECT_FALSE(info.fileDate.isValid());

    const QString plain = dir.write(QStringLiteral("plain"), QByteArray(300, 'a'));
    // The same info is reused; a plain file sets name, size and date and clears the version.
    vamo::GetFileVersionData(plain, info);
    EXPECT_EQ(info.fileName, plain);
    EXPECT_EQ(info.fileSize, 300);
    EXPECT_TRUE(info.fileDate.isValid());
    EXPECT_TRUE(info.fileVersion.isEmpty());

    // The version block is surrounded by zero bytes, so it is found inside the file rather than at
    // its start.
    const QString marked = dir.write(QStringLiteral("prog"), QByteArray(50, '\0')
                                         + vamo::VersionBlock(QStringLiteral("040704E4"),
                                                        {{QStringLiteral("FileVersion"), QStringLiteral("3.1.0")},
                                                         {QStringLiteral("CompanyName"), QStringLiteral("BRQ Müller")}})
                                         + QByteArray(50, '\0'));
    vamo::GetFileVersionData(marked, info);
    EXPECT_EQ(info.fileVersion, "3.1.0");
    EXPECT_EQ(info.companyName, "BRQ Müller");
    // Keys absent from the block stay empty.
    EXPECT_TRUE(info.productName.isEmpty());
}

TEST(SysInfo, DiskSpaceAndNames)
{
    vamo::test::TempDir dir;
    qint64 total = 0;
    qint64 free = 0;
    EXPECT_TRUE(GetDiskSpace(dir.path(), total, free));
    EXPECT_GT(total, 0);
    EXPECT_GE(free, 0);
    // A path that does not exist fails and sets both sizes to -1.
    EXPECT_FALSE(GetDiskSpace(dir.file(QStringLiteral("gibt/es/nicht")), total, free));
    EXPECT_EQ(total, -1);
    EXPECT_EQ(free, -1);

    EXPECT_FALSE(GetComputerNameStr().isEmpty());
    const QByteArray old = qgetenv("SSH_CONNECTION");
    // The terminal client is the first field of SSH_CONNECTION; the old value is restored
    // afterwards so other tests see the environment unchanged.
    qputenv("SSH_CONNECTION", "10.1.2.3 50022 10.1.2.4 22");
    EXPECT_EQ(GetTerminalClientName(), "10.1.2.3");
    qunsetenv("SSH_CONNECTION");
    EXPECT_TRUE(GetTerminalClientName().isEmpty());
    if (!old.isEmpty())
        qputenv("SSH_CONNECTION", old);
}

TEST(SysInfo, DnsLookups)
{
    const DnsAnswer local = DnsLookup(QStringLiteral("localhost"));
    ASSERT_TRUE(local.ok);
    EXPECT_FALSE(local.officialName.isEmpty());
    EXPECT_EQ(local.firstAddress, "127.0.0.1");
    EXPECT_TRUE(ReverseDnsLookup(QStringLiteral("127.0.0.1")).ok);

    // An unresolvable name under the reserved ".invalid" domain and an empty name both fail with
    // the same error text.
    for (const char* bad : {"gibt-es-nicht.invalid", ""}) {
        const DnsAnswer none = DnsLookup(QString::fromLatin1(bad));
        EXPECT_FALSE(none.ok) << bad;
        EXPECT_EQ(none.error, "Keine DNS-Server-Anwort") << bad;
    }
    EXPECT_FALSE(ReverseDnsLookup(QStringLiteral("keine.adresse")).ok);
}

} // namespace
