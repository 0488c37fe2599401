#pragma once
// The copy of an allocation definition (K_VERRECH) with its distribution rows: the row is copied as every master
// row (the copy gets its own distribution number from the database, VERTEILNR is left out), and the K_VERTEIL rows
// of the source's distribution number are copied under the copy's number with the same positions, accounts and
// values, all in one transaction. `TVerrechKopieren` is the copy dialog that does so; the definition forms open
// it through the command handler like the master forms' copy dialog.
#include "masterdata/copy/TStammKopieren.h"

class TsDatabase;

namespace vamo::allocation {

// The request must name "K_VERRECH", key column VERRECHNR and the record kind KZVERRECH.
masterdata::CopyOutcome copyDefinition(TsDatabase& db, const masterdata::MasterCopyRequest& request, QString& number);

class TVerrechKopieren : public masterdata::TStammKopieren {
    Q_OBJECT
    Q_CLASSINFO("FormKey", "TStammKopieren")
public:
    using TStammKopieren::TStammKopieren;

protected:
    masterdata::CopyOutcome copyRow(TsDatabase& db, const masterdata::MasterCopyRequest& request,
                                    QString& number) override;
};

// Registers the form class "TVerrechKopieren".
void registerDefinitionCopyForm();

} // namespace vamo::allocation
