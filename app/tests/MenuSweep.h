#pragma once
// The shipped menu swept line by line: the demo client with the program's main window and its dispatcher, the
// import's data module beside the program's, and an operator of a group whose menu lines all stand at one rights
// level, logged on. Each line is chosen as the user chooses it, and the form it opens is handed to the sweep while
// it shows. The lines that open no form of the program's own are told apart with their reason.
#include "allocation/tests/DemoClientTest.h"
#include "exchange/import/TDM_ImpExp.h"
#include "framework/core/MessageDialog.h"
#include "shell/main/FormRegistry.h"
#include "tests/MenuWindow.h"
#include "tests/TestSupport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QMenuBar;

namespace vamo::forms {
class TsForm;
}

namespace vamo::test {

// The program's registry, filled as the program fills it.
shell::FormRegistry& programRegistry();

// The reason a menu line is not swept (it opens no form of the program's own); null for a line that is.
const char* notSweptReason(const QString& word);

// The shipped menu with every line at `level` (the fifth field of a [MENUE] line is its level).
QString menuAtLevel(int level);

// Every command line of the menu bar, in the menu's order.
QList<QAction*> menuLines(QMenuBar* bar);

// The test's side of a sweep of the menu.
class MenuSweepTest : public allocation::test::DemoClientTest {
protected:
    // The operator's group has every line at `level`; its operator is logged on.
    void setUpAt(int level);
    void TearDown() override;

    // Parts of the main window the test gives it (before the window is made).
    virtual void adjustWindow(shell::MainWindowSetup&) {}

    // How a message is answered while the menu is swept (after `shown` has it).
    virtual int answerMessage(const MessageRequest& request) { return int(request.style.unattendedResult()); }

    // Chooses the menu line as the user does and runs `onForm` on the form it opened while that form shows;
    // windows that are no form of the line (an information window, a message) are answered meanwhile and told in
    // `answered`. False when no form and no window opened.
    bool openLine(QAction* action, const std::function<void(forms::TsForm&)>& onForm, QStringList& answered);

    // Each line of the menu in the menu's order, looked up again before it is swept (a form may build the menu
    // anew): `sweepLine` gets the line, its "Caption (WORD)" and its command word. Lines not swept go to `skipped`
    // with their reason, lines closed to the group to `disabled` (only the administration's may be).
    // VAMO_SWEEP_ONLY=<command word> sweeps that line alone.
    void forEachLine(const std::function<void(QAction*, const QString& where, const QString& word)>& sweepLine,
                     QStringList& skipped, QStringList& disabled);

    // Closes every form still shown (the next line starts on an empty desktop); their titles.
    static QStringList closeForms();

    // The client's folder (MandPfad), where its client file and the files its jobs write lie.
    TempDir clientFolder;
    std::unique_ptr<exchange::import::TDM_ImpExp> impExp;
    std::unique_ptr<exchange::import::DM_ImpExpRegistration> impExpRegistration;
    std::unique_ptr<MenuWindow> menu;
};

} // namespace vamo::test
