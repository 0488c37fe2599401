#pragma once
// The value of a memo field as the program holds it: the bytes as stored (rich text or plain windows-1252 text)
// and a document to show and edit. A value that nobody edited is written back byte for byte, so reading and
// saving a record never rewrites rich text that another program produced.
#include "framework/text/Rtf.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QTextDocument;

namespace vamo::text {

class RichText {
public:
    RichText();                                // an empty plain text
    explicit RichText(QByteArray stored);      // rich text when isRtf(stored), else plain text
    RichText(const RichText& other);           // the copy gets a document of its own
    RichText& operator=(const RichText& other);
    RichText(RichText&&) noexcept;             // a moved-from value may only be assigned to or destroyed
    RichText& operator=(RichText&&) noexcept;
    ~RichText();

    const QByteArray& original() const { return original_; }
    bool isRtf() const { return rtf_; }
    // How reading the stored rich text went; the document holds what could be read.
    RtfReadResult readResult() const { return result_; }

    // The document for a text edit; it stays owned by this value. Editing it sets its modified flag.
    QTextDocument* document() { return doc_.get(); }
    const QTextDocument* document() const { return doc_.get(); }
    bool isModified() const;

    // The value to store in the kind it came in: the original bytes while unmodified; else RTF for rich text
    // and windows-1252 lines separated by CR LF for plain text.
    QByteArray toBytes() const;
    // The value as rich text (what a rich-text memo stores): the original bytes while unmodified rich text,
    // else the document written as RTF.
    QByteArray toRtf() const;
    // The text without formatting, paragraphs and line breaks as "\n".
    QString plainText() const;

private:
    QByteArray original_;
    bool rtf_ = false;
    RtfReadResult result_;
    std::unique_ptr<QTextDocument> doc_;
};

// The text of a document without formatting, paragraphs and line breaks as "\n" (unlike
// QTextDocument::toPlainText, non-breaking spaces are kept).
QString documentText(const QTextDocument& doc);

} // namespace vamo::text
