// The shipped report of the company settings form: "KMandantendaten.fr4" exported to PDF with the company data.
#include <QWidget> // the client-database fixture needs it complete
#include "plugins/reporter/ReportRun.h"
#include "plugins/reporter/tests/ReportTestSupport.h"
#include "tests/TestSupport.h"
#include "tests/client/ClientDb.h"

using namespace vamo::report;
using namespace vamo::report::test;

// Three BRQDEF records, told apart by SATZART (FA1, FA3, KO1), feed the shipped definition, which
// is found by its wildcard name in the source tree's Reports folder and exported to PDF with the
// test database's connection values.
TEST(MandantendatenReport, ShippedReportPrintsTheCompanyData)
{
    vamo::test::ClientDb client;
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, W1, F1, F3, F4) "
                               "values ('FA1', '7', 'Muster GmbH', 'Musterstraße 1', '12345 Musterstadt')"));
    // The FA3 and KO1 records carry empty IND1 to IND3 columns.
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F3) "
                               "values ('FA3', '', '', '', '0123 4567', 'info@muster.de')"));
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) "
                               "values ('KO1', '', '', '', '01.01.2026', '31.12.2026')"));
    vamo::test::TempDir dir;
    const QString pdf = dir.file(QStringLiteral("firma.pdf"));
    const ReportReply r = runReport(
        params({QStringLiteral("Reportname=KMandantendaten*.fr4"),
                QStringLiteral("Reportpfad=") + QString::fromUtf8(qgetenv("VAMO_SOURCE_DIR")) +
                    QStringLiteral("/plugins/reporter/Reports"),
                QStringLiteral("Datenpfad=") + client.path(), QStringLiteral("DBUserName=SYSDBA"),
                QStringLiteral("DBpassword=masterkey"), QStringLiteral("Ausgabe=Export|") + pdf}),
        nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QStringList text = foldedLines(pdfText(pdf));
    const QString all = text.join(u'\n');
    // Each label must stand with its value as one whole line of the folded text, so a value
    // printed on another line fails the check.
    for (const char* line : {"Mandanten-Nr 7", "Name Muster GmbH", "Straße Musterstraße 1", "PLZ / Ort 12345 Musterstadt",
                             "Telefon 0123 4567", "E-Mail info@muster.de", "Wirtschaftsjahr von 01.01.2026",
                             "Wirtschaftsjahr bis 31.12.2026"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << all.toStdString();
    // The report's title opens the first line of the PDF text.
    EXPECT_TRUE(text.first().startsWith(QStringLiteral("Mandantendaten"))) << all.toStdString();
}
