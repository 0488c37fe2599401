#pragma once
// The property editor of the inspector and of the collection editor: one row per published property of what it
// shows, sorted by name, with an editor by the property's kind (integers with their named constants, booleans,
// enumerations, sets, floats, strings with a dialog for several lines, string lists, collections, component
// references, event handler names, binary data and pictures loaded from a file). It reads and writes through a
// Source, so the same grid serves components (through the component model) and collection items.
#include "framework/forms/ComponentClass.h"

#include <QTableWidget>
#include <functional>
#include <optional>
#include <vector>

namespace vamo::designer {

class PropertyGrid : public QTableWidget {
    Q_OBJECT
public:
    struct Source {
        std::vector<const forms::PropertyInfo*> properties;
        std::function<forms::StreamValue(const forms::PropertyInfo&)> read;
        // Writes a value already in the property's canonical form; false when it was refused.
        std::function<bool(const forms::PropertyInfo&, const forms::StreamValue&)> write;
        // With both set, a row "Name" shows and renames the one inspected object.
        std::function<QString()> name;
        std::function<bool(const QString&)> rename;
    };

    explicit PropertyGrid(QWidget* parent = nullptr);

    // Shows the properties of the source (sorted by name); an empty source clears the grid.
    void setSource(Source source);
    void clearSource() { setSource({}); }
    // Reads every shown value again (after a change made elsewhere).
    void refreshValues();

    // The property names in row order ("Name" first when shown).
    QStringList propertyNames() const;
    // The editor widget of a row (named after its property), nullptr when not shown.
    QWidget* editorFor(const QString& propertyName) const;

    // What the editors ask for; the inspector and the collection editor fill them.
    // The component names a reference property may name (first entry: empty, for none).
    std::function<QStringList(const forms::PropertyInfo&)> ComponentNames;
    // Opens the editor of a collection property.
    std::function<void(const forms::PropertyInfo&)> EditCollection;
    // The lines dialog of string and string-list properties; nothing when cancelled. By default TsStringPropEditor.
    std::function<std::optional<QStringList>(const QString& title, const QStringList& lines)> EditLines;
    // Asks for a picture or data file to load into a binary property; empty when cancelled.
    std::function<QString(const QString& title)> ChooseFile;

    // The text a value shows in its editor.
    static QString displayText(const forms::PropertyInfo& p, const forms::StreamValue& v);
    // A text typed into an editor as a value of the property; nothing when it does not fit.
    static std::optional<forms::StreamValue> parseText(const forms::PropertyInfo& p, const QString& text);

signals:
    // A property was written (after the source took the value).
    void edited(const QString& propertyName);

private:
    QWidget* createEditor(const forms::PropertyInfo& p);
    QWidget* createNameEditor();
    void fillEditor(QWidget* editor, const forms::PropertyInfo& p);
    bool commit(const forms::PropertyInfo& p, const forms::StreamValue& value);
    bool commitText(const forms::PropertyInfo& p, const QString& text);
    void editLinesOf(const forms::PropertyInfo& p);
    void loadBinary(const forms::PropertyInfo& p);

    Source source_;
    bool filling_ = false;
};

// The bytes a binary property takes from a file: pictures (Picture.Data, Glyph.Data, Bitmap) are read as images
// and stored as bitmaps in the layout the reader expects; other data is taken as it is. Nothing when the file
// cannot be read or is no picture.
std::optional<QByteArray> binaryFromFile(const QString& propertyName, const QString& file);

} // namespace vamo::designer
