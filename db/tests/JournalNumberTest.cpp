// The journal numbers of new cost postings never meet the numbers imported or converted rows already carry.
#include "db/tests/ClientDatabase.h"

#include <gtest/gtest.h>

using vamo::dbtest::ClientDatabase;

namespace {

qlonglong generatorValue(ClientDatabase& db)
{
    return db.value(QStringLiteral("select gen_id(BRQ_VAMO_BUCH_JOURNALNR, 0) from rdb$database")).toLongLong();
}

// A posting typed or posted without a journal number: the trigger gives it one.
void post(ClientDatabase& db, const char* text)
{
    db.exec(QStringLiteral("insert into k_buch (butext, herkunft, ktnr, gktnr, koartnr, monat, kzsh, betrag) "
                           "values (?, 'M', 'K100', 'K200', 4711, 202403, 'S', 10)"),
            {QString::fromLatin1(text)});
}

qlonglong journalOf(ClientDatabase& db, const char* text)
{
    return db.value(QStringLiteral("select journalnr from k_buch where butext = ?"), {QString::fromLatin1(text)})
        .toLongLong();
}

TEST(JournalNumbers, NewPostingsStepOverImportedAndConvertedNumbers)
{
    ClientDatabase db;
    const qlonglong g = generatorValue(db);
    // An imported cost line on the key the next posting's line would take, and a converted posting with its own
    // number right after it.
    db.exec(QStringLiteral("insert into k_autobuch (ktnr, koartnr, monat, kostendef, journalnr, posnr, herkunft, "
                           "fixkost, varkost) values ('K100', 4711, 202403, 'IST', ?, 1, 'E', 5, 0)"),
            {g + 1});
    db.exec(QStringLiteral("insert into k_buch (journalnr, butext, herkunft, ktnr, koartnr, monat, kzsh, betrag) "
                           "values (?, 'converted', 'M', 'K100', 4711, 202403, 'S', 3)"),
            {g + 2});

    post(db, "typed");
    EXPECT_EQ(journalOf(db, "typed"), g + 3);
    // The statement the journal draws its numbers with steps over used ones the same way.
    db.exec(QStringLiteral("insert into k_autobuch (ktnr, koartnr, monat, kostendef, journalnr, posnr, herkunft, "
                           "fixkost, varkost) values ('K300', 4711, 202403, 'IST', ?, 2, 'E', 1, 0)"),
            {g + 4});
    EXPECT_EQ(db.value(QStringLiteral("select JNR from BRQ_VAMO_BUCH_NEUE_JOURNALNR")).toLongLong(), g + 5);
    post(db, "posted");
    EXPECT_EQ(journalOf(db, "posted"), g + 6);

    // Every line stays: the imported one untouched, each posting with its own two.
    EXPECT_EQ(db.value(QStringLiteral("select fixkost from k_autobuch where journalnr = ? and posnr = 1"), {g + 1})
                  .toDouble(),
              5);
    EXPECT_EQ(db.value(QStringLiteral("select count(*) from k_autobuch where journalnr in (?, ?)"), {g + 3, g + 6})
                  .toInt(),
              4);
}

} // namespace
