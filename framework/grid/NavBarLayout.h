#pragma once
// What a navigation bar shows and which of its buttons are enabled, as pure functions of its options and of
// the state of its data set, so that the bar widget only applies them.
#include <QFlags>
#include <QHash>
#include <QString>
#include <vector>

namespace vamo::grid {

enum TsNavBarOption {
    nbFile,
    nbInsert,
    nbCopy,
    nbSave,
    nbSearch,
    nbUserDef,
    nbPrinter,
    nbFilter,
    nbPin,
    nbGridButton,
    nbDialog,
    nbExit,
    nbInsertUpdateDelete,
    nbInsertDelete,
    nbUpdateDelete,
    nbDruck,
    nbRefresh
};

// A set of TsNavBarOption (bit n = option n).
class TsNavBarOptions {
public:
    TsNavBarOptions() = default;
    TsNavBarOptions(std::initializer_list<TsNavBarOption> options)
    {
        for (auto o : options)
            bits_ |= 1u << o;
    }
    bool has(TsNavBarOption o) const { return bits_ & (1u << o); }
    void add(TsNavBarOption o) { bits_ |= 1u << o; }
    quint32 bits() const { return bits_; }
    static TsNavBarOptions fromBits(quint32 bits)
    {
        TsNavBarOptions s;
        s.bits_ = bits & ((1u << (nbRefresh + 1)) - 1);
        return s;
    }
    bool operator==(const TsNavBarOptions&) const = default;
    // The identifiers of the set's elements in declaration order, and back (unknown names are skipped).
    QStringList names() const;
    static TsNavBarOptions fromNames(const QStringList& names);

private:
    quint32 bits_ = 0;
};

enum class NavBarPlace { ToolBar, ExitBar, Speed };
enum class NavItemKind { Button, Divider, SpeedButton };

// One item of the bar in creation order. A tool bar shows its items in the reverse order of creation (each new
// button goes in front), so the table's LAST, NEXT, PRIOR, FIRST read FIRST … LAST on screen.
struct NavItem {
    NavItemKind kind = NavItemKind::Button;
    NavBarPlace place = NavBarPlace::ToolBar;
    QString word;      // button name (the button word) or divider name (G<n>)
    int image = -1;    // index into the bar's image list; -1 for dividers and speed buttons
    QString hint;      // untranslated hint or caption
    QString hintKey;   // its translation key
    bool dropDown = false; // a drop-down button (PIN always; PRINTER and FILTER with menu entries)
    bool operator==(const NavItem&) const = default;
};

struct NavBarBuildInput {
    TsNavBarOptions options;
    bool loading = false;           // built at load time: the printer and filter groups are created
    bool printerMenu = false;       // Printermenu has entries
    bool filterMenu = false;        // Filtermenu has entries
    bool alignedTopOrBottom = true; // the bar's Align is alTop or alBottom
};

struct NavBarBuild {
    TsNavBarOptions options; // the options after a special mode fixed them
    bool toolBarVisible = true;
    bool exitBarVisible = true;
    std::vector<NavItem> items;
};

NavBarBuild buildNavBar(const NavBarBuildInput& input);

// The state UpdateButtons decides on.
struct NavBarState {
    bool gridButtonMode = false;
    bool hasDataSource = false;
    bool dataSetActive = false; // a data set is attached and open
    bool bof = true;
    bool eof = true;
    bool editing = false; // edit or insert state
    bool enableInsert = true;
    bool enableDelete = true;
    int recht = 0; // the form's rights level: 0 all, 1 insert/change, 2 change, 3 read only
};

// Button name (upper case) → enabled, for the buttons UpdateButtons touches; other buttons are left as they are.
QHash<QString, bool> navButtonStates(const NavBarState& state);

// Whether the rights level allows a button's action: DELETE/DDELETE only at 0, INSERT/DINSERT/COPY at 0 or 1,
// SAVE/DUPDATE up to 2; everything else always.
bool navActionAllowed(const QString& word, int recht);

} // namespace vamo::grid
