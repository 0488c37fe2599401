// The shares of an amount by an account-assignment key (BRQ_VAMO_VERTEIL_KONTIERUNG).
#include "db/tests/ClientDatabase.h"

#include <gtest/gtest.h>

using vamo::dbtest::ClientDatabase;

namespace {

// A distribution "V" with its receivers and ISTWERT weights; its VERTEILNR as the database gave it.
void key(ClientDatabase& db, int nr, const char* kind, const std::vector<std::pair<const char*, double>>& rows)
{
    // The distribution is stored with KZVERRECH 'V', and its VERTEILNR is read back below because
    // this insert does not set it.
    db.exec(QStringLiteral("insert into K_VERRECH (KZVERRECH, VERRECHNR, KZVERTEIL) values ('V', ?, ?)"),
            {nr, QString::fromLatin1(kind)});
    const int verteilnr =
        db.value(QStringLiteral("select VERTEILNR from K_VERRECH where KZVERRECH = 'V' and VERRECHNR = ?"), {nr}).toInt();
    // Receivers get POSNR 1, 2, 3 … in the order they are given in `rows`.
    int pos = 0;
    for (const auto& [ktnr, weight] : rows)
        db.exec(QStringLiteral("insert into K_VERTEIL (VERTEILNR, POSNR, KTNR, ISTWERT, PLANWERT) values (?, ?, ?, ?, 0)"),
                {verteilnr, ++pos, QString::fromLatin1(ktnr), weight});
}

TEST(PostingKey, SharesAreRoundedAndTheLargestTakesTheDifference)
{
    ClientDatabase db;
    // Three equal weights: 100 / 3 = 33.333 rounds to 33.33, and the cases expect TA1 to take
    // 33.34 so that the shares add up to the full amount.
    key(db, 7, "F", {{"K100", 1}, {"K300", 1}, {"TA1", 1}});
    key(db, 8, "P", {{"K100", 50}, {"K200", 30}, {"K300", 0}});
    key(db, 9, "F", {{"K100", 0}});
    key(db, 10, "F", {{"K100", 2}, {"K200", 1}});
    // Number 11 exists only with KZVERRECH 'U' and has no receivers, so case 11 expects no shares.
    db.exec(QStringLiteral("insert into K_VERRECH (KZVERRECH, VERRECHNR, KZVERTEIL) values ('U', 11, 'F')"));
    struct Case {
        int nr;
        double amount;
        std::vector<std::pair<QString, double>> shares;
    };
    const Case cases[] = {
        {7, 100, {{"K100", 33.33}, {"K300", 33.33}, {"TA1", 33.34}}},
        {7, -100, {{"K100", -33.33}, {"K300", -33.33}, {"TA1", -33.34}}},
        {8, 100, {{"K100", 50}, {"K200", 30}}},          // 80 % leave 20 % unassigned; weight 0 left out
        {10, 0.05, {{"K100", 0.03}, {"K200", 0.02}}},     // r(0.0333) = 0.03, r(0.0167) = 0.02: sum 0.05
        {10, 100, {{"K100", 66.67}, {"K200", 33.33}}},
        {9, 100, {}},                                     // weights 0
        {11, 100, {}},                                    // no distribution of that number
        {12, 100, {}},                                    // missing key
    };
    for (const Case& c : cases) {
        const auto rows = db.rows(QStringLiteral("select KTNR, BETRAG from BRQ_VAMO_VERTEIL_KONTIERUNG (?, ?)"),
                                  {c.nr, c.amount});
        // ASSERT stops this case on a count mismatch, so the index loop below never reads past
        // either vector.
        ASSERT_EQ(rows.size(), c.shares.size()) << c.nr;
        for (size_t i = 0; i < rows.size(); ++i) {
            // The account number is trimmed in case the column pads it.
            EXPECT_EQ(rows[i][0].toString().trimmed(), c.shares[i].first) << c.nr;
            // With a 1e-9 tolerance each share must equal its rounded value to the cent.
            EXPECT_NEAR(rows[i][1].toDouble(), c.shares[i].second, 1e-9) << c.nr << " " << c.amount;
        }
    }
}

} // namespace
