/*
 * Turns the lookup definitions of edits, grid columns and the navigation bar into request texts of
 * Name=Value lines, and writes a lookup's reply back into fields or an edit's text. Request
 * building first flushes the record being edited, or commits the grid's in-place editor, so start
 * values read the current input. Those values are converted by field type and masked. Replies are
 * split into name and unmasked value and stored through SetFieldFromText, which puts the data set
 * into edit state first.
 */
#include "shell/lookup/LookupRequests.h"

#include "framework/controls/TsEdit.h"
#include "framework/core/Helpers.h"
#include "framework/data/DataSet.h"
#include "framework/data/Field.h"
#include "framework/data/FieldValues.h"
#include "framework/grid/TsGrid.h"
#include "shell/plugin/PluginParameters.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>

namespace vamo::shell {

namespace {

QStringList textLinesOf(const QString& text)
{
    // Empty lines are removed, so blank lines in a definition or reply produce no entries.
    QStringList lines = textLines(text);
    lines.removeAll(QString());
    return lines;
}

QString masked(const QString& text) { return sMaskSpecial(text, true); }

bool isDateType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }

bool editing(const TDataSet* ds)
{
    const TDataSetState s = ds->State();
    return s == dsEdit || s == dsInsert;
}

// The reply's lines as name and unmasked value (each value unmasked on its own, so that a value holding a line
// break stays one value).
std::vector<std::pair<QString, QString>> replyLines(const QString& reply)
{
    std::vector<std::pair<QString, QString>> out;
    for (const QString& line : textLinesOf(reply)) {
        // Only the first "=" splits, so a value may itself hold "="; a line without one becomes a
        // name with an empty value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            out.emplace_back(line, QString());
        else
            out.emplace_back(line.left(eq), sMaskSpecial(line.mid(eq + 1), false));
    }
    return out;
}

// The Wert of the property-sheet row whose Feldname is `name`, read without moving the sheet's cursor.
std::optional<QString> sheetValue(TDataSet* sheet, const QString& name)
{
    TField* feldname = sheet->FindField(QStringLiteral("Feldname"));
    TField* wert = sheet->FindField(QStringLiteral("Wert"));
    // Nothing is returned only when the sheet lacks either column.
    if (!feldname || !wert)
        return std::nullopt;
    for (int i = 0; i < sheet->RecordCount(); ++i) {
        TDataSet::RowScope row(*sheet, i);
        // The first row whose Feldname matches wins. When none matches, the result is an empty
        // text rather than nothing, so callers cannot tell a missing row from an empty Wert.
        if (feldname->AsString().compare(name, Qt::CaseInsensitive) == 0)
            return wert->AsString();
    }
    return QString();
}

} // namespace

QString StartValueText(const TField* field, const QString& text)
{
    if (!field)
        return text;
    const TFieldType t = field->DataType();
    if (t == ftSmallint || t == ftInteger || t == ftWord)
        return QString::number(sStrToInt(text));
    if (t == ftFloat || t == ftCurrency || t == ftBCD)
        return QString::number(sStrToFloat(text), 'g', 15).replace(QLatin1Char(','), QLatin1Char('.'));
    if (isDateType(t))
        return vamo::data::dateTimeText(sStrToDate(text));
    return text;
}

bool SetFieldFromText(TField* field, const QString& text)
{
    if (!field)
        return false;
    TDataSet* ds = field->DataSet();
    // Edit and the setters may throw; any std::exception ends in false.
    try {
        // Edit is called only for a modifiable field on a set not already editing. The second
        // check then catches a set that stayed outside edit or insert state, so nothing is written
        // there.
        if (field->CanModify() && !editing(ds))
            ds->Edit();
        if (!editing(ds))
            return false;
        const TFieldType t = field->DataType();
        if (isIntegerType(t))
            field->SetAsInteger(sStrToInt(text));
        else if (isFloatType(t))
            field->SetAsFloat(sStrToFloat(text));
        else if (isDateType(t)) {
            const QDateTime d = sStrToDate(text);
            // An unparsable date clears the field instead of storing an invalid date-time.
            if (d.isValid())
                field->SetAsDateTime(d);
            else
                field->Clear();
        } else
            field->SetAsString(text);
    } catch (const std::exception&) {
        return false; // the field refused the value and keeps its own
    }
    return true;
}

