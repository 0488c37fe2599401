#pragma once
// The rules of the cost allocation sheet's line form that need neither a database nor a display: the list number
// of a list item, the statements and texts bound to a list, the line levels, the enabling rules, the tab colours
// and the separator text of the list grid.
#include <QString>
#include <QStringList>
#include <optional>

namespace vamo::allocation::bab {

// The list number of a list item ("1 Kostenarten-BAB"): the text before the first blank as a checked integer
// (0..9999); nullopt for anything else.
std::optional<int> listNumberOf(const QString& itemText);

// The level item "P Funkt. Prozent", offered only in lists with a list kind.
QString percentLevelItem();

// The lookup filter of the line edits and the lookup text of the line names, bound to a list.
QString lineLookupFilter(int list);
QString lineNameSql(int list);

// Which controls a line of level k and surcharge flag z enables.
struct LineEnabling {
    bool surchargeTab = false; // TS_Zuschlag
    bool costTypes = false;    // PAN_Bereiche, PAN_Koart, ED_KZKSTKTR, ED_Zuord, ED_KZZUSCHL
    bool surchargeBase = false; // ED_ZuschBAB, ED_ZuschVerrNr
    bool functionLines = false; // ED_FktZeile1, ED_FktZeile2
    bool blankLineIsLast = false; // ED_KZLEERZEIL ends the page (Enter saves)
    bool operator==(const LineEnabling&) const = default;
};
LineEnabling lineEnabling(const QString& level, const QString& surcharge);

// The colour role of tabs 2 and 3: grey text, green, or the window text.
enum class TabColour { Normal, Grey, Green };
struct LineTabState {
    QString level;
    QString surcharge;
    bool kind2 = false;
    bool hasCostTypes = false;  // the line has K_BABKOART rows (memory table)
    bool hasRanges = false;     // REFKOART, REFKST or REFKTR not empty
    int surchargeBase = 0;      // BABZUSCHL
};
TabColour lineTabColour(int tab, const LineTabState& s);

// A separator level ("*", "+", "-", "=", "_") shows its character 500 times; any other level nothing.
bool isSeparatorLevel(const QString& level);
QString separatorText(const QString& level);

// The level column of the list ("Ebene"): the list item of a level code.
QString levelListText(const QString& level);

// The report of a printer-menu caption: "K" caption "*.fr4", for lists of kind "2" "K" caption " Kalkulation*.fr4".
QString lineReportName(const QString& menuCaption, bool kind2);
// The lines a line report's call adds to its start text: the periods its query asks for ("VON", "BIS") offer the
// period labels of `periodLabels` (";" separated), as the program's period lists do. None without labels.
QString linePeriodListLines(const QString& periodLabels);

} // namespace vamo::allocation::bab
