/*
 * Resolves dotted property paths such as "Panel1.Button1.Caption", "Memo1.Lines.Text" or
 * "Grid1.Columns[Betrag].Title" against a component tree, either to read a value as text or to set
 * one from text. walk consumes the path segment by segment. The longest property name of the
 * current class that matches wins; otherwise the segment names an owned component to descend into.
 * Collection items are addressed by FieldName or index and handled by walkItem. Values pass
 * through per-kind text conversions, and textProperties lists a component's string paths in the
 * same syntax walk accepts.
 */
#include "framework/forms/PropertyPath.h"

#include "framework/forms/StreamReader.h"
#include "framework/forms/StreamWriter.h"

namespace vamo::forms {
namespace {

const QString kStrings = QStringLiteral(".Strings");

// The string-list property answering to `name` ("Lines" for "Lines.Strings").
bool listNameMatches(const PropertyInfo& p, QStringView name)
{
    // True for a string list whose name ends in ".Strings" when the part before equals name
    // regardless of case; for example, "Lines.Strings" answers to "lines".
    return p.kind == PropertyKind::StringList && p.name.endsWith(kStrings, Qt::CaseInsensitive)
        && QStringView(p.name).chopped(kStrings.size()).compare(name, Qt::CaseInsensitive) == 0;
}

// Finds the property whose (dotted) name is the longest prefix of `path` ending at a separator.
const PropertyInfo* matchProperty(const ClassInfo& cls, QStringView path, qsizetype* consumed, bool* asList)
{
    // Tries every property of the class and keeps the longest match that ends at '.', '[' or the
    // end of the path. So "Font.Name" beats "Font", and "Caption" does not match "CaptionX". On
    // equal length the earlier property stays, since only a strictly longer match replaces it.
    const PropertyInfo* best = nullptr;
    *asList = false;
    *consumed = 0;
    for (const PropertyInfo& p : cls.all) {
        const auto at = [&](qsizetype n) {
            return n == path.size() || path[n] == QLatin1Char('.') || path[n] == QLatin1Char('[');
        };
        const qsizetype n = p.name.size();
        if (n > *consumed && n <= path.size() && path.left(n).compare(p.name, Qt::CaseInsensitive) == 0 && at(n)) {
            best = &p;
            *consumed = n;
            *asList = false;
        }
        // A string list "Lines.Strings" also matches by its short name "Lines". asList then marks
        // that the remaining path (Text or CommaText) is list access.
        if (p.kind == PropertyKind::StringList && p.name.endsWith(kStrings, Qt::CaseInsensitive)) {
            const qsizetype m = n - kStrings.size();
            if (m > *consumed && m <= path.size() && listNameMatches(p, path.left(m)) && at(m)) {
                best = &p;
                *consumed = m;
                *asList = true;
            }
        }
    }
    return best;
}

// CR LF is the line break splitLines undoes and escapeLanguageText turns into \n.
QString joinLines(const QStringList& lines) { return lines.join(QLatin1String("\r\n")); }

QStringList splitLines(const QString& text)
{
    // Empty text is an empty list, not one empty line.
    if (text.isEmpty())
        return {};
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // One trailing break is dropped: "a\r\nb\r\n" gives "a" and "b", while "a\n\n" gives "a" and
    // "".
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t.split(QLatin1Char('\n'));
}

// Spaces and control characters separate items just as commas do. A quoted item may contain them
// and writes "" for one quote. For example, a b,"c, d" gives "a", "b" and "c, d".
QStringList splitCommaText(const QString& text)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i] <= QLatin1Char(' '))
            ++i;
        if (i >= n)
            break;
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] > QLatin1Char(' ') && text[i] != QLatin1Char(','))
                item += text[i++];
        }
        out << item;
        while (i < n && text[i] <= QLatin1Char(' '))
            ++i;
        if (i < n && text[i] == QLatin1Char(','))
            ++i;
    }
    return out;
}

