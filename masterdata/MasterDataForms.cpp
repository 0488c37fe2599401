/*
 * Registers every master data form with the program's form classes in one call.
 */
#include "masterdata/MasterDataForms.h"

#include "masterdata/copy/TStammKopieren.h"
#include "masterdata/kostenarten/TKKostenarten.h"
#include "masterdata/kostenstellen/TKKostenstellen.h"
#include "masterdata/kostentraeger/TKKostentraeger.h"
#include "masterdata/saison/TKSaisonfaktoren.h"
#include "masterdata/struktur/TKKstStruktur.h"
#include "masterdata/gruppen/TKGruppen.h"
#include "masterdata/identnummern/TKIdentnummern.h"
#include "masterdata/leistungsarten/TKLeistungsarten.h"
#include "masterdata/kontier/TKKontierschluessel.h"
#include "masterdata/personal/TKAdressentabelle.h"

namespace vamo::masterdata {

void registerMasterDataForms()
{
    // A function-local static is initialised only once, even with concurrent callers, so the
    // registrations run on the first call only and in this order; later calls only read the flag.
    static const bool done = [] {
        registerKostenstellenForm();
        registerKostentraegerForm();
        registerMasterCopyForm();
        registerKostenartenForm();
        registerSaisonfaktorenForm();
        registerKstStrukturForm();
        registerAdressentabelleForm();
        registerGruppenForms();
        registerKontierschluesselForm();
        registerLeistungsartenForm();
        registerIdentnummernForm();
        return true;
    }();
    (void)done;
}

} // namespace vamo::masterdata
