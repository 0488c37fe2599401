/*
 * Builds the component registry used by the stream and builder tests. The standard classes are
 * registered first. Then a column item class, a visual grid whose Columns collection uses that
 * item class, a non-visual data source, and the visual root class of the sample form are added.
 * The column class must be added before the grid, because the grid's collection property is given
 * the pointer taken from add's result.
 */
#pragma once
// A registry with the standard classes plus stand-ins for classes other subsystems register (a grid with a
// column collection, a data source) and the root class of the test form: each added with one `add` call.
#include "framework/forms/FormBuilder.h"
#include "framework/forms/StandardClasses.h"

#include <QWidget>

namespace vamo::forms::test {

// Each call returns a new registry owned by the caller.
inline std::unique_ptr<ComponentRegistry> makeTestRegistry()
{
    auto r = std::make_unique<ComponentRegistry>();
    registerStandardClasses(*r);

    // The column class has no create function and is not marked visual; the registry only refers
    // to it as the item class of Columns.
    ClassInfo column;
    column.name = QStringLiteral("TColumnStub");
    column.properties = {
        boolProperty(QStringLiteral("Expanded"), true),
        stringProperty(QStringLiteral("FieldName")),
        stringProperty(QStringLiteral("Title.Caption")),
        intProperty(QStringLiteral("Width"), 64),
        boolProperty(QStringLiteral("Visible"), true),
    };
    const ClassInfo* columnClass = &r->add(std::move(column));

    ClassInfo grid;
    grid.name = QStringLiteral("TsGrid");
    grid.baseName = QStringLiteral("TWinControl");
    grid.visual = true;
    // The grid is built as a plain QWidget. qobject_cast yields nullptr when the parent is no
    // widget, and the widget then has no parent.
    grid.create = [](QObject* parent) -> QObject* { return new QWidget(qobject_cast<QWidget*>(parent)); };
    grid.properties = {
        referenceProperty(QStringLiteral("DataSource")),
        setProperty(QStringLiteral("Options"),
                    {"dgEditing", "dgAlwaysShowEditor", "dgTitles", "dgIndicator", "dgColumnResize", "dgColLines",
                     "dgRowLines", "dgTabs", "dgRowSelect", "dgAlwaysShowSelection", "dgConfirmDelete",
                     "dgCancelOnExit", "dgMultiSelect"},
                    {"dgEditing", "dgTitles", "dgIndicator", "dgColumnResize", "dgColLines", "dgRowLines", "dgTabs",
                     "dgConfirmDelete", "dgCancelOnExit"}),
        collectionProperty(QStringLiteral("Columns"), columnClass),
    };
    // Default values per property name, given as StreamValues for Color and TabStop.
    grid.defaults = {{QStringLiteral("Color"), StreamValue(qint64(0xFF000005))},
                     {QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    r->add(std::move(grid));

    ClassInfo source;
    source.name = QStringLiteral("TsDataSourceStub");
    // The data source is a plain QObject child of its parent, with no widget.
    source.create = [](QObject* parent) -> QObject* { return new QObject(parent); };
    source.properties = {referenceProperty(QStringLiteral("DataSet")), intProperty(QStringLiteral("Left")),
                         intProperty(QStringLiteral("Top"))};
    r->add(std::move(source));

    ClassInfo form;
    // The root class of the sample form adds no properties of its own to TForm.
    form.name = QStringLiteral("TFKostenstellen");
    form.baseName = QStringLiteral("TForm");
    form.visual = true;
    r->add(std::move(form));
    return r;
}

} // namespace vamo::forms::test
