#pragma once
// TKDatenImport: the import run form. The operator picks the import definitions of one record kind on a tab page,
// ticks the ones to run and starts a check run, an import, a deletion or a deletion followed by an import; the
// protocol shows on the second page, can be printed and is stored in the run history. The run itself is ImportRun;
// the form gives it the definitions of the import data module and its services (database, dialogs, history).
#include "exchange/import/ImportRun.h"
#include "exchange/import/RunProtocol.h"
#include "framework/data/WriteGate.h"
#include "framework/forms/TsForm.h"

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextEdit;
class TDataSource;
class TMemTable;
class TsEdit;
namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::exchange::import {

class TKDatenImport : public forms::TsForm {
    Q_OBJECT
    Q_CLASSINFO("FormKey", "TKDatenImport")
public:
    explicit TKDatenImport(QWidget* owner = nullptr);
    ~TKDatenImport() override;

    void FormCreate() override;
    void FormShow();
    void PC_2Change();
    void TA_ImpFilesAfterScroll();
    // The mode comes from the button: BT_Pruef check run, BT_Loesch deletion, BT_Start import (or deletion and
    // import when "Buchen mit Löschen" is ticked).
    void BT_StartClick(QPushButton* sender);
    void BT_PriorClick();
    void BT_NextClick();
    void SB_DRUCKERClick();
    void SB_ImportdefClick();
    // Chooses the import file of the current row (the definition editor for ODBC sources).
    void GR_ImportColumns1EditButtonClick();
    bool RunFromStartValue(const QString& startValue);
    // The kind of write a run of the mode does: a run that deletes earlier imported postings deletes, an import
    // inserts, a check run stores nothing.
    static std::optional<data::WriteKind> runWriteKind(ImportRun::Mode mode);
    // Refuses a run of the mode silently (nothing stored) where the form's level does not allow its kind of write
    // or the program's logon row is gone. The form's level is its own or, run by a job, the job management's.
    void requireRun(ImportRun::Mode mode);
    // Whether the form's level allows a run of the mode.
    bool mayRun(ImportRun::Mode mode) const;
    // The starts of the page's runs ("Buchen", with or without "Löschen" ticked, and "Löschen") are grey where
    // the form's level does not allow their kind of write.
    void greyRuns();
    // Selects the first item whose first two characters, read as a number, equal the period.
    static void SelectPeriodItem(TsEdit& combo, int period);

    ImportRun& run() { return *run_; }
    // The run's protocol shown in the memo.
    void showProtocol();

    QTabWidget* PC_1 = nullptr;
    QWidget* TS_Auswahl = nullptr;
    QWidget* TS_Protokoll = nullptr;
    QTabWidget* PC_2 = nullptr;
    QWidget* TS_Stammdaten = nullptr;
    QWidget* TS_Dialogbuchungen = nullptr;
    QWidget* TS_Identbuchungen = nullptr;
    QWidget* TS_Mengen = nullptr;
    QWidget* TS_Historie = nullptr;
    grid::TsGrid* GR_Stamm = nullptr;
    grid::TsGrid* GR_KBUCH = nullptr;
    grid::TsGrid* GR_IDENTBUCH = nullptr;
    grid::TsGrid* GR_Doku = nullptr;
    grid::TsNavBar* NV_Anlagen = nullptr;
    QCheckBox* cb_stammnurfehler = nullptr;
    QCheckBox* CB_NurFehler = nullptr;
    QCheckBox* CB_BuchenMitLoeschen = nullptr;
    QCheckBox* CB_nurFehlerIdent = nullptr;
    QCheckBox* CB_IdentbuchenMitLoeschen = nullptr;
    TsEdit* ED_KBuchVonPer = nullptr;
    TsEdit* ED_KBuchBisPer = nullptr;
    TsEdit* ED_KIdentVonPer = nullptr;
    TsEdit* ED_KIdentBisPer = nullptr;
    QPushButton* SB_Einstellungen = nullptr;
    QLabel* LA_Importnr = nullptr;
    QLabel* LA_Aender = nullptr;
    QProgressBar* PBarImport = nullptr;
    QWidget* Pan_FortschrittText = nullptr;
    QPushButton* SB_DRUCKER = nullptr;
    QTextEdit* RE_Prot1 = nullptr;
    QPushButton* SB_Importdef = nullptr;
    QPushButton* BT_Prior = nullptr;
    QPushButton* BT_Next = nullptr;
    QPushButton* BT_Pruef = nullptr;
    QPushButton* BT_Loesch = nullptr;
    QPushButton* BT_Start = nullptr;
    QPushButton* BT_Abbruch = nullptr;
    TDataSource* DS_ImpFiles = nullptr;
    TMemTable* TA_Archiv = nullptr;
    TDataSource* DS_Archiv = nullptr;
    QObject* SaveDialog1 = nullptr;

    class Services;

protected:
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    template <class F> void guarded(F&& work);
    void loadHistory();
    void setProgressText(const QString& text);
    // The progress bar: the records read of the current file against its records in all.
    void setProgress(qint64 done, qint64 total);
    int comboPeriod(TsEdit* combo) const;

    std::unique_ptr<Services> services_;
    std::unique_ptr<ImportRun> run_;
    ProtocolMemo memo_;
    bool shownOnce_ = false;
};

// Registers TKDatenImport with the form registry.
void registerDatenImportForm();

} // namespace vamo::exchange::import
