/*
 * Builds the program-information page from a fake source of facts and checks its keyed lines, then
 * turns a page into report parameter text and runs it through the reporter plug-in. FakeFacts
 * answers every ProgInfoFacts query from its public fields and two lookup maps, so a test sets one
 * case (connected, remote, own client library, OS flags, proxy, DNS answers) and rebuilds the
 * page. valueOf finds a line by its key, so the checks depend on keys rather than positions, and a
 * missing key proves a section was left out. The last two tests use a real client database through
 * LiveProgInfoFacts and ShowProgramInfo, and catch the command request through the
 * OnExecuteCommand hook.
 */
#include "shell/info/ProgInfo.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "plugins/reporter/tests/ReportTestSupport.h"
#include "shell/plugin/PluginLibraries.h"
#include "shell/plugin/PluginParameters.h"
#include "tests/DbFixture.h"
#include "tests/TestSupport.h"
#include "tests/client/ClientDb.h"

#include <QCoreApplication>

#include <QMap>
#include <gtest/gtest.h>

using namespace vamo::shell::info;

namespace {

// Facts of a made-up installation; the lookups answer from a table.
class FakeFacts : public ProgInfoFacts {
public:
    // Read by connected(); false makes the page show the empty-database values checked in
    // WithoutDatabase.
    bool isConnected = true;
    // Read by remote(); true, with a "host:" prefix in dbName, switches the connection line to
    // TCP/IP and adds the server lookup lines.
    bool isRemote = false;
    // A plain path with no host part, so the connection counts as local.
    QString dbName = QStringLiteral("/daten/M1/vamo.fdb");
    // Handed back as text; the page appends its unit, giving "1,5 KByte frei".
    QString diskFree = QStringLiteral("1,5");
    // Copied into the OS info; NetworkSectionsFromLookups sets 4 | 1 to get the extras line.
    int osFlags = 0;
    // 1023.6 MiB, which the page rounds and shows with a thousands separator as "1.024 MB RAM".
    quint64 memoryBytes = quint64(1023.6 * 1048576);
    ProxyInfo proxyInfo;
    // Host name to forward answer; a host that is not in the map gets a default-constructed
    // DnsAnswer.
    QMap<QString, DnsAnswer> names;
    // Address to reverse answer, looked up the same way as names.
    QMap<QString, DnsAnswer> addresses;

