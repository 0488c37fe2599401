#pragma once
// The additional fields of a numbered table, as a number range (BRQDEF "TI", column M1) defines them: one line
// per field, `NAME="description",TYPE,width,decimals,EDIT|COMBO,values` with the value list masked. The rules a
// field must meet before it is taken into the definition. Pure.
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vamo::numberranges {

struct AdditionalField {
    QString bezeichnung;
    QString feldname;
    QString typ;
    QString breite;
    QString nk;
    QString eingabe;
    QString wertebereich;

    bool operator==(const AdditionalField&) const = default;
};

// The 36 domains a field may have (the type column's pick list).
const QStringList& fieldDomains();
bool isFieldDomain(const QString& typ);

// The fields of a definition. The type is the domain of the table's column of that name when the table has it
// (columnDomains: upper-case column name -> domain), else the stored one.
std::vector<AdditionalField> parseAdditionalFields(const QString& definition,
                                                   const QHash<QString, QString>& columnDomains = {});
// The definition text of the fields (trimmed).
QString formatAdditionalFields(const std::vector<AdditionalField>& fields);

// Why a field cannot be taken over.
enum class FieldRefusal {
    InvalidType, // "Das Feldtyp \"%s\" ist ungültig." (sNummernkreise_378)
    Duplicate,   // "Doppelter Feldname!" (sNummernkreise_405)
};

// Applies the rules of a field about to be taken over: the type must be one of the domains; decimals only for
// BRQ_FLOAT; a BRQ_DATE is 8, 10, 16 or 19 wide, else 10; no other field (`others`) has the same name without
// regard to case.
std::optional<FieldRefusal> normaliseField(AdditionalField& field, const std::vector<AdditionalField>& others);

} // namespace vamo::numberranges
