/*
 * Implements data-set fields that read and write through their data set. Value asks the data set
 * for the active record's data, except during OnValidate, when it returns the value under
 * validation. SetValue first converts a value to the storage type with toFieldValue and then hands
 * it to SetFieldData. The typed getters all start from Value and convert per type, giving 0, false
 * or an invalid date for null. Display setters store the property and announce a layout change
 * only while the data set is open. TFieldDefs keeps definitions whose names are unique without
 * regard to case.
 */
#include "framework/data/Field.h"

#include "framework/data/DataSet.h"
#include "framework/data/FieldValues.h"

#include "framework/core/BasisDefs.h"

using namespace vamo::data;

TField::TField(TDataSet* dataSet, const QString& fieldName, TFieldType type, int size, TFieldKind kind)
    : dataSet_(dataSet), fieldName_(fieldName), dataType_(type), size_(size), fieldKind_(kind)
{
}

TField::~TField() = default;

int TField::Index() const
{
    // This is a linear search that gives -1 for a field not in its data set's list.
    for (int i = 0; i < dataSet_->FieldCount(); ++i)
        if (dataSet_->Fields(i) == this)
            return i;
    return -1;
}

namespace {
void layoutChanged(TDataSet* ds)
{
    // On a closed data set the change is only stored and no event is sent.
    if (ds && ds->Active())
        ds->DataEvent(deLayoutChange);
}
} // namespace

void TField::SetDisplayLabel(const QString& label)
{
    if (label == displayLabel_)
        return;
    // A label equal to the field name is stored empty, so DisplayLabel falls back to the name.
    displayLabel_ = label == fieldName_ ? QString() : label;
    layoutChanged(dataSet_);
}

int TField::DisplayWidth() const
{
    // An explicit width wins. A string field without a size gets 20. The numeric widths fit the
    // longest value: 6 for -32768, 5 for 65535 and 11 for -2147483648.
    if (displayWidth_ > 0)
        return displayWidth_;
    if (isStringType(dataType_))
        return size_ > 0 ? size_ : 20;
    switch (dataType_) {
    case ftSmallint: return 6;
    case ftWord: return 5;
    case ftInteger:
    case ftAutoInc: return 11;
    case ftLargeint: return 15;
    case ftBoolean: return 5;
    case ftDate: return 10;
    case ftTime: return 8;
    case ftDateTime:
    case ftTimeStamp: return 18;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return 10;
    default: return 10;
    }
}

void TField::SetDisplayWidth(int width)
{
    if (width == displayWidth_)
        return;
    displayWidth_ = width;
    layoutChanged(dataSet_);
}

void TField::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    layoutChanged(dataSet_);
}

void TField::SetDisplayFormat(const QString& picture)
{
    if (picture == displayFormat_)
        return;
    displayFormat_ = picture;
    layoutChanged(dataSet_);
}

void TField::SetEditMask(const QString& mask)
{
    if (mask == editMask_)
        return;
    editMask_ = mask;
    layoutChanged(dataSet_);
}

Qt::Alignment TField::Alignment() const
{
    // Until SetAlignment is called, integer and float fields align right and all others left.
    // After that the explicit value stays.
    if (alignmentSet_)
        return alignment_;
    return (isIntegerType(dataType_) || isFloatType(dataType_)) ? Qt::AlignRight : Qt::AlignLeft;
}

void TField::SetAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    alignmentSet_ = true;
    layoutChanged(dataSet_);
}

QVariant TField::Value() const
{
    // While OnValidate runs, validating_ points to the new value, so handlers reading the field
    // see it before it is stored.
    if (validating_)
        return *validating_;
    return dataSet_->FieldData(*this);
}

// The conversion happens here, so the data set receives a value already in the field's storage
// type.
void TField::SetValue(const QVariant& value) { dataSet_->SetFieldData(*this, Convert(value)); }

bool TField::IsNull() const { return Value().isNull(); }

QVariant TField::OldValue() const { return dataSet_->CurrentOldValue(*this); }

QVariant TField::Convert(const QVariant& value) const { return toFieldValue(dataType_, size_, value); }

QString TField::AsString() const { return fieldText(dataType_, Value()); }

void TField::SetAsString(const QString& text) { SetValue(text); }

int TField::AsInteger() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    // Text is parsed strictly and raises EConvertError when it is no integer. Floats are rounded,
    // so 2.5 gives 3. Null gives 0.
    if (isStringType(dataType_) || isMemoType(dataType_)) {
        auto n = parseInteger(v.toString());
        if (!n)
            throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(v.toString()));
        return int(*n);
    }
    if (isFloatType(dataType_))
        return int(qRound64(v.toDouble()));
    return v.toInt();
}

