// Saving a charging definition from "Verrechnungen" as operators do it: two operators at two computers saving the
// same definition, a save whose activity prices cannot be written, a price that is no number, the fixed-value
// page's prices after the activity page was shown, the lookup of the definition number, and ✓ after a choice.
#include "DefinitionsMenu.h"
#include "tests/TestApplication.h"

#include "allocation/definitions/TFVerrechnung.h"
#include "allocation/definitions/TFZuschlag.h"
#include "framework/controls/TsEdit.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/CallerTransaction.h"
#include "framework/table/TsTable.h"
#include "shell/datamodule/SqlRows.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace vamo::allocation::test {

namespace {

class ChargingSave : public ChargingMenu {
protected:
    // Operator B at another computer: "Verrechnungen" on a connection of its own, on definition 1.
    std::unique_ptr<TFVerrechnung> openAsB(TsDatabase& desk)
    {
        std::unique_ptr<forms::TsForm> form(forms::CreateFormByName(QStringLiteral("TFVerrechnung"), {}));
        auto* f = qobject_cast<TFVerrechnung*>(form.get());
        EXPECT_NE(f, nullptr);
        if (!f)
            return {};
        form.release();
        f->TA_Verrech->SetDatabase(&desk);
        f->StartValue = QStringLiteral("verrechnr=1");
        f->show();
        settle();
        return std::unique_ptr<TFVerrechnung>(f);
    }
    static void typeName(TFVerrechnung& f, const QString& name)
    {
        QApplication::setActiveWindow(&f);
        f.ED_bezeich->setFocus();
        f.ED_bezeich->selectAll();
        QTest::keyClicks(f.ED_bezeich, name);
        settle();
    }
    static void clickSave(TFVerrechnung& f)
    {
        QTest::mouseClick(f.pNavBar1->Button(QStringLiteral("SAVE")), Qt::LeftButton); // ✓
        settle();
    }
    // Clicks the value cell of the sheet row with that ID and types the text into it.
    static void typeIntoRow(grid::TsDatagrid& g, int id, const QString& text)
    {
        TMemTable& s = *g.Sheet();
        ASSERT_TRUE(s.Locate(QStringLiteral("ID"), id)) << id;
        const QModelIndex cell = g.model()->index(s.RecNo() - 1, g.model()->columnCount() - 1);
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(cell).center());
        settle();
        typeInto(g, text);
    }
    // Chooses the line of the drop-down list with the keys, as the operator does.
    static void chooseLine(TsEdit& list, int line)
    {
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Down, Qt::AltModifier);
        QTest::keyClick(&list, Qt::Key_Home);
        for (int i = 0; i < line; ++i)
            QTest::keyClick(&list, Qt::Key_Down);
        QTest::keyClick(&list, Qt::Key_Return);
        settle();
    }
};

