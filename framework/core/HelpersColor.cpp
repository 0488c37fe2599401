// Colour identifiers and numbers as stored in design, operator and mask files. A stored colour number is
// 0x00BBGGRR (blue in the high byte); 0xFF0000nn names system colour nn, shown here in the application
// palette's colour for the matching role.
#include "framework/core/HelpersColor.h"
#include "framework/core/Helpers.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>
#include <limits>
#include <optional>

namespace {

// A named colour and its stored number in 0x00BBGGRR order. sStrToColor looks an entry up by name
// and sColorToStr by number, so one table serves both directions.
struct FixedColor {
    const char* name;
    quint32 bgr;
};

// Both lie above 0xFFFFFF and have neither 0x00 nor 0xFF as their top byte. So they never equal a
// plain or system colour number, and fromNumber tests them before it looks at the top byte.
constexpr quint32 kNone = 0x1FFFFFFF;
constexpr quint32 kDefault = 0x20000000;

// Order decides sColorToStr, which takes the first match: 0xC0C0C0 is written as clSilver, not
// clLtGray, and 0x808080 as clGray, not clDkGray.
constexpr std::array<FixedColor, 24> kFixed = {{
    {"clBlack", 0x000000},   {"clMaroon", 0x000080},     {"clGreen", 0x008000},   {"clOlive", 0x008080},
    {"clNavy", 0x800000},    {"clPurple", 0x800080},     {"clTeal", 0x808000},    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},  {"clRed", 0x0000FF},        {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},    {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF},   {"clMedGray", 0xA4A0A0},
    {"clLtGray", 0xC0C0C0},  {"clDkGray", 0x808080},     {"clNone", kNone},       {"clDefault", kDefault},
}};

// System colours: the index, the palette role that shows it here, and the value used without an application.
struct SystemColor {
    const char* name;
    // The nn of a stored 0xFF0000nn number.
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    // Unlike FixedColor::bgr, this is in 0xRRGGBB order, as systemColor decodes it with red in the
    // high byte.
    quint32 fallbackRgb;
};

// No entry has index 25, so 0xFF000019 falls through to the default. Several names share a role;
// clScrollBar and clBtnFace, for instance, both read Active Button.
constexpr std::array<SystemColor, 30> kSystem = {{
    {"clScrollBar", 0, QPalette::Active, QPalette::Button, 0xC8C8C8},
    {"clBackground", 1, QPalette::Active, QPalette::Window, 0x000000},
    {"clActiveCaption", 2, QPalette::Active, QPalette::Highlight, 0x99B4D1},
    {"clInactiveCaption", 3, QPalette::Inactive, QPalette::Highlight, 0xBFCDDB},
    {"clMenu", 4, QPalette::Active, QPalette::Window, 0xF0F0F0},
    {"clWindow", 5, QPalette::Active, QPalette::Base, 0xFFFFFF},
    {"clWindowFrame", 6, QPalette::Active, QPalette::Shadow, 0x646464},
    {"clMenuText", 7, QPalette::Active, QPalette::WindowText, 0x000000},
    {"clWindowText", 8, QPalette::Active, QPalette::Text, 0x000000},
    {"clCaptionText", 9, QPalette::Active, QPalette::HighlightedText, 0x000000},
    {"clActiveBorder", 10, QPalette::Active, QPalette::Mid, 0xB4B4B4},
    {"clInactiveBorder", 11, QPalette::Inactive, QPalette::Mid, 0xF4F7FC},
    {"clAppWorkSpace", 12, QPalette::Active, QPalette::Dark, 0xABABAB},
    {"clHighlight", 13, QPalette::Active, QPalette::Highlight, 0x0078D7},
    {"clHighlightText", 14, QPalette::Active, QPalette::HighlightedText, 0xFFFFFF},
    {"clBtnFace", 15, QPalette::Active, QPalette::Button, 0xF0F0F0},
    {"clBtnShadow", 16, QPalette::Active, QPalette::Dark, 0xA0A0A0},
    {"clGrayText", 17, QPalette::Disabled, QPalette::Text, 0x6D6D6D},
    {"clBtnText", 18, QPalette::Active, QPalette::ButtonText, 0x000000},
    {"clInactiveCaptionText", 19, QPalette::Inactive, QPalette::HighlightedText, 0x000000},
    {"clBtnHighlight", 20, QPalette::Active, QPalette::Light, 0xFFFFFF},
    {"cl3DDkShadow", 21, QPalette::Active, QPalette::Shadow, 0x696969},
    {"cl3DLight", 22, QPalette::Active, QPalette::Midlight, 0xE3E3E3},
    {"clInfoText", 23, QPalette::Active, QPalette::ToolTipText, 0x000000},
    {"clInfoBk", 24, QPalette::Active, QPalette::ToolTipBase, 0xFFFFE1},
    {"clHotLight", 26, QPalette::Active, QPalette::Link, 0x0066CC},
    {"clGradientActiveCaption", 27, QPalette::Active, QPalette::Highlight, 0xB9D1EA},
    {"clGradientInactiveCaption", 28, QPalette::Inactive, QPalette::Highlight, 0xD7E4F2},
    {"clMenuHighlight", 29, QPalette::Active, QPalette::Highlight, 0x3399FF},
    {"clMenuBar", 30, QPalette::Active, QPalette::Window, 0xF0F0F0},
}};

