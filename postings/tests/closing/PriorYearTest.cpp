// "Vorjahres Datenübernahme" from the shipped menu on the closing client (07.2024 - 06.2025): the first year of the
// year table refused, a take-over run twice giving what one run gives and leaving lines without a counterpart
// alone; and the run killed in its copy and before its commit.
#include "postings/closing/TKJahresabschluss.h"
#include "postings/closing/YearEndRun.h"
#include "ClosingFormFixture.h"
#include "LateLogon.h"
#include "ClosingKill.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace vamo::postings::closing;

namespace {

const QDateTime kPriorYearNow(QDate(2025, 2, 3), QTime(10, 11, 12));

void autobuch(vamo::test::ClientDb& client, const char* ktnr, const char* kind, int monat, double fix)
{
    client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, HERKUNFT, "
                               "FIXKOST, VARKOST) values (?, 4711, ?, ?, 0, 0, 'M', ?, 0)"),
                {QString::fromLatin1(ktnr), monat, QString::fromLatin1(kind), fix});
}

// Plan lines and quantities of the year before, a plan line of the current year with a counterpart there and one
// without.
void fillPriorYear(vamo::test::ClientDb& client)
{
    autobuch(client, "K100", "PLAN", 202310, 20);
    autobuch(client, "K100", "APLAN", 202311, 40);
    autobuch(client, "K100", "PLAN", 202410, 5);
    autobuch(client, "K300", "PLAN", 202410, 77);
    client.exec(QStringLiteral("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, "
                               "ISTMENGE) values ('L', 'K100', 1, 'K200', 202312, 0, 5, 8)"));
}

