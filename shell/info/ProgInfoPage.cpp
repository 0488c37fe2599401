/*
 * Builds the program-information page as an ordered list of caption, translation-key and value
 * lines, and turns that list into report parameters. buildProgInfoPage asks a ProgInfoFacts object
 * for each fact in section order and appends lines through the local Page helper.
 * Default-constructed lines become blank separator rows. Database facts are only requested while
 * connected, and the server section only for a remote connection. progInfoReportText then
 * translates each caption and writes captions and values as two parallel CRLF-separated columns,
 * one row per line.
 */
#include "shell/info/ProgInfo.h"

#include "framework/core/Helpers.h"
#include "framework/data/FieldValues.h"
#include "framework/db/ConnectionName.h"

#include <cmath>

namespace vamo::shell::info {

// Splits a proxy server text into host and port. For "proxy:8080" the host is "proxy", the port is
// 8080 and found is true. An enable flag of "0" counts as found with an empty host and port 0,
// which the page shows as a port line without a value.
ProxyInfo parseSystemProxy(const QString& proxyEnable, const QString& proxyServer)
{
    ProxyInfo p;
    if (proxyEnable.trimmed() == QLatin1String("0")) {
        p.found = true;
        return p;
    }
    // The search starts at index 2, so a colon at position 0 or 1 is never taken as the separator.
    // Text without a later colon returns found = false.
    const qsizetype colon = proxyServer.indexOf(u':', 2);
    if (colon < 0)
        return p;
    p.host = proxyServer.left(colon);
    const QString port = proxyServer.mid(colon + 1);
    // A port text that is not a number gives 0 from toInt, but found stays true because only
    // emptiness is checked.
    p.port = port.toInt();
    p.found = !p.host.isEmpty() && !port.isEmpty();
    return p;
}

namespace {

// Collects the page lines in display order and holds the facts object so alias and address lookups
// can be made while lines are added.
class Page {
public:
    explicit Page(ProgInfoFacts& facts) : f_(facts) {}

    // The two trailing empty members are the prefix and the "%s" argument that progInfoReportText
    // puts before the caption and substitutes into it.
    void add(const QString& caption, const QString& key, const QString& value = {}) { lines.push_back({caption, key, value, {}, {}}); }
    void heading(const QString& caption, const QString& key) { add(caption, key); }
    // A default line adds an empty row to both report columns, which separates the sections.
    void empty() { lines.push_back({}); }

    // The aliases and further addresses of a lookup, each followed by an empty line when there were any.
    void aliasesAndAddresses(const DnsAnswer& answer, const QString& aliasKey, const QString& addressKey)
    {
        // Each failed lookup is skipped silently, so the blank line follows only when at least one
        // alias was written.
        bool any = false;
        for (const QString& alias : answer.aliases) {
            const DnsAnswer a = f_.lookup(alias);
            if (!a.ok)
                continue;
            add(QStringLiteral("    Alias-Name:"), aliasKey, alias + QStringLiteral(" - ") + a.officialName + QStringLiteral(" - ") + a.firstAddress);
            any = true;
        }
        if (any)
            empty();
        // Reset so the second blank line depends only on the reverse lookups of the addresses.
        any = false;
        for (const QString& address : answer.addresses) {
            const DnsAnswer r = f_.reverseLookup(address);
            if (!r.ok)
                continue;
            add(QStringLiteral("    Weitere IP-Adresse:"), addressKey,
                address + QStringLiteral(" - ") + r.officialName + QStringLiteral(" - ") + r.firstAddress);
            any = true;
        }
        if (any)
            empty();
    }

