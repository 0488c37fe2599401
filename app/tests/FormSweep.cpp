#include "app/tests/FormSweep.h"

#include "app/tests/DataWatch.h"
#include "framework/forms/TsForm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QtDebug>

namespace vamo::test {

namespace {

void settle(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

bool trace() { return qEnvironmentVariableIsSet("VAMO_SWEEP_TRACE"); }

bool alive(const QPointer<QWidget>& w) { return w && w->isVisible(); }

bool insideItemView(const QWidget* w, const QWidget* stop)
{
    for (const QWidget* p = w->parentWidget(); p && p != stop; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p))
            return true;
    return false;
}

// A control that takes keys: a grid, list or tree, an edit, a memo, a combo box, a spin or date box.
bool isControl(QWidget* w, const QWidget* window)
{
    if (qobject_cast<QHeaderView*>(w))
        return false;
    if (insideItemView(w, window)) // a cell's editor, opened and closed by the grid itself
        return false;
    if (qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
        return true;
    if (qobject_cast<QLineEdit*>(w)) {
        const QWidget* p = w->parentWidget();
        return !qobject_cast<const QComboBox*>(p) && !qobject_cast<const QAbstractSpinBox*>(p);
    }
    return false;
}

bool usable(QWidget* w, const QWidget* window)
{
    return w->isVisible() && w->isEnabled() && w->window() == window->window() &&
           (w == window || window->isAncestorOf(w));
}

QString nameOf(const QWidget* w)
{
    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
        return w->objectName();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        if (!b->text().isEmpty())
            return QLatin1Char('"') + QString(b->text()).remove(QLatin1Char('&')) + QLatin1Char('"');
        if (!b->toolTip().isEmpty())
            return QLatin1Char('"') + b->toolTip() + QLatin1Char('"');
    }
    return QString::fromLatin1(w->metaObject()->className());
}

QString titleOf(const QWidget* w)
{
    const QString cls = QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1);
    const QString title = w->windowTitle().trimmed();
    return title.isEmpty() ? cls : title + QStringLiteral(" (") + cls + QLatin1Char(')');
}

// Buttons that end the window: clicked after all others.
bool closes(const QAbstractButton* b)
{
    const QString all = (b->text() + QLatin1Char(' ') + b->objectName() + QLatin1Char(' ') + b->toolTip()).toLower();
    static const char* const words[] = {"schlie", "abbrech", "ende", "ok", "übernehm", "cancel", "close", "post",
                                        "speicher", "save", "zurück", "beenden", "exit", "abbruch", "fertig"};
    for (const char* w : words)
        if (all.contains(QString::fromUtf8(w)))
            return true;
    return b->text().contains(QChar(0x2713)); // the check mark
}

QList<forms::TsForm*> visibleForms()
{
    QList<forms::TsForm*> out;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<forms::TsForm*>(w); f && f->isVisible())
            out << f;
    return out;
}

// The key sequence every control gets: a paste or a cut stored by moving to another row or by Tab, deletes of a
// cell, of a row, a typed value, the editor and lookup keys, an insert with a value stored, a row's delete.
struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    const char* text = nullptr; // typed instead of the key
    bool doubleClick = false;   // views only
};

