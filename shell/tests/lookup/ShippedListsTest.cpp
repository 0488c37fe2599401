// The lookup lists the program ships: every definition file reads without a reader question and opens its select on
// a client database; a list whose navigation bar stores its flags (LoadfromForm = False) hands the chosen row back.
#include "framework/controls/TsEdit.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "shell/lookup/GridLookupService.h"
#include "shell/tests/lookup/LookupFixture.h"

#include <QDir>
#include <QKeyEvent>
#include <QTimer>

#include <functional>

using namespace vamo::test;
using vamo::lookup::TFGridButton;

namespace shipped_lists {

// A key pressed and released in a widget.
void press(QWidget* w, int key)
{
    // sendEvent delivers synchronously, so the widget has handled both key events before press
    // returns.
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

// The path rests on VAMO_SOURCE_DIR; if it is unset the folder is not found and the file count
// assertion fails.
QString shippedGrids() { return qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/app/resources/Grids"); }

// Drives the lookup list once it is shown with its rows (the list runs its own modal loop).
void whenListShown(std::function<void(TFGridButton&)> drive)
{
    // ShowGridButtonDialog blocks in its own modal loop, so a heap timer polls every 10 ms from
    // inside that loop until the list is visible and its data set TA_1 is active, meaning the rows
    // are loaded.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [drive = std::move(drive), timer] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* list = qobject_cast<TFGridButton*>(w); list && list->isVisible() && list->TA_1->Active()) {
                // Stopping before drive runs means drive is called once, even if drive itself
                // spins the event loop.
                timer->stop();
                timer->deleteLater();
                drive(*list);
                return;
            }
    });
    timer->start();
}

// Points VAMO_SHARE at the shipped resources so lookups find the shipped Grids, and records every
// message while answering No, so a reader question never blocks and any message can fail the test.
struct ShippedLists : LookupFixture {
    std::vector<MessageRequest> messages;
    QByteArray savedShare;
    void SetUp() override
    {
        LookupFixture::SetUp();
        // The previous value is kept so TearDown can put it back for later tests.
        savedShare = qgetenv("VAMO_SHARE");
        qputenv("VAMO_SHARE", (qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/app/resources")).toLocal8Bit());
        setMessageSeam([this](const MessageRequest& r) {
            messages.push_back(r);
            return int(mrNo);
        });
    }
    void TearDown() override
    {
        qputenv("VAMO_SHARE", savedShare);
        setMessageSeam({});
        LookupFixture::TearDown();
    }
};

} // namespace shipped_lists

using shipped_lists::ShippedLists;

TEST_F(ShippedLists, EveryFileReadsWithoutQuestionAndOpensItsSelect)
{
    const QStringList files = QDir(shipped_lists::shippedGrids()).entryList({QStringLiteral("*.GBTN")}, QDir::Files);
    // A floor of 16 keeps an empty or wrong folder from passing with no files checked.
    ASSERT_GE(files.size(), 16);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        messages.clear();
        std::unique_ptr<TFGridButton> list(TFGridButton::CreateFromFile(nullptr, QDir(shipped_lists::shippedGrids()).filePath(name)));
        ASSERT_NE(list, nullptr);
        // Showing the list and processing events lets it open its select; any message raised while
        // loading is reported as a failure below.
        list->show();
        QCoreApplication::processEvents();
        for (const MessageRequest& m : messages)
            ADD_FAILURE() << m.text.toStdString();
        EXPECT_TRUE(list->TA_1->Active());
        ASSERT_NE(list->NavBar, nullptr);
        EXPECT_NE(list->NavBar->Button(QStringLiteral("SAVE")), nullptr);
        EXPECT_NE(list->NavBar->Button(QStringLiteral("CANCEL")), nullptr);
    }
}

TEST_F(ShippedLists, TheCalculationListOfTheJobSheetHandsTheChosenRowBack)
{
    // Two rows, so Down from the start row 1 lands on VERRECHNR 2.
    client.exec(QStringLiteral("insert into K_VERRECH (KZVERRECH, VERRECHNR, BEZEICH) values ('0', 1, 'Kalkulation')"));
    client.exec(QStringLiteral("insert into K_VERRECH (KZVERRECH, VERRECHNR, BEZEICH) values ('0', 2, 'Nachkalkulation')"));
    QString start;
    shipped_lists::whenListShown([&](TFGridButton& list) {
        start = list.TA_1->FieldByName("VERRECHNR").AsString();
        // Down moves to the second row and Return confirms it, which ends the modal loop inside
        // ShowGridButtonDialog.
        list.GR_1->setFocus();
        shipped_lists::press(list.GR_1, Qt::Key_Down);
        shipped_lists::press(list.GR_1, Qt::Key_Return);
    });
    // The job sheet's request: start verrechnr=wert, return wert=verrechnr.
    const QString request = QStringLiteral("Dialog=kalkulation\r\nStart=verrechnr=1\r\nReturn=wert=verrechnr");
    // The lowercase dialog name still finds the shipped list; the start positions the list on
    // verrechnr 1 (captured as "1"), and the return maps the list's verrechnr into wert, giving
    // "wert=2".
    const QString reply = vamo::shell::ShowGridButtonDialog(request, nullptr);
    EXPECT_EQ(start, "1");
    EXPECT_EQ(reply, "wert=2");
    // The streamed message is built only when the expectation fails, so front() is read only when
    // there is at least one message.
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
}

TEST_F(ShippedLists, AListShowsAbbruchAndSpeichernAndClosesWithEsc)
{
    // From the search line one Esc closes the list; from the rows the first Esc goes to the search line.
    for (const bool fromRows : {false, true}) {
        SCOPED_TRACE(fromRows);
        QStringList buttons;
        bool closedByEsc = false;
        shipped_lists::whenListShown([&](TFGridButton& l) {
            TFGridButton* list = &l;
            // A button counts only when it is visible and the widget at its centre is the button
            // itself, meaning the search line does not cover it; tooltips are collected in CANCEL,
            // SAVE order.
            for (const char* word : {"CANCEL", "SAVE"})
                if (auto* b = qobject_cast<QAbstractButton*>(list->NavBar->Button(QString::fromLatin1(word)));
                    // shown, and not covered by the search line
                    b && b->isVisible() && list->childAt(b->mapTo(list, b->rect().center())) == b)
                    buttons << b->toolTip();
            if (fromRows) {
                list->GR_1->setFocus();
                shipped_lists::press(list->GR_1, Qt::Key_Escape);
                // From the rows, the first Esc keeps the list open and moves focus to the search
                // line ED_Mask.
                EXPECT_TRUE(list->isVisible());
                EXPECT_TRUE(list->ED_Mask->hasFocus());
            } else {
                list->ED_Mask->setFocus();
            }
            // If nothing has focus, the Esc goes to the list itself.
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : list;
            shipped_lists::press(focus, Qt::Key_Escape);
            QCoreApplication::processEvents();
            closedByEsc = !list->isVisible();
            // Without this close a list that ignored Esc would keep ShowGridButtonDialog waiting.
            if (!closedByEsc)
                list->close(); // ends the test's modal loop
        });
        const QString reply = vamo::shell::ShowGridButtonDialog(QStringLiteral("Dialog=KST\r\nReturn=KSTNR=KSTNR"), nullptr);
        EXPECT_EQ(buttons, QStringList({"Abbruch", "Speichern"}));
        EXPECT_TRUE(closedByEsc);
        // A list closed without choosing replies with an empty string.
        EXPECT_EQ(reply, "");
    }
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
}
