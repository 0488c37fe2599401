/*
 * Drives FormDesigner over a small form loaded from an embedded text mask. It sends synthetic
 * mouse, key, help, context-menu and drag events straight to the designer's glass widget, then
 * checks the selection, geometry, component properties, saved mask text and the designer's
 * dialogs. The fixture creates and shows the form, hooks counters for selection callbacks and
 * modified signals, then attaches and activates the designer. TearDown deactivates it and resets
 * TsForm hooks. Helpers map points of named controls into the form's coordinates, which the glass
 * shares, and save the mask to a file to read it back.
 */
#include "framework/controls/ControlClasses.h"
#include "framework/core/BasisDefs.h"
#include "framework/designer/DesignDialogs.h"
#include "framework/designer/FormDesigner.h"
#include "framework/designer/TsAlignmentForm.h"
#include "framework/designer/TsGridSize.h"
#include "framework/designer/TsTabOrderForm.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/StreamWriter.h"
#include "framework/forms/TsForm.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace vamo::designer;
using namespace vamo::forms;

namespace {

// In the mask, PN_Box at (200,100) holds LA_Innen at (16,16). Only ED_Name, sEdit1 and PN_Box have
// tab orders (0, 1, 2). The child order here is the stream order the saved masks are compared
// against.
const char* const kDesign = "object TFDesignTest: TFDesignTest\n"
                            "  Left = 0\n  Top = 0\n  ClientWidth = 400\n  ClientHeight = 300\n  Caption = 'Design'\n"
                            "  object PN_Box: TPanel\n    Left = 200\n    Top = 100\n    Width = 160\n    Height = 120\n"
                            "    TabOrder = 2\n"
                            "    object LA_Innen: TLabel\n      Left = 16\n      Top = 16\n      Width = 40\n      Height = 13\n"
                            "      Caption = 'Innen'\n    end\n"
                            "  end\n"
                            "  object LA_Name: TLabel\n    Left = 8\n    Top = 8\n    Width = 60\n    Height = 13\n"
                            "    Caption = 'Name'\n  end\n"
                            "  object ED_Name: TEdit\n    Left = 8\n    Top = 32\n    Width = 121\n    Height = 21\n"
                            "    TabOrder = 0\n  end\n"
                            "  object sEdit1: TsEdit\n    Left = 8\n    Top = 64\n    Width = 121\n    Height = 21\n"
                            "    TabOrder = 1\n  end\n"
                            "end\n";

// The form type whose built-in design is kDesign. Q_OBJECT needs the moc include at the end of the
// file.
class TFDesignTest : public TsForm {
    Q_OBJECT
public:
    using TsForm::TsForm;

protected:
    QByteArray builtInDesign() const override { return kDesign; }
};

struct FormDesignerTest : ::testing::Test {
    std::unique_ptr<TFDesignTest> form;
    FormDesigner designer;
    int selectionEvents = 0;
    int modifications = 0;

    // Order matters here. Control classes are registered and the Zoom setting is emptied before
    // the form is created from kDesign. Both callbacks are hooked before the designer is attached
    // and activated, so any selection change or modification from then on is counted.
    void SetUp() override
    {
        vamo::controls::ensureControlClasses();
        BasisDefs().SetValue(QStringLiteral("Zoom"), QString());
        form.reset(TsForm::create<TFDesignTest>(nullptr));
        form->show();
        QCoreApplication::processEvents();
        designer.OnChangeSelection = [this] { ++selectionEvents; };
        QObject::connect(&designer, &Designer::modified, [this] { ++modifications; });
        designer.setDesignedControl(form.get());
        designer.setActive(true);
    }
    void TearDown() override
    {
        designer.setActive(false);
        TsForm::hooks() = {};
    }

