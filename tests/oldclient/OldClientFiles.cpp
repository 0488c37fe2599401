/*
 * Writes the fixed-length record files of an old client for the converter tests. writeOldFile
 * writes one header record followed by data records that must all have one length. writeDemo
 * creates three year folders, KOST95 to KOST97, under DATEN, linked through the base records, and
 * fills each through writeYear with the same master data, postings, costs and settings. Amounts
 * differ by year and by the company's factor. writeFullDemoOldClient then extends the latest year
 * with plans, quantities, allocations and imported postings. writeGeneratedPostings writes a
 * postings file with any number of generated postings.
 */
#include "tests/oldclient/OldClientFiles.h"

#include "converter/tests/steps/OldValueRecords.h"
#include "framework/core/Errors.h"

#include <QDir>
#include <QFile>

namespace vamo::test {

// With no header a blank record of the file's length is written first, so an empty list gives a
// header-only file. Three 110-byte records give 440 bytes in all. A record of the wrong length
// throws EVamo before it is written, and a short write throws EFileError.
void writeOldFile(const QString& path, int length, const std::vector<OldRecord>& records, const OldRecord* header)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError(path + QStringLiteral(": ") + file.errorString());
    const OldRecord blank(length);
    const auto write = [&](const OldRecord& r) {
        if (r.length() != length)
            throw EVamo(path + QStringLiteral(": Satzlänge %1 statt %2").arg(r.length()).arg(length));
        if (file.write(r.bytes()) != length)
            throw EFileError(path + QStringLiteral(": ") + file.errorString());
    };
    write(header ? *header : blank);
    for (const OldRecord& r : records)
        write(r);
}

// Fields cycle through fixed ranges. For i = 41 the account is K101 (41 % 40 + 100), the counter
// account K206, the cost type 4011 and the date 11 August 2004 (1 July 2004 plus 41 days). The
// side is "S" because 41 % 3 is not zero, the amount is 41.25 and the period is 6. Only every
// third posting, i % 3 == 0, is "H".
void writeGeneratedPostings(const QString& folder, int postings)
{
    QDir().mkpath(folder);
    std::vector<OldRecord> records;
    records.reserve(std::size_t(postings));
    for (int i = 0; i < postings; ++i) {
        OldRecord p(110);
        p.set("ALT_BUCH", "HERKUNFT", "M")
            .set("ALT_BUCH", "KTNR", QStringLiteral("K%1").arg(i % 40 + 100))
            .set("ALT_BUCH", "GKTNR", QStringLiteral("K%1").arg(i % 7 + 200))
            .number("ALT_BUCH", "KOARTNR", 4000 + i % 30, 2)
            .ddmmyy(23, QDate(2004, 7, 1).addDays(i % 365))
            .set("ALT_BUCH", "BUTEXT", QStringLiteral("Buchung %1").arg(i))
            .set("ALT_BUCH", "KZSH", i % 3 ? "S" : "H")
            .number("ALT_BUCH", "BETRAG", (i % 1000) + 0.25)
            .set("ALT_BUCH", "BUCHART", "M")
            .set("ALT_BUCH", "PERIODE", QString::number(i % 12 + 1), OldRecord::Align::Right);
        records.push_back(std::move(p));
    }
    // The header is the blank record, because no header is passed.
    writeOldFile(QDir(folder).filePath(QStringLiteral("KBUCH020.DAT")), 110, records);
}

