#pragma once
// One column of a TsGrid with the published properties of the grid column class, and the column collection as
// a layout stores it (TColumnsWrapper: Columns and the Zoom at the time of saving). Pure values: the grid shows
// them, the layout file reads and writes them. Properties a layout holds that the grid does not know are kept
// as read and written back unchanged.
#include "framework/forms/StreamTree.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vamo::grid {

// A font as a column or its title stores it when it is not the grid's default font.
struct TColumnFont {
    forms::StreamValue Charset = forms::StreamValue::ident(QStringLiteral("DEFAULT_CHARSET"));
    forms::StreamValue Color = forms::StreamValue::ident(QStringLiteral("clWindowText"));
    int Height = -11;
    QString Name = QStringLiteral("MS Sans Serif");
    QStringList Style;
    bool operator==(const TColumnFont&) const = default;
};

enum class TFooterValueType { fvtNon, fvtSum, fvtCount, fvtFieldValue, fvtStaticText, fvtAvg };

struct TColumnFooter {
    QString Alignment; // empty: the column's
    QString FieldName;
    QString Value;
    TFooterValueType ValueType = TFooterValueType::fvtNon;
    bool operator==(const TColumnFooter&) const = default;
};

struct TColumnTitle {
    QString Alignment = QStringLiteral("taLeftJustify");
    QString Caption;
    std::optional<TColumnFont> Font;
    QString Hint;
    QString SortMarker = QStringLiteral("smNoneEh"); // smNoneEh, smDownEh, smUpEh
    int SortIndex = 0;
    bool TitleButton = false;
    bool ToolTips = false;
    bool operator==(const TColumnTitle&) const = default;
};

struct TColumnEh {
    QString Alignment;   // empty: the field's alignment
    bool AutoDropDown = false;
    bool AutoFitColWidth = false;
    QString ButtonStyle = QStringLiteral("cbsAuto"); // cbsAuto, cbsEllipsis, cbsNone, cbsUpDown, cbsDropDown
    bool Checkboxes = false;
    std::optional<forms::StreamValue> Color; // unset: the grid's
    QString DisplayFormat;
    int DropDownRows = 7;
    bool DropDownSizing = false;
    int DropDownWidth = 0;
    QString EditMask;
    QString FieldName;
    std::optional<TColumnFont> Font;
    TColumnFooter Footer;
    QStringList KeyList;
    QStringList PickList;
    bool ReadOnly = false;
    TColumnTitle Title;
    bool ToolTips = false;
    bool Visible = true;
    int Width = 64;
    bool WordWrap = false;
    std::vector<forms::StreamProperty> Extra; // read but not known to the grid
    bool operator==(const TColumnEh&) const;

    // The column's item in a layout (properties that differ from their defaults; Width always).
    forms::StreamItem toItem() const;
    // Throws EVamo for a known property with a value of the wrong kind.
    static TColumnEh fromItem(const forms::StreamItem& item);
    // PickList lines are a lookup definition ("Start=", "Return=", "Dialog=") rather than choices.
    bool pickListIsLookup() const;
};

// The streamed layout of a grid.
struct TColumnsWrapper {
    std::vector<TColumnEh> Columns;
    int Zoom = 100;
    bool operator==(const TColumnsWrapper&) const = default;

    forms::StreamObject toObject() const;
    static TColumnsWrapper fromObject(const forms::StreamObject& object);
    // Rescales a layout saved at this->Zoom to `zoom`: non-default fonts (column and title) and the widths of
    // columns that are not auto-fitted, by MulDiv. A zoom of 0 counts as 100. Sets Zoom to `zoom`.
    void rescale(int zoom);
};

// A list ordered by one field: its column's title shows the ascending arrow, every other column none.
void markSortedAscending(std::vector<TColumnEh>& columns, const QString& field);

// A zoom setting as a factor base: 0 or less counts as 100.
int effectiveZoom(int zoom);
// Windows' MulDiv: a * b / c rounded half away from zero; c == 0 gives -1.
int mulDiv(int a, int b, int c);

} // namespace vamo::grid
