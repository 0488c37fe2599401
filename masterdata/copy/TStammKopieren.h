#pragma once
// TStammKopieren: the dialog behind the COPY button of the master forms and the definition forms. The caller
// names the table, its key column, the word for what is copied, the columns left out, the number of the row to
// copy, the record kinds and the edit mask of its number; the operator types a new number or leaves it empty for
// the next number of the table's number range. On OK the row is copied (MasterCopy) and the dialog answers the
// new number. Opened through the command handler its parameters come as start values ("Tabelle", "Keyfield",
// "Caption", "Ohne", "Quelle", "Maske", "Satzarten", "Bereich" = 0 switches the range check off) and it answers
// "ModalResult=True" and the key column with the new number.
#include "framework/forms/TsForm.h"
#include "framework/table/TableParams.h"
#include "masterdata/copy/MasterCopy.h"

class QAbstractButton;
class QLabel;
class TsDatabase;
class TsEdit;

namespace vamo::masterdata {

class TStammKopieren : public forms::TsForm {
    Q_OBJECT
public:
    explicit TStammKopieren(QWidget* owner = nullptr);

    // --- Components of the design
    QLabel* LA_Bez = nullptr;
    TsEdit* ED_Nr = nullptr;
    QAbstractButton* BT_Start = nullptr;
    QAbstractButton* SpeedButton1 = nullptr;

    // --- Parameters set by the caller before the dialog is shown
    QString TableName;
    QString KeyColumn;
    QString CaptionWord;
    QString LeftOut;
    QString SourceNumber;
    bool CheckRange = true; // a typed number outside the number range is refused
    // The record kinds of the caller's table (copied; the dialog owns its list).
    void SetRecordTypes(const TParams& params) { recordTypes_ = params; }
    const TParams& RecordTypes() const { return recordTypes_; }

    // --- Result
    QString NewNumber;

    // The OK action, of the button and of Enter in the number: false when the dialog stays open (number taken,
    // copy failed). Dialogs that copy more than the row override it.
    virtual bool BT_OKClick();
    void BT_AbbruchClick();
    // Enter in the number: asks "Wollen Sie jetzt Kopieren?" and runs the OK action on Yes.
    void ED_NrEnter();
    void FormShow();

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void FormInit() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    // Steps 1 to 4 of the copy (existence check, source, insert, field copy) for the dialogs built on this one;
    // shows the messages of a taken number and of a failure.
    CopyOutcome copyMasterRecord(bool& failed);
    // The copy itself (one transaction); dialogs that copy dependent rows with the row override it.
    virtual CopyOutcome copyRow(TsDatabase& db, const MasterCopyRequest& request, QString& number);
    MasterCopyRequest request() const;
    void finish();

private:
    TParams recordTypes_;
};

// Registers the form class "TStammKopieren" and its built-in design.
void registerMasterCopyForm();

} // namespace vamo::masterdata
