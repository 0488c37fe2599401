/*
 * Turns stored VCL-style properties into Qt widget settings. vclColor converts colour numbers, and
 * fontPixelSize and setVclFontFamily feed applyFont. applyColor and applyConstraints set the
 * palette and the size limits. Each apply function reads the control's stored values and changes
 * only the widget it is given. Each constant table ends in an entry with a nullptr name.
 */
#include "framework/forms/ControlProps.h"

#include "framework/core/HelpersColor.h"
#include "framework/forms/Component.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace vamo::forms {

// Identifier tables for the stored designs. Colour entries with 0xFF in the top byte are system
// colours, which vclColor resolves through sColorOfNumber; all the others are plain 0x00BBGGRR
// values.
const IntConstant kColorConstants[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clScrollBar", 0xFF000000}, {"clBackground", 0xFF000001}, {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003}, {"clMenu", 0xFF000004}, {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006}, {"clMenuText", 0xFF000007}, {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009}, {"clActiveBorder", 0xFF00000A}, {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C}, {"clHighlight", 0xFF00000D}, {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F}, {"clBtnShadow", 0xFF000010}, {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012}, {"clInactiveCaptionText", 0xFF000013}, {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015}, {"cl3DLight", 0xFF000016}, {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018}, {"clHotLight", 0xFF00001A}, {"clGradientActiveCaption", 0xFF00001B},
    {"clGradientInactiveCaption", 0xFF00001C}, {"clMenuHighlight", 0xFF00001D}, {"clMenuBar", 0xFF00001E},
    {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000}, {nullptr, 0}};

// crSizeAll and crSize share the value -22.
const IntConstant kCursorConstants[] = {
    {"crDefault", 0}, {"crNone", -1}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4}, {"crSizeNESW", -6},
    {"crSizeNS", -7}, {"crSizeNWSE", -8}, {"crSizeWE", -9}, {"crUpArrow", -10}, {"crHourGlass", -11},
    {"crDrag", -12}, {"crNoDrop", -13}, {"crHSplit", -14}, {"crVSplit", -15}, {"crMultiDrag", -16},
    {"crSQLWait", -17}, {"crNo", -18}, {"crAppStart", -19}, {"crHelp", -20}, {"crHandPoint", -21},
    {"crSizeAll", -22}, {"crSize", -22}, {nullptr, 0}};

