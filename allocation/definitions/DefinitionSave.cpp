/*
 * Builds the table::RowSave for a K_VERRECH row, with a conflict record naming it by VERRECHNR.
 */
#include "allocation/definitions/DefinitionSave.h"

#include "allocation/definitions/DefinitionActions.h"
#include "framework/table/TsTable.h"

namespace vamo::allocation {

std::unique_ptr<table::RowSave> definitionSave(TsTable& definition, std::function<void()> reread)
{
    auto save = std::make_unique<table::RowSave>(
        definition,
        [&definition] {
            return db::ConflictRecord{QStringLiteral("K_VERRECH"), QStringLiteral("VERRECHNR ") + definitionNumber(definition)};
        },
        std::move(reread));
    save->OnCommitFailed = [](const std::exception& e) { tellRowsNotSaved(e); };
    return save;
}

} // namespace vamo::allocation
