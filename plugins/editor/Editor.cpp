// The text editor of memo fields (libzqEditor.so): shows the memo's text with its formatting; OK replies the
// text (unedited byte for byte, edited as RTF), Cancel replies nothing.
#include "plugins/PluginApi.h"
#include "plugins/common/PluginWindows.h"
#include "plugins/editor/EditorDialog.h"
#include "plugins/editor/EditorExchange.h"


namespace {
vamo::plugin::ReplyBuffer reply;
} // namespace

VAMO_PLUGIN_EXPORT const char* showform(void* parent, const char* params)
{
    if (!vamo::plugin::hasWidgets())
        return reply.none();
    const vamo::editor::EditorRequest request = vamo::editor::parseEditorRequest(params ? params : "");
    vamo::editor::EditorDialog dlg(request.content, static_cast<QWidget*>(parent));
    if (dlg.exec() != QDialog::Accepted)
        return reply.none();
    return reply.keep(vamo::editor::editorReply(dlg.result()));
}

VAMO_PLUGIN_REPLY_SIZE(reply)
