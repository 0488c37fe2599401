#pragma once
// TFILVBearbeitung, the assignment row editor: one row of a calculation (K_VERRTAB) with its definition, account,
// cost type, calculation and validity, edited in a one-record memory table and stored on SAVE; it opens the
// definition form of its kind and takes over the definition chosen there. Opened modally through the command
// "ShowAllocationRowEditor" with a start text (StartArt, KzVerrech, field values) and the calling data set, whose
// current record gives the calculation and, for an update, the row.
#include "framework/data/DataSet.h"
#include "framework/forms/TsForm.h"

#include <QPointer>

class QCloseEvent;
class QLabel;
class QToolButton;
class TDataSource;
class TMemTable;
class TsEdit;
class TsText;

namespace vamo::grid {
class TsNavBar;
}

namespace vamo::allocation {

class TFILVBearbeitung : public forms::TsForm {
    Q_OBJECT
public:
    explicit TFILVBearbeitung(QWidget* owner = nullptr);
    ~TFILVBearbeitung() override;

    void FormInit() override;

    grid::TsNavBar* pNavBar1 = nullptr;
    QLabel* LA_Verrechnr = nullptr;
    TsEdit* ED_Verrechnr = nullptr;
    TsText* CDT_VerrechBez = nullptr;
    TsEdit* ED_Ktnr = nullptr;
    TsText* CDT_KTNRBez = nullptr;
    TsEdit* ED_Koart = nullptr;
    TsText* CDT_KoartBez = nullptr;
    TsEdit* ED_Kalknr = nullptr;
    TsText* EX_KalkBez = nullptr;
    TsEdit* ED_GueltigAb = nullptr;
    TsEdit* ED_GueltigBis = nullptr;
    QLabel* LA_Gueltig = nullptr;
    QLabel* CDT_Gueltig1 = nullptr;
    QLabel* CDT_Gueltig2 = nullptr;
    QLabel* CDT_Gueltig3 = nullptr;
    QToolButton* SB_Neuanlage = nullptr;
    TMemTable* TA_Verrtab = nullptr;
    TDataSource* DS_Verrtab = nullptr;

    // The calling data set (by default the one the command was sent with).
    void SetCallingDataSet(TDataSet* dataSet) { caller_ = dataSet; }
    QChar StartArt() const { return startArt_; }
    QChar KzVerrech() const { return kind_; }

    // Stores the record by the start kind; false after a shown message.
    bool Save();
    // "&Bearbeitung": the definition form of the kind.
    void SB_NeuanlageClick();
    // The validity texts of the periods entered.
    void UpdateValidityTexts();

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void defineFields();
    void applyStart();
    // Stores the record by the start kind; false after a shown message (nothing stored).
    bool store();
    void leavePeriodEdit(TsEdit* edit);
    QString kindText() const;
    bool editing() const;

    QPointer<TDataSet> caller_;
    bool callerGiven_ = false;
    QChar startArt_ = QLatin1Char('I');
    QChar kind_ = QLatin1Char('V');
    bool saveAttached_ = false;
    bool saving_ = false;
    bool lastSaveOk_ = false;
};

// Opens the editor modally and gives its return value: empty (and no dialog) for an empty start text.
QString ShowAllocationRowEditor(const QString& startText, TDataSet* callingDataSet, QWidget* owner = nullptr);

// Registers the class "TFILVBearbeitung" and the command "ShowAllocationRowEditor" with their built-in design.
void registerAllocationRowForms();

} // namespace vamo::allocation
