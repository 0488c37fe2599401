/*
 * Checks the forms layer's layout on forms built from stream text: geometry after building, after
 * `alignChildren` or a resize, after `scaleControls`, and after mouse or text changes. `Form` and
 * `control()` produce that text, and `Form` sets a 300 by 200 client area unless told otherwise,
 * so every expected rectangle below is worked out from those design sizes.
 */
#include "framework/forms/FormBuilder.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/VclLayout.h"
#include "framework/tests/forms/TestClasses.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <gtest/gtest.h>

using namespace vamo::forms;

namespace {

struct Form {
    std::unique_ptr<ComponentRegistry> registry = test::makeTestRegistry();
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();

    // Wraps the children text in a TForm block. The children must be whole object blocks indented
    // by two spaces, as `control()` returns them.
    explicit Form(const QString& children, int width = 300, int height = 200)
    {
        const QString text = QStringLiteral("object F: TForm\n  ClientWidth = %1\n  ClientHeight = %2\n"
                                            "  Font.Height = -11\n%3end\n")
                                 .arg(width)
                                 .arg(height)
                                 .arg(children);
        ComponentBuilder(*registry).build(readStreamText(text), root.get(), *registry->find(QStringLiteral("TForm")));
    }
    QWidget* operator[](const char* name) const
    {
        return qobject_cast<QWidget*>(findComponent(root.get(), QLatin1String(name)));
    }
};

QString control(const char* cls, const char* name, QRect r, const QString& extra = {})
{
    return QStringLiteral("  object %1: %2\n    Left = %3\n    Top = %4\n    Width = %5\n    Height = %6\n%7  end\n")
        .arg(QLatin1String(name), QLatin1String(cls))
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .arg(extra);
}

} // namespace

