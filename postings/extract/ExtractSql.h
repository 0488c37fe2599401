#pragma once
// The statements of the document extracts as pure text builders: the cost postings of an account (its own rows
// and, negated, the rows where it is the counter account) for a set of origins, the allocation lines of the
// journals an allocation run charged to it, the quantity postings of an ident number or an account, and the
// name lookups of the head. Values are bound parameters; the texts hold only the code's own identifiers.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace vamo::postings::extract {

struct ExtractStatement {
    QString sql;
    QVariantMap params;
};

// "MM.YYYY" of a period edit -> year * 100 + month. The month may have one digit ("9.2024", or "9 .2024" as the
// edit's mask gives it); a text without the point reads as two month digits and the year ("092024"). Blank parts
// read as 0 (a blank edit gives 0).
int periodOfEdit(const QString& text);
// Whether a period edit's month is typed but lies outside 1..13 ("93.2024", "00.2024"); a blank month is none.
bool periodEditMonthOutside(const QString& text);
// The key typed into a head edit (the cost type, or with `integer` the activity type): nothing for an empty text,
// for a text that is no finite number ("nan", "1e999", letters) and, for an integer key, for a number beyond the
// range of an integer (whose decimals it drops).
std::optional<double> typedHeadKey(const QString& text, bool integer);
// The words a head key's text is refused with, as a number field refuses it; empty for an empty text or a key.
QString refusedHeadKey(const QString& text, bool integer);
// A `monat` key "YYYYMM" -> "MM.YYYY" (characters 5-6, ".", characters 1-4).
QString periodEditText(const QString& monat);

// The origins of allocation runs: exactly "IV", "IU", "IR", "IA" (regardless of case and blanks).
bool isAllocationOrigin(const QString& herkunft);
// Their cost kind: "ISTV", "ISTU", "ISTR", "ISTA"; empty for any other origin.
QString allocationKind(const QString& herkunft);
// The origins of the posting branch: "F" the manual and imported ones, "B" those and the allocation codes, any
// other text the code alone.
QStringList originSet(const QString& herkunft);

struct CostExtractRequest {
    QString ktnr;
    std::optional<double> koartnr; // none: all cost types
    int von = 0;
    int bis = 0;
    QString herkunft;
    bool completeLines = false; // "komplette_ilv" "JA"
    int fiscalStartMonth = 1;   // von..bis is read as a range of months of fiscal years starting in that month
};
// The cost postings (or, for an allocation origin, the allocation lines) with the columns saldo, soll, haben.
ExtractStatement costExtractStatement(const CostExtractRequest& request);

struct QuantityExtractRequest {
    QString ktnr;                 // "I..." ident number, else an account (sender or receiver)
    std::optional<int> leistnr;   // none: all activity types
    int von = 0;
    int bis = 0;
    int fiscalStartMonth = 1;
};
ExtractStatement quantityExtractStatement(const QuantityExtractRequest& request);

// The select of a head name (column "text"): "K..." cost centre, "T..." cost object, "I..." ident number (quantity
// extract), "L..." activity type with its unit (quantity extract), otherwise the cost type (cost extract) or
// nothing (quantity extract). Nothing for an empty or unreadable key.
struct NameStatement {
    QString sql;
    QString param;
    QVariant value;
};
std::optional<NameStatement> costHeadName(const QString& key);
std::optional<NameStatement> quantityHeadName(const QString& key);

// The name of a list cell: "K" cost centre, "T" cost object, "I" ident number (quantity extract only), otherwise
// the cost type (cost extract) or the activity type (quantity extract); column "bezeich1".
std::optional<NameStatement> costCellName(const QString& value);
std::optional<NameStatement> quantityCellName(const QString& value);

} // namespace vamo::postings::extract
