#pragma once
// Rich text of memo fields: the RTF that the Windows rich edit control writes, read into and written from a
// QTextDocument. The subset is what a text editor produces: font and colour tables, bold, italic, underline,
// font size, text colour, paragraphs with alignment, tabs and line breaks. Everything else a writer may put in
// (pictures, style sheets, document information, unknown destinations) is skipped on reading.
// Text is windows-1252 (`\'hh`); characters outside it travel as `\uN` with the `\ucN` replacement count.
#include <QByteArray>
#include <QByteArrayView>
#include <QFont>
#include <QString>
#include <QStringView>

class QTextDocument;

namespace vamo::text {

// Groups may nest this deep (the root group counts as one); deeper input is refused, keeping what came before.
inline constexpr int kMaxRtfDepth = 100;

enum class RtfError {
    None,
    NotRtf,       // the bytes do not start with "{\rtf"
    Unterminated, // the input ended before the root group was closed
    TooDeep,      // groups nested deeper than kMaxRtfDepth
};

struct RtfReadResult {
    RtfError error = RtfError::None;
    bool ok() const { return error == RtfError::None; }
    // A sentence for the operator or the log; empty when ok.
    QString message() const;
};

// True when the bytes are rich text: they begin with "{\rtf". Anything else is plain windows-1252 text.
bool isRtf(QByteArrayView bytes);

// Replaces the content of `doc` by the rich text. On an error the document holds what was read up to it (nothing
// for NotRtf). The document comes back unmodified with empty undo history.
RtfReadResult readRtf(QByteArrayView rtf, QTextDocument& doc);

// RTF of the whole document, in the subset above. Every paragraph ends with "\par", as the rich edit writes it.
QByteArray writeRtf(const QTextDocument& doc);

// The text of a memo value without formatting: rich text is read (errors ignored, what was read is returned),
// plain text is decoded from windows-1252. Paragraphs and line breaks become "\n" in both cases.
QString rtfToPlainText(QByteArrayView bytes);

// RTF holding the text in one font: "\n", "\r\n" and "\r" separate paragraphs.
QByteArray plainTextToRtf(QStringView text, const QFont& font = QFont());

} // namespace vamo::text
