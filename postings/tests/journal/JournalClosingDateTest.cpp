// The store of both journals against the closing date on real connections: a closing that moves the date while a
// store waits is seen by the store, which is refused and writes nothing; and period 13 of a fiscal year closed beyond
// its end (year-end, month close of the next year's first month, fiscal-year change back) takes no posting.
#include "framework/core/Errors.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/TsTable.h"
#include "postings/ident/IdentRules.h"
#include "postings/journal/JournalData.h"
#include "shell/datamodule/SqlRows.h"
#include "../extract/QuantityClient.h"
#include "JournalClient.h"

#include <chrono>
#include <ostream>
#include <thread>

#include <gtest/gtest.h>

using namespace vamo::postings::journal;
using namespace vamo::test;

namespace {

// One journal's table on a client of its own, with the client filled for that journal.
struct JournalCase {
    const char* name;
    bool ident;
    QDate openDate;      // a day of an open month of the client's fiscal year
    QDate monthEnd;      // that month's last day: the closing date once the month is closed
    QDate beyondYearEnd; // the last day of the month after the fiscal year's end
    QDate inYear;        // a day of the fiscal year, for period 13
    int closingMonat;    // the fiscal year's period-13 key
    const char* questionKey; // the journal's own question whether to switch to period 13, as its date cell asks
    const char* refusalKey;  // the journal's own refusal of a closed period
};

const JournalCase kCases[] = {
    {"cost", false, QDate(2024, 5, 15), QDate(2024, 5, 31), QDate(2025, 1, 31), QDate(2024, 12, 15), 202413,
     "KBUCHEN_1109", "KBUCHEN_1111"},
    {"ident", true, QDate(2024, 10, 15), QDate(2024, 10, 31), QDate(2025, 7, 31), QDate(2024, 12, 15), 202513,
     "KIDENTBUCHEN_1049", "KIDENTBUCHEN_1061"},
};

void PrintTo(const JournalCase& c, std::ostream* os) { *os << c.name; }

class JournalClosingDate : public ::testing::TestWithParam<JournalCase> {
protected:
    void SetUp() override
    {
        if (c().ident)
            fillQuantityClient(client);
        else
            fillJournalClient(client);
        ws = std::make_unique<JournalWorkstation>(client.db());
        BasisDefs().SetValue(QStringLiteral("Bedname"), QStringLiteral("MAI"));
        table.SetDatabase(&client.db());
        table.SetLockIdentity(journalAnna);
        data = c().ident ? std::make_unique<JournalData>(table, ws->dm, ws->defs, vamo::postings::ident::identJournalConfig())
                         : std::make_unique<JournalData>(table, ws->dm, ws->defs);
        data->setTab(0);
        data->reopen();
    }
    void TearDown() override
    {
        if (table.State() == dsInsert || table.State() == dsEdit)
            table.Cancel();
    }
    static const JournalCase& c() { return GetParam(); }
    const char* postings() const { return c().ident ? "K_IDENTBUCH" : "K_BUCH"; }
    QString dateField() const { return c().ident ? QStringLiteral("buchdatum") : QStringLiteral("budatum"); }

    // A complete manual row dated `date` on a new insert.
    void appendRow(const QDate& date)
    {
        table.Append();
        table.FieldByName(dateField()).SetAsDateTime(date.startOfDay());
        if (c().ident) {
            table.FieldByName("identnr").SetAsString("I1001");
            table.FieldByName("ktnr").SetAsString("K100");
            table.FieldByName("leistnr").SetAsInteger(1);
            table.FieldByName("empfktnr").SetAsString("TA1");
            table.FieldByName("buchmenge").SetAsFloat(2.5);
        } else {
            table.FieldByName("ktnr").SetAsString("K100");
            table.FieldByName("koartnr").SetAsFloat(4711);
            table.FieldByName("kzsh").SetAsString("S");
            table.FieldByName("betrag").SetAsFloat(33.33);
        }
    }
    int stored() { return client.value(QStringLiteral("select count(*) from %1").arg(QLatin1String(postings()))).toInt(); }
    static bool refused(const QStringList& texts)
    {
        for (const QString& t : texts)
            if (t.contains(QStringLiteral("kann nicht mehr gebucht werden")))
                return true;
        return false;
    }
    static bool asked(const QStringList& texts)
    {
        for (const QString& t : texts)
            if (t.contains(QStringLiteral("Abgeschlossenen Zeitraum")))
                return true;
        return false;
    }
    int basisOnly(const char* column) { return client.value(QStringLiteral("select %1 from K_BASIS").arg(QLatin1String(column))).toInt(); }