    // Looks a component up by its name on the form. It gives null when the name is missing or the
    // component is not a widget.
    QWidget* control(const char* name) { return qobject_cast<QWidget*>(findComponent(form.get(), QLatin1String(name))); }
    // A point of a control in the glass's (the form's) coordinates; by default clear of its handles.
    QPoint at(const char* name, QPoint offset = {12, 6}) { return control(name)->mapTo(form.get(), offset); }
    // A release carries no pressed buttons, and a move carries no triggering button, as in real
    // mouse events. The event is sent directly to the glass, so it is handled before the call
    // returns.
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* glass = designer.glass();
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, QPointF(pos), QPointF(glass->mapToGlobal(pos)), type == QEvent::MouseMove ? Qt::NoButton : button,
                      buttons, mods);
        QCoreApplication::sendEvent(glass, &e);
    }
    // The intermediate move gives the designer motion before the final point, as a real drag
    // would. All four events carry the same modifiers.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, mods);
        mouse(QEvent::MouseMove, from + (to - from) / 2, Qt::LeftButton, mods);
        mouse(QEvent::MouseMove, to, Qt::LeftButton, mods);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, mods);
    }
    // A palette drop of a class at a point of the form.
    void drop(QPoint pos, const QByteArray& className)
    {
        // The enter event comes before the drop, as in a real drag. The MIME payload is the class
        // name under the designer's own type.
        QMimeData mime;
        mime.setData(QLatin1String(kDesignerClassMime), className);
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(designer.glass(), &enter);
        QDropEvent e(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(designer.glass(), &e);
    }
    // Uses EXPECT so a failed save still returns whatever the file holds, letting the test's later
    // checks report too.
    QString saved(const QString& file)
    {
        EXPECT_TRUE(form->SaveMask(file));
        return QString::fromLatin1(vamo::test::readAll(file));
    }
};

