/*
 * Tests how forms' window positions and sizes are stored per operator in USERTABLE.BILDSCHIRM and
 * how group masks are stored in MENUES.MASKEN. Plain tests check the pure helpers with fixed
 * numbers: restorePlacement, savedBoundsValue, parseBounds, storedMaskValue and maskOfStoredValue.
 * WindowSizeDb seeds BasisDefs with an operator, a group, a zoom and the SaveWindowSize switch,
 * and seeds two operator rows and one group row in a client database. Its tests save and restore
 * real forms built from the two inline designs below and check the stored lines. The last test
 * goes through the main window's form opener and MDI area.
 */
#include "framework/core/BasisDefs.h"
#include "framework/forms/TsForm.h"
#include "shell/design/GroupMasks.h"
#include "shell/design/WindowSizes.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/TFHaupt.h"
#include "tests/TestSupport.h"
#include "tests/client/ClientDb.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

using namespace vamo::design;
using vamo::forms::TsForm;

namespace {

// A sizeable form, and one with a dialog border.
class TFSizeTest : public TsForm {
    Q_OBJECT
public:
    using TsForm::TsForm;

protected:
    // A sizeable form placed at 30,40 with a 300 by 200 client area.
    QByteArray builtInDesign() const override
    {
        return "object FSizeTest: TFSizeTest\n  Left = 30\n  Top = 40\n  ClientWidth = 300\n  ClientHeight = 200\n"
               "  Caption = 'Test'\nend\n";
    }
};

class TFDialogTest : public TsForm {
    Q_OBJECT
public:
    using TsForm::TsForm;

protected:
    // The bsDialog border is the one case where saving keeps no line for the form.
    QByteArray builtInDesign() const override
    {
        return "object FDialogTest: TFDialogTest\n  BorderStyle = bsDialog\n  ClientWidth = 300\n  ClientHeight = 200\n"
               "  Caption = 'Dialog'\nend\n";
    }
};

// HANS starts with an empty BILDSCHIRM and EVA with one line, so tests can check that saving for
// HANS leaves EVA's line alone.
struct WindowSizeDb : ::testing::Test {
    vamo::test::ClientDb client;
    vamo::test::TempDir dir;

