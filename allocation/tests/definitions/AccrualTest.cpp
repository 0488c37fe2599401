// The accrual definitions as the assignment row editor opens them ("ShowAccrualEditor" with the row's verrechnr,
// ktnr and koartnr), driven by key and mouse events: the page by the accrual kind, the embedded plan views, insert,
// the number returned at the close, the delete guard of the database and, end to end, a plan typed on the accrual
// page that the IST run books against the actual costs.
#include "DefinitionsClient.h"
#include "tests/TestApplication.h"

#include "allocation/definitions/TFAbgrenzung.h"
#include "allocation/ilv/IlvDbServices.h"
#include "allocation/ilv/IlvRun.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/Helpers.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/grid/TsPanel.h"
#include "framework/table/TsTable.h"
#include "postings/plan/TKPeriodenPlanung.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStatusBar>
#include <QTest>

namespace vamo::allocation::test {

namespace {

using postings::plan::TKPeriodenPlanung;

// This is the start text the row editor sends for the row of definition 1 on K100 and cost type
// 4900: key=value lines separated by CRLF.
const QString kRowStart = QStringLiteral("verrechnr=1\r\nktnr=K100\r\nkoartnr=4900");

class Accrual : public DefinitionsClient {
protected:
    void SetUp() override
    {
        DefinitionsClient::SetUp();
        // Holiday costs are planned as fixed costs.
        client.exec(QStringLiteral("update koart set kzkostauft = '3' where koartnr = 4900"));
        // This brqdef row for K_VERRECH and kind 'A' exists before any form opens. The insert
        // test's next number 2 is taken with this row in place.
        client.exec(QStringLiteral("insert into brqdef (satzart, ind1, ind2, ind3, f1, f2, w1, w2, w3, w4) values "
                                   "('TI', 'K_VERRECH', 'A', '', 'Abgrenzung', 'VERRECHNR', '1', '9999', '1', '1')"));
        // The row editor sends the word; here it opens the form as the dispatcher does.
        handlers.insert(QStringLiteral("ShowAccrualEditor"),
                        [](const QString& start) { return ShowAccrualEditor(nullptr, start); });
    }

    // monat is year and month, so 202502 is fiscal period 2 of the 2025 year. The KindOne test
    // traces 75 at 202502 back as period 2. A second call for the same month replaces the amount:
    // 40, then 55, reads back as 55.
    void plan(const char* ktnr, double koartnr, int monat, double fix)
    {
        client.exec(QStringLiteral("execute procedure brq_vamo_insert_plan(?, ?, ?, ?, 0, 'PLAN')"),
                    {QString::fromLatin1(ktnr), koartnr, monat, fix});
    }

    // Opens the editor through the command word and runs `drive` once it shows its definition.
    QString open(const std::function<void(TFAbgrenzung&)>& drive, const QString& start = kRowStart)
    {
        // seen turns true only once the condition was met and drive ran. The returned text is
        // whatever the command returns at close.
        bool seen = false;
        const QString result = driveModal<TFAbgrenzung>(
            [&] { return BasisDefs().ExecuteCommand(nullptr, nullptr, nullptr, 0, QStringLiteral("ShowAccrualEditor"), 1, start); },
            [](TFAbgrenzung& f) { return f.TA_Verrech->Active() && (f.PlanView() || f.AccrualView()); },
            [&](TFAbgrenzung& f) {
                // Pending events are processed first, so the views built on display exist before
                // drive inspects them.
                QApplication::processEvents();
                drive(f);
            },
            &seen);
        EXPECT_TRUE(seen);
        return result;
    }

    // Typing the kind digit into the kind edit switches the page. The processed events let the
    // switch and any view building finish before the checks.
    static void chooseKind(TFAbgrenzung& f, char kind)
    {
        QTest::keyClick(f.ED_Abgrenzungsart, kind);
        QApplication::processEvents();
    }

