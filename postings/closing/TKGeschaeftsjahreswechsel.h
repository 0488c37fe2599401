#pragma once
// "Jahreswechsel": the only logged-on operator makes another fiscal year of the year table the current one, or
// creates the next fiscal year in the year table. Only the fiscal-year dates change (BRQDEF "KO1" W1, W2 and the
// settings VonGJahr, BisGJahr); the closing date and the current period stay. Shown modally after the other
// windows were closed.
#include "framework/forms/TsForm.h"

#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;
class TDataSource;
class TMemTable;

namespace vamo::grid {
class TsGrid;
}

namespace vamo::postings::closing {

class TKGeschaeftsjahreswechsel : public forms::TsForm {
    Q_OBJECT
public:
    explicit TKGeschaeftsjahreswechsel(QWidget* owner = nullptr);

    void FormInit() override;
    // The year table into TA_Jahre, the cursor on the current fiscal year.
    void LoadYears();
    // Makes the selected year the current one (after the sole-operator test) and closes.
    void BT_OKClick();
    // Creates the fiscal year after the highest one of the year table, when the operator agrees.
    void SB_NeuesWJClick();

    // Whether a row of TA_Jahre is drawn in the highlight colour (its start at or before the closing date).
    bool RowHighlighted(int row) const;

    // Runs before each commit of "&OK" and "&Neues Wirtschaftsjahr" (tests stop there).
    std::function<void()> BeforeCommit;

    QLabel* LA_1 = nullptr;
    QLabel* LA_2 = nullptr;
    grid::TsGrid* GR_Jahr = nullptr;
    TMemTable* TA_Jahre = nullptr;
    TDataSource* DS_Jahre = nullptr;
    QPushButton* BT_OK = nullptr;
    QPushButton* BT_Abbruch = nullptr;
    QAbstractButton* SB_NeuesWJ = nullptr;

protected:
    void FormCreate() override;
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;

private:
    int closedMonat() const;
    QList<int> starts_; // s of every row of TA_Jahre, by record number - 1
    int closed_ = 0;
};

// Registers the form class "TKGeschaeftsjahreswechsel".
void registerFiscalYearChangeForm();

} // namespace vamo::postings::closing
