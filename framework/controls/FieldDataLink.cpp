/*
 * A TDataLink that resolves fieldName_ to a TField whenever the data set opens, changes layout or
 * changes its disabled state. SetField sets the default picture, recomputes the editing state and
 * makes the control reload through OnDataChange. The control writes back through OnUpdateData, and
 * only after SetModified; modified_ is cleared again on each record change and each change of the
 * editing state.
 */
#include "framework/controls/FieldDataLink.h"

#include "framework/controls/PictureCode.h"
#include "framework/data/DataSet.h"
#include "framework/data/Field.h"
#include "framework/forms/TsForm.h"

#include <QApplication>
#include <QWidget>

TsFieldDataLink::TsFieldDataLink(QWidget* control) : control_(control) { VisualControl = true; }

void TsFieldDataLink::SetFieldName(const QString& name)
{
    // Setting the same name again does not reload the control.
    if (name == fieldName_)
        return;
    fieldName_ = name;
    UpdateField();
}

void TsFieldDataLink::SetDataSource(TDataSource* source)
{
    if (source == DataSource())
        return;
    TDataLink::SetDataSource(source);
    UpdateField();
}

bool TsFieldDataLink::PostsOnExit(bool entered, Qt::FocusReason reason) const
{
    const TDataSet* ds = DataSet();
    if (!entered || !LastField || !ds || (ds->State() != dsEdit && ds->State() != dsInsert))
        return false;
    // Window activation, popups and the menu bar leave the record in edit.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason)
        return false;
    // Another control of the control's form: not the frame around the form (a window in the main window's work
    // area takes the focus itself when the operator clicks its bar or its border).
    const QWidget* to = QApplication::focusWidget();
    if (!to || !control_ || to == control_)
        return false;
    // Walks up to the nearest TsForm, or to the top-level widget when there is none; the new focus
    // must lie inside it.
    const QWidget* form = control_;
    while (form->parentWidget() && !qobject_cast<const vamo::forms::TsForm*>(form))
        form = form->parentWidget();
    return form->isAncestorOf(to);
}

bool TsFieldDataLink::CanModify() const { return !ReadOnly() && field_ && field_->CanModify(); }

bool TsFieldDataLink::Edit()
{
    if (CanModify()) {
        TDataSet* ds = DataSet();
        // With AutoEdit on a browsing data set the link starts the edit itself; otherwise the base
        // class decides. The result is editing_ as UpdateEditing keeps it.
        if (DataSource() && DataSource()->AutoEdit && ds && ds->State() == dsBrowse && !ReadOnly())
            ds->Edit();
        else
            TDataLink::Edit();
    }
    return editing_;
}

void TsFieldDataLink::UpdateField()
{
    TDataSet* ds = DataSet();
    if (ds) {
        if (ds->Active() && !fieldName_.isEmpty()) {
            TField* f = nullptr;
            try {
                // An exception from the lookup counts as an unknown field name.
                f = ds->FindField(fieldName_);
            } catch (...) {
                f = nullptr;
            }
            SetField(f);
        } else {
            // An inactive data set or an empty name clears the field without SetField, so the
            // control is not told to reload.
            field_ = nullptr;
        }
        return;
    }
    SetField(nullptr);
}

void TsFieldDataLink::SetField(TField* field)
{
    if (field_ == field)
        return;
    field_ = field;
    // The picture first, so that the control shows the new field's value with it.
    if (field_) {
        const QString p = vamo::controls::defaultPicture(field_->DataType(), field_->Size());
        // A type without a default picture keeps the previous picture.
        if (!p.isEmpty())
            picture_ = p;
    }
    UpdateEditing();
    RecordChanged(nullptr);
}

void TsFieldDataLink::UpdateEditing()
{
    // On each change of state, typing not yet written is dropped, so a value typed in one editing
    // state is never written in another.
    const bool editing = TDataLink::Editing() && CanModify();
    if (editing != editing_) {
        editing_ = editing;
        modified_ = false;
        if (OnEditingChange)
            OnEditingChange();
    }
}

void TsFieldDataLink::ActiveChanged()
{
    UpdateField();
    if (OnActiveChange)
        OnActiveChange();
}

void TsFieldDataLink::EditingChanged() { UpdateEditing(); }

void TsFieldDataLink::FocusControl(TField** field)
{
    // Clearing *field claims the request, so the link takes the focus only for its own field and
    // only when the control is enabled and visible.
    if (field && *field && *field == field_ && control_ && control_->isEnabled() && control_->isVisible()) {
        *field = nullptr;
        control_->setFocus();
    }
}

void TsFieldDataLink::LayoutChanged() { UpdateField(); }

void TsFieldDataLink::RecordChanged(TField* field)
{
    // A null field means the whole record changed; any other field counts only when it is this
    // link's field.
    if (field == nullptr || field == field_) {
        if (OnDataChange)
            OnDataChange();
        modified_ = false;
    }
}

void TsFieldDataLink::UpdateData()
{
    // Nothing is written unless the control marked its typing with SetModified.
    if (modified_) {
        if (field_ && OnUpdateData)
            OnUpdateData();
        modified_ = false;
    }
}

void TsFieldDataLink::DataEvent(TDataEvent event, std::intptr_t info)
{
    TDataLink::DataEvent(event, info);
    // A nonzero info looks the field up again; zero drops it without telling the control.
    if (event == deDisabledStateChange) {
        if (info)
            UpdateField();
        else
            field_ = nullptr;
    }
}
