/*
 * Converts a grid's column layout to and from Name=Value lines that share one prefix.
 * ApplyGridLayoutLines reads the P.Name<i> keys and copies each named field's keys onto the
 * matching column. MergeGridLayoutLines writes every column's keys into a given list by replacing,
 * appending or removing lines, and GridLayoutLines is that merge run on an empty list. Reading and
 * writing both find a key's line through indexOfName, so they address keys in the same way.
 */
#include "shell/datamodule/GridLayoutKeys.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"

namespace vamo::datamodule {

namespace {

QString valueOf(const QStringList& lines, const QString& name)
{
    const int i = indexOfName(lines, name);
    // Everything after the first '=' is the value, so a value may itself contain '='. A key that
    // is not found gives the null string.
    return i < 0 ? QString() : lines[i].mid(lines[i].indexOf(u'=') + 1);
}

void setLayoutValue(QStringList& lines, const QString& name, const QString& value)
{
    const int i = indexOfName(lines, name);
    // An empty value deletes the key rather than storing "Name=", so no stored line ever holds an
    // empty value.
    if (value.isEmpty()) {
        if (i >= 0)
            lines.removeAt(i);
    } else if (i >= 0) {
        lines[i] = name + u'=' + value;
    } else {
        lines << name + u'=' + value;
    }
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QString GridLayoutPrefix(const QString& ownerName, const QString& gridName)
{
    return ownerName + u'.' + gridName;
}

bool ApplyGridLayoutLines(std::vector<grid::TColumnEh>& columns, const QStringList& lines, const QString& prefix)
{
    // Without P.Name0 the lines hold no layout for this grid, so the columns stay as they are and
    // false is returned.
    if (lines.isEmpty() || valueOf(lines, prefix + QStringLiteral(".Name0")).isEmpty())
        return false;
    // The loop bound is the line count, which caps how many Name<i> keys can exist. A gap is
    // skipped rather than ending the scan: with Name0 and Name2 present and Name1 missing, both 0
    // and 2 are applied.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString field = valueOf(lines, prefix + QStringLiteral(".Name%1").arg(i));
        if (field.isEmpty())
            continue;
        auto col = std::find_if(columns.begin(), columns.end(), [&](const grid::TColumnEh& c) {
            return c.FieldName.compare(field, Qt::CaseInsensitive) == 0;
        });
        if (col == columns.end())
            continue;
        const QString p = prefix + u'.' + field + u'.';
        // The column takes the spelling stored in the layout, since the match above ignores case.
        col->FieldName = field;
        col->DisplayFormat = valueOf(lines, p + QStringLiteral("Display"));
        col->Title.Caption = valueOf(lines, p + QStringLiteral("Caption"));
        col->Width = sStrToInt(valueOf(lines, p + QStringLiteral("Width")));
        // Visible and AutoFitColWidth count as on unless they are stored as "0", so a missing key
        // turns them on.
        col->Visible = valueOf(lines, p + QStringLiteral("Visible")) != QStringLiteral("0");
        col->AutoFitColWidth = valueOf(lines, p + QStringLiteral("AutoFitColWidth")) != QStringLiteral("0");
        col->Title.ToolTips = true;
        col->ToolTips = true;
        if (field.contains(QStringLiteral("RKZABSCHL"), Qt::CaseInsensitive))
            col->KeyList = QStringList{QStringLiteral(" "), QStringLiteral("A")};
    }
    return true;
}

QStringList GridLayoutLines(const std::vector<grid::TColumnEh>& columns, const QString& prefix)
{
    return MergeGridLayoutLines({}, columns, prefix);
}

QStringList MergeGridLayoutLines(QStringList lines, const std::vector<grid::TColumnEh>& columns,
                                 const QString& prefix)
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const grid::TColumnEh& c = columns[i];
        // Name<i> follows the column's position, so saving also records the order. A column with
        // an empty field name has its Name<i> key removed and stores no other keys.
        setLayoutValue(lines, prefix + QStringLiteral(".Name%1").arg(i), c.FieldName);
        if (c.FieldName.isEmpty())
            continue;
        const QString p = prefix + u'.' + c.FieldName + u'.';
        setLayoutValue(lines, p + QStringLiteral("Display"), c.DisplayFormat);
        setLayoutValue(lines, p + QStringLiteral("Caption"), c.Title.Caption);
        setLayoutValue(lines, p + QStringLiteral("Width"), QString::number(c.Width));
        setLayoutValue(lines, p + QStringLiteral("Visible"), flag(c.Visible));
        setLayoutValue(lines, p + QStringLiteral("AutoFitColWidth"), flag(c.AutoFitColWidth));
    }
    return lines;
}

} // namespace vamo::datamodule
