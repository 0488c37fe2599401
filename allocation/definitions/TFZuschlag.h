#pragma once
// TFZuschlag ("Zuschlag"): the surcharge definitions (K_VERRECH kind "Z"). A surcharge is a percentage on a
// reference cost type ("P", "Prozentsatz") or an overhead surcharge rate ("G", "Gemeinkosten-Zuschlagsatz") whose
// overhead and direct-cost bases are reference selections in a property sheet bound to the definition.
#include "framework/forms/TsForm.h"

#include <memory>

class QCloseEvent;
class QStatusBar;
class QTabWidget;
class TDataSource;
class TsEdit;
class TsTable;

namespace vamo::grid {
class TsDatagrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::table {
class RowSave;
}

namespace vamo::allocation {


class TFZuschlag : public forms::TsForm {
    Q_OBJECT
public:
    explicit TFZuschlag(QWidget* owner = nullptr);
    ~TFZuschlag() override;

    void FormInit() override;

    grid::TsNavBar* pNavBar1 = nullptr;
    TsEdit* ED_Verrechnr = nullptr;
    TsEdit* ED_Bezeich = nullptr;
    TsEdit* ED_Zuschart = nullptr;
    TsEdit* ED_Sendekoart = nullptr;
    QTabWidget* PC_Detail = nullptr;
    QWidget* TS_Prozentsatz = nullptr;
    QWidget* TS_Zuschlagsatz = nullptr;
    grid::TsDatagrid* GR_Detailvar = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    TsTable* TA_Verrech = nullptr;
    TDataSource* DS_Verrech = nullptr;

    // The current definition changed: page and status bar.
    void RecordDisplay();
    // The text the sheet shows in the value cell of a row (by its ID) that holds the value (as read from the
    // definition, or typed and not stored yet): a choice row its line, any other row the value.
    QString ShownValue(int id, const QString& value) const;
    // The reference selection editor for the current sheet row (rows of a selection field only); true when it
    // opened.
    bool EditRowSelection();
    // The selection editor for a single edit bound to a selection field.
    void ED_REFKOART1ButtonClick(TsEdit* edit);
    bool FormCloseQuery();

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void navBarClick(QObject* sender, bool& ok);
    void takeSelection(const QString& field, const QString& current);
    // The edit of the reference cost type shows a stored number of either decimal separator.
    void showSendingCostType();
    bool displaying_ = false;
    std::unique_ptr<table::RowSave> save_;
};

} // namespace vamo::allocation
