/*
 * A two-column property table whose rows are built by setSource, one per property sorted by name,
 * each with an editor widget chosen by the property's kind. refreshValues fills every editor
 * through Source::read. An edit goes through commitText, which drops unchanged text and parses the
 * rest with parseText, into commit, which writes through Source::write, emits edited on success
 * and reads all rows again. The filling_ flag is held while widgets are built or filled, so the
 * signals they raise then are not taken as edits. Binary properties are loaded from a file through
 * binaryFromFile.
 */
#include "framework/designer/inspector/PropertyGrid.h"

#include "framework/core/MessageDialog.h"
#include "framework/designer/inspector/StringPropEditor.h"
#include "framework/forms/PropertyPath.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>
#include <QtEndian>

namespace vamo::designer {

using forms::PropertyInfo;
using forms::PropertyKind;
using forms::StreamValue;

namespace {

// Pictures and data files larger than this would make a mask the reader refuses (binary data is written as
// hexadecimal text, and the reader bounds the text size).
constexpr qint64 kMaxBinaryFile = 8 << 20;

// With dotted one optional qualifier is allowed: "Form1.Button1" matches, "a.b.c" does not;
// references use the dotted form and event handler names the plain one.
bool isIdentifier(const QString& text, bool dotted)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const QRegularExpression withModule(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return (dotted ? withModule : plain).match(text).hasMatch();
}

// Encodes the image as a BMP file in memory.
QByteArray bitmapBytes(const QImage& image)
{
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bmp;
}

// Prefixes the data with its size as 4 little-endian bytes: 1000 bytes of data get E8 03 00 00 in
// front.
QByteArray withSize(const QByteArray& data)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(quint32(data.size()), out.data());
    return out + data;
}

// The flat, text-only button that fills the value cell of sets, string lists, collections and
// binary properties.
QToolButton* toolButton(QWidget* parent, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return b;
}

} // namespace

// Unreadable files and files over kMaxBinaryFile give nothing, as do picture properties whose file
// QImage cannot decode; data under any other property name is returned byte for byte.
std::optional<QByteArray> binaryFromFile(const QString& propertyName, const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxBinaryFile)
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    // Upper-casing makes the suffix test ignore case, so "Image1.Picture.Data" and
    // "image1.picture.data" both count as pictures.
    const QString name = propertyName.toUpper();
    const bool picture = name.endsWith(QLatin1String("PICTURE.DATA"));
    const bool bitmap = name.endsWith(QLatin1String("GLYPH.DATA")) || name == QLatin1String("BITMAP");
    if (!picture && !bitmap)
        return bytes;
    QImage image;
    if (!image.loadFromData(bytes))
        return std::nullopt;
    const QByteArray stored = withSize(bitmapBytes(image));
    if (bitmap)
        return stored;
    // Picture data names the graphic's class in front: a length byte and the name.
    const QByteArray cls("TBitmap");
    // The class name has 7 characters, so the result is the byte 7, the name, then the
    // size-prefixed bitmap.
    return QByteArray(1, char(cls.size())) + cls + stored;
}

// Cells take no direct edits and no selection; all editing goes through the cell widgets.
// EditLines and ChooseFile get defaults here and may be replaced by the owner.
PropertyGrid::PropertyGrid(QWidget* parent) : QTableWidget(parent)
{
    setColumnCount(2);
    setHorizontalHeaderLabels({QStringLiteral("Eigenschaft"), QStringLiteral("Wert")});
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->resizeSection(0, 190);
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    EditLines = [this](const QString& title, const QStringList& lines) {
        return TsStringPropEditor::edit(this, title, lines);
    };
    ChooseFile = [this](const QString& title) {
        return QFileDialog::getOpenFileName(this, title, {},
                                            QStringLiteral("Bilder (*.bmp *.png *.jpg *.jpeg *.ico);;Alle Dateien (*)"));
    };
}

// Replacing the row count with 0 first discards the previous source's items and editor widgets
// before the new rows are built.
void PropertyGrid::setSource(Source source)
{
    source_ = std::move(source);
    // Case-insensitive order, so "align" and "Caption" sort as a and C rather than by character
    // code.
    std::sort(source_.properties.begin(), source_.properties.end(), [](const PropertyInfo* a, const PropertyInfo* b) {
        return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
    });
    // While the editors are built, combos and menus may emit change signals; filling_ keeps those
    // from reaching commit.
    filling_ = true;
    setRowCount(0);
    // The Name row appears only when both name and rename are set; refreshValues relies on this
    // same test to know that row 0 is the Name row.
    const bool named = source_.name && source_.rename;
    setRowCount(int(source_.properties.size()) + (named ? 1 : 0));
    int row = 0;
    if (named) {
        auto* label = new QTableWidgetItem(QStringLiteral("Name"));
        setItem(row, 0, label);
        setCellWidget(row++, 1, createNameEditor());
    }
    // Each editor keeps a pointer to its PropertyInfo, so those objects must outlive the rows
    // built here.
    for (const PropertyInfo* p : source_.properties) {
        setItem(row, 0, new QTableWidgetItem(p->name));
        setCellWidget(row++, 1, createEditor(*p));
    }
    filling_ = false;
    refreshValues();
}

