#include "shell/datamodule/ClosingDate.h"

#include "framework/core/BasisDefs.h"
#include "framework/db/TsDatabase.h"
#include "shell/datamodule/SqlRows.h"

namespace vamo::datamodule {

QDate RefreshClosingDate(TsDatabase& db, TBasisDefs& defs)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    const QDate closed = RefreshClosingDate(tr, defs);
    tr.Commit();
    return closed;
}

QDate RefreshClosingDate(TsTransaction& tr, TBasisDefs& defs)
{
    const std::vector<SqlRow> basis = selectRows(tr, QStringLiteral("select first 1 ABGERECHBIS from K_BASIS"));
    const QDate closed = basis.empty() ? QDate() : dateOf(basis.front().value(QStringLiteral("ABGERECHBIS")));
    if (defs.GetDate(QStringLiteral("AbgerechBis")) != closed)
        defs.SetDate(QStringLiteral("AbgerechBis"), closed);
    return closed;
}

} // namespace vamo::datamodule
