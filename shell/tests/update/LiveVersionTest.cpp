#include "shell/update/LiveVersion.h"
#include "shell/update/UpdateSettings.h"

#include "tests/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vamo::update;

namespace {

struct VersionCase {
    const char* a;
    const char* b;
    int expected;
};

TEST(LiveUpdateVersion, CompareVersionTakesFourPartsInOrder)
{
    const VersionCase cases[] = {
        {"1.2.10.0", "1.2.9.5", 1}, {"1.2.9.5", "1.2.10.0", -1}, {"1.3", "1.3.0.0", 0},  {"3.1.0.5", "3.1.0.5", 0},
        {"2", "1.99.99.99", 1},     {"", "0.0.0.0", 0},          {"", "0.0.0.1", -1},    {"1.2.3.4.9", "1.2.3.4", 0},
        {"1.x.2", "1.0.2", 0},      {"10.0", "9.0", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareVersion(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected) << c.a << " vs " << c.b;
}

struct DueCase {
    const char* name;
    QStringList file;
    const char* liveTage;
    QDate today;
    bool due;
};

TEST(LiveUpdateVersion, CheckIsDueAfterTheDaysOfLiveTage)
{
    const QStringList checked10 = {QStringLiteral("LiveDatum=10.03.2026 14:30:00"), QStringLiteral("PROGVERSION=3.2")};
    const DueCase cases[] = {
        {"NoFileChecksAtOnce", {}, "7", QDate(2026, 1, 1), true},
        {"NoDateChecksAtOnce", {QStringLiteral("PROGVERSION=3.2")}, "7", QDate(2026, 1, 1), true},
        {"BeforeTheDays", checked10, "7", QDate(2026, 3, 16), false},
        {"OnTheDay", checked10, "7", QDate(2026, 3, 17), true},
        {"ZeroDaysEveryRun", checked10, "0", QDate(2026, 3, 10), true},
        {"NotANumberIsSeven", checked10, "x", QDate(2026, 3, 16), false},
        {"NotANumberIsSevenDue", checked10, "x", QDate(2026, 3, 17), true},
        {"MissingIsSeven", checked10, "", QDate(2026, 3, 17), true},
        {"FourteenDays", checked10, "14", QDate(2026, 3, 23), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkDue(c.file, QString::fromLatin1(c.liveTage), c.today), c.due) << c.name;
}

TEST(LiveUpdateVersion, VersionFileGetsTheCheckTimeFirstAndDropsAnOldOne)
{
    const QStringList lines = versionFileAfterCheck(
        QStringLiteral("PROGVERSION=3.2.0.0\r\nLiveDatum=01.01.2020 00:00:00\r\nLink=www.example.org\r\n"),
        QDateTime(QDate(2026, 3, 10), QTime(14, 30, 5)));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("LiveDatum=10.03.2026 14:30:05"), QStringLiteral("PROGVERSION=3.2.0.0"),
                                  QStringLiteral("Link=www.example.org")}));
}

TEST(LiveUpdateVersion, DesktopTextOnlyForANewerVersion)
{
    // KurzText is masked: 0xFF 0xFF stands for a line break.
    const QStringList file = {QStringLiteral("LiveDatum=10.03.2026 14:30:00"), QStringLiteral("PROGVERSION=3.2.0.0"),
                              QStringLiteral("Link=Neu: www.example.org"),
                              QStringLiteral("KurzText=Version 3.2\u00ff\u00ffjetzt da")};
    EXPECT_EQ(desktopText(file, QStringLiteral("3.1.9.9")),
              (DesktopText{QStringLiteral("Neu: www.example.org"), QStringLiteral("Version 3.2\r\njetzt da")}));
    EXPECT_EQ(desktopText(file, QStringLiteral("3.2")), DesktopText{});
    EXPECT_EQ(desktopText(file, QStringLiteral("3.3")), DesktopText{});
    EXPECT_EQ(desktopText({QStringLiteral("Link=x")}, QStringLiteral("0")), DesktopText{});
}

TEST(LiveUpdateVersion, VersionInfoSectionEndsAtTheNextSection)
{
    const QStringList file = {QStringLiteral("PROGVERSION=3"), QStringLiteral("[VersionInfo.html]"),
                              QStringLiteral("<html><body>"), QStringLiteral("Neu</body></html>"),
                              QStringLiteral("[Sonst]"), QStringLiteral("x")};
    EXPECT_EQ(versionInfoSection(file), (QStringList{QStringLiteral("<html><body>"), QStringLiteral("Neu</body></html>")}));
    EXPECT_TRUE(versionInfoSection({QStringLiteral("PROGVERSION=3")}).isEmpty());
}

TEST(LiveUpdateVersion, LinksOpenOnlyAsWebAddresses)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Neue Version: http://www.example.org/neu", "http://www.example.org/neu"},
        {"Hier: HTTP://example.org", "http://example.org"},
        {"https://example.org/a?b=1", "https://example.org/a?b=1"},
        {"Siehe www.example.org/x", "http://www.example.org/x"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"Siehe /usr/bin/xterm", ""},
        {"", ""},
        {"http://", ""},
    };
    for (const auto& [text, url] : cases) {
        const auto target = linkTarget(QString::fromLatin1(text));
        EXPECT_EQ(target ? target->toString() : QString(), QString::fromLatin1(url)) << text;
    }
}

