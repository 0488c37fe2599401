// The editor plug-in: the exchange texts, the window's formatting and what OK and Cancel hand back.
#include "framework/text/Rtf.h"
#include "plugins/PluginApi.h"
#include "plugins/editor/EditorDialog.h"
#include "plugins/editor/EditorExchange.h"

#include <QAction>
#include <QApplication>
#include <QLibrary>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vamo::editor;

namespace {

// RTF as another program wrote it: its own spacing and groups that our writer would not produce.
const QByteArray kForeignRtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
                               "\\viewkind4\\uc1\\pard\\f0\\fs20 Hallo \\'e4u\\'dfere Welt\\par\r\n}\r\n";

// Builds a call as the program sends it, with RTFLength taken from the content's size.
QByteArray call(const QByteArray& content, bool rtf)
{
    QByteArray lines = "Bedname=ADMIN\r\n";
    if (rtf)
        lines += "Modus=RTF\r\n";
    lines += "RTFLength=" + QByteArray::number(content.size()) + "\r\n";
    return lines + "\r\nRTFBEGINN=" + content;
}

// Answers the editor window that showform opens once it is shown (the library's window class is its own, so it
// is reached through Qt's classes).
void answerWindow(bool accept, const std::function<void(QDialog&)>& edit = {})
{
    // A zero-delay timer fires only once the event loop runs, which happens inside the dialog's
    // exec within showform. So it must be set up before showform is called.
    QTimer::singleShot(0, [=] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        if (edit)
            edit(*dlg);
        // A lambda captured by value keeps accept and edit alive until the timer fires.
        accept ? dlg->accept() : dlg->reject();
    });
}

ShowFormFunction editorLibrary()
{
    // Being static, the library is loaded once and stays loaded, so its reply buffer lives across
    // calls.
    static QLibrary lib(QStringLiteral(VAMO_PLUGIN_DIR "/libzqEditor.so"));
    if (!lib.isLoaded() && !lib.load())
        return nullptr;
    // A library without the export resolves to null, which the test asserts against.
    return reinterpret_cast<ShowFormFunction>(lib.resolve("showform"));
}

QByteArray contentOf(const char* reply)
{
    // Replies share the call's marker layout, so the request parser reads the content back out of
    // them.
    return parseEditorRequest(QByteArray(reply)).content;
}

} // namespace

TEST(Exchange, CallIsReadByItsLengthAndTheReplyCarriesTheTextAfterTheMarker)
{
    struct Case {
        QByteArray bytes;
        bool rich;
        QByteArray content;
    } cases[] = {
        {call("{\\rtf1 x}", true), true, "{\\rtf1 x}"},
        {call("plain\r\ntext", false), false, "plain\r\ntext"},
        {call("", false), false, ""},
        {"RTFLength=3\r\n\r\nRTFBEGINN=abcdef", false, "abc"},
        {"RTFLength=99\r\n\r\nRTFBEGINN=abc", false, "abc"},      // never past the bytes that are there
        {"Modus=rtf\r\nRTFLength=x\r\n\r\nRTFBEGINN=a=b", true, "a=b"}, // no usable length: all that follows
    };
    // The cases cover the length cutting the content, the length being capped at the bytes there,
    // "Modus=rtf" matching without regard to case, and a '=' inside the content staying part of
    // it.
    for (const Case& c : cases) {
        const EditorRequest r = parseEditorRequest(c.bytes);
        EXPECT_EQ(r.richText, c.rich) << c.bytes.constData();
        EXPECT_EQ(r.content, c.content) << c.bytes.constData();
    }
    // RTFLength=9 is the size of "{\rtf1 x}".
    EXPECT_EQ(editorReply("{\\rtf1 x}"), QByteArray("ModalResult=True\r\nRTFLength=9\r\n\r\nRTFBEGINN={\\rtf1 x}"));
    // Foreign RTF passes through a reply and the parser unchanged.
    EXPECT_EQ(contentOf(editorReply(kForeignRtf).constData()), kForeignRtf);
}

TEST(Window, UneditedTextComesBackByteForByte)
{
    // Without edits, RTF, plain windows-1252 text with byte 0xE4, and empty content all come back
    // exactly.
    for (const QByteArray& content : {kForeignRtf, QByteArray("Zeile 1\r\nZeile \xe4 2"), QByteArray()}) {
        EditorDialog dlg(content);
        EXPECT_EQ(dlg.result(), content);
    }
}

