#include "framework/controls/UserAction.h"

#include "framework/controls/FieldDataLink.h"
#include "framework/controls/GuardedApplication.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSet.h"
#include "framework/forms/TsForm.h"

#include <QCoreApplication>

namespace vamo::controls {

void showActionError(const std::exception& error)
{
    if (dynamic_cast<const EAbort*>(&error))
        return;
    if (auto* app = qobject_cast<GuardedApplication*>(QCoreApplication::instance()))
        app->actionFailed(error);
    const auto* vamo = dynamic_cast<const EVamo*>(&error);
    sMessageDlg(QStringLiteral("XO"), QString(), vamo ? vamo->text() : QString::fromLocal8Bit(error.what()),
                QString(), {});
}

bool changeRefused(const QWidget* control, const TsFieldDataLink& link)
{
    if (!vamo::data::levelAllowsWrite(vamo::forms::formRecht(control), vamo::data::WriteKind::Edit) && !link.Primary)
        return true;
    const TDataSet* ds = link.DataSet();
    return link.DataSource() && ds && !ds->Active();
}

} // namespace vamo::controls