// Reads the column-0 item of each row, which setSource creates for every row.
QStringList PropertyGrid::propertyNames() const
{
    QStringList names;
    for (int r = 0; r < rowCount(); ++r)
        names << item(r, 0)->text();
    return names;
}

// Matches the row label without regard to case and returns the first match.
QWidget* PropertyGrid::editorFor(const QString& propertyName) const
{
    for (int r = 0; r < rowCount(); ++r)
        if (item(r, 0)->text().compare(propertyName, Qt::CaseInsensitive) == 0)
            return cellWidget(r, 1);
    return nullptr;
}

QString PropertyGrid::displayText(const PropertyInfo& p, const StreamValue& v)
{
    switch (p.kind) {
    // An integer that has a named constant shows the name, otherwise the number; an identifier
    // value shows its name.
    case PropertyKind::Integer:
        if (v.is(StreamValue::Integer))
            return p.constantName(v.toInt()).value_or(QString::number(v.toInt()));
        return v.is(StreamValue::Ident) ? v.identName() : QString();
    case PropertyKind::Float:
        if (v.is(StreamValue::Float))
            return QString::number(v.toFloat(), 'g', 15);
        return v.is(StreamValue::Integer) ? QString::number(v.toInt()) : QString();
    case PropertyKind::Boolean:
        // A value that is no boolean shows as False.
        return v.toBool().value_or(false) ? QStringLiteral("True") : QStringLiteral("False");
    case PropertyKind::Enumeration:
    case PropertyKind::Reference:
    case PropertyKind::Event:
        return v.is(StreamValue::Ident) ? v.identName() : QString();
    case PropertyKind::Set:
        // Elements are joined with commas in brackets; an empty or non-set value shows "[]".
        return QStringLiteral("[%1]").arg(v.is(StreamValue::Set) ? v.setElements().join(QLatin1Char(',')) : QString());
    case PropertyKind::String:
        return v.is(StreamValue::String) ? v.toString() : QString();
    case PropertyKind::StringList:
        return QStringLiteral("(TStrings)");
    case PropertyKind::Collection:
        return QStringLiteral("(TCollection)");
    case PropertyKind::Binary:
        // "(Daten)" only for non-empty binary data, otherwise "(Keine)".
        return v.is(StreamValue::Binary) && !v.bytes().isEmpty() ? QStringLiteral("(Daten)") : QStringLiteral("(Keine)");
    }
    return {};
}

std::optional<StreamValue> PropertyGrid::parseText(const PropertyInfo& p, const QString& input)
{
    // Every kind but String parses the trimmed text; a string keeps its spaces.
    const QString text = input.trimmed();
    std::optional<StreamValue> v;
    switch (p.kind) {
    case PropertyKind::Integer: {
        bool ok = false;
        // A number is tried before a constant name, so "12" is always the number 12.
        const qint64 n = text.toLongLong(&ok);
        if (ok)
            v = StreamValue(n);
        else if (auto c = p.constantValue(text))
            v = StreamValue(*c);
        break;
    }
    case PropertyKind::Float: {
        bool ok = false;
        // A comma counts as decimal point: "3,5" parses as 3.5.
        const double d = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok)
            v = StreamValue(forms::StreamFloat{d, 0});
        break;
    }
    case PropertyKind::Boolean:
    case PropertyKind::Enumeration:
        // Boolean and enumeration values are taken as identifiers; an empty text fits neither and
        // gives nothing.
        if (!text.isEmpty())
            v = StreamValue::ident(text);
        break;
    case PropertyKind::Set:
        v = StreamValue::set(forms::setTextElements(text));
        break;
    case PropertyKind::String:
        v = StreamValue(input);
        break;
    case PropertyKind::Reference:
    case PropertyKind::Event:
        // Empty text is accepted and clears the reference or handler; any other text must be an
        // identifier, dotted only for references.
        if (text.isEmpty() || isIdentifier(text, p.kind == PropertyKind::Reference))
            v = StreamValue::ident(text);
        break;
    case PropertyKind::StringList:
    case PropertyKind::Collection:
    // These kinds have no text form; they are edited through their dialogs or file chooser only.
    case PropertyKind::Binary:
        break;
    }
    // normalize turns the parsed value into the property's canonical form, or refuses it.
    return v ? p.normalize(*v) : std::nullopt;
}

