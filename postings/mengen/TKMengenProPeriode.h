#pragma once
// "Mengen pro Periode": the quantity editor of one activity relation (sender ktnr, activity type leistnr, receiver
// empfktnr; all three required in the start value). It shows the planned and actual quantities of the 13 fiscal
// periods (the kind-L rows of K_MENGEN of the exact months; for a captured activity type, ERFASSART "B", the
// actual quantity is the sum of the kind-I rows and read-only), calculates them from totals ("Z" assign, "V"
// distribute), keeps the presets row of K_LEISTVOR and saves the presets row with the kind-L rows of the periods
// changed in the editor (and a row for a period that has none, zeros too) in one transaction: a failure writes
// nothing and leaves the presets row in edit. The edit that takes the presets row's lock first shows the periods
// another operator saved since they were read (postings/SavedPeriods.h).
#include "framework/forms/TsForm.h"
#include "postings/mengen/QuantityCalc.h"

class QCloseEvent;
class QLabel;
class QStatusBar;
class QToolButton;
class TDataSource;
class TMemTable;
class TsEdit;
class TsTable;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::postings::mengen {

class TKMengenProPeriode : public forms::TsForm {
    Q_OBJECT
public:
    explicit TKMengenProPeriode(QWidget* owner = nullptr);
    ~TKMengenProPeriode() override;

    void FormInit() override;
    // Writes the presets row and the changed periods in one transaction; false after a shown error.
    bool Save();
    void SB_BerechnenClick();
    void ApplyFieldRules();
    QString StatusText() const;

    bool ActualEditable = true;

    grid::TsNavBar* NV_Vorgab = nullptr;
    QLabel* TX_Leistung = nullptr;
    QLabel* TX_Sender = nullptr;
    QLabel* TX_Empf = nullptr;
    grid::TsGrid* GR_Meng = nullptr;
    QWidget* PAN_Berechnung = nullptr;
    TsEdit* ED_Einstell = nullptr;
    TsEdit* ED_VonPeriode = nullptr;
    TsEdit* ED_BisPeriode = nullptr;
    TsEdit* ED_Planges = nullptr;
    TsEdit* ED_Istges = nullptr;
    QToolButton* SB_Berechnen = nullptr;
    QStatusBar* StatusBar = nullptr;
    TsTable* TA_Vorgab = nullptr;
    TDataSource* DS_Vorgab = nullptr;
    TMemTable* TA_Mengen = nullptr;
    TDataSource* DS_Mengen = nullptr;

protected:
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString startKey(const char* name) const;
    PeriodQuantities savedPeriods();
    PeriodQuantities shownPeriods();
    void showPeriods(const PeriodQuantities& periods);
    void readOthersSaves();
    void readPeriods();
    void openPresets();
    void presetsEdit();
    void writePeriods();
    void showChanged(const char* key);
    QChar method() const;
    int comboPeriod(const TsEdit* combo) const;
    bool FormCloseQuery();

    bool loading_ = false;
    bool closing_ = false;
    PeriodQuantities read_; // the periods as read or last saved; a shown period that differs was changed here
};

// Shows the editor modally with the start text; its return value when the modal result is OK, else empty.
QString ShowPeriodQuantities(QWidget* owner, const QString& startText);

} // namespace vamo::postings::mengen
