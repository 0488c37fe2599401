#pragma once
// Shared pieces of the control classes: the VCL colour, cursor and character-set constants, colour values as
// QColor, and the font of a control from its Font.* properties.
#include "framework/forms/ComponentClass.h"

#include <QColor>
#include <QFont>

class QWidget;

namespace vamo::forms {

extern const IntConstant kColorConstants[];
extern const IntConstant kCursorConstants[];
extern const IntConstant kCharsetConstants[];

constexpr qint64 clBtnFace = qint64(0xFF00000F);
constexpr qint64 clWindow = qint64(0xFF000005);
constexpr qint64 clWindowText = qint64(0xFF000008);
constexpr qint64 clNone = 0x1FFFFFFF;
constexpr qint64 clDefault = 0x20000000;

// A VCL colour value (0x00BBGGRR, or a system colour 0xFF0000nn) as a Qt colour, the same as sStrToColor gives
// for its identifier; invalid for clNone/clDefault (the control keeps its colour).
QColor vclColor(qint64 value);

// Applies Font.Name, Font.Height, Font.Style and Font.Color (when the control has its own font, i.e. ParentFont
// is False or it has no ParentFont) and Color (when ParentColor is False).
void applyFont(QWidget* control);
void applyColor(QWidget* control);

// Font height in VCL terms (negative: character height in pixels) to a Qt pixel size.
int fontPixelSize(qint64 vclHeight);

// Sets the family of a VCL font name on the font. The Windows dialog fonts ("MS Sans Serif", "Tahoma", ...) are
// not installed here: when missing they show in an installed sans font of about their width (Liberation Sans,
// else DejaVu Sans condensed), so that captions keep the room the designs give them.
void setVclFontFamily(QFont& font, const QString& name);

} // namespace vamo::forms

namespace vamo::forms {
// Applies Constraints.MinWidth/MinHeight/MaxWidth/MaxHeight (0: no limit) to the widget's size limits.
void applyConstraints(QWidget* control);
} // namespace vamo::forms
