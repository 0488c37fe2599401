// The selection plug-in (libzqSelektion.so): "Selektion=<file>" names a selection file (see Selection.h); the
// operator fills in its fields. The file must lie in the client folder, the data root or the shipped files.
#include "plugins/PluginApi.h"
#include "plugins/common/PluginWindows.h"
#include "plugins/selektion/SelectionCatalogue.h"
#include "plugins/selektion/SelectionDialog.h"

#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/core/Paths.h"

#include <QFile>
#include <QMessageBox>

using namespace vamo::selection;

namespace {

vamo::plugin::ReplyBuffer reply;


} // namespace

VAMO_PLUGIN_EXPORT const char* showform(void* parent, const char* params)
{
    auto* owner = static_cast<QWidget*>(parent);
    if (!vamo::plugin::hasWidgets())
        return reply.none();
    try {
        const auto p = vamo::plugin::Params::fromBytes(params ? params : "");
        SelectionFile file = readSelectionFile(p);
        applyCallValues(file, p);
        std::optional<QSet<QString>> columns;
        if (!file.table.isEmpty())
            columns = tableColumns(p, file.table);
        SelectionDialog dlg(
            file,
            [&](const QString& name, const QStringList& values) { return evaluate(file, name, values, columns); },
            owner);
        if (dlg.exec() != QDialog::Accepted)
            return reply.none();
        return reply.keep(dlg.result().replyBytes());
    } catch (const SelectionError& e) {
        QMessageBox::warning(owner, QStringLiteral("Selektion"), e.text());
    } catch (const EVamo& e) {
        QMessageBox::warning(owner, QStringLiteral("Selektion"), e.text());
    }
    return reply.none();
}

VAMO_PLUGIN_REPLY_SIZE(reply)
