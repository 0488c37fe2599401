/*
 * Lists the toolbar pictures as icons labelled with their index, lets the operator pick one, and
 * adds or deletes pictures, rewriting the strip file after each change. FormInit must run before
 * use: it takes the main window's list when none was given and fills the view. Choose stores
 * SelectedIndex and closes with result 1, which the rights form's SymbolDialog reads.
 */
#include "shell/symbols/TsImageDlg.h"

#include "admin/rights/TRechte.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Paths.h"
#include "framework/forms/FormBuilder.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "shell/main/TFHaupt.h"
#include "shell/main/ToolbarImages.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QFileDialog>
#include <QTreeWidget>
#include <exception>
#include <algorithm>
#include <memory>

// Outside any namespace, as the resource initialiser requires.
static void initImageDialogDesign() { Q_INIT_RESOURCE(symbol_designs); }

namespace vamo::shell::symbols {

TsImageDlg::TsImageDlg(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
    // The static makes the resource initialiser run once per process, however many dialogs are
    // created.
    static const bool designs = (initImageDialogDesign(), true);
    (void)designs;
    ChooseFiles = [this] {
        return QFileDialog::getOpenFileNames(this, QStringLiteral("Bilder hinzufügen"),
                                             paths::withSlash(paths::dataRoot()) + QStringLiteral("Design"),
                                             QStringLiteral("Bitmaps (*.bmp)"));
    };
}

void TsImageDlg::bindFields(forms::ComponentBinder& b)
{
    b.bind(ListView, QStringLiteral("ListView"))
        .bind(NavBar, QStringLiteral("NavBar"))
        .bind(SB_Append, QStringLiteral("SB_Append"))
        .bind(SB_Delete, QStringLiteral("SB_Delete"));
}

void TsImageDlg::FormCreate()
{
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setIconSize(QSize(32, 32));
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { Choose(); });
    // The handlers can throw (writeStrip's EFileError, a rethrown read failure), so they run
    // inside controls::runGuarded.
    connect(SB_Append, &QAbstractButton::clicked, this, [this] { controls::runGuarded([this] { SB_AppendClick(); }); });
    connect(SB_Delete, &QAbstractButton::clicked, this, [this] { controls::runGuarded([this] { SB_DeleteClick(); }); });
    NavBar->OnButtonClick = [this](QObject* sender, bool& ok) {
        // Only the SAVE button is handled here; it sets ok to false and takes the selection as a
        // double click would.
        if (sender->objectName().compare(QLatin1String("SAVE"), Qt::CaseInsensitive) == 0) {
            ok = false;
            Choose();
        }
    };
}

void TsImageDlg::FormInit()
{
    TsForm::FormInit();
    // A list given beforehand is kept. Without one and without a main window, Images stays null
    // and fill shows nothing.
    if (!Images) {
        if (TFHaupt* main = TFHaupt::find()) {
            Images = &main->toolbarImages();
            StripFile = main->toolbarStripFile();
        }
    }
    fill();
    Shown = true;
}

void TsImageDlg::addItem(int index)
{
    auto* item = new QTreeWidgetItem(ListView);
    item->setText(0, QString::number(index));
    item->setIcon(0, Images->icon(index));
    if (index == SelectedIndex) {
        item->setSelected(true);
        ListView->setCurrentItem(item);
    }
}

void TsImageDlg::fill()
{
    ListView->clear();
    if (!Images)
        return;
    for (int i = 0; i < Images->count(); ++i)
        if (i < Images->builtInCount() || i >= ToolbarImages::FirstAdded)
            addItem(i);
}

void TsImageDlg::Choose()
{
    const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
    // The current item counts only when it is also selected; otherwise the first selected item is
    // taken, and with none nothing happens.
    QTreeWidgetItem* item = ListView->currentItem() && ListView->currentItem()->isSelected()
        ? ListView->currentItem()
        : (selected.isEmpty() ? nullptr : selected.first());
    if (!item)
        return;
    SelectedIndex = item->text(0).toInt();
    SetModalResult(1);
}

void TsImageDlg::writeStrip()
{
    // With no strip file set, the change stays in memory only.
    if (!StripFile.isEmpty() && !Images->writeStrip(StripFile))
        throw EFileError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(StripFile));
}

void TsImageDlg::SB_AppendClick()
{
    if (!Images)
        return;
    const QStringList files = ChooseFiles ? ChooseFiles() : QStringList();
    bool added = false;
    // A file that cannot be read stops the appending; the pictures added before it stay and are written, then
    // its failure is reported (as is a strip that cannot be written).
    std::exception_ptr unread;
    for (const QString& file : files) {
        int count = 0;
        try {
            // The new pictures are the last count of the list: with 120 pictures after the append
            // and count 3, items 117, 118 and 119 are added to the view.
            count = Images->appendFile(file);
        } catch (const std::exception&) {
            unread = std::current_exception();
            break;
        }
        for (int i = 0; i < count; ++i)
            addItem(Images->count() - count + i);
        added = added || count > 0;
    }
    if (added)
        writeStrip();
    if (unread)
        std::rethrow_exception(unread);
}

void TsImageDlg::SB_DeleteClick()
{
    if (!Images)
        return;
    QList<int> indexes;
    // Only added pictures (FirstAdded or above) are collected; selected built-in ones are ignored.
    for (QTreeWidgetItem* item : ListView->selectedItems())
        if (const int index = item->text(0).toInt(); index >= ToolbarImages::FirstAdded)
            indexes << index;
    if (indexes.isEmpty())
        return;
    // Highest first, so that if a removal shifts the pictures after it, the indexes still to be
    // removed are unaffected.
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    for (int index : indexes)
        Images->remove(index);
    fill();
    writeStrip();
}

void TsImageDlg::closeEvent(QCloseEvent* e)
{
    Shown = false;
    TsForm::closeEvent(e);
}

void registerRightsFormWithImageDialog()
{
    rights::registerRightsForm();
    // Registered after rights::registerRightsForm under the name TRechte, so forms created by that
    // name get a SymbolDialog.
    forms::registerFormClass(QStringLiteral("TRechte"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
        auto* form = forms::TsForm::create<rights::TRechte>(owner, maskName);
        form->SymbolDialog = [form](int preselected) -> std::optional<int> {
            // The unique_ptr deletes the dialog when the call returns; FormInit runs before
            // ShowModal so that the list is filled.
            std::unique_ptr<TsImageDlg> dialog(forms::TsForm::create<TsImageDlg>(form));
            dialog->SelectedIndex = preselected;
            dialog->FormInit();
            dialog->ShowModal();
            // Only modal result 1, which Choose sets, answers an index; any other close answers
            // nullopt.
            return dialog->ModalResult() == 1 ? std::optional<int>(dialog->SelectedIndex) : std::nullopt;
        };
        return form;
    });
}

} // namespace vamo::shell::symbols
