// The database side of the company settings form on a client database: loading, the one-transaction save, the
// surcharge rows and the calculation of the surcharge rates.
#include "framework/core/Errors.h"
#include "shell/company/CompanyStore.h"
#include "tests/client/ClientDb.h"

#include <gtest/gtest.h>

using namespace vamo::company;
using vamo::test::ClientDb;

namespace {

// Converting to std::string lets gtest compare and print the values as readable text on failure.
std::string storeText(const QString& s)
{
    return s.toStdString();
}

// A fixed "today" keeps the defaulted fiscal year independent of the clock: 14 March 2026 gives
// 2026.
const QDate today(2026, 3, 14);

// Each test gets a fresh client database, seeded in SetUp.
struct MandantendatenStore : ::testing::Test {
    ClientDb client;

    void SetUp() override
    {
        // The base records of a new client: FA1 without IND1 and W0; the default data's rows.
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, W1, F1) values ('FA1', '7', 'Alt GmbH')"));
        // Empty FA3 and KO1 rows exist so the save has rows to update. KO1 has no dates yet, which
        // makes the first opening default them.
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3) values ('FA3', '', '', '')"));
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3) values ('KO1', '', '', '')"));
        // Only the cost-object range (IND1 'KTR', A to ZZZ) exists. A cost-centre row with 'KST'
        // is added later by one test only.
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) "
                                   "values ('TI', 'KTR', '', '', 'A', 'ZZZ')"));
        // This is the single K_BASIS row. AKTBELEGNR stays null, and the failure test uses that to
        // detect a partial write.
        client.exec(QStringLiteral("insert into K_BASIS (LFDNR, VOREINPER, NKOMMAMENGEN) values (1, '0', '2')"));
    }

    // The first flag marks the first opening of the form; each call reloads from the database.
    LoadedCompany load(bool first = false) { return loadCompany(client.db(), first, today); }
    QVariant value(const QString& sql) { return client.value(sql); }
};

// With no fiscal-year dates in KO1, the first opening takes the calendar year of the fixed date
// and creates the KZU surcharge row. Name and Mandnr come from F1 and W1 of FA1.
TEST_F(MandantendatenStore, FirstOpeningWithoutDatesTakesTheCalendarYearAndCreatesTheSurchargeRow)
{
    const LoadedCompany first = load(true);
    EXPECT_TRUE(first.fiscalYearDefaulted);
    EXPECT_TRUE(first.kzuCreated);
    EXPECT_EQ(first.values.value(QStringLiteral("GESCHJHRVON")).toDate(), QDate(2026, 1, 1));
    EXPECT_EQ(first.values.value(QStringLiteral("GESCHJHRBIS")).toDate(), QDate(2026, 12, 31));
    EXPECT_EQ(first.values.value(QStringLiteral("Name")).toString(), QStringLiteral("Alt GmbH"));
    EXPECT_EQ(first.values.value(QStringLiteral("Mandnr")).toInt(), 7);

    // Nothing was saved in between, so a normal opening leaves the dates null and defaults
    // nothing. The KZU row from the first load is not created a second time, and the count stays
    // 1.
    const LoadedCompany again = load(false);
    EXPECT_FALSE(again.kzuCreated);
    EXPECT_FALSE(again.fiscalYearDefaulted);
    EXPECT_TRUE(again.values.value(QStringLiteral("GESCHJHRVON")).isNull());
    EXPECT_EQ(value(QStringLiteral("select count(*) from BRQDEF where SATZART = 'KZU'")).toInt(), 1);
}

