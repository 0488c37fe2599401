/*
 * Checks the key-down table behind sKeyDown, which is fed by key events sent to any widget: a
 * press marks a key, a release clears it unless it is an auto-repeat, and the application losing
 * the focus forgets every key. It also checks that sCheckQuit removes waiting posted events of one
 * type, either for one receiver or, given nullptr, for all receivers.
 */
#include "framework/core/Helpers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// sendEvent delivers synchronously, so the table is already updated when sendKey returns.
void sendKey(QWidget& w, QEvent::Type type, Qt::Key key, bool autoRepeat = false)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(&w, &event);
}
} // namespace

TEST(KeyState, TracksPressAndRelease)
{
    QWidget w;
    EXPECT_FALSE(sKeyDown(Qt::Key_F5));
    sendKey(w, QEvent::KeyPress, Qt::Key_F5);
    EXPECT_TRUE(sKeyDown(Qt::Key_F5));
    EXPECT_FALSE(sKeyDown(Qt::Key_F6));
    sendKey(w, QEvent::KeyRelease, Qt::Key_F5, true);
    EXPECT_TRUE(sKeyDown(Qt::Key_F5)) << "an auto-repeat release keeps the key down";
    sendKey(w, QEvent::KeyRelease, Qt::Key_F5);
    EXPECT_FALSE(sKeyDown(Qt::Key_F5));
}

TEST(KeyState, ForgetsKeysWhenTheApplicationLosesTheFocus)
{
    QWidget w;
    sKeyDown(Qt::Key_A);
    sendKey(w, QEvent::KeyPress, Qt::Key_A);
    ASSERT_TRUE(sKeyDown(Qt::Key_A));
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(sKeyDown(Qt::Key_A));
}

TEST(KeyState, CheckQuitRemovesWaitingEventsOfThatType)
{
    // Lies above QEvent::User so that Counter counts it, and type + 1 is still a user type.
    const auto type = static_cast<QEvent::Type>(QEvent::User + 0x0400);
    struct Counter : QObject {
        int count = 0;
        bool event(QEvent* e) override
        {
            if (e->type() >= QEvent::User)
                ++count;
            return QObject::event(e);
        }
    } c1, c2;
    QCoreApplication::postEvent(&c1, new QEvent(type));
    QCoreApplication::postEvent(&c1, new QEvent(QEvent::Type(type + 1)));
    QCoreApplication::postEvent(&c2, new QEvent(type));
    // Only c1's event of exactly this type is dropped: c1 still receives type + 1 and c2 keeps its
    // own, so each count ends at 1.
    sCheckQuit(&c1, type);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(c1.count, 1);
    EXPECT_EQ(c2.count, 1);
    QCoreApplication::postEvent(&c1, new QEvent(type));
    QCoreApplication::postEvent(&c2, new QEvent(type));
    // With nullptr, both receivers' waiting events of this type are dropped, so neither count
    // moves.
    sCheckQuit(nullptr, type);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(c1.count, 1);
    EXPECT_EQ(c2.count, 1);
}
