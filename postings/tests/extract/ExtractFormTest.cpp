// The document extracts offscreen on the quantity client: opened with the start lines a drill-down sends, the head
// edited and left, the rows, the totals and the decorations.
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/FieldValues.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsGrid.h"
#include "postings/PostingsForms.h"
#include "postings/extract/ExtractSql.h"
#include "postings/extract/TKMengenBelegAuszug.h"
#include "postings/extract/TKostenBelegAuszug.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/datamodule/ValueLists.h"
#include "QuantityClient.h"

#include <QClipboard>
#include <QLineEdit>
#include <QApplication>
#include <QLabel>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace vamo::postings::extract;
using namespace vamo::test;

namespace {

class ExtractFixture : public ::testing::Test {
protected:
    // Runs before every test: seeds the client database, points BasisDefs at it, resets
    // KZSOLLHABEN, copies the value lists into BasisDefs and loads the client settings. open()
    // creates forms by name, so the postings forms are registered here before any test opens one.
    void SetUp() override
    {
        // The virtual kzSollHaben() works here because SetUp runs on a fully constructed fixture,
        // so a derived fixture's override takes effect; CostExtractPlusMinus seeds the client with
        // "1" this way.
        fillQuantityClient(client, kzSollHaben());
        fillCostPostings(client);
        TBasisDefs& defs = BasisDefs();
        defs.Database = &client.db();
        // BasisDefs() gives the same object to SetUp, TearDown and the tests, so the value is
        // cleared for each test; the plus/minus test sets it again itself.
        defs.SetValue(QStringLiteral("KZSOLLHABEN"), QString());
        for (auto& [name, entries] : vamo::datamodule::BuildValueLists())
            defs.List(name) = entries;
        dm.LoadClientSettings();
        vamo::postings::registerPostingsForms();
    }
    // The form is destroyed while BasisDefs still points at the database. The pointer is cleared
    // afterwards, before the fixture's ClientDb member is destroyed, so BasisDefs keeps no pointer
    // to a freed database.
    void TearDown() override
    {
        form.reset();
        BasisDefs().Database = nullptr;
    }
    // The base fixture seeds an empty value; CostExtractPlusMinus overrides this with "1".
    virtual QString kzSollHaben() const { return {}; }
    // Replaces the current form, so a pointer from an earlier open() in the same test no longer
    // refers to a live form. The static_cast is unchecked: the caller must name a form whose class
    // is F or derives from it.
    template <class F>
    F* open(const char* name, const QString& start)
    {
        form.reset(vamo::forms::CreateFormByName(QLatin1String(name), QString()));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_NE(form, nullptr);
        // StartValue is set before show(), and the tests read the loaded list right after open()
        // returns.
        form->StartValue = start;
        form->resize(900, 500);
        form->show();
        // An active window and a processed event queue let later setFocus calls give real focus-in
        // and focus-out events, which the head edits react to.
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
        return static_cast<F*>(form.get());
    }
    // Types into a head edit and leaves it for the list, as the operator does.
    void retype(TsEdit* edit, const QString& text)
    {
        // The focus-in is processed before selecting, so selectAll and Delete act on the text the
        // edit shows once it is focused.
        edit->setFocus();
        QApplication::processEvents();
        edit->selectAll();
        // Deleting the selection empties the edit, so an empty text leaves the field blank. The
        // tests use this to clear an edit.
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(edit, &del);
        for (const QChar c : text) {
            // Key code 0 with a text makes the edit insert the character from the event's text.
            // The press and release are sent as a pair, as real typing produces.
            QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &e);
            QKeyEvent r(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &r);
        }
        // Moving the focus to the list gives the edit its focus-out, and the tests expect the form
        // to have reloaded by the time retype returns. This assumes the current form is an
        // ExtractForm.
        static_cast<ExtractForm*>(form.get())->GR_Buchen->setFocus();
        QApplication::processEvents();
    }
    // Reads one field of every record as text, in table order. It moves the table's cursor to Eof,
    // so a caller that needs a current record must position it again, for example with Locate. An
    // inactive table gives an empty list.
    QStringList column(TMemTable& t, const char* field)
    {
        QStringList values;
        if (!t.Active())
            return values;
        for (t.First(); !t.Eof(); t.Next())
            values << t.FieldByName(QLatin1String(field)).AsString();
        return values;
    }
    QString cell(vamo::grid::TsGrid* g, int row, const char* field)
    {
        // Columns are matched by FieldName without regard to case, so "EMPFKTNR" finds the
        // receiver column. The value is the model's display text, for example "K100 Werk" rather
        // than the raw "K100".
        for (int i = 0; i < g->gridModel()->ColumnCountShown(); ++i)
            if (g->ShownColumn(i)->FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return g->model()->index(row, i).data().toString();
        // A missing column yields this text rather than an index error, so a failing comparison
        // prints something readable.
        return QStringLiteral("<no column>");
    }
    int viewColumn(vamo::grid::TsGrid* g, const char* field)
    {
        for (int i = 0; i < g->gridModel()->ColumnCountShown(); ++i)
            if (g->ShownColumn(i)->FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return i;
        // -1 when no shown column has that field.
        return -1;
    }
    // Builds the newline-separated key=value lines a drill-down sends, in a fixed order. For
    // example, start("MU", "K100", "4711", "202409", "202409") gives
    // "Herkunft=MU\nktnr=K100\nkoartnr=4711\nvonmonat=202409\nbismonat=202409\nkomplette_ilv=".
    // The flag line is always present, blank when not given.
    static QString start(const char* herkunft, const char* ktnr, const char* koartnr, const char* von, const char* bis,
                         const char* complete = "")
    {
        return QStringLiteral("Herkunft=%1\nktnr=%2\nkoartnr=%3\nvonmonat=%4\nbismonat=%5\nkomplette_ilv=%6")
            .arg(QLatin1String(herkunft), QLatin1String(ktnr), QLatin1String(koartnr), QLatin1String(von),
                 QLatin1String(bis), QLatin1String(complete));
    }

    // Members are initialised in declaration order, so client must come before dm, which takes
    // client.db(). dm and registration are built when the fixture is constructed, which is before
    // SetUp fills the database.
    ClientDb client;
    vamo::datamodule::TDM_Vamo dm{BasisDefs(), &client.db()};
    vamo::datamodule::DM_VamoRegistration registration{dm};
    // Declared last, so it is destroyed first; TearDown resets it earlier anyway.
    std::unique_ptr<vamo::forms::TsForm> form;
};

class CostExtract : public ExtractFixture {};

TEST_F(CostExtract, OriginAndRangeGiveTheRowsAndTheThreeTotals)
{
    struct Case {
        const char* herkunft;
        const char* von;
        const char* bis;
        QStringList texts;
        // Expected balance, debit and credit; in every case the balance equals debit minus credit.
        double saldo, soll, haben;
    };
    const Case cases[] = {
        // "MU" in September: the own reposting and, negated, the one where K100 is the counter account.
        {"MU", "202409", "202409", {"Umbuchung ab", "Umbuchung zu"}, 30 - 12, 30 - 12, 0},
        // "F": manual and imported origins but no plan repostings, no "H", no surcharge.
        {"F", "202408", "202410", {"Import", "Material", "Umbuchung ab", "Umbuchung zu", "Storno", "Oktober"}, 40 + 100 + 30 - 12 - 5 + 50, 40 + 100 + 30 - 12 + 50, 5},
        // "B" adds the allocation origins.
        {"B", "202409", "202409", {"Material", "Umbuchung ab", "Umbuchung zu", "Storno", "Zuschlag"}, 100 + 30 - 12 - 5 + 3, 100 + 30 - 12 + 3, 5},
        // A surcharge goes through the posting branch.
        {"IZ", "202409", "202409", {"Zuschlag"}, 3, 3, 0},
        // "R" is no allocation code: a posting origin without rows.
        {"R", "202401", "202512", {}, 0, 0, 0},
    };
    // Each case opens a fresh form on account K100 and cost type 4711. SCOPED_TRACE tags any
    // failure with the origin.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.herkunft);
        auto* f = open<TKostenBelegAuszug>("TKostenBelegAuszug", start(c.herkunft, "K100", "4711", c.von, c.bis));
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->TX_1bez->text(), "Werk Nord");
        EXPECT_EQ(f->TX_2bez->text(), "Material Roh");
        // The period edit shows MM.YYYY; for "202409", mid(4) gives "09" and left(4) gives "2024",
        // so "09.2024".
        EXPECT_EQ(f->ED_VonPer->Text(), QString::fromLatin1(c.von).mid(4) + u'.' + QString::fromLatin1(c.von).left(4));
        // A case without rows expects a detached table and an empty grid, not an attached empty
        // table.
        if (c.texts.isEmpty()) {
            EXPECT_FALSE(f->attached());
            EXPECT_EQ(f->GR_Buchen->model()->rowCount(), 0);
            continue;
        }
        ASSERT_TRUE(f->attached());
        EXPECT_EQ(column(*f->TA_1, "butext"), c.texts);
        // Worked for "F": debit 40+100+30-12+50 = 208, credit 5, balance 208-5 = 203.
        EXPECT_DOUBLE_EQ(f->totals().saldo, c.saldo);
        EXPECT_DOUBLE_EQ(f->totals().soll, c.soll);
        EXPECT_DOUBLE_EQ(f->totals().haben, c.haben);
        // The footer of the list shows the balance, the panel below debit and credit.
        EXPECT_EQ(f->GR_Buchen->FooterText(viewColumn(f->GR_Buchen, "butext")), "Saldo");
        // Only presence is checked, since the formatted text depends on the display format.
        EXPECT_FALSE(f->GR_Buchen->FooterText(viewColumn(f->GR_Buchen, "betrag")).isEmpty());
        EXPECT_FALSE(f->LA_Soll->text().isEmpty());
    }
}

