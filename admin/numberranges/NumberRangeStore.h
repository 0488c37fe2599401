#pragma once
// Reading and writing the number ranges (BRQDEF "TI"), their e-mail templates ("EML") and the additional fields
// they define. A save is one transaction and writes only what changed since the ranges were loaded, so a number
// another connection drew meanwhile (W3) stays; anything that fails leaves every row as it was.
#include "admin/numberranges/FieldReorganization.h"
#include "admin/reorg/MetaCatalog.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <vector>

class TsDatabase;

namespace vamo::numberranges {

// A BRQDEF row: upper-case column name -> value (NULL as an invalid QVariant).
using RangeRow = QVariantMap;

// The key of a row: SATZART, IND1, IND2, IND3 (NULL read as empty).
QString rangeKey(const RangeRow& row);

struct EmailTemplate {
    QString ind1, ind2, ind3;
    QString an, cc, bcc, anhang, betreff, meldung, text;

    bool operator==(const EmailTemplate&) const = default;
    QString key() const;
};

// The M1 of a template: AN, CC, BCC, ANHANG, BETREFF and MELDUNG lines, all but BETREFF masked, empty ones left
// out; and back.
QString templateLines(const EmailTemplate& t);
void readTemplateLines(EmailTemplate& t, const QString& m1);

// A new range: "TI", IND1 "BRQDEF", W1 "1", W2 "9999", W3 "1", W4 "1".
RangeRow newRange();

// Every "TI" row, ordered by IND1, IND2, IND3.
std::vector<RangeRow> loadRanges(TsDatabase& db);
std::vector<EmailTemplate> loadTemplates(TsDatabase& db);
// The lines of FA1.M1 (the system settings).
QStringList loadSystemSettings(TsDatabase& db);
// The names of the database's tables (no views, no system tables), and the columns of one with their domains.
QStringList tableNames(TsDatabase& db);
QHash<QString, QString> columnDomains(TsDatabase& db, const QString& table);

// Writes the working copy in one transaction: ranges of `loaded` that `working` no longer has are deleted with
// their templates; new ranges are inserted; for the others only the columns that differ from `loaded` are
// updated. Templates that differ from the loaded ones are inserted or updated (not those of deleted ranges).
// The audit columns take `bedname` and the server's time. Throws what the database throws, and "Kein Ändern
// möglich" (table::ERowNotFound) when a changed range is no longer in the database; nothing is written then.
void saveRanges(TsDatabase& db, const std::vector<RangeRow>& loaded, const std::vector<RangeRow>& working,
                const std::vector<EmailTemplate>& loadedTemplates, const std::vector<EmailTemplate>& workingTemplates,
                const QString& bedname);

// What the database and the shipped structure know of a table.
TableFacts tableFacts(TsDatabase& db, const QString& table, const reorg::MetaCatalog& structure);

// Runs the field steps of every range, each statement on its own; `failed` hears of every field that is refused
// or whose statement fails (table, field, reason) and the next field follows.
void reorganizeFields(TsDatabase& db, const std::vector<RangeRow>& ranges, const QString& metaFolder,
                      const std::function<void(const QString& table, const QString& field, const QString& reason)>& failed);

} // namespace vamo::numberranges
