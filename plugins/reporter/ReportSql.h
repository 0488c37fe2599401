#pragma once
// The statement of an SQL report. Values reach it only as bound ":VAR_x" parameters; the two slots are the one
// place where text is spliced in, and that text comes from the program's own forms (the report variables
// "FilterSQL" and "OrderSQL"):
//   {FilterSQL}            the filter in parentheses, or "1=1" without one
//   {OrderSQL} or {OrderSQL|<default>}   the sort order, or the default (else "1")
// The result must be one SELECT; it runs in a read-only transaction.
#include <QString>
#include <QStringList>
#include <optional>

namespace vamo::report {

QString fillSqlSlots(const QString& sql, const QString& filterSql, const QString& orderSql);

// Raises ReportError unless the text is one SELECT (or WITH ... SELECT) statement: no second statement after a
// ";". Text in quotes and comments is skipped.
void checkSingleSelect(const QString& sql);

// "Vorbereitung": a stored procedure BRQ_VAMO_<name> and the VAR_ parameters it is called with.
struct Preparation {
    QString procedure;   // upper-cased
    QStringList arguments; // the VAR_ names, in order
    // "EXECUTE PROCEDURE <name> :VAR_a, :VAR_b"
    QString statement() const;
};
// Empty text: nothing to prepare. Anything but a BRQ_VAMO_ name with ":VAR_x" arguments raises ReportError.
std::optional<Preparation> parsePreparation(const QString& text);

} // namespace vamo::report
