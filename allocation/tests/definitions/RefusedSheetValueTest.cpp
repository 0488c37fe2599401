// A value the surcharge sheet refuses stops the save: the definition stays in edit with its check mark enabled,
// nothing of it is stored, and the next value typed is stored by the next save of the definition.
#include "DefinitionsMenu.h"

#include "allocation/definitions/TFZuschlag.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"

#include <QTest>

using namespace vamo;
using namespace vamo::allocation;

namespace {

class RefusedSheetValue : public vamo::allocation::test::DefinitionsMenu {
protected:
    // Clicks the value cell of the sheet row with that ID and types the text, Return at its end.
    static void typeIntoRow(TFZuschlag& f, int id, const QString& text)
    {
        grid::TsDatagrid& g = *f.GR_Detailvar;
        clickSheetValue(g, id);
        if (::testing::Test::HasFatalFailure())
            return;
        typeInto(g, text);
    }
    QVariant stored(const char* column)
    {
        return client.value(QStringLiteral("select %1 from k_verrech where kzverrech = 'Z' and verrechnr = 1")
                                .arg(QLatin1String(column)));
    }
};

TEST_F(RefusedSheetValue, ARefusedRateStopsTheSaveAndTheNextValueIsSaved)
{
    client.exec(QStringLiteral("update k_verrech set prozistfix = 2.5, prozistvar = 1, aenddatum = null "
                               "where kzverrech = 'Z' and verrechnr = 1"));
    fromMenu<TFZuschlag>(QStringLiteral("Zuschläge"), [&](TFZuschlag& f) {
        QWidget* save = f.pNavBar1->Button(QStringLiteral("SAVE"));
        ASSERT_NE(save, nullptr);
        typeIntoRow(f, 203, QStringLiteral("x")); // "Ist fix (%)"
        QTest::mouseClick(save, Qt::LeftButton);
        settle();
        EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("'x' ist kein gültiger Gleitkommawert"))) << shown.join(u'\n').toStdString();
        EXPECT_EQ(f.TA_Verrech->State(), dsEdit);
        EXPECT_TRUE(f.pNavBar1->ButtonEnabled(QStringLiteral("SAVE")));
        EXPECT_TRUE(stored("aenddatum").isNull());

        typeIntoRow(f, 202, QStringLiteral("4")); // "Ist variabel (%)"
        EXPECT_EQ(f.TA_Verrech->State(), dsEdit);
        EXPECT_TRUE(f.pNavBar1->ButtonEnabled(QStringLiteral("SAVE")));
        QTest::mouseClick(save, Qt::LeftButton);
        settle();
        EXPECT_EQ(f.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
    });
    EXPECT_DOUBLE_EQ(stored("prozistvar").toDouble(), 4.0);
    EXPECT_DOUBLE_EQ(stored("prozistfix").toDouble(), 2.5);
}

// A value typed after a save is a change of the definition again: the check mark is enabled and the save stores it.
TEST_F(RefusedSheetValue, AValueTypedAfterASaveIsSavedByTheNextOne)
{
    client.exec(QStringLiteral("update k_verrech set prozistvar = 1 where kzverrech = 'Z' and verrechnr = 1"));
    fromMenu<TFZuschlag>(QStringLiteral("Zuschläge"), [&](TFZuschlag& f) {
        QWidget* save = f.pNavBar1->Button(QStringLiteral("SAVE"));
        ASSERT_NE(save, nullptr);
        typeIntoRow(f, 202, QStringLiteral("3"));
        QTest::mouseClick(save, Qt::LeftButton);
        settle();
        ASSERT_EQ(f.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
        typeIntoRow(f, 202, QStringLiteral("6"));
        EXPECT_EQ(f.TA_Verrech->State(), dsEdit);
        EXPECT_TRUE(f.pNavBar1->ButtonEnabled(QStringLiteral("SAVE")));
        QTest::mouseClick(save, Qt::LeftButton);
        settle();
        EXPECT_EQ(f.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
    });
    EXPECT_DOUBLE_EQ(stored("prozistvar").toDouble(), 6.0);
}

// A rate typed as no finite number is refused like letters and nothing is stored; the rate keeps its value.
TEST_F(RefusedSheetValue, ARateThatIsNoFiniteNumberIsRefused)
{
    for (const QString& typed : {QStringLiteral("nan"), QStringLiteral("inf"), QStringLiteral("1e999")}) {
        client.exec(QStringLiteral("update k_verrech set prozplanvar = 3, aenddatum = null "
                                   "where kzverrech = 'Z' and verrechnr = 1"));
        shown.clear();
        fromMenu<TFZuschlag>(QStringLiteral("Zuschläge"), [&](TFZuschlag& f) {
            typeIntoRow(f, 204, typed); // "Plan variabel (%)"
            QTest::mouseClick(f.pNavBar1->Button(QStringLiteral("SAVE")), Qt::LeftButton);
            settle();
            const QString said = shown.join(u'\n');
            EXPECT_TRUE(said.contains(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(typed))) << said.toStdString();
            answers = {int(mrNo)};
        });
        EXPECT_DOUBLE_EQ(stored("prozplanvar").toDouble(), 3.0) << typed.toStdString();
        EXPECT_TRUE(stored("aenddatum").isNull()) << typed.toStdString();
    }
}

} // namespace
