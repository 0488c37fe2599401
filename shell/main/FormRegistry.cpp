/*
 * Keeps the program's form classes in one process-wide registry, each with a name, a flags text
 * "a,b,c" and a factory. add without flags takes the flags from the standard table or the
 * command-word table, and formFlagsOf turns a flags text into FormFlags. find looks a class up by
 * name regardless of case, and lines lists the registered classes in registration order.
 */
#include "shell/main/FormRegistry.h"

#include "framework/core/BasisDefs.h"
#include "framework/forms/TsForm.h"

namespace vamo::shell {

const QStringList& standardFormLines()
{
    // Built once on first call and split at ';'. Each entry is "Name=a,b,c", so "TReorg=0,1,1"
    // closes all children first and is always modal.
    static const QStringList lines = QStringLiteral(
        "TReorg=0,1,1;TBediener=0,1,1;TRechte=0,1,1;TFDesign=0,1,1;TFGridBtnDesigner=0,0,1;TNummernkreise=0,0,1;"
        "TSystemdaten=0,0,1;TSymbolDesigner=0,0,0;TFGridButton=0,0,0;TFAddSprachen=0,0,1;TVamoMandantendaten=0,0,0;"
        "TKJahresabschluss=0,1,1;TKMonatsabschluss=0,1,1;TKGeschaeftsjahreswechsel=0,1,1;TKVorjahresUebernahme=0,1,1;"
        "TKKontierschluessel=0,0,0;TKSaisonfaktoren=0,0,0;TKKostenstellen=0,0,0;TKKostentraeger=0,0,0;"
        "TKKostenarten=0,0,0;TKIdentnummern=0,0,0;TKLeistungsarten=0,0,0;TKKostenstellenGruppen=0,0,0;"
        "TKKostentraegerGruppen=0,0,0;TKKostenartenGruppen=0,0,0;TKIdentnummernGruppen=0,0,0;"
        "TKLeistungsartenGruppen=0,0,0;TKAdressentabelle=0,0,0;TKKstStruktur=0,0,0;TFKBuchen=0,0,0;"
        "TFKIdentBuchen=0,0,0;TKostenBelegAuszug=0,0,0;TKMengenBelegAuszug=0,0,0;TFILVerrechnung=0,0,1;"
        "TFVerrechnung=0,0,0;TFZuschlag=0,0,0;TFVerteilung=0,0,0;TFUmlage=0,0,0;TFPlanBearbeitung=0,0,0;"
        "TFMengenBearbeitung=0,0,0;TKFBAB=0,0,0;TKFKALK=0,0,0;TKDatenImport=0,0,0;TKJobverwaltung=0,0,1")
                                       .split(QLatin1Char(';'));
    return lines;
}

const QStringList& commandFormLines()
{
    static const QStringList lines{QStringLiteral("ShowPeriodPlanning=0,0,1"), QStringLiteral("ShowAllocationRowEditor=0,0,1"),
                                     QStringLiteral("ShowAccrualEditor=0,0,1")};
    return lines;
}

FormFlags formFlagsOf(const QString& flags)
{
    const QStringList f = flags.split(QLatin1Char(','));
    FormFlags r;
    // A missing field counts as not "1": for "0,1", closeAllFirst is true and alwaysModal false.
    // Spaces around a field are ignored.
    r.closeAllFirst = f.size() > 1 && f[1].trimmed() == QLatin1String("1");
    r.alwaysModal = f.size() > 2 && f[2].trimmed() == QLatin1String("1");
    return r;
}

void FormRegistry::add(const QString& name, FormFactory factory)
{
    QString flags = QStringLiteral("0,0,0");
    // The standard table is searched before the command table, and the first match wins.
    for (const QStringList* table : {&standardFormLines(), &commandFormLines()})
        if (const int i = indexOfName(*table, name); i >= 0) {
            // The flags are the text after "Name=": "TReorg=0,1,1" with name "TReorg" gives
            // mid(7), which is "0,1,1".
            flags = (*table)[i].mid(name.size() + 1);
            break;
        }
    add(name, flags, std::move(factory));
}

void FormRegistry::add(const QString& name, const QString& flags, FormFactory factory)
{
    // A name equal to a registered one regardless of case replaces that class in place. It keeps
    // its position in lines() but takes the new spelling.
    for (FormClass& c : classes_)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
            c = FormClass{name, flags, std::move(factory)};
            return;
        }
    classes_.push_back(FormClass{name, flags, std::move(factory)});
}

const FormClass* FormRegistry::find(const QString& name) const
{
    // An empty name never matches, even if a class was registered under one.
    if (name.isEmpty())
        return nullptr;
    for (const FormClass& c : classes_)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QStringList FormRegistry::lines() const
{
    QStringList r;
    for (const FormClass& c : classes_)
        r.append(c.name + QLatin1Char('=') + c.flags);
    return r;
}

FormRegistry& formRegistry()
{
    // A function-local static, created on first use and shared by every caller.
    static FormRegistry registry;
    return registry;
}

} // namespace vamo::shell