    static void clickBar(TFAbgrenzung& f, const char* word)
    {
        auto* button = qobject_cast<QAbstractButton*>(f.pNavBar1->Button(QLatin1String(word)));
        // An ASSERT inside this void helper leaves only the helper. The failure still marks the
        // test.
        ASSERT_NE(button, nullptr) << word;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    // Fixed amount of a fiscal period in a plan view.
    static double periodFix(TKPeriodenPlanung& view, int period)
    {
        // -1 stands for a missing period row, so any amount comparison against it fails instead of
        // reading the current row.
        if (!view.TA_PLAN->Locate(QStringLiteral("perioden"), period))
            return -1;
        return view.TA_PLAN->FieldByName(QStringLiteral("fixkost")).AsFloat();
    }

    QString messages() const { return shown.join(u'\n'); }
};

TEST_F(Accrual, KindOneShowsThePlanCostsOfTheRowsAccount)
{
    // Setting kzverteil to '1' selects the first kind. The form shows the plan costs of the row's
    // own account and builds no accrual view.
    client.exec(QStringLiteral("update k_verrech set kzverteil = '1' where kzverrech = 'A' and verrechnr = 1"));
    plan("K100", 4900, 202502, 75);
    open([&](TFAbgrenzung& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Abgrenzung"));
        EXPECT_EQ(f.ED_Verrechnr->Text().trimmed(), QStringLiteral("1"));
        EXPECT_FALSE(f.AccrualPageShown());
        ASSERT_NE(f.PlanView(), nullptr);
        EXPECT_EQ(f.AccrualView(), nullptr);
        TKPeriodenPlanung& view = *f.PlanView();
        EXPECT_EQ(sTextValue(view.StartValue, QStringLiteral("ktnr")), QStringLiteral("K100"));
        EXPECT_EQ(sTextValue(view.StartValue, QStringLiteral("koartnr")), QStringLiteral("4900"));
        // 75 was planned at 202502 and appears as period 2.
        EXPECT_DOUBLE_EQ(periodFix(view, 2), 75);
        // A read-only view: no navigator, no calculation, no status bar, disabled.
        EXPECT_TRUE(view.NV_Verteil->isHidden());
        EXPECT_TRUE(view.PAN_Berechnung->isHidden());
        EXPECT_TRUE(view.StatusBar->isHidden());
        EXPECT_FALSE(view.isEnabled());
        EXPECT_FALSE(view.PAN_Kopf->isHidden());
    });
    EXPECT_FALSE(messages().contains(QStringLiteral("Anzeigefehler"))) << messages().toStdString();
}

TEST_F(Accrual, SwitchingTheKindMakesTheAccrualViewOnceAndReloadsAfterwards)
{
    client.exec(QStringLiteral("update k_verrech set kzverteil = '1' where kzverrech = 'A' and verrechnr = 1"));
    // The accrual's own plan lives on account A1 with cost type 0, not on the row's K100.
    plan("A1", 0, 202503, 40);
    open([&](TFAbgrenzung& f) {
        ASSERT_NE(f.PlanView(), nullptr);
        chooseKind(f, '2');
        EXPECT_TRUE(f.AccrualPageShown());
        TKPeriodenPlanung* accrual = f.AccrualView();
        ASSERT_NE(accrual, nullptr);
        EXPECT_EQ(sTextValue(accrual->StartValue, QStringLiteral("ktnr")), QStringLiteral("A1"));
        // ktnr carries the accrual account A1, and hilfktnr carries the row's account K100.
        EXPECT_EQ(sTextValue(accrual->StartValue, QStringLiteral("hilfktnr")), QStringLiteral("K100"));
        EXPECT_TRUE(accrual->PAN_Kopf->isHidden());
        EXPECT_TRUE(accrual->PAN_Plan->isHidden());
        EXPECT_DOUBLE_EQ(periodFix(*accrual, 3), 40);

        chooseKind(f, '1');
        EXPECT_FALSE(f.AccrualPageShown());
        // The planned amount changes while the accrual page is hidden. Only a reload on the next
        // display can show 55.
        plan("A1", 0, 202503, 55); // changed meanwhile: the next display reloads
        chooseKind(f, '2');
        EXPECT_TRUE(f.AccrualPageShown());
        // The same pointer and exactly two plan views show that the accrual view was built once
        // and reused. Only its data was reloaded.
        EXPECT_EQ(f.AccrualView(), accrual);
        EXPECT_DOUBLE_EQ(periodFix(*accrual, 3), 55);
        EXPECT_EQ(f.findChildren<TKPeriodenPlanung*>().size(), 2);
        // Cancel drops the changed kind before the form closes.
        f.TA_Verrech->Cancel();
    });
    EXPECT_TRUE(shown.isEmpty()) << messages().toStdString();
}

TEST_F(Accrual, InsertLocatesTheNewNumberAndCloseWithYesReturnsIt)
{
    // Without a kzverteil update, definition 1 opens straight on the accrual page.
    const QString result = open([&](TFAbgrenzung& f) {
        ASSERT_TRUE(f.AccrualPageShown());
        clickBar(f, "INSERT");
        // The inserted definition gets 2, the number after the existing 1. Its accrual account
        // follows the number: A2 here, A1 for definition 1.
        EXPECT_EQ(f.ED_Verrechnr->Text().trimmed(), QStringLiteral("2"));
        EXPECT_EQ(f.TA_Verrech->FieldByName(QStringLiteral("verrechnr")).AsInteger(), 2);
        // The new definition shows the first kind: the plan costs of the row's account.
        EXPECT_FALSE(f.AccrualPageShown());
        chooseKind(f, '2');
        ASSERT_NE(f.AccrualView(), nullptr);
        EXPECT_EQ(sTextValue(f.AccrualView()->StartValue, QStringLiteral("ktnr")), QStringLiteral("A2"));
        f.ED_Bezeich->setFocus();
        QTest::keyClicks(f.ED_Bezeich, QStringLiteral("Urlaub"));
        // The answer is queued before the close asks. mrYes saves, which is why the kind '2'
        // chosen above is stored in kzverteil.
        answers << mrYes; // "Daten wurden geändert. Speichern?"
    });
    EXPECT_EQ(result, QStringLiteral("2"));
    EXPECT_EQ(client.value(QStringLiteral("select bezeich from k_verrech where kzverrech = 'A' and verrechnr = 2")).toString(),
              QStringLiteral("Urlaub"));
    EXPECT_EQ(client.value(QStringLiteral("select kzverteil from k_verrech where kzverrech = 'A' and verrechnr = 2"))
                  .toString()
                  .trimmed(),
              QStringLiteral("2"));
}

// This runs three stages on one definition. First it is refused because an assignment row uses it.
// Then it is refused because a posting sits in an open month. Finally it is deleted once only
// closed months hold postings. The plan rows in k_autobuch and k_planvor go with it.
TEST_F(Accrual, DeleteIsRefusedWhileUsedAndTakesThePlanAlong)
{
    plan("A1", 0, 202503, 40);
    // The k_planvor row for A1 lets the last stage show that the plan setup is removed along with
    // the definition.
    client.exec(QStringLiteral("insert into k_planvor (ktnr, koartnr, kostendef, erfasart) values ('A1', 0, 'PLAN', 'M')"));
    client.exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr) "
                               "values (1, 9, 'A', 1, 'K100', 4900)"));
    const auto remaining = [&] {
        return count(QStringLiteral("select count(*) from k_verrech where kzverrech = 'A' and verrechnr = 1"));
    };
    const auto deleteOnce = [&] {
        open([&](TFAbgrenzung& f) {
            answers << mrYes; // "Datensatz löschen ?"
            clickBar(f, "DELETE");
        });
    };
    // A refused delete says why, once.
    const auto refusedDelete = [&] {
        // Whatever action errors arise while refused exists are collected. Exactly one per refused
        // delete is expected.
        const vamo::test::ExpectedActionErrors refused;
        deleteOnce();
        EXPECT_EQ(refused.texts().size(), 1) << refused.texts().join(u'\n').toStdString();
    };

