// Leaving the cost-centre form with a change: the operator opens cost centre 1000 from the menu, types into the last
// field of the record (the remark) and clicks the bar's Exit. The close question decides: "Nein" leaves the row as it
// was, "Ja" stores it, and nothing is stored before the answer. A date the edit refuses keeps the record from being
// stored by the field after it. Every question here is a window of its own that takes the focus, as the program's
// dialog does.
#include "../kostentraeger/AccountMenu.h"
#include "KostenstellenFixture.h"

#include "framework/controls/TsEdit.h"
#include "framework/controls/TsMemo.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace vamo::masterdata;
using vamo::masterdata::test::AccountMenu;
using vamo::masterdata::test::CostCentreForm;

class LeavingWithChanges : public CostCentreForm {
protected:
    void SetUp() override
    {
        CostCentreForm::SetUp();
        setMessageSeam([this](const MessageRequest& r) {
            messages.push_back(r);
            QWidget box;
            box.setWindowTitle(r.caption);
            auto* ok = new QPushButton(QStringLiteral("OK"), &box);
            box.show();
            QApplication::setActiveWindow(&box);
            ok->setFocus(Qt::ActiveWindowFocusReason);
            settle();
            if (whileAsked)
                whileAsked();
            return r.style.buttons.size() > 1 ? answer : int(mrOk);
        });
    }

    // Runs while a question shows, before it is answered.
    std::function<void()> whileAsked;

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Cost centre 1000 on the edit page of the form the menu opened.
    static TKKostenstellen& onRecord(vamo::forms::TsForm& form)
    {
        auto* f = qobject_cast<TKKostenstellen*>(&form);
        EXPECT_NE(f, nullptr);
        EXPECT_TRUE(f->TA_Kst->Locate(QStringLiteral("KSTNR"), QStringLiteral("1000")));
        settle();
        QTest::mouseDClick(f->GR_Auswahl->viewport(), Qt::LeftButton, {},
                           f->GR_Auswahl->visualRect(f->GR_Auswahl->currentIndex()).center());
        settle();
        EXPECT_TRUE(f->EditPageShown());
        QApplication::setActiveWindow(f);
        return *f;
    }

    QString column(const char* name)
    {
        return client.value(QStringLiteral("select %1 from KST where KSTNR = 1000").arg(QLatin1String(name))).toString();
    }

    QStringList said() const
    {
        QStringList texts;
        for (const MessageRequest& m : messages)
            texts << m.text;
        return texts;
    }
};

TEST_F(LeavingWithChanges, TheCloseQuestionDecidesWhatIsStored)
{
    struct Case {
        int answer;
        bool stored;
    } cases[] = {{mrNo, false}, {mrYes, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const QString before = column("BEMERKUNG");
        messages.clear();
        answer = c.answer;
        AccountMenu menu;
        QString storedBeforeTheAnswer;
        ASSERT_TRUE(menu.choose(QStringLiteral("Kostenstellen"), QStringLiteral("TKKostenstellen"), [&](vamo::forms::TsForm& form) {
            TKKostenstellen& f = onRecord(form);
            auto* memo = f.findChild<TsMemo*>(QStringLiteral("ME_BEMERKUNG"));
            ASSERT_NE(memo, nullptr);
            QTest::mouseClick(memo->viewport(), Qt::LeftButton);
            memo->setFocus(Qt::MouseFocusReason);
            settle();
            QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(memo, QStringLiteral("Neu"));
            ASSERT_EQ(f.TA_Kst->State(), dsEdit);
            whileAsked = [&] { storedBeforeTheAnswer = column("BEMERKUNG"); };
            QTest::mouseClick(f.pNavBar1->Button(QStringLiteral("EXIT")), Qt::LeftButton);
            settle();
        }));
        EXPECT_EQ(said(), QStringList{QStringLiteral("Daten wurden geändert. Speichern?")});
        EXPECT_EQ(storedBeforeTheAnswer, before);
        EXPECT_EQ(column("BEMERKUNG") != before, c.stored);
        whileAsked = nullptr;
    }
}

TEST_F(LeavingWithChanges, ARefusedDateKeepsTheRecordFromBeingStored)
{
    const QString before = column("BEZEICH2");
    answer = mrNo;
    AccountMenu menu;
    ASSERT_TRUE(menu.choose(QStringLiteral("Kostenstellen"), QStringLiteral("TKKostenstellen"), [&](vamo::forms::TsForm& form) {
        TKKostenstellen& f = onRecord(form);
        auto* name = f.findChild<TsEdit*>(QStringLiteral("ED_BEZEICH2"));
        auto* closing = f.findChild<TsEdit*>(QStringLiteral("ED_Abschluss"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(closing, nullptr);
        QTest::mouseClick(name, Qt::LeftButton);
        name->setFocus(Qt::MouseFocusReason);
        settle();
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClicks(name, QStringLiteral("X"));
        QTest::mouseClick(closing, Qt::LeftButton);
        closing->setFocus(Qt::MouseFocusReason);
        settle();
        QTest::keyClick(closing, Qt::Key_Home);
        QTest::keyClicks(closing, QStringLiteral("31042026"));
        QTest::keyClick(closing, Qt::Key_Tab);
        settle();
        EXPECT_TRUE(said().contains(QStringLiteral("Fehler Datumseingabe"))) << said().join(u'|').toStdString();
        EXPECT_EQ(f.TA_Kst->State(), dsEdit);
        EXPECT_EQ(column("BEZEICH2"), before);
        QTest::mouseClick(f.pNavBar1->Button(QStringLiteral("EXIT")), Qt::LeftButton);
        settle();
    }));
    EXPECT_TRUE(said().contains(QStringLiteral("Daten wurden geändert. Speichern?"))) << said().join(u'|').toStdString();
    EXPECT_EQ(column("BEZEICH2"), before);
}
