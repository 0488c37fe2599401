/*
 * Tests how the text passed to plug-ins is built. It covers splitting text into lines, the
 * case-insensitive key editing of ParameterLines and its Windows-1252 bytes, and the standard
 * values added for a call. It also covers report values read from the settings and appended as
 * report parameters, and the editor call that carries its content after an RTFBEGINN= marker,
 * together with how the editor's reply is read back. The tests compare whole line lists, so they
 * also fix the order in which lines are kept, replaced and appended.
 */
#include "shell/plugin/PluginParameters.h"

#include "framework/core/BasisDefs.h"

#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

TEST(PluginParameters, TextLines)
{
    // CR LF, LF and CR each end a line. A final line ending gives no trailing empty line, an empty
    // line between two endings is kept, and a null string gives no lines.
    EXPECT_EQ(textLines(QStringLiteral("a\r\nb\nc\rd")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(textLines(QStringLiteral("a\r\n")), QStringList{"a"});
    EXPECT_EQ(textLines(QStringLiteral("a\r\n\r\nb")), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(textLines(QString()).isEmpty());
}

TEST(PluginParameters, SetReplacesInPlaceAppendsAndRemoves)
{
    // Keys match regardless of case. Setting Bedname replaces the bedname line where it stands and
    // takes the new key's spelling, an unknown key is appended, and an empty value removes the
    // line, so A=1 goes.
    ParameterLines l = ParameterLines::fromText(QStringLiteral("A=1\r\nbedname=alt\r\nC=3"));
    l.set(QStringLiteral("Bedname"), QStringLiteral("MAX"));
    l.set(QStringLiteral("D"), QStringLiteral("4"));
    l.set(QStringLiteral("a"), QString());
    EXPECT_EQ(l.lines(), (QStringList{"Bedname=MAX", "C=3", "D=4"}));
    EXPECT_EQ(l.text(), QStringLiteral("Bedname=MAX\r\nC=3\r\nD=4\r\n"));
    EXPECT_EQ(l.value(QStringLiteral("c")), QStringLiteral("3"));
}

TEST(PluginParameters, BytesAreWindows1252)
{
    ParameterLines l;
    l.set(QStringLiteral("Mandname"), QStringLiteral("Müller €"));
    // In Windows-1252, ü is byte 0xFC and the euro sign is byte 0x80, and the line ends in CR LF.
    EXPECT_EQ(l.bytes(), QByteArray("Mandname=M\xFCller \x80\r\n"));
}

// No client name is set here, which is why addStandardValues removes an existing Mandname line.
StandardValues standard()
{
    StandardValues v;
    v.progTitle = QStringLiteral("VAMO");
    v.bedName = QStringLiteral("MAX");
    v.sprache = QStringLiteral("DEU");
    v.connection = {QStringLiteral("/db.fdb"), QStringLiteral("SYSDBA"), QStringLiteral("pw")};
    v.zoom = QStringLiteral("100");
    return v;
}

TEST(PluginParameters, StandardValuesInOrder)
{
    ParameterLines l = ParameterLines::fromText(QStringLiteral("Bedname=alt\r\nMandname=alt\r\nX=1"));
    addStandardValues(l, standard(), QStringLiteral("zqArchiv.dll"));
    // Bedname replaced in its place, Mandname removed (no client name set), the rest appended in order.
    EXPECT_EQ(l.lines(), (QStringList{"Bedname=MAX", "X=1", "ProgTitle=VAMO", "Sprache=DEU",
                                      "DatabaseName=/db.fdb", "Zoom=100"}));
}

TEST(PluginParameters, CredentialsOnlyForPluginsWithTheirOwnConnection)
{
    // The words are matched regardless of case, and each of them receives both the user name and
    // the password from the connection.
    for (const char* word : {"zqReporter.dll", "ZQREPORTER4.DLL", "zqSQLSystem.dll", "zqSelektion.dll"}) {
        ParameterLines l;
        addStandardValues(l, standard(), QString::fromLatin1(word));
        EXPECT_EQ(l.value(QStringLiteral("DBUserName")), QStringLiteral("SYSDBA")) << word;
        EXPECT_EQ(l.value(QStringLiteral("DBpassword")), QStringLiteral("pw")) << word;
    }
    for (const char* word : {"zqArchiv.dll", "zqEditor.dll", "zqBRQPLZ.dll", "zqEcho.dll"}) {
        // For plug-ins outside that set, every line with these keys is removed, whatever its case
        // and even when it repeats.
        ParameterLines l = ParameterLines::fromText(QStringLiteral("DBpassword=x\r\nDBUSERNAME=y\r\ndbpassword=z"));
        addStandardValues(l, standard(), QString::fromLatin1(word));
        EXPECT_FALSE(l.text().contains(QStringLiteral("DBpassword"), Qt::CaseInsensitive)) << word;
        EXPECT_FALSE(l.text().contains(QStringLiteral("DBUserName"), Qt::CaseInsensitive)) << word;
    }
}

TEST(PluginParameters, TheOperatorsPasswordNeverGoesOut)
{
    for (const char* word : {"zqReporter.dll", "zqArchiv.dll"}) {
        // The archive receives the whole settings text, which holds the operator's password.
        ParameterLines l = ParameterLines::fromText(QStringLiteral("BedPass=secret\r\nA=1\r\nbedpass=again"));
        // Every BedPass line, whatever its case, is removed for both kinds of plug-in.
        addStandardValues(l, standard(), QString::fromLatin1(word));
        EXPECT_FALSE(l.text().contains(QStringLiteral("secret"))) << word;
        EXPECT_FALSE(l.text().contains(QStringLiteral("again"))) << word;
    }
}

TEST(PluginParameters, ReportValuesFromTheSettings)
{
    TBasisDefs defs;
    defs.SetValue(QStringLiteral("ExePath"), QStringLiteral("/opt/vamo/"));
    defs.SetValue(QStringLiteral("MandPfad"), QStringLiteral("/data/M1"));
    defs.SetDate(QStringLiteral("VonGJahr"), QDate(2026, 1, 1));
    defs.SetDate(QStringLiteral("BisGJahr"), QDate(2026, 12, 31));
    // The ReportDesigner entry of this group decides showDesigner: Nein turns it off and JA turns
    // it on.
    defs.List(QStringLiteral("GruppeEinstellung")) = QStringList{QStringLiteral("ReportDesigner=Nein")};
    const ReportValues v = ReportValues::from(defs, {});
    // The report folder is ExePath plus Reports, with no slash at the end. The client's report
    // folder is MandPfad with a slash added between the parts and another at the end.
    EXPECT_EQ(v.reportPfad, QStringLiteral("/opt/vamo/Reports"));
    EXPECT_EQ(v.mandantenReportPfad, QStringLiteral("/data/M1/Reports/"));
    // Dates are written with the short date format of the settings.
    EXPECT_EQ(v.vonGJahr, QDate(2026, 1, 1).toString(defs.formats().ShortDateFormat));
    EXPECT_FALSE(v.showDesigner);
    defs.List(QStringLiteral("GruppeEinstellung")) = QStringList{QStringLiteral("ReportDesigner=JA")};
    EXPECT_TRUE(ReportValues::from(defs, {}).showDesigner);
}

TEST(PluginParameters, ReportParametersOverwriteShowDesignerAndAppendVariables)
{
    ReportValues v;
    v.sprache = QStringLiteral("DEU");
    v.bedName = QStringLiteral("MAX");
    v.showDesigner = false;
    v.reportVariables = {QStringLiteral("Firma=Muster"), QStringLiteral("Jahr=2026")};
    ParameterLines l = ParameterLines::fromText(QStringLiteral("Reportname=KILV*.fr4\r\nShowDesigner=1\r\nVAR_Jahr=1"));
    // The existing ShowDesigner line is overwritten in place with 0. Sprache, VAR_BEDNAME,
    // VAR_Sprache and one VAR_ line for each report variable are then appended, so a second
    // VAR_Jahr follows the existing one rather than replacing it.
    addReportParameters(l, v);
    EXPECT_EQ(l.lines(), (QStringList{"Reportname=KILV*.fr4", "ShowDesigner=0", "VAR_Jahr=1", "Sprache=DEU",
                                      "VAR_BEDNAME=MAX", "VAR_Sprache=DEU", "VAR_Firma=Muster", "VAR_Jahr=2026"}));
}

TEST(PluginParameters, EditorCallForAnOwnerThatIsNoMemo)
{
    // With no memo, any Modus line is dropped from the lines. The text, trailing space trimmed and
    // in Windows-1252, goes after the marker, and RTFLength counts its bytes: 9 for Modus=RTF, 2
    // for CR LF, 5 for Text= and 1 for ä, which is 17.
    const EditorCall empty = prepareEditorCall(QString(), {});
    EXPECT_EQ(empty.lines.lines(), QStringList{"RTFLength=0"});
    EXPECT_EQ(empty.tail, QByteArray("\r\nRTFBEGINN="));

    const EditorCall text = prepareEditorCall(QStringLiteral("Modus=RTF\r\nText=ä "), {});
    EXPECT_EQ(text.lines.lines(), (QStringList{"Text=ä ", "RTFLength=17"}));
    EXPECT_EQ(text.tail, QByteArray("\r\nRTFBEGINN=Modus=RTF\r\nText=\xE4"));
}

TEST(PluginParameters, EditorCallForAMemo)
{
    // For a memo whose second flag is set, Modus=RTF is added and RTFLength is the 9 bytes of the
    // memo. With that flag clear, a Modus line is removed and the trailing newline is not counted,
    // so the length is 9 and not 10.
    const EditorCall rich = prepareEditorCall(QStringLiteral("A=1"), {true, true, QByteArray("{\\rtf1 x}")});
    EXPECT_EQ(rich.lines.lines(), (QStringList{"A=1", "Modus=RTF", "RTFLength=9"}));
    EXPECT_EQ(rich.tail, QByteArray("\r\nRTFBEGINN={\\rtf1 x}"));

    const EditorCall plain = prepareEditorCall(QStringLiteral("Modus=RTF"), {true, false, QByteArray("{\\rtf1 x}\n")});
    EXPECT_EQ(plain.lines.lines(), QStringList{"RTFLength=9"});
}

TEST(PluginParameters, EditorReply)
{
    // RTFLength limits the bytes taken after RTFBEGINN=, so abcdef gives abc, and a larger length
    // takes only what is there. Without RTFLength everything after the marker is taken,
    // RTFLength=0 gives nothing, a reply without the marker comes back whole, and zero bytes
    // inside the content are kept.
    EXPECT_EQ(editorContentFromReply("RTFLength=3\r\n\r\nRTFBEGINN=abcdef"), QByteArray("abc"));
    EXPECT_EQ(editorContentFromReply("RTFLength=99\r\n\r\nRTFBEGINN=abc"), QByteArray("abc"));
    EXPECT_EQ(editorContentFromReply("RTFBEGINN=abc"), QByteArray("abc"));
    EXPECT_EQ(editorContentFromReply("RTFLength=0\r\nRTFBEGINN=abc"), QByteArray());
    EXPECT_EQ(editorContentFromReply("{\\rtf1 whole}"), QByteArray("{\\rtf1 whole}"));
    EXPECT_EQ(editorContentFromReply(QByteArray("RTFLength=3\r\nRTFBEGINN=a\0c", 26)), QByteArray("a\0c", 3));
}

} // namespace
