#pragma once
// TKAdressentabelle: the persons of the client (table PERSONAL), edited directly in one grid; the managers of
// the cost centres and cost objects are chosen from them.
#include "masterdata/pattern/TGridListForm.h"

class QStatusBar;
class TDataSource;
class TsEdit;
class TsTable;
namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::masterdata {

class TKAdressentabelle : public TGridListForm {
    Q_OBJECT
public:
    explicit TKAdressentabelle(QWidget* owner = nullptr);

    TsTable* TA_PERSONAL = nullptr;
    TDataSource* DS_Personal = nullptr;
    grid::TsGrid* GR_Personal = nullptr;
    grid::TsNavBar* pNavBar1 = nullptr;
    TsEdit* ED_Filter = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
};

// Registers the form class "TKAdressentabelle" and its built-in design.
void registerAdressentabelleForm();

} // namespace vamo::masterdata
