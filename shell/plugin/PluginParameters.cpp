/*
 * Builds the Name=Value parameter text handed to plug-ins and fills it with values read from the
 * basis settings. ParameterLines holds the lines: set replaces the line of a name in place,
 * appends it when absent and removes it for an empty value. This lets callers layer standard,
 * report or editor values over a caller's start text. The Values structs are read from TBasisDefs
 * once and written by the add functions in a fixed order. The editor helpers put memo content
 * behind an "RTFBEGINN=" marker with its byte length and cut it back out of the reply.
 */
#include "shell/plugin/PluginParameters.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Helpers.h"
#include "framework/core/Paths.h"

namespace vamo::shell {

namespace {

const QLatin1String RtfBegin("RTFBEGINN=");

// Compares whole words with case ignored, so "ZQREPORTER.DLL" matches as well.
bool sameWord(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

} // namespace

QStringList textLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        // A CR directly followed by LF ends only one line: "a\r\nb\n" gives "a", "b", with no
        // empty line after the final break, while "a\r\rb" gives "a", "", "b".
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last break becomes a final line; an empty text gives no lines.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

void ParameterLines::set(const QString& name, const QString& value)
{
    const int i = indexOfName(lines_, name);
    // An empty value removes the line rather than writing "Name="; for a name with no line it does
    // nothing.
    if (value.isEmpty()) {
        if (i >= 0)
            lines_.removeAt(i);
        return;
    }
    const QString line = name + QLatin1Char('=') + value;
    if (i >= 0)
        lines_[i] = line;
    else
        lines_.append(line);
}

void ParameterLines::removeAll(const QString& name)
{
    // The name is looked up again after each removal, because removing shifts the indexes of later
    // lines.
    for (int i = indexOfName(lines_, name); i >= 0; i = indexOfName(lines_, name))
        lines_.removeAt(i);
}

QString ParameterLines::value(const QString& name) const
{
    const int i = indexOfName(lines_, name);
    // Skips the name and its '='; an absent name gives an empty string.
    return i < 0 ? QString() : lines_[i].mid(name.size() + 1);
}

QString ParameterLines::text() const
{
    QString t;
    for (const QString& l : lines_)
        t += l + QLatin1String("\r\n");
    return t;
}

QByteArray ParameterLines::bytes() const { return vamo::codec::toWin1252(text()); }

StandardValues StandardValues::from(TBasisDefs& defs, const ConnectionInfo& connection, const QString& designFile)
{
    StandardValues v;
    v.progTitle = defs.GetValue(QStringLiteral("ProgTitle"));
    v.bedName = defs.GetValue(QStringLiteral("Bedname"));
    v.mandName = defs.GetValue(QStringLiteral("Mandname"));
    v.mandPfad = defs.GetValue(QStringLiteral("MandPfad"));
    v.sprache = defs.GetValue(QStringLiteral("Sprache"));
    v.connection = connection;
    v.zoom = defs.GetValue(QStringLiteral("Zoom"));
    v.design = designFile;
    return v;
}

bool pluginOpensOwnConnection(const QString& word)
{
    return isReportPlugin(word) || sameWord(word, "zqSQLSystem.dll") || sameWord(word, "zqSelektion.dll");
}

void addStandardValues(ParameterLines& lines, const StandardValues& values, const QString& word)
{
    lines.set(QStringLiteral("ProgTitle"), values.progTitle);
    lines.set(QStringLiteral("Bedname"), values.bedName);
    lines.set(QStringLiteral("Mandname"), values.mandName);
    lines.set(QStringLiteral("MandPfad"), values.mandPfad);
    lines.set(QStringLiteral("Sprache"), values.sprache);
    lines.set(QStringLiteral("DatabaseName"), values.connection.databaseName);
    // Only the plug-ins accepted by pluginOpensOwnConnection get the user and password; for all
    // others such lines are removed, even those from the caller's text.
    if (pluginOpensOwnConnection(word)) {
        lines.set(QStringLiteral("DBUserName"), values.connection.userName);
        lines.set(QStringLiteral("DBpassword"), values.connection.password);
    } else {
        lines.removeAll(QStringLiteral("DBUserName"));
        lines.removeAll(QStringLiteral("DBpassword"));
    }
    lines.set(QStringLiteral("Zoom"), values.zoom);
    lines.set(QStringLiteral("Design"), values.design);
    // Removed after every value is set, so a BedPass line from the caller's text does not survive.
    lines.removeAll(QStringLiteral("BedPass"));
}

bool isReportPlugin(const QString& word)
{
    return sameWord(word, "zqReporter.dll") || sameWord(word, "zqReporter4.dll");
}

ReportValues ReportValues::from(TBasisDefs& defs, const ConnectionInfo& connection)
{
    ReportValues v;
    v.mandPfad = defs.GetValue(QStringLiteral("MandPfad"));
    v.sprache = defs.GetValue(QStringLiteral("Sprache"));
    v.connection = connection;
    // The report folder is the ExePath setting joined with "Reports". The client folder is
    // MandPfad with a slash and "Reports/", or empty without MandPfad.
    v.reportPfad = vamo::paths::join(defs.GetValue(QStringLiteral("ExePath")), QStringLiteral("Reports"));
    v.mandantenReportPfad = v.mandPfad.isEmpty() ? QString()
                                                 : vamo::paths::withSlash(v.mandPfad) + QStringLiteral("Reports/");
    v.bedName = defs.GetValue(QStringLiteral("BedName"));
    v.mandName = defs.GetValue(QStringLiteral("Mandname"));
    v.progName = defs.GetValue(QStringLiteral("PROGNAME"));
    const QString dateFormat = defs.formats().ShortDateFormat;
    const QDate von = defs.GetDate(QStringLiteral("VonGJahr"));
    const QDate bis = defs.GetDate(QStringLiteral("BisGJahr"));
    // Invalid or missing dates give empty strings, which set then turns into removed lines.
    v.vonGJahr = von.isValid() ? von.toString(dateFormat) : QString();
    v.bisGJahr = bis.isValid() ? bis.toString(dateFormat) : QString();
    v.progVersion = defs.GetValue(QStringLiteral("PROGVERSION"));
    // Any value other than "NEIN" (case ignored), an empty one included, leaves the designer
    // shown.
    v.showDesigner = defs.GetListValue(QStringLiteral("GruppeEinstellung"), QStringLiteral("ReportDesigner"))
                         .compare(QLatin1String("NEIN"), Qt::CaseInsensitive)
        != 0;
    v.reportVariables = defs.List(QStringLiteral("ReportVar"));
    return v;
}

void addReportParameters(ParameterLines& lines, const ReportValues& v)
{
    lines.set(QStringLiteral("MandPfad"), v.mandPfad);
    lines.set(QStringLiteral("Sprache"), v.sprache);
    lines.set(QStringLiteral("Datenpfad"), v.connection.databaseName);
    lines.set(QStringLiteral("DBUserName"), v.connection.userName);
    lines.set(QStringLiteral("DBpassword"), v.connection.password);
    lines.set(QStringLiteral("Reportpfad"), v.reportPfad);
    lines.set(QStringLiteral("MandantenReportPfad"), v.mandantenReportPfad);
    lines.set(QStringLiteral("VAR_BEDNAME"), v.bedName);
    lines.set(QStringLiteral("VAR_MandName"), v.mandName);
    lines.set(QStringLiteral("VAR_PROGNAME"), v.progName);
    lines.set(QStringLiteral("VAR_VonGJahr"), v.vonGJahr);
    lines.set(QStringLiteral("VAR_BisGJahr"), v.bisGJahr);
    lines.set(QStringLiteral("VAR_ProgVersion"), v.progVersion);
    lines.set(QStringLiteral("VAR_Sprache"), v.sprache);
    lines.set(QStringLiteral("ShowDesigner"), v.showDesigner ? QStringLiteral("1") : QStringLiteral("0"));
    // Appended, not set, so variables that share a name all stay as separate lines.
    for (const QString& var : v.reportVariables)
        lines.append(QStringLiteral("VAR_") + var);
}

EditorCall prepareEditorCall(const QString& start, const EditorSource& source)
{
    EditorCall call;
    call.lines = ParameterLines::fromText(start);
    QByteArray stream;
    // A memo passes its RTF bytes, with Modus "RTF" only in rich-text mode. Any other owner passes
    // the start text itself as windows-1252 bytes, and Modus is removed.
    if (source.memo) {
        call.lines.set(QStringLiteral("Modus"), source.richText ? QStringLiteral("RTF") : QString());
        stream = source.rtf;
    } else {
        call.lines.set(QStringLiteral("Modus"), QString());
        stream = vamo::codec::toWin1252(start);
    }
    // One trailing byte of value 32 or below, such as a closing zero or line break, is dropped
    // before the length is counted.
    if (!stream.isEmpty() && static_cast<unsigned char>(stream.back()) <= 32)
        stream.chop(1);
    // RTFLength counts the content bytes after the marker, so the reply can be cut to exactly that
    // content.
    call.lines.set(QStringLiteral("RTFLength"), QString::number(stream.size()));
    call.tail = QByteArray("\r\n") + QByteArray(RtfBegin.data(), RtfBegin.size()) + stream;
    return call;
}

QByteArray editorContentFromReply(const QByteArray& reply)
{
    const QByteArray marker(RtfBegin.data(), RtfBegin.size());
    // A reply without the marker is taken whole as the new content.
    const qsizetype at = reply.indexOf(marker);
    if (at < 0)
        return reply;
    const qsizetype from = at + marker.size();
    const QByteArray rest = reply.mid(from);
    bool ok = false;
    // The length is the RTFLength value of the text before the marker. With RTFLength 5 and 8
    // bytes after the marker the first 5 are kept; with RTFLength 20, left keeps all 8.
    const qsizetype length =
        sTextValue(vamo::codec::fromWin1252(reply.left(at)), QStringLiteral("RTFLength")).trimmed().toLongLong(&ok);
    // A missing, unparsable or negative length keeps everything after the marker.
    if (!ok || length < 0)
        return rest;
    return rest.left(length);
}

} // namespace vamo::shell
