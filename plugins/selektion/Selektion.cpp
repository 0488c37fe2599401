// The selection plug-in (libzqSelektion.so): "Selektion=<file>" names a selection file (see Selection.h); the
// operator fills in its fields. The file must lie in the client folder, the data root or the shipped files.
#include "plugins/common/PluginWindows.h"
#include "plugins/selektion/SelectionCatalogue.h"
#include "plugins/selektion/SelectionDialog.h"

#include "framework/core/Errors.h"

#include <QMessageBox>

using namespace vamo::selection;

namespace {

std::optional<QByteArray> serve(QWidget* owner, const vamo::plugin::Params& p)
{
    try {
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
            return std::nullopt;
        return dlg.result().replyBytes();
    } catch (const SelectionError& e) {
        QMessageBox::warning(owner, QStringLiteral("Selektion"), e.text());
    } catch (const EVamo& e) {
        QMessageBox::warning(owner, QStringLiteral("Selektion"), e.text());
    }
    return std::nullopt;
}

} // namespace

VAMO_WINDOW_PLUGIN(serve)
