#pragma once
// Properties addressed by path from a root component, as the form language files name them:
//   Caption                                   a property of the root
//   BT_OK.Caption                             a property of a component the root owns
//   GR_Liste.Columns[KTNR].Title.Caption      an item of a collection, by its FieldName or its position
//   ME_Notiz.Lines.Text                       a string list as one text (also CommaText)
#include "framework/forms/FormBuilder.h"

namespace vamo::forms {

// The property's value as text (strings as they are, string lists as their lines joined by CR LF, other kinds
// as written in a stream); nothing when the path does not lead to a property.
std::optional<QString> propertyPathText(QObject* root, const QString& path);

// Walks the path and, with `set`, assigns the value, a language-file text in which \n, \t and \x stand for
// CR LF, a tab and the byte 0xA6 (converted by the property's kind: numbers or constant
// names, True/False, enumeration identifiers, "[a, b]" sets whose unknown elements are dropped, handler names
// looked up in `handlers`, "" or "nil" for references). Gives the object the walk ended in, or nullptr when the
// path does not lead to a property. Setting properties of a TsEdit fires none of its change handlers.
QObject* setPropertyPath(QObject* root, const QString& path, const QString& value, bool set = true,
                         const HandlerTable* handlers = nullptr);

// The elements of a set written as text ("[a, b]", brackets optional), trimmed, empty ones skipped.
QStringList setTextElements(const QString& text);

// Every text-like property of a component in declaration order, with its path below `prefix`: strings,
// string lists (as "<name>.Text") and the string properties of collection items ("<name>[<key>].<property>").
struct PropertyPathEntry {
    QString path;
    const PropertyInfo* property;
    QString value;
};
std::vector<PropertyPathEntry> textProperties(const QObject* component, const QString& prefix);

} // namespace vamo::forms