TEST_F(CostExtract, AFiscalYearFromJulyListsItsOwnMonthsAndClosingPeriod)
{
    // Month 13 is a closing period. 202413 and 202507 both lie numerically between 202407 and
    // 202513, yet the expected list leaves them out. The range therefore follows the fiscal year
    // from July, not a plain comparison of MONAT numbers.
    costPosting(client, 20, "M", 202413, "K100", "", "S", 7, "Abschluss Vorjahr");
    costPosting(client, 21, "M", 202506, "K100", "", "S", 8, "Juni");
    costPosting(client, 22, "M", 202513, "K100", "", "S", 9, "Abschluss");
    costPosting(client, 23, "M", 202507, "K100", "", "S", 10, "Juli danach");
    auto* f = open<TKostenBelegAuszug>("TKostenBelegAuszug", start("F", "K100", "4711", "202407", "202513"));
    ASSERT_TRUE(f->attached());
    EXPECT_EQ(column(*f->TA_1, "butext"), (QStringList{"Import", "Material", "Umbuchung ab", "Umbuchung zu", "Storno",
                                                       "Oktober", "Juni", "Abschluss"}));
}

// A range over several fiscal years takes in the closing period of every year it covers before its last one, and its
// own; never the closing period of the year before it. July years (2024/25, 2025/26) and January years (2024, 2025).
TEST_F(CostExtract, ARangeOverSeveralYearsTakesInTheClosingPeriodsInside)
{
    // One closing posting per year from 2023 to 2026, all on the same account and cost type.
    costPosting(client, 20, "M", 202313, "K100", "", "S", 7, "Abschluss 2023");
    costPosting(client, 21, "M", 202413, "K100", "", "S", 8, "Abschluss 2024");
    costPosting(client, 22, "M", 202513, "K100", "", "S", 9, "Abschluss 2025");
    costPosting(client, 23, "M", 202613, "K100", "", "S", 10, "Abschluss 2026");
    struct Case {
        const char* w1;
        const char* w2;
        const char* von;
        const char* bis;
        QStringList closings;
    };
    const Case cases[] = {
        {"01.07.2024", "30.06.2025", "202407", "202613", {"Abschluss 2025", "Abschluss 2026"}},
        {"01.07.2024", "30.06.2025", "202307", "202513", {"Abschluss 2024", "Abschluss 2025"}},
        {"01.01.2024", "31.12.2024", "202401", "202513", {"Abschluss 2024", "Abschluss 2025"}},
        {"01.01.2024", "31.12.2024", "202401", "202612", {"Abschluss 2024", "Abschluss 2025"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.w1) + " " + c.von + ".." + c.bis);
        // W1 and W2 of the KO1 row hold the fiscal year's first and last day. The settings are
        // reloaded afterwards so that the next form uses the new year.
        client.exec(QStringLiteral("update BRQDEF set W1 = ?, W2 = ? where SATZART = 'KO1'"),
                    {QString::fromLatin1(c.w1), QString::fromLatin1(c.w2)});
        dm.LoadClientSettings();
        auto* f = open<TKostenBelegAuszug>("TKostenBelegAuszug", start("M", "K100", "4711", c.von, c.bis));
        ASSERT_TRUE(f->attached());
        QStringList closings;
        // Only the closing postings are compared; the other rows in the range do not matter to
        // this test.
        for (const QString& text : column(*f->TA_1, "butext"))
            if (text.startsWith(QLatin1String("Abschluss")))
                closings << text;
        EXPECT_EQ(closings, c.closings);
    }
}

