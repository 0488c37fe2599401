// The combos of the activity-type and ident-number forms store what they show: a row saved with its combos
// untouched, a row inserted through the navigation bar and the rows of the demo client hold the shown items.
#include "ActivityTypeFixture.h"

#include "framework/controls/TsEdit.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "masterdata/identnummern/TKIdentnummern.h"
#include "masterdata/leistungsarten/TKLeistungsarten.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

using namespace vamo::masterdata;

namespace {

class ShownComboValues : public test::ActivityTypeClient {
protected:
    // Types a character into the record's name field and saves with Ctrl+S, as the user does.
    void typeAndSave(vamo::forms::TsForm& form, TsTable& table, const QString& nameField)
    {
        TsEdit* name = nullptr;
        for (TsEdit* e : form.findChildren<TsEdit*>())
            if (e->DataField().compare(nameField, Qt::CaseInsensitive) == 0)
                name = e;
        ASSERT_NE(name, nullptr);
        QApplication::setActiveWindow(&form);
        name->setFocus();
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClicks(name, QStringLiteral("x"));
        EXPECT_EQ(table.State(), dsEdit);
        QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
        wait(20);
        EXPECT_EQ(table.State(), dsBrowse);
    }
    void clickInsert(vamo::grid::TsNavBar& bar)
    {
        auto* insert = qobject_cast<QToolButton*>(bar.Button(QStringLiteral("INSERT")));
        ASSERT_NE(insert, nullptr);
        QTest::mouseClick(insert, Qt::LeftButton);
        wait(20);
    }
};

const char* const activityColumns = "coalesce(ERFASSART, '-') || coalesce(SUMANZEIGE, '-') || coalesce(KZISTERF, '-')";

TEST_F(ShownComboValues, ActivityTypesStoreManualSumAndActualCapture)
{
    const auto stored = [&](int leistnr) {
        return client.value(QStringLiteral("select %1 from K_LEISTUNG where LEISTNR = ?").arg(QLatin1String(activityColumns)),
                            {leistnr}).toString();
    };
    // The demo client's own rows.
    for (int demo : {1, 2, 3})
        EXPECT_EQ(stored(demo), QStringLiteral("MSJ")) << demo;

    TKLeistungsarten& f = show<TKLeistungsarten>(QStringLiteral("TKLeistungsarten"));
    // A row without the columns: the combos show the first items, a save stores them.
    ASSERT_EQ(stored(4), QStringLiteral("---"));
    ASSERT_TRUE(f.TA_Lart->Locate(QStringLiteral("LEISTNR"), 4));
    f.ShowTab(1);
    EXPECT_EQ(f.ED_Erfassart->text(), QStringLiteral("Manuell"));
    typeAndSave(f, *f.TA_Lart, QStringLiteral("BEZEICH"));
    EXPECT_EQ(stored(4), QStringLiteral("MSJ"));

    // A new row stores them at once.
    clickInsert(*f.pNavBar1);
    const int created = f.TA_Lart->FieldByName(QStringLiteral("LEISTNR")).AsInteger();
    ASSERT_GT(created, 4);
    EXPECT_EQ(stored(created), QStringLiteral("MSJ"));
    typeAndSave(f, *f.TA_Lart, QStringLiteral("BEZEICH"));
    EXPECT_EQ(stored(created), QStringLiteral("MSJ"));
}

TEST_F(ShownComboValues, IdentNumbersStoreNoVipCheck)
{
    const auto stored = [&](const QString& identnr) {
        return client.value(QStringLiteral("select coalesce(VIP, '-') from IDENT where IDENTNR = ?"), {identnr}).toString();
    };
    EXPECT_EQ(stored(QStringLiteral("1001")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("1002")), QStringLiteral("0"));

    TKIdentnummern& f = show<TKIdentnummern>(QStringLiteral("TKIdentnummern"));
    ASSERT_EQ(stored(QStringLiteral("4711")), QStringLiteral("-"));
    ASSERT_TRUE(f.TA_Ident->Locate(QStringLiteral("IDENTNR"), QStringLiteral("4711")));
    f.ShowTab(1);
    EXPECT_EQ(f.ED_VIP->text(), QStringLiteral("0 - keine Kontrolle"));
    typeAndSave(f, *f.TA_Ident, QStringLiteral("BEZEICH1"));
    EXPECT_EQ(stored(QStringLiteral("4711")), QStringLiteral("0"));

    clickInsert(*f.pNavBar1);
    const QString created = f.TA_Ident->FieldByName(QStringLiteral("IDENTNR")).AsString();
    ASSERT_FALSE(created.isEmpty());
    EXPECT_EQ(stored(created), QStringLiteral("0"));
}

} // namespace