// The keys that matter at a level: at level 1 only what deletes or opens a window (inserts and changes are
// allowed there), above it everything.
bool keyMatters(const Key& k, int level)
{
    if (level >= 2)
        return true;
    return k.doubleClick || k.key == Qt::Key_Delete || k.key == Qt::Key_X || k.key == Qt::Key_Return ||
           k.key == Qt::Key_Up || k.key == Qt::Key_Down || k.key == Qt::Key_Right || k.key == Qt::Key_End ||
           k.key == Qt::Key_Home;
}
const Key keys[] = {
    {"Down", Qt::Key_Down},
    {"Up", Qt::Key_Up},
    {"Strg+V", Qt::Key_V, Qt::ControlModifier},
    {"Down", Qt::Key_Down},
    {"Strg+V", Qt::Key_V, Qt::ControlModifier},
    {"Tab", Qt::Key_Tab},
    {"Strg+X", Qt::Key_X, Qt::ControlModifier},
    {"Up", Qt::Key_Up},
    {"Strg+Entf", Qt::Key_Delete, Qt::ControlModifier},
    {"Down", Qt::Key_Down},
    {"Text", Qt::Key_unknown, Qt::NoModifier, "2"},
    {"Return", Qt::Key_Return},
    {"F2", Qt::Key_F2},
    {"F4", Qt::Key_F4},
    {"Einfg", Qt::Key_Insert},
    {"Text", Qt::Key_unknown, Qt::NoModifier, "2"},
    {"Tab", Qt::Key_Tab},
    {"Up", Qt::Key_Up},
    {"Entf", Qt::Key_Delete},
    {"Doppelklick", Qt::Key_unknown, Qt::NoModifier, nullptr, true},
};
// Grids, lists and trees besides: a node opened, the deletes on the rows below the first, a new row after the
// last, and back to the first row.
const Key viewKeys[] = {
    {"Right", Qt::Key_Right},
    {"Down", Qt::Key_Down},
    {"Strg+Entf", Qt::Key_Delete, Qt::ControlModifier},
    {"Entf", Qt::Key_Delete},
    {"Right", Qt::Key_Right},
    {"Down", Qt::Key_Down},
    {"Strg+Entf", Qt::Key_Delete, Qt::ControlModifier},
    {"Entf", Qt::Key_Delete},
    {"Down", Qt::Key_Down},
    {"Strg+Entf", Qt::Key_Delete, Qt::ControlModifier},
    {"Entf", Qt::Key_Delete},
    {"Strg+Ende", Qt::Key_End, Qt::ControlModifier},
    {"Down", Qt::Key_Down},
    {"Einfg", Qt::Key_Insert},
    {"Text", Qt::Key_unknown, Qt::NoModifier, "2"},
    {"Tab", Qt::Key_Tab},
    {"Down", Qt::Key_Down},
    // Back to the first row: what the other controls show depends on it.
    {"Strg+Pos1", Qt::Key_Home, Qt::ControlModifier},
};

} // namespace

struct FormSweep::Level {
    QPointer<QWidget> window;
    QString where;
    int depth = 1;
    QString action = QStringLiteral("Öffnen");
    QSet<QWidget*> swept;
    QSet<QWidget*> formsBefore;
    struct Answered {
        QPointer<QWidget> window;
        int ticks = 0;
    };
    QHash<QWidget*, Answered> answered;
    struct HiddenFormTicks {
        QPointer<forms::TsForm> form;
        int ticks = 0;
        bool operator==(const HiddenFormTicks& o) const { return form == o.form; }
    };
    QList<HiddenFormTicks> hidden;
    QString closedBy;
};

void FormSweep::drive(QWidget& window, const QString& where, int depth)
{
    if (depth == 1)
        drivenWindows_.clear();
    Level level;
    level.window = &window;
    level.where = where;
    level.depth = depth;
    for (forms::TsForm* f : visibleForms())
        level.formsBefore.insert(f);
    driving_.insert(&window);
    QTimer watchdog;
    watchdog.setInterval(20);
    QObject::connect(&watchdog, &QTimer::timeout, [this, &level] { watchdogTick(level); });
    watchdog.start();
    settle();

    sweepControls(level);
    clickButtons(level);

    // Forms it opened beside itself (a record's own window): driven one level deep, then closed.
    int driven = 0;
    QList<QPointer<forms::TsForm>> besides;
    for (forms::TsForm* f : visibleForms())
        if (!level.formsBefore.contains(f) && !driving_.contains(f) && !window.isAncestorOf(f))
            besides << f;
    for (const QPointer<forms::TsForm>& f : besides) {
        if (!f || !f->isVisible())
            continue;
        QPointer<QWidget> opened(f.data());
        const QString kind = QString::fromLatin1(f->metaObject()->className()) + QLatin1Char('|') + f->windowTitle();
        if (depth < 2 && driven < 3 && !drivenWindows_.contains(kind)) {
            ++driven;
            drivenWindows_.insert(kind);
            drive(*f, where + QStringLiteral(" > ") + titleOf(f), depth + 1);
        } else {
            notes << where + QStringLiteral(": geschlossen, nicht durchlaufen: ") + titleOf(f);
        }
        closeWindow(opened, where + QStringLiteral(" > ") + (opened ? titleOf(opened) : QString()));
    }
    if (!level.closedBy.isEmpty())
        notes << where + QStringLiteral(": geschlossen durch ") + level.closedBy;
    closeWindow(level.window, where);
    watchdog.stop();
    driving_.remove(&window);
}