// A month outside 1..13 typed into a period edit ("9.2024" typed at Home over "03.2024" gives "93.2024") is refused
// with a message: the list stays as it was and the edit keeps the focus.
TEST_F(CostExtract, AMonthOutsideOneToThirteenIsRefused)
{
    QStringList messages;
    // The seam records each message text and returns 1 as the dialog's result, so no real dialog
    // is shown.
    setMessageSeam([&](const MessageRequest& r) {
        messages << r.text;
        return 1;
    });
    auto* f = open<TKostenBelegAuszug>("TKostenBelegAuszug", start("MU", "K100", "4711", "202403", "202409"));
    ASSERT_TRUE(f->attached());
    const QStringList before = column(*f->TA_1, "butext");
    ASSERT_FALSE(before.isEmpty());
    f->ED_VonPer->setFocus();
    QApplication::processEvents();
    QTest::keyClick(f->ED_VonPer, Qt::Key_Home);
    QTest::keyClicks(f->ED_VonPer, QStringLiteral("9.2024"));
    EXPECT_EQ(f->ED_VonPer->Text(), QStringLiteral("93.2024"));
    // Leaving the edit is what triggers the check.
    f->GR_Buchen->setFocus();
    QApplication::processEvents();
    // The seam is removed before the ASSERTs: an early return would otherwise leave installed a
    // lambda that refers to the local list.
    setMessageSeam({});
    ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
    EXPECT_TRUE(messages.front().contains(QStringLiteral("93.2024"))) << messages.front().toStdString();
    EXPECT_TRUE(f->attached());
    EXPECT_EQ(column(*f->TA_1, "butext"), before);
    EXPECT_TRUE(f->ED_VonPer->hasFocus());
    // Only "00" and "14" count as outside. 13 is the closing period, a one-digit month is
    // accepted, and a blank mask is not refused.
    for (const char* text : {"13.2024", "1.2024", "00.2024", "14.2024", "  .    "})
        EXPECT_EQ(periodEditMonthOutside(QString::fromLatin1(text)), std::string(text) == "00.2024" || std::string(text) == "14.2024")
            << text;
}

