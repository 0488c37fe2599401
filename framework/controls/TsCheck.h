#pragma once
// TsCheck: the data-aware check box. On a boolean field it stores the state; on any other field it stores the
// first entry of ValueChecked or ValueUnchecked (";"-separated lists, by default "1;J" and "0;N") and shows
// checked when the field's text equals any entry of ValueChecked, regardless of case.
#include "framework/controls/FieldDataLink.h"

#include <QCheckBox>

class TsCheck : public QCheckBox {
    Q_OBJECT
public:
    explicit TsCheck(QWidget* parent = nullptr);
    ~TsCheck() override;

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }
    TsFieldDataLink& DataLink() { return link_; }
    bool ReadOnly() const { return link_.ReadOnly(); }
    void SetReadOnly(bool on) { link_.SetReadOnly(on); }
    bool LastField() const { return link_.LastField; }
    void SetLastField(bool on) { link_.LastField = on; }

    const QString& ValueChecked() const { return valueChecked_; }
    void SetValueChecked(const QString& v);
    const QString& ValueUnchecked() const { return valueUnchecked_; }
    void SetValueUnchecked(const QString& v);
    Qt::CheckState DefaultValue = Qt::Unchecked;
    bool CR = true;

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void DataChange();
    void UpdateData();
    void EditingChange();

    TsFieldDataLink link_;
    QString valueChecked_ = QStringLiteral("1;J");
    QString valueUnchecked_ = QStringLiteral("0;N");
    bool focused_ = false; // set on enter, cleared on exit
};
