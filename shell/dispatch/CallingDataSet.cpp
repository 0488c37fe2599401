/*
 * Keeps a form's calling data set in a dynamic property holding a guarded pointer, and hands it to
 * the next form shown through an application-wide event filter. While a CallingDataSetHandover
 * lives, it waits for the first TsForm shown without that property, sets it and uninstalls itself.
 * Its destructor uninstalls the filter when no such form appeared.
 */
#include "shell/dispatch/CallingDataSet.h"

#include "framework/data/DataSet.h"
#include "framework/forms/TsForm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace vamo::shell {

namespace {

const char* const kProperty = "vamoCallingDataSet";

} // namespace

TDataSet* callingDataSet(const QObject* form)
{
    if (!form)
        return nullptr;
    const QVariant v = form->property(kProperty);
    // The guarded pointer reads null once the data set is destroyed, and qobject_cast gives null
    // for any object that is not a TDataSet.
    return v.isValid() ? qobject_cast<TDataSet*>(v.value<QPointer<QObject>>().data()) : nullptr;
}

void setCallingDataSet(QObject* form, TDataSet* dataSet)
{
    if (form)
        form->setProperty(kProperty, QVariant::fromValue(QPointer<QObject>(dataSet)));
}

CallingDataSetHandover::CallingDataSetHandover(TDataSet* dataSet) : dataSet_(dataSet)
{
    if (dataSet_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        installed_ = true;
    }
}

CallingDataSetHandover::~CallingDataSetHandover()
{
    if (installed_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool CallingDataSetHandover::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Show && installed_) {
        auto* form = qobject_cast<forms::TsForm*>(watched);
        // A form whose property is already set, even to a null pointer, is passed over, so a form
        // that sets its own data set keeps it.
        if (form && !form->property(kProperty).isValid()) {
            setCallingDataSet(form, dataSet_);
            QCoreApplication::instance()->removeEventFilter(this);
            installed_ = false;
        }
    }
    // Returning false lets the Show event still reach the form.
    return false;
}

} // namespace vamo::shell
