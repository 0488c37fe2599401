// The reference selection editor: the text built from its rows (pure), and the dialog on the definitions client,
// opened as its callers open it and driven with keys and clicks.
#include "../definitions/DefinitionsClient.h"

#include "allocation/selection/SelectionEditor.h"
#include "allocation/selection/SelectionText.h"
#include "allocation/selection/TKSelektion.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/core/Errors.h"
#include "tests/TestApplication.h"

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace vamo::allocation::test {

namespace {

// A Single-mode row: the value goes into the first member, auswahl, and bezeichnung, von and bis
// stay empty.
SelectionRow single(const char* v) { return {QString::fromLatin1(v), {}, {}, {}}; }
// A Range-mode row: the bounds go into the third and fourth members, von and bis, and auswahl
// stays empty.
SelectionRow range(const char* von, const char* bis) { return {{}, {}, QString::fromLatin1(von), QString::fromLatin1(bis)}; }

// OK is the navigation bar's SAVE tool button, found by object name and clicked, so the dialog's
// own save path runs.
void pressOk(TKSelektion& f) { QTest::mouseClick(f.pNavBar1->findChild<QToolButton*>(QStringLiteral("SAVE")), Qt::LeftButton); }

// Opens the editor as its callers do, through EditSelection. An empty optional becomes an empty
// string, which is what cancel and close give. `drive` runs once TA_Auswahl is active, and `seen`
// is handed on to driveModal.
QString open(QChar kind, const QString& text, const std::function<void(TKSelektion&)>& drive, bool* seen = nullptr)
{
    return driveModal<TKSelektion>([&] { return EditSelection(nullptr, kind, text).value_or(QString()); },
                                   [](TKSelektion& f) { return f.TA_Auswahl->Active(); }, drive, seen);
}

// "auswahl|bezeichnung|von|bis" per row of the list.
QStringList listed(TKSelektion& f)
{
    QStringList out;
    // bezeichnung is trimmed, while von and bis are kept as stored, so padded bounds such as '1
    // ' appear in the expected rows.
    for (const SelectionRow& r : f.Rows())
        out << QStringList{r.auswahl, r.bezeichnung.trimmed(), r.von, r.bis}.join(QLatin1Char('|'));
    return out;
}

QString modeName(SelectionMode m)
{
    // Any mode that is neither All nor Single is named range.
    return m == SelectionMode::All ? QStringLiteral("all") : m == SelectionMode::Single ? QStringLiteral("single")
                                                                                        : QStringLiteral("range");
}

} // namespace

// All ignores the rows and gives the kind's whole range. Single joins the trimmed, non-empty
// values with commas. Range writes von-bis, or von alone when bis is empty. Cost types (A) have
// their decimal comma written as a point, so 4711,5 becomes 4711.5.
TEST(SelectionText, BuildsPerKindAndMode)
{
    struct Case {
        char kind;
        SelectionMode mode;
        std::vector<SelectionRow> rows;
        const char* expected;
    };
    const Case cases[] = {
        {'K', SelectionMode::All, {single("100")}, "1-999999999999"},
        {'T', SelectionMode::All, {}, " -zzzzzzzzzzzz"},
        {'A', SelectionMode::All, {}, "0.00-9999.99"},
        {'L', SelectionMode::All, {single("1")}, "0-99999"},
        {'K', SelectionMode::Single, {single("100"), single(""), single(" 200 ")}, "100,200"},
        {'A', SelectionMode::Single, {single("4711,5"), single("4000")}, "4711.5,4000"},
        {'A', SelectionMode::Range, {range("4500", "4700"), range("4711,5", "")}, "4500-4700,4711.5"},
        {'K', SelectionMode::Range, {range("1           ", "999999999999")}, "1-999999999999"},
        // An empty lower bound stays a range: one blank before the "-".
        {'T', SelectionMode::Range, {range("            ", "zzzzzzzzzzzz")}, " -zzzzzzzzzzzz"},
        {'T', SelectionMode::Range, {range("", "T9"), range("", "")}, " -T9"},
        {'L', SelectionMode::Range, {range("1", "3"), range("7", "")}, "1-3,7"},
    };
    for (const Case& c : cases) {
        const BuiltSelection b = buildSelection(QLatin1Char(c.kind), c.mode, c.rows);
        EXPECT_EQ(b.text, QString::fromLatin1(c.expected)) << c.kind << " " << c.expected;
        // None of these texts reaches the length limit, so `cut` stays false.
        EXPECT_FALSE(b.cut);
    }
}

// Thirty nine-digit items: 25 of them with their commas make 25*9+24 = 249 characters, and a 26th
// would make 259, over 255. The text therefore stops after the 25th item.
TEST(SelectionText, LongSelectionsAreCutAtTheirLastWholeItem)
{
    std::vector<SelectionRow> rows;
    QStringList items;
    for (int i = 0; i < 30; ++i) {
        items << QString::number(100000000 + i);
        rows.push_back({items.last(), {}, {}, {}});
    }
    const BuiltSelection b = buildSelection(QLatin1Char('K'), SelectionMode::Single, rows);
    EXPECT_TRUE(b.cut);
    EXPECT_EQ(b.text, items.mid(0, 25).join(QLatin1Char(',')));
    EXPECT_LE(b.text.size(), 255);
    // Exactly 255 characters fit.
    const QString exact = QString(251, QLatin1Char('1')) + QStringLiteral(",123");
    EXPECT_EQ(cutSelection(exact).text, exact);
    EXPECT_FALSE(cutSelection(exact).cut);
    // One more digit makes 256 characters. The cut then falls back to the last comma and drops the
    // whole item '1234', leaving only the 251 ones.
    EXPECT_EQ(cutSelection(exact + QStringLiteral("4")).text, QString(251, QLatin1Char('1')));
}

TEST(SelectionText, AllValuesCaptionsAndLookups)
{
    // allCaption accepts the kind in lower case, so 'k' gives the cost-centre caption.
    EXPECT_EQ(allCaption(QLatin1Char('k')), QStringLiteral("&Alle (1-999999999999)"));
    EXPECT_EQ(allCaption(QLatin1Char('T')), QStringLiteral("&Alle ( -zzzzzzzzzzzz)"));
    EXPECT_EQ(allCaption(QLatin1Char('A')), QStringLiteral("&Alle (0.00-9999.99)"));
    EXPECT_EQ(allCaption(QLatin1Char('L')), QStringLiteral("&Alle (0-99999)"));
    // Each kind's lookup lines name the field to return and the dialog to open.
    EXPECT_EQ(selectionLookupLines(QLatin1Char('K')), (QStringList{"Return=kstnr=kstnr", "Dialog=Kst"}));
    EXPECT_EQ(selectionLookupLines(QLatin1Char('T')), (QStringList{"Return=ktrnr=ktrnr", "Dialog=Ktr"}));
    EXPECT_EQ(selectionLookupLines(QLatin1Char('A')), (QStringList{"Return=koartnr=koartnr", "Dialog=Koart"}));
    EXPECT_EQ(selectionLookupLines(QLatin1Char('L')), (QStringList{"Return=leistnr=leistnr", "Dialog=leistung"}));
}

// A cost type of a selection is read as a typed number and written with "." for the decimals; a text that is no
// finite number is refused with the words a number field gives.
TEST(SelectionText, CostTypesAreTypedNumbers)
{
    const struct {
        const char* typed;
        const char* written; // nullptr: refused
    } cases[] = {
        {"4711", "4711"}, {"4711,5", "4711.5"}, {"4711.5", "4711.5"}, {"1.234,5", "1234.5"}, {" 12 ", "12"}, {"", ""},
        {"nan", nullptr}, {"inf", nullptr},     {"-inf", nullptr},    {"1e999", nullptr},    {"47x", nullptr},
        {"-", nullptr},   {"1,2,3", nullptr},
    };
    // Each typed text either gives its written form or is refused. A refused text must also make
    // buildSelection throw, both as a second Single row and as a Range upper bound.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromLatin1(c.typed);
        if (c.written) {
            EXPECT_EQ(costTypeText(typed), QLatin1String(c.written));
            continue;
        }
        // The message is checked as well as the type. It quotes the trimmed text, so ' 12 ' would
        // be quoted as '12'.
        try {
            const QString written = costTypeText(typed);
            // A text that converts fails the case and reports what it was taken as.
            ADD_FAILURE() << "taken as " << written.toStdString();
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(typed.trimmed()));
        }
        EXPECT_THROW(buildSelection(QLatin1Char('A'), SelectionMode::Single, {single("4711"), {typed, {}, {}, {}}}),
                     EConvertError);
        EXPECT_THROW(buildSelection(QLatin1Char('A'), SelectionMode::Range, {{{}, {}, QStringLiteral("4000"), typed}}),
                     EConvertError);
    }
}