QString commaText(const QStringList& lines)
{
    QStringList parts;
    for (const QString& s : lines) {
        // An item that is empty or holds a control character, space, comma or quote is quoted,
        // with its quotes doubled, so splitCommaText reads it back. For example, "a", "b c" and ""
        // give a,"b c","".
        bool quote = s.isEmpty();
        for (QChar c : s)
            if (c <= QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('"'))
                quote = true;
        parts << (quote ? QLatin1Char('"') + QString(s).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"') : s);
    }
    return parts.join(QLatin1Char(','));
}

// A text converted by the kind of the property; nothing when it does not fit (the value is then left).
std::optional<StreamValue> fromText(const PropertyInfo& p, const QString& text, const HandlerTable* handlers)
{
    // Numbers, identifiers and names are read trimmed, while a String keeps its text exactly,
    // leading spaces included.
    const QString t = text.trimmed();
    switch (p.kind) {
    case PropertyKind::String: return StreamValue(text);
    case PropertyKind::Integer: {
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        if (ok)
            return StreamValue(n);
        // A non-numeric integer text is tried as one of the property's named constants.
        if (auto c = p.constantValue(t))
            return StreamValue(*c);
        return std::nullopt;
    }
    case PropertyKind::Float: {
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok ? std::optional<StreamValue>(StreamValue(StreamFloat{d, 0})) : std::nullopt;
    }
    case PropertyKind::Boolean:
    // Booleans and enumerations go through the property's normalize, whose result decides whether
    // the text fits.
    case PropertyKind::Enumeration: return p.normalize(StreamValue::ident(t));
    case PropertyKind::Set: {
        QStringList elements;
        for (const QString& e : setTextElements(t))
            for (const QString& id : p.identifiers)
                if (id.compare(e, Qt::CaseInsensitive) == 0 && elements.size() < 32)
                    elements << id;
        return StreamValue::set(elements);
    }
    case PropertyKind::Event:
        // An event takes empty or nil, which clears it, or a handler name the table knows. Without
        // a table, every name fails.
        if (t.isEmpty() || t.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
            return StreamValue::ident({});
        if (handlers && handlers->contains(t))
            return StreamValue::ident(t);
        return std::nullopt;
    case PropertyKind::Reference:
        // A reference can only be cleared by text; naming a component leaves the value unchanged.
        if (t.isEmpty() || t.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
            return StreamValue::ident({});
        return std::nullopt;
    default: return std::nullopt;
    }
}

QString toText(const StreamValue& v)
{
    // Strings are returned as they are, lists are joined with CR LF, and every other value is
    // given in stream notation.
    if (v.is(StreamValue::String))
        return v.toString();
    if (v.is(StreamValue::List))
        return joinLines(v.toStringList());
    return formatStreamValue(v);
}

std::optional<qsizetype> findItem(const StreamCollection& items, const QString& key)
{
    // A FieldName match is tried first, so an item named "2" is found by name before index 2 is
    // tried. A numeric key out of range finds nothing.
    for (size_t i = 0; i < items.size(); ++i)
        for (const StreamProperty& p : items[i].properties)
            if (p.name.compare(QLatin1String("FieldName"), Qt::CaseInsensitive) == 0 && p.value.is(StreamValue::String)
                && p.value.toString().compare(key, Qt::CaseInsensitive) == 0)
                return qsizetype(i);
    bool ok = false;
    const int index = key.toInt(&ok);
    if (ok && index >= 0 && size_t(index) < items.size())
        return index;
    return std::nullopt;
}

struct Walk {
    QObject* root;
    // Refers to a string the caller owns, which must outlive the walk. read receives the text when
    // set is false.
    const QString& value;
    bool set;
    const HandlerTable* handlers;
    std::optional<QString> read;
};

// Applies to or reads from one collection item; `rest` is the path inside the item.
bool walkItem(Walk& w, QObject* obj, const PropertyInfo& collection, qsizetype index, QStringView rest)
{
    // Works on a copy of the whole collection: reads it, changes one property of one item, and
    // writes the whole collection back. The caller has already checked that index is in range.
    StreamValue all = readProperty(obj, collection);
    StreamItem& item = all.collection()[size_t(index)];
    const ClassInfo* itemClass = collection.itemClass;
    const PropertyInfo* p = nullptr;
    qsizetype consumed = 0;
    bool asList = false;
    if (itemClass)
        p = matchProperty(*itemClass, rest, &consumed, &asList);
    // Without an item class, the rest of the path is taken as the property name as is, and a set
    // value is stored as a plain string.
    const QString name = p ? p->name : rest.toString();
    // A prefix match that leaves more path, such as "Font.Size" inside an item, is refused.
    if (p && consumed != rest.size())
        return false;
    auto it = std::find_if(item.properties.begin(), item.properties.end(), [&](const StreamProperty& q) {
        return q.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    // A read falls back to the declared default when the item does not store the property; it
    // fails only when neither exists.
    if (!w.set) {
        if (it != item.properties.end())
            w.read = toText(it->value);
        else if (p && p->defaultValue)
            w.read = toText(*p->defaultValue);
        else
            return false;
        return true;
    }
    std::optional<StreamValue> v = p ? fromText(*p, w.value, w.handlers) : std::optional<StreamValue>(StreamValue(w.value));
    // A value that does not convert still counts as handled: the path resolved, and the item is
    // left unchanged.
    if (!v)
        return true;
    if (it != item.properties.end())
        it->value = *v;
    else
        item.properties.push_back({name, *v, 0});
    writeProperty(obj, collection, all);
    return true;
}

// Returns the object that owns the final property, or null when the path does not resolve. Each
// round first matches a property of the current object's class; only an unmatched segment is taken
// as an owned component. So a property and a component of the same name resolve to the property.
QObject* walk(Walk& w, QObject* obj, QStringView path)
{
    while (!path.isEmpty()) {
        ComponentState* state = componentState(obj);
        if (!state || !state->cls)
            return nullptr;
        qsizetype consumed = 0;
        bool asList = false;
        const PropertyInfo* p = matchProperty(*state->cls, path, &consumed, &asList);
        if (!p) {
            // A component the object owns.
            const qsizetype end = [&] {
                qsizetype e = 0;
                while (e < path.size() && path[e] != QLatin1Char('.') && path[e] != QLatin1Char('['))
                    ++e;
                return e;
            }();
            const QString name = path.left(end).trimmed().toString();
            QObject* child = nullptr;
            for (QObject* c : ownedComponents(obj))
                if (c->objectName().compare(name, Qt::CaseInsensitive) == 0) {
                    child = c;
                    break;
                }
            // A component name must be followed by more path; "Button1" alone does not resolve.
            if (!child || end >= path.size())
                return nullptr;
            obj = child;
            path = path.mid(end + 1);
            continue;
        }
        QStringView rest = path.mid(consumed);
        if (rest.startsWith(QLatin1Char('.')))
            rest = rest.mid(1);
        // For TsEdit descendants, the blocker keeps the object from emitting any signal while its
        // property is touched. Every branch below returns, so the blocker lives until walk ends.
        const bool blockSignals = state->cls->inherits(QStringLiteral("TsEdit"));
        const QSignalBlocker blocker(blockSignals ? obj : nullptr);

        if (p->kind == PropertyKind::Collection) {
            // Collection access needs "[key]" directly after the name and a path inside the item,
            // e.g. "Columns[0].Title".
            if (!path.mid(consumed).startsWith(QLatin1Char('[')))
                return nullptr;
            const qsizetype close = rest.indexOf(QLatin1Char(']'));
            if (close < 0)
                return nullptr;
            const QString key = rest.mid(1, close - 1).trimmed().toString();
            QStringView inner = rest.mid(close + 1);
            if (inner.startsWith(QLatin1Char('.')))
                inner = inner.mid(1);
            const StreamValue all = readProperty(obj, *p);
            const auto index = findItem(all.collection(), key);
            if (!index || inner.isEmpty())
                return nullptr;
            return walkItem(w, obj, *p, *index, inner) ? obj : nullptr;
        }
        // A string list matched by its short name takes only Text, CommaText or nothing more. With
        // nothing more the path resolves but neither reads nor writes.
        if (asList) {
            const QString tail = rest.toString();
            const QStringList lines = readProperty(obj, *p).toStringList();
            if (tail.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0) {
                if (!w.set)
                    w.read = joinLines(lines);
                else
                    writeProperty(obj, *p, StreamValue::stringList(splitLines(w.value)));
                return obj;
            }
            if (tail.compare(QLatin1String("CommaText"), Qt::CaseInsensitive) == 0) {
                if (!w.set)
                    w.read = commaText(lines);
                else
                    writeProperty(obj, *p, StreamValue::stringList(splitCommaText(w.value)));
                return obj;
            }
            return tail.isEmpty() ? obj : nullptr;
        }
        // Any other property must end the path. "Font.Color" fails here when only "Font" is
        // registered.
        if (!rest.isEmpty())
            return nullptr;
        if (!w.set) {
            StreamValue v = readProperty(obj, *p);
            w.read = toText(p->toStream(v));
            return obj;
        }
        // A text that fits is written. For an event, the named handler is also bound at once. For
        // a reference, the entry under the property's upper-cased name is removed from the
        // component's references.
        if (auto v = fromText(*p, w.value, w.handlers)) {
            writeProperty(obj, *p, *v);
            if (p->kind == PropertyKind::Event && w.handlers && !v->identName().isEmpty())
                if (const std::any* h = w.handlers->find(v->identName()); h && p->bindEvent)
                    p->bindEvent(obj, *h);
            if (p->kind == PropertyKind::Reference)
                state->references.remove(p->name.toUpper());
        }
        // A text that does not fit still returns obj: the path resolved and the value is left.
        return obj;
    }
    // Reached only when the path is empty, which resolves to nothing.
    return nullptr;
}

QString unescapeLanguageText(const QString& value)
{
    // Reverses escapeLanguageText: \n becomes CR LF, \t a tab, and \x the separator. Any other
    // backslash, or one at the very end, is kept as it is.
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar c = value[i + 1];
            if (c == QLatin1Char('n')) {
                out += QLatin1String("\r\n");
                ++i;
                continue;
            }
            if (c == QLatin1Char('t')) {
                out += QLatin1Char('\t');
                ++i;
                continue;
            }
            if (c == QLatin1Char('x')) {
                out += QChar(0xA6);
                ++i;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

} // namespace

std::optional<QString> propertyPathText(QObject* root, const QString& path)
{
    const QString empty;
    // Reads with an empty value and no handlers. Gives nothing when the path does not resolve or
    // resolves without a read, as a bare string list name does.
    Walk w{root, empty, false, nullptr, std::nullopt};
    if (!walk(w, root, QStringView(path).trimmed()))
        return std::nullopt;
    return w.read;
}

QObject* setPropertyPath(QObject* root, const QString& path, const QString& value, bool set,
                         const HandlerTable* handlers)
{
    // The value is unescaped first, so text from a language file can be passed straight in. With
    // set false, walk reads instead of writing, and only the resolved object is returned.
    const QString text = unescapeLanguageText(value);
    Walk w{root, text, set, handlers, std::nullopt};
    return walk(w, root, QStringView(path).trimmed());
}

QStringList setTextElements(const QString& text)
{
    // The brackets are optional, and blank elements are dropped: " [a, ,b] " gives "a" and "b".
    QString inner = text.trimmed();
    if (inner.startsWith(QLatin1Char('[')))
        inner.remove(0, 1);
    if (inner.endsWith(QLatin1Char(']')))
        inner.chop(1);
    QStringList elements;
    for (const QString& e : inner.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!e.trimmed().isEmpty())
            elements << e.trimmed();
    return elements;
}

// Lists string properties by name and string lists as "<name>.Text", with ".Strings" dropped. It
// also lists each string field of each collection item except FieldName, as
// "<name>[<key>].<field>", where key is the item's non-empty FieldName or else its index. Item
// entries carry the collection's PropertyInfo. Values are read regardless of stored, so the caller
// does the filtering.
std::vector<PropertyPathEntry> textProperties(const QObject* component, const QString& prefix)
{
    std::vector<PropertyPathEntry> out;
    const ComponentState* state = componentState(component);
    if (!state || !state->cls)
        return out;
    const QString base = prefix.isEmpty() ? QString() : prefix + QLatin1Char('.');
    for (const PropertyInfo& p : state->cls->all) {
        if (p.kind == PropertyKind::String) {
            out.push_back({base + p.name, &p, readProperty(component, p).toString()});
        } else if (p.kind == PropertyKind::StringList) {
            const QString name = p.name.endsWith(kStrings, Qt::CaseInsensitive) ? p.name.chopped(kStrings.size()) : p.name;
            out.push_back({base + name + QStringLiteral(".Text"), &p, joinLines(readProperty(component, p).toStringList())});
        } else if (p.kind == PropertyKind::Collection) {
            const StreamValue all = readProperty(component, p);
            const StreamCollection& items = all.collection();
            for (size_t i = 0; i < items.size(); ++i) {
                QString key = QString::number(i);
                for (const StreamProperty& q : items[i].properties)
                    if (q.name.compare(QLatin1String("FieldName"), Qt::CaseInsensitive) == 0 && q.value.is(StreamValue::String)
                        && !q.value.toString().isEmpty())
                        key = q.value.toString();
                const QString itemBase = base + p.name + QLatin1Char('[') + key + QStringLiteral("].");
                for (const StreamProperty& q : items[i].properties)
                    if (q.value.is(StreamValue::String) && q.name.compare(QLatin1String("FieldName"), Qt::CaseInsensitive) != 0)
                        out.push_back({itemBase + q.name, &p, q.value.toString()});
            }
        }
    }
    return out;
}

} // namespace vamo::forms
