#pragma once
// The parameter text of a plug-in call: Name=Value lines, and the values the shell adds to it.
#include "shell/dispatch/Placeholders.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TBasisDefs;

namespace vamo::shell {

// A multi-line text taken line by line: CR LF, LF and CR end a line, and a final line break adds no line.
QStringList textLines(const QString& text);

// Name=Value lines with the setting rules of the plug-in call: setting a name that has a line replaces that
// line in place, one that has none appends a line, and the empty value removes the line.
class ParameterLines {
public:
    ParameterLines() = default;
    explicit ParameterLines(QStringList lines) : lines_(std::move(lines)) {}
    static ParameterLines fromText(const QString& text) { return ParameterLines(textLines(text)); }

    void set(const QString& name, const QString& value);
    // Removes every line of that name.
    void removeAll(const QString& name);
    QString value(const QString& name) const;
    void append(const QString& line) { lines_.append(line); }

    const QStringList& lines() const { return lines_; }
    // Every line ended by CR LF.
    QString text() const;
    // The text in windows-1252.
    QByteArray bytes() const;

private:
    QStringList lines_;
};

// The values added to every plug-in call.
struct StandardValues {
    QString progTitle, bedName, mandName, mandPfad, sprache;
    ConnectionInfo connection;
    QString zoom;
    QString design; // the skin file while the skin is active, else empty

    static StandardValues from(TBasisDefs& defs, const ConnectionInfo& connection, const QString& designFile = {});
};

// Plug-ins that open a database connection of their own and so receive the database user and password:
// the report plug-ins and the SQL tool.
bool pluginOpensOwnConnection(const QString& word);

// Sets the standard values in their order. The database user and password only reach plug-ins that open
// their own connection; for every other plug-in such lines are removed. The operator's password (setting
// "BedPass") never reaches a plug-in, even inside a text the caller hands over.
void addStandardValues(ParameterLines& lines, const StandardValues& values, const QString& word);

// The report plug-ins "zqReporter.dll" and "zqReporter4.dll".
bool isReportPlugin(const QString& word);

struct ReportValues {
    QString mandPfad, sprache;
    ConnectionInfo connection;
    QString reportPfad, mandantenReportPfad;
    QString bedName, mandName, progName, vonGJahr, bisGJahr, progVersion;
    bool showDesigner = true;
    QStringList reportVariables; // the list "ReportVar"

    static ReportValues from(TBasisDefs& defs, const ConnectionInfo& connection);
};

// The report parameters, set in their order after the caller's lines; a caller's "ShowDesigner" is
// overwritten, and every report variable is appended with "VAR_" in front.
void addReportParameters(ParameterLines& lines, const ReportValues& values);

// What the editor plug-in edits: a memo's content as RTF, or (for any other owner) the start text itself.
struct EditorSource {
    bool memo = false;
    bool richText = false; // the memo holds rich text (not in plain-text mode)
    QByteArray rtf;        // the memo's content written as RTF
};

// The editor call: the start lines with "Modus" and "RTFLength", and the bytes that follow them
// (CR LF, "RTFBEGINN=", the content).
struct EditorCall {
    ParameterLines lines;
    QByteArray tail;
};

EditorCall prepareEditorCall(const QString& start, const EditorSource& source);

// The new memo content of an editor reply: the "RTFLength" bytes after "RTFBEGINN=" (never more than the
// reply holds; all of them when the reply gives no usable length), or the whole reply without that marker.
QByteArray editorContentFromReply(const QByteArray& reply);

} // namespace vamo::shell