QString BuildEditLookupParams(TsCustomEdit* edit)
{
    TDataSet* ds = edit->LinkedDataSet();
    // A closed data set counts as none, so start values can then come only from the edit's own
    // text.
    if (ds && !ds->Active())
        ds = nullptr;
    if (ds) {
        const TDataSetState s = ds->State();
        // Flushes a record that is being edited before its fields are read as start values.
        if (s == dsEdit || s == dsInsert || s == dsSetKey)
            ds->UpdateRecord();
    }
    QStringList start;
    for (const QString& line : textLinesOf(edit->Dialog.Start)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString source = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        // A line without "=" or with an empty source passes through as written, e.g. "Nr=" stays
        // "Nr=".
        if (source.isEmpty()) {
            start << line;
            continue;
        }
        const QString target = line.left(eq);
        // Sources resolve in this order. A field of the data set comes first (with KST holding 12,
        // "Nr=KST" becomes "Nr=12"). Next come "Text" or the edit's own DataField, which take the
        // edit's text even without a data set. Otherwise the line stays unchanged.
        if (TField* f = ds ? ds->FindField(source) : nullptr)
            start << target + QLatin1Char('=') + StartValueText(f, f->Text());
        else if (source.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0
                 || source.compare(edit->DataField(), Qt::CaseInsensitive) == 0)
            start << target + QLatin1Char('=') + edit->Text();
        else
            start << line;
    }
    ParameterLines params;
    // Start, Return and Filter may span several lines and are masked; Dialog and Zusatz go in
    // unmasked.
    params.set(QStringLiteral("Start"), masked(start.join(QStringLiteral("\r\n"))));
    params.set(QStringLiteral("Return"), masked(edit->Dialog.Return));
    params.set(QStringLiteral("Filter"), masked(edit->Dialog.Filter));
    params.set(QStringLiteral("Dialog"), edit->Dialog.Dialog);
    params.set(QStringLiteral("Zusatz"), edit->Dialog.Zusatz);
    // Left and Top give the screen point below the edit's lower-left corner.
    const QPoint corner = edit->mapToGlobal(QPoint(0, edit->height()));
    params.set(QStringLiteral("Left"), QString::number(corner.x()));
    params.set(QStringLiteral("Top"), QString::number(corner.y()));
    return params.lines().join(QStringLiteral("\r\n"));
}

