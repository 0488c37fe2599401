/*
 * Finds the selection-settings file of an import kind and lets the external selection dialog edit
 * it, storing the dialog's result in the current definition row. The file lives in the client
 * folder; when it is missing there, it is first copied in from a MetaDaten folder.
 */
#include "exchange/import/SelectionSettings.h"

#include "exchange/import/ImportKinds.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/data/DataSet.h"

#include <QDir>
#include <QFile>

namespace vamo::exchange::import {

QString selectionSettingsFile(const QString& kind, const QString& caption)
{
    const QString name = settingsFileFor(kind);
    const QString target = sAddPath(BasisDefs().GetValue(QStringLiteral("MandPfad")), name);
    // An existing copy in the client folder is used as it is and is never replaced by the shipped
    // one.
    if (QFile::exists(target))
        return target;
    const QString exe = BasisDefs().GetValue(QStringLiteral("ExePath"));
    // MetaDaten is searched under the program path (or the data root when no path is set), then in
    // the shipped folder. When neither holds the file, the program's own MetaDaten path is used,
    // so the message names a concrete path.
    const QStringList bases{exe.isEmpty() ? paths::dataRoot() : paths::fromStored(exe), paths::shippedDir()};
    const QString folder = paths::lookupFolder(bases, QStringLiteral("MetaDaten"), {name})
                               .value_or(QDir(exe).filePath(QStringLiteral("MetaDaten")));
    const QString source = sAddPath(folder, name);
    if (!QFile::exists(source)) {
        sMessageDlg(QStringLiteral("!o"), caption,
                    QStringLiteral("Die Datei \"%s\" fehlt.\\nBitte aktualisieren Sie die Version!"),
                    QStringLiteral("kimpdef_333"), {source});
        return {};
    }
    QFile::copy(source, target);
    return target;
}

bool editSelectionSettings(QWidget* owner, TDataSet& definitions, const QString& kind, const QString& caption)
{
    if (!definitions.Active() || definitions.IsEmpty())
        return false;
    const QString file = selectionSettingsFile(kind, caption);
    if (file.isEmpty())
        return false;
    // The dialog runs as an external command given the file. Only a ModalResult of "True", in any
    // letter case, leads to anything being stored.
    const QString reply = BasisDefs().ExecuteCommand(owner, nullptr, nullptr, 0, QStringLiteral("zqSelektion.dll"), 1,
                                                     QStringLiteral("Selektion=") + file);
    if (sTextValue(reply, QStringLiteral("ModalResult")).compare(QLatin1String("True"), Qt::CaseInsensitive) != 0)
        return false;
    if (definitions.State() == dsBrowse)
        definitions.Edit();
    definitions.FieldByName(QStringLiteral("einstellbez")).SetValue(sTextValue(reply, QStringLiteral("Selektion_Bezeichnung")));
    // Every non-blank reply line, trimmed, goes into "einstellungen" joined by commas, including
    // the ModalResult and description lines.
    QStringList lines = reply.split(QLatin1Char('\n'));
    for (QString& l : lines)
        l = l.trimmed();
    lines.removeAll(QString());
    definitions.FieldByName(QStringLiteral("einstellungen")).SetValue(sJoinFields(lines, QLatin1Char(','), false));
    return true;
}

} // namespace vamo::exchange::import
