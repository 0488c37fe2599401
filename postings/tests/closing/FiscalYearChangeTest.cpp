// "Jahreswechsel" from the shipped menu on the closing client (07.2024 - 06.2025, closed up to 31.12.2024): the
// year table with its remarks and highlighted rows, the change into a closed year with its notice and back, the
// sole-operator refusal and a new fiscal year; the change and the new year killed before their commit.
#include "tests/LiveLockRows.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "postings/closing/FiscalYearChange.h"
#include "postings/closing/TKGeschaeftsjahreswechsel.h"
#include "ClosingFormFixture.h"
#include "LateLogon.h"
#include "tests/TestApplication.h"

#include <optional>
#include "ClosingKill.h"

#include <QAbstractButton>
#include <QPushButton>

using namespace vamo::postings::closing;

namespace {

class FiscalYearChange : public vamo::test::ClosingFormFixture {
protected:
    // The settings are loaded again after the insert, because the fixture's SetUp loaded them
    // before this posting existed.
    void SetUp() override
    {
        ClosingFormFixture::SetUp();
        // A posting of the fiscal year before: the year table holds 2023 and 2024.
        addPriorYearPosting(client);
        dm.LoadClientSettings();
    }
    static void addPriorYearPosting(vamo::test::ClientDb& c)
    {
        // Month 202310 lies in the fiscal year 01.07.2023 to 30.06.2024, which puts 2023 into the
        // year table. The kill test repeats the same insert on its own client.
        c.exec(QStringLiteral("insert into K_BUCH (JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, GKTNR, BETRAG, "
                              "KZSH, BTRFIXVAR, BUTEXT) values (90, 'M', ?, 202310, 'K100', 4711, 'K200', 1, 'S', 'F', "
                              "'Vorjahr')"),
               {QDateTime(QDate(2023, 10, 10), QTime(0, 0))});
    }
    // The rows of the year table as the form shows them: "jahr|zeitraum|bemerkung|highlighted".
    static QStringList rows(TKGeschaeftsjahreswechsel& f)
    {
        QStringList out;
        TMemTable& t = *f.TA_Jahre;
        // The record number is saved and restored so that reading the rows leaves the form's
        // cursor where it was. The row index counts records in table order from 0 and is passed to
        // RowHighlighted.
        const int current = t.RecNo();
        t.First();
        int row = 0;
        while (!t.Eof()) {
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(t.FieldByName(QStringLiteral("jahr")).AsString(),
                            t.FieldByName(QStringLiteral("zeitraum")).AsString(),
                            t.FieldByName(QStringLiteral("bemerkung")).AsString())
                       .arg(f.RowHighlighted(row++) ? 1 : 0);
            t.Next();
        }
        t.SetRecNo(current);
        return out;
    }

    // Opens the form from the menu, runs `drive` on it.
    void open(const std::function<void(TKGeschaeftsjahreswechsel&)>& drive)
    {
        // The form is found by its menu caption and its class; drive runs while the form is open.
        // The cast relies on the chosen form being a TKGeschaeftsjahreswechsel.
        ASSERT_TRUE(menu->choose(QStringLiteral("Jahreswechsel"), QStringLiteral("TKGeschaeftsjahreswechsel"),
                                 [&](vamo::forms::TsForm& f) { drive(static_cast<TKGeschaeftsjahreswechsel&>(f)); }));
        ASSERT_TRUE(menu->opened);
    }

