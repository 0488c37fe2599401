/*
 * A QCheckBox bound to one field through TsFieldDataLink. The link's callbacks reload the box
 * (DataChange), write it back (UpdateData) and apply DefaultValue on insert (EditingChange). A
 * click goes through nextCheckState, which starts the edit and marks the link modified, and
 * leaving the focus writes the record and may post it. A non-boolean field is matched against
 * ";"-separated value lists.
 */
#include "framework/controls/TsCheck.h"

#include <utility>

#include "framework/controls/UserAction.h"
#include "framework/core/Helpers.h"
#include "framework/data/DataSet.h"
#include "framework/data/Field.h"
#include "framework/forms/TsForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>

using namespace vamo::controls;

namespace {

// Writing uses only the first entry of a value list.
QString firstEntry(const QString& list) { return sGetField(list, 0, QLatin1Char(';'), true); }

} // namespace

TsCheck::TsCheck(QWidget* parent) : QCheckBox(parent), link_(this)
{
    link_.OnDataChange = [this] { DataChange(); };
    link_.OnUpdateData = [this] { UpdateData(); };
    link_.OnEditingChange = [this] { EditingChange(); };
}

TsCheck::~TsCheck()
{
    // The callbacks are cleared before the box is destroyed, so the link never calls into a dead
    // object.
    link_.OnDataChange = nullptr;
    link_.OnUpdateData = nullptr;
    link_.OnEditingChange = nullptr;
}

// A box that shows no field keeps its state: a design sets Checked before the stored texts.
void TsCheck::SetValueChecked(const QString& v)
{
    valueChecked_ = v;
    if (link_.Field())
        DataChange();
}

void TsCheck::SetValueUnchecked(const QString& v)
{
    valueUnchecked_ = v;
    if (link_.Field())
        DataChange();
}

void TsCheck::DataChange()
{
    TField* field = link_.Field();
    bool checked = false;
    // A null field or no field shows unchecked.
    if (field && !field->IsNull()) {
        if (field->DataType() == ftBoolean) {
            checked = field->AsBoolean();
        } else {
            const QString text = field->Text();
            // Any entry of the checked list matches, ignoring case; any other text shows
            // unchecked.
            for (const QString& entry : sSplitFields(valueChecked_, QLatin1Char(';'), true))
                if (entry.compare(text, Qt::CaseInsensitive) == 0)
                    checked = true;
        }
    }
    setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TsCheck::UpdateData()
{
    TField* field = link_.Field();
    if (!field || link_.ReadOnly())
        return;
    // The partial state writes null into the field.
    if (checkState() == Qt::PartiallyChecked)
        field->Clear();
    else if (field->DataType() == ftBoolean)
        field->SetAsBoolean(isChecked());
    else
        field->SetText(firstEntry(isChecked() ? valueChecked_ : valueUnchecked_));
}

void TsCheck::EditingChange()
{
    TDataSet* ds = link_.DataSet();
    // A new record with DefaultValue Checked gets the box checked, marked modified and written
    // into the field at once.
    if (ds && ds->State() == dsInsert && DefaultValue == Qt::Checked && link_.Field()) {
        setCheckState(Qt::Checked);
        link_.SetModified();
        runGuarded([this] { link_.UpdateRecord(); });
    }
}

void TsCheck::nextCheckState()
{
    // A read-only box ignores the click silently, while a refused change beeps.
    if (link_.ReadOnly() || (link_.Field() && !link_.Field()->CanModify()))
        return;
    if (changeRefused(this, link_)) {
        QApplication::beep();
        return;
    }
    QCheckBox::nextCheckState();
    if (!link_.Field())
        return;
    // The new state is saved before Edit, because starting the edit can reload the box from the
    // field. When editing does not start, DataChange shows the field's value again.
    const Qt::CheckState state = checkState();
    bool editing = false;
    runGuarded([&] { editing = link_.Edit(); });
    if (editing) {
        link_.SetModified();
        setCheckState(state);
    } else {
        DataChange();
    }
}

void TsCheck::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    // Return, Enter and Down move to the next control, and Up moves to the previous one.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
        focusNextPrevChild(true);
        return;
    }
    if (key == Qt::Key_Up) {
        focusNextPrevChild(false);
        return;
    }
    if (key == Qt::Key_Escape) {
        // Escape first restores the field's value and then lets the form handle the key.
        if (link_.Field())
            link_.Reset();
        vamo::forms::passEscapeToForm(this);
        return;
    }
    QCheckBox::keyPressEvent(e);
}

void TsCheck::focusInEvent(QFocusEvent* e)
{
    focused_ = true;
    QCheckBox::focusInEvent(e);
}

void TsCheck::focusOutEvent(QFocusEvent* e)
{
    // focused_ is read and cleared in one step; it tells PostsOnExit whether the box really had
    // the focus.
    const bool entered = std::exchange(focused_, false);
    // A record that cannot be written keeps the focus in the box.
    const auto takeFocusBack = [this] { setFocus(); };
    // When runGuarded reports that the record could not be written, the focus goes back to the box
    // and the base focus-out handling is skipped.
    if (!runGuarded([this] { link_.UpdateRecord(); }, takeFocusBack))
        return;
    QCheckBox::focusOutEvent(e);
    TDataSet* ds = link_.DataSet();
    // PostsOnExit is false without a data set, so ds is non-null whenever Post runs.
    if (link_.PostsOnExit(entered, e->reason()))
        runGuarded([ds] { ds->Post(); }, takeFocusBack);
}
