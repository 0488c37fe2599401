#pragma once
// The keyboard rules of line entry in the journal grid as decisions over the row and the columns: what Enter,
// F2/F4 and F7 do, which characters an account cell takes, and how its prefix is corrected.
#include <QChar>
#include <QString>
#include <optional>
#include <vector>

namespace vamo::postings::journal {

// What the grid's Enter does on the tab of manual postings.
enum class EnterAction {
    Tab,          // the grid handles Enter as Tab
    Lookup,       // the key becomes F2: the lookup of the column opens
    DropDown,     // the cell editor is shown with its drop-down open
    AmountMissing, // "Bitte geben Sie eine Buchungsbetrag ein!" and the key is swallowed
    SkipToLast,   // the last column becomes current, and the grid's Enter goes on from there
};

struct EnterInput {
    QString column;       // field name of the selected column
    bool editorVisible = false;
    double koartnr = 0;
    QString ktnr;
    QString kzsh;
    QString betragText;   // the amount as the cell shows it
    QString herkunft;
    QString gktnr;
};
EnterAction enterAction(const EnterInput& in);

enum class F2Action { DropDown, Beep, Lookup, None };
// F2 on any tab, F4 only on the tab of manual postings.
F2Action functionKeyAction(bool isF4, bool manualTab, const QString& column, const QString& herkunft);

struct ColumnInfo {
    QString field;
    bool readOnly = false;
    bool visible = true;
};
// F7 (copy from the previous row): the column to continue in after the value was copied into `current`, and
// whether the key becomes Enter (the last column reached).
struct F7Move {
    int column = 0;
    bool becomesEnter = false;
};
F7Move f7Move(const std::vector<ColumnInfo>& columns, int current, const QString& herkunft);

// A character typed into an account cell (`ktnr`, `gktnr`) at the caret: the character to take, or nothing when
// it is refused (with a beep).
std::optional<QChar> accountKeyPress(QChar typed, int caret, const QString& editorText);

// The account cell's text corrected after a key: "k"/"t" upper-cased, anything else than K or T replaced by "K";
// the new text and caret position, or nothing when it stays.
struct PrefixFix {
    QString text;
    int caret = 1;
};
std::optional<PrefixFix> accountPrefix(const QString& editorText);

// Whether the account prefix rule applies to a column on a row of that origin.
bool prefixRuleApplies(const QString& column, const QString& herkunft);

// The counter account is read-only on rows of origin "M".
bool counterAccountReadOnly(const QString& herkunft);

} // namespace vamo::postings::journal