// A saves "A-Verr"; B's screen was read before that: B's save of "B-Verr" is refused with the conflict's words and
// B's screen shows A's definition as stored. B's next save, on what B now sees, is stored; A's own save twice in
// a row is no conflict.
TEST_F(ChargingSave, ASaveOverADefinitionStoredMeanwhileIsRefusedAndReadAgain)
{
    const std::unique_ptr<TsDatabase> desk = client.connect();
    auto b = openAsB(*desk);
    ASSERT_TRUE(b);
    fromMenu<TFVerrechnung>(QStringLiteral("Verrechnungen"), [&](TFVerrechnung& a) {
        typeName(a, QStringLiteral("A-Verr"));
        clickSave(a);
        ASSERT_EQ(a.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
        typeName(a, QStringLiteral("A-Verr2"));
        clickSave(a);
        ASSERT_EQ(a.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
        ASSERT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
        ASSERT_EQ(stored(QStringLiteral("bezeich")), QStringLiteral("A-Verr2"));

        typeName(*b, QStringLiteral("B-Verr"));
        clickSave(*b);
        const QString said = shown.join(u'\n');
        EXPECT_TRUE(said.contains(QStringLiteral("inzwischen von einem anderen Bediener geändert"))) << said.toStdString();
        EXPECT_EQ(stored(QStringLiteral("bezeich")), QStringLiteral("A-Verr2"));
        EXPECT_EQ(b->TA_Verrech->State(), dsBrowse);
        EXPECT_EQ(b->ED_bezeich->text(), QStringLiteral("A-Verr2"));
        shown.clear();

        typeName(*b, QStringLiteral("B-Verr"));
        clickSave(*b);
        EXPECT_EQ(b->TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    });
    EXPECT_EQ(stored(QStringLiteral("bezeich")), QStringLiteral("B-Verr"));
}

// The price of activity type 2 is held by another workstation's open work: the save fails, and the activity
// prices it wrote before (activity type 1) are not held by an open transaction of the form.
TEST_F(ChargingSave, AFailedPriceUpdateLeavesNoTransactionOpen)
{
    const std::unique_ptr<TsDatabase> desk = client.connect();
    byCommand<TFVerrechnung>(QStringLiteral("TFVerrechnung"), QString::fromLatin1(kStart), [&](TFVerrechnung& f) {
        setValue(*f.GR_Detail, 209, QStringLiteral("JA - verwenden"));
        setValue(*f.GR_Detail, 203, QStringLiteral("7,5"));
        setValue(*f.GR_Detail, 210, QStringLiteral("8,5"));
        {
            table::CallerTransaction other(*desk);
            datamodule::execIn(other.transaction(), QStringLiteral("update k_leistung set bezeich = bezeich where leistnr = 2"));
            const vamo::test::ExpectedActionErrors refused;
            QTest::keyClick(f.GR_Detail, Qt::Key_S, Qt::ControlModifier);
            settle();
            EXPECT_EQ(refused.texts().size(), 1);
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_EQ(f.TA_Verrech->State(), dsEdit);
            other.Rollback();
        }
        // Another workstation changes activity type 1 at once: nothing of the failed save holds it.
        table::CallerTransaction next(*desk);
        EXPECT_NO_THROW(datamodule::execIn(next.transaction(), QStringLiteral("update k_leistung set preisistfix = 9 where leistnr = 1")));
        next.Rollback();
        answers = {int(mrNo)};
    });
    EXPECT_DOUBLE_EQ(price(1, "preisistvar").toDouble(), 2);
}

// Letters in a price are refused with the words a number cell gives, and nothing is stored: neither the
// definition's price on the fixed-value page nor an activity type's price.
TEST_F(ChargingSave, APriceThatIsNoNumberIsRefusedAndNothingIsStored)
{
    client.exec(QStringLiteral("update k_verrech set preisistvar = 10 where kzverrech = 'R' and verrechnr = 1"));
    byCommand<TFVerrechnung>(QStringLiteral("TFVerrechnung"), QString::fromLatin1(kStart), [&](TFVerrechnung& f) {
        typeIntoRow(*f.GR_Detail, 203, QStringLiteral("x"));
        QTest::keyClick(f.GR_Detail, Qt::Key_S, Qt::ControlModifier);
        settle();
        EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("kein gültiger Gleitkommawert"))) << shown.join(u'\n').toStdString();
        EXPECT_EQ(f.TA_Verrech->State(), dsEdit);
        answers = {int(mrNo)};
    });
    EXPECT_DOUBLE_EQ(price(1, "preisistvar").toDouble(), 2);

    client.exec(QStringLiteral("update k_verrech set kzverteil = 'F', kzpreise = '2' where kzverrech = 'R' and verrechnr = 1"));
    shown.clear();
    fromMenu<TFVerrechnung>(QStringLiteral("Verrechnungen"), [&](TFVerrechnung& f) {
        ASSERT_EQ(f.PC_Mengen->currentWidget(), f.TS_Festwerte);
        typeIntoRow(*f.GR_Preis, 201, QStringLiteral("x"));
        clickSave(f);
        EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("kein gültiger Gleitkommawert"))) << shown.join(u'\n').toStdString();
        answers = {int(mrNo)};
    });
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("preisistvar")).toDouble(), 10);
}

