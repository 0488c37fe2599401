/*
 * Converts grid column definitions between the TColumnEh value type and the stream items used in
 * form designs and saved layouts, and rescales them between zoom levels. fromItem reads each
 * property by a case-insensitive name, checks its kind and range, and throws EVamo with the
 * property name on a bad value; unknown properties are kept in Extra. toItem writes back only
 * values that differ from the defaults, except FieldName and Width, followed by Extra.
 * TColumnsWrapper wraps a column list with the zoom it was made at, and rescale scales font
 * heights and widths from that zoom to another.
 */
#include "framework/grid/GridColumn.h"

#include "framework/core/Errors.h"

#include <cmath>
#include <cstdlib>

namespace vamo::grid {

using forms::StreamIdent;
using forms::StreamItem;
using forms::StreamObject;
using forms::StreamProperty;
using forms::StreamValue;

// A zoom of zero or less counts as 100 percent, e.g. a layout stored without a Zoom.
int effectiveZoom(int zoom) { return zoom <= 0 ? 100 : zoom; }

// Returns a * b / c rounded to the nearest integer, with halves rounded away from zero; the
// product uses 64 bits so it cannot overflow int. A zero divisor gives -1.
int mulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long p = static_cast<long long>(a) * b;
    // Works on absolute values: adding |c| to 2|p| before dividing by 2|c| rounds half up. E.g. a
    // = 80, b = 120, c = 100 gives p = 9600 and q = 19300 / 200 = 96.
    const long long q = (std::llabs(p) * 2 + std::llabs(c)) / (2 * std::llabs(static_cast<long long>(c)));
    // The sign is negative when exactly one of p and c is negative, e.g. mulDiv(-13, 120, 100)
    // gives -16.
    return int(((p < 0) != (c < 0)) ? -q : q);
}

namespace {

// Compares names without regard to case.
bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Throws with the property name and the offending value's description; it never returns.
[[noreturn]] void badValue(const QString& name, const StreamValue& v)
{
    throw EVamo(QStringLiteral("Spalteneigenschaft %1 hat einen ungültigen Wert: %2").arg(name, v.describe()));
}

// Takes any value that toBool can read as a boolean.
bool asBool(const QString& name, const StreamValue& v)
{
    if (auto b = v.toBool())
        return *b;
    badValue(name, v);
}

// Accepts only integer values in the range -1,000,000 to 1,000,000; anything else throws.
int asInt(const QString& name, const StreamValue& v)
{
    if (!v.is(StreamValue::Integer))
        badValue(name, v);
    const qint64 i = v.toInt();
    if (i < -1000000 || i > 1000000)
        badValue(name, v);
    return int(i);
}

QString asString(const QString& name, const StreamValue& v)
{
    if (!v.is(StreamValue::String))
        badValue(name, v);
    return v.toString();
}

QString asIdent(const QString& name, const StreamValue& v)
{
    if (!v.is(StreamValue::Ident))
        badValue(name, v);
    return v.identName();
}

QStringList asLines(const QString& name, const StreamValue& v)
{
    if (!v.is(StreamValue::List))
        badValue(name, v);
    return v.toStringList();
}

// Appends a property with the given name and value and 0 as its third field.
void put(std::vector<StreamProperty>& out, const QString& name, StreamValue v)
{
    out.push_back(StreamProperty{name, std::move(v), 0});
}

// Writes all five font sub-properties whenever a font is present, even ones that hold default
// values.
void putFont(std::vector<StreamProperty>& out, const QString& prefix, const TColumnFont& f)
{
    put(out, prefix + QStringLiteral(".Charset"), f.Charset);
    put(out, prefix + QStringLiteral(".Color"), f.Color);
    put(out, prefix + QStringLiteral(".Height"), f.Height);
    put(out, prefix + QStringLiteral(".Name"), f.Name);
    put(out, prefix + QStringLiteral(".Style"), StreamValue::set(f.Style));
}

// Reads a Font.* property into an optional font; false when the name is not one.
bool readFont(std::optional<TColumnFont>& font, const QString& sub, const QString& name, const StreamValue& v)
{
    if (!font)
        font.emplace();
    // Charset and Color keep the stored value as it is, of any kind; Height, Name and Style are
    // checked.
    if (same(sub, "Charset"))
        font->Charset = v;
    else if (same(sub, "Color"))
        font->Color = v;
    else if (same(sub, "Height"))
        font->Height = asInt(name, v);
    else if (same(sub, "Name"))
        font->Name = asString(name, v);
    else if (same(sub, "Style")) {
        if (!v.is(StreamValue::Set))
            badValue(name, v);
        font->Style = v.setElements();
    } else
        return false;
    return true;
}

// Any value not covered by the cases yields "fvtNon".
const char* footerTypeName(TFooterValueType t)
{
    switch (t) {
    case TFooterValueType::fvtNon: return "fvtNon";
    case TFooterValueType::fvtSum: return "fvtSum";
    case TFooterValueType::fvtCount: return "fvtCount";
    case TFooterValueType::fvtFieldValue: return "fvtFieldValue";
    case TFooterValueType::fvtStaticText: return "fvtStaticText";
    case TFooterValueType::fvtAvg: return "fvtAvg";
    }
    return "fvtNon";
}

// Matches the identifier case-insensitively against the six footer type names; an unknown name
// throws.
TFooterValueType footerType(const QString& name, const StreamValue& v)
{
    const QString id = asIdent(name, v);
    for (auto t : {TFooterValueType::fvtNon, TFooterValueType::fvtSum, TFooterValueType::fvtCount,
                   TFooterValueType::fvtFieldValue, TFooterValueType::fvtStaticText, TFooterValueType::fvtAvg})
        if (same(id, footerTypeName(t)))
            return t;
    badValue(name, v);
}

} // namespace

