// Every command word a user can reach reaches something: the lines of the shipped menu and toolbar, and the words
// the forms send through the command handler, each resolve to a registered form, the lookup service, a plug-in
// library beside the program or a keyword of the dispatcher. Words of forms still to be built are listed as
// pending, so that the table shows what is missing. The plan-cost editor is opened by its word through the real
// dispatcher, modally with the start text.
#include "admin/menu/MenuBuild.h"
#include "admin/menu/MenuText.h"
#include "allocation/AllocationForms.h"
#include "exchange/ExchangeForms.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/TsForm.h"
#include "masterdata/MasterDataForms.h"
#include "postings/PostingsForms.h"
#include "postings/plan/TKPeriodenPlanung.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/dispatch/CommandText.h"
#include "shell/dispatch/DispatchDecision.h"
#include "shell/dispatch/MenuCommand.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/ProgramForms.h"
#include "shell/main/TFHaupt.h"
#include "shell/plugin/PluginName.h"
#include "tests/TestSupport.h"
#include "tests/client/ClientDb.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <iostream>

using namespace vamo::shell;

namespace {

// The program's registry, filled as the program fills it.
FormRegistry& programRegistry()
{
    static FormRegistry registry;
    static const bool filled = [] {
        vamo::masterdata::registerMasterDataForms();
        vamo::postings::registerPostingsForms();
        vamo::allocation::registerAllocationForms();
        vamo::exchange::registerExchangeForms();
        registerProgramForms(registry);
        return true;
    }();
    (void)filled;
    return registry;
}

QString pluginFolder() { return qEnvironmentVariable("VAMO_BUILD_DIR") + QStringLiteral("/app/plugins"); }

// What a command word reaches; empty when it reaches nothing.
QString targetOf(const QString& word)
{
    const CommandTarget target =
        classifyCommand(word, [](const QString& w) { return programRegistry().find(w) != nullptr; });
    switch (target.kind) {
    case CommandKind::GridLookup:
        return QStringLiteral("lookup");
    case CommandKind::Editor:
    case CommandKind::Plugin:
        return findPluginLibrary(word, pluginFolder()) ? QStringLiteral("plug-in") : QString();
    case CommandKind::Keyword:
        return QStringLiteral("keyword ") + keywordName(*target.keyword);
    case CommandKind::Form:
        return QStringLiteral("form");
    case CommandKind::Nothing:
        break;
    }
    return {};
}

// What a menu line or toolbar button reaches: the menu's own words, a plug-in called with the line's fields, or
// the dispatcher's target of its word.
QString targetOfMenuCommand(const QString& command)
{
    const MenuCommandAction action = menuCommandAction(command);
    switch (action.kind) {
    case MenuCommandAction::Exit:
    case MenuCommandAction::Logon:
    case MenuCommandAction::ToggleToolbar:
        return QStringLiteral("menu word");
    case MenuCommandAction::CallPlugin:
        return findPluginLibrary(action.word, pluginFolder()) ? QStringLiteral("plug-in") : QString();
    case MenuCommandAction::Dispatch:
        break;
    }
    return targetOf(CommandText::parse(command).word());
}

struct SentWord {
    const char* word;
    const char* sentBy;
    const char* pending = nullptr; // why it may not resolve yet
};

// The words the forms and controls send through the command handler (grep the sources for ExecuteCommand).
const SentWord sentWords[] = {
    {"zqGridBtn.dll", "lookup lists of edits, grids and cost-centre tabs"},
    {"zqGridButton.dll", "lookup of the navigation bar"},
    {"zqBRQPLZ.dll", "postcode, bank and country lookups"},
    {"zqEditor.dll", "F4 of a memo"},
    {"zqReporter4.dll", "print menus of the master-data forms and the journal"},
    {"zqSelektion.dll", "selection of the import definitions"},
    {"zqArchiv.dll", "attachments of the data module"},
    {"TELEFON", "telephone button of an edit"},
    {"HTTP", "internet button of an edit"},
    {"Mailto", "mail button of an edit"},
    {"SkinData", "panels asking for the skin"},
    {"LOADDEFOPENDLG", "grid menu: load settings"},
    {"LOADDEFSAVEDLG", "grid menu: save settings"},
    {"GRIDDESIGNER", "grid menu: edit settings"},
    {"Sprache", "logon, operator settings, rights administration"},
    {"Hilfe", "data module (news of the version)"},
    {"TVamoMandantendaten", "data module (first opening of a client)"},
    {"TStammKopieren", "copy of cost types, seasonal factors and import definitions"},
    {"ShowPeriodPlanning", "plan tab of the cost centres"},
    {"TStammKstKtrKopieren", "copy of a cost centre or cost object"},
    {"TKKostenProPeriode", "costs per period of cost centres and cost types"},
    {"ShowQuantityOverview", "quantity tab of the cost centres"},
    {"TFVerteilung", "edit and insert of the account-assignment keys"},
    {"TFMengenBearbeitung", "quantity rows of the cost centres"},
    {"ShowAllocationRowEditor", "allocation tabs of the cost centres"},
    {"ShowAccrualEditor", "accrual rows of the allocation row editor"},
    {"TFVerrechnung", "charging definitions of the allocation row editor"},
    {"TFUmlage", "apportionment definitions of the allocation row editor"},
    {"TFZuschlag", "surcharge definitions of the allocation row editor"},
    {"TKostenBelegAuszug", "document extract of the journal"},
    {"TKMengenBelegAuszug", "quantity document extract of the ident journal"},
};

// Announcements that nobody has to answer: the dispatcher lets them pass.
const char* const announcements[] = {"BeforeScaleForm", "AfterScaleForm"};

QString shippedMenuFile()
{
    return qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/app/resources/Design/VAMO_Menue.txt");
}

} // namespace