    refusedDelete();
    EXPECT_TRUE(messages().contains(QStringLiteral("KABGRENZUNG_321:Datensatz löschen ?"), Qt::CaseInsensitive))
        << messages().toStdString();
    EXPECT_TRUE(messages().contains(QStringLiteral("wird in der Leistungsverrechnung verwendet"))) << messages().toStdString();
    EXPECT_EQ(remaining(), 1);

    // Unused, but booked in an open month.
    client.exec(QStringLiteral("delete from k_verrtab where verrtabnr = 9"));
    // This booking references definition 1 in 202501, which the refusal message names as an open
    // month.
    client.exec(QStringLiteral("insert into k_buch (herkunft, monat, ktnr, koartnr, verrechnr, kzsh, btrfixvar, betrag) "
                               "values ('IA', 202501, 'K100', 4900, 1, 'S', 'F', 50)"));
    shown.clear();
    refusedDelete();
    EXPECT_TRUE(messages().contains(QStringLiteral("offenen Monat 202501"))) << messages().toStdString();
    EXPECT_EQ(remaining(), 1);

    // Only bookings of closed months: the definition goes, and its plan with it.
    client.exec(QStringLiteral("update k_buch set monat = 202412 where herkunft = 'IA'"));
    shown.clear();
    // With its only booking moved to 202412, the same delete now succeeds.
    deleteOnce();
    EXPECT_EQ(remaining(), 0) << messages().toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_autobuch where ktnr = 'A1' and journalnr = 0")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_planvor where ktnr = 'A1'")), 0);
}

