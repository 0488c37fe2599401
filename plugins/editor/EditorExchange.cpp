/*
 * Splits an editor call into the Name=Value lines before the "RTFBEGINN=" marker and the content
 * after it, and builds a reply in the same shape, so parseEditorRequest can also read replies.
 */
#include "plugins/editor/EditorExchange.h"

namespace vamo::editor {

EditorRequest parseEditorRequest(QByteArrayView bytes)
{
    static const QByteArray marker("RTFBEGINN=");
    EditorRequest r;
    const QByteArray all = bytes.toByteArray();
    // at is 0 when the text starts with the marker, the index of the LF before the marker when the
    // marker follows a line, and -1 when there is no marker.
    const qsizetype at = all.startsWith(marker) ? 0 : all.indexOf("\n" + marker);
    // With no marker the whole text is lines; otherwise head includes the LF. In
    // "RTFLength=3\r\n\r\nRTFBEGINN=abcdef", at is 14, head is 15 and the content starts at 25.
    const qsizetype head = at <= 0 ? (at == 0 ? 0 : all.size()) : at + 1;
    r.params = vamo::plugin::Params::fromBytes(all.left(head));
    r.richText = r.params.value(QStringLiteral("Modus")).trimmed().compare(QLatin1String("RTF"), Qt::CaseInsensitive) == 0;
    if (at < 0)
        return r;
    const qsizetype start = head + marker.size();
    bool ok = false;
    const qsizetype length = r.params.value(QStringLiteral("RTFLength")).trimmed().toLongLong(&ok);
    const qsizetype available = all.size() - start;
    // A missing, non-numeric or negative RTFLength, or one beyond the bytes there, takes all the
    // bytes that follow.
    r.content = all.mid(start, ok && length >= 0 && length < available ? length : available);
    return r;
}

QByteArray editorReply(const QByteArray& content)
{
    vamo::plugin::Reply reply;
    reply.add(QStringLiteral("ModalResult"), QStringLiteral("True"));
    reply.add(QStringLiteral("RTFLength"), QString::number(content.size()));
    // The reply's last line already ends in CR LF, so the extra CR LF gives the empty line before
    // the marker.
    return reply.bytes() + "\r\nRTFBEGINN=" + content;
}

} // namespace vamo::editor
