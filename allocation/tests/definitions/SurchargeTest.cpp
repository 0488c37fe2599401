// Surcharge definitions: the sheet's rows and what its choice rows show (pure), and the form from the menu with
// the reference selection editor on a selection row and the surcharge kind stored on saving.
#include "DefinitionsMenu.h"

#include "allocation/definitions/SurchargeSheet.h"
#include "allocation/definitions/TFZuschlag.h"
#include "allocation/selection/TKSelektion.h"
#include "framework/controls/TsEdit.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <QToolButton>

using namespace vamo;
using namespace vamo::allocation;

TEST(SurchargeSheet, ChoiceRowsShowTheLineOfTheirValueOrPreset)
{
    const QStringList shares{QStringLiteral(" - fixe/variable - Kostenanteile"), QStringLiteral("F - nur fixe Kostenanteile"),
                             QStringLiteral("V - nur variable Kostenanteile")};
    struct Case {
        int button;
        const char* preset;
        const char* stored;
        QString shown;
    } cases[] = {
        {1, "NEIN", "", "NEIN"},  {1, "JA", "", "JA"},  {1, "JA", "N", "NEIN"}, {1, "", "J", "JA"},
        {1, "", "", "JA"},        {1, "JA", "X", ""},   {2, "", "", shares[0]}, {2, "", "F", shares[1]},
        {2, "", "V", shares[2]},  {2, "", "X", ""},     {0, "", "12,5", "12,5"}, {5, "", "100-200", "100-200"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(surchargeShownValue(c.button, shares, QString::fromLatin1(c.preset), QString::fromLatin1(c.stored)), c.shown)
            << c.button << c.preset << c.stored;
}

TEST(SurchargeSheet, TheTwentyOneRowsAndTheKindsOfTheirSelections)
{
    const auto& rows = surchargeSheetRows();
    ASSERT_EQ(rows.size(), 21u);
    QStringList selections;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, int(201 + i));
        if (rows[i].button == 5)
            selections << QString::number(rows[i].id) + QLatin1Char(':') + QString(surchargeSelectionKind(rows[i].field));
    }
    EXPECT_EQ(selections, (QStringList{"210:A", "211:K", "213:T", "217:A", "218:K", "220:T"}));
    EXPECT_EQ(surchargeSelectionKind(QStringLiteral("SENDEKOART")), QLatin1Char('A'));
    EXPECT_TRUE(surchargeSelectionKind(QStringLiteral("KZREFKST1")).isNull());
    EXPECT_TRUE(rows[7].readOnly && rows[14].readOnly); // the two group rows
    EXPECT_EQ(rows[7].text, QStringLiteral("Gemeinkostendefinition"));
    EXPECT_EQ(rows[14].parent, 200);
    EXPECT_EQ(rows[15].parent, 215);
}