TEST_F(MandantendatenStore, ASaveStoresEveryFieldInItsColumn)
{
    LoadedCompany c = load(true);
    CompanyValues v = c.values;
    // Each tuple holds a field key, the value put into the form values, a query reading its column
    // and the expected stored text. BRQDEF holds dates as dd.MM.yyyy text, while ABGERECHBIS in
    // K_BASIS is a date column compared in ISO form.
    const QList<std::tuple<const char*, QVariant, const char*, QString>> cases = {
        {"Mandnr", 12, "select W1 from BRQDEF where SATZART = 'FA1'", "12"},
        {"Name", "Neu AG", "select F1 from BRQDEF where SATZART = 'FA1'", "Neu AG"},
        {"Branche", "Handel", "select F2 from BRQDEF where SATZART = 'FA1'", "Handel"},
        {"Strasse", "Weg 1", "select F3 from BRQDEF where SATZART = 'FA1'", "Weg 1"},
        {"Ort", "12345 Ort", "select F4 from BRQDEF where SATZART = 'FA1'", "12345 Ort"},
        {"Telefon", "0123", "select F1 from BRQDEF where SATZART = 'FA3'", "0123"},
        {"Telefax", "0124", "select F2 from BRQDEF where SATZART = 'FA3'", "0124"},
        {"Email", "a@b.de", "select F3 from BRQDEF where SATZART = 'FA3'", "a@b.de"},
        {"Internet", "www.b.de", "select F4 from BRQDEF where SATZART = 'FA3'", "www.b.de"},
        {"GESCHJHRVON", QDate(2026, 4, 1), "select W1 from BRQDEF where SATZART = 'KO1'", "01.04.2026"},
        {"GESCHJHRBIS", QDate(2027, 3, 31), "select W2 from BRQDEF where SATZART = 'KO1'", "31.03.2027"},
        {"ABGERECHBIS", QDate(2026, 3, 31), "select ABGERECHBIS from K_BASIS", "2026-03-31"},
        {"KONTENRAHMEN", "I", "select KONTENRAHMEN from K_BASIS", "I"},
        {"VOREINPER", "2", "select VOREINPER from K_BASIS", "2"},
        {"AKTPER", "3", "select AKTPER from K_BASIS", "3"},
        {"AKTBELEGNR", "B-100", "select AKTBELEGNR from K_BASIS", "B-100"},
        {"KZSOLLHABEN", "1", "select KZSOLLHABEN from K_BASIS", "1"},
        {"NKOMMAMENGEN", "3", "select NKOMMAMENGEN from K_BASIS", "3"},
        {"ILVGRUNDLAGE", "N", "select ILVGRUNDLAGE from K_BASIS", "N"},
        {"ILVUMLVERTEI", "J", "select ILVUMLVERTEI from K_BASIS", "J"},
        {"ILVOHNEMINUS", "J", "select ILVOHNEMINUS from K_BASIS", "J"},
        {"BABLISTENNR", 4, "select F1 from BRQDEF where SATZART = 'KZU'", "4"},
        {"KALKBEDIENER", "ANNA", "select AENDBED from BRQDEF where SATZART = 'KZU'", "ANNA"},
        {"VonKtrnr", "B", "select W1 from BRQDEF where SATZART = 'TI' and IND1 = 'KTR'", "B"},
    };
    for (const auto& [field, val, sql, expected] : cases)
        v[QString::fromLatin1(field)] = val;
    saveCompany(client.db(), v, {});
    for (const auto& [field, val, sql, expected] : cases) {
        QVariant stored = value(QString::fromLatin1(sql));
        // A date column may come back as QDateTime or QDate, so both are reduced to an ISO date.
        // Other values are trimmed so that padding in character columns does not matter.
        const QString got = stored.userType() == QMetaType::QDateTime ? stored.toDateTime().date().toString(Qt::ISODate)
                            : stored.userType() == QMetaType::QDate   ? stored.toDate().toString(Qt::ISODate)
                                                                      : stored.toString().trimmed();
        EXPECT_EQ(storeText(got), storeText(expected)) << field;
    }
    // Loading gives the saved values back.
    const CompanyValues back = load().values;
    // A sample of fields read back after a reload must equal what was saved. The fiscal-year start
    // is compared separately because it comes back as a date.
    for (const char* field : {"Name", "Telefon", "AKTBELEGNR", "ILVGRUNDLAGE", "VonKtrnr"})
        EXPECT_EQ(storeText(back.value(QString::fromLatin1(field)).toString()), storeText(v.value(QString::fromLatin1(field)).toString()))
            << field;
    EXPECT_EQ(back.value(QStringLiteral("GESCHJHRVON")).toDate(), QDate(2026, 4, 1));
}