// Every field takes part, including the unknown properties kept in Extra.
bool TColumnEh::operator==(const TColumnEh& o) const
{
    return Alignment == o.Alignment && AutoDropDown == o.AutoDropDown && AutoFitColWidth == o.AutoFitColWidth
           && ButtonStyle == o.ButtonStyle && Checkboxes == o.Checkboxes && Color == o.Color
           && DisplayFormat == o.DisplayFormat && DropDownRows == o.DropDownRows
           && DropDownSizing == o.DropDownSizing && DropDownWidth == o.DropDownWidth && EditMask == o.EditMask
           && FieldName == o.FieldName && Font == o.Font && Footer == o.Footer && KeyList == o.KeyList
           && PickList == o.PickList && ReadOnly == o.ReadOnly && Title == o.Title && ToolTips == o.ToolTips
           && Visible == o.Visible && Width == o.Width && WordWrap == o.WordWrap && Extra == o.Extra;
}

// True when any pick-list line starts with "Start=", "Return=" or "Dialog=", in any case.
bool TColumnEh::pickListIsLookup() const
{
    for (const QString& line : PickList)
        if (line.startsWith(QLatin1String("Start="), Qt::CaseInsensitive)
            || line.startsWith(QLatin1String("Return="), Qt::CaseInsensitive)
            || line.startsWith(QLatin1String("Dialog="), Qt::CaseInsensitive))
            return true;
    return false;
}