TEST_F(FormDesignerTest, ClickSelectsShiftAddsAndDragMovesOnTheGrid)
{
    ASSERT_NE(designer.glass(), nullptr);
    // The defaults are a grid of 8 by 8 with snapping on.
    EXPECT_EQ(designer.gridStep(), QPoint(8, 8));
    EXPECT_TRUE(designer.snapToGrid());

    mouse(QEvent::MouseButtonPress, at("LA_Name"));
    mouse(QEvent::MouseButtonRelease, at("LA_Name"));
    EXPECT_EQ(designer.selection(), QList<QWidget*>{control("LA_Name")});
    mouse(QEvent::MouseButtonPress, at("ED_Name"), Qt::LeftButton, Qt::ShiftModifier);
    mouse(QEvent::MouseButtonRelease, at("ED_Name"), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(designer.selection(), (QList<QWidget*>{control("LA_Name"), control("ED_Name")}));
    EXPECT_GE(selectionEvents, 2);

    // Both move; the pressed label lands on the grid (8+13 -> 24, 8+5 -> 16), the edit keeps its distance.
    drag(at("LA_Name"), at("LA_Name") + QPoint(13, 5));
    // LA_Name moves from (8,8) to 8+13=21, snapped to 24, and 8+5=13, snapped to 16, a shift of
    // (16,8). ED_Name gets the same shift, from (8,32) to (24,40).
    EXPECT_EQ(control("LA_Name")->pos(), QPoint(24, 16));
    EXPECT_EQ(control("ED_Name")->geometry(), QRect(24, 40, 121, 21));
    EXPECT_EQ(componentProperty(control("LA_Name"), QStringLiteral("Left"))->toInt(), 24);
    // Moving two controls in one drag counts as a single modification.
    EXPECT_EQ(modifications, 1);

    // Without snapping the exact distance.
    designer.setSnapToGrid(false);
    mouse(QEvent::MouseButtonPress, at("sEdit1"));
    mouse(QEvent::MouseButtonRelease, at("sEdit1"));
    drag(at("sEdit1"), at("sEdit1") + QPoint(13, 5));
    // Without snapping, sEdit1 moves from (8,64) by exactly (13,5) to (21,69).
    EXPECT_EQ(control("sEdit1")->geometry(), QRect(21, 69, 121, 21));
}

TEST_F(FormDesignerTest, HandlesSizeAndArrowKeysMove)
{
    // addSelection selects without any click, so no earlier mouse state is involved.
    designer.addSelection(control("ED_Name"));
    // The bottom-right handle: 8+121, 32+21.
    drag(QPoint(129, 53), QPoint(129 + 30, 53 + 10));
    // The corner goes to 159 and 63, snapped to 160 and 64, which gives width 160-8=152 and height
    // 64-32=32.
    EXPECT_EQ(control("ED_Name")->geometry(), QRect(8, 32, 152, 32)); // right 160, bottom 64 on the grid

    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(designer.glass(), &right);
    // A plain arrow moves by one pixel regardless of the grid. Ctrl+Down moves by one grid step
    // (32 to 40). Shift+Right widens by one pixel.
    EXPECT_EQ(control("ED_Name")->x(), 9);
    QKeyEvent gridDown(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier);
    QCoreApplication::sendEvent(designer.glass(), &gridDown);
    EXPECT_EQ(control("ED_Name")->y(), 40);
    QKeyEvent wider(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
    QCoreApplication::sendEvent(designer.glass(), &wider);
    EXPECT_EQ(control("ED_Name")->width(), 153);
}

TEST_F(FormDesignerTest, RubberBandSelectsTheControlsItTouches)
{
    // The band from (2,2) to (40,40) touches LA_Name at y 8 and ED_Name at y 32, but not sEdit1 at
    // y 64 or PN_Box at x 200.
    drag(QPoint(2, 2), QPoint(40, 40));
    EXPECT_EQ(designer.selection(), (QList<QWidget*>{control("LA_Name"), control("ED_Name")}));
    // A click on free area selects the form.
    mouse(QEvent::MouseButtonPress, QPoint(390, 290));
    mouse(QEvent::MouseButtonRelease, QPoint(390, 290));
    EXPECT_EQ(designer.selection(), QList<QWidget*>{form.get()});
    // With only the form selected there is nothing to copy.
    EXPECT_FALSE(designer.canCopy());
}

TEST_F(FormDesignerTest, DesignedControlsGetNoMouseOrKeys)
{
    auto* edit = qobject_cast<QLineEdit*>(control("ED_Name"));
    ASSERT_NE(edit, nullptr);
    // The text is set directly. Sending "a" to the edit while designing leaves it unchanged, but
    // F11 still reaches OnKeyDown. Once the designer is off and the glass is gone, the same key
    // event types into the edit.
    edit->setText(QStringLiteral("vorher"));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(edit, &key);
    EXPECT_EQ(edit->text(), QStringLiteral("vorher"));
    int keys = 0;
    designer.OnKeyDown = [&](QKeyEvent* k) { keys += k->key() == Qt::Key_F11; };
    QKeyEvent f11(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &f11);
    EXPECT_EQ(keys, 1);
    // The click lands on the glass, never on the edit: it selects the edit.
    EXPECT_EQ(designer.controlAt(at("ED_Name")), edit);
    designer.setActive(false);
    EXPECT_EQ(designer.glass(), nullptr);
    QCoreApplication::sendEvent(edit, &key);
    EXPECT_EQ(edit->text(), QStringLiteral("vorhera"));
}

TEST_F(FormDesignerTest, HintAndContextMenu)
{
    // A control nested in the panel is found itself, not its panel.
    EXPECT_EQ(designer.controlAt(at("LA_Innen")), control("LA_Innen"));
    // Sends a tooltip help event to the glass and reads the tooltip text it showed.
    const auto hintAt = [this](QPoint pos) {
        QHelpEvent help(QEvent::ToolTip, pos, designer.glass()->mapToGlobal(pos));
        QCoreApplication::sendEvent(designer.glass(), &help);
        return QToolTip::text();
    };
    // Without a handler the hint reads "name:class". OnControlHint replaces it.
    EXPECT_EQ(hintAt(at("LA_Innen")), QStringLiteral("LA_Innen:TLabel"));
    designer.OnControlHint = [](QWidget* c) { return QStringLiteral("Hinweis ") + c->objectName(); };
    EXPECT_EQ(hintAt(at("sEdit1")), QStringLiteral("Hinweis sEdit1"));
    QToolTip::hideText();
    QMenu menu;
    int shown = 0;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] { ++shown; });
    designer.setContextMenu(&menu);
    // The right press selects the control under it, and the context-menu event then shows the menu
    // once.
    mouse(QEvent::MouseButtonPress, at("LA_Innen"), Qt::RightButton);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at("LA_Innen"), designer.glass()->mapToGlobal(at("LA_Innen")));
    QCoreApplication::sendEvent(designer.glass(), &e);
    EXPECT_EQ(shown, 1);
    menu.hide();
    EXPECT_EQ(designer.selection(), QList<QWidget*>{control("LA_Innen")});
}