    // Clicks the grid row of the year.
    static void chooseYear(TKGeschaeftsjahreswechsel& f, int year)
    {
        TMemTable& t = *f.TA_Jahre;
        t.First();
        int row = 0;
        // Counts the records before the year's own record to get its grid row. The cursor is then
        // reset to the first record, so the check after the click sees the record the click moved
        // to, not the one the search left.
        while (!t.Eof() && t.FieldByName(QStringLiteral("jahr")).AsInteger() != year) {
            t.Next();
            ++row;
        }
        t.First();
        const QRect rect = f.GR_Jahr->visualRect(f.GR_Jahr->model()->index(row, 1));
        QTest::mouseClick(f.GR_Jahr->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        ASSERT_EQ(t.FieldByName(QStringLiteral("jahr")).AsInteger(), year);
    }
};

TEST_F(FiscalYearChange, ShowsTheYearsAndChangesIntoAClosedYearAndBack)
{
    bool closedAfterOk = false;
    open([&](TKGeschaeftsjahreswechsel& f) {
        // Closed up to 31.12.2024, a date inside 2024, the current year's row is highlighted as
        // well. In AnOpenYearChangesWithoutNotice the closing date 30.06.2024 ends with 2023, and
        // the 2024 row is not highlighted.
        EXPECT_LINES(rows(f), (QStringList{"2023|01.07.2023 - 30.06.2024| abgeschlossen |1",
                                        "2024|01.07.2024 - 30.06.2025| aktuelles Geschäftsjahr |1"}));
        // The cursor stands on the current year.
        EXPECT_EQ(f.TA_Jahre->FieldByName(QStringLiteral("jahr")).AsInteger(), 2024);
        chooseYear(f, 2023);
        click(f.BT_OK);
        // Read inside drive, while the form object still exists: OK with a Yes answer closes the
        // form.
        closedAfterOk = !f.isVisible();
    });
    EXPECT_TRUE(closedAfterOk);
    // The notice 117 comes because 2023 lies wholly before the closing date.
    EXPECT_LINES(messages, (QStringList{"KJAHRESWECHSEL_117|Achtung Sie wechseln in ein abgeschlossenes Wirtschaftsjahr!"}));
    EXPECT_EQ(text("select W1 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("01.07.2023"));
    EXPECT_EQ(text("select W2 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("30.06.2024"));
    // The change reaches the shared settings and the data module as well as the KO1 row of BRQDEF.
    EXPECT_EQ(BasisDefs().GetDate(QStringLiteral("VonGJahr")), QDate(2023, 7, 1));
    EXPECT_EQ(dm.FiscalYearStartMonat(), 202307);
    // The closing date and the current period stay.
    EXPECT_EQ(value("select ABGERECHBIS from K_BASIS").toDateTime().date(), QDate(2024, 12, 31));
    EXPECT_EQ(value("select AKTPER from K_BASIS").toInt(), 7);
    // The main window's caption follows.
    EXPECT_TRUE(menu->window().windowTitle().contains(QStringLiteral("2023")))
        << menu->window().windowTitle().toStdString();

    messages.clear();
    // Opened again, the form stands on 2023, and the remark for the current year has moved to its
    // row. Choosing 2024 restores W1 and W2, while the closing date and period stay as before.
    open([&](TKGeschaeftsjahreswechsel& f) {
        EXPECT_EQ(f.TA_Jahre->FieldByName(QStringLiteral("jahr")).AsInteger(), 2023);
        EXPECT_LINES(rows(f)[0], QStringLiteral("2023|01.07.2023 - 30.06.2024| aktuelles Geschäftsjahr |1"));
        chooseYear(f, 2024);
        click(f.BT_OK);
    });
    EXPECT_EQ(text("select W1 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("01.07.2024"));
    EXPECT_EQ(text("select W2 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("30.06.2025"));
    EXPECT_EQ(value("select ABGERECHBIS from K_BASIS").toDateTime().date(), QDate(2024, 12, 31));
    EXPECT_EQ(value("select AKTPER from K_BASIS").toInt(), 7);
}

TEST_F(FiscalYearChange, AnOpenYearChangesWithoutNotice)
{
    // With the closing date 30.06.2024, the year 2024 is open, so changing into a following year
    // brings no 117 notice.
    client.exec(QStringLiteral("update K_BASIS set ABGERECHBIS = ?"), {QDateTime(QDate(2024, 6, 30), QTime(0, 0))});
    dm.LoadClientSettings();
    open([&](TKGeschaeftsjahreswechsel& f) {
        EXPECT_LINES(rows(f), (QStringList{"2023|01.07.2023 - 30.06.2024| abgeschlossen |1",
                                        "2024|01.07.2024 - 30.06.2025| aktuelles Geschäftsjahr |0"}));
        click(f.SB_NeuesWJ);
        // SB_NeuesWJ adds a "Folgejahr" row as the third row. value(2) yields an empty string if
        // that row is missing, so the comparison fails rather than crashing.
        EXPECT_LINES(rows(f).value(2), QStringLiteral("2025|01.07.2025 - 30.06.2026| Folgejahr |0"));
        chooseYear(f, 2025);
        click(f.BT_OK);
    });
    // The question 137 is answered with Yes by the fixture's seam. Only then is the new year
    // written, giving three rows in K_JAHRE.
    EXPECT_LINES(messages, (QStringList{"KJAHRESWECHSEL_137|Wollen Sie ein neues Wirtschaftsjahr 2025 anlegen?"}));
    EXPECT_EQ(text("select W1 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("01.07.2025"));
    EXPECT_EQ(value("select count(*) from K_JAHRE").toInt(), 3);
}

TEST_F(FiscalYearChange, AYearClosedSinceTheLogonIsNoticed)
{
    client.exec(QStringLiteral("update K_BASIS set ABGERECHBIS = ?"), {QDateTime(QDate(2024, 6, 30), QTime(0, 0))});
    dm.LoadClientSettings();
    open([&](TKGeschaeftsjahreswechsel& f) {
        click(f.SB_NeuesWJ);
        EXPECT_LINES(rows(f).value(2), QStringLiteral("2025|01.07.2025 - 30.06.2026| Folgejahr |0"));
        // Another program closes up to July 2025 on its own connection.
        const auto other = client.connect();
        TsTransaction tr(*other);
        TsStatement st(*other, QStringLiteral("update K_BASIS set ABGERECHBIS = :d"));
        st.SetParam(QStringLiteral("d"), QDateTime(QDate(2025, 7, 31), QTime(0, 0)));
        st.Execute(tr);
        tr.Commit();
        chooseYear(f, 2025);
        click(f.BT_OK);
    });
    EXPECT_LINES(messages, (QStringList{"KJAHRESWECHSEL_137|Wollen Sie ein neues Wirtschaftsjahr 2025 anlegen?",
                                        "KJAHRESWECHSEL_117|Achtung Sie wechseln in ein abgeschlossenes Wirtschaftsjahr!"}));
    EXPECT_EQ(text("select W1 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("01.07.2025"));
    EXPECT_EQ(BasisDefs().GetDate(QStringLiteral("AbgerechBis")), QDate(2025, 7, 31));
}

TEST_F(FiscalYearChange, OtherSessionsRefuseTheChange)
{
    // A live session of another operator on this client makes this program no longer the sole
    // operator. The change is then refused with 127, the form stays open, and W1 keeps its value.
    vamo::test::LiveLockRows others(client.path(), vamo::test::embeddedParams());
    others.session(QStringLiteral("S3-FIBU"), QStringLiteral("HUBER"), QStringLiteral("PC3"),
                   QDateTime(QDate(2025, 2, 3), QTime(8, 0)));
    bool stillOpen = false;
    open([&](TKGeschaeftsjahreswechsel& f) {
        chooseYear(f, 2023);
        click(f.BT_OK);
        stillOpen = f.isVisible();
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("KJAHRESWECHSEL_127|Der Jahreswechsel kann nur durchgeführt "
                                                      "werden, wenn Sie der einzige\r\nangemeldete Bediener in der ")))
        << messages[0].toStdString();
    EXPECT_EQ(text("select W1 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("01.07.2024"));
}

TEST_F(FiscalYearChange, AnEmptyYearTableCreatesNothing)
{
    // Without postings and without the KO1 row, the year table is empty. The new-year button and
    // OK then produce no question and no K_JAHRE row.
    client.exec(QStringLiteral("delete from K_BUCH"));
    client.exec(QStringLiteral("delete from BRQDEF where SATZART = 'KO1'"));
    dm.LoadClientSettings();
    open([&](TKGeschaeftsjahreswechsel& f) {
        EXPECT_TRUE(f.TA_Jahre->IsEmpty());
        click(f.SB_NeuesWJ);
        click(f.BT_OK);
    });
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(value("select count(*) from K_JAHRE").toInt(), 0);
}

// --- Killed before the commit

// The child: the change into 2023, or the new year, on the database it is given, stopped before the commit.
void runChildOperation(const QString& operation)
{
    TsDatabase db;
    db.Open(vamo::test::killDatabase(), vamo::test::embeddedParams());
    // The operation is given this as its stop hook for the point before its commit. sayFinished is
    // reached only when the operation has returned.
    const auto stop = [] { vamo::test::stopHere(QStringLiteral("before commit")); };
    if (operation == QStringLiteral("change"))
        switchFiscalYear(db, QDate(2023, 7, 1), QDate(2024, 6, 30), stop);
    else
        createNextFiscalYear(db, highestTableYear(db), QDate(2024, 7, 1), QDate(2025, 6, 30), stop);
    vamo::test::sayFinished();
}

TEST(FiscalYearChangeKill, ChangeChild)
{
    // Without a kill database, the child test is skipped, so an ordinary test run does not execute
    // it.
    if (vamo::test::killDatabase().isEmpty())
        GTEST_SKIP() << "runs only as the child of a kill test";
    runChildOperation(QStringLiteral("change"));
}

TEST(FiscalYearChangeKill, NewYearChild)
{
    if (vamo::test::killDatabase().isEmpty())
        GTEST_SKIP() << "runs only as the child of a kill test";
    runChildOperation(QStringLiteral("new year"));
}

TEST(FiscalYearChangeKill, KilledBeforeTheCommitChangesNothing)
{
    vamo::test::ClientDb client;
    vamo::test::fillClosingClient(client);
    client.exec(QStringLiteral("insert into K_BUCH (JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, GKTNR, BETRAG, "
                               "KZSH, BTRFIXVAR, BUTEXT) values (90, 'M', ?, 202310, 'K100', 4711, 'K200', 1, 'S', 'F', "
                               "'Vorjahr')"),
                {QDateTime(QDate(2023, 10, 10), QTime(0, 0))});
    const QStringList before = vamo::test::dumpTables(client.db());
    // Each child, stopped before its commit and killed there, must leave every table exactly as
    // dumped before.
    for (const char* child : {"FiscalYearChangeKill.ChangeChild", "FiscalYearChangeKill.NewYearChild"}) {
        SCOPED_TRACE(child);
        const auto killed = vamo::test::runChild(client.db(), client.path(), QString::fromLatin1(child),
                                                 QStringLiteral("before commit"));
        EXPECT_TRUE(killed.stopped) << killed.output.toStdString();
        EXPECT_EQ(vamo::test::dumpTables(client.db()), before);
    }
    // Run to their end, they change the client.
    const auto done = vamo::test::runChild(client.db(), client.path(), QStringLiteral("FiscalYearChangeKill.ChangeChild"),
                                           QStringLiteral("none"));
    EXPECT_TRUE(done.finished) << done.output.toStdString();
    const QStringList changed = vamo::test::dumpTables(client.db());
    EXPECT_NE(changed, before);
    const auto added = vamo::test::runChild(client.db(), client.path(),
                                            QStringLiteral("FiscalYearChangeKill.NewYearChild"), QStringLiteral("none"));
    EXPECT_TRUE(added.finished) << added.output.toStdString();
    EXPECT_NE(vamo::test::dumpTables(client.db()), changed);
}

// The change keeps others out from its check to its commit, its question's time included: a logon meanwhile is
// refused; a program whose logon row got past the gate makes the change stay undone, and says so.
TEST_F(FiscalYearChange, NobodyLogsOnWhileTheChangeRuns)
{
    // The computer name is set so that the gate row names PC1 for this program.
    BasisDefs().SetValue(QStringLiteral("RechnerName"), QStringLiteral("PC1"));
    vamo::test::LateProgram huber(client);
    // Both rounds use the same client. The first leaves W1 at 01.07.2024 and logs huber off, so
    // the second round can change into 2023.
    for (const bool slipsIn : {true, false}) {
        SCOPED_TRACE(slipsIn ? "past the gate" : "at the logon");
        messages.clear();
        bool loggedOn = false;
        // The change that stays undone is told as the failed action it is.
        std::optional<vamo::test::ExpectedActionErrors> expected;
        // The expected action error is set up only for the round where huber gets past the gate,
        // before the form is opened, so it captures the error raised during the change.
        if (slipsIn)
            expected.emplace();
        open([&](TKGeschaeftsjahreswechsel& f) {
            // BeforeCommit runs inside the change, after its check and before its commit, while
            // the gate is held. slipIn writes a logon row past the gate; logOn tries to log on
            // through the gate.
            f.BeforeCommit = [&] { loggedOn = slipsIn ? (huber.slipIn(), true) : huber.logOn(); };
            chooseYear(f, 2023);
            click(f.BT_OK);
        });
        // A logon row found before the commit undoes the change: the error names the program and
        // its computer, W1 keeps 01.07.2024, and huber is logged off for the next round.
        if (slipsIn) {
            ASSERT_EQ(expected->texts().size(), 1);
            EXPECT_TRUE(expected->texts()[0].contains(QStringLiteral("HUBER_VAMO an Rechner PC3")) &&
                        expected->texts()[0].contains(QStringLiteral("Der Jahreswechsel wurde nicht durchgeführt.")))
                << expected->texts()[0].toStdString();
            EXPECT_EQ(text("select W1 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("01.07.2024"));
            huber.logOff();
        } else {
            // The refused logon is shown its message through the same seam, naming the running
            // Jahreswechsel, and the change goes through into 2023.
            EXPECT_FALSE(loggedOn);
            EXPECT_TRUE(messages.join(u'\n').contains(QStringLiteral("Jahreswechsel läuft seit")))
                << messages.join(u'\n').toStdString();
            EXPECT_EQ(text("select W1 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("01.07.2023"));
        }
        // After either outcome, the gate row of the change is gone from LOCKING.
        EXPECT_EQ(value("select count(*) from LOCKING where DATEI = '$ABSCHLUSS$'").toInt(), 0);
    }
}

} // namespace
