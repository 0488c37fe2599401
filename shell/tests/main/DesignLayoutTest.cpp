// Every built-in design of the program, loaded offscreen as its form: every label that sizes itself shows its whole
// caption, and no control overlaps its right-hand neighbour unless it did so in the design already.
#include "framework/controls/ControlClasses.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/Component.h"
#include "framework/forms/LabelWidget.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/TsForm.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/table/TableClasses.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/ProgramForms.h"

#include <QFile>
#include <QHash>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace vamo::forms;

namespace {

// A control's bounds in the design text together with the upper-cased name of the design object it
// is nested in.
struct DesignRect {
    QString parent;
    QRect rect;
};

// The bounds each named control has in the design text, with the name of the object it lies in.
void collectDesignRects(const StreamObject& o, const QString& parent, QHash<QString, DesignRect>& out)
{
    // A bound counts only when stored as an integer; a missing or differently typed property
    // yields nullopt.
    const auto number = [&o](const char* name) -> std::optional<int> {
        const StreamProperty* p = o.find(QLatin1String(name));
        if (!p || !p->value.is(StreamValue::Integer))
            return std::nullopt;
        return int(p->value.toInt());
    };
    const auto left = number("Left"), top = number("Top"), width = number("Width"), height = number("Height");
    // The root (empty parent) and objects lacking any of the four bounds are skipped; names are
    // upper-cased so widgets match regardless of case.
    if (!parent.isEmpty() && left && top && width && height)
        out.insert(o.name.toUpper(), {parent.toUpper(), QRect(*left, *top, *width, *height)});
    for (const StreamObject& child : o.children)
        collectDesignRects(child, o.name, out);
}

QString shownCaption(const QLabel& label)
{
    QString text = label.text();
    // With a buddy a single & is a mnemonic marker and is not drawn; "&(?!&)" drops each & not
    // followed by another, so "A&&B" becomes "A&B".
    if (label.buddy())
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text;
}

struct DesignLayout : ::testing::Test {
    void SetUp() override
    {
        // The control, grid and table classes and the program's forms must be registered before
        // CreateFormByName can build the designs.
        vamo::controls::ensureControlClasses();
        vamo::grid::ensureGridClasses();
        vamo::table::ensureTableClasses();
        vamo::shell::FormRegistry registry;
        vamo::shell::registerProgramForms(registry);
        BasisDefs().SetValue(QStringLiteral("Zoom"), QString());
        // Any message while loading is answered No, so no dialog blocks the loop.
        setMessageSeam([](const MessageRequest&) { return int(mrNo); });
    }
    void TearDown() override { setMessageSeam({}); }
};

TEST_F(DesignLayout, LabelsShowTheirCaptionsAndNoControlRunsIntoItsNeighbour)
{
    const QStringList designs = builtInDesignNames();
    ASSERT_TRUE(designs.contains(QStringLiteral("TBediener")));
    for (const QString& name : designs) {
        SCOPED_TRACE(name.toStdString());
        QFile file(QStringLiteral(":/designs/%1.txt").arg(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QHash<QString, DesignRect> design;
        collectDesignRects(readStreamBytes(file.readAll()), {}, design);

        std::unique_ptr<TsForm> form(CreateFormByName(name, QString()));
        if (!form)
            continue; // a design whose form class this program does not register
        // Polishing applies styles and fonts before fontMetrics and geometry are measured.
        form->ensurePolished();
        for (QWidget* w : form->findChildren<QWidget*>())
            w->ensurePolished();

        // Whole captions.
        int labels = 0;
        for (auto* label : form->findChildren<QLabel*>()) {
            auto* sized = dynamic_cast<LabelWidget*>(label);
            // Only self-sizing LabelWidgets are checked: AutoSize stored true or absent (default
            // true), no word wrap.
            if (!sized || !storedBool(label, QStringLiteral("AutoSize"), true) || label->wordWrap())
                continue;
            const QString align = storedIdent(label, QStringLiteral("Align"));
            // A label with an Align other than alNone is sized by its parent, not its caption, so
            // it is skipped.
            if (!align.isEmpty() && align != QLatin1String("alNone"))
                continue;
            ++labels;
            // Every caption line must fit the label's width, and its height must hold at least one
            // line.
            for (const QString& line : shownCaption(*label).split(QLatin1Char('\n')))
                EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(line))
                    << label->objectName().toStdString() << " \"" << line.toStdString() << "\"";
            EXPECT_GE(label->height(), label->fontMetrics().height()) << label->objectName().toStdString();
        }

        // No new overlap with the neighbour on the right.
        QHash<QString, QWidget*> controls;
        for (QWidget* w : form->findChildren<QWidget*>())
            if (design.contains(w->objectName().toUpper()) && !w->isHidden())
                controls.insert(w->objectName().toUpper(), w);
        for (auto a = controls.cbegin(); a != controls.cend(); ++a) {
            for (auto b = controls.cbegin(); b != controls.cend(); ++b) {
                const DesignRect& da = design[a.key()];
                const DesignRect& db = design[b.key()];
                // Each ordered pair is checked once as left a and right b: b must lie in the same
                // design parent and start at or right of a.
                if (a == b || da.parent != db.parent || db.rect.left() < da.rect.left())
                    continue;
                // Rows are shared when the vertical ranges meet; with QRect's inclusive bottom, a
                // at top 10 height 20 ends at 29, so b at top 25 shares its row.
                const bool rowShared = da.rect.top() <= db.rect.bottom() && db.rect.top() <= da.rect.bottom();
                // Pairs already overlapping in the design are left alone.
                if (!rowShared || da.rect.intersects(db.rect))
                    continue;
                EXPECT_FALSE(a.value()->geometry().intersects(b.value()->geometry()))
                    << a.key().toStdString() << " runs into " << b.key().toStdString();
            }
        }
        if (name == QLatin1String("TBediener")) {
            // TBediener must yield at least one checked label, so the caption check cannot pass
            // with none.
            EXPECT_GT(labels, 0);
        }
    }
}

} // namespace
