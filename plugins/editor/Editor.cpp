// The text editor of memo fields (libzqEditor.so): shows the memo's text with its formatting; OK replies the
// text (unedited byte for byte, edited as RTF), Cancel replies nothing.
#include "plugins/PluginApi.h"
#include "plugins/editor/EditorDialog.h"
#include "plugins/editor/EditorExchange.h"

#include <QApplication>

namespace {
vamo::plugin::ReplyBuffer reply;
} // namespace

VAMO_PLUGIN_EXPORT const char* showform(void* parent, const char* params)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return reply.none();
    const vamo::editor::EditorRequest request = vamo::editor::parseEditorRequest(params ? params : "");
    vamo::editor::EditorDialog dlg(request.content, static_cast<QWidget*>(parent));
    if (dlg.exec() != QDialog::Accepted)
        return reply.none();
    return reply.keep(vamo::editor::editorReply(dlg.result()));
}

VAMO_PLUGIN_EXPORT std::size_t showform_size()
{
    return reply.size();
}
