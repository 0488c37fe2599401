// Modal editors are dialog windows of the program's main window: the distribution that "+" of the account-assignment
// keys opens and the new surcharge row that "+" of a cost centre's surcharge tab opens (demo client, operator ADMIN,
// the shipped menu). A window manager frames a dialog window with its caption and keeps it in front of the window it
// belongs to; a modal window without that tie can be covered by the main window, which it blocks.
#include "admin/newclient/DemoData.h"
#include "allocation/definitions/TFVerteilung.h"
#include "allocation/rows/TFILVBearbeitung.h"
#include "allocation/tests/AllocationMenu.h"
#include "allocation/tests/DemoClientTest.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "masterdata/kontier/TKKontierschluessel.h"
#include "masterdata/kostenstellen/TKKostenstellen.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/client/ClientDb.h"

#include <QApplication>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

using namespace vamo;

namespace {

void settle(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

// What makes the frame of a modal window, as it is while the window shows.
struct ModalWindow {
    bool seen = false;
    bool dialog = false;           // a dialog window
    bool titled = false;           // with a title bar and no frameless hint
    bool ownedByMain = false;      // tied to the main window (its transient parent)
    bool modal = false;
    QString caption;
};

// Records the first visible modal form of class T once its start is done (`ready`), then closes it; `open` is the
// operator's action that opens it.
template <class T>
ModalWindow watchModal(QWidget& mainWindow, const std::function<void()>& open, const std::function<bool(T&)>& ready)
{
    ModalWindow seen;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<T*>(w);
            if (!form || !form->isVisible() || seen.seen || !ready(*form))
                continue;
            seen.seen = true;
            const Qt::WindowFlags flags = form->windowFlags();
            seen.dialog = form->windowType() == Qt::Dialog;
            seen.titled = flags.testFlag(Qt::WindowTitleHint) && !flags.testFlag(Qt::FramelessWindowHint);
            seen.ownedByMain = form->windowHandle() && form->windowHandle()->transientParent() == mainWindow.windowHandle();
            seen.modal = form->isModal();
            seen.caption = form->windowTitle();
            timer.stop();
            QPointer<T> guard(form);
            QTimer::singleShot(0, form, [guard] {
                if (guard)
                    guard->close();
            });
        }
    });
    timer.start();
    open();
    timer.stop();
    return seen;
}

class ModalWindows : public allocation::test::DemoClientTest {
protected:
    void SetUp() override
    {
        DemoClientTest::SetUp();
        menu = allocation::test::openShippedMenu();
    }
    void TearDown() override
    {
        menu.reset();
        DemoClientTest::TearDown();
    }

    static void expectDialogOfMain(const ModalWindow& w, const char* caption)
    {
        SCOPED_TRACE(caption);
        ASSERT_TRUE(w.seen);
        EXPECT_TRUE(w.modal);
        EXPECT_TRUE(w.dialog);
        EXPECT_TRUE(w.titled);
        EXPECT_TRUE(w.ownedByMain);
        EXPECT_EQ(w.caption, QString::fromUtf8(caption));
    }

    std::unique_ptr<vamo::test::MenuWindow> menu;
};

TEST_F(ModalWindows, TheDistributionOfTheAccountAssignmentKeysIsADialogOfTheMainWindow)
{
    ModalWindow seen;
    ASSERT_TRUE(menu->choose(QStringLiteral("Kontierschlüssel"), QStringLiteral("TKKontierschluessel"), [&](forms::TsForm& f) {
        auto* keys = qobject_cast<masterdata::TKKontierschluessel*>(&f);
        ASSERT_NE(keys, nullptr);
        QWidget* plus = keys->NV_Verteil->Button(QStringLiteral("INSERT"));
        ASSERT_NE(plus, nullptr);
        seen = watchModal<allocation::TFVerteilung>(
            menu->window(), [&] { QTest::mouseClick(plus, Qt::LeftButton); },
            [](allocation::TFVerteilung& d) { return d.TA_Verrech->Active(); });
    }));
    expectDialogOfMain(seen, "Verteilung");
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
}

TEST_F(ModalWindows, ANewSurchargeRowOfACostCentreIsADialogOfTheMainWindow)
{
    ModalWindow seen;
    ASSERT_TRUE(menu->choose(QStringLiteral("Kostenstellen"), QStringLiteral("TKKostenstellen"), [&](forms::TsForm& f) {
        auto* centres = qobject_cast<masterdata::TKKostenstellen*>(&f);
        ASSERT_NE(centres, nullptr);
        ASSERT_TRUE(centres->TA_Kst->Locate(QStringLiteral("KSTNR"), 3000));
        settle();
        QApplication::setActiveWindow(centres->window());
        QTest::mouseDClick(centres->GR_Auswahl->viewport(), Qt::LeftButton, {},
                           centres->GR_Auswahl->visualRect(centres->GR_Auswahl->currentIndex()).center());
        settle();
        centres->ShowTab(2);
        const auto* z = centres->allocationTab(QLatin1Char('Z'));
        ASSERT_NE(z, nullptr);
        centres->PG_1->setCurrentWidget(z->page);
        settle(10);
        QWidget* plus = z->bar->Button(QStringLiteral("INSERT"));
        ASSERT_NE(plus, nullptr);
        seen = watchModal<allocation::TFILVBearbeitung>(
            menu->window(), [&] { QTest::mouseClick(plus, Qt::LeftButton); },
            [](allocation::TFILVBearbeitung& e) { return e.TA_Verrtab->Active() && !e.TA_Verrtab->IsEmpty(); });
    }));
    expectDialogOfMain(seen, "Neuanlage Zuschlag");
}

} // namespace
