#pragma once
// The rules of the plan editor that depend only on its state: the cost split of the cost type (how fixed and
// variable parts are entered), which controls the entry method enables, and which cells of the period grid
// can be edited. Pure tables; the editor applies them to its controls.
#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

namespace vamo::postings::plan {

// How fixed and variable amounts of a cost type are entered: 1 planned separately, 2 by the variator, 3 fixed
// only, 4 variable only (0: not determined, accounts of an accrual definition without a split).
enum CostSplitKind { SplitByPlanning = 1, SplitByVariator = 2, SplitFixedOnly = 3, SplitVariableOnly = 4 };

// What the cost-split text of the editor shows.
enum class SplitText {
    Unchanged,        // accrual plans and cost type 0 leave it as it is
    Empty,            // the variator of this account applies
    ByPlanning,       // "Kostenaufteilung nach Planung"
    CostTypeVariator, // "Variator der Kostenart: ..."
};

struct CostSplitInput {
    bool accrualOrNoCostType = false; // the account begins with "A" or the cost type is "0"
    QString kzkostauft;               // KOART.KZKOSTAUFT (empty counts as 0)
    QString kzfixvar;                 // KOART.KZFIXVAR ("F" fixed, "V" variable)
    double costTypeVariator = 0;      // KOART.VARIATOR
    bool variatorChecked = false;     // CB_Variator: the account's own variator applies
    QChar method;                     // the entry method's letter
    double editVariator = 0;          // the value of ED_Variator
    double currentVariator = 0;       // the variator in use before
};

struct CostSplit {
    int split = 0;
    double variator = 0;          // the variator in use afterwards
    bool variatorEnabled = true;  // false: ED_Variator is disabled here (the field rules may enable it again)
    SplitText text = SplitText::Unchanged;
    bool operator==(const CostSplit&) const = default;
};

CostSplit determineCostSplit(const CostSplitInput& in);

// The text of the cost-split label (translated).
QString costSplitText(SplitText text, double variator);

// Which controls of the calculation panel are enabled.
struct FieldStates {
    bool grid = false;       // GR_Kost
    bool range = false;      // ED_Von, ED_Bis
    bool calculate = false;  // SB_Berechnen
    bool fixTotal = false;   // ED_FixBetr
    bool varTotal = false;   // ED_VarBetr
    bool grandTotal = false; // ED_BetragGes
    bool variator = false;   // ED_Variator
    bool reference = false;  // ED_Bezug
    bool seasonal = false;   // ED_Saison
    bool operator==(const FieldStates&) const = default;
};

// m the entry method ("M" when empty), fixedSeasonalMode the method of the fixed part under "S".
FieldStates fieldStates(QChar method, QChar fixedSeasonalMode, int costSplit, bool calculationVisible);

enum class PlanColumn { Kost, Fix, Var };

// Whether a cell of the period grid can be typed into (the grid itself enabled).
bool cellEditable(QChar method, QChar fixedSeasonalMode, int costSplit, PlanColumn column);

// The first editable amount column in grid order (variable, fixed, total) for the manual method.
std::optional<PlanColumn> firstEditableColumn(int costSplit);

// The item of a combo list that a stored value names by its first letter, without regard to case (the reference
// "monatlich" / "jährlich" is stored as its item or as "M" / "J"); the value itself when no item begins so.
QString referenceItem(const QString& stored, const QStringList& items);

// The entry method of a text: its first letter upper-cased, "M" when empty.
QChar methodLetter(const QString& text);

} // namespace vamo::postings::plan