TEST_F(FormDesignerTest, PaletteDropsGoToTheWindowedControlUnderThePoint)
{
    struct Drop {
        QObject* source;
        QWidget* target;
        int x, y;
    };
    std::vector<Drop> drops;
    // Records every drop the designer passes on: source, target container and position in the
    // target's coordinates.
    designer.OnDragDrop = [&](QObject* source, QWidget* target, int x, int y) { drops.push_back({source, target, x, y}); };

    // Onto the panel: the panel, in its coordinates, on the grid (250-200=50 -> 48, 131-100=31 -> 32).
    drop(QPoint(250, 131), "TsEdit");
    // Onto the label inside the panel: the label's parent, the panel.
    drop(at("LA_Innen", {3, 3}), "TLabel");
    // Onto the label on the form: the form, in the form's coordinates.
    drop(at("LA_Name", {18, 2}), "TButton");
    ASSERT_EQ(drops.size(), 3u);
    EXPECT_EQ(drops[0].target, control("PN_Box"));
    EXPECT_EQ(QPoint(drops[0].x, drops[0].y), QPoint(48, 32));
    EXPECT_EQ(drops[1].target, control("PN_Box"));
    // LA_Innen sits at (16,16) in the panel, so the point (3,3) inside it is (19,19), snapped to
    // (16,16). The target is the label's parent, not the label.
    EXPECT_EQ(QPoint(drops[1].x, drops[1].y), QPoint(16, 16)); // 19,19 on the grid
    EXPECT_EQ(drops[2].target, form.get());
    // The point (18,2) inside LA_Name is (26,10) on the form, snapped to (24,8). The target is the
    // form, LA_Name's parent.
    EXPECT_EQ(QPoint(drops[2].x, drops[2].y), QPoint(24, 8));

    // Drag over: accepted for a class name; the handler may refuse; other data is refused outright.
    bool asked = false;
    // The handler is consulted for a drag of a class name and refuses only when the target is the
    // form.
    designer.OnDragOver = [&](QObject*, QWidget* target, int, int, bool& accept) {
        asked = true;
        accept = target != form.get();
    };
    QMimeData mime;
    mime.setData(QLatin1String(kDesignerClassMime), "TLabel");
    QDragEnterEvent overPanel(QPoint(250, 131), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(designer.glass(), &overPanel);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(overPanel.isAccepted());
    QDragEnterEvent overForm(QPoint(390, 290), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(designer.glass(), &overForm);
    EXPECT_FALSE(overForm.isAccepted());
    asked = false;
    QMimeData text;
    text.setText(QStringLiteral("TLabel"));
    QDragEnterEvent plain(QPoint(250, 131), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(designer.glass(), &plain);
    // Plain text lacks the designer's MIME type, so the enter is refused without asking the
    // handler.
    EXPECT_FALSE(plain.isAccepted());
    EXPECT_FALSE(asked);
}

TEST_F(FormDesignerTest, DropSelectsWhatTheHandlerCreated)
{
    // Creates the label through the class registry the way the designer's own model does. The
    // designer then selects whatever the handler added.
    designer.OnDragDrop = [&](QObject*, QWidget* target, int x, int y) {
        const ClassInfo* cls = componentClasses().find(QStringLiteral("TLabel"));
        auto* label = static_cast<QWidget*>(cls->create(target));
        attachComponentState(label, *cls, target);
        label->setObjectName(QStringLiteral("Label1"));
        setDesignedBounds(label, QRect(x, y, 40, 13));
        label->show();
    };
    drop(QPoint(300, 250), "TLabel");
    ASSERT_EQ(designer.selection().size(), 1);
    EXPECT_EQ(designer.selection().first()->objectName(), QStringLiteral("Label1"));
    EXPECT_EQ(modifications, 1);
    QCoreApplication::processEvents();
    // The glass stays on top of the new control.
    QWidget* label = designer.selection().first();
    // The drop at (300,250) snaps to 304 (37.5 steps, rounded up) and 248 (31.25 steps).
    EXPECT_EQ(label->pos(), QPoint(304, 248));
    EXPECT_EQ(designer.controlAt(label->geometry().center()), label);
    // The glass is still the form's last child, so it stays above the new label and keeps
    // receiving the mouse.
    EXPECT_EQ(form->children().constLast(), designer.glass());
}

TEST_F(FormDesignerTest, PasteGivesUniqueNamesAndGoesIntoTheSelectedContainer)
{
    // Copying sEdit1 and LA_Name and pasting them gives sEdit2, since sEdit1 is taken, and Label1
    // from the TLabel class, since LA_Name does not follow that pattern.
    designer.addSelection(control("sEdit1"));
    designer.addSelection(control("LA_Name"));
    ASSERT_TRUE(designer.canCopy());
    designer.copy();
    EXPECT_TRUE(designer.canPaste());
    designer.paste();
    EXPECT_NE(findComponent(form.get(), QStringLiteral("sEdit2")), nullptr);
    EXPECT_NE(findComponent(form.get(), QStringLiteral("Label1")), nullptr);
    EXPECT_EQ(designer.selection().size(), 2);

    // Into the selected panel, with the names the handler gives.
    designer.clearSelection();
    designer.addSelection(control("PN_Box"));
    // The handler names only TsEdit. For TLabel it answers empty, so the designer's own rule
    // applies, and with Label1 now taken that gives Label2.
    designer.OnGetUniqueName = [](const QString& base) { return base == QLatin1String("TsEdit") ? QStringLiteral("ED_Neu") : QString(); };
    designer.paste();
    QObject* pasted = findComponent(form.get(), QStringLiteral("ED_Neu"));
    ASSERT_NE(pasted, nullptr);
    // The container is the selected panel, both as widget parent and as streamParent, which
    // decides where the control is saved.
    EXPECT_EQ(static_cast<QWidget*>(pasted)->parentWidget(), control("PN_Box"));
    EXPECT_EQ(componentState(pasted)->streamParent, control("PN_Box"));
    EXPECT_NE(findComponent(form.get(), QStringLiteral("Label2")), nullptr); // empty answer: the own rule
    EXPECT_EQ(componentProperty(pasted, QStringLiteral("TabOrder"))->toInt(), 1);

    // The saved mask holds them where they were pasted.
    vamo::test::TempDir dir;
    // In the saved mask, pasted controls follow the existing ones in each container: Label1 and
    // sEdit2 on the form, and Label2 and ED_Neu in the panel.
    const StreamObject mask = readStreamText(saved(dir.file(QStringLiteral("Paste.txt"))));
    const auto names = [](const StreamObject& o) {
        QStringList n;
        for (const StreamObject& c : o.children)
            n << c.name;
        return n;
    };
    EXPECT_EQ(names(mask), (QStringList{"PN_Box", "LA_Name", "ED_Name", "sEdit1", "Label1", "sEdit2"}));
    EXPECT_EQ(names(mask.children[0]), (QStringList{"LA_Innen", "Label2", "ED_Neu"}));
}

TEST_F(FormDesignerTest, PasteTakesOnlyOurTypeBoundedAndTolerant)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard holds plain text, not the designer's type, so canPaste is false and paste adds
    // nothing.
    clipboard->setText(QStringLiteral("object X: TForm\n  object sEdit9: TsEdit\n  end\nend\n"));
    EXPECT_FALSE(designer.canPaste());
    designer.paste();
    EXPECT_EQ(findComponent(form.get(), QStringLiteral("sEdit9")), nullptr);

    // Unknown classes and properties are skipped, the rest is pasted.
    const QList<QWidget*> pasted = designer.pasteText(
        "object X: TForm\n  object Fremd1: TGibtEsNicht\n  end\n"
        "  object ED_X: TEdit\n    Left = 300\n    Unbekannt = 5\n  end\nend\n");
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted.first()->objectName(), QStringLiteral("ED_X"));
    EXPECT_EQ(pasted.first()->x(), 300);
    // Broken text, too much text: nothing.
    EXPECT_TRUE(designer.pasteText("object X: TForm\n  object : TEdit\n    Left = 'offen\n").isEmpty());
    QByteArray big = "object X: TForm\n  object ED_Gross: TEdit\n    Hint = '";
    // The Hint payload alone is kMaxPasteBytes, so the whole text exceeds the limit and nothing is
    // created.
    big += QByteArray(FormDesigner::kMaxPasteBytes, 'a');
    big += "'\n  end\nend\n";
    EXPECT_TRUE(designer.pasteText(big).isEmpty());
    EXPECT_EQ(findComponent(form.get(), QStringLiteral("ED_Gross")), nullptr);
}

TEST_F(FormDesignerTest, CutAndDeleteTakeTheControlsOutOfTheMask)
{
    // Cutting the panel also removes its child LA_Innen and empties the selection. Pasting
    // restores both under their old names, which are free again.
    designer.addSelection(control("PN_Box"));
    designer.cut();
    EXPECT_EQ(findComponent(form.get(), QStringLiteral("PN_Box")), nullptr);
    EXPECT_EQ(findComponent(form.get(), QStringLiteral("LA_Innen")), nullptr);
    EXPECT_TRUE(designer.selection().isEmpty());
    designer.paste(); // back with its child and its old names
    EXPECT_NE(findComponent(form.get(), QStringLiteral("LA_Innen")), nullptr);
    designer.clearSelection();
    designer.addSelection(control("ED_Name"));
    // The Delete key removes ED_Name from the form and from the saved mask.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(designer.glass(), &del);
    EXPECT_EQ(findComponent(form.get(), QStringLiteral("ED_Name")), nullptr);
    vamo::test::TempDir dir;
    EXPECT_FALSE(saved(dir.file(QStringLiteral("Cut.txt"))).contains(QLatin1String("ED_Name")));
}

TEST_F(FormDesignerTest, FrontAndBackChangeTheStackAndTheStreamOrder)
{
    vamo::test::TempDir dir;
    designer.addSelection(control("PN_Box"));
    // Bringing the panel to the front makes it the last child in the saved stream. Sending sEdit1
    // to the back makes it the first. The glass remains the last child in both cases.
    designer.bringToFront();
    const StreamObject front = readStreamText(saved(dir.file(QStringLiteral("Front.txt"))));
    EXPECT_EQ(front.children.back().name, QStringLiteral("PN_Box"));
    designer.clearSelection();
    designer.addSelection(control("sEdit1"));
    designer.sendToBack();
    const StreamObject back = readStreamText(saved(dir.file(QStringLiteral("Back.txt"))));
    EXPECT_EQ(back.children.front().name, QStringLiteral("sEdit1"));
    EXPECT_EQ(back.children.back().name, QStringLiteral("PN_Box"));
    EXPECT_EQ(form->children().constLast(), designer.glass());
}

TEST_F(FormDesignerTest, OneCloseEndsDesigningTheNextClosesTheForm)
{
    int asked = 0;
    bool ended = false;
    QObject::connect(&designer, &FormDesigner::activeChanged, [&](bool on) { ended = !on; });
    // The handler is asked once, with close false. The first close is refused, keeps the form
    // visible and only ends designing (activeChanged false). The second close is not sent to the
    // handler and closes the form.
    designer.OnDesignFormClose = [&](QWidget* f, bool& close) {
        ++asked;
        EXPECT_EQ(f, form.get());
        EXPECT_FALSE(close);
    };
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(designer.active());
    EXPECT_TRUE(ended);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(asked, 1);
}

TEST_F(FormDesignerTest, DesignSaveReloadGivesTheSameText)
{
    vamo::test::TempDir dir;
    // Move a control with the mouse and add a label with a two-line caption through the model.
    drag(at("LA_Name"), at("LA_Name") + QPoint(30, 20));
    const ClassInfo* cls = componentClasses().find(QStringLiteral("TLabel"));
    QWidget* panel = control("PN_Box");
    auto* label = static_cast<QWidget*>(cls->create(panel));
    attachComponentState(label, *cls, panel);
    label->setObjectName(QStringLiteral("Label1"));
    setDesignedBounds(label, QRect(8, 40, 80, 26));
    // The CR LF in the caption is saved as #13#10 between quoted pieces.
    setComponentProperty(label, QStringLiteral("Caption"), StreamValue(QStringLiteral("Zeile 1\r\nZeile 2")));
    // Edits made through the model bypass the designer, so changed() is called to report them.
    designer.changed();

    const QString file = dir.file(QStringLiteral("Design.txt"));
    const QString text = saved(file);
    EXPECT_TRUE(text.contains(QLatin1String("'Zeile 1'#13#10'Zeile 2'"))) << text.toStdString();
    // Creating from the saved file must reproduce parent, geometry and moved position. Saving that
    // copy again must give byte-identical text.
    std::unique_ptr<TFDesignTest> again(TsForm::create<TFDesignTest>(nullptr, file));
    EXPECT_EQ(again->maskFile(), file);
    auto* reloaded = qobject_cast<QWidget*>(findComponent(again.get(), QStringLiteral("Label1")));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->parentWidget(), findComponent(again.get(), QStringLiteral("PN_Box")));
    EXPECT_EQ(reloaded->geometry(), label->geometry());
    EXPECT_EQ(reloaded->pos(), QPoint(8, 40));
    EXPECT_EQ(qobject_cast<QWidget*>(findComponent(again.get(), QStringLiteral("LA_Name")))->pos(), QPoint(40, 32));
    const QString file2 = dir.file(QStringLiteral("Wieder.txt"));
    ASSERT_TRUE(again->SaveMask(file2));
    EXPECT_EQ(vamo::test::readAll(file2), vamo::test::readAll(file));
}

