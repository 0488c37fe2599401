#pragma once
// Which keys are held down right now, as the application has seen them: an application-wide event filter
// records key presses and releases. Installed on the application the first time it is asked.
#include <QObject>
#include <QSet>

class QKeyEvent;

class KeyState : public QObject {
    Q_OBJECT
public:
    // The tracker of the running application (created and installed on first use; nullptr without one).
    static KeyState* instance();

    bool isDown(Qt::Key key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyState(QObject* parent);
    QSet<int> down_;
};

// A key press a control hands on to another receiver (an edit or grid passing Esc to its form), to be posted there.
// It is no key the user pressed again: the tracker does not take it for one, as its release never comes.
QKeyEvent* sForwardedKeyPress(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
