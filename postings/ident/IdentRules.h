#pragma once
// The rules of the quantity journal by ident number without a window: the statements over K_IDENTBUCH and
// K_MENGEN, the row check, the cell checks of a committed cell, what Enter does, and the character rules of the
// ident column. The journal machinery itself is the cost journal's (JournalData with the ident configuration).
#include "postings/journal/CellChecks.h"
#include "postings/journal/JournalData.h"
#include "postings/journal/KeyRules.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

namespace vamo::postings::ident {

using journal::CellCheckContext;
using journal::CellEdit;
using journal::CellResult;
using journal::YearRange;

// Tab 0 "Manuelle" (origin "M"), tab 1 "Externe" (origin "E").
inline constexpr int kIdentTabCount = 2;
QString identOriginOfTab(int tab);

QString identJournalSelect(const std::optional<YearRange>& range, const QString& filterWhere, const QString& orderBy);
QString identTabFlagsSelect();
// The import summary: quantity, import number and last posting date per import of the imported postings.
QString identSummarySelect(const std::optional<YearRange>& range, const QString& filterWhere = {});
// The configuration of the journal data: K_IDENTBUCH, key journalnr, no record kind, generator
// BRQ_VAMO_IDENTBUCH_JOURNALNR, posting date buchdatum, lock by the key value, no document numbers.
journal::JournalConfig identJournalConfig();

// The row check of a manual ident posting (kidentbuchen_783..803).
struct IdentRow {
    QString herkunft;
    QString ktnr;
    double leistnr = 0;
    int monat = 0;
    QString empfktnr;
    double buchmenge = 0;
};
QStringList identRowCheckLines(const IdentRow& row);

// The sum of K_MENGEN of one balance line: kind "L" plan (PLANMENGE) or "I" actual (ISTMENGE), the key column
// "ktnr", "leistnr" or "empfktnr" (the last two without ident senders), fiscal-year range, closing periods
// (month part 13) left out. Parameters satzart, wert, von, bis.
QString sumQuantitiesSelect(const QString& keyColumn, const QString& kind);

// The name of a key: "I" ident number, "K"/"T" account, otherwise the activity type.
struct IdentName {
    QString sql;
    QString param;
    QVariant value;
};
std::optional<IdentName> identNameLookup(const QString& value);
QString identImportNameSelect();

// What the ident cell checks need beyond the cost journal's context.
struct IdentCheckServices {
    std::function<datamodule::MasterStatus(const QString& identnr)> checkIdent;
    std::function<datamodule::MasterStatus(const QString& leistnr)> checkActivityType;
    // KTNR and LEISTNR of the ident number (empty texts when none).
    std::function<std::pair<QString, QString>(const QString& identnr)> identDefaults;
    std::function<QString(const QString& leistnr)> activityName;
    std::function<bool()> editing; // the table is in edit or insert state
};
CellResult checkIdentCell(const QString& fieldName, CellEdit& edit, const CellCheckContext& ctx,
                          const IdentCheckServices& services);

// Enter on the tab "Manuelle".
enum class IdentEnter { Tab, Lookup, QuantityMissing };
struct IdentEnterInput {
    QString column;
    bool editorVisible = false;
    double leistnr = 0;
    QString identnr, ktnr, empfktnr;
    QString buchmengeText;
};
IdentEnter identEnterAction(const IdentEnterInput& in);

// F2 (tab "Manuelle" only) and F4 (every tab): drop-down on herkunft and buchdatum, lookup elsewhere.
journal::F2Action identFunctionKeyAction(bool isF4, bool manualTab, const QString& column);

// A character typed in the ident cell at the caret: "i" at position 0 becomes "I".
QChar identKeyPress(QChar typed, int caret);
// The ident editor after a key release: a single character becomes "I" ("i" upper-cased, anything else replaced).
std::optional<QString> identKeyRelease(const QString& editorText);

} // namespace vamo::postings::ident