    vamo::TFile_info programFile() override
    {
        vamo::TFile_info f;
        f.fileName = QStringLiteral("/opt/vamo/vamo");
        f.fileVersion = QStringLiteral("1.0.0");
        f.companyName = QStringLiteral("BRQ");
        return f;
    }
    qint64 programDiskFree() override { return 1536; }
    bool connected() override { return isConnected; }
    QString databaseDiskFree() override { return diskFree; }
    std::pair<QString, QString> client() override { return {QStringLiteral("7"), QStringLiteral("Muster GmbH")}; }
    // Only the setting "MandPfad" has a value; the page shows it under the key sProgInfo_226.
    QString setting(const QString& name) override { return name == QLatin1String("MandPfad") ? QStringLiteral("/daten/M1") : QString(); }
    QString databaseName() override { return dbName; }
    bool remote() override { return isRemote; }
    // Returns ownLibrary: true gives "Local-Embedded-Connect", false gives "Local-Connect".
    bool clientLibraryInProgramFolder() override { return ownLibrary; }
    bool ownLibrary = true;
    QString serverVersion() override { return QStringLiteral("3.0.11"); }
    vamo::TFile_info clientLibrary() override
    {
        vamo::TFile_info f;
        f.fileName = QStringLiteral("/usr/lib/libfbclient.so.3.0.11");
        f.fileVersion = QStringLiteral("3.0.11");
        return f;
    }
    std::pair<QString, QString> udfVersion() override { return {QStringLiteral("1.0.0.0"), QStringLiteral("01.02.2026")}; }
    TWinVersion_Info os() override
    {
        TWinVersion_Info v;
        v.name = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        v.major = 6;
        v.minor = 1;
        v.build = 76;
        v.flags = osFlags;
        return v;
    }
    TCpu_Info cpu() override
    {
        TCpu_Info c;
        c.name = QStringLiteral("Xeon");
        c.level = 6;
        c.mhz = 2400;
        return c;
    }
    MemoryStatus memory() override
    {
        MemoryStatus m;
        m.totalPhys = memoryBytes;
        m.totalPageFile = 2048ull * 1048576;
        return m;
    }
    TScreen_Info display() override { return {QStringLiteral("True Color (24Bit)"), QStringLiteral("1920 x 1080 Pixel")}; }
    QString computerName() override { return QStringLiteral("PC1"); }
    QString terminalClient() override { return QStringLiteral("10.1.2.3"); }
    DnsAnswer lookup(const QString& host) override { return names.value(host); }
    DnsAnswer reverseLookup(const QString& address) override { return addresses.value(address); }
    ProxyInfo proxy() override { return proxyInfo; }
};

// A successful answer; aliases and further addresses are optional, and empty name and address
// still count as ok.
DnsAnswer answer(const QString& name, const QString& address, QStringList aliases = {}, QStringList more = {})
{
    DnsAnswer a;
    a.ok = true;
    a.officialName = name;
    a.firstAddress = address;
    a.aliases = std::move(aliases);
    a.addresses = std::move(more);
    return a;
}

// The value of the first line with that key (and whether there was one).
std::optional<QString> valueOf(const std::vector<ProgInfoLine>& page, const QString& key)
{
    // Linear scan in page order, so the first line with a matching key wins.
    for (const ProgInfoLine& l : page)
        if (l.key == key)
            return l.value;
    return std::nullopt;
}

TEST(ProgInfo, ValuesOfALocalInstallation)
{
    FakeFacts facts;
    // Built once; the later absence checks run on this page, not on the rebuilt one.
    const auto page = buildProgInfoPage(facts);
    const struct {
        const char* key;
        const char* value;
    } expected[] = {
        {"sProgInfo_180", "1.0.0"},
        {"sProgInfo_191", "1,5 KByte frei"},
        {"sProgInfo_225", "7 - Muster GmbH"},
        {"sProgInfo_226", "/daten/M1"},
        {"sProgInfo_229", "1,5 MByte"},
        {"sProgInfo_249", "PC1 -> Local-Embedded-Connect"},
        {"sProgInfo_250", "3.0.11"},
        {"sProgInfo_253", "3.0.11 vom "},
        {"sProgInfo_280", "1.0.0.0 vom 01.02.2026"},
        {"sProgInfo_303", "6.1.76"},
        {"sProgInfo_332", "6"},
        {"sProgInfo_333", "2.400 MHz"},
        {"sProgInfo_334", "1.024 MB RAM"},
        {"sProgInfo_335", "2.048 MB RAM"},
        {"sProgInfo_337", "1920 x 1080 Pixel"},
    };
    // The key is streamed into the failure message, so a failing row names itself.
    for (const auto& e : expected)
        EXPECT_EQ(valueOf(page, QString::fromLatin1(e.key)), QString::fromUtf8(e.value)) << e.key;
    // A client library of the system: a local connection through it.
    facts.ownLibrary = false;
    // Rebuilt with ownLibrary false; only the connection text changes from
    // "Local-Embedded-Connect" to "Local-Connect".
    EXPECT_EQ(valueOf(buildProgInfoPage(facts), QStringLiteral("sProgInfo_249")), QStringLiteral("PC1 -> Local-Connect"));
    // No remote session, no lookups answered, no proxy: none of their lines.
    for (const char* key : {"sProgInfo_343", "sProgInfo_352", "sProgInfo_385", "sProgInfo_417", "sProgInfo_424"})
        EXPECT_FALSE(valueOf(page, QString::fromLatin1(key))) << key;
    // The page opens with a bold heading caption and ends with a blank line.
    EXPECT_EQ(page.front().caption, "<b>Programm-Informationen:</b>");
    EXPECT_TRUE(page.back().caption.isEmpty() && page.back().value.isEmpty());
}

TEST(ProgInfo, WithoutDatabase)
{
    FakeFacts facts;
    facts.isConnected = false;
    facts.dbName.clear();
    const auto page = buildProgInfoPage(facts);
    EXPECT_EQ(valueOf(page, "sProgInfo_225"), " - ");
    EXPECT_EQ(valueOf(page, "sProgInfo_280"), "??? vom ???");
    EXPECT_EQ(valueOf(page, "sProgInfo_229"), "0 Byte");
    EXPECT_EQ(valueOf(page, "sProgInfo_250"), "");
    // The program section does not depend on the database.
    EXPECT_EQ(valueOf(page, "sProgInfo_180"), "1.0.0"); // the program and computer sections stay
}

// Per the table, a server string with no colon, an empty pair, or "a:8080" is not found; a port
// that is not a number gives 0; with enable "0" the server is still found but host and port stay
// empty and zero.
TEST(ProgInfo, ProxySettings)
{
    const struct {
        const char* enable;
        const char* server;
        bool found;
        const char* host;
        int port;
    } cases[] = {{"1", "proxy:8080", true, "proxy", 8080}, {"1", "proxy", false, "", 0},
                 {"0", "proxy:8080", true, "", 0},         {"1", "pr:x", true, "pr", 0},
                 {"", "", false, "", 0},                   {"1", "a:8080", false, "", 0}};
    for (const auto& c : cases) {
        const ProxyInfo p = parseSystemProxy(QString::fromLatin1(c.enable), QString::fromLatin1(c.server));
        EXPECT_EQ(p.found, c.found) << c.server;
        // Host and port are checked only when found, since a failed parse leaves them unspecified
        // here.
        if (p.found) {
            EXPECT_EQ(p.host, QLatin1String(c.host)) << c.server;
            EXPECT_EQ(p.port, c.port) << c.server;
        }
    }

    FakeFacts facts;
    // A disabled proxy still yields its host and port lines, only with empty values.
    facts.proxyInfo = parseSystemProxy("0", {});
    auto page = buildProgInfoPage(facts);
    EXPECT_EQ(valueOf(page, "sProgInfo_417"), "");
    EXPECT_EQ(valueOf(page, "sProgInfo_421"), "");
    facts.proxyInfo = parseSystemProxy("1", "proxy:8080");
    page = buildProgInfoPage(facts);
    EXPECT_EQ(valueOf(page, "sProgInfo_417"), "proxy");
    EXPECT_EQ(valueOf(page, "sProgInfo_419"), "8080");
    // A ProxyInfo built by hand with found false still leaves line sProgInfo_424 on the page, with
    // an empty value.
    facts.proxyInfo = ProxyInfo{false, false, {}, 0};
    page = buildProgInfoPage(facts);
    EXPECT_EQ(valueOf(page, "sProgInfo_424"), "");
}

TEST(ProgInfo, NetworkSectionsFromLookups)
{
    FakeFacts facts;
    facts.isRemote = true;
    facts.dbName = QStringLiteral("10.0.0.5/3051:/daten/vamo.fdb");
    facts.osFlags = 4 | 1;
    // The localhost answer carries aliases and one extra address; the page looks each alias up by
    // name and each extra address up in reverse.
    facts.names[QStringLiteral("localhost")] = answer("localhost", "127.0.0.1", {"loopback", "unbekannt"}, {"127.0.1.1"});
    facts.names[QStringLiteral("loopback")] = answer("localhost", "127.0.0.1");
    facts.addresses[QStringLiteral("127.0.1.1")] = answer("pc1.firma.de", "127.0.1.1");
    facts.addresses[QStringLiteral("10.0.0.5")] = answer("dbserver.firma.de", "10.0.0.5");
    // Answer for the "DBSERVER" name, whose caption appears in the report text below.
    facts.names[QStringLiteral("DBSERVER")] = answer("dbserver.firma.de", "10.0.0.5");
    facts.names[QStringLiteral("dbserver.firma.de")] = answer("dbserver.firma.de", "10.0.0.5");
    const auto page = buildProgInfoPage(facts);

    EXPECT_EQ(valueOf(page, "sProgInfo_249"), "10.0.0.5/3051: -> TCP/IP-Connect");
    const auto extras = std::find_if(page.begin(), page.end(), [](const ProgInfoLine& l) { return l.caption == "    Extras:"; });
    ASSERT_NE(extras, page.end());
    EXPECT_EQ(extras->value, "TerminalServer / BackOffice");
    // The extras line is found by its caption because it has no key.
    EXPECT_TRUE(extras->key.isEmpty()); // the one untranslated caption
    EXPECT_EQ(valueOf(page, "sProgInfo_344"), "10.1.2.3");
    EXPECT_EQ(valueOf(page, "sProgInfo_352"), "localhost");
    EXPECT_EQ(valueOf(page, "sProgInfo_354"), "127.0.0.1");
    // An alias line joins the alias, the official name and the first address from its own lookup.
    EXPECT_EQ(valueOf(page, "sProgInfo_362"), "loopback - localhost - 127.0.0.1");
    // An extra address line joins the address with the official name and address from its reverse
    // lookup.
    EXPECT_EQ(valueOf(page, "sProgInfo_369"), "127.0.1.1 - pc1.firma.de - 127.0.1.1");
    EXPECT_EQ(valueOf(page, "sProgInfo_385"), "dbserver.firma.de");
    EXPECT_EQ(valueOf(page, "sProgInfo_387"), "10.0.0.5");

    // The identity translator keeps every caption as built, so the text can be matched literally.
    const QString text = progInfoReportText(QStringLiteral("BRQ"), page, [](const QString& t, const QString&) { return t; });
    // sMaskSpecial(…, false) turns the masked column text back into plain text, line breaks
    // included.
    EXPECT_TRUE(sMaskSpecial(text, false).contains(QStringLiteral("    \"DBSERVER\"-Hostname:")));
    // The report text is a list of CRLF-separated "name=value" lines.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "VAR_ProgTitle=BRQ");
    EXPECT_EQ(lines[1], "ReportName=ProgInfo.fr4");
    EXPECT_EQ(lines[2], "Ausgabe=Preview");
    EXPECT_TRUE(lines[3].startsWith("VAR_Spalte1=<b>Programm-Informationen:</b>"));
    // Both columns have one line per page line.
    EXPECT_EQ(sMaskSpecial(lines[3].mid(12), false).split(QStringLiteral("\r\n")).size(), qsizetype(page.size()) + 1);
    EXPECT_EQ(sMaskSpecial(lines[4].mid(12), false).split(QStringLiteral("\r\n")).size(), qsizetype(page.size()) + 1);
}

// The lookups answer ok with empty names and addresses, so the local host-name line stays empty
// and the server gets the no-data caption.
TEST(ProgInfo, UnresolvedServerAndLocalName)
{
    FakeFacts facts;
    facts.isRemote = true;
    facts.dbName = QStringLiteral("srv:/daten/vamo.fdb");
    facts.names[QStringLiteral("localhost")] = answer({}, {});
    facts.names[QStringLiteral("srv")] = answer({}, {});
    const auto page = buildProgInfoPage(facts);
    EXPECT_EQ(valueOf(page, "sProgInfo_356"), "");
    // The translator swaps only the caption of key sProgInfo_389; its %s is filled in with the
    // server name "srv".
    const QString text = progInfoReportText({}, page, [](const QString& t, const QString& key) {
        return key == QLatin1String("sProgInfo_389") ? QStringLiteral("    Keine Angaben zu \"%s\"") : t;
    });
    EXPECT_TRUE(sMaskSpecial(text, false).contains(QStringLiteral("    Keine Angaben zu \"srv\"\r\n")));
}

TEST(ProgInfo, LiveFactsOfAClientDatabaseAndTheReportCall)
{
    vamo::test::ClientDb client;
    // One client row of type FA1, read back by client() as number and name.
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, W1, F1) values ('FA1', '7', 'Muster GmbH')"));
    TBasisDefs defs;
    // Live facts over the test database; the defaults object holds the settings and the command
    // hook.
    LiveProgInfoFacts facts(defs, &client.db());
    ASSERT_TRUE(facts.connected());
    EXPECT_EQ(facts.client(), std::make_pair(QStringLiteral("7"), QStringLiteral("Muster GmbH")));
    EXPECT_TRUE(facts.serverVersion().startsWith(QLatin1String("3."))) << facts.serverVersion().toStdString();
    const auto [version, date] = facts.udfVersion();
    // With the server-function library both come from it, without it both are "???"; never one of each.
    EXPECT_EQ(version == QLatin1String("???"), date == QLatin1String("???"));
    // The free space of a local database's folder is measured here, with or without the server functions.
    EXPECT_GT(sStrToFloat(facts.databaseDiskFree()), 0) << facts.databaseDiskFree().toStdString();
    // The test database is reached through a client library outside the program folder.
    EXPECT_FALSE(facts.clientLibraryInProgramFolder());
    EXPECT_FALSE(facts.clientLibrary().fileName.isEmpty());

