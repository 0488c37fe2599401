#pragma once
// The parsed form of a component-stream text: a tree of objects with their properties and children, exactly
// as the text holds it (no class knowledge). The reader builds it, the writer prints it, and the form builder
// turns it into live components and back.
#include "framework/core/Errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vamo::forms {

struct StreamValue;
struct StreamProperty;

// One `item … end` block of a collection.
struct StreamItem {
    std::optional<int> order; // `item [n]`, rarely written
    std::vector<StreamProperty> properties;
    bool operator==(const StreamItem&) const;
};

struct StreamIdent {
    QString name; // identifier, possibly dotted (component of another module)
    bool operator==(const StreamIdent&) const = default;
};

struct StreamFloat {
    double value = 0;
    char suffix = 0; // 0 (extended), 's' single, 'c' currency, 'd' date
    bool operator==(const StreamFloat&) const = default;
};

struct StreamSet {
    QStringList elements;
    bool operator==(const StreamSet&) const = default;
};

struct StreamBinary {
    QByteArray bytes;
    bool operator==(const StreamBinary&) const = default;
};

using StreamList = std::vector<StreamValue>;
using StreamCollection = std::vector<StreamItem>;

// A property value. Lists hold values of any kind (in masks mostly strings).
struct StreamValue {
    using Data = std::variant<qint64, StreamFloat, StreamIdent, QString, StreamSet, StreamList, StreamCollection,
                              StreamBinary>;
    enum Kind { Integer, Float, Ident, String, Set, List, Collection, Binary };

    Data data;

    StreamValue() : data(qint64(0)) {}
    StreamValue(qint64 v) : data(v) {}
    StreamValue(int v) : data(qint64(v)) {}
    StreamValue(StreamFloat v) : data(v) {}
    StreamValue(StreamIdent v) : data(std::move(v)) {}
    StreamValue(QString v) : data(std::move(v)) {}
    StreamValue(const char* v) : data(QString::fromUtf8(v)) {}
    StreamValue(StreamSet v) : data(std::move(v)) {}
    StreamValue(StreamList v) : data(std::move(v)) {}
    StreamValue(StreamCollection v) : data(std::move(v)) {}
    StreamValue(StreamBinary v) : data(std::move(v)) {}

    static StreamValue ident(const QString& name) { return StreamValue(StreamIdent{name}); }
    static StreamValue boolean(bool b) { return ident(b ? QStringLiteral("True") : QStringLiteral("False")); }
    static StreamValue set(const QStringList& elements) { return StreamValue(StreamSet{elements}); }
    static StreamValue stringList(const QStringList& lines);

    Kind kind() const { return Kind(data.index()); }
    bool is(Kind k) const { return kind() == k; }

    qint64 toInt() const { return std::get<qint64>(data); }
    double toFloat() const { return std::get<StreamFloat>(data).value; }
    const QString& identName() const { return std::get<StreamIdent>(data).name; }
    const QString& toString() const { return std::get<QString>(data); }
    const QStringList& setElements() const { return std::get<StreamSet>(data).elements; }
    const StreamList& list() const { return std::get<StreamList>(data); }
    const StreamCollection& collection() const { return std::get<StreamCollection>(data); }
    StreamCollection& collection() { return std::get<StreamCollection>(data); }
    const QByteArray& bytes() const { return std::get<StreamBinary>(data).bytes; }

    // True/False identifiers as a boolean (nothing for any other value).
    std::optional<bool> toBool() const;
    // A list of strings as lines (non-string elements are skipped).
    QStringList toStringList() const;

    bool operator==(const StreamValue&) const;
    // A short human-readable form for messages.
    QString describe() const;
};

struct StreamProperty {
    QString name;
    StreamValue value;
    int line = 0; // where it was read (0 when built in memory); not part of equality
    bool operator==(const StreamProperty& o) const
    {
        return name.compare(o.name, Qt::CaseInsensitive) == 0 && value == o.value;
    }
};

struct StreamObject {
    enum Kind { Object, Inherited, Inline };
    Kind kind = Object;
    QString name; // may be empty (`object TClass` is not allowed; `object : TClass` is)
    QString className;
    std::optional<int> order; // `object Name: TClass [n]`
    std::vector<StreamProperty> properties;
    std::vector<StreamObject> children;
    int line = 0;

    const StreamProperty* find(const QString& propertyName) const; // case-insensitive
    bool operator==(const StreamObject& o) const;
};

inline bool StreamItem::operator==(const StreamItem& o) const
{
    return order == o.order && properties == o.properties;
}

// A stream text that cannot be read or written. Line is 1-based, 0 when not tied to a line.
class EStreamError : public EVamo {
public:
    EStreamError(const QString& message, int line);
    int line() const { return line_; }
    const QString& message() const { return message_; }

private:
    QString message_;
    int line_;
};

} // namespace vamo::forms
