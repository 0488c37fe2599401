#pragma once
// The costs tab of the cost-centre form, pure: the value kinds of the three value columns by the column-selection
// code, the statement over the cost procedure, and the second footer row (degree of employment or deviation).
#include <QDate>
#include <QString>

namespace vamo::masterdata {

// Value kinds 1..18 of the cost views; 19 is the sum and 20 the difference of the kinds opA and opB.
struct CostColumns {
    int a = 0, b = 0, c = 0;
    int opA = 0, opB = 0;       // operands of a kind 19/20 in column c
    QString footerLabel;        // label of footer row 2, empty for code 11
    QString footerKey;
    bool twoFooters() const { return !footerLabel.isEmpty(); }
    bool operator==(const CostColumns&) const = default;
};

// Codes 1..11 of the column selection ("1-Istkosten" ... "11-Differenzierte Auswahl"); kost1 and kost2 are the
// kinds chosen for code 11. Any other code counts as 1.
CostColumns costColumnsForCode(int code, int kost1, int kost2);

// The column name of a value kind 1..18 ("ISTGES"), empty otherwise.
QString valueKindColumn(int kind);

// The column expression of a kind in column c (19/20 from its operands) and its caption.
QString costColumnExpr(int kind, int opA, int opB);
QString costColumnCaption(int kind, int opA, int opB);

// The statement of the costs tab: selection 0 "Kostenarten", 1 "Abgrenzung" (accrual cost types only),
// 2 "Bereich" (by area). Parameters :ktnr, :von, :bis. kzkoart is the procedure's cost-type flag as the statement
// writes it: the literal "J" of the cost centres, or the parameter :kzkoart of the cost objects.
QString costsStatement(int selection, const CostColumns& columns, const QString& kzkoart = QStringLiteral("\"J\""));

// The sums of the loaded rows and the value columns of the degree of employment (over all rows).
struct CostSums {
    double a = 0, b = 0, c = 0;
    double planvar = 0, aplanvar = 0, sollvar = 0, asollvar = 0;
};

// Footer row 2: the absolute deviation (under WERTB) and the percentage (under WERTC); empty texts where the
// code has none.
struct CostFooter2 {
    QString label;
    QString absolute;
    QString percent;
    bool operator==(const CostFooter2&) const = default;
};
// keyFamily: the family of the label's translation key ("kostenstellen_", "Kostentraeger_").
CostFooter2 costFooter2(int code, const CostSums& sums, const QString& keyFamily = QStringLiteral("kostenstellen_"));

// The life-time range of an account: the period key of the opening date (190001 when empty) to that of the closing
// date (299912 when empty or before 1900).
struct PeriodRange {
    int von = 0, bis = 0;
    bool operator==(const PeriodRange&) const = default;
};
PeriodRange lifeTimeRange(const QDate& opening, const QDate& closing);

// x / base × 100, commercially rounded to 2 decimals, "###,###,##0.00" and " %"; "0.00 %" for |base| ≤ 0.001.
QString percentText(double x, double base);
QString amountText(double value);

} // namespace vamo::masterdata
