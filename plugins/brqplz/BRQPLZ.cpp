// The postcode plug-in (libzqBRQPLZ.so): the lookups of postcodes, banks, countries, tax offices and labour offices
// from the lists in Lexikon (see Lookup.h).
#include "plugins/brqplz/LookupDialog.h"
#include "plugins/common/PluginWindows.h"

#include <QFile>
#include <QMessageBox>

using namespace vamo::lookup;

namespace {

std::optional<QByteArray> serve(QWidget* owner, const vamo::plugin::Params& p)
{
    const std::optional<LookupRequest> request = parseLookupRequest(p);
    if (!request) {
        QMessageBox::warning(owner, QStringLiteral("Nachschlagen"),
                             QStringLiteral("Unbekannte Liste \"%1\"").arg(p.value(QStringLiteral("Dialog"))));
        return std::nullopt;
    }
    const QString path = lookupFile(request->dialog, p.value(QStringLiteral("MandPfad")).trimmed());
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(owner, QStringLiteral("Nachschlagen"),
                             QStringLiteral("Die Liste Lexikon/%1.csv wurde nicht gefunden.").arg(request->dialog));
        return std::nullopt;
    }
    const LookupTable table = parseLookupCsv(file.readAll());
    LookupDialog dlg(request->dialog.left(1) + request->dialog.mid(1).toLower(), table,
                     startRow(table, request->start), owner);
    if (request->position)
        dlg.move(*request->position);
    if (dlg.exec() != QDialog::Accepted || dlg.chosenRow() < 0)
        return std::nullopt;
    return lookupReply(table, dlg.chosenRow(), request->ret);
}

} // namespace

VAMO_WINDOW_PLUGIN(serve)