void TField::SetAsInteger(int value) { SetValue(value); }

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    // Text is converted with toFieldValue as a large integer. Floats are rounded.
    if (isStringType(dataType_) || isMemoType(dataType_))
        return toFieldValue(ftLargeint, 0, v).toLongLong();
    if (isFloatType(dataType_))
        return qRound64(v.toDouble());
    return v.toLongLong();
}

void TField::SetAsLargeInt(qint64 value) { SetValue(QVariant(qlonglong(value))); }

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (isStringType(dataType_) || isMemoType(dataType_)) {
        auto d = parseFloat(v.toString());
        if (!d)
            throw EConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(v.toString()));
        return *d;
    }
    // Date and time fields raise here instead of giving a day number.
    if (isDateTimeType(dataType_))
        throw EConvertError(QStringLiteral("Feld '%1' kann nicht als Zahl gelesen werden").arg(fieldName_));
    return v.toDouble();
}

void TField::SetAsFloat(double value) { SetValue(value); }

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull())
        return {};
    return toFieldValue(ftDateTime, 0, v).toDateTime();
}

// An invalid date-time stores null, which matches AsDateTime returning an invalid value for null.
void TField::SetAsDateTime(const QDateTime& value) { SetValue(value.isValid() ? QVariant(value) : QVariant()); }

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull())
        return false;
    if (dataType_ == ftBoolean)
        return v.toBool();
    return toFieldValue(ftBoolean, 0, v).toBool();
}

void TField::SetAsBoolean(bool value) { SetValue(value); }

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    // Text values are encoded as UTF-8. All other values go through toByteArray.
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

void TField::SetAsBytes(const QByteArray& bytes) { SetValue(bytes); }

QString TField::DisplayText() const
{
    QString text;
    const QVariant v = Value();
    if (!v.isNull()) {
        // DisplayFormat applies only to numeric and date-time fields. Integers are formatted
        // through formatFloat as doubles.
        if (!displayFormat_.isEmpty() && (isFloatType(dataType_) || isIntegerType(dataType_)))
            text = formatFloat(displayFormat_, v.toDouble());
        else if (!displayFormat_.isEmpty() && isDateTimeType(dataType_))
            text = formatDateTime(displayFormat_, AsDateTime());
        else
            text = AsString();
    }
    // OnGetText runs for null values too, with empty text, so a handler can supply a text for
    // null. The const_cast hands it a modifiable field from a const getter.
    if (OnGetText)
        OnGetText(const_cast<TField&>(*this), text, true);
    return text;
}

QString TField::Text() const
{
    QString text;
    const QVariant v = Value();
    if (!v.isNull()) {
        // EditFormat applies only to numbers. Dates are edited in their AsString form.
        if (!editFormat_.isEmpty() && (isFloatType(dataType_) || isIntegerType(dataType_)))
            text = formatFloat(editFormat_, v.toDouble());
        else
            text = AsString();
    }
    if (OnGetText)
        OnGetText(const_cast<TField&>(*this), text, false);
    return text;
}

void TField::SetText(const QString& text)
{
    // A handler replaces the default conversion completely and must store the value itself.
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetAsString(text);
}

bool TField::CanModify() const
{
    if (ReadOnly || !dataSet_)
        return false;
    // Calculated and lookup fields are writable only while the data set computes them in
    // dsCalcFields.
    if (fieldKind_ != fkData)
        return dataSet_->State() == dsCalcFields;
    return dataSet_->CanModify();
}

bool TField::IsValidChar(QChar c) const
{
    // This checks single characters only, not their order or count, so "1-2" passes for an integer
    // field. The separators come from the process formats.
    if (isStringType(dataType_) || isMemoType(dataType_) || isBlobType(dataType_))
        return true;
    if (isIntegerType(dataType_))
        return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
    if (isFloatType(dataType_))
        return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('E')
            || c == QLatin1Char('e') || c == BasisDefs().formats().DecimalSeparator;
    if (isDateTimeType(dataType_))
        return c.isDigit() || c == QLatin1Char(' ') || c == BasisDefs().formats().DateSeparator
            || c == BasisDefs().formats().TimeSeparator;
    return true;
}

void TField::FocusControl()
{
    TField* field = this;
    // The address of a local pointer is passed. The link that takes the focus clears it, which
    // tells later links the request is taken.
    dataSet_->DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(&field));
}

// --- TFieldDefs

void TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required)
{
    // The case-insensitive IndexOf makes "Name" and "NAME" count as duplicates.
    if (IndexOf(name) >= 0)
        throw EDatabaseError(QStringLiteral("Doppelter Feldname '%1'").arg(name));
    TFieldDef d;
    d.Name = name;
    d.DataType = type;
    d.Size = size;
    d.Required = required;
    defs_.push_back(d);
}

int TFieldDefs::IndexOf(const QString& name) const
{
    for (int i = 0; i < int(defs_.size()); ++i)
        if (defs_[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const TFieldDef* TFieldDefs::Find(const QString& name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &defs_[i];
}
