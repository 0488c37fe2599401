/*
 * Builds the rights list of names and levels from configured [RECHTE] lines, turns it into grid
 * rows for editing a group, and turns the edited rows back into [RECHTE] lines. Levels are always
 * read through levelOfValue, which uses the last comma field, and names are compared regardless of
 * case throughout.
 */
#include "admin/menu/RightsList.h"

#include "admin/menu/MenuFields.h"

#include <algorithm>

namespace vamo::menu {

const QStringList& rightsCommandWords()
{
    // A function-local static, built on the first call and split at commas into one word each.
    static const QStringList words = QStringLiteral(
        "TReorg,Backup,TBediener,Restore,LiveUpdate,Designer,TFDesign,Maskenaufruf,ShellExecute,Exit,"
        "TFGridBtnDesigner,zqSQLSystem.dll,TAnmeldung,zqBRQPLZ.dll,zqReporter.dll,zqReporter4.dll,TNummernkreise,"
        "TSystemdaten,TSymbolDesigner,Symbolleiste,ProgInfo,TFAddSprachen,TVamoMandantendaten,TKJahresabschluss,"
        "TKMonatsabschluss,TKGeschaeftsjahreswechsel,TKVorjahresUebernahme,TKKontierschluessel,TKSaisonfaktoren,"
        "TKKostenstellen,TKKostentraeger,TKKostenarten,TKIdentnummern,TKLeistungsarten,TKKostenstellenGruppen,"
        "TKKostentraegerGruppen,TKKostenartenGruppen,TKIdentnummernGruppen,TKLeistungsartenGruppen,"
        "TKAdressentabelle,TKKstStruktur,TFKBuchen,TFKIdentBuchen,TKostenBelegAuszug,TKMengenBelegAuszug,"
        "TFILVerrechnung,TFVerrechnung,TFZuschlag,TFVerteilung,TFUmlage,TFPlanBearbeitung,TFMengenBearbeitung,"
        "TKFBAB,TKFKALK,TKDatenImport,TKJobverwaltung")
                                        .split(u',');
    return words;
}

namespace {

QString entryName(const QString& line)
{
    return line.section(u'=', 0, 0);
}

} // namespace

RightsList RightsList::build(const QList<RightsLine>& configured, const QStringList& pluginFiles)
{
    RightsList list;
    auto setRecht = [&](const QString& name) {
        // The first configured line of the name decides; a negative level becomes 0, and an
        // unconfigured name gets 0.
        int level = 0;
        for (const RightsLine& r : configured)
            if (r.name().compare(name, Qt::CaseInsensitive) == 0) {
                level = std::max(0, r.level());
                break;
            }
        // A name seen again in any case, such as a plug-in file equal to a command word, replaces
        // the earlier line in place with the later spelling.
        const QString line = name + u'=' + QString::number(level);
        for (QString& existing : list.lines)
            if (entryName(existing).compare(name, Qt::CaseInsensitive) == 0) {
                existing = line;
                return;
            }
        list.lines << line;
    };
    for (const QString& file : pluginFiles)
        setRecht(file);
    for (const QString& word : rightsCommandWords())
        setRecht(word);
    // level() finds the name by search, so reading it before the sort gives the same result.
    list.designerBlocked = list.level(QStringLiteral("Designer")) == KeineRechte;
    // Sorted regardless of case, so "backup" sorts before "Designer" even though lowercase letters
    // come later by code.
    std::stable_sort(list.lines.begin(), list.lines.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return list;
}

int RightsList::level(const QString& name) const
{
    return rechtOf(lines, name);
}

QList<RightsRow> rightsGridRows(const QStringList& rightsList, const QList<RightsLine>& groupRights)
{
    QList<RightsRow> rows;
    for (const QString& entry : rightsList) {
        const QString name = entryName(entry.trimmed());
        // Entries without a name or starting with "_" get no grid row.
        if (name.isEmpty() || name.startsWith(u'_'))
            continue;
        int level = 0;
        for (const RightsLine& r : groupRights)
            if (r.name().compare(name, Qt::CaseInsensitive) == 0) {
                // The level comes from the edited group's lines, not from the level written in the
                // rights list entry.
                level = std::max(0, r.level());
                break;
            }
        rows << RightsRow{name, level};
    }
    std::stable_sort(rows.begin(), rows.end(), [](const RightsRow& a, const RightsRow& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return rows;
}

QList<RightsLine> rightsLinesFromGrid(const QStringList& rightsList, const QList<RightsRow>& rows)
{
    QList<RightsLine> lines;
    for (const QString& entry : rightsList) {
        const QString trimmed = entry.trimmed();
        // Skipped entries produce no line, so names starting with "_" are never written to the
        // group's [RECHTE].
        if (trimmed.isEmpty() || trimmed.startsWith(u'_'))
            continue;
        const QString name = entryName(trimmed);
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const RightsRow& r) {
            return r.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        // With a matching row, the line is Name=Recht using the list's spelling of the name;
        // otherwise the list entry is stored unchanged with its own level.
        lines << (row != rows.end() ? RightsLine::make(name, row->recht) : RightsLine{trimmed});
    }
    return lines;
}

int rechtOf(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines) {
        // Only lines containing "=" count and the first match decides: "Designer=1,4" gives 4.
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return levelOfValue(line.mid(eq + 1));
    }
    return 0;
}

} // namespace vamo::menu
