/*
 * Turns system-table type codes into SQL text: typeCodeName names a field type code, FieldTypeText
 * builds a domain's declared type on top of those names, and triggerEventText names a trigger
 * type. An unknown code gives an empty text, so FieldTypeText of an unknown type is empty apart
 * from any default and NOT NULL.
 */
#include "admin/reorg/FieldTypeText.h"

namespace vamo::reorg {

QString typeCodeName(int code)
{
    switch (code) {
    case 7: return QStringLiteral("SMALLINT");
    case 8: return QStringLiteral("INTEGER");
    case 9: return QStringLiteral("QUAD");
    case 10: return QStringLiteral("FLOAT");
    case 12: return QStringLiteral("DATE");
    case 13: return QStringLiteral("TIME");
    case 14: return QStringLiteral("CHAR");
    case 16: return QStringLiteral("INT64");
    case 27: return QStringLiteral("DOUBLE PRECISION");
    case 35: return QStringLiteral("TIMESTAMP");
    case 37: return QStringLiteral("VARCHAR");
    case 40: return QStringLiteral("CSTRING");
    case 45: return QStringLiteral("BLOB_ID");
    case 261: return QStringLiteral("BLOB");
    default: return {};
    }
}

QString FieldTypeText(const DomainType& domain, bool withDefault)
{
    QString text;
    switch (domain.typeCode) {
    case 261:
        // Only sub-type 0 is written as plain BLOB; every other sub-type becomes SUB_TYPE 1. The
        // segment length is written even when it is 0.
        text = (domain.subType != 0 ? QStringLiteral("BLOB SUB_TYPE 1 SEGMENT SIZE %1")
                                    : QStringLiteral("BLOB SEGMENT SIZE %1"))
                   .arg(domain.segmentLength);
        break;
    case 14:
    case 37:
    case 40:
        // The length is DomainType's length, which domainRow in LiveMetadata fills with the
        // character length when that is set. So a VARCHAR of 20 characters gives "VARCHAR(20)".
        text = QStringLiteral("%1(%2)").arg(typeCodeName(domain.typeCode)).arg(domain.length);
        break;
    case 7:
    case 8:
    case 16:
    case 27:
        // A DOUBLE PRECISION with a sub-type but scale 0 stays plain. Example: code 8, sub-type 1,
        // scale -2, precision 0 gives "NUMERIC(9,2)". Code 16, sub-type 2, scale -4, precision 18
        // gives "DECIMAL(18,4)".
        if (domain.scale < 0 || (domain.typeCode != 27 && (domain.subType == 1 || domain.subType == 2))) {
            int precision = domain.precision;
            if (precision <= 0)
                precision = domain.typeCode == 7 ? 4 : domain.typeCode == 8 ? 9 : domain.typeCode == 16 ? 18 : 15;
            text = QStringLiteral("%1(%2,%3)")
                       .arg(domain.subType == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC"))
                       .arg(precision)
                       .arg(-domain.scale);
            break;
        }
        text = typeCodeName(domain.typeCode);
        break;
    default:
        text = typeCodeName(domain.typeCode);
    }
    // The default source is appended exactly as stored. Callers that add the column's own default
    // and null flag themselves pass false.
    if (withDefault) {
        if (domain.defaultSource)
            text += QLatin1Char(' ') + *domain.defaultSource;
        if (domain.nullFlag == 1)
            text += QLatin1String(" NOT NULL");
    }
    return text;
}

QString triggerEventText(int typeCode)
{
    switch (typeCode) {
    case 1: return QStringLiteral("BEFORE INSERT");
    case 2: return QStringLiteral("AFTER INSERT");
    case 3: return QStringLiteral("BEFORE UPDATE");
    case 4: return QStringLiteral("AFTER UPDATE");
    case 5: return QStringLiteral("BEFORE DELETE");
    case 6: return QStringLiteral("AFTER DELETE");
    case 17: return QStringLiteral("BEFORE INSERT OR UPDATE");
    case 18: return QStringLiteral("AFTER INSERT OR UPDATE");
    case 25: return QStringLiteral("BEFORE INSERT OR DELETE");
    case 26: return QStringLiteral("AFTER INSERT OR DELETE");
    case 27: return QStringLiteral("BEFORE UPDATE OR DELETE");
    case 28: return QStringLiteral("AFTER UPDATE OR DELETE");
    case 113: return QStringLiteral("BEFORE INSERT OR UPDATE OR DELETE");
    case 114: return QStringLiteral("AFTER INSERT OR UPDATE OR DELETE");
    default: return {};
    }
}

} // namespace vamo::reorg
