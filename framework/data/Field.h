#pragma once
// TField: one column of a data set, with the VCL field's properties and conversions. A field reads and writes
// the active record of its data set (the edit buffer while editing or inserting, the stored record while
// browsing). Data fields are stored in the record; calculated and lookup fields are computed by the data set
// whenever a record becomes current (calculated fields in OnCalcFields, lookup fields from their lookup data set).
// TFieldDef / TFieldDefs: the field definitions from which a data set creates its default fields.
#include "framework/data/DataTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class TDataSet;

class TField {
public:
    using NotifyEvent = std::function<void(TField& sender)>;
    using GetTextEvent = std::function<void(TField& sender, QString& text, bool displayText)>;
    using SetTextEvent = std::function<void(TField& sender, const QString& text)>;

    TField(TDataSet* dataSet, const QString& fieldName, TFieldType type, int size = 0, TFieldKind kind = fkData);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;
    ~TField();

    TDataSet* DataSet() const { return dataSet_; }
    const QString& FieldName() const { return fieldName_; }
    TFieldType DataType() const { return dataType_; }
    TFieldKind FieldKind() const { return fieldKind_; }
    // Characters of a string field, decimals of a BCD field, 0 otherwise.
    int Size() const { return size_; }
    // Position in the data set's field list.
    int Index() const;
    // Number of a data field in the record, from 1; 0 for calculated and lookup fields.
    int FieldNo() const { return fieldNo_; }
    bool Calculated() const { return fieldKind_ == fkCalculated || fieldKind_ == fkInternalCalc; }
    bool Lookup() const { return fieldKind_ == fkLookup; }
    bool IsBlob() const { return isBlobType(dataType_); }

    // Display properties (a change notifies the data set's controls of a layout change).
    QString DisplayLabel() const { return displayLabel_.isEmpty() ? fieldName_ : displayLabel_; }
    void SetDisplayLabel(const QString& label);
    QString DisplayName() const { return DisplayLabel(); }
    // Characters a control shows by default: the size of a string field, a width by type otherwise.
    int DisplayWidth() const;
    void SetDisplayWidth(int width);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    const QString& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& picture);
    const QString& EditFormat() const { return editFormat_; }
    void SetEditFormat(const QString& picture) { editFormat_ = picture; }
    const QString& EditMask() const { return editMask_; }
    void SetEditMask(const QString& mask);
    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment alignment);

    bool ReadOnly = false;
    bool Required = false;

    // Lookup fields: the value of LookupResultField of the record of LookupDataSet whose LookupKeyFields equal
    // this data set's KeyFields (";"-separated lists of equal length).
    TDataSet* LookupDataSet = nullptr;
    QString LookupKeyFields;
    QString LookupResultField;
    QString KeyFields;

    // OnValidate runs before a new value is stored (reading the field then gives the new value) and may throw
    // to refuse it; OnChange runs after the value is stored and the controls are notified.
    NotifyEvent OnChange;
    NotifyEvent OnValidate;
    GetTextEvent OnGetText;
    SetTextEvent OnSetText;

    // The value of the active record; null when the data set is closed or empty.
    QVariant Value() const;
    void SetValue(const QVariant& value);
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }
    // The value stored before the current edit (the value itself outside of editing; null while inserting).
    QVariant OldValue() const;

    QString AsString() const;
    void SetAsString(const QString& text);
    int AsInteger() const;
    void SetAsInteger(int value);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value);
    double AsFloat() const;
    void SetAsFloat(double value);
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double value) { SetAsFloat(value); }
    // Date fields give midnight, time fields the time on 30.12.1899; an invalid QDateTime for null.
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime& value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray& bytes);
    QVariant AsVariant() const { return Value(); }
    void SetAsVariant(const QVariant& value) { SetValue(value); }

    // The text a control shows (DisplayFormat applied; OnGetText may replace it) and the text it edits.
    QString DisplayText() const;
    QString Text() const;
    void SetText(const QString& text);

    // Not read-only, a data field (or a calculated one while computed) and a data set that can be modified.
    bool CanModify() const;
    // Whether a typed character can be part of this field's value.
    bool IsValidChar(QChar c) const;
    // Asks the controls bound to this field to take the focus.
    void FocusControl();

    // Converts a value to this field's storage type (see vamo::data::toFieldValue).
    QVariant Convert(const QVariant& value) const;

private:
    friend class TDataSet;
    TDataSet* dataSet_;
    QString fieldName_;
    TFieldType dataType_;
    int size_;
    TFieldKind fieldKind_;
    int fieldNo_ = 0;    // 1-based position among the data fields; 0 for the others
    int calcIndex_ = -1; // position in the calculated-values buffer
    QString displayLabel_;
    int displayWidth_ = 0;
    bool visible_ = true;
    QString displayFormat_;
    QString editFormat_;
    QString editMask_;
    Qt::Alignment alignment_;
    bool alignmentSet_ = false;
    const QVariant* validating_ = nullptr; // the new value while OnValidate runs
};

struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
    int Precision = 0;
    bool operator==(const TFieldDef&) const = default;
};

class TFieldDefs {
public:
    void Add(const QString& name, TFieldType type, int size = 0, bool required = false);
    void Clear() { defs_.clear(); }
    int Count() const { return int(defs_.size()); }
    const TFieldDef& operator[](int i) const { return defs_.at(i); }
    TFieldDef& operator[](int i) { return defs_.at(i); }
    // Index of a definition by name (case-insensitive), -1 when missing.
    int IndexOf(const QString& name) const;
    const TFieldDef* Find(const QString& name) const;
    auto begin() const { return defs_.begin(); }
    auto end() const { return defs_.end(); }
    bool operator==(const TFieldDefs& other) const = default;

private:
    std::vector<TFieldDef> defs_;
};

