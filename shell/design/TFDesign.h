#pragma once
// TFDesign ("Desing-Einstellungen"): edits the desktop colour, the desktop and logon pictures and the client-list
// switch of the design file. Its one row is loaded from the list "Design" when it is shown; posting the row writes
// those four keys into the design file (re-read, only these keys set) and lets the main window apply it.
#include "framework/forms/TsForm.h"
#include "shell/design/ColorChoice.h"


class TDataSource;
class TMemTable;
class TsCheck;
class TsEdit;

namespace vamo::grid {
class TsNavBar;
}

namespace vamo::design {

class TFDesign : public forms::TsForm {
    Q_OBJECT
public:
    explicit TFDesign(QWidget* owner = nullptr);

    void FormCreate() override;
    // FormShow: the row from the list "Design", posted with the controls disabled (no save).
    void FormInit() override;
    // The table's before-post handler: saves the row into the design file and applies it.
    void TA_1AfterPost();
    void ED_DesktopColorButtonClick();
    void sEdit2ButtonClick(TsEdit* edit);

    // Seam: the colour dialog (nothing: cancelled).
    ColorSeam chooseColor;

    grid::TsNavBar* NB_1 = nullptr;
    TsEdit* ED_DesktopColor = nullptr;
    TsEdit* sEdit2 = nullptr;
    TsEdit* sEdit3 = nullptr;
    TsCheck* sCheck1 = nullptr;
    TMemTable* TA_1 = nullptr;
    TDataSource* DS_1 = nullptr;
    QObject* OpenPicture = nullptr;
    QObject* ColorDialog = nullptr;

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void closeEvent(QCloseEvent* e) override;
};

void registerDesignForm();

} // namespace vamo::design