TEST_F(MandantendatenStore, SavingTwiceKeepsTheSurchargeRows)
{
    client.exec(QStringLiteral("insert into K_ZUSCHLAG (BABLISTENNR, BABNR, ISTMAN) values (4, 0, 9)"));
    client.exec(QStringLiteral("insert into K_ZUSCHLAG (BABLISTENNR, BABNR, ISTMAN) values (4, 99, 9)"));
    client.exec(QStringLiteral("insert into K_ZUSCHLAG (BABLISTENNR, BABNR, ISTMAN) values (5, 10, 8)"));
    CompanyValues v = load(true).values;
    v[QStringLiteral("BABLISTENNR")] = 4;
    const std::vector<SurchargeRow> rows = {{10, 12.5, 11.0, std::nullopt, 3.0}, {20, std::nullopt, 1.0, 2.0, 4.0},
                                            {20, 7.0, 7.0, 7.0, 7.0}, {0, 1.0, 1.0, 1.0, 1.0}};
    // Each row becomes a pipe-joined text, with NULL for null cells, ordered by list and line. The
    // whole table can then be compared as one string list.
    const auto stored = [&] {
        std::vector<QVariantList> out = client.rows(QStringLiteral(
            "select BABLISTENNR, BABNR, ISTKALK, PLANKALK, ISTMAN, PLANMAN from K_ZUSCHLAG order by 1, 2"));
        QStringList lines;
        for (const QVariantList& r : out) {
            QStringList cells;
            for (const QVariant& c : r)
                cells << (c.isNull() ? QStringLiteral("NULL") : QString::number(c.toDouble()));
            lines << cells.join(QLatin1Char('|'));
        }
        return lines;
    };
    saveCompany(client.db(), v, rows);
    const QStringList once = stored();
    EXPECT_EQ(once, (QStringList{"4|0|NULL|NULL|9|NULL", "4|10|12.5|11|0|3", "4|20|0|1|2|4", "5|10|NULL|NULL|8|NULL"}))
        << storeText(once.join(QLatin1Char(' ')));
    // Saving again with the rows read back by loadSurcharges for list 4 must leave the table
    // identical, so a load–save round trip is stable.
    saveCompany(client.db(), v, loadSurcharges(client.db(), 4));
    EXPECT_EQ(stored(), once);
}

TEST_F(MandantendatenStore, AFailingStepShowsItsMessageAndChangesNothing)
{
    struct Case {
        int step;
        const char* message;
        const char* key;
    };
    // Each case names the step at which the hook throws, the expected message and the expected
    // message key. The failure at step 1 carries an empty key.
    for (const Case& c : {Case{1, "BRQDEF \"FA1\" Fehler!", ""}, Case{4, "K_ZUSCHLAG Fehler beim Speichern der Zuschlagswerte!", "kfirma_394"},
                          Case{5, "Fehler beim Speichern der Basis-Einstellungen!", "kfirma_420"},
                          Case{8, "Fehler beim Speichern der Nummernkreiseinstellungen!", "kfirma_457"}}) {
        CompanyValues v = load(true).values;
        v[QStringLiteral("Name")] = QStringLiteral("Geaendert");
        v[QStringLiteral("AKTBELEGNR")] = QStringLiteral("X");
        try {
            // The hook is called with each step number. An EVamo thrown at the chosen step must
            // come out as a SaveStepError that carries the step's message and key, with the thrown
            // text as its cause.
            saveCompany(client.db(), v, {}, [&](int step) {
                if (step == c.step)
                    throw EVamo(QStringLiteral("kaputt"));
            });
            // This is reached only if the save never called the hook with the case's step.
            ADD_FAILURE() << "no failure at step " << c.step;
        } catch (const SaveStepError& e) {
            EXPECT_EQ(storeText(e.message()), c.message);
            EXPECT_EQ(storeText(e.key()), c.key);
            EXPECT_EQ(storeText(e.cause()), "kaputt");
        }
        // After a failure at any step, both the FA1 name and AKTBELEGNR in K_BASIS must be
        // unchanged, so the writes made before the failing step are undone as well.
        EXPECT_EQ(storeText(value(QStringLiteral("select F1 from BRQDEF where SATZART = 'FA1'")).toString()), "Alt GmbH");
        EXPECT_TRUE(value(QStringLiteral("select AKTBELEGNR from K_BASIS")).isNull()) << c.step;
    }
}

