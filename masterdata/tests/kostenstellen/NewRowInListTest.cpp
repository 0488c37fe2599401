// A new cost centre, made with "+" or with the copy, shows in the list with the rows above it, and the status bar
// shows the change as soon as the record is saved.
#include "KostenstellenFixture.h"

#include "framework/controls/TsEdit.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

using namespace vamo::masterdata;
using vamo::masterdata::test::CostCentreForm;

namespace {

void clickNewRowBar(vamo::grid::TsNavBar& bar, const char* word)
{
    auto* button = qobject_cast<QToolButton*>(bar.Button(QLatin1String(word)));
    ASSERT_NE(button, nullptr) << word;
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

QString newRowChangedPanel(TKKostenstellen& f)
{
    return f.StatusBar1->findChildren<QLabel*>(QStringLiteral("_vamo_panel")).value(1)->text();
}

} // namespace

TEST_F(CostCentreForm, NewRowShowsWithTheRowsAboveIt)
{
    // The copy dialog made 4500 from 3000.
    replies.insert(QStringLiteral("TStammKstKtrKopieren"), QStringLiteral("ModalResult=True\r\nkstnr=4500"));
    replies.insert(QStringLiteral("TStammKopieren"), QStringLiteral("ModalResult=True\r\nkstnr=4500"));
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, ANLBED) values (4500, 'Kopie', 'ADMIN')"));
    const int rows = client.value(QStringLiteral("select count(*) from KST")).toInt();
    const char* const buttons[] = {"COPY", "INSERT"};
    for (const char* word : buttons) {
        SCOPED_TRACE(word);
        TKKostenstellen& f = open();
        f.resize(900, 700);
        QCoreApplication::processEvents();
        ASSERT_TRUE(f.TA_Kst->Locate(QStringLiteral("KSTNR"), 3000));
        clickNewRowBar(*f.pNavBar1, word);
        const double made = f.TA_Kst->FieldByName(QStringLiteral("KSTNR")).AsFloat();
        EXPECT_GT(made, 4000.0);
        // Every row of the small demo list is loaded, the new one at its place below the rows before it.
        EXPECT_EQ(f.TA_Kst->RecordCount(), rows + (QLatin1String(word) == QLatin1String("INSERT") ? 1 : 0));
        EXPECT_EQ(f.TA_Kst->CurrentPosition(),
                  client.value(QStringLiteral("select count(*) from KST where KSTNR < ?"), {made}).toInt());
        EXPECT_GT(f.TA_Kst->CurrentPosition(), 0);
        form.reset();
    }
}

TEST_F(CostCentreForm, SaveShowsTheChangeInTheStatusBar)
{
    TKKostenstellen& f = open();
    ASSERT_TRUE(f.TA_Kst->Locate(QStringLiteral("KSTNR"), 3000));
    f.ShowTab(1);
    EXPECT_EQ(newRowChangedPanel(f), QStringLiteral("Geändert: /"));
    auto* name = f.findChild<TsEdit*>(QStringLiteral("ED_BEZEICH1"));
    ASSERT_NE(name, nullptr);
    QApplication::setActiveWindow(&f);
    name->setFocus();
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, QStringLiteral(" Nord"));
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.TA_Kst->State(), dsBrowse);
    EXPECT_TRUE(newRowChangedPanel(f).endsWith(QStringLiteral("/ADMIN"))) << newRowChangedPanel(f).toStdString();
    EXPECT_TRUE(newRowChangedPanel(f).contains(QString::number(QDate::currentDate().year()))) << newRowChangedPanel(f).toStdString();
}
