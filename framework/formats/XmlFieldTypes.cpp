/*
 * Maps field types to the type names of the XML data file and back, and maps a data set's field
 * types onto the exchange types. Both name lookups scan the one table kNames in its order, so the
 * first row whose type or name matches decides the result.
 */
#include "framework/formats/XmlFieldTypes.h"

namespace vamo::exchange {

namespace {

// One row of the name table; a name may serve two types, as SMALLINT serves SmallInt and Word.
struct TypeName {
    FieldType type;
    const char* name;
};

// SmallInt comes before Word so that the reverse lookup of "SMALLINT" gives the small integer type.
constexpr TypeName kNames[] = {
    {FieldType::String, "VARCHAR"},   {FieldType::SmallInt, "SMALLINT"}, {FieldType::Word, "SMALLINT"},
    {FieldType::Integer, "INTEGER"},  {FieldType::Boolean, "BOOLEAN"},   {FieldType::Float, "FLOAT"},
    {FieldType::Date, "DATE"},        {FieldType::Time, "TIME"},         {FieldType::DateTime, "TIMESTAMP"},
    {FieldType::AutoInc, "AUTOINC"},  {FieldType::Blob, "BLOB"},         {FieldType::Memo, "MEMO"},
};

} // namespace

QString xmlTypeName(FieldType type)
{
    // Currency, BCD, LargeInt, Bytes and Unknown have no row, so for them the scan ends at the
    // empty text.
    for (const auto& n : kNames)
        if (n.type == type)
            return QString::fromLatin1(n.name);
    return {};
}

FieldType fieldTypeFromXmlName(const QString& name)
{
    if (name.isEmpty())
        return FieldType::Unknown;
    // Case is ignored, so "timestamp" gives DateTime; the first SMALLINT row wins, so Word is
    // never returned.
    for (const auto& n : kNames)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.type;
    return FieldType::Unknown;
}

FieldType xmlFieldType(TFieldType type)
{
    // Several data-set types fold into one exchange type, e.g. ftFixedChar and ftWideString both
    // become String; a type without a case gives Unknown.
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString: return FieldType::String;
    case ftSmallint: return FieldType::SmallInt;
    case ftWord: return FieldType::Word;
    case ftInteger: return FieldType::Integer;
    case ftBoolean: return FieldType::Boolean;
    case ftFloat: return FieldType::Float;
    case ftCurrency: return FieldType::Currency;
    case ftBCD:
    case ftFMTBcd: return FieldType::BCD;
    case ftLargeint: return FieldType::LargeInt;
    case ftDate: return FieldType::Date;
    case ftTime: return FieldType::Time;
    case ftDateTime:
    case ftTimeStamp: return FieldType::DateTime;
    case ftAutoInc: return FieldType::AutoInc;
    case ftBlob:
    case ftGraphic: return FieldType::Blob;
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo: return FieldType::Memo;
    case ftBytes:
    case ftVarBytes: return FieldType::Bytes;
    default: return FieldType::Unknown;
    }
}

} // namespace vamo::exchange