QWidget* PropertyGrid::createNameEditor()
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("Name"));
    edit->setFrame(false);
    // editingFinished fires on Return and on leaving the edit; an unchanged name or a fill in
    // progress writes nothing.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        if (filling_ || !source_.name || edit->text() == source_.name())
            return;
        // The rename callback gets the trimmed text; the refresh afterwards puts the current name
        // back when it was refused.
        if (source_.rename(edit->text().trimmed()))
            emit edited(QStringLiteral("Name"));
        refreshValues();
    });
    return edit;
}

QWidget* PropertyGrid::createEditor(const PropertyInfo& p)
{
    // The lambdas capture this pointer, not the reference, so they stay valid as long as the
    // PropertyInfo does.
    const PropertyInfo* prop = &p;
    QWidget* editor = nullptr;
    switch (p.kind) {
    case PropertyKind::Integer:
        // An integer with named constants gets an editable combo of the names, committing both on
        // typing finished and on picking an entry.
        if (p.constants) {
            auto* combo = new QComboBox(this);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            // The constants array ends with an entry whose name is null.
            for (const forms::IntConstant* c = p.constants; c->name; ++c)
                combo->addItem(QString::fromLatin1(c->name));
            connect(combo->lineEdit(), &QLineEdit::editingFinished, this,
                    [this, prop, combo] { commitText(*prop, combo->currentText()); });
            connect(combo, &QComboBox::activated, this, [this, prop, combo] { commitText(*prop, combo->currentText()); });
            editor = combo;
            break;
        }
        // An integer without constants is edited like a float in a plain line edit.
        [[fallthrough]];
    case PropertyKind::Float:
    case PropertyKind::Event: {
        auto* edit = new QLineEdit(this);
        edit->setFrame(false);
        connect(edit, &QLineEdit::editingFinished, this, [this, prop, edit] { commitText(*prop, edit->text()); });
        editor = edit;
        break;
    }
    case PropertyKind::Boolean:
    case PropertyKind::Enumeration:
    case PropertyKind::Reference: {
        auto* combo = new QComboBox(this);
        if (p.kind == PropertyKind::Boolean)
            combo->addItems({QStringLiteral("False"), QStringLiteral("True")});
        else if (p.kind == PropertyKind::Enumeration)
            combo->addItems(p.identifiers);
        // The reference combo's entries are filled in fillEditor, each time values are read.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, prop, combo] {
            if (!filling_)
                commitText(*prop, combo->currentText());
        });
        editor = combo;
        break;
    }
    case PropertyKind::Set: {
        auto* button = toolButton(this, {});
        button->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(button);
        // Every toggle commits the whole set of checked actions, in menu order.
        for (const QString& id : p.identifiers) {
            QAction* a = menu->addAction(id);
            a->setObjectName(id);
            a->setCheckable(true);
            connect(a, &QAction::toggled, this, [this, prop, menu] {
                if (filling_)
                    return;
                QStringList elements;
                for (QAction* e : menu->actions())
                    if (e->isChecked())
                        elements << e->text();
                commit(*prop, StreamValue::set(elements));
            });
        }
        button->setMenu(menu);
        editor = button;
        break;
    }
    case PropertyKind::String: {
        editor = new QWidget(this);
        auto* layout = new QHBoxLayout(editor);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* edit = new QLineEdit(editor);
        edit->setObjectName(QStringLiteral("Edit"));
        edit->setFrame(false);
        auto* more = new QToolButton(editor);
        more->setObjectName(QStringLiteral("Lines"));
        more->setText(QStringLiteral("..."));
        layout->addWidget(edit);
        layout->addWidget(more);
        // A read-only edit holds a value of several lines, which only the lines dialog may change.
        connect(edit, &QLineEdit::editingFinished, this, [this, prop, edit] {
            if (!edit->isReadOnly())
                commitText(*prop, edit->text());
        });
        connect(more, &QToolButton::clicked, this, [this, prop] { editLinesOf(*prop); });
        break;
    }
    case PropertyKind::StringList: {
        auto* button = toolButton(this, {});
        connect(button, &QToolButton::clicked, this, [this, prop] { editLinesOf(*prop); });
        editor = button;
        break;
    }
    case PropertyKind::Collection: {
        auto* button = toolButton(this, {});
        connect(button, &QToolButton::clicked, this, [this, prop] {
            if (EditCollection)
                EditCollection(*prop);
        });
        editor = button;
        break;
    }
    case PropertyKind::Binary: {
        auto* button = toolButton(this, {});
        connect(button, &QToolButton::clicked, this, [this, prop] { loadBinary(*prop); });
        editor = button;
        break;
    }
    }
    // Set on the outer widget; the String container's inner line edit keeps the name "Edit", which
    // fillEditor looks for.
    editor->setObjectName(p.name);
    return editor;
}

