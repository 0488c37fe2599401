/*
 * Turns parser output into a QTextDocument or into plain text through two sinks. DocumentSink
 * inserts each run at a cursor, with a format built from the tables the parser is filling, and
 * opens the next block only when more content follows a paragraph mark. PlainSink does the same
 * with '\n'. readRtf clears the document and parses inside one edit block with undo switched off,
 * then restores undo and clears the modified flag.
 */
#include "framework/text/Rtf.h"
#include "framework/text/RtfParser.h"

#include "framework/core/Codec.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace vamo::text {

using detail::RtfAlign;
using detail::RtfCharState;
using detail::RtfTables;

namespace {

Qt::Alignment toQt(RtfAlign align)
{
    switch (align) {
    case RtfAlign::Center:
        return Qt::AlignHCenter;
    case RtfAlign::Right:
        return Qt::AlignRight;
    case RtfAlign::Justify:
        return Qt::AlignJustify;
    case RtfAlign::Left:
        break;
    }
    return Qt::AlignLeft;
}

class DocumentSink : public detail::RtfSink {
public:
    DocumentSink(QTextDocument& doc, const RtfTables& tables) : cursor_(&doc), tables_(tables) {}

    void text(QStringView run, const RtfCharState& state) override
    {
        openBlock();
        cursor_.insertText(run.toString(), charFormat(state));
    }

    // The alignment and the paragraph mark's character format go to the current block, so an empty
    // paragraph still carries its font and size.
    void paragraphEnd(RtfAlign align, const RtfCharState& state) override
    {
        openBlock();
        QTextBlockFormat block = cursor_.blockFormat();
        block.setAlignment(toQt(align));
        cursor_.setBlockFormat(block);
        cursor_.setBlockCharFormat(charFormat(state));
        blockPending_ = true;
    }

    QTextCursor& cursor() { return cursor_; }

private:
    // A paragraph mark opens the next block only when something follows it, so "text\par" is one paragraph.
    void openBlock()
    {
        if (blockPending_)
            cursor_.insertBlock();
        blockPending_ = false;
    }

    // Every property is set explicitly, weight included, so no run inherits from the one before;
    // e.g. 21 half points give 10.5 pt. An automatic colour leaves the foreground unset.
    QTextCharFormat charFormat(const RtfCharState& state) const
    {
        QTextCharFormat f;
        const QString family = tables_.fontName(state);
        if (!family.isEmpty())
            f.setFontFamilies({family});
        f.setFontPointSize(state.halfPoints / 2.0);
        f.setFontWeight(state.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(state.italic);
        f.setFontUnderline(state.underline);
        if (const auto colour = tables_.colour(state))
            f.setForeground(*colour);
        return f;
    }

    QTextCursor cursor_;
    const RtfTables& tables_;
    bool blockPending_ = false;
};

// E.g. "a\par b\par" becomes "a\nb": line breaks inside runs also become '\n', and the text gets
// no trailing newline.
class PlainSink : public detail::RtfSink {
public:
    void text(QStringView run, const RtfCharState&) override
    {
        openLine();
        const qsizetype from = text_.size();
        text_ += run;
        for (qsizetype i = from; i < text_.size(); ++i)
            if (text_[i] == QChar::LineSeparator)
                text_[i] = u'\n';
    }

    void paragraphEnd(RtfAlign, const RtfCharState&) override
    {
        openLine();
        linePending_ = true;
    }

    QString take() { return std::move(text_); }

private:
    void openLine()
    {
        if (linePending_)
            text_ += u'\n';
        linePending_ = false;
    }

    QString text_;
    bool linePending_ = false;
};

} // namespace

QString RtfReadResult::message() const
{
    switch (error) {
    case RtfError::None:
        return {};
    case RtfError::NotRtf:
        return QStringLiteral("Der Text ist kein RTF-Text.");
    case RtfError::Unterminated:
        return QStringLiteral("Der RTF-Text ist unvollständig.");
    case RtfError::TooDeep:
        return QStringLiteral("Der RTF-Text ist zu tief geschachtelt (mehr als %1 Ebenen).").arg(kMaxRtfDepth);
    }
    return {};
}

bool isRtf(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView("{\\rtf"));
}

RtfReadResult readRtf(QByteArrayView rtf, QTextDocument& doc)
{
    // Undo is switched off before clear(), so neither the clearing nor the load is recorded; the
    // previous setting comes back afterwards.
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false); // the load is no step the operator could undo
    doc.clear();
    RtfTables tables;
    DocumentSink sink(doc, tables);
    sink.cursor().beginEditBlock();
    const RtfError error = detail::parseRtf(rtf, sink, tables);
    sink.cursor().endEditBlock();
    doc.setUndoRedoEnabled(undo);
    doc.setModified(false);
    return {error};
}

QString rtfToPlainText(QByteArrayView bytes)
{
    if (!isRtf(bytes)) {
        QString text = vamo::codec::fromWin1252(bytes);
        // "\r\n" is replaced before a lone '\r', so a Windows line end gives one '\n', not two.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(u'\r', u'\n');
        return text;
    }
    RtfTables tables;
    PlainSink sink;
    detail::parseRtf(bytes, sink, tables);
    return sink.take();
}

} // namespace vamo::text
