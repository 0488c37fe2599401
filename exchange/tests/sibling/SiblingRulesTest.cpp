// What the sibling readers send: versions, arguments, settings, statements and the host a login may go to.
#include "exchange/sibling/SiblingRules.h"

#include <gtest/gtest.h>

using namespace vamo::exchange::sibling;

namespace {

// Version checks by product. For the financial product, 6.5 up to below 10 is accepted: "6.10"
// counts as newer than 6.5, while "6" without a minor part and "6.x" are refused. The fixed-asset
// product accepts 4.3 and later, including 5.0. The merchandise product accepts 2 and later below
// 10, and a bare "2" counts.
TEST(SiblingReader, VersionsByProduct)
{
    struct Case {
        SiblingProduct product;
        const char* version;
        bool accepted;
    };
    const Case cases[] = {
        {SiblingProduct::Morva, "6.4", false},   {SiblingProduct::Morva, "6.5", true},
        {SiblingProduct::Morva, "6.5.12", true}, {SiblingProduct::Morva, "6.10", true},
        {SiblingProduct::Morva, "6.5a", true},   {SiblingProduct::Morva, "6.x", false},
        {SiblingProduct::Morva, "7.0", true},    {SiblingProduct::Morva, "10.0", false},
        {SiblingProduct::Morva, "5.9", false},   {SiblingProduct::Morva, "6", false},
        {SiblingProduct::Teska, "4.2", false},   {SiblingProduct::Teska, "4.3", true},
        {SiblingProduct::Teska, "4.3.1", true},  {SiblingProduct::Teska, "5.0", true},
        {SiblingProduct::Teska, "3.9", false},   {SiblingProduct::Quila, "1.9", false},
        {SiblingProduct::Quila, "2.0", true},    {SiblingProduct::Quila, "2", true},
        {SiblingProduct::Quila, "3.1.4", true},  {SiblingProduct::Quila, "10.2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(versionAccepted(c.product, QString::fromLatin1(c.version)), c.accepted)
            << int(c.product) << " " << c.version;
}

// The financial procedure gets six values: year, first month, last month, and three flags.
TEST(SiblingReader, FinancialArguments)
{
    const auto january = vamo::ktools::FiscalYearSettings::forStart(2024, 1);
    const auto april = vamo::ktools::FiscalYearSettings::forStart(2024, 4);
    struct Case {
        const char* what;
        vamo::ktools::FiscalYearSettings fy;
        int from, to;
        const char* settings;
        QVariantList expected;
    };
    // Months count from the fiscal start and the year follows the first period. In an April year,
    // 202501 to 202502 gives year 2025 with months 10 and 11. When either period is 0, year and
    // months are all 0.
    const Case cases[] = {
        {"January year", january, 202402, 202405, "", {2024, 2, 5, 0, 0, 0}},
        {"April year", april, 202404, 202503, "", {2024, 1, 12, 0, 0, 0}},
        {"April year, months before April", april, 202501, 202502, "", {2025, 10, 11, 0, 0, 0}},
        {"without periods", january, 0, 0, "koartaussachk=J", {0, 0, 0, 1, 0, 0}},
        {"without to period", january, 202401, 0, "", {0, 0, 0, 0, 0, 0}},
        {"flags", january, 202401, 202401, "KOARTAUSSACHK=ja,mitsteuerkonten=1,ebwerte=Nein", {2024, 1, 1, 1, 1, 0}},
        {"flags T W", january, 202401, 202401, "koartaussachk=Treu,mitsteuerkonten=W,ebwerte=w",
         {2024, 1, 1, 1, 1, 1}},
        {"flags 0 and empty", january, 202401, 202401, "koartaussachk=0,mitsteuerkonten=,ebwerte=F",
         {2024, 1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const QVariantList got = morvaArguments(c.from, c.to, c.fy, QString::fromLatin1(c.settings));
        ASSERT_EQ(got.size(), 6) << c.what;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(got[i].toInt(), c.expected[i].toInt()) << c.what << " argument " << i + 1;
    }
}

// The merchandise procedure gets twelve text arguments: a date range, four from/to ranges, a
// string of document-type codes and a string of five J/N flags. The call also carries log lines
// describing the ranges.
TEST(SiblingReader, MerchandiseArguments)
{
    const auto january = vamo::ktools::FiscalYearSettings::forStart(2024, 1);
    const auto april = vamo::ktools::FiscalYearSettings::forStart(2024, 4);
    struct Case {
        const char* what;
        vamo::ktools::FiscalYearSettings fy;
        int from, to;
        const char* settings;
        QStringList expected;
        QStringList log;
    };
    // Without periods the date range spans the fiscal year: for an April start, 01.04.2024 to
    // 31.03.2025. Ranges left open are empty, apart from the address and cost type defaults.
    const Case cases[] = {
        {"without settings and periods", january, 0, 0, "",
         {"01.01.2024", "31.12.2024", "1", "99999", "", "", "", "", "1", "9999.99", "", "NNNNN"},
         {"Adressnummer: von  / bis  ", "Kostenstellen: von  / bis  ", "Kostenträger: von  / bis  ",
          "Kostenart: von  / bis  ", "Belegarten: \"\""}},
        {"April year without periods", april, 0, 0, "",
         {"01.04.2024", "31.03.2025", "1", "99999", "", "", "", "", "1", "9999.99", "", "NNNNN"},
         {}},
        {"with settings", january, 202402, 202402,
         "vonadressnr=10,bisadressnr=20,vonkstnr=100,biskstnr=200,vonktrnr=A,bisktrnr=Z,vonkoartnr=4000,"
         "biskoartnr=4999.5,kzrechnungen=JA,kzgutschriften=Ja,kzmaterial=JA,kzwgralskoart=JA,"
         "kzadressnralskstktr=NEIN,KZADRESSNRALSKST=JA",
         {"01.02.2024", "29.02.2024", "10", "20", "100", "200", "A", "Z", "4000", "4999.5", "RE MA ", "NNJNJ"},
         {"Adressnummer: von 10 / bis 20 ", "Kostenstellen: von 100 / bis 200 ", "Kostenträger: von A / bis Z ",
          "Kostenart: von 4000 / bis 4999.5 ", "Belegarten: \"Rechnungen, Material\""}},
        {"empty values take the defaults", january, 202401, 202403, "vonadressnr=,biskoartnr=,kzgutschriften=JA",
         {"01.01.2024", "31.03.2024", "1", "99999", "", "", "", "", "1", "9999.99", "GU ", "NNNNN"},
         {}},
    };
    for (const Case& c : cases) {
        const QuilaCall call = quilaArguments(c.from, c.to, c.fy, QString::fromLatin1(c.settings));
        ASSERT_EQ(call.arguments.size(), 12) << c.what;
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(call.arguments[i].toString(), c.expected[i]) << c.what << " argument " << i + 1;
        // Cases with an empty expected log skip the log comparison.
        if (!c.log.isEmpty()) {
            EXPECT_EQ(call.logLines, c.log) << c.what;
        }
    }
}

// Each mapping line is printed as target<source followed by the default width, in the reader's
// order. The statements below are compared word for word.
TEST(SiblingReader, MappingsAndStatements)
{
    struct Case {
        SiblingProduct product;
        const char* lines;
    };
    const Case cases[] = {
        {SiblingProduct::Morva,
         "Kst<Kst12 Ktr<Ktr12 GegenKst<GegenKst12 GegenKtr<GegenKtr12 KontierSL<KontierExt3 Kostenart<Koart7 "
         "Belegnummer<Belegnr20 Belegdatum<Buchdatum10 Buchungstext<Buchtext20 SollHaben<BuchSeite1 "
         "Betrag<Buchbetrag12 GegenKonto<GegenKonto7 Buchungsperiode<Periode2"},
        {SiblingProduct::Teska,
         "Kst<Kst12 Ktr<Ktr12 Kostenart<Konto7 Belegnummer<Belegnr20 Belegdatum<Datum10 Buchungstext<Text20 "
         "SollBetrag<Soll12 HabenBetrag<Haben12 GegenKonto<GegenKonto7"},
        {SiblingProduct::Quila,
         "Kst<RKST12 Ktr<RKTR12 Kostenart<RKART7 Belegtyp<RBELEGTYP1 Belegart<RBELEGART5 Belegnummer<RBELEGNR7 "
         "Belegdatum<RBELEGDAT10 Buchungstext<RTEXT30 Betrag<RGESAMT16"},
    };
    for (const Case& c : cases) {
        QStringList got;
        for (const SiblingMappingLine& l : siblingMapping(c.product))
            got << QStringLiteral("%1<%2%3").arg(l.target, l.source).arg(l.defaultWidth);
        EXPECT_EQ(got.join(u' '), QString::fromLatin1(c.lines)) << int(c.product);
    }
    EXPECT_EQ(versionStatement(), QStringLiteral("select F1 from BRQDEF where SATZART = \"VI\" and upper(IND1) = ?"));
    EXPECT_EQ(teskaMarkStatement(),
              QStringLiteral("update AVAMOEX set KZVAMO = \"A\", VAMOBED = ?, VAMODAT = ? where (KZVAMO is null or "
                             "KZVAMO <> \"A\") and extract(year from DATUM) * 100 + extract(month from DATUM) "
                             "between ? and ?"));
    // Every statement uses double-quoted literals and ? parameters, never a single quote.
    for (const QString& sql : {morvaStatement(), teskaSelectStatement(), teskaMarkStatement(), quilaStatement(),
                               procedureCountStatement(), versionStatement()})
        EXPECT_FALSE(sql.contains(u'\'')) << sql.toStdString();
}

// Settings are separated by commas, and spaces after a comma are dropped. Names match in any case.
// A quoted entry keeps its inner comma, so "vonkstnr=1,5" gives "1,5". An unknown name gives an
// empty string.
TEST(SiblingReader, SettingsByNameWithoutCase)
{
    const QString settings = QStringLiteral("KoartAusSachk=J, ebwerte=Nein,\"vonkstnr=1,5\"");
    EXPECT_EQ(settingValue(settings, QStringLiteral("koartaussachk")), QStringLiteral("J"));
    EXPECT_EQ(settingValue(settings, QStringLiteral("EBWERTE")), QStringLiteral("Nein"));
    EXPECT_EQ(settingValue(settings, QStringLiteral("vonkstnr")), QStringLiteral("1,5"));
    EXPECT_EQ(settingValue(settings, QStringLiteral("fehlt")), QString());
}

// An empty reason means the login may go to the sibling. The sibling is allowed when it has no
// host, or when its host matches the client database's host, ignoring case. It is refused when the
// port differs, the host differs, or the sibling names a host while the client database is local.
TEST(SiblingReader, TheLoginGoesOnlyToTheClientDatabasesServer)
{
    struct Case {
        const char* sibling;
        const char* client;
        bool allowed;
    };
    const Case cases[] = {
        {"/daten/BRQ.GDB", "/daten/vamo.fdb", true},
        {"/daten/BRQ.GDB", "127.0.0.1/3065:/daten/vamo.fdb", true},
        {"127.0.0.1/3065:/daten/BRQ.GDB", "127.0.0.1/3065:/daten/vamo.fdb", true},
        {"SERVER:/daten/BRQ.GDB", "server:/daten/vamo.fdb", true},
        {"127.0.0.1/3066:/daten/BRQ.GDB", "127.0.0.1/3065:/daten/vamo.fdb", false},
        {"fremd.example:/daten/BRQ.GDB", "127.0.0.1/3065:/daten/vamo.fdb", false},
        {"fremd.example:/daten/BRQ.GDB", "/daten/vamo.fdb", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(foreignHostReason(QString::fromLatin1(c.sibling), QString::fromLatin1(c.client)).isEmpty(), c.allowed)
            << c.sibling << " / " << c.client;
}

} // namespace