TEST(Window, FormattingTheSelectionIsWrittenAsRtf)
{
    struct Case {
        const char* name;
        std::function<void(EditorDialog&)> apply;
        const char* expected;
    } cases[] = {
        {"bold", [](EditorDialog& d) { d.bold->trigger(); }, "Hallo \\b\\'e4u\\'dfere\\b0  Welt"},
        {"italic", [](EditorDialog& d) { d.italic->trigger(); }, "Hallo \\i\\'e4u\\'dfere\\i0  Welt"},
        {"underline", [](EditorDialog& d) { d.underline->trigger(); }, "Hallo \\ul\\'e4u\\'dfere\\ulnone  Welt"},
        {"size", [](EditorDialog& d) { d.applySize(16); }, "\\fs32"},
        {"colour", [](EditorDialog& d) { d.applyColour(QColor(255, 0, 0)); }, "\\red255\\green0\\blue0"},
        {"centre", [](EditorDialog& d) { d.alignCenter->trigger(); }, "\\qc"},
    };
    for (const Case& c : cases) {
        EditorDialog dlg(kForeignRtf);
        QTextCursor cur(dlg.edit()->document());
        cur.setPosition(6);
        // "Hallo " is 6 characters, so positions 6 to 12 cover the 6 characters of "äußere".
        cur.setPosition(12, QTextCursor::KeepAnchor); // "äußere"
        dlg.edit()->setTextCursor(cur);
        c.apply(dlg);
        // The formatting marks the text as changed, so result() is newly written RTF, not the
        // foreign bytes.
        const QByteArray rtf = dlg.result();
        EXPECT_TRUE(rtf.contains(c.expected)) << c.name << "\n" << rtf.constData();
        // Read again, the text is the same and a bold word stays bold.
        QTextDocument again;
        // Each result must read back as RTF with the same plain text.
        ASSERT_TRUE(vamo::text::readRtf(rtf, again).ok());
        EXPECT_EQ(again.toPlainText(), QString::fromUtf8("Hallo äußere Welt")) << c.name;
    }
    EditorDialog dlg(kForeignRtf);
    QTextCursor cur(dlg.edit()->document());
    cur.setPosition(6);
    cur.setPosition(12, QTextCursor::KeepAnchor);
    dlg.edit()->setTextCursor(cur);
    dlg.bold->trigger();
    QTextDocument again;
    vamo::text::readRtf(dlg.result(), again);
    QTextCursor probe(&again);
    // Position 8 lies inside "äußere" and position 3 inside "Hallo"; only the first should read
    // back bold.
    probe.setPosition(8);
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
    probe.setPosition(3);
    EXPECT_NE(probe.charFormat().fontWeight(), QFont::Bold);
}

TEST(Library, OkRepliesTheTextAndCancelRepliesNull)
{
    ShowFormFunction showform = editorLibrary();
    ASSERT_NE(showform, nullptr);
    const QByteArray params = call(kForeignRtf, true);

    // The answer is queued before the call, because showform blocks in the dialog until it closes.
    answerWindow(true);
    // An untouched dialog accepted with OK replies with the original bytes.
    const char* unchanged = showform(nullptr, params.constData());
    ASSERT_NE(unchanged, nullptr);
    EXPECT_EQ(contentOf(unchanged), kForeignRtf);

    answerWindow(true, [](QDialog& d) {
        d.findChild<QTextEdit*>()->selectAll();
        // The bold action is found by its tooltip "Fett", since the dialog is only reached through
        // Qt's classes.
        for (QAction* a : d.findChildren<QAction*>())
            if (a->toolTip() == QLatin1String("Fett"))
                a->trigger();
    });
    const char* bold = showform(nullptr, params.constData());
    ASSERT_NE(bold, nullptr);
    // "\b" must be followed by something other than '0' or a lowercase letter, which rules out
    // "\b0" and control words such as "\blue".
    EXPECT_TRUE(QString::fromLatin1(contentOf(bold)).contains(QRegularExpression(QStringLiteral("\\\\b[^0a-z]")))) << bold;

    answerWindow(false, [](QDialog& d) { d.findChild<QTextEdit*>()->insertPlainText(QStringLiteral("weg")); });
    // Cancel replies null even after text was typed.
    EXPECT_EQ(showform(nullptr, params.constData()), nullptr);
}
