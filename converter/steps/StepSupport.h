#pragma once
// What the conversion steps share: opening an old file with its protocol line, the protocol lines of a table
// without statements and of the step's counts, the audit parameters, the record bar with the cancel test, and
// plain statements on the step's transaction.
#include "converter/steps/StepContext.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <exception>

namespace vamo::exchange {
class BT;
}

namespace vamo::converter {

// A field or table name of the old files as text.
inline QString L(const char* s) { return QString::fromLatin1(s); }

class ChannelStatement;

// Characters `from` to `to` (1-based) of an old record as text.
QString oldChars(const QByteArray& record, int from, int to);
// A record of blanks (or of nothing) only.
bool blankRecord(const QByteArray& record);

// The text of an exception as the protocol shows it.
QString stepMessage(const std::exception& e);

// The old file <folder>/<file> (name without regard to case) opened for reading from record 2. A failure is
// logged as "<prefix><file> konnte nicht geöffnet werden!" (the name in double quotation marks when `quoted`), a
// line break and the file error; false.
bool openOldFile(StepContext& context, exchange::BT& file, const QString& folder, const QString& name, int length,
                 const QString& prefix = QStringLiteral("Datei "), bool quoted = false);

// "Konvertierungstabelle "<table>" in Datenbank Fehlerhaft!"
void logTableFailure(StepContext& context, const QString& table);

// "<found> vorhanden" and "<inserted> importiert", each only when above 0.
void logCounts(StepContext& context, int found, int inserted);

// AENDBED/AENDDATUM (and ANLBED/ANLDATUM with `creation`) := operator and now, where the statement has them.
void setAuditParams(ChannelStatement& statement, const QString& operatorName, bool creation);

// "vorhanden: " and the key text of the record for the key and text fields ("KSTNR BEZEICH1").
void logFound(StepContext& context, const QByteArray& record, const QString& keyNames);
// Channel 1's insert statement filled from the record; raises "Konvertierungsfehler!" when that fails.
ChannelStatement& fillInsert(StepContext& context, const QByteArray& record);

// The record bar at `count` of `total`, then the cancel test (raises "Konvertierung abgebrochen!").
void recordDone(StepContext& context, int count, int total);

// The first column of the first row of a statement on the step's transaction (null when there is no row).
QVariant selectValue(StepContext& context, const QString& sql, const QVariantMap& params = {});
// A statement on the step's transaction; the rows it changed.
qint64 execSql(StepContext& context, const QString& sql, const QVariantMap& params = {});

} // namespace vamo::converter
