#pragma once
// The field-type names of the XML data file (attribute TYPE of FIELD) and of the CSV reader.
#include "framework/data/DataTypes.h"

#include <QString>

namespace vamo::exchange {

// The field types a dataset can report to the exchange formats.
enum class FieldType {
    Unknown,
    String,   // fixed-width text
    SmallInt,
    Word,     // unsigned 16-bit
    Integer,
    Boolean,
    Float,
    Currency,
    BCD,
    LargeInt,
    Date,
    Time,
    DateTime,
    AutoInc,
    Blob,
    Memo,
    Bytes,
};

// "VARCHAR", "SMALLINT", ...; an empty text for the types without a name of their own (currency, BCD, ...).
QString xmlTypeName(FieldType type);

// The reverse lookup, without regard to case; an unknown or empty name gives FieldType::Unknown.
FieldType fieldTypeFromXmlName(const QString& name);

// The exchange type of a data set's field type (Unknown for those the formats do not carry).
FieldType xmlFieldType(TFieldType type);

} // namespace vamo::exchange
