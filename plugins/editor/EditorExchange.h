#pragma once
// The texts the editor plug-in exchanges with the program. The call: Name=Value lines ("Modus=RTF" when the memo
// holds rich text, "RTFLength=<n>"), an empty line, then "RTFBEGINN=" and the n bytes of the text to edit. The
// reply: "ModalResult=True", "RTFLength=<n>", an empty line, "RTFBEGINN=" and the n bytes of the edited text.
#include "plugins/common/PluginText.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vamo::editor {

struct EditorRequest {
    vamo::plugin::Params params;
    bool richText = false; // "Modus=RTF"
    QByteArray content;    // the text to edit: RTF, or plain windows-1252 text
};

// Reads a call. Without "RTFBEGINN=" the whole text after the lines is the content; "RTFLength" never reaches
// past the bytes that are there.
EditorRequest parseEditorRequest(QByteArrayView bytes);

QByteArray editorReply(const QByteArray& content);

} // namespace vamo::editor
