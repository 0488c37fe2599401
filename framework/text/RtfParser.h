#pragma once
// The RTF reading engine behind readRtf and rtfToPlainText: it walks the bytes once and hands runs of text with
// their character state, and paragraph ends with their alignment, to a sink. It knows nothing of QTextDocument.
#include "framework/text/Rtf.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <optional>

namespace vamo::text::detail {

enum class RtfAlign { Left, Center, Right, Justify };

struct RtfCharState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 24; // RTF's default size is 12 points
    int font = -1;       // -1: the default font (\deffN)
    int colour = 0;      // index into the colour table; 0 is the automatic colour
    bool operator==(const RtfCharState&) const = default;
};

struct RtfTables {
    int defaultFont = 0;
    QHash<int, QString> fonts;
    QList<std::optional<QColor>> colours; // nullopt: the automatic colour

    // The family of a character state's font (the default font for a number the table lacks), or empty.
    QString fontName(const RtfCharState& state) const;
    std::optional<QColor> colour(const RtfCharState& state) const;
};

class RtfSink {
public:
    virtual ~RtfSink() = default;
    virtual void text(QStringView run, const RtfCharState& state) = 0;
    // Ends the current paragraph; `state` is the character state at its paragraph mark.
    virtual void paragraphEnd(RtfAlign align, const RtfCharState& state) = 0;
};

// Reads `rtf` (which must start with "{\rtf"), filling `tables` and feeding `sink`. A trailing paragraph without
// "\par" is ended too, so every piece of text reaches the sink inside a paragraph.
RtfError parseRtf(QByteArrayView rtf, RtfSink& sink, RtfTables& tables);

} // namespace vamo::text::detail