// Red is the low byte: 0x0080FF gives red 0xFF, green 0x80, blue 0. The top byte is ignored, so
// callers must test it first.
QColor fromBgr(quint32 bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

// Inverse of fromBgr; alpha is dropped, so a half-transparent colour is written as the opaque
// number.
quint32 toBgr(const QColor& c) { return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16; }

QColor systemColor(const SystemColor& s)
{
    // The palette needs a GUI application; with a bare QCoreApplication or none at all, the
    // built-in fallback value is used.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(s.group, s.role);
    const quint32 rgb = s.fallbackRgb;
    return QColor(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// clNone is shown as "no colour" (transparent), clDefault as the invalid colour (use the default).
std::optional<QColor> fromNumber(quint32 value)
{
    if (value == kNone)
        return QColor(Qt::transparent);
    if (value == kDefault)
        return QColor();
    if ((value & 0xFF000000u) == 0)
        return fromBgr(value);
    // Only the low 24 bits are matched against the index: 0xFF00000F gives clBtnFace's palette
    // colour. Any other top byte (say 0x80) yields nullopt.
    if ((value & 0xFF000000u) == 0xFF000000u) {
        for (const SystemColor& s : kSystem)
            if (quint32(s.index) == (value & 0x00FFFFFFu))
                return systemColor(s);
    }
    return std::nullopt;
}

// The whole text as a decimal or "$" hexadecimal integer.
std::optional<quint32> parseNumber(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(QLatin1Char('$'))) {
        const quint32 v = t.mid(1).toUInt(&ok, 16);
        // One to eight hex digits after "$": "$00FF0000" is 0x00FF0000, pure blue. A bare "$",
        // nine or more characters, or non-hex text are refused.
        if (ok && t.size() > 1 && t.size() <= 9)
            return v;
        return std::nullopt;
    }
    // Negative decimals down to the qint32 minimum wrap to two's complement, so "-16777201"
    // becomes 0xFF00000F, the system colour clBtnFace.
    const qint64 v = t.toLongLong(&ok, 10);
    if (ok && v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<quint32>::max())
        return quint32(v);
    return std::nullopt;
}

} // namespace

// The text is trimmed and matched without regard to case: fixed names first, then system names,
// then numbers. Every kFixed number is plain, kNone or kDefault, so fromNumber always has a value
// there.
QColor sStrToColor(const QString& text, const QColor& deflt)
{
    const QString t = text.trimmed();
    for (const FixedColor& f : kFixed)
        if (t.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return *fromNumber(f.bgr);
    for (const SystemColor& s : kSystem)
        if (t.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return systemColor(s);
    // A number in neither plain nor known system form gives deflt, as does unparsable text.
    if (const auto number = parseNumber(t))
        if (const auto color = fromNumber(*number))
            return *color;
    return deflt;
}

QString sColorToStr(const QColor& color)
{
    // These two tests come before the table, as kNone and kDefault can never equal a toBgr result.
    // Any fully transparent colour becomes clNone, whatever its RGB.
    if (!color.isValid())
        return QStringLiteral("clDefault");
    if (color.alpha() == 0)
        return QStringLiteral("clNone");
    const quint32 bgr = toBgr(color);
    for (const FixedColor& f : kFixed)
        if (f.bgr == bgr)
            return QLatin1String(f.name);
    // QColor(255, 128, 0) gives bgr 0x0080FF and the text "$000080FF". System names are never
    // produced, so a palette colour read in is written back as a fixed name or a number.
    return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

QColor sColorOfNumber(quint32 value, const QColor& deflt)
{
    // fromNumber yields nullopt only for an unknown top byte or a missing system index; both give
    // deflt.
    return fromNumber(value).value_or(deflt);
}