    void SetUp() override
    {
        TBasisDefs& defs = BasisDefs();
        defs.SetValue(QStringLiteral("Progname"), QStringLiteral("VAMO"));
        // Lower case on purpose: the row is stored as HANS and is found by the upper-cased name.
        defs.SetValue(QStringLiteral("Bedname"), QStringLiteral("hans"));
        defs.SetValue(QStringLiteral("Gruppe"), QStringLiteral("ADMIN"));
        defs.SetValue(QStringLiteral("Zoom"), QStringLiteral("100"));
        defs.SetValue(QStringLiteral("ExePath"), dir.path());
        // The operator's switch starts on; one test turns it off.
        defs.List(QStringLiteral("Bediener")) = QStringList{QStringLiteral("SaveWindowSize=1")};
        // No Standardmaske entry, so group masks apply unless a test sets one.
        defs.List(QStringLiteral("GruppeEinstellung")).clear();
        client.exec(QStringLiteral("insert into USERTABLE (PROGRAMM, BEDIENERNR, GRUPPE) values ('VAMO', 'HANS', 'ADMIN')"));
        client.exec(QStringLiteral("insert into USERTABLE (PROGRAMM, BEDIENERNR, GRUPPE, BILDSCHIRM) "
                                   "values ('VAMO', 'EVA', 'ADMIN', 'TFSizeTest=1,2,3,4')"));
        client.exec(QStringLiteral("insert into MENUES (PROGRAMM, GRUPPE) values ('VAMO', 'ADMIN')"));
    }
    void TearDown() override
    {
        // Only Zoom and the Bediener list are reset; every other key this fixture uses is set
        // again by the next SetUp.
        BasisDefs().SetValue(QStringLiteral("Zoom"), QString());
        BasisDefs().List(QStringLiteral("Bediener")).clear();
    }
    QString screen(const char* bediener = "HANS")
    {
        return client.value(QStringLiteral("select BILDSCHIRM from USERTABLE where BEDIENERNR = ?"),
                            {QString::fromLatin1(bediener)}).toString();
    }
    // The database and no main window; passing the form itself as the second member makes it count
    // as the main window.
    WindowSizeContext context() { return {&client.db(), nullptr}; }
    template <class F>
    std::unique_ptr<F> shown()
    {
        std::unique_ptr<F> form(TsForm::create<F>(nullptr));
        form->show();
        QApplication::processEvents();
        return form;
    }
};

TEST(WindowSize, RestorePlacementTable)
{
    // A 1000 by 800 frame; each case lists the stored bounds, the zoom, the non-client height and
    // the expected result.
    const QRect frame(0, 0, 1000, 800);
    const struct {
        StoredBounds stored;
        int zoom;
        int nonClient;
        RestorePlacement expected;
    } cases[] = {
        {{10, 20, 400, 300}, 100, 25, {false, {10, 20}, {400, 300}}},
        {{10, 20, 400, 300}, 150, 25, {false, {10, 20}, {600, 450}}},   // zoom 100 sizes scaled up
        {{10, -30, 400, 300}, 100, 25, {false, {10, 0}, {400, 300}}},   // the title bar above the top
        {{10, -10, 400, 300}, 100, 25, {false, {10, -10}, {400, 300}}}, // still reachable
        {{990, 20, 400, 300}, 100, 25, {false, {0, 20}, {400, 300}}},   // beyond the right edge
        {{-390, 20, 400, 300}, 100, 25, {false, {0, 20}, {400, 300}}},  // ends left of the frame
        {{0, 0, 0, 0}, 150, 25, {true, {}, {}}},                        // maximised
        {{10, 1200, 400, 300}, 100, 25, {false, {10, 0}, {400, 300}}},  // saved below the frame (a bigger screen)
        {{10, 795, 400, 300}, 100, 25, {false, {10, 0}, {400, 300}}},   // less than 9 pixels above its bottom
        {{10, 700, 400, 300}, 100, 25, {false, {10, 700}, {400, 300}}}, // its title bar within the frame
    };
    // On failure the stored left and top name the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(restorePlacement(c.stored, c.zoom, frame, c.nonClient), c.expected) << c.stored.left << "," << c.stored.top;
    // A frame lower than 9 pixels puts every form at the top.
    EXPECT_EQ(restorePlacement({10, 20, 40, 30}, 100, QRect(0, 0, 1000, 5), 25).position, QPoint(10, 0));
}

TEST(WindowSize, SavedValueIsAtZoom100)
{
    // Stored at zoom 100: 600*100/150 = 400 and 450*100/150 = 300; the position is not scaled.
    EXPECT_EQ(savedBoundsValue(true, {10, 20}, {600, 450}, 150), QStringLiteral("10,20,400,300"));
    EXPECT_EQ(savedBoundsValue(true, {10, 20}, {600, 450}, 100), QStringLiteral("10,20,600,450"));
    // Zoom 0 is treated as 100, so nothing is scaled.
    EXPECT_EQ(savedBoundsValue(true, {10, 20}, {600, 450}, 0), QStringLiteral("10,20,600,450"));
    // With the first argument false the value is all zeros, the same value the maximised test
    // finds stored.
    EXPECT_EQ(savedBoundsValue(false, {10, 20}, {600, 450}, 150), QStringLiteral("0,0,0,0"));
    // Spaces after commas are accepted; three parts or a non-number give no value.
    EXPECT_EQ(parseBounds(QStringLiteral("1, 2,3,4")), (StoredBounds{1, 2, 3, 4}));
    EXPECT_FALSE(parseBounds(QStringLiteral("1,2,3")));
    EXPECT_FALSE(parseBounds(QStringLiteral("1,2,3,x")));
}

// A form saved at zoom 150 with client width 600 is stored as 400 and opens at zoom 100 with width 400; the
// operator's row is found with the name upper-cased, and other operators' lines stay.
TEST_F(WindowSizeDb, SizesAcrossZooms)
{
    BasisDefs().SetValue(QStringLiteral("Zoom"), QStringLiteral("150"));
    {
        // Kept in a block so the form is gone before the row is read.
        auto form = shown<TFSizeTest>();
        form->resize(600, 450);
        form->move(50, 60);
        SaveWindowSize(form.get(), context());
    }
    const QStringList line = screen().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(line.size(), 1);
    EXPECT_TRUE(line[0].startsWith(QStringLiteral("TFSizeTest="))) << line[0].toStdString();
    // 600 by 450 at zoom 150 is stored as 400 by 300; the position is not checked.
    EXPECT_TRUE(line[0].endsWith(QStringLiteral(",400,300"))) << line[0].toStdString();
    EXPECT_EQ(screen("EVA"), QStringLiteral("TFSizeTest=1,2,3,4"));

    // At zoom 0, treated as 100, the stored 400 by 300 opens unscaled.
    BasisDefs().SetValue(QStringLiteral("Zoom"), QStringLiteral("0")); // 0 counts as 100
    auto again = shown<TFSizeTest>();
    RestoreWindowSize(again.get(), context());
    EXPECT_EQ(again->size(), QSize(400, 300));
}

TEST_F(WindowSizeDb, MaximisedIsStoredAsZerosAndReopensMaximised)
{
    {
        auto form = shown<TFSizeTest>();
        form->showMaximized();
        QApplication::processEvents();
        SaveWindowSize(form.get(), context());
    }
    EXPECT_EQ(screen(), QStringLiteral("TFSizeTest=0,0,0,0\r\n"));
    auto again = shown<TFSizeTest>();
    RestoreWindowSize(again.get(), context());
    // The zeros line reopens the form maximised rather than at size 0.
    EXPECT_TRUE(again->windowState() & Qt::WindowMaximized);
}

TEST_F(WindowSizeDb, TopAboveTheScreenIsRestoredAtZero)
{
    client.exec(QStringLiteral("update USERTABLE set BILDSCHIRM = ? where BEDIENERNR = 'HANS'"),
                {QStringLiteral("TFSizeTest=40,-300,320,240\r\n")});
    auto form = shown<TFSizeTest>();
    RestoreWindowSize(form.get(), context());
    EXPECT_EQ(form->size(), QSize(320, 240));
    // A top of -300 is pulled onto the screen, and the size is kept.
    EXPECT_GE(form->frameGeometry().top(), 0);
}

// A dialog border keeps no line: an old one is removed; other forms' lines stay.
TEST_F(WindowSizeDb, DialogBorderKeepsNoLine)
{
    // Two lines: the dialog's old line is removed and the sizeable form's line stays.
    client.exec(QStringLiteral("update USERTABLE set BILDSCHIRM = ? where BEDIENERNR = 'HANS'"),
                {QStringLiteral("TFDialogTest=1,2,3,4\r\nTFSizeTest=5,6,7,8\r\n")});
    auto form = shown<TFDialogTest>();
    SaveWindowSize(form.get(), context());
    EXPECT_EQ(screen(), QStringLiteral("TFSizeTest=5,6,7,8\r\n"));
}

// Nothing is read or written while the operator's switch is off, without a connection or without a row.
TEST_F(WindowSizeDb, SwitchConnectionAndRowDecide)
{
    auto form = shown<TFSizeTest>();
    // Switch off: nothing is written.
    BasisDefs().List(QStringLiteral("Bediener")) = QStringList{QStringLiteral("SaveWindowSize=0")};
    SaveWindowSize(form.get(), context());
    EXPECT_EQ(screen(), QString());
    BasisDefs().List(QStringLiteral("Bediener")) = QStringList{QStringLiteral("SaveWindowSize=1")};
    // No database: nothing is written.
    SaveWindowSize(form.get(), {nullptr, nullptr});
    EXPECT_EQ(screen(), QString());
    BasisDefs().SetValue(QStringLiteral("Bedname"), QStringLiteral("niemand"));
    // An unknown operator gets no new row, so the count stays at the two seeded rows.
    SaveWindowSize(form.get(), context());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from USERTABLE")).toInt(), 2);
    // The main window has its own switch.
    BasisDefs().SetValue(QStringLiteral("Bedname"), QStringLiteral("Hans"));
    // Passed as the main window, the form is governed by the main window's own switch, which is
    // not set here.
    SaveWindowSize(form.get(), {&client.db(), form.get()});
    EXPECT_EQ(screen(), QString());
}

TEST(WindowSize, GroupMaskValues)
{
    const QString exe = QStringLiteral("/opt/vamo");
    EXPECT_EQ(storedMaskValue(QStringLiteral("/opt/vamo/Masken/KST.txt"), exe), QStringLiteral("ExePath\\KST.txt"));
    EXPECT_EQ(storedMaskValue(QStringLiteral("/opt/vamo/MASKEN/KST.txt"), exe), QStringLiteral("ExePath\\KST.txt"));
    EXPECT_EQ(storedMaskValue(QStringLiteral("/daten/firma/Masken/KST.txt"), exe), QStringLiteral("KST.txt"));
    EXPECT_EQ(storedMaskValue(QString(), exe), QString());
    // The ExePath prefix is recognised in any case and turned into the current program folder's
    // Masken path; a plain name comes back unchanged.
    EXPECT_EQ(maskOfStoredValue(QStringLiteral("exepath\\KST.txt"), QStringLiteral("/neu/vamo")),
              QStringLiteral("/neu/vamo/Masken/KST.txt"));
    EXPECT_EQ(maskOfStoredValue(QStringLiteral("KST.txt"), exe), QStringLiteral("KST.txt"));
}

// A mask saved into the program's Masken folder is stored as ExePath\<file> and found again after the program
// folder moved; the standard mask removes the line.
TEST_F(WindowSizeDb, GroupMasks)
{
    // SaveMask needs the Masken folder to exist.
    QDir().mkpath(dir.file(QStringLiteral("Masken")));
    auto form = shown<TFSizeTest>();
    ASSERT_TRUE(form->SaveMask(dir.file(QStringLiteral("Masken/Kst1.txt"))));
    FormSaveGruppe(&client.db(), form.get());
    EXPECT_EQ(client.value(QStringLiteral("select MASKEN from MENUES where GRUPPE = 'ADMIN'")).toString(),
              QStringLiteral("TFSizeTest=ExePath\\Kst1.txt\r\n"));
    // Moving the program folder changes the path GetMaske returns for the stored ExePath value.
    BasisDefs().SetValue(QStringLiteral("ExePath"), QStringLiteral("/anderswo"));
    EXPECT_EQ(GetMaske(&client.db(), QStringLiteral("TFSizeTest")), QStringLiteral("/anderswo/Masken/Kst1.txt"));
    // A class with no line in MASKEN gets an empty mask.
    EXPECT_EQ(GetMaske(&client.db(), QStringLiteral("TFAnders")), QString());

    // Going back to the standard mask removes the class's line, leaving MASKEN empty.
    form->UseStandardMask();
    FormSaveGruppe(&client.db(), form.get());
    EXPECT_TRUE(client.value(QStringLiteral("select MASKEN from MENUES where GRUPPE = 'ADMIN'")).toString().isEmpty());
}

// A group with Standardmaske = "1" never gets a group mask, and saving masks does not touch MENUES.
TEST_F(WindowSizeDb, StandardMaskGroupKeepsMenuesUntouched)
{
    // A preset line that must survive, since the group uses only the standard mask.
    client.exec(QStringLiteral("update MENUES set MASKEN = ? where GRUPPE = 'ADMIN'"), {QStringLiteral("TFSizeTest=X.txt\r\n")});
    BasisDefs().List(QStringLiteral("GruppeEinstellung")) = QStringList{QStringLiteral("Standardmaske=1")};
    EXPECT_EQ(GetMaske(&client.db(), QStringLiteral("TFSizeTest")), QString());
    QDir().mkpath(dir.file(QStringLiteral("Masken")));
    auto form = shown<TFSizeTest>();
    ASSERT_TRUE(form->SaveMask(dir.file(QStringLiteral("Masken/Kst1.txt"))));
    FormSaveGruppe(&client.db(), form.get());
    EXPECT_EQ(client.value(QStringLiteral("select MASKEN from MENUES where GRUPPE = 'ADMIN'")).toString(),
              QStringLiteral("TFSizeTest=X.txt\r\n"));
    // Cleared here because TearDown does not reset GruppeEinstellung.
    BasisDefs().List(QStringLiteral("GruppeEinstellung")).clear();
}

// Through the main window's hooks: an MDI child saves its sub-window's place and its client size when it closes,
// and the next opening restores them; the group mask is what the opener asks for.
TEST_F(WindowSizeDb, MdiChildThroughTheMainWindowHooks)
{
    vamo::shell::FormRegistry registry;
    // The main window opens forms only through this registry, so TFSizeTest must be in it.
    registry.add(QStringLiteral("TFSizeTest"), [](QWidget* owner, const QString& mask) {
        return TsForm::create<TFSizeTest>(owner, mask);
    });
    vamo::shell::MainWindowSetup s;
    s.forms = &registry;
    s.database = &client.db();
    s.dataRoot = dir.file(QStringLiteral("root"));
    s.pluginFolder = dir.file(QStringLiteral("plugins"));
    s.settingsFile = dir.file(QStringLiteral("vamo.ini"));
    vamo::shell::TFHaupt main(s);
    BasisDefs().SetValue(QStringLiteral("Bedname"), QStringLiteral("hans")); // as the logon sets it
    main.resize(1000, 800);
    main.show();
    // Opens the form through the main window and returns the active MDI sub-window, or null if
    // none opened.
    const auto open = [&] {
        vamo::shell::FormOpenRequest r;
        r.className = QStringLiteral("TFSizeTest");
        main.formOpener().openForm(r);
        QApplication::processEvents();
        return main.mdiArea()->activeSubWindow();
    };
    QMdiSubWindow* sub = open();
    ASSERT_TRUE(sub);
    // The sub-window's position and the inner form's size are what get stored, not the
    // sub-window's outer size.
    sub->move(33, 44);
    sub->widget()->resize(350, 250);
    const QSize client = sub->widget()->size();
    sub->close();
    QApplication::processEvents();
    // Runs the deferred deletion of the closed sub-window before its stored line is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(screen(), QStringLiteral("TFSizeTest=33,44,%1,%2\r\n").arg(client.width()).arg(client.height()));

    QMdiSubWindow* again = open();
    ASSERT_TRUE(again);
    // The reopened sub-window gets back both the stored position and the stored client size.
    EXPECT_EQ(again->pos(), QPoint(33, 44));
    EXPECT_EQ(again->widget()->size(), client);
    again->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

#include "WindowSizeTest.moc"
