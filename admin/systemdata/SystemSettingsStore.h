#pragma once
// What the system settings form reads and writes besides its FA1 record: the document number ranges the special
// tree rows are built from, and the FA2 record's K3 that follows the setting "KALK.EK".
#include "admin/systemdata/SettingsTree.h"

#include <QString>
#include <QStringList>
#include <vector>

class TsDatabase;

namespace vamo::systemdata {

// BRQDEF "TI" rows of IND1 "BELEG" (IND2, IND3, F4), ordered by IND2 and IND3.
std::vector<DocumentRange> loadDocumentRanges(TsDatabase& db);

// Sets the FA2 record's K3 (parameter K3) and its audit columns (AENDBED, the server's time).
extern const QString kFa2UpdateSql;

// K3 of the FA2 record: the first character of the setting "KALK.EK" (empty when the text has none).
QString purchasePriceKey(const QStringList& settingsLines);

} // namespace vamo::systemdata
