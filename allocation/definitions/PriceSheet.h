#pragma once
// The price sheets of a charging definition (K_VERRECH kind "R"), built and read back without database or display.
// A sheet is a list of rows numbered from 201: value rows carry a price, choice rows a yes/no flag or the use of an
// activity type. On the activity page (sub-kind not "F") a row's field names the table and column its value
// belongs to ("k_verrech.preisistvar", "k_leistung.preisistfix"); "k_leistung.leistnr=" followed by a number marks
// the row of an activity type, whose price rows follow it. On the fixed-value page the fields are bare K_VERRECH
// columns.
#include "allocation/definitions/DefinitionSheet.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace vamo::allocation {

using PriceSheetRow = DefinitionSheetRow;

// An activity type offered on the sheet: it has quantities for the start account.
struct OfferedActivity {
    int leistnr = 0;
    QString bezeich;
    QHash<QString, double> prices; // by price column in lower case ("preisistvar")
    bool inSelection = false;      // lies in the definition's REFLEISTNR
};

// The definition values the sheet reads, by K_VERRECH column in lower case (the flags "J"/"N" and the prices).
using DefinitionValues = QHash<QString, QString>;

// The six price columns in sheet order.
const QStringList& priceColumns();

// "JA - verwenden" and "NEIN - nicht verwenden".
const QStringList& activityChoices();

// The sheet of a definition: `kind` and `pricing` are the first characters of the sub-kind and price-setting texts.
std::vector<PriceSheetRow> BuildPriceProperties(QChar kind, QChar pricing, const DefinitionValues& definition,
                                                const std::vector<OfferedActivity>& activities);

// A price of an activity type the sheet changes.
struct ActivityPriceEdit {
    int leistnr = 0;
    QString column; // lower case
    QString value;
};

// What a sheet writes back.
struct PriceWrite {
    QList<QPair<QString, QString>> definition; // K_VERRECH column (lower case) and value text, in sheet order
    bool setsActivities = false;               // the activity page: REFLEISTNR is `activityList`
    QString activityList;
    bool activityListCut = false; // the list was cut at its last whole item to fit the column
    std::vector<ActivityPriceEdit> prices;
};

// The sheet rows in order written back for the stored sub-kind and price setting of the definition. The activity
// page sets REFLEISTNR to the activity types set to "JA - verwenden", followed by what the old selection holds of
// the activity types the sheet does not list (those keep their membership); a price row belongs to the activity
// type above it when that one is used. The flag columns keep the first letter of "JA" or "NEIN". The
// fixed-value page writes its rows into their columns unless the prices are automatic ("3").
PriceWrite WritePriceProperties(QChar storedKind, QChar storedPricing, const std::vector<PriceSheetRow>& rows,
                                const QString& oldActivitySelection);

// The activity selection with every listed activity type taken out and the chosen ones put first: items of the old
// selection that are no whole numbers or ranges of whole numbers stay as they are; a range loses the listed
// numbers it holds.
QString mergeActivitySelection(const QString& oldSelection, const QSet<int>& listed, const QList<int>& chosen);

// The words a number cell gives when it refuses the text as a price ("x", "nan", "inf", "1e999"); empty for a
// number as typed (sTypedNumber) or an empty text.
QString refusedPriceText(const QString& text);
// The price a sheet text stands for: 0 for an empty text or one refusedPriceText refuses, else the number typed.
double sheetPrice(const QString& text);

// The activity-type number of a row's field "k_leistung.leistnr=<n>"; 0 when the field is no activity row.
int activityOfField(const QString& field);

} // namespace vamo::allocation
