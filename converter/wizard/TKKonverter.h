#pragma once
// The converter's wizard: the source folder of the old client, the target client and its fiscal years, the run
// with its protocol, statistics and step bars, and the page of the activity-type reassignment. The run itself is
// ConversionRun; this window feeds it and shows what it reports.
#include "converter/run/ConversionRun.h"
#include "converter/run/RunProtocolFile.h"
#include "converter/run/TargetPreparation.h"
#include "converter/steps/StepContext.h"
#include "converter/wizard/ConverterRules.h"

#include <QDateTime>
#include <QDialog>
#include <QTime>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class TDataSource;

namespace vamo::grid {
class TsGrid;
}

namespace vamo::converter {

class TDataModule1;

class TKKonverter : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        TDataModule1* dataModule = nullptr;
        QString startFolder; // the source folder shown first (ConverterStartFolder)
        QString dataRoot;    // holds Mandanten and MetaDaten (the program's folder)
        QString commandLine; // the one argument; fewer than five fields: none
        StepOperations operations;
        // The conversion steps on the wizard's step context (the program: makeStepOperations); when set it
        // replaces `operations`.
        std::function<StepOperations(StepContext&)> stepOperations;
        ConnectEnvironment environment = ConnectEnvironment::fromSettings();
        // Told the folder of the old client whose years were read ("&Weiter" on the first page), to open there next
        // time.
        std::function<void(const QString& folder)> folderChosen;
    };
    explicit TKKonverter(Setup setup, QWidget* parent = nullptr);
    ~TKKonverter() override;

    static QString Caption();

    // Operations of the run and the steps.
    void LogMessage(const QString& text, int level);
    void SetStepProgress(int position, int maximum);
    void SetActionText(const QString& text);
    void UpdateProgress(QProgressBar* bar, int count, int every, int total);
    ConversionRun::Outcome RunConversion(bool dryRun);
    void SetSourceFolder(const QString& folder);
    bool ReadOldClientYearsOf(const QString& folder);
    ConversionRun& run() { return run_; }
    StepContext& stepContext() { return context_; }
    // The reassignment page of the activity types while the run waits on it (see StepContext).
    void ShowActivityReassignment(const std::function<bool()>& apply);
    const std::vector<FiscalYearRow>& years() const { return years_; }
    const TargetPreparation& target() const { return target_; }
    TargetPreparation& target() { return target_; }

    // Controls (names as on the form).
    QStackedWidget* NO_Gesamt = nullptr;
    QWidget *TS_Pfad = nullptr, *TS_ZielPfad = nullptr, *TS_Konvert = nullptr, *TS_LeistungZuord = nullptr;
    QComboBox* CB_QuellDrive = nullptr;
    QListWidget* LB_QuellPfad = nullptr;
    QListWidget* FL_Quell = nullptr;
    QLineEdit* LA_QuellPfad = nullptr; // the chosen folder; a folder typed into it and confirmed is chosen
    QLineEdit* ED_QuellName1 = nullptr;
    QLabel* LA_DataBaseName = nullptr;
    QLineEdit *ED_Nr = nullptr, *ED_Name1 = nullptr, *ED_Name2 = nullptr, *ED_Strasse = nullptr, *ED_Ort = nullptr;
    QLineEdit *ED_AdminPass = nullptr, *ED_Datenbank = nullptr, *ED_DBUser = nullptr, *ED_DBPass = nullptr;
    QComboBox* CB_AktJahr = nullptr;
    QLineEdit* ED_Kalk = nullptr;
    QCheckBox *CB_FlexPlan = nullptr, *CB_ImportierteBuchungen = nullptr;
    QLineEdit* ED_Bediener = nullptr;
    QListWidget* CLB_Buchung = nullptr;
    QLineEdit* ED_Ordner = nullptr;
    QPlainTextEdit* RE_1 = nullptr;
    QLabel *LA_8 = nullptr, *LA_7 = nullptr, *LA_Proz = nullptr, *LA_17 = nullptr, *LA_23 = nullptr, *LA_20 = nullptr;
    QLabel* LA_Action = nullptr;
    QPushButton *BT_Druck = nullptr, *BT_Start = nullptr;
    QProgressBar *PB_1 = nullptr, *PB_2 = nullptr;
    grid::TsGrid *GR_NeuStd = nullptr, *GR_Zuord = nullptr;
    TDataSource *DS_Leistung = nullptr, *DS_Zuord = nullptr;
    QPushButton* BT_Zuordnen = nullptr;
    QPushButton *BT_PDF = nullptr, *BT_Zurueck = nullptr, *BT_Weiter = nullptr, *BT_Abbruch = nullptr;
    QTimer *TI_1 = nullptr, *TI_2 = nullptr;

    bool Running = false;
    bool ReassignConfirmed = false;
    QDateTime RunStartTime;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void buildPathPage();
    void buildTargetPage();
    void buildRunPage();
    void buildAssignmentPage();
    void applyCommandLine();
    void CheckOldClientFolder();
    void BT_WeiterClick();
    void BT_ZurueckClick();
    void BT_StartClick();
    void BT_DruckClick();
    void BT_PDFClick();
    void ED_NrChange();
    // Leaving the target page, either way: the company name loses its outer blanks.
    void leaveTargetPage();
    void LB_QuellPfadChange();
    // A folder typed into the path line: chosen when it is there, else refused with the reason.
    void typedSourceFolder();
    // Whether the target page's client folder is a new client (its database is created: ADMIN needs a password).
    bool targetIsNewClient() const;
    // What a run that died left in the client's database, removed while the window stays alive (see the .cpp).
    void removeBrokenRunRests();
    bool commandLineGiven() const;
    bool numberAndNameGiven() const;
    RunInput runInput() const;
    TargetFields targetFields() const;

    Setup setup_;
    TDataModule1& dm_;
    ConversionRun run_;
    StepContext context_{dm_, run_};
    TargetPreparation target_;
    RunProtocolFile protocolFile_; // the protocol of the real run, written as it goes
    std::vector<FiscalYearRow> years_;
    QStringList yearNotes_;        // what reading the years found amiss
    QStringList damagedYearFiles_; // year files that could not be read
    QString sourceFolder_;
    QTime stepStart_;
    bool changingNumber_ = false;
};

} // namespace vamo::converter
