// Reports rendered to PDF and read back as text.
#include <QWidget> // the client-database fixture needs it complete
#include "plugins/reporter/ReportRun.h"
#include "plugins/reporter/tests/ReportTestSupport.h"
#include "tests/TestSupport.h"
#include "tests/client/ClientDb.h"


#include <QDate>

using namespace vamo::report;
using namespace vamo::report::test;

namespace {

// A data set as the program hands it over: DataSetText masked onto one line (CR LF as 0xFF 0xFF).
QString memSet(const QStringList& header, const QList<QStringList>& rows)
{
    // Each header and each row is closed by a trailing cell mark and a line end; the CRLF is
    // masked only after every line is joined, and apostrophes and double quotes are masked as
    // well, so a value such as a quoted name travels inside the line.
    const QString cell = QString(vamo::codec::win1252Char(0xA6));
    const QString end = QString(vamo::codec::win1252Char(0xFF)) + QStringLiteral("\r\n");
    QString t = header.join(cell) + cell + end;
    for (const QStringList& r : rows)
        t += r.join(cell) + cell + end;
    t.replace(QStringLiteral("\r\n"), QString(2, vamo::codec::win1252Char(0xFF)));
    t.replace(u'\'', vamo::codec::win1252Char(0xFE));
    t.replace(u'"', vamo::codec::win1252Char(0xFB));
    return t;
}

// Rows are grouped on ART, each group gets a heading line, and only BETRAG is summed per group.
// Each column entry gives label;width;alignment;format;Summe, so MENGE and BETRAG also get a grand
// total.
const char* kGrouped = R"([Bericht]
Titel=Kosten {VAR_Jahr}
Daten=MEMSET_ILV

[Gruppe1]
Feld=ART
Kopf=Kostenart {ART}
Summen=BETRAG

[Spalten]
NAME=Bezeichnung;60;links;;
MENGE=Menge;25;rechts;0;Summe
BETRAG=Betrag;35;rechts;#,##0.00;Summe
)";

} // namespace

