#pragma once
// TFVerrechnung ("Verrechnung"): the charging definitions (K_VERRECH kind "R"). A definition charges an account's
// costs out by fixed values per receiving account (sub-kind "F", with its distribution rows) or by activity types
// with prices ("L"); the prices are entered in property sheets built from the definition and from the activity
// types the start account has quantities for. Prices of activity types changed on the sheet are kept until the
// definition is saved and written in the transaction of its save.
#include "allocation/definitions/PriceSheet.h"
#include "framework/forms/TsForm.h"

#include <map>
#include <memory>
#include <vector>

class QCloseEvent;
class QStatusBar;
class QTabWidget;
class TDataSource;
class TMemTable;
class TsEdit;
class TsTable;

namespace vamo::grid {
class TsDatagrid;
class TsGrid;
class TsNavBar;
} // namespace vamo::grid
namespace vamo::table {
class RowSave;
}

namespace vamo::allocation {


class TFVerrechnung : public forms::TsForm {
    Q_OBJECT
public:
    explicit TFVerrechnung(QWidget* owner = nullptr);
    ~TFVerrechnung() override;

    void FormInit() override;

    grid::TsNavBar* pNavBar1 = nullptr;
    TsEdit* ED_Verrechnr = nullptr;
    TsEdit* ED_bezeich = nullptr;
    TsEdit* ED_KZVERTEIL = nullptr;
    TsEdit* ED_kzpreise = nullptr;
    QTabWidget* PC_Mengen = nullptr;
    QWidget* TS_Festwerte = nullptr;
    QWidget* TS_Leistung = nullptr;
    grid::TsGrid* GR_Festwerte = nullptr;
    grid::TsDatagrid* GR_Preis = nullptr;
    grid::TsDatagrid* GR_Detail = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    TsTable* TA_Verrech = nullptr;
    TDataSource* DS_Verrech = nullptr;
    TMemTable* TA_Verteil = nullptr;
    TDataSource* DS_Verteil = nullptr;
    TMemTable* TA_CpyVerteil = nullptr;

    // Rebuilds the sheet of the current definition from the chosen sub-kind and price setting.
    void BuildPriceProperties();
    // Writes the sheet into the definition; activity prices are kept for the save.
    void WritePriceProperties();
    // The current definition changed: page, sheet, distribution rows, status bar.
    void RecordDisplay();
    // The activity prices the sheet changed that the next save writes: (activity type, column) -> value.
    const std::map<std::pair<int, QString>, QString>& PendingPrices() const { return pending_; }
    bool FormCloseQuery();

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QChar chosenKind() const;
    QChar chosenPricing() const;
    std::vector<OfferedActivity> offeredActivities();
    void loadDistributionRows();
    void sheetChanged(grid::TsDatagrid& grid);
    void watchSheetValues(grid::TsDatagrid& grid);
    // The distribution number whose receivers the save writes (fixed values only); 0 for none.
    int savedReceiversOf() const;
    // Posts the receiver being edited and refuses (with a message and an abort) one that cannot be posted or an
    // account that stands twice.
    void checkReceivers();
    void beforePost();
    void afterPost();
    void dropSave();
    void navBarClick(QObject* sender, bool& ok);
    // Down on the last receiver and Insert add a receiver, Ctrl+Del removes one; whether the key was taken.
    bool receiverKey(int key, Qt::KeyboardModifiers modifiers);
    void editDefinition();
    // The price of the activity type as stored (0 when it has none).
    double storedPrice(int leistnr, const QString& column);
    QStringList activityColumns();

    QString startKtnr_;
    QString loadedNumber_;
    bool loadedOnce_ = false;
    bool building_ = false;
    bool displaying_ = false;
    bool rowsQuiet_ = false; // the distribution rows are loaded or saved: no change of the definition
    std::map<std::pair<int, QString>, QString> pending_;
    std::unique_ptr<table::RowSave> save_;
    QStringList activityColumns_;
    std::vector<TDataSource*> sheetWatches_; // the sheets' value changes, children of the form
    bool closing_ = false;
};

} // namespace vamo::allocation