class PriorYearForm : public vamo::test::ClosingFormFixture {
protected:
    void SetUp() override
    {
        ClosingFormFixture::SetUp();
        if (const QString missing = vamo::test::missingServerFunctions(client); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        fillPriorYear(client);
        dm.LoadClientSettings();
    }
    void open(const std::function<void(TKVorjahresUebernahme&)>& drive)
    {
        ASSERT_TRUE(menu->choose(QStringLiteral("Vorjahres Datenübernahme"), QStringLiteral("TKVorjahresUebernahme"),
                                 [&](vamo::forms::TsForm& f) {
                                     auto& form = static_cast<TKVorjahresUebernahme&>(f);
                                     form.Now = [] { return kPriorYearNow; };
                                     drive(form);
                                 }));
        ASSERT_TRUE(menu->opened);
    }
    QStringList carried()
    {
        QStringList out;
        for (const QVariantList& r : client.rows(QStringLiteral(
                 "select KTNR, KOSTENDEF, MONAT, FIXKOST, JOURNALNR from K_AUTOBUCH where KOSTENDEF <> 'IST' "
                 "order by KTNR, KOSTENDEF, MONAT")))
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(r[0].toString().trimmed(), r[1].toString().trimmed())
                       .arg(r[2].toInt())
                       .arg(r[3].toDouble())
                       .arg(r[4].toInt());
        for (const QVariantList& r : client.rows(QStringLiteral(
                 "select KTNR, MONAT, PLANMENGE, ISTMENGE from K_MENGEN where SATZART = 'L' order by MONAT")))
            out << QStringLiteral("%1 %2 %3 %4").arg(r[0].toString().trimmed()).arg(r[1].toInt()).arg(r[2].toDouble())
                       .arg(r[3].toDouble());
        return out;
    }
};

TEST_F(PriorYearForm, TwiceGivesWhatOnceGives)
{
    QStringList protocol;
    open([&](TKVorjahresUebernahme& f) {
        EXPECT_LINES(f.windowTitle(), QStringLiteral("Vorjahres Datenübernahme: 2025"));
        EXPECT_LINES(f.LA_1->text(), QStringLiteral("01.07.2023 - 30.06.2024"));
        EXPECT_LINES(f.LA_3->text(), QStringLiteral("01.07.2024 - 30.06.2025"));
        EXPECT_TRUE(f.BT_Start->isEnabled());
        click(f.BT_Start);
        protocol = f.ProtocolLines();
    });
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_LINES(protocol.mid(0, 7),
              (QStringList{"Vorjahres Datenübernahme Kostenrechnung vom 03.02.2025 10:11:12", "",
                           "Aktuelles Wirtschaftsjahr 01.07.2024 - 30.06.2025",
                           "Übernahme aus Wirtschaftsjahr      01.07.2023 - 30.06.2024", "",
                           "START: 03.02.2025 10:11:12 - BEDIENER: ADMIN", ""}));
    EXPECT_EQ(protocol.last(), QStringLiteral("Vorjahres Datenübernahme erfolgreich."));
    const QStringList once = carried();
    // The previous year's lines land in the current year; the line without a counterpart stays as it was.
    EXPECT_LINES(once, (QStringList{"K100 APLAN 202311 40 0", "K100 APLAN 202411 40 0", "K100 PLAN 202310 20 0",
                                 "K100 PLAN 202410 20 0", "K300 PLAN 202410 77 0", "K100 202312 5 8",
                                 "K100 202412 5 0"}));
    ASSERT_EQ(menu->archived.size(), 1u);
    EXPECT_EQ(menu->archived[0].subject, QStringLiteral("Vorjahres Datenübernahme 2025"));
    EXPECT_TRUE(menu->archived[0].reference.startsWith(QStringLiteral("DATENVORTRAG|2025|03.02.2025 10:11:12|")));

    open([&](TKVorjahresUebernahme& f) { click(f.BT_Start); });
    EXPECT_LINES(carried(), once);
    // No date moved.
    EXPECT_EQ(text("select W1 || '|' || W2 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("01.07.2024|30.06.2025"));
}

TEST_F(PriorYearForm, TheFirstYearHasNothingToTakeOver)
{
    client.exec(QStringLiteral("delete from K_AUTOBUCH where MONAT < 202407"));
    client.exec(QStringLiteral("delete from K_BUCH where MONAT = 202413"));
    const QStringList before = carried();
    bool startEnabled = true, rangeShown = true;
    open([&](TKVorjahresUebernahme& f) {
        startEnabled = f.BT_Start->isEnabled();
        rangeShown = f.LA_1->isVisible();
        click(f.BT_Start);
    });
    EXPECT_FALSE(startEnabled);
    EXPECT_FALSE(rangeShown);
    EXPECT_LINES(messages, (QStringList{"KVORJAHRUEBERN_93|Die vorjahres Datenübernahme kann nur durchgeführt werden,"
                                     "\r\nwenn bereits Vorjahresdaten vorhanden sind!"}));
    EXPECT_LINES(carried(), before);
    EXPECT_TRUE(menu->archived.empty());
}

// --- Killed in its copy and before its commit

constexpr int kPriorYearAccounts = 300;

TEST(PriorYearKill, Child)
{
    if (vamo::test::killDatabase().isEmpty())
        GTEST_SKIP() << "runs only as the child of a kill test";
    TsDatabase db;
    db.Open(vamo::test::killDatabase(), vamo::test::embeddedParams());
    TBasisDefs defs;
    defs.Database = &db;
    vamo::datamodule::TDM_Vamo dm{defs, &db};
    dm.LoadClientSettings();
    ClosingYearRun r(dm);
    r.Hook = [](const QString& point) { vamo::test::stopHere(point); };
    if (r.PriorYear({0, 0, 0, 0}, true) == RunOutcome::Done)
        vamo::test::sayFinished();
}

TEST(PriorYearKill, KilledInTheCopyOrBeforeTheCommitLeavesTheClientAsBefore)
{
    vamo::test::ClientDb client;
    if (const QString missing = vamo::test::missingServerFunctions(client); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    vamo::test::fillClosingClient(client);
    fillPriorYear(client);
    client.exec(QStringLiteral("execute block as declare i integer = 0; declare j integer; begin while (i < %1) do begin j = 1000 + i; "
                               "insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, HERKUNFT, "
                               "FIXKOST, VARKOST) values ('K' || :j, 4711, 202309, 'PLAN', 0, 0, 'M', 10, 0); "
                               "i = i + 1; end end")
                    .arg(kPriorYearAccounts));
    const QStringList before = vamo::test::dumpTables(client.db());
    for (const char* point : {"copy 100", "before commit"}) {
        SCOPED_TRACE(point);
        const auto killed = vamo::test::runChild(client.db(), client.path(), QStringLiteral("PriorYearKill.Child"),
                                                 QString::fromLatin1(point));
        EXPECT_TRUE(killed.stopped) << killed.output.toStdString();
        EXPECT_EQ(vamo::test::dumpTables(client.db()), before);
    }
    const auto done =
        vamo::test::runChild(client.db(), client.path(), QStringLiteral("PriorYearKill.Child"), QStringLiteral("none"));
    EXPECT_TRUE(done.finished) << done.output.toStdString();
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_AUTOBUCH where MONAT = 202409")).toInt(), kPriorYearAccounts);
}

// The take-over keeps others out from its check to its commit: a logon in the middle is refused; a program whose
// logon row got past the gate makes the run take everything back.
TEST_F(PriorYearForm, NobodyLogsOnWhileTheTakeOverRuns)
{
    BasisDefs().SetValue(QStringLiteral("RechnerName"), QStringLiteral("PC1"));
    vamo::test::LateProgram huber(client);
    const QStringList before = carried();
    for (const bool slipsIn : {true, false}) {
        SCOPED_TRACE(slipsIn ? "past the gate" : "at the logon");
        messages.clear();
        bool loggedOn = false;
        QStringList protocol;
        open([&](TKVorjahresUebernahme& f) {
            f.Hook = [&](const QString& point) {
                if (point == QStringLiteral("before commit"))
                    loggedOn = slipsIn ? (huber.slipIn(), true) : huber.logOn();
            };
            click(f.BT_Start);
            protocol = f.ProtocolLines();
        });
        if (slipsIn) {
            EXPECT_EQ(protocol.last(), QStringLiteral("Vorjahres Datenübernahme fehlgeschlagen, nichts geändert."))
                << protocol.join(u'\n').toStdString();
            EXPECT_EQ(carried(), before);
            huber.logOff();
        } else {
            EXPECT_FALSE(loggedOn);
            EXPECT_TRUE(messages.join(u'\n').contains(QStringLiteral("Vorjahres Datenübernahme 2025 läuft seit")))
                << messages.join(u'\n').toStdString();
            EXPECT_EQ(protocol.last(), QStringLiteral("Vorjahres Datenübernahme erfolgreich."));
        }
        EXPECT_EQ(client.value(QStringLiteral("select count(*) from LOCKING where DATEI = '$ABSCHLUSS$'")).toInt(), 0);
    }
}

} // namespace
