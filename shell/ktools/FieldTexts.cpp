/*
 * Turns typed field text into the form a statement takes, and copies the current record into the
 * shape of a query result row, both chosen by each field's data type.
 */
#include "shell/ktools/FieldTexts.h"

#include "framework/data/DataSet.h"
#include "framework/data/Field.h"
#include "framework/data/FieldValues.h"
#include "shell/ktools/ValueTexts.h"

namespace vamo::ktools {

QString TextToSqlLiteral(const TField& field, const QString& text)
{
    switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
        return QString::number(sStrToInt(text));
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return FloatToSqlText(sStrToFloat(text)).replace(u',', u'.');
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return data::dateTimeText(sStrToDate(text));
    default:
        return text;
    }
}

ResultRow DataSetRowToVariant(const TDataSet& dataSet)
{
    QStringList names;
    // Element 0 is held open for the field names, which are only known after the loop, so the
    // values start at index 1 in field order.
    ResultRow row{QString()};
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField* f = dataSet.Fields(i);
        names << f->FieldName();
        const TFieldType t = f->DataType();
        if (t == ftDate || t == ftDateTime || t == ftTimeStamp || isBlobType(t))
            row << f->Value();
        else
            row << f->AsString();
    }
    row[0] = names.join(u';');
    return row;
}

} // namespace vamo::ktools
