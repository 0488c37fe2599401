#include "shell/lookup/GridLookupService.h"

#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/data/DataSet.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/lookup/GridButton.h"
#include "shell/dispatch/LookupRouting.h"
#include "shell/ktools/WriteRights.h"
#include "shell/lookup/LookupRequests.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <memory>

namespace vamo::shell {

namespace {

QString setting(const char* name) { return BasisDefs().GetValue(QLatin1String(name)); }

QString folderOf(const QString& stored)
{
    return stored.isEmpty() ? QString() : paths::withSlash(paths::fromStored(stored));
}

// A lookup writes into the asking form only below rights level 3 (read only).
bool mayWrite(QObject* owner)
{
    auto* w = qobject_cast<QWidget*>(owner);
    return !w || vamo::data::levelAllowsWrite(forms::formRecht(w), vamo::data::WriteKind::Edit);
}

} // namespace

std::optional<QString> lookupListFile(const QString& dialog, const QString& clientFolder, const QString& dataRoot,
                                      const QString& shippedFolder)
{
    QString name = dialog.trimmed();
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".GBTN");
    if (!paths::isSafeFileName(name))
        return std::nullopt;
    QStringList folders;
    for (const QString& f : {clientFolder, dataRoot, shippedFolder})
        if (!f.isEmpty())
            folders << f;
    return paths::lookup(folders, QStringLiteral("Grids/") + name);
}

QString ShowGridButtonDialog(const QString& request, QObject* owner)
{
    const QString dialog = sTextValue(request, QStringLiteral("Dialog"));
    const QString exePath = setting("ExePath");
    const std::optional<QString> file = lookupListFile(dialog, folderOf(setting("MandPfad")),
                                                       exePath.isEmpty() ? paths::withSlash(paths::dataRoot()) : folderOf(exePath),
                                                       paths::shippedDir());
    if (!file) {
        QString shown = dialog.trimmed();
        if (QFileInfo(shown).suffix().isEmpty())
            shown += QStringLiteral(".GBTN");
        sMessageDlg(QStringLiteral("!"), setting("ProgTitle"), QStringLiteral("Gridbuttondatei \"%s\" wurde nicht gefunden."),
                    QStringLiteral("Haupt_452"), {shown});
        return {};
    }
    std::unique_ptr<lookup::TFGridButton> list(lookup::TFGridButton::CreateFromFile(nullptr, *file));
    list->StartValue = sTextValue(request, QStringLiteral("Start"));
    list->ReturnValue = sTextValue(request, QStringLiteral("Return"));
    list->Filter = sTextValue(request, QStringLiteral("Filter"));
    const QString designer = setting("Designer");
    BasisDefs().SetValue(QStringLiteral("Designer"), QStringLiteral("0"));
    auto restore = qScopeGuard([&designer] { BasisDefs().SetValue(QStringLiteral("Designer"), designer); });
    const int left = sStrToInt(sTextValue(request, QStringLiteral("Left")));
    const int top = sStrToInt(sTextValue(request, QStringLiteral("Top")));
    if (left != 0 || top != 0)
        list->PopupAt(left, top);
    else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = list->frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        list->move(r.topLeft());
    }
    list->ShowModal();
    return list->ModalResult() == 1 ? list->ReturnValue : QString();
}

QString GridLookupService::serveLookup(const CommandRequest& request)
{
    QObject* owner = request.Owner;
    auto* edit = qobject_cast<TsCustomEdit*>(owner);
    auto* grid = qobject_cast<grid::TsGrid*>(owner);
    QString text = request.Start;
    if (request.Name.compare(QLatin1String("zqGridButton.dll"), Qt::CaseInsensitive) == 0) {
        // The sender names the list by its Dialog: the navigation bar, or an edit whose "..." runs the bar's
        // lookup on its own definition (the master forms); the caller applies the reply itself. An edit's list
        // opens below the edit.
        QString dialog;
        std::optional<QPoint> below;
        if (auto* bar = qobject_cast<grid::TsNavBar*>(request.Sender))
            dialog = bar->Dialog.Dialog;
        else if (auto* asking = qobject_cast<TsCustomEdit*>(request.Sender)) {
            // The bar takes an edit's choice into the record only where its form may change it: elsewhere the
            // list does not open (a list that finds a record opens at every level).
            if (!asking->Primary() && !asking->Dialog.Locate && !mayWrite(asking))
                return {};
            dialog = asking->Dialog.Dialog;
            below = asking->mapToGlobal(QPoint(0, asking->height()));
        }
        if (dialog.trimmed().isEmpty())
            return {};
        text = BuildBarLookupParams(dialog, request.Start, request.Return, request.Filter, request.Zusatz, below);
        return ShowGridButtonDialog(text, owner);
    }
    // The list opens only when its choice may go into the record: a level that forbids that write leaves the
    // dialog closed and the screen as it is. (A primary edit's list finds a record and writes none.) A choice the
    // asking form would not take (read only: see below) opens no list either, also over a memory table.
    TDataSet* target = edit ? (edit->Primary() ? nullptr : edit->LinkedDataSet()) : grid ? request.DataSet : nullptr;
    if (target && target->Active() && ktools::valueWriteRefused(target))
        return {};
    if (!mayWrite(owner))
        return {};
    if (edit)
        text = BuildEditLookupParams(edit);
    else if (grid)
        text = BuildGridLookupParams(grid);
    if (text.isEmpty())
        return {};
    QString result;
    if (isPostcodePluginLookup(text))
        result = BasisDefs().ExecuteCommand(owner, request.Sender, request.DataSet, 0, PostcodePluginWord, 1, text);
    else
        result = ShowGridButtonDialog(text, owner);
    if (result.isEmpty() || !mayWrite(owner))
        return result;
    if (edit)
        ApplyEditLookupResult(edit, result);
    else if (grid)
        ApplyGridLookupResult(request.DataSet, result);
    return result;
}

} // namespace vamo::shell