// Group sums: 1000,5 + 234 = 1.234,50, then 12.000,00, then 0,25 + 99,75 = 100,00; the grand total
// is 13.334,50, and MENGE totals 2+1+1+3+4 = 11. Numbers go in with a decimal comma and come out
// with a dot between thousands.
TEST(Pdf, MemSetInThreeGroupsGivesHeadsGroupSumsAndTotalInGermanNumbers)
{
    vamo::test::TempDir dir;
    writeFile(dir.file(QStringLiteral("Reports/KILV Test.fr4")), QString::fromUtf8(kGrouped));
    const QString data = memSet({QStringLiteral("ART=C10"), QStringLiteral("NAME=C30"), QStringLiteral("MENGE=I"),
                                 QStringLiteral("BETRAG=F")},
                                {{"Löhne", "Meier \"Hans\"", "2", "1000,5"},
                                 {"Löhne", "Schulz", "1", "234"},
                                 {"Miete", "Halle", "1", "12000"},
                                 {"Strom", "Zähler 1", "3", "0,25"},
                                 {"Strom", "Zähler 2", "4", "99,75"}});
    const QString pdf = dir.file(QStringLiteral("out.pdf"));
    // "KILV*.fr4" matches "KILV Test.fr4" in the given folder.
    const ReportReply r = runReport(params({QStringLiteral("Reportname=KILV*.fr4"),
                                            QStringLiteral("Reportpfad=") + dir.file(QStringLiteral("Reports")),
                                            QStringLiteral("MEMSET_ILV=") + data, QStringLiteral("VAR_Jahr=2026"),
                                            QStringLiteral("VAR_MandName=Muster GmbH"),
                                            QStringLiteral("Ausgabe=Export|") + pdf}),
                                    nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.pages, 1);
    EXPECT_EQ(r.file, pdf);
    const QStringList text = foldedLines(pdfText(pdf));
    const auto has = [&](const QString& line) { return text.contains(line); };
    // The title line ends with today's date in dd.MM.yyyy form.
    EXPECT_TRUE(has(QStringLiteral("Kosten 2026 ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))))
        << text.join(u'\n').toStdString();
    EXPECT_TRUE(has(QStringLiteral("Muster GmbH Seite 1 von 1")));
    EXPECT_TRUE(has(QStringLiteral("Bezeichnung Menge Betrag")));
    for (const char* line : {"Kostenart Löhne", "Meier \"Hans\" 2 1.000,50", "Summe Löhne 1.234,50",
                             "Kostenart Miete", "Summe Miete 12.000,00", "Kostenart Strom", "Zähler 1 3 0,25",
                             "Summe Strom 100,00", "Gesamt 11 13.334,50"})
        EXPECT_TRUE(has(QString::fromUtf8(line))) << line << "\n" << text.join(u'\n').toStdString();
}

// 130 one-line rows run to three pages, with the column head once per page; the total is 1 + … +
// 130 = 130·131/2 = 8515.
TEST(Pdf, ManyRowsBreakIntoNumberedPagesWithTheHeadOnEach)
{
    vamo::test::TempDir dir;
    writeFile(dir.file(QStringLiteral("Reports/KListe.fr4")), QStringLiteral(
        "[Bericht]\nTitel=Liste\nDaten=MEMSET_1\n[Spalten]\nNR=Nr;20;rechts;0;Summe\n"));
    QList<QStringList> rows;
    for (int i = 1; i <= 130; ++i)
        rows.append({QString::number(i)});
    const QString pdf = dir.file(QStringLiteral("out.pdf"));
    const ReportReply r = runReport(params({QStringLiteral("Reportname=KListe.fr4"),
                                            QStringLiteral("Reportpfad=") + dir.file(QStringLiteral("Reports")),
                                            QStringLiteral("MEMSET_1=") + memSet({QStringLiteral("NR=I")}, rows),
                                            QStringLiteral("Ausgabe=Export|") + pdf}),
                                    nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.pages, 3);
    const QString text = pdfText(pdf);
    for (int page = 1; page <= 3; ++page)
        EXPECT_TRUE(text.contains(QStringLiteral("Seite %1 von 3").arg(page))) << page;
    EXPECT_EQ(foldedLines(text).count(QStringLiteral("Nr")), 3);
    // The total stands under the summed column (here the first one, so without its label).
    EXPECT_EQ(foldedLines(text).last(), QStringLiteral("8515"));
}

TEST(Pdf, SqlReportOnTheClientDatabaseBindsVariablesAndTakesTheFormsFilter)
{
    vamo::test::ClientDb client;
    // Three of the four cost centres are in department B.
    for (const auto& [nr, name, abt] : {std::tuple{100, "Verwaltung", "A"}, std::tuple{200, "Vertrieb", "B"},
                                        std::tuple{300, "Fertigung", "B"}, std::tuple{400, "Lager", "B"}})
        client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, ABTEILUNG) values (?, ?, ?)"),
                    {nr, QString::fromUtf8(name), QString::fromUtf8(abt)});
    vamo::test::TempDir dir;
    writeFile(dir.file(QStringLiteral("Reports/KAbteilung.fr4")), QStringLiteral(
        "[Bericht]\nTitel=Abteilung {VAR_Abt}\n[SQL]\nselect KSTNR, BEZEICH1 from KST\n"
        "where ABTEILUNG = :VAR_Abt and {FilterSQL}\norder by {OrderSQL|KSTNR}\n"
        "[Spalten]\nKSTNR=Nummer;25;rechts;0;\nBEZEICH1=Bezeichnung;60;links;;\n"));
    const QString pdf = dir.file(QStringLiteral("out.pdf"));
    const QStringList base{QStringLiteral("Reportname=KAbteilung.fr4"),
                           QStringLiteral("MandantenReportPfad=") + dir.file(QStringLiteral("Reports")),
                           QStringLiteral("Datenpfad=") + client.path(), QStringLiteral("DBUserName=SYSDBA"),
                           QStringLiteral("DBpassword=masterkey"), QStringLiteral("Ausgabe=Export|") + pdf};
    // The variable is bound, not spliced: a quote in it is a value.
    ReportReply r = runReport(params(base + QStringList{QStringLiteral("VAR_Abt=B' or 'x'='x"),
                                                        QStringLiteral("VAR_FilterSQL=")}),
                              nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(pdfText(pdf).contains(QStringLiteral("Verwaltung")));
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Keine Daten")));

    // The filter leaves 300 and 400 of department B, the descending order puts 400 before 300, and
    // 200 is filtered out.
    r = runReport(params(base + QStringList{QStringLiteral("VAR_Abt=B"),
                                            QStringLiteral("VAR_FilterSQL=KSTNR >= 300"),
                                            QStringLiteral("VAR_OrderSQL=KSTNR desc")}),
                  nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QStringList text = foldedLines(pdfText(pdf));
    const qsizetype lager = text.indexOf(QStringLiteral("400 Lager"));
    const qsizetype fertigung = text.indexOf(QStringLiteral("300 Fertigung"));
    EXPECT_GE(lager, 0) << text.join(u'\n').toStdString();
    EXPECT_GT(fertigung, lager);
    EXPECT_FALSE(text.join(u'\n').contains(QStringLiteral("Vertrieb")));
    EXPECT_TRUE(text.contains(QStringLiteral("Abteilung B ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));

    // A filter that would add a second statement is refused before anything runs.
    r = runReport(params(base + QStringList{QStringLiteral("VAR_Abt=B"),
                                            QStringLiteral("VAR_FilterSQL=1=1; delete from KST")}),
                  nullptr);
    EXPECT_FALSE(r.ok);
    // All four rows are still there.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KST")).toInt(), 4);
}

// "ReportName" here, where other tests write "Reportname", still finds the report. Each column's
// line break is masked, the <b> markup does not show up as text, and the lines of both columns
// pair up into "Version: 1.0.0".
TEST(Pdf, ShippedProgramInformationShowsBothColumnsWithBoldHeadings)
{
    vamo::test::TempDir dir;
    const QString pdf = dir.file(QStringLiteral("info.pdf"));
    const QString ff2(2, vamo::codec::win1252Char(0xFF));
    const ReportReply r = runReport(
        params({QStringLiteral("ReportName=ProgInfo.fr4"),
                QStringLiteral("Reportpfad=") + QString::fromUtf8(qgetenv("VAMO_SOURCE_DIR")) +
                    QStringLiteral("/plugins/reporter/Reports"),
                QStringLiteral("VAR_ProgTitle=VAMO Kostenrechnung"),
                QStringLiteral("VAR_Spalte1=<b>Programm-Informationen:</b>") + ff2 + QStringLiteral("    Version:"),
                QStringLiteral("VAR_Spalte2=") + ff2 + QStringLiteral("1.0.0"),
                QStringLiteral("Ausgabe=Export|") + pdf}),
        nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QStringList text = foldedLines(pdfText(pdf));
    EXPECT_TRUE(text.contains(QStringLiteral("Programm-Informationen:"))) << text.join(u'\n').toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Version: 1.0.0")));
    EXPECT_TRUE(text.first().startsWith(QStringLiteral("VAMO Kostenrechnung - Programm-Informationen")));
}

TEST(Pdf, CsvExportHoldsTheDataRows)
{
    vamo::test::TempDir dir;
    writeFile(dir.file(QStringLiteral("Reports/KILV.fr4")), QString::fromUtf8(kGrouped));
    const QString csv = dir.file(QStringLiteral("out.csv"));
    const ReportReply r = runReport(
        params({QStringLiteral("Reportname=KILV.fr4"), QStringLiteral("Reportpfad=") + dir.file(QStringLiteral("Reports")),
                QStringLiteral("MEMSET_ILV=") + memSet({QStringLiteral("ART=C10"), QStringLiteral("NAME=C30"),
                                                        QStringLiteral("MENGE=I"), QStringLiteral("BETRAG=F")},
                                                       {{"A", "x;y", "1", "1234,5"}}),
                QStringLiteral("Ausgabe=Export|") + csv}),
        nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // CSV holds only the listed columns' labels and data, separated by ";", with CRLF line ends; a
    // value containing ";" is quoted, numbers use the column's format, and no group or total lines
    // are written.
    EXPECT_EQ(vamo::test::readAll(csv), QByteArray("Bezeichnung;Menge;Betrag\r\n\"x;y\";1;1.234,50\r\n"));
}

namespace {

// Rows that fail after the first one, as a data source failing in the middle of a run.
class FailingSource : public RowSource {
public:
    // The four fields of kGrouped's data set, so a layout built from them accepts its rows.
    QStringList fields() const override { return {QStringLiteral("ART"), QStringLiteral("NAME"), QStringLiteral("MENGE"), QStringLiteral("BETRAG")}; }
    void rewind() override { at_ = 0; }
    bool next(QVariantList& row) override
    {
        // The first call returns a row (at_ was 0); every later call throws.
        if (at_++ > 0)
            throw ReportError(QStringLiteral("Verbindung unterbrochen"));
        row = {QStringLiteral("A"), QStringLiteral("x"), 1, 2.5};
        return true;
    }

private:
    int at_ = 0;
};

} // namespace

// Each file first holds earlier content; the source fails after its first row, so the export
// throws partway through, and the old content must survive.
TEST(Pdf, AFailedExportLeavesTheEarlierFileWhole)
{
    vamo::test::TempDir dir;
    const ReportLayout layout(parseReportDefinition(QString::fromUtf8(kGrouped)), FailingSource().fields());
    for (const char* name : {"alt.csv", "alt.pdf"}) {
        const QString path = dir.write(QString::fromLatin1(name), "frueherer Inhalt");
        FailingSource source;
        if (QString::fromLatin1(name).endsWith(QStringLiteral(".csv")))
            EXPECT_THROW(layout.writeCsv(source, path), ReportError);
        else
            EXPECT_THROW(writePdf(layout, source, PageHead{}, path), ReportError);
        EXPECT_EQ(vamo::test::readAll(path), QByteArray("frueherer Inhalt")) << name;
    }
    // Only alt.csv and alt.pdf remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file is left behind";
}
