/*
 * Holds the menu definition lines used when no group menu exists.
 */
#include "admin/menu/DefaultMenu.h"

namespace vamo::menu {

const QStringList& defaultMenuLines()
{
    // Each line reads key=level,caption,command. Level 0 is a menu of the bar, and levels 1 and 2
    // go under the last item one level up. buildMenuItems follows line order, not keys, so
    // "010=1,-" becomes a separator under &Zusatz between the report designer and the calculator.
    // A caption "-" makes a separator line, and '&' marks the accelerator letter.
    static const QStringList lines{
        QStringLiteral("[Menue]"),
        QStringLiteral("110=0,&Firma"),
        QStringLiteral("120=1,Mandantenwechsel,TAnmeldung"),
        QStringLiteral("130=1,Systemadministration"),
        QStringLiteral("131=2,Menü/Rechteverwaltung,TRechte"),
        QStringLiteral("132=2,Systemdaten,TSystemdaten"),
        QStringLiteral("133=2,Nummernkreise,TNummernkreise"),
        QStringLiteral("134=2,Gridbutton-Designer,TFGridBtnDesigner"),
        QStringLiteral("135=2,Symbolleiste-Designer,TSymbolDesigner"),
        QStringLiteral("138=2,Design-Einstellungen,TFDesign"),
        QStringLiteral("136=2,Fremdsprache hinzufügen,TFAddSprachen"),
        QStringLiteral("137=2,Übersetzungstool,shellexecute|open|BRQSprache.exe"),
        QStringLiteral("140=1,Bediener-Einstellungen,TBediener,0,0,"),
        QStringLiteral("150=1,Reorganisieren,TREORG"),
        QStringLiteral("160=1,Datensicherung,Backup"),
        QStringLiteral("170=1,Datenrücksicherung,Restore"),
        QStringLiteral("180=1,-"),
        QStringLiteral("181=1,Live Update,LiveUpdate"),
        QStringLiteral("182=1,-"),
        QStringLiteral("199=1,Ende,Exit"),
        QStringLiteral("800=0,&Zusatz"),
        QStringLiteral("810=1,Datenbankmanager,shellexecute|open|zqmanager.exe|%DBUncPfad|%ExePATH"),
        QStringLiteral("820=1,Report-Designer,zqReporter4.dll"),
        QStringLiteral("010=1,-"),
        QStringLiteral("880=1,Taschenrechner,shellexecute|open|Calc.exe"),
        QStringLiteral("881=1,WordPad,shellexecute|open|Wordpad.exe"),
        QStringLiteral("900=0,&?"),
        QStringLiteral("910=1,Hilfethemen,Hilfe"),
        QStringLiteral("930=1,-"),
        QStringLiteral("940=1,Symbolleiste,Symbolleiste"),
        QStringLiteral("970=1,Info,ProgInfo"),
    };
    return lines;
}

} // namespace vamo::menu