const IntConstant kCharsetConstants[] = {
    {"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2}, {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129}, {"JOHAB_CHARSET", 130}, {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161}, {"TURKISH_CHARSET", 162},
    {"VIETNAMESE_CHARSET", 163}, {"HEBREW_CHARSET", 177}, {"ARABIC_CHARSET", 178}, {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222}, {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
    {nullptr, 0}};

// Example of the plain case: 0x123456 gives red 0x56, green 0x34 and blue 0x12, because the low
// byte is red.
QColor vclColor(qint64 value)
{
    if (value == clNone || value == clDefault)
        return {};
    // System colours as everywhere else in the program (sStrToColor); one without a role shows the window colour.
    if ((value & 0xFF000000) == 0xFF000000)
        return sColorOfNumber(quint32(value), QApplication::palette().color(QPalette::Window));
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

int fontPixelSize(qint64 vclHeight)
{
    // Only the magnitude counts, so -11 and 11 both give 11. The clamp turns 0 into 1 and anything
    // above 1000 into 1000.
    const qint64 h = vclHeight < 0 ? -vclHeight : vclHeight;
    return int(std::clamp<qint64>(h, 1, 1000));
}

void setVclFontFamily(QFont& font, const QString& name)
{
    static const QStringList dialogFonts{QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                                         QStringLiteral("MS Shell Dlg"), QStringLiteral("MS Shell Dlg 2"),
                                         QStringLiteral("Tahoma"), QStringLiteral("Arial"), QStringLiteral("Segoe UI")};
    // A name outside the dialog list, or an installed one, is used as given even if no such font
    // exists; only a missing dialog font falls back.
    if (!dialogFonts.contains(name, Qt::CaseInsensitive) || QFontDatabase::hasFamily(name)) {
        font.setFamily(name);
        return;
    }
    if (QFontDatabase::hasFamily(QStringLiteral("Liberation Sans"))) {
        font.setFamily(QStringLiteral("Liberation Sans"));
        return;
    }
    // Used without checking that it is installed; SemiCondensed is applied only in this branch.
    font.setFamily(QStringLiteral("DejaVu Sans"));
    font.setStretch(QFont::SemiCondensed);
}

void applyFont(QWidget* control)
{
    const ComponentState* s = componentState(control);
    if (!s || !s->cls)
        return;
    // ParentFont counts only for classes that declare it, with True as the fallback. The widget
    // then gets a default QFont and loses WA_SetFont, so Qt passes the parent's font down to it
    // again.
    if (s->cls->property(QStringLiteral("ParentFont")) && storedBool(control, QStringLiteral("ParentFont"), true)) {
        control->setFont(QFont());
        control->setAttribute(Qt::WA_SetFont, false);
        return;
    }
    // Starts from the widget's current font, so a missing or empty Font.Name keeps its family.
    QFont font = control->font();
    if (auto name = storedOrDefault(control, QStringLiteral("Font.Name"));
        name && name->is(StreamValue::String) && !name->toString().isEmpty())
        setVclFontFamily(font, name->toString());
    // -11 is the fallback passed for Font.Height, which fontPixelSize turns into 11 pixels.
    font.setPixelSize(fontPixelSize(storedInt(control, QStringLiteral("Font.Height"), -11)));
    QStringList style;
    if (auto v = storedOrDefault(control, QStringLiteral("Font.Style")); v && v->is(StreamValue::Set))
        style = v->setElements();
    // Each style flag is set or cleared, so a missing or non-set Font.Style clears bold, italic,
    // underline and strike-out.
    font.setBold(style.contains(QLatin1String("fsBold"), Qt::CaseInsensitive));
    font.setItalic(style.contains(QLatin1String("fsItalic"), Qt::CaseInsensitive));
    font.setUnderline(style.contains(QLatin1String("fsUnderline"), Qt::CaseInsensitive));
    font.setStrikeOut(style.contains(QLatin1String("fsStrikeOut"), Qt::CaseInsensitive));
    control->setFont(font);
    // Font.Color falls back to clWindowText; clNone or clDefault give an invalid colour and leave
    // the palette unchanged.
    const QColor color = vclColor(storedInt(control, QStringLiteral("Font.Color"), clWindowText));
    if (color.isValid()) {
        // Only the enabled colours: a disabled control keeps the greyed text of the style.
        QPalette pal = control->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            pal.setColor(group, QPalette::WindowText, color);
            pal.setColor(group, QPalette::Text, color);
            pal.setColor(group, QPalette::ButtonText, color);
        }
        control->setPalette(pal);
    }
}

void applyColor(QWidget* control)
{
    const ComponentState* s = componentState(control);
    // Only classes with a Color property take a background colour. ParentColor, where declared,
    // falls back to False here, unlike ParentFont.
    if (!s || !s->cls || !s->cls->property(QStringLiteral("Color")))
        return;
    if (s->cls->property(QStringLiteral("ParentColor")) && storedBool(control, QStringLiteral("ParentColor"), false))
        return;
    // Falls back to clBtnFace. The colour goes to the widget's own backgroundRole, so that role
    // decides which palette entry changes.
    const QColor color = vclColor(storedInt(control, QStringLiteral("Color"), clBtnFace));
    if (!color.isValid())
        return;
    QPalette pal = control->palette();
    pal.setColor(control->backgroundRole(), color);
    control->setPalette(pal);
}

} // namespace vamo::forms

namespace vamo::forms {

void applyConstraints(QWidget* control)
{
    // Each limit is clamped to 0..QWIDGETSIZE_MAX before narrowing to int, so a negative or
    // oversized stored value cannot wrap.
    const auto get = [&](const char* name) { return int(std::clamp<qint64>(storedInt(control, QLatin1String(name)), 0, QWIDGETSIZE_MAX)); };
    control->setMinimumSize(get("Constraints.MinWidth"), get("Constraints.MinHeight"));
    const int maxW = get("Constraints.MaxWidth");
    const int maxH = get("Constraints.MaxHeight");
    // A maximum of 0 means no limit: MaxWidth 0 with MaxHeight 300 gives a maximum size of
    // (QWIDGETSIZE_MAX, 300).
    control->setMaximumSize(maxW > 0 ? maxW : QWIDGETSIZE_MAX, maxH > 0 ? maxH : QWIDGETSIZE_MAX);
}

} // namespace vamo::forms
