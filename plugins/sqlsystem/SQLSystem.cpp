// The SQL tool (libzqSQLSystem.so): statements on a connection of its own, for operators of group ADMIN only.
#include "plugins/PluginApi.h"
#include "plugins/common/PluginWindows.h"
#include "plugins/sqlsystem/SqlWindow.h"

#include <QMessageBox>

using namespace vamo::sqltool;

namespace {
vamo::plugin::ReplyBuffer reply;
} // namespace

VAMO_PLUGIN_EXPORT const char* showform(void* parent, const char* params)
{
    auto* owner = static_cast<QWidget*>(parent);
    if (!vamo::plugin::hasWidgets())
        return reply.none();
    try {
        SqlSession session(vamo::plugin::Params::fromBytes(params ? params : ""));
        SqlWindow window(session, owner);
        window.exec();
    } catch (const SqlToolError& e) {
        QMessageBox::warning(owner, QStringLiteral("SQL-System"), e.message());
        return reply.none();
    }
    return reply.keep(vamo::plugin::Reply().add(QStringLiteral("ModalResult"), QStringLiteral("True")).bytes());
}

VAMO_PLUGIN_REPLY_SIZE(reply)
