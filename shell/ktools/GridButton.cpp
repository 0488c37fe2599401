/*
 * Opens a lookup dialog from a grid column's button and writes the chosen value back.
 * CallGridButton finds the grid above the component and seeds the column's pick-list lines with
 * the field's current value or the open editor's text. It sends them as CR LF lines to the
 * "zqGridBtn.dll" command. It then reads the value after "=" in the answer and converts it for the
 * field's type before setting it.
 */
#include "shell/ktools/GridButton.h"

#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSet.h"
#include "framework/data/Field.h"
#include "framework/data/FieldValues.h"
#include "framework/forms/Component.h"
#include "framework/grid/TsGrid.h"
#include "shell/ktools/FieldTexts.h"
#include "shell/ktools/WriteRights.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>

namespace vamo::ktools {

namespace {

// The class name a component was created by (the registered class), else its C++ class without namespace.
QString className(const QObject* obj)
{
    if (const forms::ComponentState* s = forms::componentState(obj); s && s->cls)
        return s->cls->name;
    // The C++ name keeps its namespaces, so only the text after the last ":" is used:
    // "vamo::grid::TsGrid" gives "TsGrid".
    const QString name = QString::fromLatin1(obj->metaObject()->className());
    return name.mid(name.lastIndexOf(u':') + 1);
}

bool isGridClass(const QObject* obj)
{
    const QString name = className(obj);
    return name.compare(QLatin1String("TsGrid"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("TsDataGrid"), Qt::CaseInsensitive) == 0;
}

// The text of the grid's in-place editor while it is open; empty otherwise.
QString editorText(const grid::TsGrid& grid)
{
    if (!grid.EditorShown())
        return {};
    // The first visible line edit or combo box on the viewport is taken as the editor; other
    // children are passed over.
    for (QObject* child : grid.viewport()->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || !w->isVisibleTo(grid.viewport()))
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            return edit->text();
        if (auto* box = qobject_cast<QComboBox*>(w))
            return box->currentText();
    }
    return {};
}

QString errorText(const std::exception& e)
{
    if (const auto* v = dynamic_cast<const EVamo*>(&e))
        return v->text();
    return QString::fromUtf8(e.what());
}

QString linesText(const QStringList& lines)
{
    QString out;
    for (const QString& l : lines)
        out += l + QStringLiteral("\r\n");
    return out;
}

} // namespace

grid::TsGrid* FindOwnerGrid(QObject* component)
{
    for (QObject* obj = component; obj; obj = obj->parent())
        if (isGridClass(obj))
            return qobject_cast<grid::TsGrid*>(obj);
    return nullptr;
}

QStringList GridButtonStartLines(const QStringList& pickList, const QString& value)
{
    QStringList lines = pickList;
    const int i = indexOfName(lines, QStringLiteral("Start"));
    if (i < 0)
        return lines;
    if (value.isEmpty()) {
        lines.removeAt(i);
        return lines;
    }
    const QString name = lines[i].left(lines[i].indexOf(u'='));
    const QString start = lines[i].mid(lines[i].indexOf(u'=') + 1);
    // "Start=babnr=BABNR" with the value "4711" gives "Start=babnr=4711": the part after the
    // second "=" is replaced.
    lines[i] = name + u'=' + sStrBefore(start, u'=') + u'=' + value;
    return lines;
}

QString GridButtonAnswerValue(const QString& answer)
{
    const qsizetype eq = answer.indexOf(u'=');
    if (eq < 0)
        return {};
    QString value = answer.mid(eq + 1);
    // Only the first line counts: "babnr=4711\r\nx=y" gives "4711", and an answer without "="
    // gives the empty text.
    const qsizetype end = value.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (end >= 0)
        value.truncate(end);
    return sMaskSpecial(value, false);
}

QString GridButtonFieldText(const TField& field, const QString& value)
{
    switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return QString::number(sStrToInt(value));
    case ftFloat:
    case ftCurrency:
        return data::floatText(sStrToFloat(value));
    default:
        return value;
    }
}

void CallGridButton(QObject* component, QObject* owner)
{
    try {
        grid::TsGrid* grid = FindOwnerGrid(component);
        if (!grid)
            return;
        TDataSet* ds = grid->DataSet();
        const grid::TColumnEh* column = grid->SelectedColumn(); // kept while the data set is empty
        if (!column || column->PickList.isEmpty() || column->FieldName.isEmpty() || !ds)
            return;
        TField& field = ds->FieldByName(column->FieldName);
        // A value the form's level would not let into the record: the lookup does not open.
        if (valueWriteRefused(ds))
            return;

        // An empty or zero value falls back to the editor's text, so a value typed but not yet
        // posted still seeds the lookup.
        QString value = TextToSqlLiteral(field, field.AsString());
        if (value.isEmpty() || value == QLatin1String("0"))
            value = editorText(*grid);
        const QStringList lines = GridButtonStartLines(column->PickList, value);

        const QString answer = BasisDefs().ExecuteCommand(owner, nullptr, nullptr, 0,
                                                          QStringLiteral("zqGridBtn.dll"), 1, linesText(lines));
        const QString chosen = GridButtonAnswerValue(answer);
        if (chosen.isEmpty())
            return;
        // An empty data set gets a new record, since there is no row to edit. A record already in
        // edit or insert state is left as it is, so its pending changes stay.
        if (ds->IsEmpty())
            ds->Append();
        else if (ds->State() != dsEdit && ds->State() != dsInsert)
            ds->Edit();
        field.SetAsString(GridButtonFieldText(field, chosen));
        // The viewport is repainted so the new field value shows at once.
        grid->viewport()->update();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // An EAbort is dropped silently above; any other error is shown with the code "ktool_104".
        vamo::controls::showActionError(e, QStringLiteral("!o"), QStringLiteral("Grid-Aufruf Fehler"), errorText(e),
                                        QStringLiteral("ktool_104"), {});
    }
}

} // namespace vamo::ktools
