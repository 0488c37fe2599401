/*
 * Sets up a test client whose sweep group holds the shipped menu with every line at one level,
 * then walks that menu line by line. setUpAt stores the group's row and its operator, fills the
 * basis definitions and loads the menu window. forEachLine takes each leaf line, drops the listed
 * and disabled ones and hands the rest to a callback, which typically calls openLine to trigger
 * the line and catch the form it shows. setUpAt must run before the walk, and TearDown releases
 * what it built in reverse order.
 */
#include "app/tests/MenuSweep.h"

#include "admin/logon/OperatorTable.h"
#include "admin/menu/MenuText.h"
#include "allocation/AllocationForms.h"
#include "exchange/ExchangeForms.h"
#include "exchange/import/TDM_ImpExp.h"
#include "framework/forms/TsForm.h"
#include "masterdata/MasterDataForms.h"
#include "postings/PostingsForms.h"
#include "shell/dispatch/Rights.h"
#include "shell/main/MainMessages.h"
#include "shell/main/ProgramForms.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTimer>

namespace vamo::test {

namespace {

const QString sweepGroup = QStringLiteral("SWEEP");
const QString sweepOperator = QStringLiteral("LESER");

// A menu command word that the sweep leaves out, with the reason reported in the skipped list.
struct NotSwept {
    const char* word;
    const char* why;
};
const NotSwept notSwept[] = {
    {"Exit", "ends the program"},
    {"TAnmeldung", "a new logon (the logon dialog), no form"},
    {"shellexecute", "starts an outside program"},
    {"Backup", "starts the backup program, a process of its own"},
    {"Restore", "starts the backup program's restore, a process of its own"},
    {"LiveUpdate", "asks the update server, no form"},
    {"Hilfe", "opens the help in the desktop's browser"},
    {"Symbolleiste", "shows or hides the toolbar, no form"},
    {"ProgInfo", "the program's information (version, plug-ins), no form and no data"},
    {"zqReporter4.dll", "plug-in library, called with the line's fields; the test's main window loads no plug-ins"},
    {"zqSQLSystem.dll", "plug-in library, called with the line's fields; the test's main window loads no plug-ins"},
};

} // namespace

// Filled once, on the first call, by the lambda that initialises the static flag; later calls
// return the same registry untouched.
shell::FormRegistry& programRegistry()
{
    static shell::FormRegistry registry;
    static const bool filled = [] {
        masterdata::registerMasterDataForms();
        postings::registerPostingsForms();
        allocation::registerAllocationForms();
        exchange::registerExchangeForms();
        shell::registerProgramForms(registry);
        return true;
    }();
    (void)filled;
    return registry;
}

// Matches the command word case-insensitively against the list; null means the line is swept.
const char* notSweptReason(const QString& word)
{
    for (const NotSwept& n : notSwept)
        if (word.compare(QLatin1String(n.word), Qt::CaseInsensitive) == 0)
            return n.why;
    return nullptr;
}

QString menuAtLevel(int level)
{
    static const QRegularExpression line(QStringLiteral("^(\\d+=\\d+,\"[^\"]*\",\"[^\"]*\",[^,]*,)(\\d*)(,.*)$"));
    QStringList lines = MenuWindow::shippedMenu();
    bool inMenu = false;
    for (QString& l : lines) {
        if (l.startsWith(QLatin1Char('[')))
            inMenu = l.compare(QLatin1String("[MENUE]"), Qt::CaseInsensitive) == 0;
        else if (inMenu)
            l.replace(line, QStringLiteral("\\1%1\\3").arg(level));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Collects leaf actions depth-first: a submenu's own action is descended into but not returned.
// Separators are skipped, and so is any line whose Hint has an empty first '|' section.
QList<QAction*> menuLines(QMenuBar* bar)
{
    QList<QAction*> out;
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (a->menu())
                walk(a->menu()->actions());
            else if (!a->isSeparator() && !a->property("Hint").toString().section(u'|', 0, 0).trimmed().isEmpty())
                out << a;
        }
    };
    walk(bar->actions());
    return out;
}

void MenuSweepTest::setUpAt(int level)
{
    DemoClientTest::SetUp();
    // The import's data module beside the program's, as the program makes them.
    impExp = std::make_unique<exchange::import::TDM_ImpExp>(&client.db());
    impExpRegistration = std::make_unique<exchange::import::DM_ImpExpRegistration>(*impExp);
    TBasisDefs& defs = BasisDefs();
    defs.SetValue(QStringLiteral("BEDNAME"), QStringLiteral("ADMIN"));
    defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
    defs.SetValue(QStringLiteral("MandPfad"), clientFolder.path() + u'/');
    menu = std::make_unique<MenuWindow>(programRegistry(), MenuWindow::shippedMenu(),
                                        [this](shell::MainWindowSetup& setup) { adjustWindow(setup); });
    // The client's one settings row, as a new client's default data brings it (the test client has none).
    if (client.db().SelectRow(QStringLiteral("select count(*) from K_BASIS")).value(0).toInt() == 0)
        client.exec(QStringLiteral("insert into K_BASIS (LFDNR) values (1)"));
    // The group's row and its operator as the rights administration stores them, logged on.
    client.exec(QStringLiteral("insert into MENUES (PROGRAMM, GRUPPE, MENUEMEMO) values ('VAMO', ?, ?)"),
                {sweepGroup, menuAtLevel(level)});
    logon::InsertOperator(client.db(), QStringLiteral("VAMO"), sweepOperator, QStringLiteral("Leser"), sweepGroup,
                          QStringLiteral("geheim"));
    const auto row = logon::ReadOperatorRow(client.db(), QStringLiteral("VAMO"), sweepOperator);
    // On failure this returns from setUpAt before the operator's definitions are set and the menu
    // is loaded.
    ASSERT_TRUE(row);
    defs.SetValue(QStringLiteral("Bedname"), sweepOperator);
    defs.SetValue(QStringLiteral("BED_PROG"), sweepOperator + QStringLiteral("_VAMO"));
    defs.SetValue(QStringLiteral("Gruppe"), row->Gruppe.trimmed());
    // The menu comes from the stored row, not from menuAtLevel directly, so the test reads it the
    // way the logon would. Rights are cleared before LoadMenue builds the menu from these
    // definitions.
    defs.List(QStringLiteral("Menue")) = menu::splitLines(row->MenueMemo);
    defs.List(QStringLiteral("Rechte")).clear();
    menu->window().LoadMenue();
    // Every message is recorded as key:text in shown before it is answered.
    setMessageSeam([this](const MessageRequest& r) {
        shown << r.key + QLatin1Char(':') + r.text;
        return answerMessage(r);
    });
}

void MenuSweepTest::TearDown()
{
    setMessageSeam({});
    // The menu window goes before the import modules, and the registration goes before the module
    // it refers to.
    menu.reset();
    BasisDefs().SetValue(QStringLiteral("MandPfad"), QString());
    impExpRegistration.reset();
    impExp.reset();
    DemoClientTest::TearDown();
}

bool MenuSweepTest::openLine(QAction* action, const std::function<void(forms::TsForm&)>& onForm,
                             QStringList& answered)
{
    // Forms already visible are excluded, so only a form the line opens counts.
    QSet<QWidget*> before;
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<forms::TsForm*>(w) && w->isVisible())
            before.insert(w);
    bool driven = false;
    QSet<QWidget*> answeredWindows;
    QTimer poll;
    poll.setInterval(10);
    // Started before the trigger, so the poll also runs inside any modal loop the command starts.
    // If several new forms are visible, the last one in allWidgets is the one taken.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (driven)
            return;
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QWidget* modal = QApplication::activeModalWidget();
        forms::TsForm* form = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* f = qobject_cast<forms::TsForm*>(w); f && f->isVisible() && !before.contains(f))
                form = f;
        if (form && (!modal || modal == form)) {
            // An uninitialised form is left for a later tick.
            if (!form->Initialised())
                return;
            // Set before onForm runs, so a tick during the drive returns at once and the wait loop
            // can end.
            driven = true;
            poll.stop();
            onForm(*form);
            return;
        }
        // Each non-form modal window is answered once: a dialog is rejected, any other window is
        // closed, queued so the answer runs from the event loop.
        if (modal && !qobject_cast<forms::TsForm*>(modal) && !answeredWindows.contains(modal)) {
            answeredWindows.insert(modal);
            answered << QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(" \"") +
                            modal->windowTitle() + QLatin1Char('"');
            QMetaObject::invokeMethod(modal, qobject_cast<QDialog*>(modal) ? "reject" : "close", Qt::QueuedConnection);
        }
    });
    poll.start();
    action->trigger();
    // Delivers the command's posted run event now rather than waiting for a later event round.
    QCoreApplication::sendPostedEvents(&menu->window(), shell::WM_RUNMENUITEM);
    QEventLoop loop;
    QTimer done;
    done.setInterval(20);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&done, &QTimer::timeout, [&] {
        // The loop ends when a form was driven. It also ends once something was answered, no modal
        // window remains and 500 ms have passed. Otherwise it gives up after 5 s.
        const bool answeredAll = !answered.isEmpty() && !QApplication::activeModalWidget() && waited.elapsed() > 500;
        if (driven || answeredAll || waited.elapsed() > 5000)
            loop.quit();
    });
    done.start();
    loop.exec();
    poll.stop();
    // A line that shows a window of its own but no form (the program's information) counts as opened.
    return driven || !answered.isEmpty();
}

