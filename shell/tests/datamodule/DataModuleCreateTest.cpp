// What the data module sets up on creation without a database: the shared colours, the enabling of controls in
// them and the tree pictures.
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/ControlEnabling.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

using namespace vamo::datamodule;
using vamo::ktools::SetControlEnabled;

// Module built with bare defs and no database. The fixed colours are checked by value or by name.
// Each system colour must equal what sStrToColor makes of its name, so a change to the application
// palette moves both sides alike.
TEST(DataModuleCreate, ColoursAreTheFormsColours)
{
    TBasisDefs defs;
    TDM_Vamo dm(defs);
    const TVamoColors& c = dm.Colors();
    // Highlight is compared through its colour name, not through a QColor.
    EXPECT_EQ(sColorToStr(ColorOf(c.Highlight)), "clGreen");
    EXPECT_EQ(ColorOf(c.UnitText), QColor(0xA2, 0x39, 0x49));
    EXPECT_EQ(ColorOf(c.PositiveAmount), QColor(0x14, 0x22, 0x9A));
    EXPECT_EQ(ColorOf(c.NegativeAmount), QColor(0xBB, 0x13, 0x41));
    // System colours come from the application palette.
    const struct {
        TColor value;
        const char* name;
    } system[] = {{c.GreyedText, "clGrayText"},    {c.EditEnabled, "clWindow"},
                  {c.EditDisabled, "clBtnFace"},   {c.LabelEnabled, "clWindowText"},
                  {c.LabelDisabled, "clInactiveBorder"}};
    // The name is streamed into the failure text, so a mismatch says which of the five colours
    // differs.
    for (const auto& s : system)
        EXPECT_EQ(ColorOf(s.value), sStrToColor(QString::fromLatin1(s.name), Qt::magenta)) << s.name;
}

// SetControlEnabled is called on a label, a TsEdit and a plain widget. All three take the enabled
// state. Only the label and the edit get the module's colours, and the plain widget's palette
// stays unchanged.
TEST(DataModuleCreate, ControlsTakeTheEnablingColours)
{
    TBasisDefs defs;
    TDM_Vamo dm(defs);
    const TVamoColors& c = dm.Colors();
    QWidget form;
    auto* label = new QLabel(QStringLiteral("Kostenstelle"), &form);
    auto* edit = new TsEdit(&form);
    auto* other = new QWidget(&form);
    // Copied before any call, so every pass can compare against the untouched palette.
    const QPalette otherPalette = other->palette();
    form.show();

    // Disabled, enabled, then disabled again, so each direction of the change is checked,
    // including going back after an enable.
    for (bool enabled : {false, true, false}) {
        SCOPED_TRACE(enabled);
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit), other})
            SetControlEnabled(c, w, enabled);
        EXPECT_EQ(label->isEnabled(), enabled);
        EXPECT_EQ(edit->isEnabled(), enabled);
        EXPECT_EQ(other->isEnabled(), enabled);
        // The colour is what the control shows in its current state.
        const QColor font = ColorOf(enabled ? c.LabelEnabled : c.LabelDisabled);
        const QColor background = ColorOf(enabled ? c.EditEnabled : c.EditDisabled);
        EXPECT_EQ(label->palette().color(label->foregroundRole()), font);
        EXPECT_EQ(edit->palette().color(QPalette::Base), background);
        // The disabled colour group holds the same Base, so the edit shows the module's colour
        // rather than the style's disabled look, whichever state it is in.
        EXPECT_EQ(edit->palette().color(QPalette::Disabled, QPalette::Base), background);
        // A widget that is neither label nor edit has only its enabled state changed.
        EXPECT_EQ(other->palette(), otherPalette);
    }
}

// Disabling the focused edit moves the focus on and takes the highlight away. The edit must end
// with EditDisabled rather than a colour put back as the highlight leaves.
TEST(DataModuleCreate, DisabledFocusedEditKeepsItsColourWhenTheHighlightLeaves)
{
    TBasisDefs defs;
    TDM_Vamo dm(defs);
    QWidget form;
    auto* edit = new TsEdit(&form);
    auto* next = new TsEdit(&form);
    // A second edit gives the focus somewhere to go when the first one is disabled.
    next->move(0, 40);
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    // Lets the activation and focus events arrive before the highlight is checked.
    QApplication::processEvents();
    ASSERT_EQ(BasisDefs().highlightedControl(), edit);

    SetControlEnabled(dm.Colors(), edit, false); // the focus moves on, the highlight goes
    QApplication::processEvents();
    EXPECT_NE(BasisDefs().highlightedControl(), edit);
    EXPECT_EQ(edit->palette().color(QPalette::Base), ColorOf(dm.Colors().EditDisabled));
}

// The tree picture list holds seven 16 by 16 images with alpha, and no two are equal. The inner
// loop compares each pair once.
TEST(DataModuleCreate, SevenDistinctTreePictures)
{
    TBasisDefs defs;
    TDM_Vamo dm(defs);
    const QList<QImage>& images = dm.ImageList1();
    ASSERT_EQ(images.size(), 7);
    for (qsizetype i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].size(), QSize(16, 16));
        EXPECT_TRUE(images[i].hasAlphaChannel());
        for (qsizetype j = 0; j < i; ++j)
            EXPECT_NE(images[i], images[j]) << i << " " << j;
    }
    // A second call returns the same list object as the first, so the pictures are not drawn
    // again.
    EXPECT_EQ(&dm.ImageList1(), &images); // drawn once
}
