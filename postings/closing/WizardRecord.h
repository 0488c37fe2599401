#pragma once
// The wizard rows of BRQDEF ("KMA"/"Monatsabschluss", "KJA"/"Jahresabschluss", "KVT"/"Datenvortrag"): the history
// of archived protocols in M1 and the saved selections in M2, each updated when the row exists, else inserted.
#include <QString>

class TsDatabase;

namespace vamo::postings::closing {

struct WizardRecord {
    QString satzart;
    QString ind1;
};

inline WizardRecord monthEndRecord() { return {QStringLiteral("KMA"), QStringLiteral("Monatsabschluss")}; }
inline WizardRecord yearEndRecord() { return {QStringLiteral("KJA"), QStringLiteral("Jahresabschluss")}; }
inline WizardRecord priorYearRecord() { return {QStringLiteral("KVT"), QStringLiteral("Datenvortrag")}; }

// The text of M1 or M2 (`column` is one of them); empty when the row or the text is missing.
QString readWizardMemo(TsDatabase& db, const WizardRecord& record, const QString& column);
void writeWizardMemo(TsDatabase& db, const WizardRecord& record, const QString& column, const QString& text);

} // namespace vamo::postings::closing
