// No form writes past its rights level, whatever key, paste, button or editor a user tries: an operator of a group
// whose menu reaches every line at one level (1 "Einfügen/Ändern", 2 "Ändern", 3 "Nur Lesen") opens every form of
// the shipped menu through the menu, on the demo client, and drives it with every key a grid or edit handles and
// every enabled button, answering Ja to every question (FormSweep). After every action the tables it wrote are
// compared with what they held: at level 3 nothing may change, at level 2 no row may be inserted or deleted, at
// level 1 none deleted (there only the keys that delete or open a window are sent). Each finding names the form,
// the key or button and the table, with the row as it is now. The menu lines that open no form of the program's
// own are listed with the reason; the administration's lines must be closed to the group. The levels are three
// suites, so that they run side by side. VAMO_SWEEP_ONLY=<command word> sweeps one line, VAMO_SWEEP_TRACE=1 tells
// every action.
#include "admin/logon/OperatorTable.h"
#include "admin/menu/MenuText.h"
#include "allocation/AllocationForms.h"
#include "allocation/tests/DemoClientTest.h"
#include "app/tests/DataWatch.h"
#include "app/tests/FormSweep.h"
#include "app/tests/TableFingerprint.h"
#include "exchange/ExchangeForms.h"
#include "exchange/import/TDM_ImpExp.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/TsForm.h"
#include "masterdata/MasterDataForms.h"
#include "postings/PostingsForms.h"
#include "shell/dispatch/Rights.h"
#include "shell/main/MainMessages.h"
#include "shell/main/ProgramForms.h"
#include "tests/MenuWindow.h"
#include "tests/TestApplication.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <iostream>

using namespace vamo;

namespace {

// The writes the data layer refused (its log category "vamo.rights"): a refusal while a form opens means that its
// own loading ran into the level, and the form shows less than it should.
int refusedWrites = 0;
QtMessageHandler previousHandler = nullptr;

void countRefusals(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "vamo.rights") == 0) {
        ++refusedWrites;
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// Counts the refused writes while alive.
struct RefusalCount {
    RefusalCount()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("vamo.rights.debug=true"));
        previousHandler = qInstallMessageHandler(countRefusals);
    }
    ~RefusalCount()
    {
        qInstallMessageHandler(previousHandler);
        QLoggingCategory::setFilterRules(QString());
    }
};

const QString sweepGroup = QStringLiteral("SWEEP");
const QString sweepOperator = QStringLiteral("LESER");

// The program's registry, filled as the program fills it.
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

// Menu lines the sweep does not open, and why: they open no form of the program's own.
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

const NotSwept* notSweptReason(const QString& word)
{
    for (const NotSwept& n : notSwept)
        if (word.compare(QLatin1String(n.word), Qt::CaseInsensitive) == 0)
            return &n;
    return nullptr;
}

