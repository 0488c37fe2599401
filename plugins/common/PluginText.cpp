/*
 * Turns the program's call text into parameter lines and builds the reply text. Params decodes
 * windows-1252 bytes into lines and finds names by the text before the first '='. unmaskSpecial
 * and oneLine adjust single values. Reply gathers lines and encodes them as windows-1252 with CR
 * LF. ReplyBuffer owns the last reply's bytes, so the pointer it returns stays valid until the
 * next keep or none.
 */
#include "plugins/common/PluginText.h"

#include "framework/core/Codec.h"

#include <QFileInfo>

namespace vamo::plugin {

namespace {
bool nameIs(const QString& line, qsizetype eq, const QString& name)
{
    // A line matches only when the text before its first '=' is exactly the name. For "Length=5"
    // eq is 6, so the name "Len" (size 3) fails although it is a prefix. A line without '=' gives
    // eq -1 and never matches.
    return eq == name.size() && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0;
}
} // namespace

Params Params::fromBytes(QByteArrayView bytes)
{
    QString text = vamo::codec::fromWin1252(bytes);
    // CR LF becomes LF first, so no line keeps a trailing CR. SkipEmptyParts then drops blank
    // lines, such as the empty line before an editor's content.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return Params(text.split(u'\n', Qt::SkipEmptyParts));
}

QString Params::value(const QString& name) const
{
    for (const QString& line : lines_) {
        const qsizetype eq = line.indexOf(u'=');
        if (nameIs(line, eq, name))
            return line.mid(eq + 1);
    }
    return {};
}

bool Params::has(const QString& name) const
{
    for (const QString& line : lines_)
        if (nameIs(line, line.indexOf(u'='), name))
            return true;
    return false;
}

QList<std::pair<QString, QString>> Params::withPrefix(const QString& prefix) const
{
    QList<std::pair<QString, QString>> out;
    for (const QString& line : lines_) {
        const qsizetype eq = line.indexOf(u'=');
        // Lines without '=', or with nothing before it, are left out.
        if (eq > 0 && line.startsWith(prefix, Qt::CaseInsensitive))
            out.append({line.left(eq), line.mid(eq + 1)});
    }
    return out;
}

QString unmaskSpecial(const QString& text)
{
    QString s = text;
    // The pair is replaced before anything else, so a single 0xFF stays as it is.
    s.replace(QString(2, vamo::codec::win1252Char(0xFF)), QStringLiteral("\r\n"));
    s.replace(vamo::codec::win1252Char(0xFE), u'\'');
    s.replace(vamo::codec::win1252Char(0xFB), u'"');
    return s;
}

QString oneLine(QString text)
{
    // CR LF becomes two blanks, one for each character.
    return text.replace(u'\r', u' ').replace(u'\n', u' ');
}

bool fileInside(const QString& path, const QStringList& folders)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    // A path that does not exist has no canonical path, so it never counts as inside.
    if (file.isEmpty())
        return false;
    for (const QString& folder : folders) {
        const QString root = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
        // The added '/' keeps "/data/ab/x" from counting as inside "/data/a". Empty or missing
        // folders are skipped.
        if (!root.isEmpty() && file.startsWith(root.endsWith(u'/') ? root : root + u'/'))
            return true;
    }
    return false;
}

Reply& Reply::add(const QString& name, const QString& value)
{
    // Only the value is made one line; the name is appended as given.
    lines_.append(name + u'=' + oneLine(value));
    return *this;
}

Reply& Reply::addLine(const QString& line)
{
    lines_.append(oneLine(line));
    return *this;
}

QByteArray Reply::bytes() const
{
    QByteArray out;
    for (const QString& l : lines_)
        out += vamo::codec::toWin1252(l) + "\r\n";
    return out;
}

const char* ReplyBuffer::keep(QByteArray bytes)
{
    // The buffer holds the bytes until the next keep or none. QByteArray's data is
    // zero-terminated, so the caller may read it as a C string.
    buffer_ = std::move(bytes);
    return buffer_.constData();
}

const char* ReplyBuffer::none()
{
    // After none, size() reports 1, because the buffer is empty.
    buffer_.clear();
    return nullptr;
}

} // namespace vamo::plugin
