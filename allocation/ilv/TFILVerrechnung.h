#pragma once
// TFILVerrechnung, the workplace of the internal activity allocation ("Innerbetriebliche Leistungsverrechnung"),
// always opened modally: the calculation tree with the amounts of a period range (TA_Ver, children read when a
// row is first shown), the run selection (TA_ILV, the same rows with the detail lines folded in) with ticking, the
// run per cost kind with its protocol, the archive of the protocols ("&Historie", BRQDEF "KIV"/"ILV") and printing.
// On the "&Verrechnungen" page the calculations and their assignment rows are edited in the tree: insert, open,
// delete, rename and move, each written at once and followed by a reload.
#include "allocation/ilv/IlvRun.h"
#include "framework/data/WriteGate.h"
#include "framework/forms/TsForm.h"

#include <QStringList>
#include <memory>

class QAction;
class QCheckBox;
class QMenu;
class QCloseEvent;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QToolButton;
class TDataSource;
class TMemTable;
class TsEdit;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::allocation {

class IlvDbServices;
class IlvTreeData;

// The posted message that loads the children of the last row drawn unloaded.
constexpr QEvent::Type WM_ILV_LOADCHILDREN = QEvent::Type(QEvent::User + forms::WM_USER + 236);

class TFILVerrechnung : public forms::TsForm {
    Q_OBJECT
public:
    explicit TFILVerrechnung(QWidget* owner = nullptr);
    ~TFILVerrechnung() override;

    void FormInit() override;

    // Components of the design.
    grid::TsNavBar* pNavBar1 = nullptr;
    QToolButton* SB_Vorgabe = nullptr;
    QToolButton* SB_Oben = nullptr;
    QToolButton* SB_Unten = nullptr;
    QToolButton* DRUCKER = nullptr;
    QTabWidget* PC_Einstell = nullptr;
    QWidget* TS_Strukturen = nullptr;
    QWidget* TS_ILV = nullptr;
    QWidget* TS_Protokoll = nullptr;
    QWidget* TS_Historie = nullptr;
    grid::TsGrid* GR_Auswahl = nullptr;
    grid::TsGrid* GR_ILV = nullptr;
    grid::TsGrid* GR_Doku = nullptr;
    grid::TsNavBar* NV_Anlagen = nullptr;
    TsEdit* ED_Von = nullptr;
    TsEdit* ED_Bis = nullptr;
    TsEdit* ED_VonPeriode = nullptr;
    TsEdit* ED_BisPeriode = nullptr;
    QCheckBox* CH_Ist = nullptr;
    QCheckBox* CH_Plan = nullptr;
    QCheckBox* CH_Aplan = nullptr;
    QCheckBox* CH_Stat = nullptr;
    QPushButton* BT_Start = nullptr;
    QPushButton* BT_Zurueck = nullptr;
    QPushButton* BT_Abbrechen = nullptr;
    QTextEdit* ME_Prot = nullptr;
    QProgressBar* PBar1 = nullptr;
    TMemTable* TA_Ver = nullptr;
    TDataSource* DS_Ver = nullptr;
    TMemTable* TA_ILV = nullptr;
    TDataSource* DS_ILV = nullptr;
    TMemTable* TA_Archiv = nullptr;
    TDataSource* DS_Archiv = nullptr;
    TMemTable* TA_Temp = nullptr;   // the assignment row opened in the row editor
    QMenu* PM_Auswahl = nullptr;    // the tree's popup: "&Einfügen", "&Ändern", "&Löschen"

    // The actions of the tree.
    QAction* InsertKnot = nullptr;
    QAction* UpdateKnot = nullptr;
    QAction* DeleteKnot = nullptr;
    QAction* Umbenennen = nullptr;
    QAction* EinsNachOben = nullptr;
    QAction* EInsNachUnten = nullptr;
    void InsertKnotExecute();
    void UpdateKnotExecute();
    void DeleteKnotExecute();
    void UmbenennenExecute();
    void Move(bool up);

    // Actions.
    void Laden();                   // reloads both trees for the range of ED_Von and ED_Bis
    void AuswahlSetzen();           // ticks or unticks the current row of the run selection
    void A_StartExecute() { Run(true); }
    void A_ZurueckExecute() { Run(false); }
    void A_AbbrechenExecute();      // a close request
    void DRUCKERClick();
    void Run(bool booking);
    // The kind of write of a run: booking inserts the allocation postings, a reset removes them.
    static data::WriteKind runKind(bool booking);

    bool Running() const { return running_; }
    // The texts of the last run.
    const QString& Subject() const { return subject_; }
    const QString& Keywords() const { return keywords_; }

protected:
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void presetRange();
    void updateButtons();
    void loadChildren();
    void showProtocol(const QStringList& lines);
    void archiveProtocol();
    IlvRunRange runRange() const;
    void createTreeActions();
    void reloadAt(const QString& field, const QString& value);
    bool newCalculationName(const QString& caption, const QString& captionKey, const QString& promptKey, QString& name);

    std::unique_ptr<IlvDbServices> services_;
    std::unique_ptr<IlvTreeData> tree_;
    bool running_ = false;
    bool cancel_ = false;
    bool shown_ = false;
    QString pendingOwner_;
    bool childrenPosted_ = false;
    int protocolShown_ = 0;
    QStringList protocol_;
    QString subject_;
    QString keywords_;
};

} // namespace vamo::allocation
