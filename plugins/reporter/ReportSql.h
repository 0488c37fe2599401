#pragma once
// The statement of an SQL report. Values reach it only as bound ":VAR_x" parameters; the two slots are the one
// place where text is spliced in, and that text comes from the program's own forms (the report variables
// "FilterSQL" and "OrderSQL"):
//   {FilterSQL}            the filter in parentheses, or "1=1" without one
//   {OrderSQL} or {OrderSQL|<default>}   the sort order, or the default (else "1")
// The result must be one SELECT; it runs in a read-only transaction.
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace vamo::report {

QString fillSqlSlots(const QString& sql, const QString& filterSql, const QString& orderSql);

// Raises ReportError unless the text is one SELECT (or WITH ... SELECT) statement: no second statement after a
// ";". Text in quotes and comments is skipped.
void checkSingleSelect(const QString& sql);

// "Vorbereitung": a stored procedure BRQ_VAMO_<name> and what it is called with: VAR_ variables and quoted
// constants ('N', '' doubled inside), each bound as a parameter, never written into the statement.
struct PreparationArgument {
    QString variable; // the VAR_ name; empty for a constant
    QString constant; // the text between the quotes
};
struct Preparation {
    QString procedure;   // upper-cased
    QList<PreparationArgument> arguments; // in order
    // "EXECUTE PROCEDURE <name> :VAR_a, :ARG_2": a constant as ARG_<its position from 1>.
    QString statement() const;
    // The parameters of statement(): the variables from `vars` (names upper-cased), the constants.
    QVariantMap parameters(const QVariantMap& vars) const;
};
// Empty text: nothing to prepare. Anything but a BRQ_VAMO_ name with ":VAR_x" and quoted arguments raises
// ReportError.
std::optional<Preparation> parsePreparation(const QString& text);

} // namespace vamo::report
