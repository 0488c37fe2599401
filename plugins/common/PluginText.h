#pragma once
// The texts a plug-in exchanges with the program: Name=Value lines in windows-1252 (CR LF or LF separated) in,
// the same out. Names are compared without regard to case.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace vamo::plugin {

// A failure that ends a plug-in's work; the text is meant for the operator (and the reply).
class PluginError : public std::runtime_error {
public:
    explicit PluginError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// The parameter lines of a call.
class Params {
public:
    Params() = default;
    explicit Params(QStringList lines) : lines_(std::move(lines)) {}
    static Params fromBytes(QByteArrayView bytes);

    // The value of the first line of that name; empty when there is none.
    QString value(const QString& name) const;
    bool has(const QString& name) const;
    // Every line whose name starts with the prefix (compared without regard to case), as (name, value).
    QList<std::pair<QString, QString>> withPrefix(const QString& prefix) const;
    const QStringList& lines() const { return lines_; }

private:
    QStringList lines_;
};

// A value the program masked to keep it on one line: the bytes 0xFF 0xFF stand for CR LF, 0xFE for "'" and 0xFB
// for '"'.
QString unmaskSpecial(const QString& text);

// A value that must stay on its line: line breaks become blanks.
QString oneLine(QString text);

// True when the existing file lies inside one of the folders (links resolved, so no "..", no link leads out).
bool fileInside(const QString& path, const QStringList& folders);

// Reply lines, each ended by CR LF, in windows-1252.
class Reply {
public:
    Reply& add(const QString& name, const QString& value);
    Reply& addLine(const QString& line);
    QByteArray bytes() const;

private:
    QStringList lines_;
};

// Keeps the reply of the last call (the calling convention wants it valid until the next call) and hands out its
// zero-terminated buffer; null for an empty reply.
class ReplyBuffer {
public:
    const char* keep(QByteArray bytes);
    const char* none();
    std::size_t size() const { return std::size_t(buffer_.size()) + 1; }

private:
    QByteArray buffer_;
};

} // namespace vamo::plugin

// The optional export showform_size of a plug-in whose replies are kept in the ReplyBuffer `buffer`.
#define VAMO_PLUGIN_REPLY_SIZE(buffer) \
    extern "C" __attribute__((visibility("default"))) std::size_t showform_size() { return (buffer).size(); }