// The database refuses the delete of any definition in use, whichever form asks.
TEST_F(Accrual, TheDatabaseRefusesToDeleteADefinitionOfAnyKindInUse)
{
    struct Case {
        const char* kind;
        const char* how; // "row": an assignment row uses it; "open", "closed": a posting in such a month
        bool refused;
    };
    // Kinds R, U, V and Z are each refused while an assignment row uses them. V is also refused
    // with a posting in 202502. R with a posting only in 202411 is allowed, and an unused U is
    // allowed.
    const Case cases[] = {{"R", "row", true},     {"U", "row", true},      {"V", "row", true},
                          {"Z", "row", true},     {"V", "open", true},     {"R", "closed", false},
                          {"U", "none", false}};
    // Each row case pre-increments this, giving 21, 22 and so on, so no two cases share a
    // verrtabnr.
    int verrtabnr = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.how);
        const QString kind = QString::fromLatin1(c.kind);
        client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich) values (?, 50, 'Test')"), {kind});
        if (QLatin1String(c.how) == QLatin1String("row"))
            client.exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr) "
                                       "values (1, ?, ?, 50, 'K100', 4000)"),
                        {++verrtabnr, kind});
        if (QLatin1String(c.how) == QLatin1String("open") || QLatin1String(c.how) == QLatin1String("closed"))
            client.exec(QStringLiteral("insert into k_buch (herkunft, monat, ktnr, koartnr, verrechnr, kzsh, btrfixvar, "
                                       "betrag) values (?, ?, 'K100', 4000, 50, 'S', 'F', 10)"),
                        {QStringLiteral("I") + kind, QLatin1String(c.how) == QLatin1String("open") ? 202502 : 202411});
        bool failed = false;
        try {
            // A refusal arrives as an exception from exec. Only that sets failed.
            client.exec(QStringLiteral("delete from k_verrech where kzverrech = ? and verrechnr = 50"), {kind});
        } catch (const std::exception&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.refused);
        // Removing the case's rows and then the definition itself frees number 50 for the next
        // kind. After a refused case, the refused definition goes now that its users are gone.
        client.exec(QStringLiteral("delete from k_verrtab where verrechnr = 50"));
        client.exec(QStringLiteral("delete from k_buch where verrechnr = 50"));
        client.exec(QStringLiteral("delete from k_verrech where kzverrech = ? and verrechnr = 50"), {kind});
    }
}