// A price typed as no finite number ("nan", "inf", beyond the range of a number) is refused with the words a number
// cell gives, and nothing is stored: neither an activity type's price nor the definition's price on the fixed-value
// page. A price in the German form with thousands is stored as that number.
TEST_F(ChargingSave, APriceThatIsNoFiniteNumberIsRefusedAndNothingIsStored)
{
    const auto refusedWith = [&](const QString& typed) {
        const QString said = shown.join(u'\n');
        EXPECT_TRUE(said.contains(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(typed))) << said.toStdString();
    };
    byCommand<TFVerrechnung>(QStringLiteral("TFVerrechnung"), QString::fromLatin1(kStart), [&](TFVerrechnung& f) {
        typeIntoRow(*f.GR_Detail, 203, QStringLiteral("nan"));
        QTest::keyClick(f.GR_Detail, Qt::Key_S, Qt::ControlModifier);
        settle();
        refusedWith(QStringLiteral("nan"));
        EXPECT_EQ(f.TA_Verrech->State(), dsEdit);
        answers = {int(mrNo)};
    });
    EXPECT_DOUBLE_EQ(price(1, "preisistvar").toDouble(), 2);

    for (const QString& typed : {QStringLiteral("nan"), QStringLiteral("inf"), QStringLiteral("-inf"), QStringLiteral("1e999")}) {
        client.exec(QStringLiteral("update k_verrech set kzverteil = 'F', kzpreise = '2', preisistvar = 10 "
                                   "where kzverrech = 'R' and verrechnr = 1"));
        shown.clear();
        fromMenu<TFVerrechnung>(QStringLiteral("Verrechnungen"), [&](TFVerrechnung& f) {
            ASSERT_EQ(f.PC_Mengen->currentWidget(), f.TS_Festwerte);
            typeIntoRow(*f.GR_Preis, 201, typed); // "Ist variabel"
            clickSave(f);
            refusedWith(typed);
            EXPECT_EQ(f.TA_Verrech->State(), dsEdit) << typed.toStdString();
            answers = {int(mrNo)};
        });
        EXPECT_DOUBLE_EQ(stored(QStringLiteral("preisistvar")).toDouble(), 10) << typed.toStdString();
    }

    shown.clear();
    fromMenu<TFVerrechnung>(QStringLiteral("Verrechnungen"), [&](TFVerrechnung& f) {
        typeIntoRow(*f.GR_Preis, 201, QStringLiteral("1.234,50"));
        clickSave(f);
        EXPECT_EQ(f.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
    });
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("preisistvar")).toDouble(), 1234.5);
}

// F -> L -> F: the activity page's "NEIN" for one price for all activity types does not stay behind the
// fixed-value page, whose prices are the ones a run takes.
TEST_F(ChargingSave, TheFixedValuePagesPricesAreTheOnesStored)
{
    client.exec(QStringLiteral("update k_verrech set kzverteil = 'F', kzpreise = '1', kzlartpreise = 'J' "
                               "where kzverrech = 'R' and verrechnr = 1"));
    fromMenu<TFVerrechnung>(QStringLiteral("Verrechnungen"), [&](TFVerrechnung& f) {
        ASSERT_EQ(f.PC_Mengen->currentWidget(), f.TS_Festwerte);
        chooseLine(*f.ED_KZVERTEIL, 1); // L-Leistungsarten
        ASSERT_EQ(f.PC_Mengen->currentWidget(), f.TS_Leistung);
        setValue(*f.GR_Detail, 201, QStringLiteral("NEIN"));
        settle();
        chooseLine(*f.ED_KZVERTEIL, 0); // F-Festwert
        ASSERT_EQ(f.PC_Mengen->currentWidget(), f.TS_Festwerte);
        typeIntoRow(*f.GR_Preis, 201, QStringLiteral("2,5"));
        clickSave(f);
        EXPECT_EQ(f.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
    });
    EXPECT_EQ(stored(QStringLiteral("kzverteil")), QStringLiteral("F"));
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("preisistvar")).toDouble(), 2.5);
    EXPECT_EQ(stored(QStringLiteral("kzlartpreise")), QStringLiteral("J"));
}

// ✓ after "JA" for one price for all activity types saves and ends the edit: closing asks nothing.
TEST_F(ChargingSave, SavingAfterAChoiceEndsTheEdit)
{
    fromMenu<TFVerrechnung>(QStringLiteral("Verrechnungen"), [&](TFVerrechnung& f) {
        // The row's list opened with Alt+Down, its first line taken with Return, ✓ with the cell's editor open.
        grid::TsDatagrid& g = *f.GR_Detail;
        const QModelIndex cell = g.model()->index(g.model()->rowCount() - 1, g.model()->columnCount() - 1);
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(cell).center());
        settle();
        QTest::keyClick(&g, Qt::Key_Down, Qt::AltModifier);
        settle();
        QTest::keyClick(focused(g), Qt::Key_Home);
        QTest::keyClick(focused(g), Qt::Key_Return);
        settle();
        clickSave(f);
        EXPECT_EQ(f.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
        EXPECT_FALSE(f.pNavBar1->Button(QStringLiteral("SAVE"))->isEnabled());
    });
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(stored(QStringLiteral("kzlartpreise")), QStringLiteral("J"));
}

