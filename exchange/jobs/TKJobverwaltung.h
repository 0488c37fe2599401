#pragma once
// TKJobverwaltung: the jobs of table K_JOBS. A list page with the word filter, an actions page with the job's
// action list in a property sheet (insert, delete, move actions; values by choice lists and dialogs), the protocol
// of the runs and their history. "Job starten" runs the current job (or every selected one); opened with a start
// value "<name>[|...]" the form runs the job of that name and closes.
#include "exchange/import/RunProtocol.h"
#include "exchange/jobs/JobActions.h"
#include "framework/forms/TsForm.h"

#include <QPoint>

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTextEdit;
class QTimer;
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

namespace vamo::exchange::jobs {

class JobRun;

class TKJobverwaltung : public forms::TsForm {
    Q_OBJECT
    Q_CLASSINFO("FormKey", "TKJobverwaltung")
public:
    explicit TKJobverwaltung(QWidget* owner = nullptr);
    ~TKJobverwaltung() override;

    void FormShow();
    void TA_JobsAfterScroll();
    void TA_JobsBeforePost();
    // Rebuilds the action list from the sheet, then the sheet from the action list.
    void RebuildFromSheet();
    // Adds an action of the kind ("Import", "ILV", "Ausgabe", "Export").
    void AddAction(const QString& kind);
    // Deletes the action of the current sheet row after the question.
    void DeleteAction();
    // Moves the action of header row `fromId` before the action of header row `toId` (after the last for 0).
    bool MoveAction(int fromId, int toId);
    void SB_StartJobClick();
    void ED_FilterApply();
    void TI_AutostartTimer();
    void CopyJob();
    void SB_DRUCKERClick();
    // The dialog of the current sheet row's button (report, calculation, import file, selection, export files).
    void SheetButtonClick();
    // The calculation chosen in the calculations' lookup list (starting on `current`); empty when none was.
    QString chooseCalculation(const QString& current);
    // The sheet value of the first row of the field in the action of the current sheet row (any case).
    QString SheetValue(const QString& field) const;
    // Sets a value of the current sheet row as the operator's edit does.
    void SetSheetValue(const QString& value);
    // Runs the current job; false when it failed.
    bool RunCurrentJob();
    bool Running() const { return running_; }

    QTabWidget* PC_1 = nullptr;
    QWidget* TS_Tabelle = nullptr;
    QWidget* TS_Aktionen = nullptr;
    QWidget* TS_Protokoll = nullptr;
    QWidget* TS_Historie = nullptr;
    TsEdit* ED_Filter = nullptr;
    QCheckBox* CB_JobAuswahl = nullptr;
    grid::TsGrid* GR_Auswahl = nullptr;
    TsEdit* ED_Nummer = nullptr;
    TsEdit* ED_Bezeichnung = nullptr;
    grid::TsNavBar* NV_Aktionen = nullptr;
    grid::TsDatagrid* DG_Aktion = nullptr;
    QWidget* ME_Jobbemerk = nullptr;
    QProgressBar* PBar1 = nullptr;
    QPushButton* SB_DRUCKER = nullptr;
    QTextEdit* RE_Pruef = nullptr;
    grid::TsGrid* GR_Doku = nullptr;
    grid::TsNavBar* pNavBar1 = nullptr;
    QPushButton* SB_StartJob = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    TsTable* TA_Jobs = nullptr;
    TDataSource* DS_Jobs = nullptr;
    TMemTable* TA_Aktion = nullptr;
    TMemTable* TA_Archiv = nullptr;
    TDataSource* DS_Archiv = nullptr;
    QTimer* TI_Autostart = nullptr;
    QMenu* PM_Aktionen = nullptr;

    QStringList Protocol() const;
    // The texts of the status bar's panels.
    QStringList StatusTexts() const;

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void FormInit() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void rebuildSheet(int selectId = 0);
    // The sheet's rows in their order (a value still being edited taken over first).
    std::vector<SheetRow> sheetRows();
    void actionsFromSheet();
    // The sheet row ID at a point of the sheet's viewport (0: no row there).
    int sheetIdAt(const QPoint& pos) const;
    // A row dragged with the mouse: pressed, moved beyond the drag distance, released on its new place.
    bool dragEvent(QEvent* e);
    struct Drag {
        int fromId = 0;
        QPoint start;
        bool moving = false;
    } drag_;
    void showProtocol();
    // The status bar: the job's last start and last change.
    void showStatus();
    QString jobText(const char* name) const;
    void loadHistory();
    void markEdited();
    // After the edit that took the job's lock: the job as another program stored it since it was read.
    void takeStoredJob();
    int currentActionNumber() const;
    // The current sheet row is the "Von Periode" or "Bis Periode" of an import action.
    bool importPeriodRow() const;

    std::unique_ptr<JobRun> run_;
    QStringList protocol_;
    bool running_ = false;
    bool stop_ = false;
    bool building_ = false;
    import::ProtocolMemo memo_;
    std::unique_ptr<table::RowSave> save_;
    // The action list the sheet was built from (as read or as saved).
    QString shownDefinition_;
    bool actionEdit_ = false;
};

// Registers TKJobverwaltung with the form registry.
void registerJobverwaltungForm();

} // namespace vamo::exchange::jobs