StreamItem TColumnEh::toItem() const
{
    // A default-constructed column provides the defaults that decide which properties are written.
    const TColumnEh d;
    StreamItem item;
    auto& out = item.properties;
    // Alignment is written whenever it is non-empty, not only when it differs from the default.
    if (!Alignment.isEmpty())
        put(out, QStringLiteral("Alignment"), StreamValue::ident(Alignment));
    if (AutoDropDown)
        put(out, QStringLiteral("AutoDropDown"), StreamValue::boolean(true));
    if (AutoFitColWidth)
        put(out, QStringLiteral("AutoFitColWidth"), StreamValue::boolean(true));
    if (ButtonStyle != d.ButtonStyle)
        put(out, QStringLiteral("ButtonStyle"), StreamValue::ident(ButtonStyle));
    if (Checkboxes)
        put(out, QStringLiteral("Checkboxes"), StreamValue::boolean(true));
    if (Color)
        put(out, QStringLiteral("Color"), *Color);
    if (!DisplayFormat.isEmpty())
        put(out, QStringLiteral("DisplayFormat"), DisplayFormat);
    if (DropDownRows != d.DropDownRows)
        put(out, QStringLiteral("DropDownRows"), DropDownRows);
    if (DropDownSizing)
        put(out, QStringLiteral("DropDownSizing"), StreamValue::boolean(true));
    if (DropDownWidth != d.DropDownWidth)
        put(out, QStringLiteral("DropDownWidth"), DropDownWidth);
    if (!EditMask.isEmpty())
        put(out, QStringLiteral("EditMask"), EditMask);
    // FieldName is always written, even when empty.
    put(out, QStringLiteral("FieldName"), FieldName);
    if (Font)
        putFont(out, QStringLiteral("Font"), *Font);
    if (!Footer.Alignment.isEmpty())
        put(out, QStringLiteral("Footer.Alignment"), StreamValue::ident(Footer.Alignment));
    if (!Footer.FieldName.isEmpty())
        put(out, QStringLiteral("Footer.FieldName"), Footer.FieldName);
    if (!Footer.Value.isEmpty())
        put(out, QStringLiteral("Footer.Value"), Footer.Value);
    if (Footer.ValueType != TFooterValueType::fvtNon)
        put(out, QStringLiteral("Footer.ValueType"), StreamValue::ident(QLatin1String(footerTypeName(Footer.ValueType))));
    if (!KeyList.isEmpty())
        put(out, QStringLiteral("KeyList.Strings"), StreamValue::stringList(KeyList));
    if (!PickList.isEmpty())
        put(out, QStringLiteral("PickList.Strings"), StreamValue::stringList(PickList));
    if (ReadOnly)
        put(out, QStringLiteral("ReadOnly"), StreamValue::boolean(true));
    if (Title.Alignment != d.Title.Alignment)
        put(out, QStringLiteral("Title.Alignment"), StreamValue::ident(Title.Alignment));
    if (!Title.Caption.isEmpty())
        put(out, QStringLiteral("Title.Caption"), Title.Caption);
    if (Title.Font)
        putFont(out, QStringLiteral("Title.Font"), *Title.Font);
    if (!Title.Hint.isEmpty())
        put(out, QStringLiteral("Title.Hint"), Title.Hint);
    if (Title.SortIndex != 0)
        put(out, QStringLiteral("Title.SortIndex"), Title.SortIndex);
    if (Title.SortMarker != d.Title.SortMarker)
        put(out, QStringLiteral("Title.SortMarker"), StreamValue::ident(Title.SortMarker));
    if (Title.TitleButton)
        put(out, QStringLiteral("Title.TitleButton"), StreamValue::boolean(true));
    if (Title.ToolTips)
        put(out, QStringLiteral("Title.ToolTips"), StreamValue::boolean(true));
    if (ToolTips)
        put(out, QStringLiteral("ToolTips"), StreamValue::boolean(true));
    if (!Visible)
        put(out, QStringLiteral("Visible"), StreamValue::boolean(false));
    // Width is always written, even at its default.
    put(out, QStringLiteral("Width"), Width);
    if (WordWrap)
        put(out, QStringLiteral("WordWrap"), StreamValue::boolean(true));
    // Unknown properties read by fromItem go out last, unchanged.
    for (const StreamProperty& p : Extra)
        out.push_back(p);
    return item;
}

// Starts from a default column and overwrites only the properties the item holds; a repeated
// property is applied again, so the last one wins.
TColumnEh TColumnEh::fromItem(const StreamItem& item)
{
    TColumnEh c;
    for (const StreamProperty& p : item.properties) {
        const QString& n = p.name;
        const StreamValue& v = p.value;
        if (same(n, "Alignment"))
            c.Alignment = asIdent(n, v);
        else if (same(n, "AutoDropDown"))
            c.AutoDropDown = asBool(n, v);
        else if (same(n, "AutoFitColWidth"))
            c.AutoFitColWidth = asBool(n, v);
        else if (same(n, "ButtonStyle"))
            c.ButtonStyle = asIdent(n, v);
        else if (same(n, "Checkboxes"))
            c.Checkboxes = asBool(n, v);
        else if (same(n, "Color"))
            c.Color = v;
        else if (same(n, "DisplayFormat"))
            c.DisplayFormat = asString(n, v);
        else if (same(n, "DropDownRows"))
            c.DropDownRows = asInt(n, v);
        else if (same(n, "DropDownSizing"))
            c.DropDownSizing = asBool(n, v);
        else if (same(n, "DropDownWidth"))
            c.DropDownWidth = asInt(n, v);
        else if (same(n, "EditMask"))
            c.EditMask = asString(n, v);
        else if (same(n, "FieldName"))
            c.FieldName = asString(n, v);
        else if (n.startsWith(QLatin1String("Font."), Qt::CaseInsensitive) && readFont(c.Font, n.mid(5), n, v))
            continue;
        else if (same(n, "Footer.Alignment"))
            c.Footer.Alignment = asIdent(n, v);
        else if (same(n, "Footer.FieldName"))
            c.Footer.FieldName = asString(n, v);
        else if (same(n, "Footer.Value"))
            c.Footer.Value = asString(n, v);
        else if (same(n, "Footer.ValueType"))
            c.Footer.ValueType = footerType(n, v);
        else if (same(n, "KeyList.Strings") || same(n, "KeyList"))
            c.KeyList = asLines(n, v);
        else if (same(n, "PickList.Strings") || same(n, "PickList"))
            c.PickList = asLines(n, v);
        else if (same(n, "ReadOnly"))
            c.ReadOnly = asBool(n, v);
        else if (same(n, "Title.Alignment"))
            c.Title.Alignment = asIdent(n, v);
        else if (same(n, "Title.Caption"))
            c.Title.Caption = asString(n, v);
        else if (n.startsWith(QLatin1String("Title.Font."), Qt::CaseInsensitive)
                 && readFont(c.Title.Font, n.mid(11), n, v))
            continue;
        else if (same(n, "Title.Hint"))
            c.Title.Hint = asString(n, v);
        else if (same(n, "Title.SortIndex"))
            c.Title.SortIndex = asInt(n, v);
        else if (same(n, "Title.SortMarker"))
            c.Title.SortMarker = asIdent(n, v);
        else if (same(n, "Title.TitleButton"))
            c.Title.TitleButton = asBool(n, v);
        else if (same(n, "Title.ToolTips"))
            c.Title.ToolTips = asBool(n, v);
        else if (same(n, "ToolTips"))
            c.ToolTips = asBool(n, v);
        else if (same(n, "Visible"))
            c.Visible = asBool(n, v);
        else if (same(n, "Width"))
            c.Width = asInt(n, v);
        else if (same(n, "WordWrap"))
            c.WordWrap = asBool(n, v);
        else
            c.Extra.push_back(StreamProperty{p.name, p.value, 0});
    }
    // Properties that match no known name, including unknown Font. or Title.Font. sub-names, end
    // up in Extra.
    return c;
}

