// The test programs' driver of modal windows: a form is driven once its own initialisation has returned, also when it
// is shown again; a window that refuses to close fails the test and is shut, so that the test returns.
#include "framework/forms/TsForm.h"
#include "tests/ModalDriver.h"

#include <QCloseEvent>
#include <QTest>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <memory>

using namespace vamo::forms;

namespace {

// Reads its rows in two pages when it initialises and lets the event loop run between them, as a list does.
class TFPagedForm : public TsForm {
    Q_OBJECT
public:
    using TsForm::TsForm;
    QStringList rows;
    bool loaded = false;
    bool refuseClose = false;

    void FormInit() override
    {
        TsForm::FormInit();
        rows << QStringLiteral("1");
        QTest::qWait(50);
        rows << QStringLiteral("2");
        loaded = true;
    }

protected:
    QByteArray builtInDesign() const override { return "object TFPagedForm: TFPagedForm\n  Caption = 'Seiten'\nend\n"; }
    void closeEvent(QCloseEvent* e) override
    {
        if (refuseClose)
            e->ignore();
        else
            TsForm::closeEvent(e);
    }
};

bool hasRows(TFPagedForm& f) { return !f.rows.isEmpty(); }

} // namespace

TEST(ModalDriver, DrivesAFormOnlyOnceItsInitialisationHasReturned)
{
    std::unique_ptr<TFPagedForm> form(TsForm::create<TFPagedForm>(nullptr));
    bool loadedWhenDriven = false;
    QStringList rowsWhenDriven;
    EXPECT_TRUE(vamo::test::driveModal<TFPagedForm>([&] { form->ShowModal(); }, hasRows, [&](TFPagedForm& f) {
        loadedWhenDriven = f.loaded;
        rowsWhenDriven = f.rows;
    }));
    EXPECT_TRUE(loadedWhenDriven);
    EXPECT_EQ(rowsWhenDriven, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_FALSE(form->isVisible());
}

TEST(ModalDriver, DrivesAFormShownAgain)
{
    std::unique_ptr<TFPagedForm> form(TsForm::create<TFPagedForm>(nullptr));
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->loaded; }, 5000));
    form->hide();
    bool driven = false;
    EXPECT_TRUE(vamo::test::driveModal<TFPagedForm>([&] { form->ShowModal(); }, [&](TFPagedForm&) { driven = true; },
                                                    5000));
    EXPECT_TRUE(driven);
}

TEST(ModalDriver, AWindowThatRefusesToCloseFailsTheTestAndIsShut)
{
    std::unique_ptr<TFPagedForm> form(TsForm::create<TFPagedForm>(nullptr));
    form->refuseClose = true;
    EXPECT_NONFATAL_FAILURE(
        vamo::test::driveModal<TFPagedForm>([&] { form->ShowModal(); }, [](TFPagedForm&) {}), "refuses to close");
    EXPECT_FALSE(form->isVisible());
}

#include "ModalDriverTest.moc"
