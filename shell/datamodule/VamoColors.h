#pragma once
// The colours the cost-accounting forms share, set by TDM_Vamo::DataModuleCreate. Values are TColor numbers as
// the designs store them: $00BBGGRR, or a system colour $FF0000nn that is shown in the application palette's
// colour of the matching role when it is mapped to a QColor.
#include <QColor>
#include <QtGlobal>

namespace vamo::datamodule {

using TColor = quint32;

inline constexpr TColor clGreen = 0x00008000;
inline constexpr TColor clWindow = 0xFF000005;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clInactiveBorder = 0xFF00000B;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clGrayText = 0xFF000011;

struct TVamoColors {
    TColor GreyedText = 0;      // tabs that do not apply
    TColor Highlight = 0;       // tabs with content
    TColor UnitText = 0;        // unit texts beside quantities
    TColor EditEnabled = 0;     // background of enabled, editable edits and cells
    TColor EditDisabled = 0;    // background of disabled or read-only ones
    TColor LabelEnabled = 0;    // font of labels of enabled controls
    TColor LabelDisabled = 0;   // font of labels of disabled controls
    TColor PositiveAmount = 0;
    TColor NegativeAmount = 0;
    bool operator==(const TVamoColors&) const = default;
};

// The colour of a TColor value (system colours from the application palette, see sStrToColor).
QColor ColorOf(TColor value);

} // namespace vamo::datamodule
