#pragma once
// Drives a form as a curious user would, to see what it writes: every grid, tree and edit gets the focus and every
// key such a control handles (Ins, Del, Ctrl+Del, Ctrl+V with text on the clipboard, Ctrl+X, Return, F2, F4, typed
// text, Tab, Up/Down, a double click in views), followed by the bar's store button when it is enabled, each page of
// its tab widgets in turn; then every enabled button is clicked, the ones that close the form last, and the form is
// closed. Windows the form opens are driven the same
// way one level deep (an editor opened by a key, a double click or a button); any window opened deeper, a file or
// colour dialog, a lookup, is answered by a watchdog: accepted, else rejected, else hidden. After every action the
// DataWatch compares the tables the action wrote.
#include <QPointer>
#include <functional>
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

namespace vamo::test {

class DataWatch;

class FormSweep {
public:
    // `rightsLevel` is the level the forms run at: at level 1 only the keys that delete or open a window are sent.
    FormSweep(DataWatch& watch, int rightsLevel) : watch_(watch), rightsLevel(rightsLevel) {}

    // Drives `window` (a form, shown and initialised); `where` names it in findings ("Caption (WORD)"). Depth 1 is
    // a form of the menu, depth 2 a window it opened.
    void drive(QWidget& window, const QString& where, int depth = 1);

    // What happened besides writes: windows answered by the watchdog, forms a button closed before all buttons
    // were clicked, windows that refused to close.
    QStringList notes;
    int actions = 0;

private:
    struct Level;
    void sweepControls(Level& level);
    void sendKeys(Level& level, QWidget& control);
    void clickButtons(Level& level, bool closing = true);
    // Clicks the enabled store buttons of the window's bars (SAVE, POST) after a control's keys.
    void storeAfter(Level& level, const QString& control);
    // One action and the check of what it wrote; `closing` for a button meant to end the window.
    void act(Level& level, const QString& action, QWidget* target, const std::function<void()>& doIt,
             bool closing = false);
    void watchdogTick(Level& level);
    void closeWindow(QPointer<QWidget> w, const QString& where);

    DataWatch& watch_;
    int rightsLevel;
    QSet<QWidget*> driving_; // the windows being driven now, at any depth
    // The windows a form of the menu opened that were driven already (class and caption: a new row's editor and
    // a row's own are two): opened again, they are only answered.
    QSet<QString> drivenWindows_;
};

} // namespace vamo::test