// A name typed and stored with ✓, in "Verrechnungen" and in "Zuschläge": the status bar shows the change as
// stored, its day and operator, not the state before the save.
TEST_F(ChargingSave, AfterTheCheckMarkTheStatusBarShowsTheStoredChange)
{
    const auto changeShown = [](QStatusBar& bar) {
        const auto panels = bar.findChildren<QLabel*>(QStringLiteral("_vamo_panel"), Qt::FindDirectChildrenOnly);
        return panels.size() > 1 ? panels[1]->text() : QStringLiteral("<no panel>");
    };
    const auto check = [&](const QString& shownText, QChar kind) {
        const QString operatorName =
            client.value(QStringLiteral("select AENDBED from k_verrech where kzverrech = ? and verrechnr = 1"), {QString(kind)})
                .toString()
                .trimmed();
        EXPECT_FALSE(operatorName.isEmpty());
        EXPECT_TRUE(shownText.startsWith(QStringLiteral("Geändert: ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))))
            << shownText.toStdString();
        EXPECT_TRUE(shownText.endsWith(u'/' + operatorName)) << shownText.toStdString();
    };
    fromMenu<TFVerrechnung>(QStringLiteral("Verrechnungen"), [&](TFVerrechnung& f) {
        typeName(f, QStringLiteral("Neu benannt"));
        clickSave(f);
        ASSERT_EQ(f.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
        check(changeShown(*f.StatusBar1), QLatin1Char('R'));
    });
    fromMenu<TFZuschlag>(QStringLiteral("Zuschläge"), [&](TFZuschlag& f) {
        QApplication::setActiveWindow(&f);
        f.ED_Bezeich->setFocus();
        f.ED_Bezeich->selectAll();
        QTest::keyClicks(f.ED_Bezeich, QStringLiteral("Neu benannt"));
        settle();
        QTest::mouseClick(f.pNavBar1->Button(QStringLiteral("SAVE")), Qt::LeftButton); // ✓
        settle();
        ASSERT_EQ(f.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
        check(changeShown(*f.StatusBar1), QLatin1Char('Z'));
    });
    EXPECT_EQ(stored(QStringLiteral("bezeich")), QStringLiteral("Neu benannt"));
    EXPECT_EQ(stored(QStringLiteral("bezeich"), QLatin1Char('Z')), QStringLiteral("Neu benannt"));
}

// "..." beside the number of "Verrechnungen" and "Zuschläge" hands the edit's lookup list of the definitions to the
// lookup service, which lists them and positions the form on the chosen one.
TEST_F(ChargingSave, TheNumbersDotsOpenTheLookupList)
{
    QStringList lookups; // the list each click asks the service for
    menu->answer = [&](const CommandRequest& r, QString&) {
        if (r.Name.compare(QLatin1String("zqGridBtn.dll"), Qt::CaseInsensitive) != 0)
            return false;
        const auto* edit = qobject_cast<const TsEdit*>(r.Sender);
        lookups << (edit ? edit->objectName() + u':' + edit->Dialog.Dialog.toLower() : QStringLiteral("?"));
        return true;
    };
    const auto clickDots = [](TsEdit& edit) {
        auto* dots = edit.findChild<QToolButton*>(QStringLiteral("SB_") + edit.objectName());
        ASSERT_NE(dots, nullptr);
        ASSERT_TRUE(dots->isVisible());
        QTest::mouseClick(dots, Qt::LeftButton);
        settle();
    };
    fromMenu<TFVerrechnung>(QStringLiteral("Verrechnungen"), [&](TFVerrechnung& f) { clickDots(*f.ED_Verrechnr); });
    fromMenu<TFZuschlag>(QStringLiteral("Zuschläge"), [&](TFZuschlag& f) { clickDots(*f.ED_Verrechnr); });
    menu->answer = nullptr;
    EXPECT_EQ(lookups, (QStringList{QStringLiteral("ED_Verrechnr:kverrechnung"), QStringLiteral("ED_Verrechnr:kzuschlag")}));
}

} // namespace

} // namespace vamo::allocation::test
