#pragma once
// TsFieldDataLink: the link between one data-aware control and one field of a data set. It finds the field by
// name, tells the control when the record, the field or the editing state changed, asks it to write its value
// back, supplies a default picture code by field type and carries the control's Primary and LastField flags.
#include "framework/data/DataSet.h"
#include "framework/data/DataSource.h"

#include <QPointer>
#include <QString>
#include <functional>

class QWidget;
class TField;

class TsFieldDataLink : public TDataLink {
public:
    explicit TsFieldDataLink(QWidget* control = nullptr);

    TField* Field() const { return field_; }
    const QString& FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name);
    QWidget* Control() const { return control_; }
    // Binds the link to a data source and looks the field up in its data set.
    void SetDataSource(TDataSource* source);
    // The data set is in an editing state and the field can be modified.
    bool Editing() const { return editing_; }

    // Puts the data set into edit state when the link may modify the field; answers Editing.
    bool Edit();
    // Not read-only, a field, and the field can be modified.
    bool CanModify() const;
    // Unsaved typing of the control.
    bool Modified() const { return modified_; }
    void SetModified() { modified_ = true; }
    // Reloads the control from the field (record changed for all fields).
    void Reset() { RecordChanged(nullptr); }

    const QString& DefaultPicture() const { return picture_; }
    bool Primary = false;
    bool LastField = false;
    // Whether the control, leaving the focus for this reason, posts the record as the form's last field: LastField
    // is set, the record is in edit or insert state, the control had the focus (a control the focus only passed
    // through, taken back at once by one that refused its input, never had it) and the focus goes on to another
    // control of its form. The focus going to a question, a message or another window leaves the record in
    // edit for the form's save or its close question.
    bool PostsOnExit(bool entered, Qt::FocusReason reason) const;

    std::function<void()> OnDataChange;
    std::function<void()> OnEditingChange;
    std::function<void()> OnUpdateData;
    std::function<void()> OnActiveChange;

    void DataEvent(TDataEvent event, std::intptr_t info) override;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void FocusControl(TField** field) override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;

private:
    void UpdateField();
    void SetField(TField* field);
    void UpdateEditing();

    TField* field_ = nullptr;
    QString fieldName_;
    QPointer<QWidget> control_;
    bool editing_ = false;
    bool modified_ = false;
    QString picture_;
};