TEST(VclLayout, AlignedControlsShareTheClientArea)
{
    // `P_Top2` is read first but has the larger Top (50 against 10), yet `P_Top1` ends up at y 0,
    // so top-aligned panels stack by their design Top and not by reading order.
    Form f(control("TPanel", "P_Top2", {0, 50, 10, 30}, "    Align = alTop\n")
           + control("TPanel", "P_Top1", {0, 10, 10, 20}, "    Align = alTop\n")
           + control("TPanel", "P_Hidden", {0, 0, 10, 15}, "    Align = alTop\n    Visible = False\n")
           + control("TPanel", "P_Bottom", {0, 0, 10, 25}, "    Align = alBottom\n")
           + control("TPanel", "P_Left", {0, 0, 50, 10}, "    Align = alLeft\n")
           + control("TPanel", "P_Right", {0, 0, 40, 10}, "    Align = alRight\n")
           + control("TPanel", "P_Client", {0, 0, 10, 10}, "    Align = alClient\n"));
    // Worked for 300 by 200: the top rows take 20 then 30 (y 0 to 50), the bottom panel the last
    // 25 (y 175), left (50 wide) and right (40 wide, x 260) share y 50 to 175, and the client gets
    // 300 - 50 - 40 = 210 by 125. The invisible `P_Hidden` takes no room.
    const struct {
        const char* name;
        QRect expected;
    } cases[] = {
        {"P_Top1", {0, 0, 300, 20}},   {"P_Top2", {0, 20, 300, 30}},  {"P_Bottom", {0, 175, 300, 25}},
        {"P_Left", {0, 50, 50, 125}},  {"P_Right", {260, 50, 40, 125}}, {"P_Client", {50, 50, 210, 125}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f[c.name]->geometry(), c.expected) << c.name;

    // Showing the hidden one takes its place at the top again.
    setComponentProperty(f["P_Hidden"], QStringLiteral("Visible"), StreamValue::boolean(true));
    // Realigned by hand before checking. With `P_Hidden` (15 high) back on top, the client starts
    // at 15 + 20 + 30 = 65 and shrinks to 175 - 65 = 110.
    alignChildren(f.root.get());
    EXPECT_EQ(f["P_Hidden"]->geometry(), QRect(0, 0, 300, 15));
    EXPECT_EQ(f["P_Client"]->geometry(), QRect(50, 65, 210, 110));
}

TEST(VclLayout, PanelBordersAndBevelsInsetAlignedChildren)
{
    // BorderWidth 2 together with the bevels insets the client-aligned child by 4 on each side:
    // 100 - 2 * 4 = 92 wide and 60 - 2 * 4 = 52 high.
    Form f(QStringLiteral("  object P: TPanel\n    Left = 0\n    Top = 0\n    Width = 100\n    Height = 60\n"
                          "    BevelInner = bvLowered\n    BorderWidth = 2\n"
                          "    object C: TPanel\n      Left = 0\n      Top = 0\n      Width = 1\n      Height = 1\n"
                          "      Align = alClient\n    end\n  end\n"));
    EXPECT_EQ(f["C"]->geometry(), QRect(4, 4, 92, 52));
}

TEST(VclLayout, AnchorsFollowTheParentsEdges)
{
    // The button starts at 200,150, 75 by 25, and the form grows by 100 and 60. An anchored edge
    // keeps its distance to that parent edge, and two anchored edges on an axis grow the size
    // instead. With no edge on an axis, the centre keeps its share: x centre 237.5 of 300 becomes
    // 316.7 of 400, minus 37.5 gives 279; y centre 162.5 of 200 becomes 211.25 of 260, minus 12.5
    // gives 199.
    const struct {
        const char* anchors;
        QRect expected;
    } cases[] = {
        {"[akLeft, akTop]", {200, 150, 75, 25}},
        {"[akRight, akBottom]", {300, 210, 75, 25}},
        {"[akLeft, akTop, akRight]", {200, 150, 175, 25}},
        {"[akLeft, akTop, akRight, akBottom]", {200, 150, 175, 85}},
        {"[akTop]", {279, 150, 75, 25}},
        {"[]", {279, 199, 75, 25}},
    };
    for (const auto& c : cases) {
        Form f(control("TButton", "BT", {200, 150, 75, 25}, QStringLiteral("    Anchors = %1\n").arg(QLatin1String(c.anchors))));
        f.root->resize(400, 260);
        alignChildren(f.root.get());
        EXPECT_EQ(f["BT"]->geometry(), c.expected) << c.anchors;
        // Back to the design size, back to the design place.
        f.root->resize(300, 200);
        alignChildren(f.root.get());
        EXPECT_EQ(f["BT"]->geometry(), QRect(200, 150, 75, 25)) << c.anchors;
    }
}

TEST(VclLayout, VisibleFormsRealignWhenResized)
{
    Form f(control("TButton", "BT", {200, 150, 75, 25}, "    Anchors = [akRight, akBottom]\n")
           + control("TPanel", "P", {0, 0, 10, 30}, "    Align = alTop\n"));
    // Once shown, the form realigns on a resize alone; no `alignChildren` call comes before the
    // checks.
    f.root->show();
    f.root->resize(400, 260);
    EXPECT_EQ(f["BT"]->geometry(), QRect(300, 210, 75, 25));
    EXPECT_EQ(f["P"]->geometry(), QRect(0, 0, 400, 30));
}

TEST(VclLayout, Zoom125ScalesGeometryFontsConstraintsAndPanels)
{
    Form f(control("TLabel", "LA", {8, 16, 100, 13}, "    Caption = 'Name:'\n    Font.Height = -11\n    ParentFont = False\n")
               + control("TButton", "BT", {300, 10, 75, 25}, "    Anchors = [akTop, akRight]\n")
               + control("TPanel", "P", {0, 0, 10, 40}, "    Align = alTop\n")
               + control("TStatusBar", "SB", {0, 0, 400, 19},
                         "    Panels = <\n      item\n        Width = 80\n      end>\n"),
           400, 300);
    int announced = 0;
    // Takes the new and the old zoom percent. The callback must fire twice, first with
    // BeforeScaleForm and then with AfterScaleForm, each time for the root window with 125 and
    // 100.
    scaleControls(f.root.get(), 125, 100, [&](const QString& command, QWidget* window, int now, int before) {
        EXPECT_EQ(window, f.root.get());
        EXPECT_EQ(now, 125);
        EXPECT_EQ(before, 100);
        EXPECT_EQ(command, announced++ == 0 ? QLatin1String("BeforeScaleForm") : QLatin1String("AfterScaleForm"));
    });
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(f.root->size(), QSize(500, 375));
    // Every figure is multiplied by 125/100 and rounded: the label's 13 high becomes 16.25, so 16,
    // and Font.Height -11 becomes -13.75, so -14, on the label and on the form alike.
    EXPECT_EQ(f["LA"]->geometry(), QRect(10, 20, 125, 16));
    EXPECT_EQ(componentProperty(f["LA"], QStringLiteral("Font.Height"))->toInt(), -14);
    EXPECT_EQ(f["LA"]->font().pixelSize(), 14);
    EXPECT_EQ(componentProperty(f.root.get(), QStringLiteral("Font.Height"))->toInt(), -14);
    // 300,10,75,25 becomes 375, 12.5 to 13, 93.75 to 94 and 31.25 to 31. The top panel scales 40
    // to 50 at the full width of 500, and the status bar panel scales 80 to 100, both in the
    // stored Panels value and in its shown label.
    EXPECT_EQ(f["BT"]->geometry(), QRect(375, 13, 94, 31));
    EXPECT_EQ(f["P"]->geometry(), QRect(0, 0, 500, 50));
    const StreamValue panels = *componentProperty(f["SB"], QStringLiteral("Panels"));
    EXPECT_EQ(panels.collection()[0].properties[0].value.toInt(), 100);
    EXPECT_EQ(f["SB"]->findChildren<QLabel*>().value(0)->width(), 100);

    // Anchors work on from the zoomed layout.
    f.root->resize(600, 375);
    // The zoomed layout is the new base: widening by 100 moves the right-anchored button from 375
    // to 475.
    alignChildren(f.root.get());
    EXPECT_EQ(f["BT"]->geometry(), QRect(475, 13, 94, 31));
}

TEST(VclLayout, ConstraintsScaleAndDoNotHinderScaling)
{
    // Min and max width of 100 pin the panel. At 150 percent both limits must move to 150 with it,
    // since a maximum left at 100 would hold the width at 100.
    Form f(control("TPanel", "P", {0, 0, 100, 40}, "    Constraints.MaxWidth = 100\n    Constraints.MinWidth = 100\n"));
    EXPECT_EQ(f["P"]->minimumWidth(), 100);
    scaleControls(f.root.get(), 150, 100);
    EXPECT_EQ(f["P"]->width(), 150);
    EXPECT_EQ(f["P"]->minimumWidth(), 150);
    EXPECT_EQ(f["P"]->maximumWidth(), 150);
    EXPECT_EQ(componentProperty(f["P"], QStringLiteral("Constraints.MinWidth"))->toInt(), 150);
}

TEST(VclLayout, ZoomZeroOrUnchangedDoesNothing)
{
    Form f(control("TPanel", "P", {10, 10, 100, 40}));
    for (auto [now, before] : {std::pair{0, 100}, {100, 0}, {100, 100}}) {
        scaleControls(f.root.get(), now, before);
        EXPECT_EQ(f["P"]->geometry(), QRect(10, 10, 100, 40));
    }
}

TEST(VclLayout, TabOrderFollowsTabOrderWithinEachContainer)
{
    // Expected focus order: E2 (TabOrder 0), E1 (1), then panel P (2) with its own first stop E3.
    // E4 comes last but has TabStop False.
    Form f(control("TEdit", "E1", {0, 0, 50, 21}, "    TabOrder = 1\n")
           + control("TEdit", "E2", {0, 30, 50, 21}, "    TabOrder = 0\n")
           + QStringLiteral("  object P: TPanel\n    Left = 0\n    Top = 60\n    Width = 100\n    Height = 50\n    TabOrder = 2\n"
                            "    object E3: TEdit\n      Left = 0\n      Top = 0\n      Width = 50\n      Height = 21\n"
                            "      TabOrder = 0\n    end\n  end\n")
           + control("TEdit", "E4", {0, 120, 50, 21}, "    TabOrder = 3\n    TabStop = False\n"));
    const auto nextTabStop = [](QWidget* w) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    EXPECT_EQ(nextTabStop(f["E2"]), f["E1"]);
    EXPECT_EQ(nextTabStop(f["E1"]), f["E3"]);
    EXPECT_EQ(firstTabStop(f.root.get()), f["E2"]);
    // `firstTabStop` passes over disabled widgets, hidden ones and those inside a hidden
    // container. Once E2 is disabled and E1 and P are hidden, only E4 is left, and it takes no tab
    // stop.
    f["E2"]->setEnabled(false);
    EXPECT_EQ(firstTabStop(f.root.get()), f["E1"]);
    f["E1"]->hide();
    f["P"]->hide();
    EXPECT_EQ(firstTabStop(f.root.get()), nullptr); // E4 takes no tab stop
}

TEST(VclLayout, DraggingASplitterResizesItsNeighbour)
{
    Form f(control("TPanel", "L", {0, 0, 100, 10}, "    Align = alLeft\n")
           + control("TSplitter", "S", {100, 0, 3, 10}, "")
           + control("TPanel", "C", {0, 0, 10, 10}, "    Align = alClient\n"));
    QWidget* splitter = f["S"];
    EXPECT_EQ(splitter->geometry(), QRect(100, 0, 3, 200));
    // Only the global x varies between events, so the drag distance is the difference of global x
    // values: 540 - 500 = 40 widens L from 100 to 140, moves the splitter to 140 and leaves C 300
    // - 143 = 157.
    const auto mouse = [&](QEvent::Type type, int globalX, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(1, 5), QPointF(globalX, 50), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(splitter, &e);
    };
    mouse(QEvent::MouseButtonPress, 500, Qt::LeftButton);
    mouse(QEvent::MouseMove, 540, Qt::LeftButton);
    EXPECT_EQ(f["L"]->geometry(), QRect(0, 0, 140, 200));
    EXPECT_EQ(splitter->geometry(), QRect(140, 0, 3, 200));
    EXPECT_EQ(f["C"]->geometry(), QRect(143, 0, 157, 200));
    mouse(QEvent::MouseMove, 400, Qt::LeftButton); // not below MinSize (30)
    EXPECT_EQ(f["L"]->width(), 30);
    mouse(QEvent::MouseButtonRelease, 400, Qt::NoButton);
}

// A caption set by code grows an AutoSize label as a designed caption does (the label shows all of it); a label
// without AutoSize keeps its bounds.
TEST(VclLayout, ACaptionSetByCodeGrowsAnAutoSizeLabel)
{
    Form f(control("TLabel", "LA", {360, 12, 10, 13}) + control("TLabel", "LF", {360, 30, 10, 13}, "    AutoSize = False\n"),
           560, 100);
    f.root->show();
    // The form is shown and events are processed before the text changes, so any growth comes from
    // `setText` at run time. The later rounds of processing give deferred resizing time to run.
    QApplication::processEvents();
    const QString text = QStringLiteral("01.01.2026 - 31.12.2026");
    for (const char* name : {"LA", "LF"})
        static_cast<QLabel*>(f[name])->setText(text);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_GE(f["LA"]->width(), f["LA"]->fontMetrics().horizontalAdvance(text));
    EXPECT_EQ(f["LA"]->pos(), QPoint(360, 12));
    EXPECT_EQ(f["LF"]->geometry(), QRect(360, 30, 10, 13));
}