// End to end: the plan typed on the accrual page ("&Bearbeitung") is the target the IST run books against the
// actual costs of the row.
TEST_F(Accrual, APlanTypedOnTheAccrualPageIsBookedAgainstTheActualCosts)
{
    // Assignment row 9 ties definition 1 to K100 and 4900. The actual cost is a fixed 100 booked
    // on 15 January.
    client.exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr) "
                               "values (1, 9, 'A', 1, 'K100', 4900)"));
    client.exec(QStringLiteral("insert into k_buch (herkunft, budatum, monat, ktnr, koartnr, kzsh, btrfixvar, betrag) "
                               "values ('M', '15.01.2025', 202501, 'K100', 4900, 'S', 'F', 100)"));
    bool edited = false;
    open([&](TFAbgrenzung& f) {
        ASSERT_TRUE(f.AccrualPageShown());
        // The click opens the plan editor modally. The checks wait until its plan table is active
        // with 13 rows.
        driveModal<TKPeriodenPlanung>(
            [&] {
                QTest::mouseClick(f.SB_Bearbeitung, Qt::LeftButton);
                return QString();
            },
            [](TKPeriodenPlanung& p) { return p.TA_PLAN->Active() && p.TA_PLAN->RecordCount() == 13; },
            [&](TKPeriodenPlanung& p) {
                grid::TsGrid& grid = *p.GR_Kost;
                ASSERT_TRUE(grid.isEnabled());
                int column = -1;
                // The fixkost column is located by field name, case-insensitive, because its
                // position among the shown columns is not fixed.
                for (int c = 0; c < grid.model()->columnCount(); ++c)
                    if (const grid::TColumnEh* col = grid.ShownColumn(c);
                        col && col->FieldName.compare(QLatin1String("fixkost"), Qt::CaseInsensitive) == 0)
                        column = c;
                ASSERT_GE(column, 0);
                // Row 0 of the plan table is period 1, which the later periodFix(…, 1) reads.
                const QPoint at = grid.visualRect(grid.model()->index(0, column)).center();
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
                // Keys go to whatever editor the click opened in the cell, and to the grid itself
                // when none has focus.
                const auto focus = [&grid]() -> QWidget* {
                    return QApplication::focusWidget() ? QApplication::focusWidget() : &grid;
                };
                for (const char c : {'2', '5', '0'})
                    QTest::keyClick(focus(), c);
                QTest::keyClick(focus(), Qt::Key_Return);
                QApplication::processEvents();
                auto* save = qobject_cast<QAbstractButton*>(p.NV_Verteil->Button(QStringLiteral("SAVE")));
                ASSERT_NE(save, nullptr);
                QTest::mouseClick(save, Qt::LeftButton);
                edited = true;
            });
        ASSERT_NE(f.AccrualView(), nullptr);
        // The accrual view shows the saved 250 once the editor has closed.
        EXPECT_DOUBLE_EQ(periodFix(*f.AccrualView(), 1), 250);
    });
    ASSERT_TRUE(edited);
    // The typed amount is stored as a PLAN row of A1 and cost type 0 for 202501 with journalnr 0.
    EXPECT_EQ(client.value(QStringLiteral("select fixkost from k_autobuch where ktnr = 'A1' and koartnr = 0 and "
                                          "monat = 202501 and kostendef = 'PLAN' and journalnr = 0"))
                  .toDouble(),
              250);

    // Two run rows follow. The first is C1 under "0". The second is AK1Z9 under AK1, with kzberech
    // "1", kalknr 1 and a key naming verrtabnr 9, the assignment row inserted above.
    IlvDbServices services(*dm);
    std::vector<IlvRow> rows(2);
    rows[0].owner = QStringLiteral("C1");
    rows[0].parent = QStringLiteral("0");
    rows[1].owner = QStringLiteral("AK1Z9");
    rows[1].parent = QStringLiteral("AK1");
    rows[1].kzberech = QStringLiteral("1");
    rows[1].keyval = QStringLiteral("verrtabnr=9");
    rows[1].kalknr = 1;
    IlvRunRange range;
    // The run covers January 2025 only, given both as months and as dates.
    range.vonMonat = range.bisMonat = 202501;
    range.vonDate = QStringLiteral("01.01.2025");
    range.bisDate = QStringLiteral("31.01.2025");
    IlvRun run(services, rows, range, true, QStringLiteral("TEST"));
    EXPECT_TRUE(run.runKind(QStringLiteral("IST"))) << run.protocol.join(u'\n').toStdString();
    const auto ista = client.rows(QStringLiteral("select fixkost, varkost from k_autobuch where ktnr = 'K100' and "
                                                 "koartnr = 4900 and monat = 202501 and kostendef = 'ISTA'"));
    ASSERT_EQ(ista.size(), 1u) << run.protocol.join(u'\n').toStdString();
    // The difference is booked as ISTA. A plan of 250 less actual costs of 100 gives 150 fixed.
    // The variable part is 0 because only fixed amounts were planned and booked.
    EXPECT_DOUBLE_EQ(ista[0][0].toDouble(), 150); // plan 250 - actual 100
    EXPECT_DOUBLE_EQ(ista[0][1].toDouble(), 0);
}

} // namespace

} // namespace vamo::allocation::test
