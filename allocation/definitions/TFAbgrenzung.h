#pragma once
// TFAbgrenzung, the accrual definitions ("Abgrenzung"): the K_VERRECH rows of kind "A" with number, description
// and accrual kind ("1" plan costs, "2" accrual). Their amounts are plan lines kept by the plan-cost editor; two
// of its instances are embedded read-only: the plan costs of the assignment row's own account and cost type, and
// the accrual plan of the account "A" + number. The kind chooses the page shown. Opened modally through
// "ShowAccrualEditor" by the assignment row editor with the row's verrechnr, ktnr and koartnr; it answers the
// number of the definition current when it closes.
#include "framework/forms/TsForm.h"

#include <QPointer>

#include <memory>

class QCloseEvent;
class QStatusBar;
class QTabWidget;
class QToolButton;
class TDataSource;
class TsEdit;
class TsTable;

namespace vamo::grid {
class TsNavBar;
class TsPanel;
} // namespace vamo::grid

namespace vamo::postings::plan {
class TKPeriodenPlanung;
}

namespace vamo::table {
class RowSave;
}

namespace vamo::allocation {


class TFAbgrenzung : public forms::TsForm {
    Q_OBJECT
public:
    explicit TFAbgrenzung(QWidget* owner = nullptr);
    ~TFAbgrenzung() override;

    void FormInit() override;

    grid::TsNavBar* pNavBar1 = nullptr;
    TsEdit* ED_Verrechnr = nullptr;
    TsEdit* ED_Bezeich = nullptr;
    TsEdit* ED_Abgrenzungsart = nullptr;
    QToolButton* SB_Bearbeitung = nullptr;
    QTabWidget* PC_Mengen = nullptr;
    QWidget* TS_Abgrenzung = nullptr;
    QWidget* TS_PlanKosten = nullptr;
    grid::TsPanel* PAN_Abgrenz = nullptr;
    grid::TsPanel* PAN_Plankost = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    TsTable* TA_Verrech = nullptr;
    TDataSource* DS_Verrech = nullptr;

    // The embedded views (nullptr until their panel was first shown).
    postings::plan::TKPeriodenPlanung* PlanView() const;
    postings::plan::TKPeriodenPlanung* AccrualView() const;
    // Whether the accrual page is on display.
    bool AccrualPageShown() const;

    // The current definition changed: page, views and status bar follow it.
    void RecordChanged();
    // "&Bearbeitung": the plan-cost editor of the page on display, modally.
    void SB_BearbeitungClick();
    // The navigation bar's DELETE, INSERT and COPY.
    void DeleteDefinition();
    void InsertDefinition();
    void CopyDefinition();

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void closeEvent(QCloseEvent* e) override;

private:
    QString startKey(const char* name) const;
    QString currentNumber() const;
    QString planStart() const;
    QString accrualStart() const;
    void showPage(bool accrual);
    void refreshView(postings::plan::TKPeriodenPlanung* view, const QString& start);
    QWidget* createView(bool accrual);
    void updateStatusBar();
    void attachScroll(bool on);

    bool scrollAttached_ = false;
    bool creatingView_ = false; // a view's initialisation processes events: a panel's paint must not ask again
    std::unique_ptr<table::RowSave> save_;
};

// Opens the accrual definitions modally with the start text (verrechnr, ktnr, koartnr) and answers their return
// value (the number of the definition current at the close) whatever the modal result.
QString ShowAccrualEditor(QWidget* owner, const QString& startText);

// Registers the class "TFAbgrenzung" and the command "ShowAccrualEditor" with the built-in design.
void registerAccrualForms();

} // namespace vamo::allocation
