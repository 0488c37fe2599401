/*
 * Implements the editor's state tables. determineCostSplit derives the split kind, the variator
 * and the label choice from the cost type and the variator controls, and costSplitText turns that
 * choice into text. fieldStates and cellEditable decide, from the method, the fixed seasonal mode
 * and the split, which controls and grid cells take input.
 */
#include "postings/plan/PlanRules.h"

#include "framework/core/Translation.h"

namespace vamo::postings::plan {

QChar methodLetter(const QString& text)
{
    const QString t = text.trimmed();
    // Only the first non-blank character counts, so " s2 " gives S.
    return t.isEmpty() ? QLatin1Char('M') : t.at(0).toUpper();
}

QString referenceItem(const QString& stored, const QStringList& items)
{
    const QString t = stored.trimmed();
    if (t.isEmpty())
        return t;
    // The first non-empty item whose first letter matches wins, so stored "j" with the items
    // monatlich and jährlich gives jährlich.
    for (const QString& item : items)
        if (!item.isEmpty() && item.at(0).toUpper() == t.at(0).toUpper())
            return item;
    return t;
}

CostSplit determineCostSplit(const CostSplitInput& in)
{
    CostSplit out;
    // An empty or non-numeric kzkostauft converts to 0.
    out.split = in.kzkostauft.trimmed().toInt();
    out.variator = in.currentVariator;
    const QChar m = in.method.toUpper();
    // Accrual accounts and cost type 0 keep the stored split and the label unchanged. Only method
    // A or a checked variator switches them to the account's own variator.
    if (in.accrualOrNoCostType) {
        if (m == u'A' || in.variatorChecked) {
            out.split = SplitByVariator;
            out.variator = in.editVariator;
        }
        return out;
    }
    out.variatorEnabled = false;
    // Split 0 falls back to planning fixed and variable separately.
    if (out.split == 0)
        out.split = SplitByPlanning;
    // The account's own variator overrides every cost-type rule and clears the label.
    if (in.variatorChecked) {
        out.split = SplitByVariator;
        out.text = SplitText::Empty;
        out.variator = in.editVariator;
        return out;
    }
    const QString fixVar = in.kzfixvar.trimmed().toUpper();
    // Method A forces the variator split before kzfixvar is checked, so F and V count only for the
    // other methods.
    if (m == u'A')
        out.split = SplitByVariator;
    else if (fixVar == QLatin1String("F"))
        out.split = SplitFixedOnly;
    else if (fixVar == QLatin1String("V"))
        out.split = SplitVariableOnly;
    // Split 1, or a value outside 1 to 4 such as 5 from kzkostauft, shows the planning text and
    // keeps the current variator. Splits 2 to 4 take the cost type's variator.
    if (out.split < SplitByVariator || out.split > SplitVariableOnly) {
        out.text = SplitText::ByPlanning;
    } else {
        out.variator = in.costTypeVariator;
        out.text = SplitText::CostTypeVariator;
    }
    return out;
}

QString costSplitText(SplitText text, double variator)
{
    switch (text) {
    case SplitText::ByPlanning:
        return sTranslate(QStringLiteral("Kostenaufteilung nach Planung"), QStringLiteral("kperiodenplan_456"));
    case SplitText::CostTypeVariator:
        // The variator is in tenths, so 3.5 gives variable 35.00 % and fixed 65.00 %.
        return sTranslateFmt(QStringLiteral("Variator der Kostenart: %5.2f (Variabel: %5.2f%% / Fix: %5.2f%%)"),
                             QStringLiteral("kperiodenplan_456"), {variator, variator * 10, 100 - variator * 10});
    default:
        return {};
    }
}

FieldStates fieldStates(QChar method, QChar fixedSeasonalMode, int costSplit, bool calculationVisible)
{
    const QChar m = method.isNull() || method.isSpace() ? QLatin1Char('M') : method.toUpper();
    const QChar fsm = fixedSeasonalMode.toUpper();
    // Under S, the fixed part follows the fixed seasonal mode, so c is the method that governs the
    // fixed total.
    const QChar c = m == u'S' ? fsm : m;
    // split13 and split14 hold when the fixed or the variable part, respectively, is entered on
    // its own.
    const bool split13 = costSplit == SplitByPlanning || costSplit == SplitFixedOnly;
    const bool split14 = costSplit == SplitByPlanning || costSplit == SplitVariableOnly;
    FieldStates s;
    // The grid takes input only for manual entry, or for S with a manual fixed part, and only
    // while the calculation panel is visible.
    s.grid = calculationVisible && (m == u'M' || (m == u'S' && fsm == u'M'));
    s.range = m == u'V' || m == u'Z';
    s.calculate = m != u'M';
    s.fixTotal = c != u'A' && c != u'M' && split13;
    s.varTotal = m != u'A' && m != u'M' && split14;
    s.grandTotal = m != u'M' && (m == u'A' || costSplit == SplitByVariator);
    s.variator = costSplit == SplitByVariator;
    s.reference = m == u'A' || m == u'S';
    s.seasonal = m == u'S';
    return s;
}

bool cellEditable(QChar method, QChar fixedSeasonalMode, int costSplit, PlanColumn column)
{
    const QChar m = method.toUpper();
    const bool split13 = costSplit == SplitByPlanning || costSplit == SplitFixedOnly;
    const bool split14 = costSplit == SplitByPlanning || costSplit == SplitVariableOnly;
    // Under M, the total column is typed only with the variator split, and the fixed and variable
    // columns follow the split.
    if (m == u'M') {
        switch (column) {
        case PlanColumn::Kost:
            return costSplit == SplitByVariator;
        case PlanColumn::Fix:
            return split13;
        case PlanColumn::Var:
            return split14;
        }
    }
    // Under S only the fixed column is typed, and only in fixed mode M. A, V and Z fill the grid
    // by calculation, so nothing is editable.
    if (m == u'S')
        return column == PlanColumn::Fix && fixedSeasonalMode.toUpper() == u'M' && split13;
    return false;
}

// This matches cellEditable under M. Split 0 or an unknown split has no editable column.
std::optional<PlanColumn> firstEditableColumn(int costSplit)
{
    switch (costSplit) {
    case SplitByVariator:
        return PlanColumn::Kost;
    case SplitByPlanning:
    case SplitVariableOnly:
        return PlanColumn::Var;
    case SplitFixedOnly:
        return PlanColumn::Fix;
    default:
        return std::nullopt;
    }
}

} // namespace vamo::postings::plan
