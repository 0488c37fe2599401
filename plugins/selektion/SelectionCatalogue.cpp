/*
 * Locates and reads the selection file named by the call, and reads a table's column names from
 * the database catalogue for evaluate. The file is accepted only inside the client folder, the
 * data root or the shipped files, and is decoded from windows-1252 before parsing. When the
 * database cannot be opened, the column lookup yields nothing and evaluate falls back to
 * identifier checks.
 */
#include "plugins/selektion/SelectionCatalogue.h"

#include "framework/core/Codec.h"
#include "framework/core/Paths.h"
#include "framework/db/TsDatabase.h"

#include <QFile>

namespace vamo::selection {

SelectionFile readSelectionFile(const vamo::plugin::Params& params)
{
    const QString path = vamo::paths::fromStored(params.value(QStringLiteral("Selektion")).trimmed());
    if (path.isEmpty())
        throw SelectionError(QStringLiteral("Keine Selektionsdatei angegeben"));
    // The client folder comes from the call itself, next to the fixed data and shipped folders.
    const QStringList allowed{vamo::paths::fromStored(params.value(QStringLiteral("MandPfad")).trimmed()),
                              vamo::paths::dataRoot(), vamo::paths::shippedDir()};
    if (!vamo::plugin::fileInside(path, allowed))
        throw SelectionError(QStringLiteral("Die Selektionsdatei \"%1\" fehlt oder liegt nicht im Mandantenordner").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SelectionError(QStringLiteral("Die Selektionsdatei \"%1\" kann nicht gelesen werden").arg(path));
    return parseSelectionFile(vamo::codec::fromWin1252(f.readAll()));
}

std::optional<QSet<QString>> tableColumns(const vamo::plugin::Params& params, const QString& table)
{
    TsDatabase db;
    try {
        TsConnectParams cp;
        cp.user = params.value(QStringLiteral("DBUserName"));
        cp.password = params.value(QStringLiteral("DBpassword"));
        db.Open(params.value(QStringLiteral("DatabaseName")).trimmed(), cp);
    } catch (const EDatabaseError&) {
        // Only a failure to open gives std::nullopt, so evaluate falls back to identifier checks.
        // Errors in the query itself are not caught here.
        return std::nullopt;
    }
    QSet<QString> columns;
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS "
                                      "where RDB$RELATION_NAME = :tabelle"));
    // Catalogue names are stored in upper case, so the table name is upper-cased to match. Columns
    // are upper-cased too, matching evaluate's lookup.
    st.SetParam(QStringLiteral("tabelle"), table.trimmed().toUpper());
    st.Execute(tr);
    while (st.Next())
        columns.insert(st.Value(0).toString().trimmed().toUpper());
    // No rows means the catalogue has no such table.
    if (columns.isEmpty())
        throw SelectionError(QStringLiteral("Die Tabelle %1 gibt es nicht").arg(table));
    return columns;
}

} // namespace vamo::selection