// The message that refuses a period takes the focus from the edit the Tab went to: one Tab gives one message, not a
// second one from that edit's focus-out.
TEST_F(CostExtract, ARefusedPeriodIsReportedOncePerTab)
{
    QStringList messages;
    setMessageSeam([&](const MessageRequest& r) {
        messages << r.text;
        // As the real message box does: a window of its own takes the focus while it is shown.
        QLineEdit box;
        box.show();
        box.activateWindow();
        box.setFocus();
        QApplication::processEvents();
        return 1;
    });
    auto* f = open<TKostenBelegAuszug>("TKostenBelegAuszug", start("MU", "K100", "4711", "202403", "202409"));
    ASSERT_TRUE(f->attached());
    // The form must be the active window for the Tab key to move the focus within it.
    f->activateWindow();
    f->ED_VonPer->setFocus();
    QApplication::processEvents();
    QTest::keyClick(f->ED_VonPer, Qt::Key_Home);
    QTest::keyClicks(f->ED_VonPer, QStringLiteral("9.2024"));
    // Tab moves the focus to the next edit, and the message box the seam shows then takes the
    // focus from that edit in turn.
    QTest::keyClick(f->ED_VonPer, Qt::Key_Tab);
    QApplication::processEvents();
    setMessageSeam({});
    EXPECT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
}

