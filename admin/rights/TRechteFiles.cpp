// The menu and language files of the rights administration: loading a menu file into the group, saving the group's
// menu as a file (keeping that file's toolbar) and saving the menu language file.
#include "admin/rights/TRechte.h"

#include "admin/logon/OperatorSettings.h"
#include "admin/menu/MenuLanguage.h"
#include "admin/rights/GroupMenu.h"
#include "admin/rights/RecordHelpers.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/FileDialogs.h"
#include "framework/table/TsTable.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

namespace vamo::rights {

using menu::MenuEntry;

// --- Menu and language files -------------------------------------------------------------------------------------

void TRechte::BT_OpenmenueClick()
{
    // Asks for a menu file in the program's Design folder and confirms the file by name. It then
    // reads the lines and asks whether to merge them with the current tree entries or replace
    // them.
    forms::FileDialogRequest request;
    request.initialDir = exePath() + QStringLiteral("Design");
    request.filter = QStringLiteral("Menü (*_Menue*.txt)|*_Menue*.txt");
    const QString file = forms::ExecuteFileRequest(request, this);
    // A cancelled dialog returns an empty name, and nothing changes.
    if (file.isEmpty())
        return;
    if (sMessageDlg(QStringLiteral("?J_A"), windowTitle(), QStringLiteral("Möchten Sie das Menü \"%s\"\n\nübernehmen ?"),
                    QStringLiteral("srechte_363"), {QFileInfo(file).fileName()})
        != mrYes)
        return;
    const QStringList lines = menu::readTextFileLines(file);
    const bool merge = sMessageDlg(QStringLiteral("?J_N"), windowTitle(), QStringLiteral("Menüs mischen ?"),
                                   QStringLiteral("srechte_364"), {})
                       == mrYes;
    postPending();
    const std::optional<QList<MenuEntry>> entries = entriesFromMenuFile(TreeEntries(), lines, merge);
    // No valid entry in the file leaves the tree unchanged; the merged and the replaced case each
    // show their own message ID.
    if (!entries) {
        if (merge)
            sMessageDlg(QStringLiteral("!"), windowTitle(), QStringLiteral("Kein gültiger Menüeintrag gefunden."),
                        QStringLiteral("srechte_378"), {});
        else
            sMessageDlg(QStringLiteral("!"), windowTitle(), QStringLiteral("Kein gültiger Menüeintag gefunden."),
                        QStringLiteral("srechte_369"), {});
        return;
    }
    // The entries rebuild the tree, the current item is selected again, and the form is marked as
    // changed.
    ParseMenu(*entries);
    selectNode(TV_Menu->currentItem());
    MarkChanged();
}

// Offers ProgName + "_Menue.txt" in the Design folder; for example, program "ABC" gives
// "ABC_Menue.txt".
void TRechte::BT_SaveMenueClick()
{
    forms::FileDialogRequest request;
    request.save = true;
    request.initialDir = exePath() + QStringLiteral("Design");
    request.filter = QStringLiteral("Menü (*_Menue.txt)|*_Menue.txt");
    request.defaultExt = QStringLiteral("txt");
    request.fileName = setting("ProgName") + QStringLiteral("_Menue.txt");
    const QString file = forms::ExecuteFileRequest(request, this);
    if (file.isEmpty())
        return;
    postPending();
    // The toolbar section of the file being overwritten stays.
    QStringList fileToolbar;
    // Only an existing file has a toolbar to keep; for a new file the list stays empty and the
    // text gets no kept toolbar lines.
    if (QFileInfo::exists(file))
        fileToolbar = menu::sectionLines(menu::readTextFileLines(file), QStringLiteral("SYMBOLLEISTE"));
    // Creates the target folder when missing, so writing into a new Design folder does not fail
    // for lack of a directory.
    QDir().mkpath(QFileInfo(file).absolutePath());
    menu::writeTextFileLines(file, groupMenuText(TreeEntries(), BasisDefs().List(QStringLiteral("Rechte")), rightsRows(), fileToolbar));
}

// Saves the captions of TA_MenueOpt as a menu language file in the Sprachen folder. The file name
// comes from the program and the operator's language, or from the default language when none is
// set.
void TRechte::SB_SpracheClick()
{
    const QString sprache = setting("Sprache");
    forms::FileDialogRequest request;
    request.save = true;
    request.initialDir = exePath() + QStringLiteral("Sprachen");
    request.filter = QStringLiteral("Sprache (*_Menue.???.txt)|*_Menue.???.txt");
    request.fileName = menu::menuLanguageFileName(setting("ProgName"), sprache.isEmpty() ? logon::kDefaultSprache : sprache)
                           .value_or(QString());
    const QString file = forms::ExecuteFileRequest(request, this);
    if (file.isEmpty())
        return;
    postPending();
    // The captions in the order of their numbers.
    QList<MenuEntry> entries;
    // The callback returns true on every row and collects one entry per record.
    forEachRecord(*TA_MenueOpt, [this, &entries] {
        entries << entryOfRow();
        return true;
    });
    // The merge question comes only for an existing file, because the && stops before the dialog;
    // a new file is always written whole.
    const bool merge = QFileInfo::exists(file)
                       && sMessageDlg(QStringLiteral("?_JN"), windowTitle(), QStringLiteral("Sprachdateien mischen ?"),
                                      QStringLiteral("srechte_1208"), {})
                              == mrYes;
    QDir().mkpath(QFileInfo(file).absolutePath());
    menu::writeMenuLanguageFile(file, menu::menuLanguageLines(entries), merge);
}

} // namespace vamo::rights
