#pragma once
// TFKIdentBuchen ("Identbuchen"): the journal of quantity postings by ident number (K_IDENTBUCH). Two tabs by
// origin: on "Manuelle" the operator types postings line by line (sender, activity type, receiver, quantity),
// "Externe" shows the summary of the imports first. Below the grid the info and the quantity balances of the
// current row and the current period. The posting lifecycle is the cost journal's JournalData with the ident
// configuration; a double click opens the quantity document extract.
#include "framework/forms/TsForm.h"
#include "postings/ident/IdentRules.h"
#include "postings/journal/JournalData.h"
#include "postings/journal/JournalFormEvents.h"
#include "postings/journal/JournalFormParts.h"
#include "postings/journal/JournalInfo.h"

#include <QHash>
#include <memory>

class QLabel;
class QMenu;
class QAction;
class QTabBar;
class QTabWidget;
class TDataSource;
class TMemTable;
class TsCheck;
class TsEdit;
class TsTable;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
struct TColumnEh;
} // namespace vamo::grid

namespace vamo::postings::ident {

class TFKIdentBuchen : public forms::TsForm {
    Q_OBJECT
    Q_CLASSINFO("FormKey", "TFKIdentBuchen")
public:
    using TsForm::TsForm;
    ~TFKIdentBuchen() override;

    grid::TsNavBar* pNavBar1 = nullptr;
    QLabel* LA_Aktper = nullptr;
    TsCheck* CB_AkJAhr = nullptr;
    TsEdit* ED_Filter = nullptr;
    QWidget* TC_1 = nullptr;
    QTabWidget* PC_1 = nullptr;
    QWidget* TS_Buchen = nullptr;
    QWidget* TS_Extern = nullptr;
    grid::TsGrid* GR_Buchen = nullptr;
    grid::TsGrid* GR_Extern = nullptr;
    QTabWidget* PC_Infos = nullptr;
    QWidget* TS_Info = nullptr;
    QWidget* TS_Saldo = nullptr;
    QWidget* TS_Einstellungen = nullptr;
    TsEdit* ED_AktPeriode = nullptr;
    TsTable* TA_Buchen = nullptr;
    TMemTable* TA_Extern = nullptr;
    TMemTable* TA_Info = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* StandardTabellenaufbauladen1 = nullptr;
    QAction* StandardTabellenaufbauladen2 = nullptr;

    void FormCreate() override;
    void LoadData();

    QString CurrentOrigin() const;
    void SetPostingMonth();
    bool ValidateRow(bool withMessage);
    void SelectPeriod(int period);
    QString LookupName(const QString& value);
    QString ImportName(int importnr);
    double SumQuantities(const QString& kind, const QString& keyColumn, const QVariant& value);
    void SetQuantityFormats();
    void BuildInfo();
    journal::JournalData& data() { return *data_; }
    QTabBar* tabBar() const { return tabBar_; }
    const std::array<bool, journal::kTabCount>& tabFlags() const { return flags_; }

    void FormShow();
    void ED_AktPeriodeChange();
    void GR_BuchenDblClick();
    void GR_ExternOpen();
    bool GR_BuchenKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void ReloadTab();

protected:
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void wireEvents();
    void computeTabFlags();
    void applyTabMode();
    void fillSummary();
    void cellCheck(const grid::TColumnEh& column, QString& text, QString& value, bool& useText, bool& handled);
    void decorateCell(const grid::TColumnEh& column, QString& text);
    void runLookup(const QString& fieldName);
    void copyFromSnapshot();
    bool formCloseQuery();
    int columnOf(const QString& fieldName) const;
    QString selectedField() const;
    CellCheckContext cellContext();
    template <class F>
    void guarded(F&& work);

    std::unique_ptr<journal::JournalData> data_;
    std::unique_ptr<journal::JournalFormParts> parts_;
    std::unique_ptr<journal::JournalFormEvents> events_; // after parts_: gone before them
    std::array<bool, journal::kTabCount> flags_{};
    QTabBar* tabBar_ = nullptr;
    QHash<QString, QString> names_;
    bool loaded_ = false;
    bool rebuilding_ = false;
};

void registerIdentJournalForm();

} // namespace vamo::postings::ident
