#pragma once
// TStammBABKoartKopieren ("BAB kopieren"): the copy of a cost allocation sheet list under a new number with its
// lines and, as ticked, the lines' cost types and their surcharges per account. The list row, the lines, the
// ticked dependants and the lines' number range are written in one transaction (BabListStore). A list of kind "2"
// is copied without the choice of dependants: the boxes are hidden then. Opened modally by the list
// administration; answers the new number.
#include "framework/forms/TsForm.h"

class QAbstractButton;
class QLabel;
class TsCheck;
class TsEdit;

namespace vamo::allocation {

class TStammBABKoartKopieren : public forms::TsForm {
    Q_OBJECT
public:
    explicit TStammBABKoartKopieren(QWidget* owner = nullptr);

    // --- Components of the design
    QLabel* LA_Bez = nullptr;
    TsEdit* ED_Nr = nullptr;
    TsCheck* CB_Koartzuord = nullptr;
    TsCheck* CB_MitZuschl = nullptr;
    QAbstractButton* BT_Start = nullptr;
    QAbstractButton* BT_Abbruch = nullptr;

    // --- Set by the caller before the dialog is shown
    QString CaptionWord = QStringLiteral("BAB-Liste");
    int SourceNumber = 0;
    // Without the choice of dependants (lists of kind "2").
    void SetWithoutDependants(bool on);

    // --- Result: the new list number (empty when none was made)
    QString NewNumber;

    // The OK action: false when the dialog stays open (number taken, copy failed).
    bool BT_OKClick();
    void BT_AbbruchClick();
    void FormShow();

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void FormInit() override;
};

} // namespace vamo::allocation
