#include "shell/dispatch/Rights.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "shell/plugin/PluginName.h"

#include <QDir>

namespace vamo::shell {

namespace {

bool isAdminGroup(const QString& group) { return group.compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) == 0; }

void setRecht(QStringList& list, const QStringList& configured, const QString& name)
{
    const int c = indexOfName(configured, name);
    const int level = c < 0 ? 0 : std::max(0, levelOfRightsValue(configured[c].mid(name.size() + 1)));
    const QString line = name + QLatin1Char('=') + QString::number(level);
    const int i = indexOfName(list, name);
    if (i >= 0)
        list[i] = line;
    else
        list.append(line);
}

} // namespace

const QStringList& builtInRightsWords()
{
    static const QStringList words = QStringLiteral(
        "TReorg,Backup,TBediener,Restore,LiveUpdate,Designer,TFDesign,Maskenaufruf,ShellExecute,Exit,"
        "TFGridBtnDesigner,zqSQLSystem.dll,TAnmeldung,zqBRQPLZ.dll,zqReporter.dll,zqReporter4.dll,TNummernkreise,"
        "TSystemdaten,TSymbolDesigner,Symbolleiste,ProgInfo,TFAddSprachen,TVamoMandantendaten,TKJahresabschluss,"
        "TKMonatsabschluss,TKGeschaeftsjahreswechsel,TKVorjahresUebernahme,TKKontierschluessel,TKSaisonfaktoren,"
        "TKKostenstellen,TKKostentraeger,TKKostenarten,TKIdentnummern,TKLeistungsarten,TKKostenstellenGruppen,"
        "TKKostentraegerGruppen,TKKostenartenGruppen,TKIdentnummernGruppen,TKLeistungsartenGruppen,"
        "TKAdressentabelle,TKKstStruktur,TFKBuchen,TFKIdentBuchen,TKostenBelegAuszug,TKMengenBelegAuszug,"
        "TFILVerrechnung,TFVerrechnung,TFZuschlag,TFVerteilung,TFUmlage,TFPlanBearbeitung,TFMengenBearbeitung,"
        "TKFBAB,TKFKALK,TKDatenImport,TKJobverwaltung").split(QLatin1Char(','));
    return words;
}

int levelOfRightsValue(const QString& value)
{
    const qsizetype comma = value.lastIndexOf(QLatin1Char(','));
    return sStrToInt(value.mid(comma + 1).trimmed());
}

QStringList buildRightsList(const QStringList& menuDefinition, const QStringList& pluginWords)
{
    QStringList configured;
    sIniSection(menuDefinition, configured, QStringLiteral("RECHTE"));
    QStringList list;
    for (const QString& w : pluginWords)
        setRecht(list, configured, w);
    for (const QString& w : builtInRightsWords())
        setRecht(list, configured, w);
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        return sStrBefore(a, QLatin1Char('=')).compare(sStrBefore(b, QLatin1Char('=')), Qt::CaseInsensitive) < 0;
    });
    return list;
}

int rightsLevel(const QStringList& rightsList, const QString& name)
{
    if (name.isEmpty())
        return 0;
    const int i = indexOfName(rightsList, name);
    return i < 0 ? 0 : levelOfRightsValue(rightsList[i].mid(name.size() + 1));
}

QStringList pluginWordsIn(const QString& pluginFolder)
{
    QStringList words;
    if (pluginFolder.isEmpty())
        return words;
    const QStringList files = QDir(pluginFolder).entryList({QStringLiteral("libzq*.so")}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        if (auto w = pluginWordOfLibrary(f))
            words.append(*w);
    return words;
}

int GetRecht(TBasisDefs& defs, const QString& name, const QString& pluginFolder)
{
    QStringList& list = defs.List(QStringLiteral("Rechte"));
    if (list.isEmpty()) {
        list = buildRightsList(defs.List(QStringLiteral("Menue")), pluginWordsIn(pluginFolder));
        defs.SetValue(QStringLiteral("Designer"),
                      rightsLevel(list, QStringLiteral("Designer")) >= NoAccess ? QStringLiteral("0") : QString());
    }
    return rightsLevel(list, name);
}

bool isAdminOnlyWord(const QString& word)
{
    static const QStringList words{QStringLiteral("TNummernkreise"), QStringLiteral("TRechte"),
                                   QStringLiteral("TSystemdaten"), QStringLiteral("TFGridBtnDesigner"),
                                   QStringLiteral("TSprachtool")};
    return !word.isEmpty() && words.contains(word, Qt::CaseInsensitive);
}

RightsVerdict checkCommandRights(const QString& word, int level, const QString& group)
{
    const bool admin = isAdminGroup(group);
    if (isAdminOnlyWord(word) && !admin)
        return RightsVerdict::AdminOnly;
    if (level >= NoAccess && !(admin && word.compare(QLatin1String("TRechte"), Qt::CaseInsensitive) == 0))
        return RightsVerdict::NoAccess;
    return RightsVerdict::Allowed;
}

} // namespace vamo::shell
