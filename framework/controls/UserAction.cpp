/*
 * Turns a failed user action into a message, and decides whether a data-aware control must refuse
 * a change. When the running application object is a GuardedApplication, showActionError tells it
 * of the failure before any dialog opens. changeRefused weighs the form's rights level against the
 * link's primary flag and the state of its data set.
 */
#include "framework/controls/UserAction.h"

#include "framework/controls/FieldDataLink.h"
#include "framework/controls/GuardedApplication.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSet.h"
#include "framework/forms/TsForm.h"

#include <QCoreApplication>

namespace vamo::controls {

QString actionErrorText(const std::exception& error)
{
    const auto* vamo = dynamic_cast<const EVamo*>(&error);
    return vamo ? vamo->text() : QString::fromLocal8Bit(error.what());
}

int showActionError(const std::exception& error, const QString& style, const QVariant& caption, const QString& text,
                    const QString& key, const QVariantList& args)
{
    // An abort returns before the application is told of it and before any dialog opens.
    if (dynamic_cast<const EAbort*>(&error))
        return mrNone;
    if (auto* app = qobject_cast<GuardedApplication*>(QCoreApplication::instance()))
        app->actionFailed(error);
    return sMessageDlg(style, caption, text.isEmpty() ? actionErrorText(error) : text, key, args);
}

bool changeRefused(const QWidget* control, const TsFieldDataLink& link)
{
    // The primary edit may still change data under a read-only level, and a link without a
    // DataSource is never refused for a closed data set.
    if (!vamo::data::levelAllowsWrite(vamo::forms::formRecht(control), vamo::data::WriteKind::Edit) && !link.Primary)
        return true;
    const TDataSet* ds = link.DataSet();
    return link.DataSource() && ds && !ds->Active();
}

} // namespace vamo::controls