    CommandRequest seen;
    // The hook records the request instead of running the plug-in.
    defs.OnExecuteCommand = [&](const CommandRequest& r, QString&) { seen = r; };
    defs.SetValue(QStringLiteral("ProgTitle"), QStringLiteral("BRQ"));
    ShowProgramInfo(defs, nullptr);
    EXPECT_EQ(seen.Name, "zqReporter4.dll");
    EXPECT_EQ(seen.Modal, 0);
    // The start text begins with the title, report name and preview output lines, each ending in
    // CRLF.
    EXPECT_TRUE(seen.Start.startsWith(QLatin1String("VAR_ProgTitle=BRQ\r\nReportName=ProgInfo.fr4\r\nAusgabe=Preview\r\n")));
}

// The page through the real report plug-in, as "Info" runs it, exported to PDF instead of previewed: the client,
// the Firebird and server-function versions and this computer's name are on it.
TEST(ProgInfo, PageThroughTheReportPluginToPdf)
{
    vamo::test::ClientDb client;
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, W1, F1) values ('FA1', '7', 'Muster GmbH')"));
    TBasisDefs defs;
    defs.SetValue(QStringLiteral("ProgTitle"), QStringLiteral("BRQ"));
    QString start;
    defs.OnExecuteCommand = [&](const CommandRequest& r, QString&) { start = r.Start; };
    // The run captures the start parameters; here the live database is passed.
    ShowProgramInfo(defs, &client.db());
    ASSERT_FALSE(start.isEmpty());

    vamo::test::TempDir dir;
    const QString pdf = dir.file(QStringLiteral("info.pdf"));
    // The captured start text is parsed back into lines and extended with a connection and the
    // report folder.
    auto lines = vamo::shell::ParameterLines::fromText(start);
    vamo::shell::ReportValues values;
    values.connection = {client.path(), vamo::test::embeddedParams().user, vamo::test::embeddedParams().password};
    values.reportPfad = QString::fromUtf8(qgetenv("VAMO_SOURCE_DIR")) + QStringLiteral("/plugins/reporter/Reports");
    vamo::shell::addReportParameters(lines, values);
    // Output is changed from preview to a PDF export at the given path.
    lines.set(QStringLiteral("Ausgabe"), QStringLiteral("Export|") + pdf);

    // VAMO_BUILD_DIR, when set, locates the plug-in folder; otherwise the folder above the test
    // binary is used.
    QString build = qEnvironmentVariable("VAMO_BUILD_DIR");
    if (build.isEmpty())
        build = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    vamo::shell::PluginLibraries libs(build + QStringLiteral("/app/plugins"));
    const auto out = libs.call(QStringLiteral("zqReporter4.dll"), lines.bytes(), nullptr);
    ASSERT_EQ(out.status, vamo::shell::PluginStatus::Replied) << out.error.toStdString();

    const QString text = vamo::report::test::foldedLines(vamo::report::test::pdfText(pdf)).join(u'\n');
    LiveProgInfoFacts facts(defs, &client.db());
    const auto [udfVersion, udfDate] = facts.udfVersion();
    // Expected texts come from the same live facts, so they hold whatever server and function
    // versions are installed.
    for (const QString& expected : {QStringLiteral("BRQ - Programm-Informationen"), QStringLiteral("7 - Muster GmbH"),
                                    QStringLiteral("Firebird-Version: ") + facts.serverVersion(),
                                    QStringLiteral("BRQ_UDF-Version: ") + udfVersion + QStringLiteral(" vom ") + udfDate,
                                    facts.computerName()})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

} // namespace
