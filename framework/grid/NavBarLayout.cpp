/*
 * Turns a navigation bar's option set into the ordered items the bar creates and into the enabled
 * state of its buttons, without touching any widget. buildNavBar checks the special modes first:
 * the speed-button edit modes, then the print mode, then the lookup-list mode. Each of these
 * returns early with its own items and, for the first two, with fixed options. Otherwise it
 * appends the ordinary tool-bar groups, each after a divider. stateTable derives the enabled flags
 * from the data-set state, and navButtonStates then switches off any write action that
 * navActionAllowed refuses at the form's rights level.
 */
#include "framework/grid/NavBarLayout.h"
#include "framework/data/WriteGate.h"

#include <QStringList>

namespace vamo::grid {

namespace {

// Indexed by TsNavBarOption value. Its 17 entries must stay in the enum's declaration order,
// because names() and fromNames() map entry i to option i.
const char* const kOptionNames[] = {
    "nbFile",   "nbInsert",     "nbCopy",   "nbSave",   "nbSearch", "nbUserDef",
    "nbPrinter", "nbFilter",    "nbPin",    "nbGridButton", "nbDialog", "nbExit",
    "nbInsertUpdateDelete", "nbInsertDelete", "nbUpdateDelete", "nbDruck", "nbRefresh",
};

// Appends straight into the caller's vector, so the order of the calls below is the creation order
// of the items.
struct Builder {
    std::vector<NavItem>& items;
    // A divider carries no image, hint or key; only its G<n> name tells the groups apart.
    void divider(const char* name, NavBarPlace place = NavBarPlace::ToolBar)
    {
        items.push_back({NavItemKind::Divider, place, QLatin1String(name), -1, {}, {}, false});
    }
    void button(const char* word, int image, const QString& hint, const char* key,
                NavBarPlace place = NavBarPlace::ToolBar, bool dropDown = false)
    {
        items.push_back({NavItemKind::Button, place, QLatin1String(word), image, hint, QLatin1String(key), dropDown});
    }
    // Speed buttons always go to the Speed place and take no image from the list.
    void speed(const char* word, const QString& caption, const char* key)
    {
        items.push_back({NavItemKind::SpeedButton, NavBarPlace::Speed, QLatin1String(word), -1, caption,
                         QLatin1String(key), false});
    }
    // Created LAST first, because the bar puts each new button in front. Each index (0, 2, 4, 6)
    // is the normal picture of its pair, and the disabled one follows it.
    void navigation()
    {
        button("LAST", 6, QStringLiteral("Letzter Satz"), "sNavBar_719");
        button("NEXT", 4, QStringLiteral("Nächster Satz"), "sNavBar_720");
        button("PRIOR", 2, QStringLiteral("Vorhergehender Satz"), "sNavBar_721");
        button("FIRST", 0, QStringLiteral("Erster Satz"), "sNavBar_722");
    }
};

} // namespace

QStringList TsNavBarOptions::names() const
{
    QStringList out;
    // Only bits 0 to nbRefresh are read, so stray higher bits never produce a name.
    for (int i = 0; i <= nbRefresh; ++i)
        if (has(TsNavBarOption(i)))
            out << QLatin1String(kOptionNames[i]);
    return out;
}

// Each name is trimmed and compared without case against every identifier, and unknown names add
// nothing. For example {" NBSAVE", "nbX", "nbSave"} gives just {nbSave}, because adding an option
// twice changes nothing.
TsNavBarOptions TsNavBarOptions::fromNames(const QStringList& names)
{
    TsNavBarOptions s;
    for (const QString& n : names)
        for (int i = 0; i <= nbRefresh; ++i)
            if (n.trimmed().compare(QLatin1String(kOptionNames[i]), Qt::CaseInsensitive) == 0)
                s.add(TsNavBarOption(i));
    return s;
}

NavBarBuild buildNavBar(const NavBarBuildInput& in)
{
    NavBarBuild out;
    out.options = in.options;
    Builder b{out.items};
    const TsNavBarOptions& o = in.options;

    // The speed-button edit modes win over every other option. If several are set,
    // nbInsertUpdateDelete is chosen before nbInsertDelete, which is chosen before nbUpdateDelete.
    // The options shrink to the chosen mode, and the bar gets only speed buttons; exitBarVisible
    // keeps its default.
    if (o.has(nbInsertUpdateDelete) || o.has(nbInsertDelete) || o.has(nbUpdateDelete)) {
        out.toolBarVisible = false;
        if (o.has(nbInsertUpdateDelete)) {
            out.options = {nbInsertUpdateDelete};
            b.speed("DDELETE", QStringLiteral("Löschen"), "sNavBar_687");
            b.speed("DUPDATE", QStringLiteral("Ändern"), "sNavBar_688");
            b.speed("DINSERT", QStringLiteral("Einfügen"), "sNavBar_689");
        } else if (o.has(nbInsertDelete)) {
            out.options = {nbInsertDelete};
            b.speed("DDELETE", QStringLiteral("Löschen"), "sNavBar_687");
            b.speed("DINSERT", QStringLiteral("Einfügen"), "sNavBar_689");
        } else {
            // This mode's update button has its own caption and key, "Bearbeiten" under
            // sNavBar_699, in place of DUPDATE's "Ändern".
            out.options = {nbUpdateDelete};
            b.speed("DDELETE", QStringLiteral("Löschen"), "sNavBar_687");
            b.speed("DUPDATE", QStringLiteral("Bearbeiten"), "sNavBar_699");
        }
        return out;
    }
    // Print mode ignores every other option: two speed buttons plus the EXIT button on the exit
    // bar.
    if (o.has(nbDruck)) {
        out.toolBarVisible = false;
        out.options = {nbExit, nbDruck};
        b.speed("DRUCKER", QStringLiteral("&Drucker"), "sNavBar_703");
        b.speed("BILDSCHIRM", QStringLiteral("&Bildschirm"), "sNavBar_704");
        b.button("EXIT", 27, QStringLiteral("Ende"), "sNavBar_705", NavBarPlace::ExitBar);
        return out;
    }
    // The options are not rewritten here. The tool bar is shown only when a DIALOG button is in
    // it, while CANCEL and SAVE always go to the exit bar.
    if (o.has(nbGridButton)) {
        // The bar of a lookup-list form: the options stay as given, they choose the groups.
        out.toolBarVisible = false;
        if (o.has(nbDialog)) {
            out.toolBarVisible = true;
            b.divider("G5");
            b.button("DIALOG", 28, QStringLiteral("DIALOG"), "sNavBar_711");
        }
        if (o.has(nbRefresh)) {
            b.divider("G2");
            b.button("REFRESH", 14, QStringLiteral("Refresh"), "sNavBar_715");
        }
        if (o.has(nbFile)) {
            b.divider("G1");
            b.navigation();
        }
        b.button("CANCEL", 18, QStringLiteral("Abbruch"), "sNavBar_724", NavBarPlace::ExitBar);
        // The G10 and G11 dividers are added only when the bar lies along the top or bottom edge.
        if (in.alignedTopOrBottom)
            b.divider("G10", NavBarPlace::ExitBar);
        b.button("SAVE", 16, QStringLiteral("Speichern"), "sNavBar_727", NavBarPlace::ExitBar);
        if (in.alignedTopOrBottom)
            b.divider("G11", NavBarPlace::ExitBar);
        return out;
    }

    // The ordinary bar: EXIT goes to the exit bar. The printer and filter groups exist only when
    // the bar is built at load time, and each is a drop-down only when its menu has entries.
    if (o.has(nbExit))
        b.button("EXIT", 27, QStringLiteral("Ende"), "sNavBar_705", NavBarPlace::ExitBar);
    if (in.loading && o.has(nbPrinter)) {
        b.divider("G9");
        b.button("PRINTER", 22, QStringLiteral("Drucken"), "sNavBar_746", NavBarPlace::ToolBar, in.printerMenu);
    }
    if (in.loading && o.has(nbFilter)) {
        b.divider("G8");
        b.button("FILTER", 24, QStringLiteral("Filter"), "sNavBar_765", NavBarPlace::ToolBar, in.filterMenu);
    }
    // PIN is always a drop-down, whatever its menus hold.
    if (o.has(nbPin)) {
        b.divider("G7");
        b.button("PIN", 26, QStringLiteral("Pin"), "sNavBar_775", NavBarPlace::ToolBar, true);
    }
    if (o.has(nbSearch)) {
        b.divider("G0");
        b.button("GRID", 20, QStringLiteral("Tabelle"), "sNavBar_779");
    }
    // CANCEL is created before SAVE, and INSERT before DELETE, so on screen SAVE stands left of
    // CANCEL and DELETE left of INSERT.
    if (o.has(nbSave)) {
        b.divider("G5");
        b.button("CANCEL", 18, QStringLiteral("Abbruch"), "sNavBar_783");
        b.button("SAVE", 16, QStringLiteral("Speichern"), "sNavBar_727");
    }
    if (o.has(nbInsert)) {
        b.divider("G4");
        b.button("INSERT", 10, QStringLiteral("Einfügen"), "sNavBar_689");
        b.button("DELETE", 8, QStringLiteral("Löschen Satz"), "sNavBar_789");
    }
    if (o.has(nbCopy)) {
        b.divider("G3");
        b.button("COPY", 12, QStringLiteral("Kopieren"), "sNavBar_793");
    }
    if (o.has(nbRefresh)) {
        b.divider("G2");
        b.button("REFRESH", 14, QStringLiteral("Refresh"), "sNavBar_715");
    }
    if (o.has(nbFile)) {
        b.divider("G1");
        b.navigation();
    }
    // Here the DIALOG group's divider is G12, whereas the lookup-list mode uses G5 for it.
    if (o.has(nbDialog)) {
        b.divider("G12");
        b.button("DIALOG", 28, QStringLiteral("DIALOG"), "sNavBar_711");
    }
    return out;
}

namespace {

// Builds the table only for the buttons it decides on; any key it leaves out keeps the button's
// current state. Later sets overwrite earlier ones.
QHash<QString, bool> stateTable(const NavBarState& s)
{
    QHash<QString, bool> st;
    const auto set = [&st](std::initializer_list<const char*> names, bool on) {
        for (const char* n : names)
            st[QLatin1String(n)] = on;
    };
    // This is set first. An attached but closed data set still turns CANCEL and SAVE off in the
    // next step.
    if (s.gridButtonMode)
        set({"CANCEL", "SAVE"}, true);
    // A data source whose data set is not open disables navigation and every editing button, and
    // nothing else is decided.
    if (s.hasDataSource && !s.dataSetActive) {
        set({"FIRST", "PRIOR", "NEXT", "LAST", "REFRESH", "COPY", "DELETE", "INSERT", "SAVE", "CANCEL"}, false);
        return st;
    }
    set({"REFRESH", "COPY"}, true);
    st[QStringLiteral("DELETE")] = s.enableDelete;
    st[QStringLiteral("INSERT")] = s.enableInsert;
    // Without a data source there is nothing to move through. SAVE and CANCEL stay out of the
    // table unless the lookup-list mode put them in.
    if (!s.hasDataSource) {
        set({"FIRST", "PRIOR", "NEXT", "LAST"}, false);
        return st;
    }
    // bof and eof together mean an empty set, so COPY and DELETE go off as well. Example: bof
    // alone (on the first record) gives FIRST and PRIOR off, NEXT and LAST on.
    if (s.bof && s.eof)
        set({"FIRST", "PRIOR", "NEXT", "LAST", "COPY", "DELETE"}, false);
    else if (s.bof) {
        set({"FIRST", "PRIOR"}, false);
        set({"NEXT", "LAST"}, true);
    } else if (s.eof) {
        set({"FIRST", "PRIOR"}, true);
        set({"NEXT", "LAST"}, false);
    } else
        set({"FIRST", "PRIOR", "NEXT", "LAST"}, true);
    // In a lookup list SAVE and CANCEL stay on; elsewhere they follow the edit or insert state.
    if (!s.gridButtonMode)
        set({"SAVE", "CANCEL"}, s.editing);
    return st;
}

} // namespace

QHash<QString, bool> navButtonStates(const NavBarState& s)
{
    // Only keys already in the table are cleared, so the rights check never adds a button.
    // Example: rights 3, editing, not a lookup list: SAVE, which was on, is turned off.
    QHash<QString, bool> st = stateTable(s);
    // The form's rights level: nothing that writes beyond it (SAVE of a lookup list only closes it).
    for (const char* w : {"DELETE", "INSERT", "COPY", "SAVE"})
        if (st.contains(QLatin1String(w)) && !(s.gridButtonMode && qstrcmp(w, "SAVE") == 0)
            && !navActionAllowed(QLatin1String(w), s.recht))
            st[QLatin1String(w)] = false;
    return st;
}

bool navActionAllowed(const QString& word, int recht)
{
    using vamo::data::WriteKind;
    // The comparison ignores case. Any word not listed below, such as FIRST or REFRESH, is always
    // allowed.
    const QString w = word.toUpper();
    if (w == QLatin1String("DELETE") || w == QLatin1String("DDELETE"))
        return vamo::data::levelAllowsWrite(recht, WriteKind::Delete);
    // A copy creates a record, as an insert does.
    if (w == QLatin1String("INSERT") || w == QLatin1String("DINSERT") || w == QLatin1String("COPY"))
        return vamo::data::levelAllowsWrite(recht, WriteKind::Insert);
    if (w == QLatin1String("SAVE") || w == QLatin1String("DUPDATE"))
        return vamo::data::levelAllowsWrite(recht, WriteKind::Edit);
    return true;
}

} // namespace vamo::grid
