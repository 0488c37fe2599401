/*
 * Implements the conversions, comparisons and message text of the stream tree types. Equality
 * ignores case for identifiers, set elements, property names, object names and class names, but
 * compares strings and numbers exactly. It also ignores the source line recorded on properties and
 * objects.
 */
#include "framework/forms/StreamTree.h"

namespace vamo::forms {

StreamValue StreamValue::stringList(const QStringList& lines)
{
    StreamList list;
    list.reserve(lines.size());
    for (const QString& line : lines)
        list.emplace_back(line);
    return StreamValue(std::move(list));
}

std::optional<bool> StreamValue::toBool() const
{
    // Only True or False identifiers in any case convert, so True gives true, while the string
    // 'True' or the integer 1 gives nothing.
    if (!is(Ident))
        return std::nullopt;
    if (identName().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (identName().compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

QStringList StreamValue::toStringList() const
{
    QStringList lines;
    // A value that is not a list gives no lines, and non-string elements are dropped, so ('a' 5
    // 'b') gives a and b.
    if (!is(List))
        return lines;
    for (const StreamValue& v : list())
        if (v.is(String))
            lines << v.toString();
    return lines;
}

bool StreamValue::operator==(const StreamValue& o) const
{
    // Values of different kinds never compare equal, e.g. integer 1 and float 1.0.
    if (data.index() != o.data.index())
        return false;
    if (is(Ident)) // identifiers of the stream format ignore case
        return identName().compare(o.identName(), Qt::CaseInsensitive) == 0;
    // Set elements are compared in order, so [a, b] differs from [b, a] but [A] equals [a].
    if (is(Set)) {
        const QStringList& a = setElements();
        const QStringList& b = o.setElements();
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
                return false;
        return true;
    }
    // Lists and collections compare their elements through these operators, so identifiers nested
    // in them also ignore case.
    return data == o.data;
}

QString StreamValue::describe() const
{
    switch (kind()) {
    case Integer: return QString::number(toInt());
    case Float: return QString::number(toFloat());
    case Ident: return identName();
    // Strings are cut to their first 40 characters, and nested kinds show only a placeholder.
    case String: return QLatin1Char('\'') + toString().left(40) + QLatin1Char('\'');
    case Set: return QLatin1Char('[') + setElements().join(QLatin1String(", ")) + QLatin1Char(']');
    case List: return QStringLiteral("(…)");
    case Collection: return QStringLiteral("<…>");
    case Binary: return QStringLiteral("{…}");
    }
    return {};
}

const StreamProperty* StreamObject::find(const QString& propertyName) const
{
    for (const StreamProperty& p : properties)
        if (p.name.compare(propertyName, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

bool StreamObject::operator==(const StreamObject& o) const
{
    // Properties are compared pairwise in stored order, and so are children.
    return kind == o.kind && name.compare(o.name, Qt::CaseInsensitive) == 0
        && className.compare(o.className, Qt::CaseInsensitive) == 0 && order == o.order
        && properties.size() == o.properties.size()
        && std::equal(properties.begin(), properties.end(), o.properties.begin(),
                      [](const StreamProperty& a, const StreamProperty& b) {
                          return a.name.compare(b.name, Qt::CaseInsensitive) == 0 && a.value == b.value;
                      })
        && children == o.children;
}

EStreamError::EStreamError(const QString& message, int line)
    : EVamo(line > 0 ? QStringLiteral("%1 (Zeile %2)").arg(message).arg(line) : message), message_(message),
      line_(line)
{
}

} // namespace vamo::forms
