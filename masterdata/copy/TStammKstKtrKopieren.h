#pragma once
// TStammKstKtrKopieren: the copy of a cost centre or cost object with the rows that hang on its account key. The
// master row is copied as by TStammKopieren; then, as chosen, the plan and alternative-plan lines, the activity
// types the account sends with their plan or actual quantities, and its allocation rows of the five kinds. The
// master row and its dependants are written in one transaction: a copy lands whole or not at all. The dialog
// reports what it copied and answers as TStammKopieren.
#include "masterdata/copy/DependantCopy.h"
#include "masterdata/copy/TStammKopieren.h"

#include <functional>

class QGroupBox;
class QRadioButton;
class TsCheck;

namespace vamo::masterdata {

class TStammKstKtrKopieren : public TStammKopieren {
    Q_OBJECT
public:
    explicit TStammKstKtrKopieren(QWidget* owner = nullptr);

    QRadioButton* RB_Komplett = nullptr;
    QRadioButton* RB_AktJahr = nullptr;
    TsCheck* CB_mitPlan = nullptr;
    TsCheck* CB_MitAPlan = nullptr;
    TsCheck* CB_MitLeistung = nullptr;
    TsCheck* CB_Planmenge = nullptr;
    TsCheck* CB_Istmenge = nullptr;
    TsCheck* CB_Abgrenzung = nullptr;
    TsCheck* CB_Zuschlaege = nullptr;
    TsCheck* CB_Verrechnung = nullptr;
    TsCheck* CB_Verteilung = nullptr;
    TsCheck* CB_Umlage = nullptr;

    DependantChoice Choice() const;
    // The OK action, also of Enter in the number: the copy with the dependants.
    bool BT_OKClick() override;
    // The copy with the dependants; false when the dialog stays open.
    bool CopyWithDependants();
    // The lines of the last report.
    const QStringList& ReportLines() const { return lines_; }
    // Called at the points of the copy, inside its transaction: "master row", "<table> <rows written>" after each
    // row of a dependant step, "before commit".
    std::function<void(const QString& point)> Hook;

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;

private:
    QStringList lines_;
};

// Whether a typed number of a text key is checked against the number range: only when it is all digits (then by
// value); other texts are taken as they are.
bool textNumberRangeChecked(const QString& typed);

// The report's list below its first line: every line ends with a line break.
QString reportText(const QStringList& lines);

} // namespace vamo::masterdata