    std::vector<ProgInfoLine> lines;

private:
    ProgInfoFacts& f_;
};

// Below 1024 the value is written as a whole number, for example "512 Byte". Larger values are
// scaled, so 1536 becomes 1.5 formatted with the picture "0.##" plus " KByte".
QString bytes(double value) { return FormatByteSize(QStringLiteral("Byte"), QStringLiteral("0.##"), value); }

// The server part of a connection text with its colon ("SERVER:" of "SERVER:C:\DATEN\X.GDB", "srv/3051:" of
// "srv/3051:/daten/x.fdb").
QString serverPart(const QString& databaseName)
{
    const vamo::db::SplitName split = vamo::db::SplitDatabaseName(databaseName);
    // With no port the result is "SERVER:", otherwise host and port joined by "/", as in
    // "srv/3051:".
    return (split.port.isEmpty() ? split.host : split.host + u'/' + split.port) + u':';
}

} // namespace

// The order of the page.add calls is the row order of the report, because progInfoReportText
// writes the lines by position.
std::vector<ProgInfoLine> buildProgInfoPage(ProgInfoFacts& f)
{
    Page page(f);
    // 1. The program file.
    const TFile_info program = f.programFile();
    page.heading(QStringLiteral("<b>Programm-Informationen:</b>"), QStringLiteral("sProgInfo_179"));
    page.add(QStringLiteral("    Version:"), QStringLiteral("sProgInfo_180"), program.fileVersion);
    page.add(QStringLiteral("    Dateidatum:"), QStringLiteral("sProgInfo_181"),
             program.fileDate.isValid() ? vamo::data::dateTimeText(program.fileDate) : QString());
    page.add(QStringLiteral("    Dateiname:"), QStringLiteral("sProgInfo_182"), program.fileName);
    page.add(QStringLiteral("    Herstelle:"), QStringLiteral("sProgInfo_183"), program.companyName);
    page.add(QStringLiteral("    Beschreibung:"), QStringLiteral("sProgInfo_184"), program.fileDescription);
    page.add(QStringLiteral("    Copyright:"), QStringLiteral("sProgInfo_185"), program.legalCopyright);
    page.add(QStringLiteral("    Trademark:"), QStringLiteral("sProgInfo186_"), program.legalTrademarks);
    page.add(QStringLiteral("    Produktname:"), QStringLiteral("sProgInfo_187"), program.productName);
    page.add(QStringLiteral("    Produktversion:"), QStringLiteral("sProgInfo_188"), program.productVersion);
    page.add(QStringLiteral("    Bemerkung:"), QStringLiteral("sProgInfo_189"), program.comments);
    page.add(QStringLiteral("    Freier Speicher:"), QStringLiteral("sProgInfo_191"),
             bytes(double(f.programDiskFree())) + QStringLiteral(" frei"));
    page.empty();

    // 2.-4. The client and its database.
    const bool connected = f.connected();
    // Database-dependent facts are only requested while connected. Otherwise the client shows as "
    // - " and the free space is computed from an empty text.
    const QString diskFree = connected ? f.databaseDiskFree() : QString();
    const auto [number, name] = connected ? f.client() : std::pair<QString, QString>();
    page.heading(QStringLiteral("<b>Mandantenverzeichnis:</b>"), QStringLiteral("sProgInfo_224"));
    page.add(QStringLiteral("    Mandant:"), QStringLiteral("sProgInfo_225"), number + QStringLiteral(" - ") + name);
    page.add(QStringLiteral("    Mandantenpfad:"), QStringLiteral("sProgInfo_226"), f.setting(QStringLiteral("MandPfad")));
    page.add(QStringLiteral("    Datenbankname:"), QStringLiteral("sProgInfo_227"), f.databaseName());
    page.add(QStringLiteral("    Freier Speicher:"), QStringLiteral("sProgInfo_229"),
             bytes(std::round(sStrToFloat(diskFree) * 1024 * 1024)));
    page.empty();

    // 5.-7. Firebird and the server-function library.
    const bool remote = connected && f.remote();
    // Remote gives the server part, for example "srv/3051: -> TCP/IP-Connect". Local gives the
    // computer name with "Local-Embedded-Connect" when the client library lies in the program
    // folder, otherwise "Local-Connect".
    const QString serverText = remote ? serverPart(f.databaseName()) + QStringLiteral(" -> TCP/IP-Connect")
                                      : f.computerName() + (f.clientLibraryInProgramFolder()
                                                                ? QStringLiteral(" -> Local-Embedded-Connect")
                                                                : QStringLiteral(" -> Local-Connect"));
    const TFile_info library = f.clientLibrary();
    page.heading(QStringLiteral("<b>Firebird-Informationen:</b>"), QStringLiteral("sProgInfo_248"));
    page.add(QStringLiteral("    Server:"), QStringLiteral("sProgInfo_249"), serverText);
    page.add(QStringLiteral("    Firebird-Version:"), QStringLiteral("sProgInfo_250"), connected ? f.serverVersion() : QString());
    page.add(QStringLiteral("    GDS32-Pfad:"), QStringLiteral("sProgInfo_251"), library.fileName);
    page.add(QStringLiteral("    GDS32-Version:"), QStringLiteral("sProgInfo_253"),
             library.fileVersion + QStringLiteral(" vom ")
                 + (library.fileDate.isValid() ? vamo::data::dateTimeText(library.fileDate) : QString()));
    const auto [udfVersion, udfDate] =
        connected ? f.udfVersion() : std::pair<QString, QString>(QStringLiteral("???"), QStringLiteral("???"));
    page.add(QStringLiteral("    BRQ_UDF-Version:"), QStringLiteral("sProgInfo_280"), udfVersion + QStringLiteral(" vom ") + udfDate);
    page.empty();

    // 8. The computer.
    const TWinVersion_Info os = f.os();
    const TCpu_Info cpu = f.cpu();
    const MemoryStatus memory = f.memory();
    const TScreen_Info display = f.display();
    page.heading(QStringLiteral("<b>Rechner-Informationen:</b>"), QStringLiteral("sProgInfo_289"));
    page.add(QStringLiteral("    Betriebssystem:"), QStringLiteral("sProgInfo_301"), os.name);
    page.add(QStringLiteral("    Version:"), QStringLiteral("sProgInfo_303"),
             QStringLiteral("%1.%2.%3").arg(os.major).arg(os.minor).arg(os.build));
    page.add(QStringLiteral("    Updates:"), QStringLiteral("sProgInfo_302"), os.servicePack);
    // The line only appears when at least one of the three low flag bits is set. Its key is empty,
    // so progInfoReportText leaves the caption untranslated.
    if (os.flags & 7) {
        QStringList extras;
        if (os.flags & 4)
            extras << QStringLiteral("TerminalServer");
        if (os.flags & 2)
            extras << QStringLiteral("DomainController");
        if (os.flags & 1)
            extras << QStringLiteral("BackOffice");
        page.add(QStringLiteral("    Extras:"), {}, extras.join(QStringLiteral(" / ")));
    }
    page.add(QStringLiteral("    Prozessor:"), QStringLiteral("sProgInfo_331"), cpu.name);
    page.add(QStringLiteral("    Prozessorlevel:"), QStringLiteral("sProgInfo_332"), QString::number(cpu.level));
    page.add(QStringLiteral("    Prozessortakt:"), QStringLiteral("sProgInfo_333"),
             vamo::data::formatFloat(QStringLiteral("#,###."), cpu.mhz) + QStringLiteral(" MHz"));
    // Total RAM is converted to megabytes with 0.51 added before the whole-number picture. The
    // swap line below gets no such addition.
    page.add(QStringLiteral("    Arbeitsspeicher:"), QStringLiteral("sProgInfo_334"),
             vamo::data::formatFloat(QStringLiteral("#,###"), double(memory.totalPhys) / 1048576.0 + 0.51)
                 + QStringLiteral(" MB RAM"));
    page.add(QStringLiteral("    Auslagerungsdatei:"), QStringLiteral("sProgInfo_335"),
             vamo::data::formatFloat(QStringLiteral("#,###"), double(memory.totalPageFile) / 1048576.0)
                 + QStringLiteral(" MB RAM"));
    page.add(QStringLiteral("    Farbtiefe:"), QStringLiteral("sProgInfo_336"), display.colors);
    page.add(QStringLiteral("    Auflösung:"), QStringLiteral("sProgInfo_337"), display.resolution);
    page.empty();

    // 9. A remote session.
    page.heading(QStringLiteral("<b>TCPIP-Informationen:</b>"), QStringLiteral("sProgInfo_341"));
    // Flag 4 is set by GetWindowsVersionName when an SSH_CONNECTION client is present, so these
    // lines appear only in a remote session.
    if (os.flags & 4) {
        page.add(QStringLiteral("    TerminalServer:"), QStringLiteral("sProgInfo_343"), f.computerName());
        page.add(QStringLiteral("    Terminalserver-Client:"), QStringLiteral("sProgInfo_344"), f.terminalClient());
        page.empty();
    }

    // 10. This computer's names and addresses.
    const DnsAnswer local = f.lookup(QStringLiteral("localhost"));
    if (local.ok) {
        if (!local.officialName.isEmpty()) {
            page.add(QStringLiteral("    \"Localhost\"-Hostname:"), QStringLiteral("sProgInfo_352"), local.officialName);
            const DnsAnswer self = f.lookup(local.officialName);
            if (self.ok)
                page.add(QStringLiteral("    \"Localhost\"-Adresse:"), QStringLiteral("sProgInfo_354"), self.firstAddress);
        } else {
            page.add(QStringLiteral("    Fehler beim lesen von \"Localhost\"-Informationen"), QStringLiteral("sProgInfo_356"));
        }
        page.empty();
        // The aliases and further addresses listed are those of the "localhost" answer, not of the
        // official-name lookup.
        page.aliasesAndAddresses(local, QStringLiteral("sProgInfo_362"), QStringLiteral("sProgInfo_369"));
    }

    // 11. The database server.
    if (remote) {
        // The colon is chopped and everything from "/" onward dropped, so "srv/3051:" becomes
        // "srv".
        QString server = serverPart(f.databaseName());
        server.chop(1);
        server = server.section(u'/', 0, 0);
        // A name starting with a digit is taken as an address and replaced by the first label of
        // its reverse-resolved name, upper-cased: "db1.example.local" becomes "DB1". A failed
        // reverse lookup keeps the address.
        if (!server.isEmpty() && server[0].isDigit()) {
            const DnsAnswer r = f.reverseLookup(server);
            if (r.ok && !r.officialName.isEmpty())
                server = r.officialName.section(u'.', 0, 0).toUpper();
        }
        const DnsAnswer s = f.lookup(server);
        if (s.ok) {
            // The server name goes into the untranslated prefix, so the translated caption is only
            // the fixed "\"-Hostname:" part.
            const QString quoted = QStringLiteral("    \"") + server;
            if (!s.officialName.isEmpty()) {
                page.lines.push_back({QStringLiteral("\"-Hostname:"), QStringLiteral("sProgInfo_385"), s.officialName, quoted, {}});
                const DnsAnswer a = f.lookup(s.officialName);
                if (a.ok)
                    page.lines.push_back({QStringLiteral("\"-Adresse:"), QStringLiteral("sProgInfo_387"), a.firstAddress, quoted, {}});
            } else {
                // Here the caption keeps "%s", which progInfoReportText replaces after translation
                // with the server name held in the argument member.
                page.lines.push_back({QStringLiteral("    Fehler beim lesen von \"%s\"-Informationen"),
                                      QStringLiteral("sProgInfo_389"), {}, {}, server});
            }
            page.empty();
            page.aliasesAndAddresses(s, QStringLiteral("sProgInfo_395"), QStringLiteral("sProgInfo_402"));
        }
    }

    // 12. The proxy of the workstation.
    page.heading(QStringLiteral("<b>Live-Update-Informationen:</b>"), QStringLiteral("sProgInfo_415"));
    const ProxyInfo proxy = f.proxy();
    // An unreadable proxy source gives the error line. A readable one without a proxy adds nothing
    // between the heading and the blank line.
    if (!proxy.readable) {
        page.add(QStringLiteral("    Zugriff auf Registry nicht möglich"), QStringLiteral("sProgInfo_424"));
    } else if (proxy.found) {
        page.add(QStringLiteral("    Proxy-Host:"), QStringLiteral("sProgInfo_417"), proxy.host);
        if (proxy.port > 0)
            page.add(QStringLiteral("    Proxy-Port:"), QStringLiteral("sProgInfo_419"), QString::number(proxy.port));
        else
            page.add(QStringLiteral("    Proxy-Port:"), QStringLiteral("sProgInfo_421"));
    }
    page.empty();
    return page.lines;
}

// Each line adds exactly one CRLF to both the captions and the values text, so row n of both
// columns belongs to line n of the page.
QString progInfoReportText(const QString& progTitle, const std::vector<ProgInfoLine>& page,
                           const std::function<QString(const QString& text, const QString& key)>& translate)
{
    QString captions;
    QString values;
    for (const ProgInfoLine& line : page) {
        // Only lines with both a key and a caption are translated. Blank lines and the "Extras"
        // line pass through unchanged.
        QString caption = line.key.isEmpty() || line.caption.isEmpty() ? line.caption : translate(line.caption, line.key);
        if (!line.arg.isEmpty())
            caption.replace(QLatin1String("%s"), line.arg);
        captions += line.prefix + caption + QStringLiteral("\r\n");
        values += line.value + QStringLiteral("\r\n");
    }
    // The result is a set of CRLF-separated name=value pairs naming the report ProgInfo.fr4,
    // preview output and the two masked columns.
    return QStringLiteral("VAR_ProgTitle=") + progTitle + QStringLiteral("\r\nReportName=ProgInfo.fr4\r\nAusgabe=Preview\r\n")
        + QStringLiteral("VAR_Spalte1=") + sMaskSpecial(captions, true) + QStringLiteral("\r\n")
        + QStringLiteral("VAR_Spalte2=") + sMaskSpecial(values, true) + QStringLiteral("\r\n");
}

} // namespace vamo::shell::info
