#include "shell/datamodule/ClosingDate.h"

#include "framework/core/BasisDefs.h"
#include "shell/datamodule/SqlRows.h"

namespace vamo::datamodule {

QDate RefreshClosingDate(TsDatabase& db, TBasisDefs& defs)
{
    const std::optional<SqlRow> basis = selectFirst(db, QStringLiteral("select first 1 ABGERECHBIS from K_BASIS"));
    const QDate closed = basis ? dateOf(basis->value(QStringLiteral("ABGERECHBIS"))) : QDate();
    if (defs.GetDate(QStringLiteral("AbgerechBis")) != closed)
        defs.SetDate(QStringLiteral("AbgerechBis"), closed);
    return closed;
}

} // namespace vamo::datamodule