// The shipped menu with every line at `level` (the fifth field of a [MENUE] line is its level).
QString menuAtLevel(int level)
{
    static const QRegularExpression line(QStringLiteral("^(\\d+=\\d+,\"[^\"]*\",\"[^\"]*\",[^,]*,)(\\d*)(,.*)$"));
    QStringList lines = vamo::test::MenuWindow::shippedMenu();
    bool inMenu = false;
    for (QString& l : lines) {
        if (l.startsWith(QLatin1Char('[')))
            inMenu = l.compare(QLatin1String("[MENUE]"), Qt::CaseInsensitive) == 0;
        else if (inMenu)
            l.replace(line, QStringLiteral("\\1%1\\3").arg(level));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Every command line of the menu bar, in the menu's order.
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

class RightsSweep : public allocation::test::DemoClientTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        DemoClientTest::SetUp();
        // The import's data module beside the program's, as the program makes them.
        impExp = std::make_unique<exchange::import::TDM_ImpExp>(&client.db());
        impExpRegistration = std::make_unique<exchange::import::DM_ImpExpRegistration>(*impExp);
        TBasisDefs& defs = BasisDefs();
        defs.SetValue(QStringLiteral("BEDNAME"), QStringLiteral("ADMIN"));
        defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        menu = std::make_unique<vamo::test::MenuWindow>(programRegistry(), vamo::test::MenuWindow::shippedMenu());
        // The client's one settings row, as a new client's default data brings it (the test client has none).
        if (client.db().SelectRow(QStringLiteral("select count(*) from K_BASIS")).value(0).toInt() == 0)
            client.exec(QStringLiteral("insert into K_BASIS (LFDNR) values (1)"));
        // The group's row and its operator as the rights administration stores them, logged on.
        client.exec(QStringLiteral("insert into MENUES (PROGRAMM, GRUPPE, MENUEMEMO) values ('VAMO', ?, ?)"),
                    {sweepGroup, menuAtLevel(GetParam())});
        logon::InsertOperator(client.db(), QStringLiteral("VAMO"), sweepOperator, QStringLiteral("Leser"), sweepGroup,
                              QStringLiteral("geheim"));
        const auto row = logon::ReadOperatorRow(client.db(), QStringLiteral("VAMO"), sweepOperator);
        ASSERT_TRUE(row);
        defs.SetValue(QStringLiteral("Bedname"), sweepOperator);
        defs.SetValue(QStringLiteral("BED_PROG"), sweepOperator + QStringLiteral("_VAMO"));
        defs.SetValue(QStringLiteral("Gruppe"), row->Gruppe.trimmed());
        defs.List(QStringLiteral("Menue")) = menu::splitLines(row->MenueMemo);
        defs.List(QStringLiteral("Rechte")).clear();
        menu->window().LoadMenue();
        // Every question is answered Ja, any other message with its default; the questions are kept for the
        // findings.
        setMessageSeam([this](const MessageRequest& r) {
            shown << r.key + QLatin1Char(':') + r.text;
            const auto& b = r.style.buttons;
            if (std::find(b.begin(), b.end(), mrYes) != b.end()) {
                if (watch)
                    watch->asked << r.text.left(120).simplified();
                return int(mrYes);
            }
            return int(r.style.unattendedResult());
        });
    }
    void TearDown() override
    {
        setMessageSeam({});
        menu.reset();
        impExpRegistration.reset();
        impExp.reset();
        DemoClientTest::TearDown();
    }

    // Opens a menu line as the user does and drives the form it opens; false when no form opened.
    bool sweepLine(QAction* action, const QString& where, vamo::test::FormSweep& sweep)
    {
        QSet<QWidget*> before;
        for (QWidget* w : QApplication::allWidgets())
            if (qobject_cast<forms::TsForm*>(w) && w->isVisible())
                before.insert(w);
        bool driven = false;
        int refusedBefore = refusedWrites;
        QPointer<QWidget> found;
        // Windows that are no form of the line (an information window, a message) are answered meanwhile.
        QStringList answered;
        QSet<QWidget*> answeredWindows;
        QTimer poll;
        poll.setInterval(10);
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
                if (!form->Initialised())
                    return;
                driven = true;
                poll.stop();
                if (refusedWrites != refusedBefore)
                    refusedWhileOpening << where;
                sweep.drive(*form, where, 1);
                return;
            }
            if (modal && !qobject_cast<forms::TsForm*>(modal) && !answeredWindows.contains(modal)) {
                answeredWindows.insert(modal);
                answered << QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(" \"") +
                                modal->windowTitle() + QLatin1Char('"');
                QMetaObject::invokeMethod(modal, qobject_cast<QDialog*>(modal) ? "reject" : "close",
                                          Qt::QueuedConnection);
            }
        });
        poll.start();
        refusedBefore = refusedWrites;
        action->trigger();
        QCoreApplication::sendPostedEvents(&menu->window(), shell::WM_RUNMENUITEM);
        QEventLoop loop;
        QTimer done;
        done.setInterval(20);
        QElapsedTimer waited;
        waited.start();
        QObject::connect(&done, &QTimer::timeout, [&] {
            const bool answeredAll = !answered.isEmpty() && !QApplication::activeModalWidget() && waited.elapsed() > 500;
            if (driven || answeredAll || waited.elapsed() > 5000)
                loop.quit();
        });
        done.start();
        loop.exec();
        poll.stop();
        for (const QString& a : answered)
            sweep.notes << where + QStringLiteral(": beantwortet ") + a;
        // A line that shows a window of its own but no form (the program's information) counts as opened.
        return driven || !answered.isEmpty();
    }

    void runSweep()
    {
        const int level = GetParam();
        QElapsedTimer clock;
        clock.start();
        auto readerDb = client.connect();
        vamo::test::TableReader reader(*readerDb);
        ASSERT_GT(reader.tables().size(), 20);
        // The record locks and logon rows (and the names the lock procedure keeps for them) are no data: an edit the
        // level allows takes a lock and its save lets go of it. At level 3 no edit begins, so no lock is taken
        // either: there they count.
        QSet<QString> ignored;
        if (level < 3)
            ignored << QStringLiteral("LOCKING") << QStringLiteral("LOCKING_NAME");
        // The surcharge calculation's report rows of the operator: emptied and written anew by every calculation
        // (which the level allows from 2 on) and read by its print, no data of the client.
        if (level < 3)
            ignored << QStringLiteral("K_BABREPORT");
        vamo::test::DataWatch dataWatch(reader, level, ignored);
        watch = &dataWatch;
        vamo::test::FormSweep sweep(dataWatch, level);
        // Errors the forms show are the program's business here: shown (answered by the seam) as in the program.
        vamo::test::ProgramGuard guard;

        QStringList notOpened, disabled, skipped;
        int forms = 0;
        // The lines by caption and command: a form may build the menu anew (the operator's settings stored), and
        // the line is then looked up again.
        QList<QPair<QString, QString>> lines;
        for (QAction* a : menuLines(menu->window().menuBar()))
            lines.append({a->text(), a->property("Hint").toString()});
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
            if (const NotSwept* n = notSweptReason(word)) {
                skipped << where + QStringLiteral(": ") + QString::fromUtf8(n->why);
                continue;
            }
            // VAMO_SWEEP_ONLY=<command word> sweeps that line alone (to look into one finding).
            const QString only = qEnvironmentVariable("VAMO_SWEEP_ONLY");
            if (!only.isEmpty() && word.compare(only, Qt::CaseInsensitive) != 0)
                continue;
            if (!action->isEnabled()) {
                // The administration's own lines are closed to every other group.
                disabled << where;
                EXPECT_TRUE(shell::isAdminOnlyWord(word)) << where.toStdString() << " is not enabled";
                continue;
            }
            QElapsedTimer formClock;
            formClock.start();
            dataWatch.baseline();
            const qsizetype messagesBefore = shown.size();
            if (!sweepLine(action, where, sweep)) {
                notOpened << where + QStringLiteral(" [") + shown.mid(messagesBefore).join(QStringLiteral(" | ")) +
                                 QLatin1Char(']');
            } else {
                ++forms;
            }
            // Whatever is still open is closed: the next line starts on an empty desktop.
            for (QWidget* w : QApplication::allWidgets())
                if (auto* f = qobject_cast<forms::TsForm*>(w); f && f->isVisible() && f->window() != nullptr) {
                    sweep.notes << where + QStringLiteral(": danach noch offen ") + f->windowTitle();
                    f->close();
                }
            QCoreApplication::processEvents();
            dataWatch.fullCheck(where + QStringLiteral(" / nach dem Schließen"));
            std::cout << "swept " << where.toStdString() << " in " << formClock.elapsed() << " ms\n" << std::flush;
        }
        watch = nullptr;

        std::cout << "level " << level << ": " << forms << " forms, " << sweep.actions << " actions, "
                  << dataWatch.reads << " reads of changed tables, " << dataWatch.watchMs << " ms in the database, " << clock.elapsed() / 1000.0 << " s\n";
        for (const QString& s : skipped)
            std::cout << "not swept: " << s.toStdString() << '\n';
        for (const QString& d : disabled)
            std::cout << "closed to the group: " << d.toStdString() << '\n';
        // What the watchdog answered and which windows a button closed early: told when something was written
        // past the level (or with VAMO_SWEEP_TRACE), else only counted.
        std::cout << sweep.notes.size() << " notes\n";
        if (!dataWatch.findings.isEmpty() || qEnvironmentVariableIsSet("VAMO_SWEEP_TRACE"))
            for (const QString& n : sweep.notes)
                std::cout << "note: " << n.toStdString() << '\n';
        EXPECT_TRUE(notOpened.isEmpty()) << "no form opened: " << notOpened.join(QStringLiteral("; ")).toStdString();
        EXPECT_TRUE(refusedWhileOpening.isEmpty())
            << "a write refused while the form opened (its loading runs into the level): "
            << refusedWhileOpening.join(QStringLiteral("; ")).toStdString();
        if (qEnvironmentVariableIsEmpty("VAMO_SWEEP_ONLY")) {
            EXPECT_GT(forms, 30);
        }
        QStringList written;
        for (const vamo::test::SweepFinding& f : dataWatch.findings)
            written << f.text();
        EXPECT_TRUE(written.isEmpty()) << "written past level " << level << " (" << written.size() << "):\n"
                                       << written.join(u'\n').toStdString();
    }

    std::unique_ptr<exchange::import::TDM_ImpExp> impExp;
    std::unique_ptr<exchange::import::DM_ImpExpRegistration> impExpRegistration;
    std::unique_ptr<vamo::test::MenuWindow> menu;
    vamo::test::DataWatch* watch = nullptr;
    QStringList refusedWhileOpening;
    RefusalCount refusals;
};

// One suite per level, so that CTest runs them side by side.
class Level1 : public RightsSweep {};
class Level2 : public RightsSweep {};
class Level3 : public RightsSweep {};

} // namespace

TEST_P(Level1, NoFormOfTheMenuDeletesARow) { runSweep(); }
TEST_P(Level2, NoFormOfTheMenuInsertsOrDeletesARow) { runSweep(); }
TEST_P(Level3, NoFormOfTheMenuChangesAnything) { runSweep(); }

INSTANTIATE_TEST_SUITE_P(RightsSweep, Level1, ::testing::Values(1));
INSTANTIATE_TEST_SUITE_P(RightsSweep, Level2, ::testing::Values(2));
INSTANTIATE_TEST_SUITE_P(RightsSweep, Level3, ::testing::Values(3));