    ClientDb client;
    std::unique_ptr<JournalWorkstation> ws;
    TsTable table;
    std::unique_ptr<JournalData> data;
};

// Another program's month close takes the client's row under its lock and moves the closing date to the end of the
// month being posted into; a store begun meanwhile (its question passed, the date was still open) waits for that
// row. The closing commits: the store sees the new date in its own transaction and is refused, nothing is written,
// and the row stays in its edit.
TEST_P(JournalClosingDate, AMonthClosedWhileTheStoreWaitsRefusesTheStore)
{
    JournalMessages messages({mrNo});
    auto closing = client.connect();
    TsTransaction close(*closing, TsTransactionOptions::readCommittedWrite());
    vamo::datamodule::selectRows(close, QStringLiteral("select AKTPER from K_BASIS with lock"));
    vamo::datamodule::execIn(close, QStringLiteral("update k_basis set AbgerechBis = :AbgerechBis"),
                             {{QStringLiteral("AbgerechBis"), c().monthEnd.startOfDay()}});

    appendRow(c().openDate);
    std::string error;
    bool aborted = false;
    std::thread store([&] {
        try {
            table.Post();
        } catch (const EAbort&) {
            aborted = true;
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the store waits for the closing's row
    close.Commit();
    store.join();

    EXPECT_EQ(error, "");
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(refused(messages.texts())) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(table.State(), dsInsert);
    EXPECT_EQ(client.value("select count(*) from LOCKING").toInt(), 0);
    if (!c().ident) {
        EXPECT_EQ(client.value("select AKTBELEGNR from K_BASIS").toString().trimmed(), "41"); // no number taken
    }

    // Stored again, the row meets the closed month at the question, as any row of a closed month does.
    messages.answer({mrNo});
    EXPECT_THROW(table.Post(), EAbort);
    EXPECT_TRUE(asked(messages.texts())) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(stored(), 0);
}

// A row of a closed month: the store asks whether to switch to period 13 with the journal's own text, the one its
// date cell asks with; No stores nothing. With the whole year closed it is refused, again in the journal's own words.
TEST_P(JournalClosingDate, TheStoresQuestionAndRefusalAreTheJournalsOwn)
{
    client.exec(QStringLiteral("update K_BASIS set ABGERECHBIS = ?"), {c().monthEnd.startOfDay()});
    ws->dm.LoadClientSettings();
    JournalMessages messages({mrNo});
    appendRow(c().openDate);
    EXPECT_THROW(table.Post(), EAbort);
    EXPECT_TRUE(asked(messages.texts())) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(messages.keys(), QStringList{QString::fromLatin1(c().questionKey)});
    EXPECT_EQ(stored(), 0);
    table.Cancel();

    client.exec(QStringLiteral("update K_BASIS set ABGERECHBIS = ?"), {c().beyondYearEnd.startOfDay()});
    ws->dm.LoadClientSettings();
    JournalMessages refusal;
    appendRow(c().inYear);
    EXPECT_THROW(table.Post(), EAbort);
    EXPECT_TRUE(refused(refusal.texts())) << refusal.texts().join('\n').toStdString();
    EXPECT_EQ(refusal.keys(), QStringList{QString::fromLatin1(c().refusalKey)});
    EXPECT_EQ(stored(), 0);
    table.Cancel();
}

// Year-end into the next year, the month close of that year's first month, then the fiscal-year change back: the
// closing date lies after the year's end, so its period 13 is closed as well (the month close deleted its rows).
// The client's stored current period stays; this program's is 13, in which nothing can be stored: a row of the
// year is refused without the period-13 question, and so is one while the current period is another.
TEST_P(JournalClosingDate, PeriodThirteenOfAYearClosedBeyondItsEndTakesNoPosting)
{
    client.exec(QStringLiteral("update K_BASIS set ABGERECHBIS = ?, AKTPER = 2"), {c().beyondYearEnd.startOfDay()});
    ws->dm.LoadClientSettings();
    EXPECT_GT(ws->dm.FirstOpenPeriod(), 13); // no period of the year is open
    EXPECT_EQ(basisOnly("AKTPER"), 2);

    JournalMessages messages({mrYes});
    appendRow(c().inYear);
    EXPECT_THROW(table.Post(), EAbort);
    EXPECT_TRUE(refused(messages.texts())) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(stored(), 0);
    table.Cancel();

    ws->defs.SetValue(QStringLiteral("AKTPER"), QStringLiteral("5"));
    const int shown = int(messages.texts().size());
    appendRow(c().inYear);
    EXPECT_THROW(table.Post(), EAbort);
    const QStringList after = messages.texts().mid(shown);
    EXPECT_FALSE(asked(after)) << after.join('\n').toStdString();
    EXPECT_TRUE(refused(after)) << after.join('\n').toStdString();
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(basisOnly("AKTPER"), 2);
    table.Cancel();
}

// Period 13 of the year closed by another program after this one switched to it: the store of a period-13 row is
// refused; with the closing date at the year's last day period 13 is still open and takes it.
TEST_P(JournalClosingDate, APeriodThirteenRowIsStoredOnlyWhilePeriodThirteenIsOpen)
{
    JournalMessages messages;
    data->setCurrentPeriod(13);
    client.connect()->ExecuteImmediate(
        QStringLiteral("update K_BASIS set ABGERECHBIS = '%1'").arg(c().beyondYearEnd.toString("dd.MM.yyyy")));
    appendRow(c().inYear);
    EXPECT_EQ(table.FieldByName("monat").AsInteger(), c().closingMonat);
    EXPECT_THROW(table.Post(), EAbort);
    EXPECT_TRUE(refused(messages.texts())) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(stored(), 0);
    table.Cancel();

    const QDate yearEnd = c().beyondYearEnd.addDays(1).addMonths(-1).addDays(-1);
    client.connect()->ExecuteImmediate(
        QStringLiteral("update K_BASIS set ABGERECHBIS = '%1'").arg(yearEnd.toString("dd.MM.yyyy")));
    appendRow(c().inYear);
    table.Post();
    EXPECT_EQ(client.value(QStringLiteral("select MONAT from %1").arg(QLatin1String(postings()))).toInt(), c().closingMonat);
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalClosingDate, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<JournalCase>& info) { return std::string(info.param.name); });

} // namespace
