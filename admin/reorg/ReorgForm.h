#pragma once
// The reorganisation window: an administrator checks the current client database against the metadata and
// default-data files and corrects it by hand. The work is done by the TReorg engine the form owns; the form
// shows the file lists (checked entries take part), the protocol, the progress, and asks before closing while
// a run goes on (answering Yes stops the run between two statements).
#include "admin/reorg/Reorg.h"
#include "framework/forms/TsForm.h"

class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextEdit;

namespace vamo::reorg {

// Asks a running reorganisation to stop (WParam 1): answered 1 while it runs, else 0.
constexpr int WM_REORGRUNNING_MSG = forms::WM_USER + 151;

class TReorgForm : public forms::TsForm {
    Q_OBJECT
    Q_CLASSINFO("FormKey", "TReorg")
public:
    using TsForm::TsForm;
    ~TReorgForm() override;

    // The engine: its properties (DatabaseName, MetaPfad, DBUser, OnProtocol, ...) are the form's.
    TReorg& reorg() { return reorg_; }

    // The file lists of the folders, every entry checked.
    void LoadMetaFileList();
    void LoadXmlFileList();
    // Protocol and progress: the engine's callbacks when assigned, else the memo and the progress bar.
    void AddProtocol(const QString& text, int level) { reorg_.AddProtocol(text, level); }
    void SetProgress(int position, int maximum) { reorg_.SetProgress(position, maximum); }

    // The check run over the checked files with the buttons and the progress bar kept current; true when a
    // correction may run (connection open, no other user attached).
    bool Check();
    // The correction run (TODO list, then default data) after counting the attachments again.
    void Correct();
    // A run (check or correction) is going on.
    bool busy() const { return busy_; }

    int WMReorgRunning(int wParam);

    void FormCreate() override;

    // Components of the design.
    QTabWidget* PC_Reorg = nullptr;
    QWidget* TS_Reorg = nullptr;
    QListWidget* LB_Metadaten = nullptr;
    QListWidget* LB_XMLTabelle = nullptr;
    QTextEdit* RE_Prot = nullptr;
    QProgressBar* PB_Anz = nullptr;
    QPushButton* BT_Start = nullptr;
    QPushButton* BT_Korrektur = nullptr;
    QPushButton* BT_Ende = nullptr;
    QObject* MetaDialog = nullptr;
    QObject* VorgabeDialog = nullptr;
    QObject* SaveDialog1 = nullptr;
    QObject* OpenDialog = nullptr;

    // Handlers of the design.
    void FormShow();
    void BT_StartClick();
    void BT_KorrekturClick();
    void BT_EndeClick();
    void MetaVerzeichnis();
    void Importverzeichnis();
    void Importeinfuegen();
    void Metadatenspeichern();
    void Datenbankpfadsetzen1Click();
    void DeleteAll(bool triggers, bool procedures, bool functions, bool indices);

protected:
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;
    void closeEvent(QCloseEvent* e) override;

private:
    class RunScope;
    // The kinds of write of the runs, asked of the form's level where a run starts: the default data insert and
    // update rows; the correction and the deletions change or drop the tables' structure.
    static constexpr data::WriteKind defaultDataKind = data::WriteKind::Insert;
    static constexpr data::WriteKind correctionKind = data::WriteKind::Delete;
    bool mayRun(data::WriteKind kind) const;
    // Refuses the run silently (nothing stored) where the level does not allow its kind or the program's logon
    // row is gone.
    void requireRun(data::WriteKind kind);
    // The starts of the runs the level does not allow are greyed.
    void greyRuns();
    bool runCheck();
    void takeCheckedFiles();
    void windowProgress(int position, int maximum);
    // Runs a handler's work and shows what it throws instead of letting it leave the event loop.
    template <class F>
    void guarded(F&& work);

    TReorg reorg_;
    bool busy_ = false;
    bool deleteAfterRun_ = false;
};

// Registers the form class "TReorg" and its built-in design.
void registerReorgForm();

} // namespace vamo::reorg