TEST_F(MandantendatenStore, NumberRangesAreWrittenBackOnlyWhereLoaded)
{
    // No cost-centre range: no error, the cost-object range is written.
    CompanyValues v = load().values;
    // Without a KST row, the load gives no cost-centre fields, and the save must neither fail nor
    // create that row.
    EXPECT_FALSE(v.contains(QStringLiteral("VonKstnr")));
    v[QStringLiteral("BisKtrnr")] = QStringLiteral("Y");
    saveCompany(client.db(), v, {});
    EXPECT_EQ(value(QStringLiteral("select W2 from BRQDEF where SATZART = 'TI' and IND1 = 'KTR'")).toString(),
              QStringLiteral("Y"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from BRQDEF where SATZART = 'TI' and IND1 = 'KST'")).toInt(), 0);

    // Once the KST row exists, its bounds load as text, and the twelve-digit upper bound survives
    // a save unchanged.
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) "
                               "values ('TI', 'KST', '', '', '100', '999999999999')"));
    v = load().values;
    EXPECT_EQ(v.value(QStringLiteral("VonKstnr")).toString(), QStringLiteral("100"));
    EXPECT_EQ(v.value(QStringLiteral("BisKstnr")).toString(), QStringLiteral("999999999999"));
    saveCompany(client.db(), v, {});
    EXPECT_EQ(value(QStringLiteral("select W2 from BRQDEF where SATZART = 'TI' and IND1 = 'KST'")).toString(),
              QStringLiteral("999999999999"));
}

TEST_F(MandantendatenStore, CalculationGivesTheRatesOfTheSurchargeLines)
{
    client.exec(QStringLiteral("insert into K_BABLISTEN (LISTENNR, BEZEICH, KZLISTENART) values (4, 'BAB', '')"));
    client.exec(QStringLiteral("insert into K_BAB (LISTENNR, BABNR, KZSUMMEN, KZZUSCHL) values (4, 10, '1', 'N')"));
    client.exec(QStringLiteral("insert into K_BAB (LISTENNR, BABNR, KZSUMMEN, KZZUSCHL, BABZUSCHL) "
                               "values (4, 20, '1', 'J', 10)"));
    client.exec(QStringLiteral("insert into K_BABKOART (LISTENNR, BABNR, KOARTNR) values (4, 10, 4000)"));
    client.exec(QStringLiteral("insert into K_BABKOART (LISTENNR, BABNR, KOARTNR) values (4, 20, 8000)"));
    int j = 1;
    for (const auto& [kt, ko, kd, fix] : {std::tuple{"K100", 4000, "IST", 800.0}, std::tuple{"K100", 4000, "PLAN", 0.0},
                                          std::tuple{"K100", 8000, "ISTZ", 100.0}, std::tuple{"K100", 8000, "PLAN", 50.0}})
        client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, "
                                   "VARKOST) values (?, ?, 202601, ?, ?, 1, ?, 0)"),
                    {QString::fromLatin1(kt), ko, QString::fromLatin1(kd), j++, fix});
    const auto rates = calculateSurcharges(client.db(), 4, 202601, 202612, QStringLiteral("ANNA"));
    ASSERT_TRUE(rates.count(20));
    EXPECT_DOUBLE_EQ(rates.at(20).first.value_or(-1), 12.5);
    EXPECT_FALSE(rates.at(20).second.has_value()); // plan base 0
    EXPECT_DOUBLE_EQ(rates.at(10).first.value_or(-1), 800);
}

} // namespace