OldRecord OldBaseRecord::record() const
{
    // The base record is one 1024-byte record; writeBaseFile checks for exactly that length.
    OldRecord r(1024);
    // Year start and year end are written as "MM.yy" text at fixed positions, not through named
    // fields.
    r.set(QStringLiteral("FA1"), QStringLiteral("F1"), name1)
        .set(QStringLiteral("FA1"), QStringLiteral("F2"), name2)
        .set(QStringLiteral("FA1"), QStringLiteral("F3"), street)
        .set(QStringLiteral("FA1"), QStringLiteral("F4"), town)
        .set(QStringLiteral("FA1"), QStringLiteral("W1"), QString::number(clientNo), OldRecord::Align::Right)
        .raw(131, yearStart.toString(QStringLiteral("MM.yy")))
        .raw(136, yearEnd.toString(QStringLiteral("MM.yy")))
        .set(QStringLiteral("K_BASIS"), QStringLiteral("KONTENRAHMEN"), QStringLiteral("S"))
        .set(QStringLiteral("K_BASIS"), QStringLiteral("ARTBLGNRERF"), QStringLiteral("J"))
        .set(QStringLiteral("K_BASIS"), QStringLiteral("AKTBELEGNR"), QStringLiteral("0000100"))
        .set(QStringLiteral("K_BASIS"), QStringLiteral("NKOMMAMENGEN"), QStringLiteral("2"))
        .number(QStringLiteral("K_BASIS"), QStringLiteral("PVARIATOR"), 5, 1);
    // A link is written only when set, padded with spaces to 40 characters. leftJustified does not
    // cut a longer text, so a longer link takes more than 40 characters.
    if (!nextLink.isEmpty())
        r.raw(249, nextLink.leftJustified(40));
    if (!previousLink.isEmpty())
        r.raw(619, previousLink.leftJustified(40));
    return r;
}

// Unlike writeOldFile, this file holds the base record alone, with no header record before it.
void writeBaseFile(const QString& folder, const OldBaseRecord& base)
{
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("KBASI020.DAT")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(base.record().bytes()) != 1024)
        throw EFileError(file.fileName() + QStringLiteral(": ") + file.errorString());
}