// These dialog tests run on the definitions client's database, with its cost centres, cost types
// and activity types.
class Selection : public DefinitionsClient {};

// A cost type typed into the list that is no number: OK refuses it with the words a number field gives and the
// editor stays open with the row to be corrected; the corrected row gives the selection.
TEST_F(Selection, ACostTypeThatIsNoNumberKeepsTheEditorOpen)
{
    // Three refused texts: not a number, an overflow, and trailing letters.
    for (const char* typed : {"nan", "1e999", "47x"}) {
        SCOPED_TRACE(typed);
        bool seen = false;
        const QString result = open(QLatin1Char('A'), QStringLiteral("4000"), [&](TKSelektion& f) {
            grid::TsGrid& g = *f.GR_Auswahl;
            // The first row's Auswahl clicked, typed over and left with Return.
            const auto typeAuswahl = [&](const QString& text) {
                // The grid's window is activated and the grid focused first, so the synthetic
                // mouse and key events reach it.
                QApplication::setActiveWindow(g.window());
                g.setFocus();
                // The Auswahl column is found by field name among the shown columns rather than by
                // a fixed position. If several matched, the last would win.
                int column = -1;
                for (int c = 0; c < g.model()->columnCount(); ++c)
                    if (const grid::TColumnEh* col = g.ShownColumn(c);
                        col && col->FieldName.compare(QLatin1String("Auswahl"), Qt::CaseInsensitive) == 0)
                        column = c;
                ASSERT_GE(column, 0);
                QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, g.visualRect(g.model()->index(0, column)).center());
                // Keys go to the focused widget once the cell editor has opened, and to the grid
                // before that.
                const auto focus = [&g]() -> QWidget* { return QApplication::focusWidget() ? QApplication::focusWidget() : &g; };
                QTest::keyClicks(focus(), text.left(1)); // the first key opens the cell's editor with it
                // Ctrl+A selects what the first key put in, and the full text then replaces it, so
                // the cell holds exactly the typed text.
                QTest::keyClick(focus(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(focus(), text);
                QTest::keyClick(focus(), Qt::Key_Return);
                QCoreApplication::processEvents();
            };
            typeAuswahl(QString::fromLatin1(typed));
            // The bad text must be in the list before OK; otherwise the refusal below would prove
            // nothing.
            ASSERT_EQ(listed(f).value(0).section(u'|', 0, 0), QString::fromLatin1(typed));
            {
                // Errors raised while OK runs are collected here instead of failing the test.
                // Exactly one is expected, quoting the typed text.
                const vamo::test::ExpectedActionErrors refused;
                pressOk(f);
                EXPECT_EQ(refused.texts(),
                          QStringList{QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(QLatin1String(typed))});
            }
            // The dialog stays open with the bad row kept, so it can be corrected in place.
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(listed(f).value(0).section(u'|', 0, 0), QString::fromLatin1(typed));
            // Typed over the bad text, 4800 replaces the start's 4000, so OK now closes the dialog
            // and returns 4800 alone.
            typeAuswahl(QStringLiteral("4800"));
            pressOk(f);
        }, &seen);
        EXPECT_TRUE(seen);
        EXPECT_EQ(result, QStringLiteral("4800"));
    }
}

// Per kind and selection: the mode chosen and the rows listed, and the text OK gives without changes.
TEST_F(Selection, LoadsModeAndRowsAndBuildsThemAgain)
{
    struct Case {
        char kind;
        const char* selection;
        const char* mode;
        QStringList rows;
        const char* ok;
    };
    // In the second case, 300 is not listed and drops out of the OK text. An empty start gives no
    // rows and an empty text.
    const Case cases[] = {
        {'K', "100", "single", {"100|Stelle 100|100|999999999999"}, "100"},
        {'K', "100,200,300", "single", {"100|Stelle 100|100|999999999999", "200|Stelle 200|200|999999999999"}, "100,200"},
        {'K', "1-999999999999", "range", {"100|Stelle 100|1           |999999999999"}, "1-999999999999"},
        {'K', "150-999", "range", {"150||150|999"}, "150-999"},
        {'T', " -zzzzzzzzzzzz", "range", {"1|Auftrag 1|            |zzzzzzzzzzzz"}, " -zzzzzzzzzzzz"},
        {'A', "4500-4700", "range", {"4500||4500|4700"}, "4500-4700"},
        {'A', "4000,4900", "single", {"4000|Löhne|4000|9999.99", "4900|Abschreibung|4900|9999.99"}, "4000,4900"},
        {'A', "0.00-9999.99", "range", {"4000|Löhne|0.00|9999.99"}, "0.00-9999.99"},
        {'L', "0-99999", "range", {"1|Leistung 1|0|99999"}, "0-99999"},
        {'L', "1,3", "single", {"1|Leistung 1|1|0", "3|Leistung 3|3|0"}, "1,3"},
        {'L', "", "single", {}, ""},
    };
    for (const Case& c : cases) {
        QString mode;
        QStringList rows;
        bool gridShown = false;
        const QString result = open(QLatin1Char(c.kind), QString::fromUtf8(c.selection), [&](TKSelektion& f) {
            mode = modeName(f.Mode());
            rows = listed(f);
            gridShown = f.GR_Auswahl->isEnabled();
            pressOk(f);
        });
        SCOPED_TRACE(std::string(1, c.kind) + " '" + c.selection + "'");
        EXPECT_EQ(mode, QString::fromLatin1(c.mode));
        EXPECT_EQ(rows, c.rows);
        // Even a start equal to the kind's all value, such as 1-999999999999, loads in range mode,
        // so the grid stays enabled.
        EXPECT_TRUE(gridShown);
        EXPECT_EQ(result, QString::fromLatin1(c.ok));
    }
}

// The members of each "all" value, decided by the server, survive two rounds of OK without changes.
TEST_F(Selection, AllValuesKeepTheirMembersThroughTwoRounds)
{
    // Counts the members a selection covers by asking the server's inref procedures. Cost centres
    // are checked one call each and summed; the other kinds are counted in one query over their
    // tables where rok is 1.
    const auto members = [this](QChar kind, const QString& selection) {
        switch (kind.unicode()) {
        case 'K':
        {
            int n = 0;
            for (const QVariantList& r : client.rows(QStringLiteral("select kstnr from kst")))
                n += count(QStringLiteral("select rok from brq_vamo_ktnr_inref(?, ?, 'J', '', 'J')"),
                           {QStringLiteral("K%1").arg(qRound64(r[0].toDouble())), selection});
            return n;
        }
        case 'T':
            return count(QStringLiteral("select count(*) from ktr k where (select rok from brq_vamo_ktnr_inref('T' || "
                                        "trim(k.ktrnr), '', 'J', ?, 'J')) = 1"),
                         {selection});
        case 'A':
            return count(QStringLiteral("select count(*) from koart k where (select rok from "
                                        "brq_vamo_koartnr_inref(k.koartnr, ?, 'J')) = 1"),
                         {selection});
        // Every kind other than K, T and A, here only L, is counted against k_leistung.
        default:
            return count(QStringLiteral("select count(*) from k_leistung k where (select rok from "
                                        "brq_vamo_koartnr_inref(k.leistnr, ?, 'J')) = 1"),
                         {selection});
        }
    };
    for (const char kind : {'K', 'T', 'A', 'L'}) {
        const QChar k = QLatin1Char(kind);
        const QString all = allSelection(k);
        const int expected = members(k, all);
        // The all value must cover at least one member; otherwise unchanged counts would prove
        // nothing.
        ASSERT_GT(expected, 0) << kind;
        QString text = all;
        // Each OK result is fed back as the next start, so a text that shifts when reloaded shows
        // up in the second round's count.
        for (int round = 0; round < 2; ++round) {
            text = open(k, text, [](TKSelektion& f) { pressOk(f); });
            EXPECT_EQ(members(k, text), expected) << kind << " round " << round << ": '" << text.toStdString() << "'";
        }
    }
}

// "All" comes back as the whole range, however many members it has and whichever come later: cost types created
// below the first one and more activity types than a selection column could list one by one.
TEST_F(Selection, AllStaysTheWholeRangeForLaterAndManyMembers)
{
    // Forty more activity types, 10 to 49, so that all of them could not be listed one by one; All
    // must still come back as the range.
    for (int l = 10; l < 50; ++l)
        client.exec(QStringLiteral("insert into k_leistung (leistnr, bezeich) values (?, ?)"), {l, QStringLiteral("L %1").arg(l)});
    QStringList rows;
    const QString costTypes = open(QLatin1Char('A'), allSelection(QLatin1Char('A')), [&](TKSelektion& f) {
        rows = listed(f);
        pressOk(f);
    });
    EXPECT_EQ(rows, (QStringList{"4000|Löhne|0.00|9999.99"}));
    EXPECT_EQ(costTypes, QStringLiteral("0.00-9999.99"));
    // Cost type 1000 is created after the selection was returned and lies below the listed 4000,
    // yet it must be a member of the returned range.
    client.exec(QStringLiteral("insert into koart (koartnr, bezeich1, kontenart) values (1000, 'Neu', '3')"));
    EXPECT_EQ(count(QStringLiteral("select rok from brq_vamo_koartnr_inref(1000, ?, 'J')"), {costTypes}), 1);

    const QString activities = open(QLatin1Char('L'), allSelection(QLatin1Char('L')), [&](TKSelektion& f) {
        rows = listed(f);
        pressOk(f);
    });
    EXPECT_EQ(rows, (QStringList{"1|Leistung 1|0|99999"}));
    EXPECT_EQ(activities, QStringLiteral("0-99999"));
    // No message at all, not even a cut warning, although the activity types are many.
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
}

// The members of a cost-centre selection are decided in one query, not one server call per cost centre.
TEST_F(Selection, CostCentresAreListedByOneQuery)
{
    // Sixty more cost centres, 300 to 359, so that one call per centre would show in the
    // transaction count.
    for (int kst = 300; kst < 360; ++kst)
        client.exec(QStringLiteral("insert into kst (kstnr, bezeich1) values (?, ?)"), {kst, QStringLiteral("Stelle %1").arg(kst)});
    // mon$next_transaction grows with every transaction started, so the difference around the
    // dialog's load counts the transactions that loading used.
    const auto transactions = [this] { return count(QStringLiteral("select mon$next_transaction from mon$database")); };
    struct Case {
        const char* selection;
        QStringList rows;
    } cases[] = {
        {"1-999999999999", {"100|Stelle 100|1           |999999999999"}},
        {"200,310,1000", {"200|Stelle 200|200|999999999999", "310|Stelle 310|310|999999999999"}},
    };
    for (const Case& c : cases) {
        QStringList rows;
        int during = 0;
        const int before = transactions();
        open(QLatin1Char('K'), QString::fromLatin1(c.selection), [&](TKSelektion& f) {
            during = transactions() - before;
            rows = listed(f);
        });
        SCOPED_TRACE(c.selection);
        EXPECT_EQ(rows, c.rows) << shown.join(u'\n').toStdString();
        // With more than sixty cost centres, fewer than 10 transactions rules out one server call
        // per centre.
        EXPECT_LT(during, 10);
    }
}

TEST_F(Selection, CancellingReturnsNothing)
{
    bool seen = false;
    // Cancel gives no text, because open turns EditSelection's empty optional into an empty
    // string.
    EXPECT_EQ(open(QLatin1Char('K'), QStringLiteral("100"),
                   [](TKSelektion& f) {
                       QTest::mouseClick(f.pNavBar1->findChild<QToolButton*>(QStringLiteral("CANCEL")), Qt::LeftButton);
                   },
                   &seen),
              QString());
    EXPECT_TRUE(seen);
    // Closing the window is no OK either.
    EXPECT_EQ(open(QLatin1Char('K'), QStringLiteral("100"), [](TKSelektion& f) { f.close(); }), QString());
}

TEST_F(Selection, AllModeDisablesTheGridAndGivesTheAllValue)
{
    QString caption;
    bool enabled = true;
    const QString result = open(QLatin1Char('L'), QStringLiteral("1,3"), [&](TKSelektion& f) {
        caption = f.RB_Alle->text();
        // Clicked near the left edge at half height, inside the radio button's area.
        QTest::mouseClick(f.RB_Alle, Qt::LeftButton, {}, QPoint(5, f.RB_Alle->height() / 2));
        enabled = f.GR_Auswahl->isEnabled();
        pressOk(f);
    });
    EXPECT_EQ(caption, QStringLiteral("&Alle (0-99999)"));
    EXPECT_FALSE(enabled);
    // All drops the loaded 1,3 and returns the activity types' whole range.
    EXPECT_EQ(result, QStringLiteral("0-99999"));
}

TEST_F(Selection, RangeModeShowsVonAndBisOnly)
{
    QStringList visible;
    open(QLatin1Char('K'), QStringLiteral("100"), [&](TKSelektion& f) {
        // Switching to range mode changes which grid columns are visible.
        QTest::mouseClick(f.RB_Bereich, Qt::LeftButton, {}, QPoint(5, f.RB_Bereich->height() / 2));
        for (const grid::TColumnEh& c : f.GR_Auswahl->Columns())
            if (c.Visible)
                visible << c.FieldName;
        pressOk(f);
    });
    // Range mode hides the other columns; only von and bis stay visible, in that order.
    EXPECT_EQ(visible, (QStringList{"von", "bis"}));
}

// The lookup by Insert, F2 and F4: the kind's start lines, the answer in the current column and its description.
TEST_F(Selection, LookupKeysFillTheCurrentRow)
{
    // Each key must start exactly one lookup. commands is cleared per key so the count covers that
    // key alone.
    for (const Qt::Key key : {Qt::Key_Insert, Qt::Key_F2, Qt::Key_F4}) {
        commands.clear();
        // The lookup's reply is a field=value line naming the field to fill and the value.
        replies[QStringLiteral("zqGridBtn.dll")] = {QStringLiteral("koartnr=4900")};
        QStringList rows;
        const QString result = open(QLatin1Char('A'), QString(), [&](TKSelektion& f) {
            f.GR_Auswahl->setFocus();
            QTest::keyClick(f.GR_Auswahl, key);
            rows = listed(f);
            pressOk(f);
        });
        ASSERT_EQ(commands.size(), 1u) << key;
        // The start lines begin with the kind's return and dialog lines, followed by the window
        // position.
        EXPECT_TRUE(commands[0].start.startsWith(QStringLiteral("Return=koartnr=koartnr\r\nDialog=Koart\r\nLeft=")));
        EXPECT_TRUE(commands[0].start.contains(QStringLiteral("\r\nTop=")));
        // The answer fills auswahl and its description is looked up; von and bis stay empty for a
        // single value.
        EXPECT_EQ(rows, (QStringList{"4900|Abschreibung||"}));
        EXPECT_EQ(result, QStringLiteral("4900"));
    }
}

// Several items and ranges are built with the keys: Insert looks up into a new row, Down on the last row adds a
// blank row that F2 fills, and OK returns every row.
TEST_F(Selection, InsertAndDownBuildSeveralItemsAndRanges)
{
    struct Case {
        char kind;
        const char* selection;
        QStringList answers;
        std::function<void(TKSelektion&)> keys;
        const char* ok;
    };
    // The grid gets focus before every key, since lookups made earlier may have moved it.
    const auto key = [](TKSelektion& f, Qt::Key k) {
        f.GR_Auswahl->setFocus();
        QTest::keyClick(f.GR_Auswahl, k);
    };
    // Selects the shown column whose field name matches, ignoring case, so the next lookup fills
    // that column.
    const auto toColumn = [](TKSelektion& f, const char* field) {
        grid::TsGrid& g = *f.GR_Auswahl;
        for (int c = 0; c < g.model()->columnCount(); ++c)
            if (const grid::TColumnEh* col = g.ShownColumn(c);
                col && col->FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                g.SetSelectedIndex(c);
    };
    const Case cases[] = {
        {'K', "", {"kstnr=100", "kstnr=200"}, [&](TKSelektion& f) {
             // Each Insert looks up into a new row, and the replies are used in order.
             key(f, Qt::Key_Insert);
             key(f, Qt::Key_Insert);
         }, "100,200"},
        {'K', "100", {"kstnr=200"}, [&](TKSelektion& f) {
             // Down on the last row adds one blank row; a second Down on that blank row adds none,
             // so F2 fills the only new row.
             key(f, Qt::Key_Down);
             key(f, Qt::Key_Down); // a blank row is not doubled
             key(f, Qt::Key_F2);
         }, "100,200"},
        {'A', "4500-4700", {"koartnr=4800", "koartnr=4900", "koartnr=4000"}, [&](TKSelektion& f) {
             // Range case: Down adds a row, and F2 in von and in bis fills 4800 and 4900. Insert
             // in von then adds a row holding 4000 alone, written without a dash because its bis
             // is empty.
             key(f, Qt::Key_Down);
             toColumn(f, "von");
             key(f, Qt::Key_F2);
             toColumn(f, "bis");
             key(f, Qt::Key_F2);
             toColumn(f, "von");
             key(f, Qt::Key_Insert);
         }, "4500-4700,4800-4900,4000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.kind) + " '" + c.selection + "'");
        // Each case sets its own replies, in the order its keys consume them.
        replies[QStringLiteral("zqGridBtn.dll")] = c.answers;
        const QString result = open(QLatin1Char(c.kind), QString::fromLatin1(c.selection), [&](TKSelektion& f) {
            c.keys(f);
            pressOk(f);
        });
        EXPECT_EQ(result, QString::fromLatin1(c.ok));
    }
}

TEST_F(Selection, ClearingAllAndLookingUpReplacesTheList)
{
    replies[QStringLiteral("zqGridBtn.dll")] = {QStringLiteral("kstnr=200")};
    const QString result = open(QLatin1Char('K'), QStringLiteral("100"), [&](TKSelektion& f) {
        // SB_Loeschen empties the list, so the F2 lookup fills the sole new row and 100 is gone
        // from the result.
        QTest::mouseClick(f.SB_Loeschen, Qt::LeftButton);
        f.GR_Auswahl->setFocus();
        QTest::keyClick(f.GR_Auswahl, Qt::Key_F2);
        pressOk(f);
    });
    EXPECT_EQ(result, QStringLiteral("200"));
}

// A list too long for the column is cut after its last whole item, and the user is told.
TEST_F(Selection, TooLongListsAreCutWithAWarning)
{
    QStringList items;
    const QString result = open(QLatin1Char('L'), QStringLiteral("1"), [&](TKSelektion& f) {
        // The table is filled directly, bypassing the grid, with thirty nine-digit numbers. As in
        // the pure text test, only the first 25 fit within 255 characters.
        f.TA_Auswahl->EmptyTable();
        for (int i = 0; i < 30; ++i) {
            items << QString::number(100000000 + i);
            f.TA_Auswahl->Append();
            f.TA_Auswahl->FieldByName(QStringLiteral("Auswahl")).SetAsString(items.last());
            f.TA_Auswahl->Post();
        }
        pressOk(f);
    });
    EXPECT_EQ(result, items.mid(0, 25).join(QLatin1Char(',')));
    // Exactly one message, and it mentions the 255-character limit.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("255")));
}

} // namespace vamo::allocation::test
