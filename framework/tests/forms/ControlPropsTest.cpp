// Colour values of the controls' Color and Font.Color properties.
#include "framework/core/Helpers.h"
#include "framework/forms/ControlProps.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

using namespace vamo::forms;

// Checks each entry of kColorConstants against the colour its name gives when parsed as text. The
// loop runs up to the first entry whose name is null, which ends the table.
TEST(ControlProps, EveryColourIdentifierMeansTheColourSStrToColorGives)
{
    int compared = 0;
    for (const IntConstant* c = kColorConstants; c->name; ++c) {
        const QString name = QString::fromLatin1(c->name);
        // These two are left out because ColourValues expects both to give an invalid QColor,
        // which keeps the control's own colour, rather than a real colour.
        if (name == QLatin1String("clNone") || name == QLatin1String("clDefault"))
            continue;
        EXPECT_EQ(vclColor(c->value), sStrToColor(name, Qt::magenta)) << c->name;
        ++compared;
    }
    // Guards against an empty or cut-short table, which would otherwise pass with no comparisons
    // at all.
    EXPECT_GT(compared, 40);
}

// Each case pairs a stored integer with the colour vclColor must give for it. The expected colour
// comes either from explicit channels or from the application palette.
TEST(ControlProps, ColourValues)
{
    const QPalette pal = QApplication::palette();
    struct {
        qint64 value;
        QColor color;
        const char* what;
    } cases[] = {
        {0x004939A2, QColor(0xA2, 0x39, 0x49), "stored $00BBGGRR"},
        {-16777201, sStrToColor("clBtnFace", Qt::magenta), "clBtnFace stored as a negative number"},
        {0xFF000011, pal.color(QPalette::Disabled, QPalette::Text), "clGrayText: disabled text"},
        {0xFF00000B, pal.color(QPalette::Inactive, QPalette::Mid), "clInactiveBorder: not the window colour"},
        {0xFF000019, pal.color(QPalette::Window), "a system colour without a role"},
        {clNone, QColor(), "clNone keeps the control's colour"},
        {clDefault, QColor(), "clDefault keeps the control's colour"},
    };
    // -16777201 is the signed 32-bit form of 0xFF00000F. That case checks that a negative stored
    // value gives the same colour as the name clBtnFace.
    for (const auto& c : cases)
        EXPECT_EQ(vclColor(c.value), c.color) << c.what;
}
