#include "allocation/selection/SelectionEditor.h"

namespace vamo::allocation {

QString EditSelection(QWidget* /*owner*/, QChar /*accountKind*/, const QString& /*selectionText*/)
{
    return {};
}

} // namespace vamo::allocation
