// The postcode plug-in (libzqBRQPLZ.so): the lookups of postcodes, banks, countries, tax offices and labour offices
// from the lists in Lexikon (see Lookup.h), narrowed by the call's Filter (see RowFilter.h).
#include "plugins/brqplz/LookupDialog.h"
#include "plugins/brqplz/RowFilter.h"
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
    // The list's Filter holds here as it does in the program's lookup lists; one the list cannot take shows nothing.
    const LookupTable all = parseLookupCsv(file.readAll());
    const QString filterText = vamo::plugin::unmaskSpecial(p.value(QStringLiteral("Filter"))).trimmed();
    const std::optional<RowFilter> filter = RowFilter::parse(filterText, all);
    if (!filter) {
        QMessageBox::warning(owner, QStringLiteral("Nachschlagen"),
                             QStringLiteral("Der Filter \"%1\" passt nicht zur Liste %2.").arg(filterText, request->dialog));
        return std::nullopt;
    }
    const LookupTable table = filteredTable(all, *filter);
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
