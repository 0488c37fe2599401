#pragma once
// "Mengen - Bearbeitung": the activity relations. Page "&Tabelle" shows the tree of activity types, their senders
// and receivers with the quantities of the fiscal year (BRQ_VAMO_LOAD_LEISTUNG); page "&Mengen" the receivers of
// the current sender and activity type (TA_Vrk) in the month of ED_Periode, edited in GR_LV. A saved receiver row
// writes its kind-L quantity row and its K_LEISTVOR row in one transaction. Deleting a sender or receiver in the
// tree removes its kind-L and K_LEISTVOR rows (kind-I rows belong to ident postings and stay while those exist).
// Start value (optional): ktnr and leistnr fix the relation (single mode: no tabs, page "&Mengen").
#include "framework/forms/TsForm.h"

#include <QString>

#include <functional>

class QCloseEvent;
class QLabel;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolButton;
class TDataSource;
class TMemTable;
class TsEdit;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::postings::mengen {

class TFMengenBearbeitung : public forms::TsForm {
    Q_OBJECT
public:
    explicit TFMengenBearbeitung(QWidget* owner = nullptr);
    ~TFMengenBearbeitung() override;

    void FormInit() override;

    // The current relation (sender and activity type) the page "&Mengen" works on.
    struct Relation {
        QString ktnr;
        int leistnr = 0;
    } TA_Vrk;
    bool ActualFromCapture = false;

    void LoadTree();
    void TA_TabAfterScroll();
    void LoadReceivers();
    void NewSender();
    void NewReceiver();
    void DeleteInTree();
    void DeleteReceiver();
    void SB_PeriodentabelleClick();
    bool SaveReceiver();
    int SelectedMonat() const;
    QString StatusText() const;
    bool SingleMode() const { return single_; }
    // Called inside the transaction of a delete in the tree: "presets deleted" between its two statements,
    // "before commit".
    std::function<void(const QString& point)> Hook;

    grid::TsNavBar* NV_Lart = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TS_Tabelle = nullptr;
    QWidget* TS_Mengen = nullptr;
    grid::TsGrid* GR_Auswahl = nullptr;
    grid::TsNavBar* NV_Empf = nullptr;
    QToolButton* SB_Periodentabelle = nullptr;
    TsEdit* ED_Periode = nullptr;
    QLabel* LA_Sender = nullptr;
    QLabel* LA_Leistung = nullptr;
    QLabel* LA_Einheit = nullptr;
    grid::TsGrid* GR_LV = nullptr;
    QStatusBar* StatusBar = nullptr;
    TMemTable* TA_Tab = nullptr;
    TDataSource* DS_Tab = nullptr;
    TMemTable* TA_Menge = nullptr;
    TDataSource* DS_Menge = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void tellReceiverHasIdentPostings();
    QString treeField(const char* name) const;
    bool hasSender() const;
    void showHead();
    void showChangeInfo();
    void checkReceiver(QString& text);
    void writeReceiver();
    void TA_MengeBeforeDelete();
    void showSavedReceiver();
    void lookupReceiver();
    void openNode(const QString& owner);
    void appendReceiverRow();
    QString lookup(QWidget* below, const QString& ret, const QString& dialog);
    bool FormCloseQuery();
    bool askReceiverRow();
    bool leaveReceiverRow();
    void treeKey(int& key, Qt::KeyboardModifiers mods);
    void receiverKey(int& key, Qt::KeyboardModifiers mods);

    bool single_ = false;
    bool periodHandler_ = false;
    bool loading_ = false;
    bool closing_ = false;
    int treeQuiet_ = 0;
    QString shownNode_;     // the tree row whose receivers are shown
    int shownPeriod_ = -1;  // and the period item they were loaded for
};

} // namespace vamo::postings::mengen