StreamObject TColumnsWrapper::toObject() const
{
    StreamObject o;
    o.className = QStringLiteral("TColumnsWrapper");
    forms::StreamCollection items;
    items.reserve(Columns.size());
    for (const TColumnEh& c : Columns)
        items.push_back(c.toItem());
    // Columns comes first and Zoom second; fromObject reads both by name, so the order does not
    // matter when reading.
    o.properties.push_back(StreamProperty{QStringLiteral("Columns"), StreamValue(std::move(items)), 0});
    o.properties.push_back(StreamProperty{QStringLiteral("Zoom"), StreamValue(Zoom), 0});
    return o;
}

TColumnsWrapper TColumnsWrapper::fromObject(const StreamObject& object)
{
    // The class name is checked case-insensitively; any other class throws.
    if (object.className.compare(QLatin1String("TColumnsWrapper"), Qt::CaseInsensitive) != 0)
        throw EVamo(QStringLiteral("Keine Spaltendefinition: %1").arg(object.className));
    TColumnsWrapper w;
    w.Zoom = 0; // missing: counts as 100 when rescaling
    // Only Columns and Zoom are read; any other property is ignored. Each Columns property adds to
    // the list, so two of them append both sets.
    for (const StreamProperty& p : object.properties) {
        if (same(p.name, "Columns")) {
            if (!p.value.is(StreamValue::Collection))
                badValue(p.name, p.value);
            for (const StreamItem& item : p.value.collection())
                w.Columns.push_back(TColumnEh::fromItem(item));
        } else if (same(p.name, "Zoom"))
            w.Zoom = asInt(p.name, p.value);
    }
    return w;
}

// Scales each column from the stored zoom to the given one. E.g. Zoom 0 (counted as 100) to 120
// turns a width of 80 into mulDiv(80, 120, 100) = 96 and a font height of -11 into -13.
void TColumnsWrapper::rescale(int zoom)
{
    const int to = effectiveZoom(zoom);
    const int from = effectiveZoom(Zoom);
    // When both zooms are equal no values change.
    if (to != from) {
        for (TColumnEh& c : Columns) {
            if (c.Font)
                c.Font->Height = mulDiv(c.Font->Height, to, from);
            if (c.Title.Font)
                c.Title.Font->Height = mulDiv(c.Title.Font->Height, to, from);
            // Auto-fitted columns keep their width, since it is computed rather than designed.
            if (!c.AutoFitColWidth)
                c.Width = mulDiv(c.Width, to, from);
        }
    }
    // The new zoom is stored even when nothing was scaled, so a missing zoom of 0 becomes 100.
    Zoom = to;
}

// Marks the column whose trimmed field name matches field, in any case, as sorted ascending and
// clears the marker on every other column; the field argument itself is not trimmed.
void markSortedAscending(std::vector<TColumnEh>& columns, const QString& field)
{
    for (TColumnEh& c : columns)
        c.Title.SortMarker = c.FieldName.trimmed().compare(field, Qt::CaseInsensitive) == 0 ? QStringLiteral("smUpEh")
                                                                                           : QStringLiteral("smNoneEh");
}

} // namespace vamo::grid