TEST_F(CostExtract, CounterAccountRowsAreNegatedAndColoured)
{
    auto* f = open<TKostenBelegAuszug>("TKostenBelegAuszug", start("MU", "K100", "4711", "202409", "202409"));
    ASSERT_TRUE(f->attached());
    TMemTable& t = *f->TA_1;
    // The counter account row: K100 is its counter account, its own account is K400, and its 12 is
    // shown negated.
    ASSERT_TRUE(t.Locate("butext", "Umbuchung zu"));
    EXPECT_DOUBLE_EQ(t.FieldByName("saldo").AsFloat(), -12);
    EXPECT_DOUBLE_EQ(t.FieldByName("soll").AsFloat(), -12);
    EXPECT_EQ(t.FieldByName("ktnr").AsString(), "K400");
    // Names in the account columns, the cost type left with two decimals and its name.
    EXPECT_EQ(cell(f->GR_Buchen, 0, "ktnr"), "K100 Werk");
    EXPECT_TRUE(cell(f->GR_Buchen, 0, "koartnr").endsWith(" Material")) << cell(f->GR_Buchen, 0, "koartnr").toStdString();
    EXPECT_EQ(cell(f->GR_Buchen, 0, "kzsh"), "S");
    // The colour follows the side and the sign of the amount. A positive debit and a negative
    // credit share one colour; a positive credit and a zero debit get the other.
    EXPECT_EQ(TKostenBelegAuszug::SetAmountColour(30, "S"), QColor(20, 34, 154));
    EXPECT_EQ(TKostenBelegAuszug::SetAmountColour(30, "H"), QColor(187, 19, 65));
    EXPECT_EQ(TKostenBelegAuszug::SetAmountColour(-30, "H"), QColor(20, 34, 154));
    EXPECT_EQ(TKostenBelegAuszug::SetAmountColour(0, "S"), QColor(187, 19, 65));
    // Row 0 is a positive debit, so its amount cell is drawn in the debit colour.
    EXPECT_EQ(f->GR_Buchen->model()->index(0, viewColumn(f->GR_Buchen, "betrag")).data(Qt::ForegroundRole).value<QColor>(),
              QColor(20, 34, 154));
}

TEST_F(CostExtract, AllocationLinesCompleteOrOfTheAccount)
{
    // With the flag "ja", every line of the allocation journal is listed.
    auto* f = open<TKostenBelegAuszug>("TKostenBelegAuszug", start("IR", "K100", "4711", "202409", "202409", "ja"));
    ASSERT_TRUE(f->attached());
    EXPECT_EQ(column(*f->TA_1, "posnr"), (QStringList{"1", "2", "3"}));
    // The first line of the journal has no counter account.
    EXPECT_EQ(column(*f->TA_1, "gktnr"), (QStringList{"", "K100", "K400"}));
    // The three lines sum to -60+25+35 = 0, hence a zero balance.
    EXPECT_EQ(column(*f->TA_1, "betrag"), (QStringList{"-60", "25", "35"}));
    EXPECT_DOUBLE_EQ(f->totals().saldo, 0);

    // This replaces f; without the flag, only the account's own line is listed.
    f = open<TKostenBelegAuszug>("TKostenBelegAuszug", start("IR", "K100", "4711", "202409", "202409"));
    ASSERT_TRUE(f->attached());
    EXPECT_EQ(column(*f->TA_1, "ktnr"), QStringList{"K100"});
    EXPECT_EQ(column(*f->TA_1, "gktnr"), QStringList{""});
    EXPECT_DOUBLE_EQ(f->totals().soll, 25);

    // Another month: no charged journal, an empty list.
    f = open<TKostenBelegAuszug>("TKostenBelegAuszug", start("IR", "K100", "4711", "202410", "202410", "JA"));
    EXPECT_FALSE(f->attached());
}

TEST_F(CostExtract, HeadEditsReloadWhenLeft)
{
    auto* f = open<TKostenBelegAuszug>("TKostenBelegAuszug", start("MU", "K100", "4711", "202409", "202409"));
    // The two September repostings.
    ASSERT_EQ(f->TA_1->RecordCount(), 2);
    // A blank "Von Periode" reads as 0 and takes every earlier period in.
    retype(f->ED_BisPer, "10.2024");
    // Extending the end to October adds the October row.
    EXPECT_EQ(column(*f->TA_1, "butext"), (QStringList{"Umbuchung ab", "Umbuchung zu", "Oktober"}));
    retype(f->ED_VonPer, "");
    EXPECT_EQ(f->TA_1->RecordCount(), 3);
    // Another cost type: nothing; cleared: all cost types of the account.
    client.exec("insert into KOART (KOARTNR, BEZEICH1) values (4800, 'Lohn')");
    client.exec("insert into K_BUCH (UEBERJRNR, JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, KZSH, BETRAG, BUTEXT) "
                "values (0, 20, 'MU', '10.09.2024', 202409, 'K100', 4800, 'S', 9, 'Lohn')");
    retype(f->ED_KOARTNR, "4800");
    EXPECT_EQ(f->TX_2bez->text(), "Lohn");
    EXPECT_EQ(column(*f->TA_1, "butext"), QStringList{"Lohn"});
    retype(f->ED_KOARTNR, "");
    EXPECT_EQ(f->TX_2bez->text(), "");
    // The three rows of cost type 4711 plus the new 4800 row.
    EXPECT_EQ(f->TA_1->RecordCount(), 4);
    retype(f->ED_KTNR, "K999");
    // An unknown account detaches the table and clears the account's name.
    EXPECT_FALSE(f->attached());
    EXPECT_EQ(f->TX_1bez->text(), "");
}