void PropertyGrid::fillEditor(QWidget* editor, const PropertyInfo& p)
{
    const StreamValue v = source_.read(p);
    const QString text = displayText(p, v);
    // The reference case comes first because its combo would also match the generic combo branch
    // below.
    if (p.kind == PropertyKind::Reference) {
        auto* combo = static_cast<QComboBox*>(editor);
        QStringList names = ComponentNames ? ComponentNames(p) : QStringList();
        // An empty entry is kept first so the reference can be cleared, and a current value not
        // among the names is appended so it still shows.
        if (!names.contains(QString()))
            names.prepend(QString());
        if (!names.contains(text))
            names << text;
        combo->clear();
        combo->addItems(names);
        combo->setCurrentIndex(int(names.indexOf(text)));
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString));
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
    } else if (auto* button = qobject_cast<QToolButton*>(editor)) {
        button->setText(text);
        if (QMenu* menu = button->menu()) {
            const QStringList elements = v.is(StreamValue::Set) ? v.setElements() : QStringList();
            for (QAction* a : menu->actions())
                a->setChecked(elements.contains(a->text(), Qt::CaseInsensitive));
        }
        if (p.kind == PropertyKind::Collection)
            button->setEnabled(bool(EditCollection));
    } else if (auto* edit = editor->findChild<QLineEdit*>(QStringLiteral("Edit"))) {
        edit->setText(text);
        // Several lines are edited in the lines dialog only; the line edit would lose the breaks.
        edit->setReadOnly(text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')));
        edit->setCursorPosition(0);
    }
}

void PropertyGrid::refreshValues()
{
    if (!source_.read)
        return;
    // The previous flag is restored rather than cleared, so a refresh inside another fill leaves
    // that fill guarded.
    const bool was = filling_;
    filling_ = true;
    int row = 0;
    // Rows are walked in the order setSource built them: the Name row if shown, then the sorted
    // properties.
    if (source_.name && source_.rename) {
        if (auto* edit = qobject_cast<QLineEdit*>(cellWidget(row, 1)))
            edit->setText(source_.name());
        ++row;
    }
    for (const PropertyInfo* p : source_.properties)
        fillEditor(cellWidget(row++, 1), *p);
    filling_ = was;
}

bool PropertyGrid::commit(const PropertyInfo& p, const StreamValue& value)
{
    // Nothing is written during a fill or without a write callback.
    if (filling_ || !source_.write)
        return false;
    const bool ok = source_.write(p, value);
    if (ok)
        emit edited(p.name);
    // Read again even after a refused write, so every editor shows what the source now holds.
    refreshValues();
    return ok;
}

bool PropertyGrid::commitText(const PropertyInfo& p, const QString& text)
{
    if (filling_ || !source_.read)
        return false;
    // Leaving an editor whose text still shows the stored value writes nothing.
    if (text == displayText(p, source_.read(p)))
        return false; // unchanged: leaving an editor writes nothing
    const auto value = parseText(p, text);
    if (!value) {
        refreshValues(); // a text that does not fit: the editor shows the value again
        return false;
    }
    return commit(p, *value);
}

void PropertyGrid::editLinesOf(const PropertyInfo& p)
{
    if (!EditLines || !source_.read)
        return;
    const StreamValue v = source_.read(p);
    // A string is split at any line break for the dialog and joined back with CR LF; a string list
    // is passed as its list.
    if (p.kind == PropertyKind::String) {
        const auto lines = EditLines(p.name, TsStringPropEditor::splitLines(v.is(StreamValue::String) ? v.toString() : QString()));
        if (lines)
            commit(p, StreamValue(TsStringPropEditor::joinLines(*lines)));
    } else {
        const auto lines = EditLines(p.name, v.toStringList());
        if (lines)
            commit(p, StreamValue::stringList(*lines));
    }
}

void PropertyGrid::loadBinary(const PropertyInfo& p)
{
    if (!ChooseFile)
        return;
    // The file chooser gets the property name as title; an empty answer means cancelled.
    const QString file = ChooseFile(p.name);
    if (file.isEmpty())
        return;
    if (auto bytes = binaryFromFile(p.name, file))
        commit(p, StreamValue(forms::StreamBinary{*bytes}));
    else
        sMessageDlg(QStringLiteral("!O"), QStringLiteral("Designer"),
                    QStringLiteral("Die Datei \"%s\" kann nicht geladen werden."), QStringLiteral("sObjIns_Load"), {file});
}

} // namespace vamo::designer
