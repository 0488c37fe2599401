/*
 * Sorts an engine failure into a kind of conflict with another operator's work by its gds codes
 * and words the operator's message for it, naming the table and key when they are known.
 * conflictOf picks the kind, recordText and conflictMessage build the text, and conflictError
 * joins the two: it rebuilds the error with the worded text while keeping the engine's SQL code,
 * codes, text and object. writtenTable gives callers a table name to put into the ConflictRecord.
 */
#include "framework/db/DatabaseConflict.h"

#include "framework/core/MessageDetails.h"

#include <QRegularExpression>

namespace vamo::db {

// Each code is looked for anywhere in the list, not only first. The duplicate test comes first, so
// a list holding both noDup and updateConflict counts as Duplicate.
Conflict conflictOf(const QList<long>& codes)
{
    if (codes.contains(gds::noDup) || codes.contains(gds::uniqueKeyViolation))
        return Conflict::Duplicate;
    // An update conflict comes when the other transaction has committed its change since this one began, and, in a
    // transaction that does not wait, also while the other one is still open: both are named.
    if (codes.contains(gds::updateConflict))
        return Conflict::Changed;
    // Lock conflicts, lock time-outs, read conflicts and the code the header marks as deadlock all
    // count as Held.
    if (codes.contains(gds::lockConflict) || codes.contains(gds::lockWaitTimeout) || codes.contains(gds::readConflict))
        return Conflict::Held;
    if (codes.contains(gds::lockTimeout))
        return Conflict::Held;
    return Conflict::None;
}

namespace {

// The part after "Datensatz" or "Schlüssel", with its leading space. An empty table gives nothing,
// even when a key is set. For example, table KST with key "KSTNR 3200" gives " (Tabelle KST, KSTNR
// 3200)".
QString recordText(const ConflictRecord& r)
{
    if (r.table.isEmpty())
        return {};
    if (r.key.isEmpty())
        return QStringLiteral(" (Tabelle %1)").arg(r.table);
    return QStringLiteral(" (Tabelle %1, %2)").arg(r.table, r.key);
}

} // namespace

QString conflictMessage(Conflict conflict, const ConflictRecord& record)
{
    const QString where = recordText(record);
    switch (conflict) {
    case Conflict::None:
        break;
    case Conflict::Changed:
        return QStringLiteral("Der Datensatz%1 wurde inzwischen von einem anderen Bediener geändert oder gelöscht, "
                              "oder er wird gerade von ihm bearbeitet.\n"
                              "Ihre Änderung wurde nicht gespeichert. Bitte brechen Sie die Bearbeitung ab, lesen "
                              "Sie die Daten neu ein und geben Sie die Änderung erneut ein.")
            .arg(where);
    case Conflict::Held:
        return QStringLiteral("Der Datensatz%1 wird gerade von einem anderen Bediener bearbeitet.\n"
                              "Ihre Änderung wurde nicht gespeichert. Bitte versuchen Sie es erneut, wenn der andere "
                              "Bediener seine Bearbeitung abgeschlossen hat.")
            .arg(where);
    case Conflict::Duplicate:
        return QStringLiteral("Ein Datensatz mit diesem Schlüssel%1 ist bereits vorhanden (möglicherweise soeben "
                              "von einem anderen Bediener gespeichert).\n"
                              "Ihre Eingabe wurde nicht gespeichert. Bitte lesen Sie die Daten neu ein und prüfen "
                              "Sie die Eingabe.")
            .arg(where);
    }
    return {};
}

QString writtenTable(const QString& sql)
{
    // "UPDATE OR INSERT INTO" must stand before the bare "UPDATE"; otherwise "OR" would be
    // captured as the table. Because the match ignores case, lowercase unquoted names match too.
    // The expression is static, so it is compiled once.
    static const QRegularExpression head(
        QStringLiteral(R"(^\s*(?:UPDATE\s+OR\s+INSERT\s+INTO|INSERT\s+INTO|MERGE\s+INTO|DELETE\s+FROM|UPDATE)\s+)"
                       R"(("[^"]+"|[A-Z0-9_$]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(sql);
    if (!m.hasMatch())
        return {};
    const QString name = m.captured(1);
    // A quoted name loses its quotes and keeps its case: INSERT INTO "Kst" gives Kst, while update
    // kst gives KST.
    if (name.startsWith(u'"'))
        return name.mid(1, name.size() - 2);
    return name.toUpper();
}

// The new error keeps the original SQL code, codes, engine text and engine object, so callers that
// test hasGdsCode still see the conflict.
EDatabaseError conflictError(const EDatabaseError& error, const ConflictRecord& record)
{
    const Conflict conflict = conflictOf(error.gdsCodes());
    if (conflict == Conflict::None)
        return error;
    const QString text = conflictMessage(conflict, record);
    messages::keepDetails(text, error.engineText());
    return EDatabaseError(text, error.sqlCode(), error.gdsCodes(), error.engineText(), error.engineObject());
}

} // namespace vamo::db
