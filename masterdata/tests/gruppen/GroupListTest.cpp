// The group lists: five registered classes of one form, each listing only the groups of its kind, inserting with
// the kind's own number range, filtering with the integer rule for the number, showing the last change and
// refusing a number that the kind already has; the shipped menu reaches them and the other new master lists.
#include "GroupClient.h"

#include "admin/menu/MenuText.h"
#include "framework/controls/TsEdit.h"
#include "framework/data/Field.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "masterdata/MasterDataForms.h"
#include "masterdata/gruppen/TKGruppen.h"
#include "masterdata/pattern/TGridListForm.h"

#include "framework/forms/designs/BuiltInDesigns.h"
#include "tests/TestApplication.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace vamo::masterdata;

// Each run of plain characters stays inside single quotes. The ä leaves the quotes as #228, so the
// runs on either side close and reopen around it. A single quote inside the text is doubled, and
// an empty string still gives the pair of quotes.
TEST(GroupListDesign, DesignStringsKeepTheCharactersOfTheCodePage)
{
    EXPECT_EQ(designString(QStringLiteral("Kostenstellen Gruppen")), QByteArray("'Kostenstellen Gruppen'"));
    EXPECT_EQ(designString(QStringLiteral("Kostenträger Gruppen")), QByteArray("'Kostentr'#228'ger Gruppen'"));
    EXPECT_EQ(designString(QStringLiteral("ä")), QByteArray("#228"));
    EXPECT_EQ(designString(QStringLiteral("it's")), QByteArray("'it''s'"));
    EXPECT_EQ(designString(QString()), QByteArray("''"));
}

