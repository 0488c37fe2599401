// Every built-in design and every registered form class: the design reads without a single reader issue, and
// its form binds all its named components and handlers. Forms registered later are covered without changes.
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/AddSprachen.h"
#include "framework/controls/ControlClasses.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/TableClasses.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace vamo::forms;

namespace {

// The seam answers mrNo to every question, so a form asking anything while loading shows up in
// messages.
struct BuiltInDesignsTest : ::testing::Test {
    std::vector<MessageRequest> messages;
    void SetUp() override
    {
        // Every class the program registers at start, as the designs may use any of them.
        vamo::controls::ensureControlClasses();
        // All class sets are registered here because designs may name any of them.
        vamo::grid::ensureGridClasses();
        vamo::table::ensureTableClasses();
        BasisDefs().SetValue(QStringLiteral("Zoom"), QString());
        setMessageSeam([this](const MessageRequest& r) {
            messages.push_back(r);
            return int(mrNo);
        });
    }
    void TearDown() override
    {
        setMessageSeam({});
        // Zoom is reset because Zoom125ScalesARealDesign sets it for later forms.
        BasisDefs().SetValue(QStringLiteral("Zoom"), QString());
    }
};

// Loads a design from the resources; a missing one gives an empty array, which the checks treat as
// "no design".
QByteArray design(const QString& name)
{
    QFile f(QStringLiteral(":/designs/%1.txt").arg(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(BuiltInDesignsTest, EveryDesignHasAFormClassAndEveryFormClassADesign)
{
    const QStringList designs = builtInDesignNames();
    EXPECT_TRUE(designs.contains(QStringLiteral("TFAddSprachen")));
    for (const QString& d : designs)
        EXPECT_TRUE(registeredFormClasses().contains(d, Qt::CaseInsensitive)) << d.toStdString();
    for (const QString& c : registeredFormClasses())
        EXPECT_FALSE(design(c).isEmpty()) << c.toStdString();
}

TEST_F(BuiltInDesignsTest, EveryDesignReadsWithoutIssues)
{
    for (const QString& name : builtInDesignNames()) {
        SCOPED_TRACE(name.toStdString());
        std::vector<ReaderIssue> issues;
        // The design is built into a plain TsForm, so only the design text is checked here, not
        // the form class's bindings.
        TsForm plain;
        // Each issue is collected and later reported as its own failure, so one run lists all
        // issues of a design.
        ComponentBuilder builder(componentClasses(), [&](const ReaderIssue& i) {
            issues.push_back(i);
            return true;
        });
        ASSERT_NO_THROW(builder.build(readStreamBytes(design(name)), &plain, *componentClasses().find(QStringLiteral("TsForm"))));
        for (const ReaderIssue& i : issues)
            ADD_FAILURE() << i.message.toStdString();
    }
}

TEST_F(BuiltInDesignsTest, EveryFormBindsAllNamesOffscreen)
{
    for (const QString& name : registeredFormClasses()) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<TsForm> form;
        try {
            // An empty mask loads the built-in design; a failing class is reported and the loop
            // goes on with the next.
            form.reset(CreateFormByName(name, QString()));
        } catch (const EVamo& e) {
            ADD_FAILURE() << e.text().toStdString();
            continue;
        }
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->formKey(), name);
        // Creating a form must not show it.
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(BuiltInDesignsTest, MaskOverridesTheDesign)
{
    vamo::test::TempDir dir;
    // The mask raises Left from 8 to 20 in the block with Top = 24, which belongs to GR_Alle, so
    // the grid's x shows the mask was used.
    const QString mask = dir.write(QStringLiteral("SPR.txt"), design(QStringLiteral("TFAddSprachen"))
                                                                  .replace("Caption = 'Sprache hinzuf'#252'gen'", "Caption = 'Sprachen'")
                                                                  .replace("    Left = 8\n    Top = 24\n", "    Left = 20\n    Top = 24\n"));
    std::unique_ptr<TsForm> form(CreateFormByName(QStringLiteral("TFAddSprachen"), mask));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->maskFile(), mask);
    EXPECT_EQ(form->windowTitle(), "Sprachen");
    EXPECT_EQ(static_cast<TFAddSprachen*>(form.get())->GR_Alle->x(), 20);
    // A form without a mask still gets the built-in caption, so the mask applied only to its own
    // form.
    std::unique_ptr<TsForm> standard(CreateFormByName(QStringLiteral("TFAddSprachen"), QString()));
    EXPECT_EQ(standard->windowTitle(), QStringLiteral("Sprache hinzufügen"));
}

TEST_F(BuiltInDesignsTest, Zoom125ScalesARealDesign)
{
    // This form is built before Zoom is set and serves as the unscaled reference.
    std::unique_ptr<TFAddSprachen> plain(TsForm::create<TFAddSprachen>(nullptr));
    BasisDefs().SetValue(QStringLiteral("Zoom"), QStringLiteral("125"));
    std::unique_ptr<TFAddSprachen> zoomed(TsForm::create<TFAddSprachen>(nullptr));
    EXPECT_EQ(zoomed->Zoom, 125);
    const QRect g = plain->GR_Alle->geometry();
    // Each value is scaled by 1.25: Left 8 gives 10 and Top 24 gives 30; the unscaled geometry is
    // printed if the check fails.
    EXPECT_EQ(zoomed->GR_Alle->geometry(), QRect(10, 30, 281, 301)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
    const QFont a = plain->GR_Alle->font(), b = zoomed->GR_Alle->font();
    // The font is checked in whichever unit it is set in: pixel size is rounded, point size is
    // scaled exactly.
    if (a.pixelSize() > 0)
        EXPECT_EQ(b.pixelSize(), qRound(a.pixelSize() * 1.25));
    else
        EXPECT_DOUBLE_EQ(b.pointSizeF(), a.pointSizeF() * 1.25);
}

} // namespace
