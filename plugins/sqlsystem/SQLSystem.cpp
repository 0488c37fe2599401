// The SQL tool (libzqSQLSystem.so): statements on a connection of its own, for operators of group ADMIN only.
#include "plugins/common/PluginWindows.h"
#include "plugins/sqlsystem/SqlWindow.h"

#include <QMessageBox>

using namespace vamo::sqltool;

namespace {

std::optional<QByteArray> serve(QWidget* owner, const vamo::plugin::Params& p)
{
    try {
        SqlSession session(p);
        SqlWindow window(session, owner);
        window.exec();
    } catch (const SqlToolError& e) {
        QMessageBox::warning(owner, QStringLiteral("SQL-System"), e.message());
        return std::nullopt;
    }
    return vamo::plugin::Reply().add(QStringLiteral("ModalResult"), QStringLiteral("True")).bytes();
}

} // namespace

VAMO_WINDOW_PLUGIN(serve)
