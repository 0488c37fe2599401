#pragma once
// The frame the closing wizards share (month-end closing, year-end closing, prior-year take-over): the selection
// page, the protocol page and the history page, the footer buttons, the running state with its abort question,
// the archiving of the protocol into the wizard's history (BRQDEF M1), printing the protocol, the saved selections
// (BRQDEF M2) and the sole-operator test. A wizard derives from it and adds its own choices and steps.
#include "framework/forms/TsForm.h"
#include "postings/closing/WizardRecord.h"

#include <QString>
#include <QStringList>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;
class TDataSource;
class TMemTable;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::postings::closing {

// The texts a wizard gives the frame.
struct WizardTexts {
    WizardRecord record;
    QString abortQuestion;      // "Monatsabschluss wirklich abbrechen?"
    QString closeQuestionKey;   // asked when the window is closed during a run
    QString abortQuestionKey;   // asked on "&Abbruch" during a run
    QString soleOperatorLineKey;
    QString soleOperatorText;   // the refusal, arguments ProgTitle and the session lines
    QString soleOperatorTextKey;
    bool savedSelections = false; // the wizard keeps its combos in M2
};

class TKClosingWizard : public forms::TsForm {
    Q_OBJECT
public:
    explicit TKClosingWizard(QWidget* owner = nullptr);
    ~TKClosingWizard() override;

    // Appends a line to the protocol (the per-row log of the copy steps).
    void ShowProtokoll(const QString& text);
    // The protocol's lines.
    const QStringList& ProtocolLines() const { return protocol_; }
    // The title of the printed protocol: caption, period text, client and operator.
    QString PrintTitle() const;

    // A run goes on: the window stays open and closing it asks the abort question.
    bool Running() const { return running_; }
    // The abort request of the running run (a confirmed abort question).
    bool AbortRequested() const { return abortRequested_; }

    // Loads the history (and the saved selections) once the window shows.
    void FormInit() override;

    // True when no other session of the client is logged on; otherwise the wizard's message is shown.
    bool SoleOperator();

    // Footer and history.
    void SB_HistorieClick();
    void BT_PriorClick();
    void BT_AbbruchClick();
    void DRUCKERClick();
    void ShowArchivedDocument();

    // Components of the frame.
    QTabWidget* PageControl1 = nullptr;
    QWidget* TS_SelektDialog = nullptr;
    QWidget* TS_Protokoll = nullptr;
    QWidget* TS_Historie = nullptr;
    QTextEdit* RE_Jahr = nullptr;
    grid::TsNavBar* NV_Anlagen = nullptr;
    grid::TsGrid* GR_Doku = nullptr;
    TMemTable* TA_Archiv = nullptr;
    TDataSource* DS_Archiv = nullptr;
    QWidget* PN_Fuss = nullptr;
    QPushButton* BT_Prior = nullptr;
    QPushButton* BT_Next = nullptr;
    QPushButton* BT_Abbruch = nullptr;
    QPushButton* BT_Start = nullptr;
    QPushButton* DRUCKER = nullptr;
    QAbstractButton* SB_Historie = nullptr;
    QCheckBox* CB_KzDetail = nullptr;
    QCheckBox* CB_Datenexport = nullptr; // only where postings are deleted
    QLabel* LA_1 = nullptr;
    QLabel* LA_2 = nullptr;
    QLabel* LA_3 = nullptr;
    QLabel* LA_4 = nullptr;

protected:
    // The wizard's texts and record.
    virtual WizardTexts texts() const = 0;
    // The wizard's period text (printing title, archive keyword).
    virtual QString periodText() const = 0;
    // What a run of the choices made stores at most (a posting delete, a carry-over's new rows, a closing's
    // change): the form's level must allow it, else Start stays grey and a start does nothing.
    virtual data::WriteKind runKind() const = 0;
    bool mayRun() const;
    // After a choice that changes the run's kind of write: Start greys where the level does not allow it, and the
    // choices shown are kept at the end only where the level lets them run.
    void runKindChanged();
    // Just before a run, after its questions: the level and the program's logon row (its loss is told); false
    // when the run must not start.
    bool confirmRun();

    // The base frame: pages without tabs, the history loaded from M1, saved selections from M2.
    void FormCreate() override;
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;
    void closeEvent(QCloseEvent* e) override;

    // Start of a run: the protocol page shown and cleared, history and Start disabled, the abort request and
    // the data module's abort flag cleared, the window kept open.
    void BeginRun();
    // End of a run: the protocol archived as a document of the wizard's history with the subject and reference,
    // the history written into M1, the window free to close again and the print button shown. Errors of the
    // archiving are shown.
    void EndRun(const QString& subject, const QString& reference);

private:
    void loadHistory();
    void saveSelections();
    bool askAbort(const QString& key);

    QStringList protocol_;
    bool running_ = false;
    bool abortRequested_ = false;
    std::optional<WizardRecord> selectionsRecord_;
    bool runAllowed_ = false; // the level allowed a run of the choices shown first
};

} // namespace vamo::postings::closing