QString BuildGridLookupParams(grid::TsGrid* grid)
{
    TDataSet* ds = grid->DataSet();
    const grid::TColumnEh* column = grid->SelectedColumn();
    if (!ds || !ds->Active() || !column)
        return {};
    QPoint position(0, 0);
    // Without a shown editor the position stays (0, 0), and ShowGridButtonDialog then centres the
    // list instead of placing it.
    if (grid->EditorShown()) {
        if (QWidget* editor = grid->indexWidget(grid->currentIndex()))
            position = editor->mapToGlobal(QPoint(0, editor->height()));
        else {
            // When the editor is not an index widget, the bottom-left of the current cell's
            // rectangle is mapped through the viewport.
            const QRect cell = grid->visualRect(grid->currentIndex());
            position = grid->viewport()->mapToGlobal(cell.bottomLeft());
        }
        // Ends the in-place editing, keeping what was typed.
        QWidget* editor = QApplication::focusWidget();
        if (editor && grid->viewport()->isAncestorOf(editor)) {
            // The focus widget may sit inside the delegate's editor, so the loop climbs to the
            // viewport's direct child. Committing before closing keeps what was typed in the
            // model.
            while (editor->parentWidget() != grid->viewport())
                editor = editor->parentWidget();
            emit grid->itemDelegate()->commitData(editor);
            emit grid->itemDelegate()->closeEditor(editor);
        }
    }
    // The column's PickList is itself a set of parameter lines, whose Return and Start hold
    // ";"-separated entries.
    ParameterLines params(column->PickList);
    params.set(QStringLiteral("Left"), QString::number(position.x()));
    params.set(QStringLiteral("Top"), QString::number(position.y()));
    // Return entries become CR LF lines before masking, e.g. "Nr;Name" becomes two lines.
    params.set(QStringLiteral("Return"), masked(params.value(QStringLiteral("Return")).replace(QLatin1Char(';'), QStringLiteral("\r\n"))));
    QStringList start;
    // A data set with a Feldname field is treated as a property sheet: start values then come from
    // the row named by the source rather than from a column.
    const bool sheet = ds->FindField(QStringLiteral("Feldname")) != nullptr;
    for (const QString& line : params.value(QStringLiteral("Start")).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString target = eq < 0 ? line : line.left(eq);
        const QString source = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        // Each target=source entry takes the field's value, else the sheet row's Wert, else an
        // empty value. An entry without "=" also yields "target=".
        if (TField* f = source.isEmpty() ? nullptr : ds->FindField(source))
            start << target + QLatin1Char('=') + StartValueText(f, f->Text());
        else if (sheet)
            start << target + QLatin1Char('=') + sheetValue(ds, source).value_or(QString());
        else
            start << target + QLatin1Char('=');
    }
    params.set(QStringLiteral("Start"), masked(start.join(QStringLiteral("\r\n"))));
    return params.lines().join(QStringLiteral("\r\n"));
}

void ApplyEditLookupResult(TsCustomEdit* edit, const QString& reply)
{
    const auto lines = replyLines(reply);
    TDataSet* ds = edit->LinkedDataSet();
    if (!ds || !ds->Active() || !ds->CanModify()) {
        // Without a changeable data set each value is set in turn from last to first, so the first
        // line's value is what stays shown.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            edit->SetText(it->second);
        return;
    }
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        TField* f = ds->FindField(it->first.trimmed());
        // A name with no field gives null, which SetFieldFromText rejects before f is
        // dereferenced. Only the field bound to the edit refreshes its text, in the field's own
        // formatting.
        if (SetFieldFromText(f, it->second) && f->FieldName().compare(edit->DataField(), Qt::CaseInsensitive) == 0)
            edit->SetText(f->Text());
    }
}

void ApplyGridLookupResult(TDataSet* dataSet, const QString& reply)
{
    if (!dataSet || !dataSet->Active() || !dataSet->CanModify())
        return;
    // Lines are stored first to last. A field that refuses its value keeps its own, and the
    // remaining lines still proceed.
    for (const auto& [name, value] : replyLines(reply))
        if (TField* f = dataSet->FindField(name.trimmed()))
            SetFieldFromText(f, value);
}

QString BuildBarLookupParams(const QString& dialog, const QString& startLine, const QString& ret,
                             const QString& filter, const QString& zusatz, std::optional<QPoint> position)
{
    ParameterLines params;
    params.set(QStringLiteral("Start"), masked(startLine));
    params.set(QStringLiteral("Return"), masked(ret));
    params.set(QStringLiteral("Filter"), masked(filter));
    params.set(QStringLiteral("Dialog"), dialog);
    params.set(QStringLiteral("Zusatz"), zusatz);
    // Without a position, Left and Top are left out of the request.
    if (position) {
        params.set(QStringLiteral("Left"), QString::number(position->x()));
        params.set(QStringLiteral("Top"), QString::number(position->y()));
    }
    return params.lines().join(QStringLiteral("\r\n"));
}

} // namespace vamo::shell