TEST(CommandWords, EveryLineOfTheShippedMenuAndToolbarReachesSomething)
{
    if (!QDir(pluginFolder()).exists())
        GTEST_SKIP() << "no plug-in folder " << pluginFolder().toStdString();
    const vamo::menu::MenuDefinition menu = vamo::menu::readMenuFile(shippedMenuFile());
    int checked = 0;
    for (const vamo::menu::MenuEntry& entry : menu.entries) {
        if (entry.commandWord().trimmed().isEmpty())
            continue; // a submenu or a separator
        ++checked;
        EXPECT_FALSE(targetOfMenuCommand(entry.command).isEmpty())
            << "menu line \"" << entry.caption.toStdString() << "\": " << entry.command.toStdString();
    }
    for (const QString& line : menu.toolbarLines) {
        const vamo::menu::ToolbarLine button = vamo::menu::ToolbarLine::parse(line);
        if (button.isSeparator() || button.command.trimmed().isEmpty())
            continue;
        ++checked;
        EXPECT_FALSE(targetOfMenuCommand(button.command).isEmpty()) << "toolbar button: " << line.toStdString();
    }
    EXPECT_GT(checked, 30);
}

TEST(CommandWords, EveryWordTheFormsSendReachesSomething)
{
    if (!QDir(pluginFolder()).exists())
        GTEST_SKIP() << "no plug-in folder " << pluginFolder().toStdString();
    QStringList stillPending;
    for (const SentWord& w : sentWords) {
        const QString word = QString::fromLatin1(w.word);
        const QString target = targetOf(word);
        if (w.pending) {
            if (target.isEmpty())
                stillPending << QStringLiteral("%1 (%2): %3").arg(word, QString::fromUtf8(w.sentBy), QString::fromUtf8(w.pending));
            continue;
        }
        EXPECT_FALSE(target.isEmpty()) << w.word << ", sent by: " << w.sentBy;
    }
    for (const char* word : announcements)
        EXPECT_EQ(classifyCommand(QString::fromLatin1(word), [](const QString&) { return false; }).kind, CommandKind::Nothing)
            << word;
    for (const QString& line : stillPending)
        std::cout << "pending: " << line.toStdString() << '\n';
    ::testing::Test::RecordProperty("pending", stillPending.join(QStringLiteral("; ")).toStdString());
}

// The plan tab of the cost centres sends "ShowPeriodPlanning" with its start text: through the main window's
// dispatcher the plan-cost editor opens modally, in a window of its own, with that start text.
TEST(CommandWords, ShowPeriodPlanningOpensThePlanEditorModally)
{
    vamo::test::ClientDb client;
    vamo::test::TempDir dir;
    BasisDefs().Database = &client.db();
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) values "
                               "('KO1', '', '', '', '01.07.2024', '30.06.2025')"));
    client.exec(QStringLiteral("insert into K_BASIS (LFDNR, PPLANART, PFIXSAISON, PVARIATOR, PSAISON, PMONATJAHR) "
                               "values (1, 'V', '', 3, 0, 'J')"));
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (100, 'Werk')"));
    client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1, KZKOSTAUFT, VARIATOR) values (4711, 'Material', '1', 4)"));
    vamo::datamodule::TDM_Vamo dm(BasisDefs());
    const vamo::datamodule::DM_VamoRegistration registration(dm);
    QStringList messages;
    setMessageSeam([&](const MessageRequest& r) {
        messages << r.key + QLatin1Char(':') + r.text;
        return int(mrNo);
    });

    MainWindowSetup setup;
    setup.forms = &programRegistry();
    setup.dataRoot = dir.file(QStringLiteral("root"));
    setup.pluginFolder = pluginFolder();
    setup.settingsFile = dir.file(QStringLiteral("vamo.ini"));
    auto window = std::make_unique<TFHaupt>(setup);
    // The main window hands the settings its own database, not yet connected: the editor reads the client's.
    BasisDefs().Database = &client.db();
    window->show();

    // The editor is seen when it shows, and closed once it runs.
    struct Seen {
        bool shown = false, ownWindow = false, modal = false;
        QString start;
    } seen;
    struct Watch : QObject {
        Seen& seen;
        explicit Watch(Seen& s) : seen(s) {}
        bool eventFilter(QObject* o, QEvent* e) override
        {
            auto* editor = qobject_cast<vamo::postings::plan::TKPeriodenPlanung*>(o);
            if (editor && e->type() == QEvent::Show && !seen.shown) {
                seen.shown = true;
                seen.ownWindow = editor->isWindow();
                seen.modal = editor->windowModality() == Qt::ApplicationModal;
                seen.start = editor->StartValue;
                QTimer::singleShot(0, editor, [editor] { editor->close(); });
            }
            return false;
        }
    } watch(seen);
    qApp->installEventFilter(&watch);
    const QString start = QStringLiteral("ktnr=K100\r\nkoartnr=4711\r\nKostendef=PLAN");
    // Not asked for modally: the registry makes it modal.
    BasisDefs().ExecuteCommand(window.get(), nullptr, nullptr, 0, QStringLiteral("ShowPeriodPlanning"), 0, start);
    qApp->removeEventFilter(&watch);

    EXPECT_TRUE(seen.shown) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(seen.ownWindow);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.start, start);
    // Modal forms are gone when the command returns; nothing was opened in the main window.
    EXPECT_TRUE(window->mdiArea()->subWindowList().isEmpty());
    window.reset();
    setMessageSeam({});
    BasisDefs().Database = nullptr;
}