TEST(LiveUpdateSettings, ReadOnlyFromTheShippedFolder)
{
    vamo::test::TempDir dir;
    QDir().mkpath(dir.file(QStringLiteral("Design")));
    EXPECT_FALSE(readUpdateSettings(dir.path(), QStringLiteral("VAMO")).hasHost());
    dir.write(QStringLiteral("Design/VAMO_Update.txt"),
              "Host=update.example.org\r\nAltHost=alt.example.org:8443\r\nProdukt=VA\r\nCode=XYK1&7\r\nProgNr=12\r\n"
              "CAFile=ca.pem\r\n");
    dir.write(QStringLiteral("Design/vamo_update.pub"), "key");
    const UpdateSettings s = readUpdateSettings(dir.path(), QStringLiteral("VAMO"));
    EXPECT_EQ(s.scheme, QStringLiteral("https"));
    EXPECT_EQ(s.caFile, dir.file(QStringLiteral("Design/ca.pem")));
    EXPECT_EQ(s.keyFile, dir.file(QStringLiteral("Design/vamo_update.pub")));
    // The values go into the query encoded.
    EXPECT_EQ(checkUrl(s, QStringLiteral("3.1.0.5")).toString(QUrl::FullyEncoded),
              QStringLiteral("https://update.example.org/brq/zqLiveUpdate.dll?produkt=VA&code=XYK1%267&prognr=12&version=3.1.0.5"));
    EXPECT_EQ(downloadUrl(s, QStringLiteral(" VAMO "), false).toString().toStdString(),
              ("https://update.example.org/liveupd/vamo/vamoK1/update.exe"));
    EXPECT_EQ(downloadUrl(s, QStringLiteral("VAMO"), true).toString().toStdString(),
              ("https://alt.example.org:8443/liveupd/vamo/vamoK1/update.exe"));

    // A host that would change the address, or another scheme, gives no host.
    dir.write(QStringLiteral("Design/VAMO_Update.txt"), "Host=evil.org/x?\r\n");
    EXPECT_FALSE(readUpdateSettings(dir.path(), QStringLiteral("VAMO")).hasHost());
    dir.write(QStringLiteral("Design/VAMO_Update.txt"), "Host=a.org\r\nScheme=ftp\r\n");
    EXPECT_FALSE(readUpdateSettings(dir.path(), QStringLiteral("VAMO")).hasHost());
    dir.write(QStringLiteral("Design/VAMO_Update.txt"), "Host=a.org\r\nScheme=HTTP\r\n");
    EXPECT_EQ(checkUrl(readUpdateSettings(dir.path(), QStringLiteral("VAMO")), QStringLiteral("1")).scheme(),
              QStringLiteral("http"));
}

} // namespace
