#pragma once
// The old cost postings (KBUCH020.DAT) into K_BUCH, their internal-activity (ILV) postings into the XML data file
// "ILV Buchungen <first day>-<last day>.xml" of the client folder, and the old quantity postings by ident number
// (KLABU020.DAT) into K_IDENTBUCH; for the current fiscal year and every checked earlier one.
#include "converter/steps/StepContext.h"

#include <QString>

namespace vamo::converter {

// The origin of a converted posting and its import number.
struct PostingOrigin {
    QString herkunft;
    int importNr = 0;
    bool external = false; // an external posting of the financial accounting (import number 22)
};
// From the document kind (BELEGART), the import letter, the old origin, the booking kind and the statistics flag.
PostingOrigin postingOriginOf(const QString& documentKind, const QString& importLetter, const QString& oldOrigin,
                              const QString& bookingKind, const QString& statistics);

bool ImportPostings(StepContext& c, const QString& folder);
bool ExportIlvPostings(StepContext& c, const QString& folder);
bool ImportIdentPostings(StepContext& c, const QString& folder);

// The steps under which the posting steps file their journal numbers per fiscal year in the re-run ledger.
inline QString postingsLedgerStep() { return QStringLiteral("BUCHUNGEN"); }
inline QString identPostingsLedgerStep() { return QStringLiteral("IDENTBUCHUNGEN"); }

// The file name of the ILV postings of a fiscal year.
QString ilvFileName(const QString& firstDay, const QString& lastDay);

} // namespace vamo::converter
