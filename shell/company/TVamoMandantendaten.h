#pragma once
// TVamoMandantendaten ("Mandantendaten"): the company data and cost-accounting settings of the client. A tree of
// three pages (Firmendaten, Einstellungen, Zuschlagswerte) over the company record TA_Firma, which holds one row
// built from BRQDEF, K_BASIS and the client file; posting the record saves everything (the database part in one
// transaction, then settings, client file and main window), cancelling reloads it. The surcharge page keeps the
// calculated and manual surcharge values of a BAB list (K_ZUSCHLAG) and calculates them through BRQ_VAMO_BAB_REF.
// While the record is edited its "FA1" row is locked for other operators.
#include "framework/forms/TsForm.h"
#include "framework/table/Locking.h"

#include <QColor>
#include <QDate>
#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QTabWidget;
class QTreeWidget;
class TDataSource;
class TMemTable;
class TsCheck;
class TsEdit;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::company {

class TVamoMandantendaten : public forms::TsForm {
    Q_OBJECT
public:
    explicit TVamoMandantendaten(QWidget* owner = nullptr);
    ~TVamoMandantendaten() override;

    void FormCreate() override;
    // FormShow: pages, list combo, LoadData; a first opening unlocks the fiscal-year fields and starts editing.
    void FormInit() override;

    void LoadData();
    void LoadSurcharges();
    // The after-post handler of the company record.
    void SaveData();
    void SB_KalkClick();
    void ShowPage(int index);
    // F2 in the Internet edit and a first opening: fiscal year, Kontenrahmen, Abgerechnet bis and Letzte
    // Übernahme become editable; Internet is no longer the last field.
    void UnlockYearFields();
    bool firstOpening() const { return firstOpening_; }

    // Seams: the colour dialog (nothing: cancelled), today's date, the lock identity (tests: several operators).
    std::function<std::optional<QColor>(const QColor& start)> chooseColor;
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    std::optional<table::LockIdentity> lockIdentity;

    grid::TsNavBar* pNavBar1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QTabWidget* PC_Seiten = nullptr;
    TsEdit* ED_Mandnr = nullptr;
    TsEdit* ED_Name = nullptr;
    TsEdit* ED_Branche = nullptr;
    TsEdit* ED_Strasse = nullptr;
    TsEdit* ED_Ort = nullptr;
    TsEdit* ED_Telefon = nullptr;
    TsEdit* ED_Telefax = nullptr;
    TsEdit* ED_Email = nullptr;
    TsEdit* ED_Internet = nullptr;
    TsEdit* ED_MandVonMonat = nullptr;
    TsEdit* ED_MandBisMonat = nullptr;
    TsEdit* ED_AbgerechBis = nullptr;
    TsEdit* ED_LetzteUebernahme = nullptr;
    TsEdit* ED_DesktopColor = nullptr;
    TsEdit* ED_Desktoplogo = nullptr;
    TsEdit* ED_Kontenrahmen = nullptr;
    TsEdit* ED_Belegnr = nullptr;
    TsEdit* ED_Buchungsanzeige = nullptr;
    TsEdit* ED_Periodenanzeige = nullptr;
    TsEdit* ED_AktPer = nullptr;
    TsEdit* ED_Leistungsarten = nullptr;
    TsEdit* ED_ILVSteuerung = nullptr;
    TsEdit* ED_ILVGrundlage = nullptr;
    TsCheck* CB_UmlVerteil = nullptr;
    TsCheck* CB_OhneMinus = nullptr;
    TsEdit* ED_Listennr = nullptr;
    TsEdit* ED_VonPeriode = nullptr;
    TsEdit* ED_BisPeriode = nullptr;
    QPushButton* SB_Kalk = nullptr;
    TsEdit* ED_KalkAender = nullptr;
    TsEdit* ED_KalkBediener = nullptr;
    grid::TsGrid* GR_Zuschl = nullptr;
    TMemTable* TA_Firma = nullptr;
    TDataSource* DS_Firma = nullptr;
    TMemTable* TA_Zusch = nullptr;
    TDataSource* DS_Zusch = nullptr;
    QObject* OpenPictureDialog1 = nullptr;

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void attachRecordHandlers(bool on);
    // Puts the record into edit; false at a read-only level, where nothing changes it.
    bool editRecord();
    bool mayChange() const;
    void ED_MandVonMonatExit(bool start);
    void ED_ILVSteuerungChange(TsEdit* sender);
    void ED_DesktopColorButtonClick();
    void ED_DesktoplogoButtonClick();
    void pNavBar1ReportClick(const QString& caption);
    void ED_ListennrChange();
    void GR_ZuschlKeyDown(int& key, Qt::KeyboardModifiers mods);
    int selectedList() const;
    // Selects the list-number combo's item as the loading does: without the change handler.
    void selectListQuietly(int index);
    void fillPeriodCombos();
    void showStoredPeriod();
    void fillOpenPeriods();
    void afterCommit();
    void unlockRecord();
    QString clientListKey(const char* suffix) const;

    // The record's values; whether they differ from those shown after the loading or the last save (or the loading
    // filled in a default that is not stored, or a surcharge line was changed).
    QVariantMap recordValues() const;
    void rememberShownValues(bool defaulted);
    bool changedSinceShown() const;

    bool firstOpening_ = false;
    // The database values as loaded or last saved: a save writes the settings row's columns the user changed.
    QVariantMap asLoaded_;
    QVariantMap shown_;
    bool defaultsShown_ = false;
    bool surchargesEdited_ = false;
    bool loadingSurcharges_ = false;
    std::unique_ptr<table::RecordLocker> locker_;
};

void registerCompanyForm();

} // namespace vamo::company