TEST_F(FormDesignerTest, DialogsApplyToTheDesignedForm)
{
    // Alignment: the first selected control is the reference.
    designer.addSelection(control("ED_Name"));
    designer.addSelection(control("LA_Name"));
    // ED_Name, selected first, is the reference, so LA_Name's right edge goes to 8+121 and its
    // Left property follows. None/None changes nothing and returns false.
    EXPECT_TRUE(applyAlignment(designer, HAlign::Right, VAlign::None));
    EXPECT_EQ(control("LA_Name")->x(), 8 + 121 - control("LA_Name")->width());
    EXPECT_EQ(componentProperty(control("LA_Name"), QStringLiteral("Left"))->toInt(), control("LA_Name")->x());
    EXPECT_FALSE(applyAlignment(designer, HAlign::None, VAlign::None));

    // Grid size: tolerant parse.
    applyGridSize(designer, QStringLiteral("12px"), QStringLiteral("abc"));
    // Only the leading digits count: "12px" gives 12 and "abc" gives 0.
    EXPECT_EQ(designer.gridStep(), QPoint(12, 0));

    // Tab order of the form: ED_Name 0, sEdit1 1, PN_Box 2; the last to the top gets 0.
    designer.clearSelection();
    TsTabOrderForm tabs;
    // With nothing selected the list covers the form's windowed controls in tab order, so the
    // labels are left out. Moving PN_Box to the top and appending an unknown "Weg" gives PN_Box 0,
    // ED_Name 1, sEdit1 2, and "Weg" is skipped.
    tabs.setEntries(tabOrderEntries(designer));
    EXPECT_EQ(tabs.entries(), (QStringList{"ED_Name: TEdit", "sEdit1: TsEdit", "PN_Box: TPanel"}));
    tabs.moveEntry(2, 0);
    ASSERT_TRUE(applyTabOrderEntries(designer, tabs.entries() << QStringLiteral("Weg: TEdit")));
    EXPECT_EQ(componentProperty(control("PN_Box"), QStringLiteral("TabOrder"))->toInt(), 0);
    EXPECT_EQ(componentProperty(control("sEdit1"), QStringLiteral("TabOrder"))->toInt(), 2);
    EXPECT_EQ(tabOrderEntries(designer), (QStringList{"PN_Box: TPanel", "ED_Name: TEdit", "sEdit1: TsEdit"}));
    // A label selected: its parent's windowed controls (the panel has none).
    designer.addSelection(control("LA_Innen"));
    // With a label selected, the container is its parent panel. The panel holds only labels, so
    // the list is empty.
    EXPECT_EQ(tabOrderContainer(designer), control("PN_Box"));
    EXPECT_TRUE(tabOrderEntries(designer).isEmpty());
}

