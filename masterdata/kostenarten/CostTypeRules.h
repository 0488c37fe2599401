#pragma once
// The rules of the cost-type form, pure: the statement of the costs tab, the cost split with its variator, the
// fixed/variable mark stored on save, the coupling of the two allocation-basis combos, the insert defaults and
// the delete check's links.
#include "masterdata/kostenstellen/CostsQuery.h"
#include "masterdata/pattern/DeleteCheck.h"

#include <QString>
#include <optional>
#include <vector>

namespace vamo::masterdata {

// The three value columns of the costs tab: kinds a and b as chosen, the third their sum (kind 19) when the
// column names of a and b begin alike, else their difference a - b (kind 20).
CostColumns costTypeColumns(int kindA, int kindB);

// The statement over BRQ_VAMO_KOSTEN_KOART: account filter 1 cost centres only, 2 cost objects only, any other
// both. Parameters :koartnr (the number as text with a decimal point), :von, :bis.
QString costTypeCostsStatement(int accountFilter, const CostColumns& columns);

// The variator as the edit shows it: the text read as a number (thousand separators removed), below 0 "0",
// above 10 "10", otherwise the text unchanged; and the percentage labels "%5.2f %%" of the variable share (ten
// times the variator) and the fixed share (100 less that).
struct VariatorDisplay {
    QString text;
    QString variable;
    QString fixed;
    bool operator==(const VariatorDisplay&) const = default;
};
VariatorDisplay variatorDisplay(const QString& text);

// The variator a change of the cost split writes while the row is edited: split "3" sets a variator beyond
// ±0.001 to 0, split "4" sets one whose integer part is not 10 to 10; nothing otherwise.
std::optional<double> variatorForSplit(QChar split, double variator);
// Split "2" (by variator) alone enables the variator edit; the percentage labels show unless the split is "1".
inline bool variatorEnabled(QChar split) { return split == QLatin1Char('2'); }
inline bool percentagesVisible(QChar split) { return split != QLatin1Char('1'); }

// KZFIXVAR on save: " " for the splits 1 and 2, "F" for 3, "V" for 4; any other split keeps the current mark.
QString fixVarMark(const QString& split, const QString& current);

// Writes Name=Value into a defaults text (lines "Name=Value", names without regard to case); with `keep` an
// entry that already has a value stays.
QString SetDefaultFieldValue(const QString& defaults, const QString& name, const QString& value, bool keep);

// The insert defaults of a new cost type: creator and time always, the codes only where the entry is empty.
QString costTypeInsertDefaults(const QString& defaults, const QString& operatorName);

// The links the delete check of a cost type lists: allocation counts, attachments, postings and BAB lines; the
// counts bind the row's number as parameter "koartnr".
std::vector<DeleteLink> costTypeDeleteLinks();

} // namespace vamo::masterdata