// The folder must already exist, since nothing here creates it. Lines go under a single section
// header, end in CRLF and are converted to Latin-1.
void writeBasisIni(const QString& folder, const QStringList& lines)
{
    QFile file(QDir(folder).filePath(QStringLiteral("BASIS.INI")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError(file.fileName() + QStringLiteral(": ") + file.errorString());
    QByteArray text = "[vamo5890]\r\n";
    for (const QString& line : lines)
        text += line.toLatin1() + "\r\n";
    file.write(text);
}

namespace {

const QString stamm = QStringLiteral("KST");

// The manager is set only when given, so the records of the plain demo leave that field empty.
// SUCHNAME takes the first ten characters of the name in upper case: "Verwaltung" gives
// "VERWALTUNG".
OldRecord costCentre(int no, const QString& name, const QString& manager = {})
{
    OldRecord r(256);
    if (!manager.isEmpty())
        r.set(stamm, QStringLiteral("KSTLEITER"), manager);
    r.raw(1, QStringLiteral("K"))
        .number(stamm, QStringLiteral("KSTNR"), no, 0)
        .set(stamm, QStringLiteral("SUCHNAME"), name.left(10).toUpper())
        .set(stamm, QStringLiteral("BEZEICH1"), name)
        .set(stamm, QStringLiteral("ANLBED"), QStringLiteral("ADMIN"))
        .set(stamm, QStringLiteral("ANLDATUM"), QStringLiteral("02.01.95"));
    return r;
}

OldRecord costObject(const QString& no, const QString& name)
{
    OldRecord r(256);
    r.raw(1, QStringLiteral("T"))
        .set(QStringLiteral("KTR"), QStringLiteral("KTRNR"), no)
        .set(QStringLiteral("KTR"), QStringLiteral("BEZEICH1"), name);
    return r;
}

// The cost-type number is written with two decimals, and the BAB line number right-aligned.
OldRecord costType(double no, const QString& name, int babLine)
{
    OldRecord r(256);
    r.raw(1, QStringLiteral("A"))
        .number(QStringLiteral("KOART"), QStringLiteral("KOARTNR"), no, 2)
        .set(QStringLiteral("KOART"), QStringLiteral("BABNR"), QString::number(babLine), OldRecord::Align::Right)
        .set(QStringLiteral("KOART"), QStringLiteral("BEZEICH1"), name)
        .set(QStringLiteral("KOART"), QStringLiteral("KONTENART"), QStringLiteral("1"));
    return r;
}

// Writes one complete year folder. `managers` decides whether the cost centres get managers.
// `yearDigit` and `amountFactor` make the amounts of each year and company differ.
void writeYear(const QString& folder, const OldBaseRecord& base, int yearDigit, bool managers, int amountFactor)
{
    writeBaseFile(folder, base);
    const QDir dir(folder);
    // Master records of all kinds share one file and one record length of 256.
    std::vector<OldRecord> stammRecords = {
        costCentre(1000, QStringLiteral("Verwaltung"), managers ? QStringLiteral("Müller") : QString()),
        costCentre(2000, QStringLiteral("Fertigung"), managers ? QStringLiteral("Schmidt") : QString()),
        costObject(QStringLiteral("AUFTRAG1"), QStringLiteral("Auftrag 1")),
        costType(4000, QStringLiteral("Löhne"), 10), costType(4100, QStringLiteral("Gehälter"), 10)};
    OldRecord bab(256);
    bab.raw(1, QStringLiteral("G"))
        .set(QStringLiteral("K_BAB"), QStringLiteral("BABNR"), QStringLiteral("10"), OldRecord::Align::Right)
        .set(QStringLiteral("K_BAB"), QStringLiteral("BEZEICH"), QStringLiteral("Personalkosten"));
    stammRecords.push_back(bab);
    OldRecord ident(256);
    ident.raw(1, QStringLiteral("I"))
        .set(QStringLiteral("IDENT"), QStringLiteral("IDENTNR"), QStringLiteral("ID-1"))
        .set(QStringLiteral("IDENT"), QStringLiteral("BEZEICH1"), QStringLiteral("Maschine 1"))
        .set(QStringLiteral("IDENT"), QStringLiteral("KTNR"), QStringLiteral("2000"));
    stammRecords.push_back(ident);
    writeOldFile(dir.filePath(QStringLiteral("KSTAM020.DAT")), 256, stammRecords);

    OldRecord season(100);
    // The season spreads the year evenly: 1 for each of the twelve periods, 12 in total.
    season.raw(1, QStringLiteral(" ")).set(QStringLiteral("K_SAISON"), QStringLiteral("SAISONNR"), QStringLiteral("1"), OldRecord::Align::Right)
        .set(QStringLiteral("K_SAISON"), QStringLiteral("BEZEICH"), QStringLiteral("Gleichverteilung"));
    for (int m = 1; m <= 12; ++m)
        season.number(QStringLiteral("K_SAISON"), QStringLiteral("PERIODE%1").arg(m), 1, 2);
    season.number(QStringLiteral("K_SAISON"), QStringLiteral("GESAMT"), 12, 2);
    writeOldFile(dir.filePath(QStringLiteral("KSAIS020.DAT")), 100, {season});

    OldRecord activity(256);
    activity.raw(1, QStringLiteral("L"))
        .set(QStringLiteral("K_LEISTUNG"), QStringLiteral("LEISTNR"), QStringLiteral("1"), OldRecord::Align::Right)
        .set(QStringLiteral("K_LEISTUNG"), QStringLiteral("BEZEICH"), QStringLiteral("Maschinenstunden"))
        .set(QStringLiteral("K_LEISTUNG"), QStringLiteral("EINHEIT"), QStringLiteral("Std"));
    OldRecord surchargeLine(256);
    // This record is built only from raw text at fixed positions, not from named fields.
    surchargeLine.raw(1, QStringLiteral("ZG")).raw(3, QStringLiteral("     10")).raw(83, QStringLiteral("      1"));
    writeOldFile(dir.filePath(QStringLiteral("KTABL020.DAT")), 256, {activity, surchargeLine});

    OldRecord surcharge(128);
    surcharge.raw(1, QStringLiteral("Z"))
        .set(QStringLiteral("K_BABZUSCH"), QStringLiteral("BABNR"), QStringLiteral("10"), OldRecord::Align::Right)
        .set(QStringLiteral("K_BABZUSCH"), QStringLiteral("KTNR"), QStringLiteral("K2000"))
        .number(QStringLiteral("K_BABZUSCH"), QStringLiteral("PLANFIX"), 12.5);
    writeOldFile(dir.filePath(QStringLiteral("KPOSI020.DAT")), 128, {surcharge});

    std::vector<OldRecord> postings;
    for (int month = 1; month <= 3; ++month) {
        OldRecord p(110);
        p.set(QStringLiteral("ALT_BUCH"), QStringLiteral("JOURNALKZ"), QStringLiteral("J"))
            .set(QStringLiteral("ALT_BUCH"), QStringLiteral("HERKUNFT"), QStringLiteral("M"))
            .set(QStringLiteral("ALT_BUCH"), QStringLiteral("KTNR"), QStringLiteral("K1000"))
            .number(QStringLiteral("ALT_BUCH"), QStringLiteral("KOARTNR"), 4000, 2)
            .ddmmyy(23, QDate(base.yearStart.year(), month, 15))
            .set(QStringLiteral("ALT_BUCH"), QStringLiteral("BUTEXT"), QStringLiteral("Lohn %1").arg(month))
            .set(QStringLiteral("ALT_BUCH"), QStringLiteral("KZSH"), QStringLiteral("S"))
            .number(QStringLiteral("ALT_BUCH"), QStringLiteral("BETRAG"), 1000.0 * amountFactor * month + yearDigit)
            .set(QStringLiteral("ALT_BUCH"), QStringLiteral("BUCHART"), QStringLiteral("M"))
            .set(QStringLiteral("ALT_BUCH"), QStringLiteral("PERIODE"), QString::number(month), OldRecord::Align::Right);
        postings.push_back(p);
    }
    writeOldFile(dir.filePath(QStringLiteral("KBUCH020.DAT")), 110, postings);

    OldRecord identPosting(110);
    identPosting.set(QStringLiteral("K_IDENTBUCH"), QStringLiteral("IDENTNR"), QStringLiteral("ID-1"))
        .set(QStringLiteral("K_IDENTBUCH"), QStringLiteral("LEISTNR"), QStringLiteral("1"), OldRecord::Align::Right)
        .set(QStringLiteral("K_IDENTBUCH"), QStringLiteral("BUCHTEXT"), QStringLiteral("Laufzeit"))
        .number(QStringLiteral("K_IDENTBUCH"), QStringLiteral("BUCHMENGE"), 8)
        .set(QStringLiteral("K_IDENTBUCH"), QStringLiteral("EMPFKTNR"), QStringLiteral("TAUFTRAG1"))
        .set(QStringLiteral("K_IDENTBUCH"), QStringLiteral("KTNR"), QStringLiteral("K2000"));
    writeOldFile(dir.filePath(QStringLiteral("KLABU020.DAT")), 110, {identPosting});

    OldRecord cost(1300);
    // Of the 13 period values only the first is set, to 1000 × amountFactor; the rest stay zero.
    QVector<double> actual(13, 0.0);
    actual[0] = 1000.0 * amountFactor;
    cost.set(QStringLiteral("ALT_KOST"), QStringLiteral("JAHR"), QStringLiteral("0"))
        .set(QStringLiteral("ALT_KOST"), QStringLiteral("KTNR"), QStringLiteral("K1000"))
        .number(QStringLiteral("ALT_KOST"), QStringLiteral("KOARTNR"), 4000, 2)
        .periods(23, 15, actual);
    writeOldFile(dir.filePath(QStringLiteral("KKOST020.DAT")), 1300, {cost});

    // Quantities of the activity types and filters of the distributions: the demo client has none, so these files
    // hold their header record only, as they do in an old client without such records.
    writeOldFile(dir.filePath(QStringLiteral("KLART020.DAT")), 512, {});
    writeOldFile(dir.filePath(QStringLiteral("FILTER.DAT")), 400, {});

    writeBasisIni(folder, {QStringLiteral("dialoggrid.0=21 Rechnungen/rechnung.std")});
}

// Appends records to an old file (its first record is the header).
void appendRecords(const QString& path, const std::vector<OldRecord>& records)
{
    QFile file(path);
    if (!file.open(QIODevice::Append))
        throw EFileError(file.fileName() + QStringLiteral(": ") + file.errorString());
    for (const OldRecord& r : records)
        file.write(r.bytes());
}

OldRecord demoPosting(const QDate& date, double amount, const QString& importLetter)
{
    const QString B = QStringLiteral("ALT_BUCH");
    OldRecord p(110);
    // The import letter goes into both the posting text and KZIMPORT; the period is the month of
    // the date.
    p.set(B, QStringLiteral("JOURNALKZ"), QStringLiteral("J"))
        .set(B, QStringLiteral("HERKUNFT"), QStringLiteral("M"))
        .set(B, QStringLiteral("KTNR"), QStringLiteral("K2000"))
        .number(B, QStringLiteral("KOARTNR"), 4100, 2)
        .ddmmyy(23, date)
        .set(B, QStringLiteral("BUTEXT"), QStringLiteral("Rechnung ") + importLetter)
        .set(B, QStringLiteral("KZSH"), QStringLiteral("S"))
        .number(B, QStringLiteral("BETRAG"), amount)
        .set(B, QStringLiteral("BUCHART"), QStringLiteral("M"))
        .set(B, QStringLiteral("KZIMPORT"), importLetter)
        .set(B, QStringLiteral("PERIODE"), QString::number(date.month()), OldRecord::Align::Right);
    return p;
}

// writeDemo is defined below the public functions that call it, so it is declared here. The
// default argument for `company` lives only in this declaration.
QString writeDemo(const QString& root, bool full, const DemoCompany& company = {});

} // namespace

// The plain demo leaves out the cost-centre managers and the additions of the full one.
QString writeDemoOldClient(const QString& root, const DemoCompany& company) { return writeDemo(root, false, company); }

QString writeFullDemoOldClient(const QString& root)
{
    // Only the latest year, KOST97, is extended; the earlier years stay as writeYear wrote them.
    const QString latest = writeDemo(root, true);
    const QDir current(latest);
    using namespace vamo::converter::test;
    // A cost type of accruals; plan costs per period with the plan presets of the current year; actual costs of
    // 1996, taken from the cost file only while the postings of 1996 are not converted.
    appendRecords(current.filePath(QStringLiteral("KSTAM020.DAT")),
                  {OldRecord(256).raw(1, QStringLiteral("A")).number(QStringLiteral("KOART"), QStringLiteral("KOARTNR"), 4500, 2)
                       .set(QStringLiteral("KOART"), QStringLiteral("BEZEICH1"), QStringLiteral("Abgrenzung"))
                       .set(QStringLiteral("KOART"), QStringLiteral("KONTENART"), QStringLiteral("3"))
                       .set(QStringLiteral("KOART"), QStringLiteral("BABNR"), QStringLiteral("10"), OldRecord::Align::Right)});
    OldRecord plan = cost(0, QStringLiteral("F"), QStringLiteral("K1000"), 4500);
    plan.periods(218, 15, periods({{1, 100}, {2, 50}}));
    OldRecord before = cost(1, QStringLiteral("M"), QStringLiteral("K2000"), 4100);
    before.periods(23, 15, periods({{4, 700}, {5, 300}}));
    appendRecords(current.filePath(QStringLiteral("KKOST020.DAT")), {plan, before});
    // Quantities of the activity type: plan and actual, cost centre 2000 to 1000.
    OldRecord q = quantity(0, QStringLiteral("L"), QStringLiteral("K2000"), 1, QStringLiteral("K1000"));
    q.periods(41, 15, periods({{1, 4}})).periods(236, 15, periods({{1, 10}}));
    // KLART020.DAT is written anew rather than appended to, so its header-only form is replaced by
    // a header plus this one quantity record.
    writeOldFile(current.filePath(QStringLiteral("KLART020.DAT")), 512, {q});
    // Allocation definitions: a key (positions 3 and 4), a surcharge, charging with fixed values (position 5), a
    // distribution and an apportionment by reference range with their filters. Record 2 is the BAB surcharge.
    appendRecords(current.filePath(QStringLiteral("KPOSI020.DAT")),
                  {position(QStringLiteral("K2000"), 60, 0, 4), position(QStringLiteral("K1000"), 40, 0),
                   position(QStringLiteral("K2000"), 1, 2, 0, QStringLiteral("K1000"), 4000)});
    appendRecords(current.filePath(QStringLiteral("KTABL020.DAT")),
                  {key(5, QStringLiteral("Fünf"), 3),
                   definition(QStringLiteral("VERR_ZUSCHLAG"), 'P', QStringLiteral("K1000"), 4100, QStringLiteral("P")),
                   definition(QStringLiteral("VERR_VERRECHNUNG"), 'R', QStringLiteral("K1000"), 4000, QStringLiteral("F"), 5),
                   definition(QStringLiteral("VERR_VERTEILUNG"), 'V', QStringLiteral("K1000"), 4100, QStringLiteral("B")),
                   definition(QStringLiteral("VERR_UMLAGE"), 'M', QStringLiteral("K2000"), 4000, QStringLiteral("B"))});
    // FILTER.DAT is also rewritten, with one filter for each of the distribution and the
    // apportionment defined above.
    writeOldFile(current.filePath(QStringLiteral("FILTER.DAT")), 400,
                 {filter('V', QStringLiteral("K1000"), 4100), filter('M', QStringLiteral("K2000"), 4000)});
    // Postings taken over from the invoicing ("b") and from import 3 ("C"), and an ident posting from the invoicing.
    appendRecords(current.filePath(QStringLiteral("KBUCH020.DAT")),
                  {demoPosting(QDate(1997, 4, 10), 250, QStringLiteral("b")),
                   demoPosting(QDate(1997, 5, 12), 80, QStringLiteral("C"))});
    OldRecord invoiced(110);
    invoiced.set(QStringLiteral("K_IDENTBUCH"), QStringLiteral("IDENTNR"), QStringLiteral("ID-1"))
        .set(QStringLiteral("K_IDENTBUCH"), QStringLiteral("LEISTNR"), QStringLiteral("1"), OldRecord::Align::Right)
        .set(QStringLiteral("K_IDENTBUCH"), QStringLiteral("BUCHTEXT"), QStringLiteral("Fakturiert"))
        .number(QStringLiteral("K_IDENTBUCH"), QStringLiteral("BUCHMENGE"), 2)
        .set(QStringLiteral("K_IDENTBUCH"), QStringLiteral("EMPFKTNR"), QStringLiteral("TAUFTRAG1"))
        .set(QStringLiteral("K_IDENTBUCH"), QStringLiteral("KTNR"), QStringLiteral("K2000"))
        .raw(89, QStringLiteral("b"));
    appendRecords(current.filePath(QStringLiteral("KLABU020.DAT")), {invoiced});
    // The old import definitions leave number 21 to the postings from the invoicing.
    writeBasisIni(latest, {QStringLiteral("dialoggrid.0=03 Rechnungen/rechnung.std")});
    return latest;
}

namespace {

// Writes KOST95, KOST96 and KOST97 under root/DATEN, the year index serving as yearDigit. `full`
// turns on the managers. The returned path is that of KOST97.
QString writeDemo(const QString& root, bool full, const DemoCompany& company)
{
    const QDir dir(root);
    const QString data = dir.filePath(QStringLiteral("DATEN"));
    const QStringList years = {QStringLiteral("KOST95"), QStringLiteral("KOST96"), QStringLiteral("KOST97")};
    for (int i = 0; i < years.size(); ++i) {
        OldBaseRecord base;
        base.name1 = company.name1;
        base.name2 = QStringLiteral("Maschinenbau");
        base.street = QStringLiteral("Hauptstraße 1");
        base.town = QStringLiteral("12345 Musterstadt");
        base.clientNo = company.clientNo;
        base.yearStart = QDate(1995 + i, 1, 1);
        base.yearEnd = QDate(1995 + i, 12, 1);
        // Links as the old program stored them: a drive letter and backslashes, relative to the drive's root.
        if (i > 0)
            base.previousLink = QStringLiteral("C:\\DATEN\\") + years[i - 1];
        if (i + 1 < years.size())
            base.nextLink = QStringLiteral("C:\\DATEN\\") + years[i + 1];
        writeYear(QDir(data).filePath(years[i]), base, i, full, company.amountFactor);
    }
    return QDir(data).filePath(years.last());
}

} // namespace

} // namespace vamo::test