namespace {

class GroupList : public vamo::masterdata::test::GroupClient {
protected:
    // Opens a group list through the fixture's show and checks that its table is open, so each
    // test starts on a loaded list.
    TKGruppen& open(const QString& className)
    {
        TKGruppen& f = show<TKGruppen>(className);
        EXPECT_TRUE(f.TA_Gruppen->Active());
        return f;
    }
    // Finds a nav-bar button by its command word. The result is null when the bar has no such word
    // or the widget is not a QToolButton, and a click on it would then fail.
    QToolButton* button(TKGruppen& f, const char* word)
    {
        return qobject_cast<QToolButton*>(f.pNavBar1->Button(QLatin1String(word)));
    }
    // Types the filter words and leaves the filter line, as the user does.
    void filter(TKGruppen& f, const QString& words)
    {
        // The window is activated and the filter edit focused first so the typed keys reach the
        // edit; the settle lets the focus events run before any key is sent.
        f.activateWindow();
        f.ED_Filter->setFocus();
        settle();
        // Clearing first makes each call start from an empty filter, so consecutive calls do not
        // add their words together.
        f.ED_Filter->SetText(QString());
        QTest::keyClicks(f.ED_Filter, words);
        // Moving the focus to the grid is the leaving of the filter line that applies it; the
        // settle after it lets the reload finish before the caller reads the rows.
        f.GR_Gruppen->setFocus();
        settle();
    }
};

TEST_F(GroupList, EachClassListsOnlyItsKindWithItsCaptionLayoutAndOptions)
{
    // One case per registered class: caption, grid layout, the kind letter stored in SATZART,
    // whether it is the ident-number list, and the GRUPPENNR values the client holds for that kind
    // (only K and A have rows).
    struct Case {
        const char* cls;
        const char* caption;
        const char* layout;
        const char* kind;
        bool ident;
        QStringList rows;
    } cases[] = {
        {"TKKostenstellenGruppen", "Kostenstellen Gruppen", "VA_Kostenstellen_Gruppen", "K", false, {"1", "2", "11"}},
        {"TKKostentraegerGruppen", "Kostenträger Gruppen", "VA_Kostentraeger_Gruppen", "T", false, {}},
        {"TKKostenartenGruppen", "Kostenarten Gruppen", "VA_Kostenarten_Gruppen", "A", false, {"1"}},
        {"TKIdentnummernGruppen", "Identnummern Gruppen", "VA_Identnummern_Gruppen", "I", true, {}},
        {"TKLeistungsartenGruppen", "Leistungsarten Gruppen", "VA_Leistungs_Gruppen", "L", false, {}},
    };
    // Ties the table to the registry: a kind added to groupKinds without a case here fails at once
    // instead of going untested.
    ASSERT_EQ(groupKinds().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        // Every case opens its own form; column() leaves the cursor on the first row.
        TKGruppen& f = open(QString::fromLatin1(c.cls));
        EXPECT_EQ(f.formKey(), QString::fromLatin1(c.cls));
        EXPECT_EQ(f.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(f.GR_Gruppen->LoadDefs, QString::fromLatin1(c.layout));
        EXPECT_EQ(f.Kind().satzart, QString::fromLatin1(c.kind));
        // The rows come in view order, so "11" after "2" shows a numeric order, not a text order.
        EXPECT_EQ(column(*f.TA_Gruppen, QStringLiteral("GRUPPENNR")), c.rows);
        // Every list has exactly the two columns number and description.
        ASSERT_EQ(f.GR_Gruppen->Columns().size(), 2u);
        EXPECT_EQ(f.GR_Gruppen->Columns()[0].Title.Caption, QStringLiteral("Nummer"));
        EXPECT_EQ(f.GR_Gruppen->Columns()[1].Title.Caption, QStringLiteral("Bezeichnung"));
        // The ident-number groups: the grid's defaults, Enter to the next cell, locked rows, 50 rows a window.
        EXPECT_EQ(f.GR_Gruppen->selectionMode(),
                  c.ident ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
        // Only the ident list has no grid actions; the other four have at least one.
        EXPECT_EQ(f.GR_Gruppen->actions().isEmpty(), c.ident);
        EXPECT_EQ(f.GR_Gruppen->EnterAsTab, c.ident);
        EXPECT_EQ(f.TA_Gruppen->Locking, c.ident);
        // Buffer chunks and fetch limit are 50 and 20 for the ident list, 70 and 70 for the
        // others.
        EXPECT_EQ(f.TA_Gruppen->Bufferchunks(), c.ident ? 50 : 70);
        EXPECT_EQ(f.TA_Gruppen->FetchMaxRecords, c.ident ? 20 : 70);
        // No list has a PRINTER button, and each has INSERT and SAVE.
        EXPECT_EQ(f.pNavBar1->Button(QStringLiteral("PRINTER")), nullptr);
        EXPECT_NE(f.pNavBar1->Button(QStringLiteral("INSERT")), nullptr);
        EXPECT_NE(f.pNavBar1->Button(QStringLiteral("SAVE")), nullptr);
    }
}

// The expected numbers follow from the client: kind T has no group and starts at 1, K's range
// stands at 11 and gives 12, and A holds group 1 and gives 2.
TEST_F(GroupList, InsertTakesTheNextNumberOfTheKindsOwnRange)
{
    struct Case {
        const char* cls;
        const char* kind;
        int number;
    } cases[] = {{"TKKostentraegerGruppen", "T", 1}, {"TKKostenstellenGruppen", "K", 12}, {"TKKostenartenGruppen", "A", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        TKGruppen& f = open(QString::fromLatin1(c.cls));
        // Answers the question the insert asks with Yes.
        answer = mrYes;
        QTest::mouseClick(button(f, "INSERT"), Qt::LeftButton);
        settle();
        // The new row must be stored in the database, not only shown in the grid.
        EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_GRUPPEN where SATZART = ? and GRUPPENNR = ?"),
                               {QString::fromLatin1(c.kind), c.number})
                      .toInt(),
                  1);
        // The form's cursor stands on the inserted row.
        EXPECT_EQ(f.TA_Gruppen->FieldByName(QStringLiteral("GRUPPENNR")).AsInteger(), c.number);
    }
    // Each kind counts on its own: the cost-type group 2 did not touch the cost-centre range.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_GRUPPEN where SATZART = 'K'")).toInt(), 4);
}

TEST_F(GroupList, AFilterWordMatchesTheNumberOnlyAsAWholeNumber)
{
    TKGruppen& f = open(QStringLiteral("TKKostenstellenGruppen"));
    // A word that is not a whole number, such as "1a", matches no row here. "+1" gives the same
    // rows as "1", "werk" finds group 11 alone, and an empty filter shows all three groups.
    struct Case {
        const char* words;
        QStringList rows;
    } cases[] = {{"1", {"1", "11"}}, {"1a", {}}, {"+1", {"1", "11"}}, {"werk", {"11"}}, {"2", {"2"}}, {"", {"1", "2", "11"}}};
    for (const Case& c : cases) {
        // filter clears and retypes, so each case is independent of the one before it.
        filter(f, QString::fromLatin1(c.words));
        EXPECT_EQ(column(*f.TA_Gruppen, QStringLiteral("GRUPPENNR")), c.rows) << c.words;
    }
    // The other kinds stay out whatever the filter.
    filter(f, QStringLiteral("Personal"));
    EXPECT_TRUE(column(*f.TA_Gruppen, QStringLiteral("GRUPPENNR")).isEmpty());
}

TEST_F(GroupList, TheStatusShowsTheLastChangeAfterAPost)
{
    TKGruppen& f = open(QStringLiteral("TKKostenstellenGruppen"));
    // Before any post the status has nothing on either side of the slash.
    EXPECT_EQ(f.StatusText(), QStringLiteral("Geändert: /"));
    f.activateWindow();
    QTableView& grid = *f.GR_Gruppen;
    grid.setFocus();
    settle();
    // Finds the grid row of group 2 by the text of its first column rather than assuming a
    // position in the view.
    int row = -1;
    for (int r = 0; r < grid.model()->rowCount(); ++r)
        if (grid.model()->index(r, 0).data().toString() == QLatin1String("2"))
            row = r;
    ASSERT_GE(row, 0);
    // Clicks the description cell (column 1) of that row, which moves both the grid's current cell
    // and the table cursor there.
    const QPoint at = grid.visualRect(grid.model()->index(row, 1)).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    settle();
    ASSERT_EQ(f.TA_Gruppen->FieldByName(QStringLiteral("GRUPPENNR")).AsInteger(), 2);
    // F2 opens the cell editor, so the focused widget must then be the editor and not the grid.
    QTest::keyClick(&grid, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor, &grid);
    // Selecting everything makes the typed text replace the old description instead of being added
    // to it.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Verwaltung und Vertrieb"));
    // Return ends the cell edit, but the row stays in dsEdit until SAVE posts it.
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(f.TA_Gruppen->State(), dsEdit);
    QTest::mouseClick(button(f, "SAVE"), Qt::LeftButton);
    settle();
    EXPECT_EQ(client.value(QStringLiteral("select BEZEICHNUNG from K_GRUPPEN where SATZART = 'K' and GRUPPENNR = 2")).toString(),
              QStringLiteral("Verwaltung und Vertrieb"));
    // After the post the status reads "Geändert: <change>/ADMIN"; the length check proves the part
    // before the slash is now filled.
    EXPECT_TRUE(f.StatusText().startsWith(QStringLiteral("Geändert: "))) << f.StatusText().toStdString();
    EXPECT_TRUE(f.StatusText().endsWith(QStringLiteral("/ADMIN"))) << f.StatusText().toStdString();
    EXPECT_GT(f.StatusText().size(), QStringLiteral("Geändert: /ADMIN").size());
}

TEST_F(GroupList, ANumberTheKindHasAlreadyIsRefusedWithAMessage)
{
    // The guard collects the action errors raised during the test; the refused save must raise
    // exactly one.
    const vamo::test::ExpectedActionErrors expectedFailures;
    TKGruppen& f = open(QStringLiteral("TKKostenstellenGruppen"));
    // Gives group 2 the number 11, which kind K already uses.
    ASSERT_TRUE(f.TA_Gruppen->Locate(QStringLiteral("GRUPPENNR"), 2));
    f.TA_Gruppen->Edit();
    f.TA_Gruppen->FieldByName(QStringLiteral("GRUPPENNR")).SetAsInteger(11);
    // Cleared so that only the save's own message is checked.
    messages.clear();
    QTest::mouseClick(button(f, "SAVE"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(messages.empty());
    // Both original rows remain, so the renumbering was not stored.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_GRUPPEN where SATZART = 'K' and GRUPPENNR in (2, 11)")).toInt(), 2);
    // The cost-type group 1 shares its number with the cost-centre group 1: another kind, no conflict.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_GRUPPEN where GRUPPENNR = 1")).toInt(), 2);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

TEST(GroupListMenu, StammdatenLeadsToPersonnelTheFiveGroupListsAndTheKeys)
{
    // The menu is read from the source tree named by VAMO_SOURCE_DIR, so the shipped menu file is
    // what gets checked.
    const vamo::menu::MenuDefinition menu = vamo::menu::readMenuFile(
        qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/app/resources/Design/VAMO_Menue.txt"));
    // Registration lets formClassFactory below resolve the command words.
    registerMasterDataForms();
    // The entries below "&Stammdaten" with their levels.
    QStringList below;
    bool inside = false;
    for (const vamo::menu::MenuEntry& e : menu.entries) {
        // A level-0 entry opens a top menu. inside is true only under "&Stammdaten", and top
        // entries themselves are never collected.
        if (e.level == 0) {
            inside = e.caption == QLatin1String("&Stammdaten");
            continue;
        }
        if (inside)
            below << QStringLiteral("%1|%2|%3").arg(e.level).arg(e.caption, e.commandWord());
    }
    // Each line is level|caption|command word; the "Gruppen" submenu has an empty command word.
    const QStringList expected{QStringLiteral("1|Personal|TKAdressentabelle"),
                               QStringLiteral("1|Gruppen|"),
                               QStringLiteral("2|Kostenstellen Gruppen|TKKostenstellenGruppen"),
                               QStringLiteral("2|Kostenträger Gruppen|TKKostentraegerGruppen"),
                               QStringLiteral("2|Kostenarten Gruppen|TKKostenartenGruppen"),
                               QStringLiteral("2|Identnummern Gruppen|TKIdentnummernGruppen"),
                               QStringLiteral("2|Leistungsarten Gruppen|TKLeistungsartenGruppen"),
                               QStringLiteral("1|Kontierschlüssel|TKKontierschluessel")};
    for (const QString& line : expected) {
        EXPECT_TRUE(below.contains(line)) << line.toStdString() << "\nin\n" << below.join(QLatin1Char('\n')).toStdString();
        // section(…, 2) takes everything after the second separator, which is the command word.
        const QString word = line.section(QLatin1Char('|'), 2);
        // The submenu line has no form to look up.
        if (!word.isEmpty()) {
            EXPECT_TRUE(vamo::forms::formClassFactory(word)) << word.toStdString();
        }
    }
    // The group lists follow their submenu in this order.
    const qsizetype at = below.indexOf(expected[1]);
    ASSERT_GE(at, 0);
    EXPECT_EQ(below.mid(at, 6), expected.mid(1, 6));
}

} // namespace