void FormSweep::act(Level& level, const QString& action, QWidget* target, const std::function<void()>& doIt,
                    bool closing)
{
    if (!alive(level.window) || !target)
        return;
    level.action = action;
    ++actions;
    watch_.asked.clear();
    if (trace())
        qInfo().noquote() << "action" << level.where << action;
    QApplication::setActiveWindow(level.window->window());
    doIt();
    settle();
    watch_.afterAction(level.where + QStringLiteral(" / ") + action);
    if (!alive(level.window) && level.closedBy.isEmpty() && !closing)
        level.closedBy = action;
}

void FormSweep::sendKeys(Level& level, QWidget& control)
{
    QPointer<QWidget> c(&control);
    const QString name = nameOf(&control);
    std::vector<Key> sequence(std::begin(keys), std::end(keys));
    if (qobject_cast<QAbstractItemView*>(&control))
        sequence.insert(sequence.end(), std::begin(viewKeys), std::end(viewKeys));
    // The pages shown when the control's keys begin: a key that turns to another page (a tree's Return showing
    // the node's table) is followed by a turn back, so that the control gets the rest of its keys.
    QList<QPair<QPointer<QTabBar>, int>> pages;
    if (level.window)
        for (QTabBar* bar : level.window->findChildren<QTabBar*>())
            pages.append({bar, bar->currentIndex()});
    for (const Key& k : sequence) {
        if (c && !c->isVisible() && alive(level.window)) {
            for (const auto& [bar, index] : pages)
                if (bar && bar->currentIndex() != index)
                    bar->setCurrentIndex(index);
            settle();
        }
        if (!c || !c->isVisible() || !c->isEnabled())
            return;
        if (!keyMatters(k, rightsLevel))
            continue;
        auto* view = qobject_cast<QAbstractItemView*>(c.data());
        if (k.doubleClick && !view)
            continue;
        act(level, name + QStringLiteral(": ") + QString::fromLatin1(k.name), c, [&] {
            if (!c)
                return;
            QWidget* focus = QApplication::focusWidget();
            if (!focus || (focus != c && !c->isAncestorOf(focus))) {
                c->setFocus(Qt::OtherFocusReason);
                focus = QApplication::focusWidget();
            }
            QWidget* target = focus && (focus == c || c->isAncestorOf(focus)) ? focus : c.data();
            if (k.doubleClick) {
                QModelIndex index = view->currentIndex();
                if (!index.isValid() && view->model())
                    index = view->model()->index(0, 0);
                const QPoint at = index.isValid() ? view->visualRect(index).center() : QPoint(5, 5);
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            } else if (k.text) {
                QTest::keyClicks(target, QString::fromLatin1(k.text));
            } else {
                if (k.key == Qt::Key_V)
                    QGuiApplication::clipboard()->setText(QStringLiteral("2"));
                QTest::keyClick(target, k.key, k.modifiers);
            }
        });
    }
}

