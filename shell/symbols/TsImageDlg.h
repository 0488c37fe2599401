#pragma once
// "Symbol": the pictures of the toolbar image list, to choose one (its index) or to add pictures from bitmap files
// and delete added ones. The blank places between the built-in pictures and index 101 are not shown; pictures up to
// index 100 cannot be deleted. Adding and deleting change the main window's list at once and rewrite its strip
// file.
#include "framework/forms/TsForm.h"

#include <functional>

class QAbstractButton;
class QTreeWidget;

namespace vamo::grid {
class TsNavBar;
}

namespace vamo::shell {
class ToolbarImages;
}

namespace vamo::shell::symbols {

class TsImageDlg : public forms::TsForm {
    Q_OBJECT
public:
    explicit TsImageDlg(QWidget* owner = nullptr);

    QTreeWidget* ListView = nullptr;
    grid::TsNavBar* NavBar = nullptr;
    QAbstractButton *SB_Append = nullptr, *SB_Delete = nullptr;

    // In: the picture to preselect (-1 none); out, on OK: the chosen picture.
    int SelectedIndex = -1;
    bool Shown = false;

    // The image list and its strip file (default: the main window's); tests give their own.
    ToolbarImages* Images = nullptr;
    QString StripFile;
    // The bitmap files to add (default: the open dialog "Bilder hinzufügen" in the Design folder).
    std::function<QStringList()> ChooseFiles;

    void FormInit() override;
    // Takes the selected item's index and closes with OK; nothing without a selection.
    void Choose();
    void SB_AppendClick();
    void SB_DeleteClick();

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void fill();
    void addItem(int index);
    void writeStrip();
};

// Registers the rights administration so that its symbol button opens this dialog.
void registerRightsFormWithImageDialog();

} // namespace vamo::shell::symbols
