#pragma once
// Old-generation data folders for tests and the demo old client: fixed-record files (record 1 the header, then
// the data records), the base record of KBASI020.DAT with its fiscal year and its year links, BASIS.INI.
#include "tests/oldclient/OldRecord.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace vamo::test {

// Writes a file of records of `length` bytes: the header record (blank when none is given), then the records.
void writeOldFile(const QString& path, int length, const std::vector<OldRecord>& records,
                  const OldRecord* header = nullptr);

// KBUCH020.DAT of `folder` (made when missing) with `postings` generated postings of the year 2004/05 on 40 cost
// centres, 7 counter accounts and 30 cost types: the large-size load of the converter's kill tests and benches.
void writeGeneratedPostings(const QString& folder, int postings);

// The base record of a fiscal year (record 1 of KBASI020.DAT).
struct OldBaseRecord {
    QString name1, name2, street, town;
    int clientNo = 1;
    QDate yearStart; // first month of the fiscal year
    QDate yearEnd;   // last month of the fiscal year
    QString previousLink; // characters 619-658: the folder of another year (first pass)
    QString nextLink;     // characters 249-288: the folder of another year (second pass)
    OldRecord record() const;
};

// KBASI020.DAT of a folder holding only the base record.
void writeBaseFile(const QString& folder, const OldBaseRecord& base);

// BASIS.INI with the section "vamo5890" and the given Key=Value lines.
void writeBasisIni(const QString& folder, const QStringList& lines);

// The company and the size of the figures of a demo old client; a second one differs from the first in both.
struct DemoCompany {
    QString name1 = QStringLiteral("Demo Altmandant GmbH");
    int clientNo = 7;
    int amountFactor = 1; // the amounts of the postings and of the actual costs are multiplied by it
};

// The demo old client: three linked fiscal years 1995 to 1997 below <root>/DATEN (folders KOST95, KOST96, KOST97,
// linked by paths relative to the drive), each with master data, postings and ident postings. Returns the folder
// of the latest year, the one to choose in the converter.
QString writeDemoOldClient(const QString& root, const DemoCompany& company = {});

// The demo old client with all the converter takes over: besides the above, managers of the cost centres, postings
// and an ident posting taken over from the invoicing ("b") and from an import ("C"), plan costs per period with
// their presets, actual costs of the year before, quantities of the activity type, and allocation definitions (a
// key, a surcharge, charging, a distribution and an apportionment) with their positions and filters. Returns the
// folder of the latest year.
QString writeFullDemoOldClient(const QString& root);

} // namespace vamo::test