TEST_F(CostExtract, AHeadThatFindsNothingShowsNoTotals)
{
    // What the two totals below the list show for nothing.
    const auto zero = [] { return vamo::data::formatFloat(QStringLiteral("###,###,##0.00;;#"), 0); };
    struct Case {
        const char* what;
        // A pointer to the member edit, applied to the opened form with f->*.
        TsEdit* ExtractForm::*edit;
        const char* typed;
    };
    const Case cases[] = {
        {"another account", &ExtractForm::ED_KTNR, "K999"},
        {"another range", &ExtractForm::ED_VonPer, "10.2024"},
        {"another range end", &ExtractForm::ED_BisPer, "01.2020"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* f = open<TKostenBelegAuszug>("TKostenBelegAuszug", start("MU", "K100", "4711", "202409", "202409"));
        ASSERT_TRUE(f->attached());
        // 30 - 12 from the September repostings.
        ASSERT_DOUBLE_EQ(f->totals().soll, 18);
        ASSERT_FALSE(f->LA_Soll->text().isEmpty());
        retype(f->*c.edit, QString::fromLatin1(c.typed));
        EXPECT_FALSE(f->attached());
        EXPECT_DOUBLE_EQ(f->totals().soll, 0);
        EXPECT_DOUBLE_EQ(f->totals().haben, 0);
        EXPECT_EQ(f->LA_Soll->text(), zero());
        EXPECT_EQ(f->LA_Haben->text(), zero());
    }
    // Another cost type without postings.
    auto* f = open<TKostenBelegAuszug>("TKostenBelegAuszug", start("MS", "K100", "4711", "202409", "202409"));
    ASSERT_TRUE(f->attached());
    ASSERT_FALSE(f->LA_Haben->text().isEmpty());
    retype(f->ED_KOARTNR, "4800");
    EXPECT_FALSE(f->attached());
    EXPECT_EQ(f->LA_Soll->text(), zero());
    EXPECT_EQ(f->LA_Haben->text(), zero());
}

TEST_F(CostExtract, PeriodEditsTakeTheMonthAndYearAsTyped)
{
    struct Case {
        const char* von;
        const char* bis;
        QStringList texts;
        const char* vonShown;
        const char* bisShown;
    };
    const Case cases[] = {
        {"09.2024", "09.2024", {"Umbuchung ab", "Umbuchung zu"}, "09.2024", "09.2024"},
        {"9.2024", "9.2024", {"Umbuchung ab", "Umbuchung zu"}, "09.2024", "09.2024"},
        {"092024", "102024", {"Umbuchung ab", "Umbuchung zu", "Oktober"}, "09.2024", "10.2024"},
        {"10.2024", "12.2024", {"Oktober"}, "10.2024", "12.2024"},
        {"", "9.2024", {"Umbuchung ab", "Umbuchung zu"}, "", "09.2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.von) + " - " + c.bis);
        auto* f = open<TKostenBelegAuszug>("TKostenBelegAuszug", start("MU", "K100", "4711", "202401", "202401"));
        // The mask is compared as its exact string.
        EXPECT_EQ(f->ED_VonPer->PlatformMask(), "!09.0000;1; ");
        // The end is retyped first, so while the start is still 202401 each reload runs with the
        // start not after the end.
        retype(f->ED_BisPer, QString::fromLatin1(c.bis));
        retype(f->ED_VonPer, QString::fromLatin1(c.von));
        // A blank masked edit still shows the point and spaces, so that text counts as empty for
        // the "" case.
        EXPECT_EQ(f->ED_VonPer->Text().trimmed() == "." ? QString() : f->ED_VonPer->Text(), QString::fromLatin1(c.vonShown));
        EXPECT_EQ(f->ED_BisPer->Text(), QString::fromLatin1(c.bisShown));
        ASSERT_TRUE(f->attached());
        EXPECT_EQ(column(*f->TA_1, "butext"), c.texts);
    }
}

TEST_F(CostExtract, AFractionalCostTypeOfTheStartValueShowsInTheEditsFormat)
{
    auto* f = open<TKostenBelegAuszug>("TKostenBelegAuszug", start("MU", "K100", "4711.5", "202409", "202409"));
    // "4711.5" from the start lines shows with a comma and two decimals.
    EXPECT_EQ(f->ED_KOARTNR->Text(), "4711,50");
    f = open<TKostenBelegAuszug>("TKostenBelegAuszug", start("MU", "K100", "4711", "202409", "202409"));
    EXPECT_EQ(f->ED_KOARTNR->Text(), "4711,00");
    // An integral cost type still finds both September rows.
    EXPECT_EQ(f->TA_1->RecordCount(), 2);
}

TEST_F(CostExtract, WithoutAnAccountTheFormCloses)
{
    // The start lines have no ktnr; an empty start value is handled the same way below.
    auto* f = open<TKostenBelegAuszug>("TKostenBelegAuszug", QStringLiteral("koartnr=4711\nvonmonat=202409"));
    EXPECT_FALSE(f->isVisible());
    f = open<TKostenBelegAuszug>("TKostenBelegAuszug", QString());
    EXPECT_FALSE(f->isVisible());
}

class CostExtractPlusMinus : public ExtractFixture {
    QString kzSollHaben() const override { return QStringLiteral("1"); }
};

TEST_F(CostExtractPlusMinus, TheSideShowsPlusAndMinus)
{
    // SetUp cleared KZSOLLHABEN after seeding, so the test sets it again before opening the form.
    BasisDefs().SetValue(QStringLiteral("KZSOLLHABEN"), QStringLiteral("1"));
    auto* f = open<TKostenBelegAuszug>("TKostenBelegAuszug", start("MS", "K100", "4711", "202409", "202409"));
    ASSERT_TRUE(f->attached());
    // Row 0 of origin "MS" shows "-" where the side letter would stand.
    EXPECT_EQ(cell(f->GR_Buchen, 0, "kzsh"), "-");
}

class QuantityExtract : public ExtractFixture {
protected:
    void SetUp() override
    {
        // The base data comes first; four ident postings are added on top, one of them in October
        // and one with origin "E".
        ExtractFixture::SetUp();
        identPosting(client, "M", 202409, "I1001", "K100", 1, "K400", 8, "Drehen");
        identPosting(client, "M", 202409, "I1001", "K400", 2, "K100", 3, "Fraesen");
        identPosting(client, "E", 202409, "I1002", "K300", 1, "K100", 5, "Import", 7);
        identPosting(client, "M", 202410, "I1001", "K100", 1, "TA1", 2, "Oktober");
    }
};

TEST_F(QuantityExtract, IdentKeyAccountKeyAndActivity)
{
    struct Case {
        const char* ktnr;
        const char* leistnr;
        QStringList texts;
        const char* name1;
        const char* name2;
    };
    const Case cases[] = {
        // The drill-down of a quantity posting: every posting of that ident number and activity type in the month.
        {"I1001", "1", {"Drehen"}, "Dreher Meier", "Fertigungsstunden Einheit: Std"},
        {"I1001", "", {"Drehen", "Fraesen"}, "Dreher Meier", ""},
        // An account: sent or received, whatever the ident number.
        {"K100", "", {"Drehen", "Fraesen", "Import"}, "Werk Nord", ""},
        {"K100", "1", {"Drehen", "Import"}, "Werk Nord", "Fertigungsstunden Einheit: Std"},
        {"K999", "", {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ktnr);
        auto* f = open<TKMengenBelegAuszug>(
            "TKMengenBelegAuszug", QStringLiteral("Herkunft=M\nktnr=%1\nleistnr=%2\nempfktnr=K400\nvonmonat=202409\nbismonat=202409")
                                       .arg(QLatin1String(c.ktnr), QLatin1String(c.leistnr)));
        EXPECT_EQ(f->TX_1bez->text(), QLatin1String(c.name1));
        EXPECT_EQ(f->TX_2bez->text(), QLatin1String(c.name2));
        // The table is attached exactly when the case expects rows.
        EXPECT_EQ(f->attached(), !c.texts.isEmpty());
        if (f->attached()) {
            EXPECT_EQ(column(*f->TA_1, "buchtext"), c.texts);
        }
    }
}

TEST_F(QuantityExtract, CellsAndReloading)
{
    // These start lines have no Herkunft and no activity type.
    auto* f = open<TKMengenBelegAuszug>("TKMengenBelegAuszug", "ktnr=I1001\nvonmonat=202409\nbismonat=202409");
    ASSERT_TRUE(f->attached());
    EXPECT_EQ(cell(f->GR_Buchen, 0, "identnr"), "I1001 Dreher");
    EXPECT_EQ(cell(f->GR_Buchen, 0, "ktnr"), "K100 Werk");
    EXPECT_EQ(cell(f->GR_Buchen, 0, "leistnr"), "1 Fertigungsstunden");
    EXPECT_EQ(cell(f->GR_Buchen, 1, "leistnr"), "2 Maschinenstunden");
    retype(f->ED_BisPer, "10.2024");
    EXPECT_EQ(column(*f->TA_1, "buchtext"), (QStringList{"Drehen", "Fraesen", "Oktober"}));
    // The field name is written in capitals here; cell matches it without regard to case.
    EXPECT_EQ(cell(f->GR_Buchen, 2, "EMPFKTNR"), "TA1 Auftrag");
    retype(f->ED_Leistnr, "2");
    EXPECT_EQ(column(*f->TA_1, "buchtext"), QStringList{"Fraesen"});
    EXPECT_EQ(f->TX_2bez->text(), "Maschinenstunden Einheit: h");
    // The period edits read a one-digit month and a text without the point as the cost extract does.
    retype(f->ED_BisPer, "9.2024");
    EXPECT_EQ(f->ED_BisPer->Text(), "09.2024");
    EXPECT_EQ(column(*f->TA_1, "buchtext"), QStringList{"Fraesen"});
    retype(f->ED_BisPer, "102024");
    EXPECT_EQ(f->ED_BisPer->Text(), "10.2024");
    EXPECT_EQ(column(*f->TA_1, "buchtext"), QStringList{"Fraesen"});
}

// The cost type or activity type of the head is a number as the operator writes it. A text that is no finite number
// (pasted where the keys would not take it) is refused with the words a number field gives: the list stays as it
// was, and the edit keeps the focus and the text to be corrected.
TEST_F(QuantityExtract, AHeadKeyThatIsNoNumberIsRefusedAndTheListStays)
{
    const struct {
        bool cost;
        const char* text;
    } cases[] = {{true, "nan"}, {true, "inf"}, {true, "1e999"}, {true, "47x"}, {true, "1,2,3"},
                 {false, "nan"}, {false, "-inf"}, {false, "1e999"}, {false, "3e9"}, {false, "2x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cost ? "cost " : "quantity ") + c.text);
        QStringList messages;
        setMessageSeam([&](const MessageRequest& r) {
            messages << r.text;
            return 1;
        });
        // Both forms are handled through their common ExtractForm base; the edit and the text
        // field differ by kind.
        ExtractForm* f = c.cost ? static_cast<ExtractForm*>(open<TKostenBelegAuszug>(
                                      "TKostenBelegAuszug", start("MU", "K100", "4711", "202409", "202409")))
                                : open<TKMengenBelegAuszug>("TKMengenBelegAuszug",
                                                            "ktnr=I1001\nleistnr=2\nvonmonat=202409\nbismonat=202409");
        TsEdit* edit = c.cost ? static_cast<TKostenBelegAuszug*>(f)->ED_KOARTNR : static_cast<TKMengenBelegAuszug*>(f)->ED_Leistnr;
        const char* textField = c.cost ? "butext" : "buchtext";
        const QStringList before = column(*f->TA_1, textField);
        ASSERT_FALSE(before.isEmpty());
        const QString name = f->TX_2bez->text();
        edit->setFocus();
        QApplication::processEvents();
        edit->selectAll();
        // Pasting puts the text in as a whole, past the per-key input the edit would otherwise
        // filter.
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.text));
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(edit, &paste);
        f->GR_Buchen->setFocus();
        QApplication::processEvents();
        setMessageSeam({});
        // Exactly one message. It names the float type for the cost type and the integer type for
        // the activity type.
        EXPECT_EQ(messages, QStringList{QStringLiteral("'%1' ist kein gültiger %2")
                                            .arg(QLatin1String(c.text), c.cost ? QStringLiteral("Gleitkommawert")
                                                                               : QStringLiteral("Integerwert"))});
        EXPECT_TRUE(f->attached());
        EXPECT_EQ(column(*f->TA_1, textField), before);
        EXPECT_EQ(f->TX_2bez->text(), name);
        EXPECT_TRUE(edit->hasFocus());
        // The qualified call reads the raw line edit text, as typed, rather than TsEdit's Text().
        EXPECT_EQ(edit->QLineEdit::text(), QString::fromLatin1(c.text));
    }
}
} // namespace
