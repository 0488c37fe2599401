/*
 * Holds a memo value as its stored bytes plus a QTextDocument. The constructor reads rich text
 * with readRtf or loads the decoded plain text, and leaves the document unmodified. The document's
 * modified flag then decides whether toBytes and toRtf hand back the stored bytes or write the
 * document anew.
 */
#include "framework/text/RichText.h"

#include "framework/core/Codec.h"

#include <QTextBlock>
#include <QTextDocument>

namespace vamo::text {

RichText::RichText() : doc_(std::make_unique<QTextDocument>()) {}

RichText::RichText(QByteArray stored) : original_(std::move(stored)), rtf_(vamo::text::isRtf(original_)),
                                        doc_(std::make_unique<QTextDocument>())
{
    if (rtf_) {
        result_ = readRtf(original_, *doc_);
    } else {
        // Loading with undo off and clearing the flag afterwards keeps the load from counting as
        // an edit or an undo step.
        doc_->setUndoRedoEnabled(false);
        doc_->setPlainText(rtfToPlainText(original_));
        doc_->setUndoRedoEnabled(true);
        doc_->setModified(false);
    }
}

RichText::RichText(const RichText& other)
    : original_(other.original_), rtf_(other.rtf_), result_(other.result_), doc_(other.doc_->clone())
{
    // The flag is set from the source explicitly, so a copy of an edited value still writes its
    // edits.
    doc_->setModified(other.isModified());
}

RichText& RichText::operator=(const RichText& other)
{
    // Copies into a temporary, then moves it in.
    if (this != &other)
        *this = RichText(other);
    return *this;
}

RichText::RichText(RichText&&) noexcept = default;
RichText& RichText::operator=(RichText&&) noexcept = default;
RichText::~RichText() = default;

bool RichText::isModified() const
{
    return doc_->isModified();
}

QByteArray RichText::toBytes() const
{
    if (!isModified())
        return original_;
    if (rtf_)
        return writeRtf(*doc_);
    QString text = documentText(*doc_);
    // Plain text is stored with CR LF line ends in windows-1252.
    text.replace(u'\n', QLatin1String("\r\n"));
    return vamo::codec::toWin1252(text);
}

QByteArray RichText::toRtf() const
{
    if (rtf_ && !isModified())
        return original_;
    return writeRtf(*doc_);
}

QString RichText::plainText() const
{
    return documentText(*doc_);
}

QString documentText(const QTextDocument& doc)
{
    QString text;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block != doc.begin())
            text += u'\n';
        text += block.text();
    }
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

} // namespace vamo::text
