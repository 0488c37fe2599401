/*
 * Drives the main window TFHaupt against a temporary data root to test the look and feel: the
 * design file written on start, desktop colours from the design and the client, zoom per computer,
 * the info label, and skins applied to top-level forms. The fixture sets program and computer
 * names in the global BasisDefs, records message requests instead of showing them, and restores
 * the globals in TearDown. start() builds a new window from a MainWindowSetup on every call, so a
 * second call acts as a restart that reads the design file again.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/TsForm.h"
#include "shell/design/MainDesign.h"
#include "shell/design/SkinFile.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/TFHaupt.h"
#include "tests/TestSupport.h"
#include "tests/client/ClientDb.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vamo::shell;
using vamo::design::MainDesign;

namespace {

// A small form whose built-in design has one TSpeedButton, SB_1, used to see what a skin does to a
// form and its buttons.
class TFSkinTest : public vamo::forms::TsForm {
    Q_OBJECT
public:
    using TsForm::TsForm;
    QByteArray design = "object FSkinTest: TFSkinTest\n  ClientWidth = 200\n  ClientHeight = 100\n"
                        "  object SB_1: TSpeedButton\n    Left = 1\n    Top = 1\n  end\nend\n";

protected:
    QByteArray builtInDesign() const override { return design; }
};

// The same form with Tag 99, which the skin tests expect to stay unstyled.
class TFSkinTest99 : public TFSkinTest {
    Q_OBJECT
public:
    using TFSkinTest::TFSkinTest;

protected:
    QByteArray builtInDesign() const override
    {
        return "object FSkinTest99: TFSkinTest99\n  Tag = 99\n  ClientWidth = 200\n  ClientHeight = 100\nend\n";
    }
};

// The skin switches Edits, SpeedButtons and NavBars on and names a background picture; the sheet
// after [StyleSheet] contains navy, which the tests search for to see whether the sheet was
// applied.
const QByteArray kSkin = "; Blau\r\nName=Blau\r\nEdits=1\r\nSpeedButtons=1\r\nNavBars=1\r\nBackground=Blau_Leiste.png\r\n"
                         "[StyleSheet]\r\nQMdiArea { background: navy; }\r\n";

struct LookAndFeel : ::testing::Test {
    vamo::test::TempDir dir;
    FormRegistry registry;
    std::vector<MessageRequest> messages;
    std::unique_ptr<TFHaupt> window;
    QString progName;

    void SetUp() override
    {
        // BasisDefs() is shared by all tests, so ProgName is saved for TearDown, and Zoom and the
        // Design list are cleared so that no earlier test leaks into this one.
        TBasisDefs& defs = BasisDefs();
        progName = defs.GetValue(QStringLiteral("ProgName"));
        defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        defs.SetValue(QStringLiteral("RechnerName"), QStringLiteral("PC1"));
        defs.SetValue(QStringLiteral("Zoom"), QString());
        defs.List(QStringLiteral("Design")).clear();
        // Each request is recorded and answered with mrOk, so no dialog waits for input.
        setMessageSeam([this](const MessageRequest& r) {
            messages.push_back(r);
            return int(mrOk);
        });
    }
    void TearDown() override
    {
        // The window is destroyed while the seam still records, and only then are the seam and the
        // globals reset.
        window.reset();
        setMessageSeam({});
        TBasisDefs& defs = BasisDefs();
        defs.SetValue(QStringLiteral("ProgName"), progName);
        defs.SetValue(QStringLiteral("Zoom"), QString());
        defs.List(QStringLiteral("Design")).clear();
    }
    QString root() const { return dir.file(QStringLiteral("root")); }
    QString designPath() const { return root() + QStringLiteral("/Design/VAMO_Design.txt"); }
    void writeDesign(const QByteArray& text)
    {
        QDir().mkpath(root() + QStringLiteral("/Design/Skin"));
        QFile f(designPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    void writeSkin(const QString& name = QStringLiteral("Blau.skn"))
    {
        QDir().mkpath(root() + QStringLiteral("/Design/Skin"));
        QFile f(root() + QStringLiteral("/Design/Skin/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kSkin);
    }
    TFHaupt& start(TsDatabase* db = nullptr)
    {
        // The old window and the Design list are dropped first, so the new window reads the design
        // file and not a list left by the last start.
        window.reset();
        BasisDefs().List(QStringLiteral("Design")).clear();
        MainWindowSetup s;
        s.forms = &registry;
        s.database = db;
        s.dataRoot = root();
        s.pluginFolder = dir.file(QStringLiteral("plugins"));
        s.settingsFile = dir.file(QStringLiteral("vamo.ini"));
        window = std::make_unique<TFHaupt>(s);
        window->show();
        return *window;
    }
    QString designText() const { return QString::fromLatin1(vamo::test::readAll(designPath())); }
    QMdiSubWindow* openChild()
    {
        QMdiSubWindow* sub = window->mdiArea()->addSubWindow(new QWidget);
        sub->show();
        return sub;
    }
    // Counts only sub-windows that are not hidden.
    int openChildren() const
    {
        int n = 0;
        for (QMdiSubWindow* s : window->mdiArea()->subWindowList())
            n += s->isHidden() ? 0 : 1;
        return n;
    }
};

// Deleting the design file and starting the program creates it with the defaults.
TEST_F(LookAndFeel, DesignFileFirstStartWritesTheDefaults)
{
    // No design file exists, so start writes the five defaults; zoom becomes 100 and the first
    // zoom item is checked.
    start();
    EXPECT_EQ(designText(), QStringLiteral("AnmeldeLogo=VAMO_AnmeldeLogo.bmp\r\nMandantenanzeige=1\r\n"
                                           "ImageList=VAMO_ImageList.bmp\r\nDESKTOPLOGO=VAMO_Desktoplogo.bmp\r\n"
                                           "DesktopColor=clBtnFace\r\n"));
    EXPECT_EQ(BasisDefs().GetInt(QStringLiteral("Zoom")), 100);
    EXPECT_TRUE(window->lookAndFeel().zoomItems().at(0)->isChecked());
}

// DesktopColor=255 is rewritten as clRed and paints the desktop; ProgTitle replaces the program title; the other
// lines stay where they were.
TEST_F(LookAndFeel, DesignFileColourAndTitleApplied)
{
    // Fremd comes first and AnmeldeLogo last, so the test shows that normalising the colour and
    // reading ProgTitle leave the line order alone.
    writeDesign("Fremd=1\r\nDesktopColor=255\r\nProgTitle=Meine Kostenrechnung\r\nAnmeldeLogo=x.bmp\r\n");
    start();
    EXPECT_TRUE(designText().startsWith(QStringLiteral("Fremd=1\r\nDesktopColor=clRed\r\nProgTitle=Meine Kostenrechnung\r\n"
                                                       "AnmeldeLogo=x.bmp\r\n")))
        << designText().toStdString();
    EXPECT_EQ(window->mdiArea()->background().color(), QColor(Qt::red));
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Meine Kostenrechnung")));
}

// The client's colour overrides the design colour after the logon; a client without one keeps the colour before.
TEST_F(LookAndFeel, DesignFileClientColourOverrides)
{
    writeDesign("DesktopColor=clYellow\r\n");
    start();
    // The client list is held by reference and changed between calls; LoadMandantColor reads the
    // VAMO_DesktopColor key, prefixed with the program name.
    QStringList& mandant = BasisDefs().List(QStringLiteral("Mandant"));
    mandant = QStringList{QStringLiteral("VAMO_DesktopColor=clLime")};
    window->LoadMandantColor();
    EXPECT_EQ(window->mdiArea()->background().color(), QColor(Qt::green));
    mandant = QStringList{QStringLiteral("VAMO_DesktopColor=Quatsch")};
    window->LoadMandantColor();
    EXPECT_EQ(window->mdiArea()->background().color(), QColor(Qt::yellow)); // a bad name: the design colour
    mandant = QStringList{QStringLiteral("VAMO_DesktopColor=clLime")};
    window->LoadMandantColor();
    // With the list emptied, the colour stays at the last valid client colour, green, and does not
    // go back to the design's yellow.
    mandant.clear();
    window->LoadMandantColor();
    EXPECT_EQ(window->mdiArea()->background().color(), QColor(Qt::green));
}

// Zoom 125 closes the forms, is stored per computer and survives a restart; choosing it again closes nothing.
TEST_F(LookAndFeel, DesignFileZoomSurvivesARestart)
{
    // A zoom line for another computer comes first and must keep its place when PC1's zoom is
    // stored.
    writeDesign("ZOOM_PC2=150\r\n");
    start();
    openChild();
    // Choosing 125 closes the open form, sets the global Zoom and appends ZOOM_PC1=125.
    window->lookAndFeel().N75Click(125);
    EXPECT_EQ(openChildren(), 0);
    EXPECT_EQ(BasisDefs().GetInt(QStringLiteral("Zoom")), 125);
    EXPECT_TRUE(designText().startsWith(QStringLiteral("ZOOM_PC2=150\r\n")));
    EXPECT_TRUE(designText().contains(QStringLiteral("ZOOM_PC1=125\r\n")));

    // The restart reads 125 back from the file and checks N125, the second of four zoom items.
    start();
    EXPECT_EQ(BasisDefs().GetInt(QStringLiteral("Zoom")), 125);
    const QList<QAction*> items = window->lookAndFeel().zoomItems();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[1]->objectName(), QStringLiteral("N125"));
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_FALSE(items[0]->isChecked());
    openChild();
    // Choosing the zoom already in force leaves the open form open.
    items[1]->trigger();
    EXPECT_EQ(openChildren(), 1);
    EXPECT_TRUE(items[1]->isChecked());
}

TEST_F(LookAndFeel, DesignFileInfoLabelShowsTheServer)
{
    start();
    QLabel* info = window->lookAndFeel().LA_Info();
    EXPECT_EQ(info->objectName(), QStringLiteral("LA_Info"));
    EXPECT_TRUE(info->text().startsWith(QStringLiteral("Version ")));
    EXPECT_FALSE(info->text().contains(QStringLiteral("Server")));

    vamo::test::ClientDb client;
    // With a database, the label adds a Server line that starts with the computer name; without
    // one it shows only the version.
    start(&client.db());
    info = window->lookAndFeel().LA_Info();
    EXPECT_TRUE(info->text().contains(QStringLiteral("\nServer:\t\tPC1 * 3."))) << info->text().toStdString();
}

TEST_F(LookAndFeel, SkinOffByTheStoredSwitch)
{
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"Blau.skn|AUS", false}, {"Blau.skn|0", false}, {"Blau.skn", true}, {"Fehlt.skn", false}};
    writeSkin();
    for (const auto& c : cases) {
        // Each case rewrites the design file and restarts, so the skin state comes only from the
        // file.
        writeDesign(QByteArray("Design_PC1=") + c.value + "\r\n");
        start();
        MainDesign& look = window->lookAndFeel();
        EXPECT_EQ(look.skinActive(), c.on) << c.value;
        EXPECT_EQ(look.PM_ON()->isChecked(), c.on) << c.value;
        // The global Designmodus mirrors the skin state as "1" or "0".
        EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("Designmodus")), c.on ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(window->styleSheet().contains(QStringLiteral("navy")), c.on) << c.value;
        // The switch's menu text names the file only for the Blau.skn cases; Fehlt.skn has no skin
        // file, so the skin stays off and unnamed.
        EXPECT_EQ(look.PM_ON()->text().contains(QStringLiteral("'Blau.skn'")), c.value[0] == 'B') << c.value;
    }
}

// The click stores the switch per computer; forms shown while the skin is on take it, except those with Tag 99.
TEST_F(LookAndFeel, SkinClickStoresAndSkinsTopLevelForms)
{
    writeSkin();
    writeDesign("Design_PC1=Blau.skn\r\n");
    start();
    MainDesign& look = window->lookAndFeel();
    ASSERT_TRUE(look.skinActive());
    EXPECT_EQ(look.designFile(), root() + QStringLiteral("/Design/Skin/Blau.skn"));

    // Both forms are shown and events are processed before the checks, so the window has reacted
    // to the forms appearing.
    std::unique_ptr<TFSkinTest> form(vamo::forms::TsForm::create<TFSkinTest>(nullptr));
    std::unique_ptr<TFSkinTest99> excluded(vamo::forms::TsForm::create<TFSkinTest99>(nullptr));
    form->show();
    excluded->show();
    QApplication::processEvents();
    EXPECT_TRUE(form->styleSheet().contains(QStringLiteral("navy")));
    EXPECT_TRUE(excluded->styleSheet().isEmpty());
    auto* speed = form->findChild<QToolButton*>(QStringLiteral("SB_1"));
    ASSERT_TRUE(speed);
    // With SpeedButtons on, SB_1 loses auto-raise and is tagged vamoSkin="speedbutton" for the
    // sheet to match.
    EXPECT_FALSE(speed->autoRaise());
    EXPECT_EQ(speed->property("vamoSkin").toString(), QStringLiteral("speedbutton"));

    // Triggering PM_ON turns the skin off: the sheet and the tag go, the switch is stored as |0,
    // and designFile becomes empty.
    look.PM_ON()->trigger(); // off
    EXPECT_FALSE(look.skinActive());
    EXPECT_TRUE(form->styleSheet().isEmpty());
    EXPECT_FALSE(speed->property("vamoSkin").isValid());
    EXPECT_TRUE(designText().contains(QStringLiteral("Design_PC1=Blau.skn|0\r\n")));
    EXPECT_EQ(look.designFile(), QString());
}

TEST_F(LookAndFeel, SkinLoadRefusesAnotherFolder)
{
    writeSkin();
    vamo::test::TempDir elsewhere;
    start();
    MainDesign& look = window->lookAndFeel();
    // The chooser first answers a file outside Design/Skin, which is refused with one message,
    // HAUPT_2551; the second answer is loaded and stored for PC1.
    QStringList answers{elsewhere.file(QStringLiteral("Fremd.skn")), root() + QStringLiteral("/Design/Skin/Blau.skn")};
    look.chooseSkinFile = [&](const QString&, const QString&) -> std::optional<QString> {
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    };
    look.PM_Load()->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].key, QStringLiteral("HAUPT_2551"));
    EXPECT_TRUE(look.skinActive());
    EXPECT_TRUE(designText().contains(QStringLiteral("Design_PC1=Blau.skn\r\n")));
}

// The desktop's context menu is PM_Design.
TEST_F(LookAndFeel, SkinMenuOnTheDesktop)
{
    start();
    QWidget* viewport = window->mdiArea()->viewport();
    // A mouse context-menu event sent to the desktop's viewport must open PM_Design.
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(viewport, &e);
    QMenu* menu = window->lookAndFeel().PM_Design();
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    // The doubled ampersand shows one literal & in the menu text.
    EXPECT_EQ(window->lookAndFeel().PM_Load()->text(), QStringLiteral("Look && Feel laden"));
}

TEST(SkinFile, ParsedSwitchesAndSheet)
{
    vamo::test::TempDir dir;
    dir.write(QStringLiteral("Blau_Leiste.png"), "x");
    // Background is resolved against the given folder, where Blau_Leiste.png exists; with NavBars
    // on, the effective sheet adds a rule for vamoSkin="bar".
    const vamo::design::SkinFile skin = vamo::design::parseSkinFile(kSkin, dir.path());
    EXPECT_EQ(skin.name, QStringLiteral("Blau"));
    EXPECT_TRUE(skin.edits);
    EXPECT_TRUE(skin.speedButtons);
    EXPECT_TRUE(skin.navBars);
    EXPECT_EQ(skin.background, dir.file(QStringLiteral("Blau_Leiste.png")));
    EXPECT_EQ(skin.styleSheet, QStringLiteral("QMdiArea { background: navy; }"));
    EXPECT_TRUE(vamo::design::effectiveStyleSheet(skin).contains(QStringLiteral("[vamoSkin=\"bar\"]")));

    // The section header also matches in lower case, ../x.png gives no background, and with
    // NavBars off the effective sheet is the skin's own sheet alone.
    const vamo::design::SkinFile plain = vamo::design::parseSkinFile("Background=../x.png\n[stylesheet]\nA{}\n", dir.path());
    EXPECT_FALSE(plain.navBars);
    EXPECT_EQ(plain.background, QString());
    EXPECT_EQ(vamo::design::effectiveStyleSheet(plain), QStringLiteral("A{}"));
}

} // namespace

#include "LookAndFeelTest.moc"