TEST_F(FormDesignerTest, DialogsShownModallyApplyOnOk)
{
    // With nothing selected no dialog is shown and the call returns false.
    EXPECT_FALSE(RunAlignmentDialog(designer)); // nothing selected: no dialog
    designer.addSelection(control("ED_Name"));
    designer.addSelection(control("sEdit1"));
    // The single shot runs inside the dialog's modal loop and acts on the active modal widget. Its
    // ASSERT only returns from the lambda.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TsAlignmentForm*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->horizontal(), HAlign::None);
        EXPECT_EQ(d->vertical(), VAlign::None);
        d->setChoice(HAlign::None, VAlign::Top);
        d->accept();
    });
    EXPECT_TRUE(RunAlignmentDialog(designer));
    // Top alignment moves sEdit1 to ED_Name's top, 32.
    EXPECT_EQ(control("sEdit1")->y(), 32);

    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TsGridSize*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->xEdit()->text(), QStringLiteral("8"));
        d->xEdit()->setText(QStringLiteral("16"));
        d->accept();
    });
    // Only X was changed, so the step becomes (16,8). A dialog closed without accepting returns
    // false and leaves the grid as it was.
    EXPECT_TRUE(RunGridSizeDialog(designer));
    EXPECT_EQ(designer.gridStep(), QPoint(16, 8));
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(RunGridSizeDialog(designer));
    EXPECT_EQ(designer.gridStep(), QPoint(16, 8));

    designer.clearSelection();
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TsTabOrderForm*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // Index 3 is past the last entry, so ED_Name goes to the end and the others move up.
        d->moveEntry(0, 3); // below the last entry
        d->accept();
    });
    EXPECT_TRUE(RunTabOrderDialog(designer));
    EXPECT_EQ(tabOrderEntries(designer), (QStringList{"sEdit1: TsEdit", "PN_Box: TPanel", "ED_Name: TEdit"}));
}

TEST(DesignerDialogs, CaptionsAndSizes)
{
    TsAlignmentForm alignment;
    TsGridSize grid;
    TsTabOrderForm tabs;
    const struct {
        QDialog* dialog;
        const char* caption;
        QSize size;
    } cases[] = {{&alignment, "Ausrichtung", {321, 220}}, {&grid, "Gittergröße", {192, 172}},
                 {&tabs, "Tabulatorreihenfolge", {305, 310}}};
    // Each dialog's caption and fixed size are checked, as well as the list size in the tab-order
    // dialog and the button texts in the alignment dialog.
    for (const auto& c : cases) {
        EXPECT_EQ(c.dialog->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(c.dialog->size(), c.size) << c.caption;
    }
    EXPECT_EQ(tabs.list()->size(), QSize(270, 220));
    QStringList buttons;
    for (const QPushButton* b : alignment.findChildren<QPushButton*>())
        buttons << b->text();
    EXPECT_EQ(buttons, (QStringList{"&Ok", "&Abbruch"}));
}

} // namespace

#include "FormDesignerTest.moc"
