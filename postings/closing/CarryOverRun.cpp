#include "postings/closing/CarryOverRun.h"

#include "framework/core/Translation.h"
#include "postings/closing/CarryOver.h"
#include "shell/datamodule/TDM_Vamo.h"

namespace vamo::postings::closing {

void runCarryOver(datamodule::TDM_Vamo& dm, const std::array<int, 4>& positions, const CarryOverRange& range,
                  const QString& keyPrefix, bool detailed, const std::function<void(const QString&)>& log)
{
    const CarryOverStep steps[] = {CarryOverStep::Leistung, CarryOverStep::Plan, CarryOverStep::APlan,
                                   CarryOverStep::Abgrenzung};
    const auto key = [&keyPrefix](const QString& number) { return keyPrefix + u'_' + number; };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const CarryOverStep step = steps[i];
        log(sTranslate(carryOverStepTitle(step), key(QString::number(carryOverStepKey(step)))));
        const CarryOverCopy copy = carryOverCopy(step, positions[i], range.fromMonat, range.toMonat);
        log(sTranslate(copy.line, key(copy.lineKey)));
        if (!copy.select.isEmpty() && !dm.AbortRequested())
            dm.CopyQueryIntoTable(copy.select, copy.table, copy.keyFields,
                                  detailed ? datamodule::TDM_Vamo::LogCallback(log) : datamodule::TDM_Vamo::LogCallback());
        log(QString());
    }
}

} // namespace vamo::postings::closing