namespace {

class SurchargeForm : public vamo::allocation::test::DefinitionsMenu {
protected:
    // The text the grid shows in the value cell of the sheet row with that ID.
    static QString cellText(TFZuschlag& f, int id)
    {
        grid::TsDatagrid& g = *f.GR_Detailvar;
        TMemTable& s = *g.Sheet();
        if (!s.Locate(QStringLiteral("ID"), id))
            return QStringLiteral("<no row>");
        const int row = s.RecNo() - 1;
        for (int c = 0; c < g.model()->columnCount(); ++c)
            if (g.gridModel()->Column(c).FieldName == QLatin1String("Wert"))
                return g.model()->data(g.model()->index(row, c), Qt::DisplayRole).toString();
        return QStringLiteral("<no column>");
    }
    // The "inklusive / exklusive" row of surcharge 1, stored as `before` (nullptr: NULL), opened from the menu; its
    // value cell clicked, `choose` acts on it, then the bar's check mark: the sheet shows `shownAfter` and the
    // definition holds `storedAfter`.
    void yesNoRoundTrip(const char* before, const std::function<void(TFZuschlag&, grid::TsDatagrid&)>& choose,
                        const char* shownAfter, const char* storedAfter)
    {
        client.exec(QStringLiteral("update k_verrech set kzrefkst1 = ? where kzverrech = 'Z' and verrechnr = 1"),
                    {before ? QVariant(QString::fromLatin1(before)) : QVariant()});
        shown.clear();
        fromMenu<TFZuschlag>(QStringLiteral("Zuschläge"), [&](TFZuschlag& f) {
            grid::TsDatagrid& g = *f.GR_Detailvar;
            clickSheetValue(g, 212); // "inklusive / exklusive"
            if (HasFatalFailure())
                return;
            choose(f, g);
            if (HasFatalFailure())
                return;
            QTest::mouseClick(f.pNavBar1->Button(QStringLiteral("SAVE")), Qt::LeftButton); // ✓
            settle();
            EXPECT_EQ(f.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
            EXPECT_EQ(cellText(f, 212), QString::fromLatin1(shownAfter));
        });
        EXPECT_EQ(stored(QStringLiteral("kzrefkst1"), QLatin1Char('Z')), QString::fromLatin1(storedAfter));
    }
    // F2 on the sheet's cost-centre row opens the selection editor; `choose` acts on it, then OK is clicked.
    static void selectOnCentreRow(TFZuschlag& f, const std::function<void(TKSelektion&)>& choose, bool& seen)
    {
        ASSERT_TRUE(f.GR_Detailvar->Sheet()->Locate(QStringLiteral("ID"), 211));
        f.GR_Detailvar->setFocus();
        vamo::allocation::test::driveModal<TKSelektion>(
            [&] {
                QTest::keyClick(f.GR_Detailvar, Qt::Key_F2);
                return QString();
            },
            [](TKSelektion& d) { return d.TA_Auswahl->Active(); },
            [&](TKSelektion& d) {
                choose(d);
                QTest::mouseClick(d.pNavBar1->findChild<QToolButton*>(QStringLiteral("SAVE")), Qt::LeftButton);
            },
            &seen);
    }
};

TEST_F(SurchargeForm, FromTheMenuTheSheetShowsTheDefinitionAndF2EditsTheCostCentres)
{
    bool selectionSeen = false;
    fromMenu<TFZuschlag>(QStringLiteral("Zuschläge"), [&](TFZuschlag& f) {
        EXPECT_EQ(f.TA_Verrech->FieldByName(QStringLiteral("VERRECHNR")).AsInteger(), 1);
        EXPECT_EQ(f.PC_Detail->currentWidget(), f.TS_Zuschlagsatz);
        EXPECT_EQ(cellText(f, 201), QStringLiteral("NEIN"));
        EXPECT_EQ(cellText(f, 209), QStringLiteral(" - fixe/variable - Kostenanteile"));
        EXPECT_EQ(cellText(f, 211), QStringLiteral("100"));
        EXPECT_EQ(cellText(f, 212), QStringLiteral("JA"));

        // F2 on the cost-centre row opens the editor for cost centres with the row's selection; "&Alle" is taken.
        QChar kind;
        QString given;
        selectOnCentreRow(f, [&](TKSelektion& d) {
            kind = d.AccountKind;
            given = d.SelectionText;
            QTest::mouseClick(d.RB_Alle, Qt::LeftButton, {}, QPoint(5, d.RB_Alle->height() / 2));
        }, selectionSeen);
        settle();
        EXPECT_EQ(kind, QLatin1Char('K'));
        EXPECT_EQ(given, QStringLiteral("100"));
        EXPECT_EQ(f.TA_Verrech->State(), dsEdit);
        EXPECT_EQ(cellText(f, 211), QStringLiteral("1-999999999999"));
        QTest::keyClick(f.GR_Detailvar, Qt::Key_S, Qt::ControlModifier);
        settle();
    });
    EXPECT_TRUE(selectionSeen);
    EXPECT_EQ(stored(QStringLiteral("refkst1"), QLatin1Char('Z')), QStringLiteral("1-999999999999"));
}

TEST_F(SurchargeForm, ChoosingTheOverheadRateStoresG)
{
    client.exec(QStringLiteral("update k_verrech set kzverteil = null where kzverrech = 'Z' and verrechnr = 1"));
    fromMenu<TFZuschlag>(QStringLiteral("Zuschläge"), [&](TFZuschlag& f) {
        EXPECT_EQ(f.ED_Zuschart->QLineEdit::text(), QStringLiteral("Prozentsatz"));
        EXPECT_EQ(f.PC_Detail->currentWidget(), f.TS_Prozentsatz);
        f.ED_Zuschart->setFocus();
        QTest::keyClick(f.ED_Zuschart, Qt::Key_Down, Qt::AltModifier);
        QTest::keyClick(f.ED_Zuschart, Qt::Key_Down);
        QTest::keyClick(f.ED_Zuschart, Qt::Key_Return);
        settle();
        EXPECT_EQ(f.ED_Zuschart->QLineEdit::text(), QStringLiteral("Gemeinkosten-Zuschlagsatz"));
        EXPECT_EQ(f.PC_Detail->currentWidget(), f.TS_Zuschlagsatz);
        QTest::keyClick(f.ED_Zuschart, Qt::Key_S, Qt::ControlModifier);
        settle();
    });
    EXPECT_EQ(stored(QStringLiteral("kzverteil"), QLatin1Char('Z')), QStringLiteral("G"));
}

// The reference cost type of a percentage surcharge is stored as the selections write cost types ("." as decimal
// separator, no decimals for a whole number); the edit shows a stored number of the old form ("4000,00") and of
// the key form alike.
TEST_F(SurchargeForm, TheReferenceCostTypeIsStoredInTheKeyForm)
{
    struct Case {
        const char* stored;
        const char* shown;
        const char* typed;
        const char* storedAfter;
    } cases[] = {
        {"4000,00", "4000,00", nullptr, "4000,00"},
        {"4100.5", "4100,50", nullptr, "4100.5"},
        {"", "", "4000", "4000"},
        {"4000,00", "4000,00", "4100,5", "4100.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored + std::string(" ") + (c.typed ? c.typed : "-"));
        client.exec(QStringLiteral("update k_verrech set kzverteil = 'P', sendekoart = ? where kzverrech = 'Z' and verrechnr = 1"),
                    {QString::fromLatin1(c.stored)});
        fromMenu<TFZuschlag>(QStringLiteral("Zuschläge"), [&](TFZuschlag& f) {
            ASSERT_EQ(f.PC_Detail->currentWidget(), f.TS_Prozentsatz);
            EXPECT_EQ(f.ED_Sendekoart->QLineEdit::text(), QString::fromLatin1(c.shown));
            if (!c.typed)
                return;
            f.ED_Sendekoart->setFocus();
            f.ED_Sendekoart->selectAll();
            QTest::keyClicks(f.ED_Sendekoart, QString::fromLatin1(c.typed));
            QTest::keyClick(f.ED_Sendekoart, Qt::Key_S, Qt::ControlModifier);
            settle();
            EXPECT_EQ(f.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
        });
        EXPECT_EQ(stored(QStringLiteral("sendekoart"), QLatin1Char('Z')), QString::fromLatin1(c.storedAfter));
    }
}

// OK on a selection whose entries were all removed ("Alle löschen") clears the reference range; it is no cancel.
TEST_F(SurchargeForm, ClearingEveryEntryOfASelectionStoresAnEmptyRange)
{
    bool selectionSeen = false;
    fromMenu<TFZuschlag>(QStringLiteral("Zuschläge"), [&](TFZuschlag& f) {
        selectOnCentreRow(f, [](TKSelektion& d) { QTest::mouseClick(d.SB_Loeschen, Qt::LeftButton); }, selectionSeen);
        settle();
        EXPECT_EQ(f.TA_Verrech->State(), dsEdit);
        EXPECT_EQ(cellText(f, 211), QString());
        QTest::mouseClick(f.pNavBar1->Button(QStringLiteral("SAVE")), Qt::LeftButton);
        settle();
        EXPECT_EQ(f.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
    });
    EXPECT_TRUE(selectionSeen);
    EXPECT_EQ(stored(QStringLiteral("refkst1"), QLatin1Char('Z')), QString());
}

// A rate typed into the sheet takes a number only: a letter is refused with the words of a number cell, the sheet
// shows the stored rate again and the save stops, keeping it; a number is stored.
TEST_F(SurchargeForm, ARateTakesANumberOnly)
{
    struct Case {
        const char* typed;
        const char* message; // empty: taken
        double storedAfter;
    } cases[] = {
        {"x", "'x' ist kein gültiger Gleitkommawert", 2.5},
        {"3a", "'3a' ist kein gültiger Gleitkommawert", 2.5},
        {"7,5", "", 7.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        client.exec(QStringLiteral("update k_verrech set prozistfix = 2.5 where kzverrech = 'Z' and verrechnr = 1"));
        shown.clear();
        fromMenu<TFZuschlag>(QStringLiteral("Zuschläge"), [&](TFZuschlag& f) {
            grid::TsDatagrid& g = *f.GR_Detailvar;
            clickSheetValue(g, 203); // "Ist fix (%)"
            if (HasFatalFailure())
                return;
            typeInto(g, QString::fromLatin1(c.typed));
            QTest::keyClick(&g, Qt::Key_S, Qt::ControlModifier);
            settle();
            const QString said = shown.join(u'\n');
            if (*c.message) {
                EXPECT_TRUE(said.contains(QString::fromUtf8(c.message))) << said.toStdString();
                EXPECT_EQ(cellText(f, 203).toStdString(), "2,5");
            } else {
                EXPECT_TRUE(said.isEmpty()) << said.toStdString();
            }
            // A refused rate stops the save: the definition stays in edit for another value.
            EXPECT_EQ(f.TA_Verrech->State(), *c.message ? dsEdit : dsBrowse) << said.toStdString();
        });
        EXPECT_DOUBLE_EQ(client.value(QStringLiteral("select prozistfix from k_verrech where kzverrech = 'Z' and verrechnr = 1"))
                             .toDouble(),
                         c.storedAfter);
    }
}

// A rate typed into the sheet shows in its cell while it waits for ✓, also once another window has the focus and
// the cell's editor is closed; ✓ stores it.
TEST_F(SurchargeForm, ATypedRateShowsInTheSheetUntilItIsStored)
{
    QString pending;
    fromMenu<TFZuschlag>(QStringLiteral("Zuschläge"), [&](TFZuschlag& f) {
        grid::TsDatagrid& g = *f.GR_Detailvar;
        clickSheetValue(g, 203); // "Ist fix (%)"
        if (HasFatalFailure())
            return;
        typeInto(g, QStringLiteral("7"));
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        other.setFocus();
        settle();
        ASSERT_FALSE(g.EditorShown());
        // The current row is the one typed into: its cell as the grid shows it, the row not moved.
        for (int c = 0; c < g.model()->columnCount(); ++c)
            if (g.gridModel()->Column(c).FieldName == QLatin1String("Wert"))
                pending = g.model()->data(g.model()->index(g.Sheet()->RecNo() - 1, c), Qt::DisplayRole).toString();
        QApplication::setActiveWindow(&f);
        QTest::mouseClick(f.pNavBar1->Button(QStringLiteral("SAVE")), Qt::LeftButton); // ✓
        settle();
        EXPECT_EQ(f.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
        EXPECT_EQ(cellText(f, 203).toStdString(), "7");
    });
    EXPECT_EQ(pending.toStdString(), "7");
    EXPECT_DOUBLE_EQ(client.value(QStringLiteral("select prozistfix from k_verrech where kzverrech = 'Z' and verrechnr = 1"))
                         .toDouble(),
                     7);
}

// "inklusive / exklusive" chosen from the row's list with the keys and saved with ✓: the sheet shows the choice and
// the definition stores its code, NEIN as well as JA (shown as the preset while nothing is stored).
TEST_F(SurchargeForm, AYesNoRowStoresAndShowsTheChoice)
{
    struct Case {
        const char* storedBefore; // nullptr: NULL
        int line;                 // of "JA", "NEIN"
        const char* shownAfter;
        const char* storedAfter;
    } cases[] = {
        {nullptr, 1, "NEIN", "N"},
        {"N", 0, "JA", "J"},
        {nullptr, 0, "JA", "J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.storedBefore ? c.storedBefore : "NULL") + " -> " + c.storedAfter);
        yesNoRoundTrip(c.storedBefore, [&](TFZuschlag&, grid::TsDatagrid& g) {
            QTest::keyClick(&g, Qt::Key_Down, Qt::AltModifier);
            settle();
            // The line clicked in the opened list; ✓ follows at once, the cell's editor still open with it.
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            auto* view = popup->findChild<QAbstractItemView*>();
            ASSERT_NE(view, nullptr);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(c.line, 0)).center());
            settle();
        }, c.shownAfter, c.storedAfter);
    }
}

// "inklusive / exklusive" typed into the row's value cell after a click on it, then Return and ✓: what is typed
// replaces the value shown (it is not added to it), and the line it names is taken in either case, NEIN as well as JA.
TEST_F(SurchargeForm, AYesNoRowTakesTheLineTypedIntoIt)
{
    struct Case {
        const char* storedBefore; // nullptr: NULL
        const char* typed;
        const char* shownAfter;
        const char* storedAfter;
    } cases[] = {
        {"J", "NEIN", "NEIN", "N"},
        {"J", "N", "NEIN", "N"},
        {"N", "JA", "JA", "J"},
        {"N", "j", "JA", "J"},
        {nullptr, "n", "NEIN", "N"},
        {nullptr, "nein", "NEIN", "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.storedBefore ? c.storedBefore : "NULL") + " typed " + c.typed);
        yesNoRoundTrip(c.storedBefore, [&](TFZuschlag&, grid::TsDatagrid& g) { typeInto(g, QString::fromLatin1(c.typed)); },
                       c.shownAfter, c.storedAfter); // typed, then Return
    }
}

} // namespace
