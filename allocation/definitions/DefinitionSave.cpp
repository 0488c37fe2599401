#include "allocation/definitions/DefinitionSave.h"

#include "allocation/definitions/DefinitionActions.h"
#include "framework/table/TsTable.h"

namespace vamo::allocation {

DefinitionSave::DefinitionSave(TsTable& definition, QChar, std::function<void()> reread)
    : save_(definition,
            [&definition] {
                return db::ConflictRecord{QStringLiteral("K_VERRECH"), QStringLiteral("VERRECHNR ") + definitionNumber(definition)};
            },
            std::move(reread))
{
    save_.OnCommitFailed = [](const std::exception& e) { tellRowsNotSaved(e); };
}

} // namespace vamo::allocation
