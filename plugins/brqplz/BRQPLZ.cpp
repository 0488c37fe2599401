// The postcode plug-in (libzqBRQPLZ.so): the lookups of postcodes, banks, countries, tax offices and labour offices
// from the lists in Lexikon (see Lookup.h).
#include "plugins/PluginApi.h"
#include "plugins/common/PluginWindows.h"
#include "plugins/brqplz/LookupDialog.h"

#include "framework/core/Codec.h"

#include <QFile>
#include <QMessageBox>

using namespace vamo::lookup;

namespace {
vamo::plugin::ReplyBuffer reply;
} // namespace

VAMO_PLUGIN_EXPORT const char* showform(void* parent, const char* params)
{
    auto* owner = static_cast<QWidget*>(parent);
    if (!vamo::plugin::hasWidgets())
        return reply.none();
    const auto p = vamo::plugin::Params::fromBytes(params ? params : "");
    const std::optional<LookupRequest> request = parseLookupRequest(p);
    if (!request) {
        QMessageBox::warning(owner, QStringLiteral("Nachschlagen"),
                             QStringLiteral("Unbekannte Liste \"%1\"").arg(p.value(QStringLiteral("Dialog"))));
        return reply.none();
    }
    const QString path = lookupFile(request->dialog, p.value(QStringLiteral("MandPfad")).trimmed());
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(owner, QStringLiteral("Nachschlagen"),
                             QStringLiteral("Die Liste Lexikon/%1.csv wurde nicht gefunden.").arg(request->dialog));
        return reply.none();
    }
    const LookupTable table = parseLookupCsv(file.readAll());
    LookupDialog dlg(request->dialog.left(1) + request->dialog.mid(1).toLower(), table,
                     startRow(table, request->start), owner);
    if (request->position)
        dlg.move(*request->position);
    if (dlg.exec() != QDialog::Accepted || dlg.chosenRow() < 0)
        return reply.none();
    return reply.keep(lookupReply(table, dlg.chosenRow(), request->ret));
}

VAMO_PLUGIN_REPLY_SIZE(reply)