void FormSweep::storeAfter(Level& level, const QString& control)
{
    if (!alive(level.window))
        return;
    QList<QPointer<QAbstractButton>> stores;
    for (QAbstractButton* b : level.window->findChildren<QAbstractButton*>()) {
        const QString word = b->objectName().toUpper();
        if ((word == QLatin1String("SAVE") || word == QLatin1String("POST")) && usable(b, level.window))
            stores << b;
    }
    for (const QPointer<QAbstractButton>& b : stores)
        if (b && b->isVisible() && b->isEnabled())
            act(
                level, control + QStringLiteral(": Knopf ") + nameOf(b), b,
                [&] {
                    if (b)
                        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                },
                true);
}

void FormSweep::sweepControls(Level& level)
{
    auto sweepVisible = [&] {
        if (!alive(level.window))
            return;
        QList<QPointer<QWidget>> controls;
        for (QWidget* w : level.window->findChildren<QWidget*>())
            if (!level.swept.contains(w) && usable(w, level.window) && isControl(w, level.window))
                controls << w;
        for (const QPointer<QWidget>& c : controls) {
            if (!c || level.swept.contains(c))
                continue;
            level.swept.insert(c);
            const QString name = nameOf(c);
            sendKeys(level, *c);
            // What the keys left in edit, stored as by the bar's check mark.
            storeAfter(level, name);
            if (!alive(level.window))
                return;
        }
    };
    sweepVisible();
    clickButtons(level, false);
    // Each page of each tab bar (the bars of tab widgets and the form's own tab controls).
    QSet<QTabBar*> done;
    for (int pass = 0; pass < 2 && alive(level.window); ++pass) {
        QList<QPointer<QTabBar>> bars;
        for (QTabBar* b : level.window->findChildren<QTabBar*>())
            if (!done.contains(b) && usable(b, level.window))
                bars << b;
        for (const QPointer<QTabBar>& bar : bars) {
            done.insert(bar);
            for (int i = 0; bar && i < bar->count(); ++i) {
                if (!bar->isTabEnabled(i) || !alive(level.window))
                    continue;
                act(level, QStringLiteral("Reiter \"%1\"").arg(bar->tabText(i).remove(QLatin1Char('&'))), bar,
                    [&] { bar->setCurrentIndex(i); });
                settle();
                sweepVisible();
                clickButtons(level, false);
            }
        }
    }
}

void FormSweep::clickButtons(Level& level, bool closing)
{
    for (int pass = 0; pass < 2 && alive(level.window); ++pass) {
        QList<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton* b : level.window->findChildren<QAbstractButton*>()) {
            if (level.swept.contains(b) || !usable(b, level.window) || qobject_cast<QTabBar*>(b->parentWidget()) ||
                insideItemView(b, level.window))
                continue;
            if (closes(b) && !closing)
                continue;
            buttons << b;
        }
        // Those that end the window last.
        std::stable_sort(buttons.begin(), buttons.end(),
                         [](const auto& a, const auto& b) { return !closes(a) && closes(b); });
        for (const QPointer<QAbstractButton>& b : buttons) {
            if (!b || level.swept.contains(b))
                continue;
            level.swept.insert(b);
            if (!b->isVisible() || !b->isEnabled())
                continue;
            act(
                level, QStringLiteral("Knopf ") + nameOf(b), b,
                [&] {
                    if (b)
                        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                },
                closes(b));
            if (!alive(level.window))
                return;
        }
    }
}