void MenuSweepTest::forEachLine(
    const std::function<void(QAction*, const QString& where, const QString& word)>& sweepLine, QStringList& skipped,
    QStringList& disabled)
{
    // Text and Hint are copied first. Each line's action is then looked up again in the menu as it
    // stands at that moment, and if several actions match, the last one is used.
    QList<QPair<QString, QString>> lines;
    for (QAction* a : menuLines(menu->window().menuBar()))
        lines.append({a->text(), a->property("Hint").toString()});
    const QString only = qEnvironmentVariable("VAMO_SWEEP_ONLY");
    for (const auto& [text, command] : lines) {
        QAction* action = nullptr;
        for (QAction* a : menuLines(menu->window().menuBar()))
            if (a->text() == text && a->property("Hint").toString() == command)
                action = a;
        if (!action) {
            ADD_FAILURE() << "menu line gone: " << text.toStdString();
            continue;
        }
        const QString word = command.section(u'|', 0, 0).trimmed();
        const QString caption = action->text().remove(QLatin1Char('&'));
        const QString where = caption + QStringLiteral(" (") + word + QLatin1Char(')');
        // Listed lines are reported as skipped even when VAMO_SWEEP_ONLY limits the sweep to one
        // word.
        if (const char* why = notSweptReason(word)) {
            skipped << where + QStringLiteral(": ") + QString::fromUtf8(why);
            continue;
        }
        if (!only.isEmpty() && word.compare(only, Qt::CaseInsensitive) != 0)
            continue;
        if (!action->isEnabled()) {
            // The administration's own lines are closed to every other group.
            disabled << where;
            EXPECT_TRUE(shell::isAdminOnlyWord(word)) << where.toStdString() << " is not enabled";
            continue;
        }
        sweepLine(action, where, word);
    }
}

QStringList MenuSweepTest::closeForms()
{
    QStringList titles;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<forms::TsForm*>(w); f && f->isVisible() && f->window() != nullptr) {
            titles << f->windowTitle();
            f->close();
        }
    QCoreApplication::processEvents();
    return titles;
}

} // namespace vamo::test