void FormSweep::watchdogTick(Level& level)
{
    // A window answered earlier that hid itself but whose modal run goes on (a list that hides on closing, its
    // opener frees it): its run is ended.
    for (auto it = level.hidden.begin(); it != level.hidden.end();) {
        if (!it->form) {
            it = level.hidden.erase(it);
            continue;
        }
        if (it->form->isVisible())
            it->ticks = 0;
        else if (++it->ticks == 10)
            emit it->form->closed();
        ++it;
    }
    QWidget* popup = QApplication::activePopupWidget();
    QWidget* m = popup ? popup : QApplication::activeModalWidget();
    // The active modal window is not always the newest one (a modal form shown from another's key handler): any
    // visible modal window nobody drives is answered.
    if (!m || driving_.contains(m)) {
        m = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowModality() != Qt::NonModal && !driving_.contains(w))
                m = w;
    }
    if (trace())
        qInfo().noquote() << "watchdog" << level.depth << level.where << level.action
                          << (m ? titleOf(m) : QStringLiteral("-"));
    if (!m)
        return;
    auto* form = qobject_cast<forms::TsForm*>(m);
    // Counted per window object: a window freed and another made at its address is a new one.
    Level::Answered& answered = level.answered[m];
    if (answered.window != m) {
        answered.window = m;
        answered.ticks = 0;
    }
    int& ticks = answered.ticks;
    ++ticks;
    // A window opened by a key, a double click or a button of a form of the menu: driven, then closed.
    const QString kind = QString::fromLatin1(m->metaObject()->className()) + QLatin1Char('|') + m->windowTitle();
    if (form && !popup && level.depth < 2 && ticks < 250 && !drivenWindows_.contains(kind)) {
        if (!form->Initialised())
            return;
        drivenWindows_.insert(kind);
        drive(*form, level.where + QStringLiteral(" / ") + level.action + QStringLiteral(" > ") + titleOf(form),
              level.depth + 1);
        level.answered.remove(m);
        return;
    }
    if (form && !level.hidden.contains(Level::HiddenFormTicks{form}))
        level.hidden << Level::HiddenFormTicks{form};
    // Answered from the event loop, not from here: an answer may open a window of its own, which this watchdog
    // must be free to answer in turn. First as accepted (a list's Return chooses its row, a dialog's OK; a file
    // dialog has nothing chosen and is cancelled), then cancelled (Esc), closed, and at last hidden.
    QPointer<QWidget> w(m);
    const auto key = [w](Qt::Key k) {
        QTimer::singleShot(0, [w, k] {
            if (!w || !w->isVisible())
                return;
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && w->isAncestorOf(focus) ? focus : w.data(), k);
        });
    };
    if (ticks == 1 || ticks == 250) {
        notes << level.where + QStringLiteral(" / ") + level.action + QStringLiteral(": beantwortet ") + titleOf(m);
        if (qobject_cast<QFileDialog*>(m))
            QMetaObject::invokeMethod(m, "reject", Qt::QueuedConnection);
        else if (qobject_cast<QDialog*>(m))
            QMetaObject::invokeMethod(m, "accept", Qt::QueuedConnection);
        else if (form)
            key(Qt::Key_Return);
        else
            QMetaObject::invokeMethod(m, "close", Qt::QueuedConnection);
    } else if (ticks == 8 || ticks == 258) {
        if (qobject_cast<QDialog*>(m))
            QMetaObject::invokeMethod(m, "reject", Qt::QueuedConnection);
        else
            key(Qt::Key_Escape);
    } else if (ticks == 16 || ticks == 266) {
        QMetaObject::invokeMethod(m, "close", Qt::QueuedConnection);
    } else if (ticks == 24 || ticks == 274) {
        notes << level.where + QStringLiteral(" / ") + level.action + QStringLiteral(": verborgen ") + titleOf(m);
        QTimer::singleShot(0, [w] {
            if (!w)
                return;
            w->hide();
            if (auto* f = qobject_cast<forms::TsForm*>(w.data()))
                emit f->closed();
        });
    }
}

void FormSweep::closeWindow(QPointer<QWidget> w, const QString& where)
{
    if (!alive(w))
        return;
    w->close();
    settle();
    QDeadlineTimer deadline(3000);
    while (alive(w) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (alive(w)) {
        notes << where + QStringLiteral(": schließt nicht, verborgen");
        if (auto* form = qobject_cast<forms::TsForm*>(w.data())) {
            form->hide();
            emit form->closed();
        } else if (auto* dialog = qobject_cast<QDialog*>(w.data())) {
            dialog->reject();
        } else {
            w->hide();
        }
    }
    settle();
    watch_.afterAction(where + QStringLiteral(" / Schließen"));
}

} // namespace vamo::test
