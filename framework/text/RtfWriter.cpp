/*
 * Writes a QTextDocument as RTF in two passes. collectTables resolves the format of every fragment
 * and lists the fonts, the default font first to match \deff0, and the colours in order of first
 * use; header() writes those tables. Then each block gets \pard with its alignment word when the
 * alignment changes, then, for each fragment, the control words that differ from the previous run,
 * the escaped text, and \par. delimit_ records whether a control word was written last, so that
 * plain() can add the space a reader needs.
 */
#include "framework/text/Rtf.h"

#include "framework/core/Codec.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <optional>

namespace vamo::text {
namespace {

// The character format of a run as far as the subset carries it, with the document's default font filled in.
struct RunFormat {
    QString family;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // The alpha is masked off, so colours differing only in alpha share one table entry.
    std::optional<QRgb> colour; // nullopt: the automatic colour
    bool operator==(const RunFormat&) const = default;
};

// E.g. 10.5 pt gives 21 and 16 px gives 24; a font with neither size set counts as 12 pt.
int halfPointsOf(const QFont& font)
{
    if (font.pointSizeF() > 0)
        return qRound(font.pointSizeF() * 2);
    if (font.pixelSize() > 0)
        return qRound(font.pixelSize() * 1.5); // 96 pixels to the inch
    return 24;
}

// Each property falls back to the document's default font when the format does not set it. The
// family comes from the family list, else from the single-family property; the size from points,
// else pixels. A weight of DemiBold or more counts as bold.
RunFormat resolve(const QTextCharFormat& f, const QFont& def)
{
    RunFormat r;
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        r.family = families.first();
    else if (f.hasProperty(QTextFormat::OldFontFamily) && !f.stringProperty(QTextFormat::OldFontFamily).isEmpty())
        r.family = f.stringProperty(QTextFormat::OldFontFamily);
    else
        r.family = def.family();
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
        r.halfPoints = qRound(f.fontPointSize() * 2);
    else if (f.hasProperty(QTextFormat::FontPixelSize) && f.intProperty(QTextFormat::FontPixelSize) > 0)
        r.halfPoints = qRound(f.intProperty(QTextFormat::FontPixelSize) * 1.5); // pasted HTML sizes in pixels
    else
        r.halfPoints = halfPointsOf(def);
    r.bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::DemiBold : def.bold();
    r.italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : def.italic();
    r.underline = f.hasProperty(QTextFormat::TextUnderlineStyle) || f.hasProperty(QTextFormat::FontUnderline)
        ? f.fontUnderline()
        : def.underline();
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        r.colour = f.foreground().color().rgb() & 0xFFFFFF;
    return r;
}

// Centre is tested before justify and right. Left and unset alignment give nullptr, i.e. \pard
// alone.
const char* alignmentWord(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return "qc";
    if (a & Qt::AlignJustify)
        return "qj";
    if (a & Qt::AlignRight)
        return "qr";
    return nullptr;
}

class Writer {
public:
    explicit Writer(const QTextDocument& doc) : doc_(doc), def_(doc.defaultFont()) {}

    QByteArray run()
    {
        collectTables();
        header();
        const char* alignment = nullptr;
        bool first = true;
        for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
            const char* a = alignmentWord(block.blockFormat().alignment());
            // Comparing pointers suffices because each word comes from one string literal;
            // consecutive paragraphs with the same alignment share one \pard.
            if (first || a != alignment) {
                word("pard");
                if (a)
                    word(a);
                alignment = a;
                first = false;
            }
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid())
                    continue;
                format(resolve(fragment.charFormat(), def_));
                text(fragment.text());
            }
            // Every block, including the last and empty ones, ends with \par; the reader's
            // deferred block opening turns that back into the same number of blocks.
            word("par");
            line();
        }
        out_ += '}';
        return out_;
    }

private:
    void collectTables()
    {
        fonts_.append(def_.family());
        for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (!it.fragment().isValid())
                    continue;
                const RunFormat r = resolve(it.fragment().charFormat(), def_);
                if (!fonts_.contains(r.family))
                    fonts_.append(r.family);
                // Colours are numbered from 1 in the written table, because the automatic colour
                // takes index 0.
                if (r.colour && !colours_.contains(*r.colour))
                    colours_.append(*r.colour);
            }
    }

    void header()
    {
        out_ += "{";
        word("rtf1");
        word("ansi");
        word("ansicpg", 1252);
        word("deff", 0);
        out_ += "{";
        word("fonttbl");
        // E.g. {\f0\fnil\fcharset0 Arial;}: the name goes through text(), so the space after
        // \fcharset0 is added and non-ASCII names are escaped. ';' is removed because it ends an
        // entry.
        for (int i = 0; i < fonts_.size(); ++i) {
            out_ += "{";
            word("f", i);
            word("fnil");
            word("fcharset", 0);
            QString name = fonts_[i];
            name.remove(u';');
            text(name);
            out_ += ";}";
        }
        out_ += "}";
        line();
        if (!colours_.isEmpty()) {
            out_ += "{";
            word("colortbl");
            // The leading space ends \colortbl, and the empty entry before ';' is the automatic
            // colour.
            out_ += " ;";
            for (QRgb c : std::as_const(colours_)) {
                word("red", qRed(c));
                word("green", qGreen(c));
                word("blue", qBlue(c));
                out_ += ';';
                delimit_ = false;
            }
            out_ += "}";
            line();
        }
        word("viewkind", 4);
        word("uc", 1);
    }

    // Writes only what differs from the previous run, also across paragraphs. Before the first
    // run, font and size are always written and the rest only when not default; e.g. bold followed
    // by not bold writes \b0.
    void format(const RunFormat& r)
    {
        const RunFormat* cur = current_ ? &*current_ : nullptr;
        if (!cur || cur->family != r.family)
            word("f", static_cast<int>(fonts_.indexOf(r.family)));
        if (!cur || cur->halfPoints != r.halfPoints)
            word("fs", r.halfPoints);
        if (cur ? cur->colour != r.colour : r.colour.has_value())
            word("cf", r.colour ? static_cast<int>(colours_.indexOf(*r.colour)) + 1 : 0);
        if (cur ? cur->bold != r.bold : r.bold)
            r.bold ? word("b") : word("b", 0);
        if (cur ? cur->italic != r.italic : r.italic)
            r.italic ? word("i") : word("i", 0);
        if (cur ? cur->underline != r.underline : r.underline)
            word(r.underline ? "ul" : "ulnone");
        current_ = r;
    }

    void text(QStringView s)
    {
        for (const QChar c : s) {
            const char16_t u = c.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out_ += '\\';
                out_ += static_cast<char>(u);
                delimit_ = false;
            } else if (u == '\t') {
                word("tab");
            } else if (c == QChar::LineSeparator) {
                word("line");
            } else if (u < 0x20 || c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter) {
                // control characters and embedded objects are not part of the subset
            } else if (u < 0x80) {
                plain(static_cast<char>(u));
            } else if (const int b = vamo::codec::win1252Byte(c); b >= 0) {
                out_ += "\\'";
                // Always two hex digits, e.g. byte 9 as \'09.
                out_ += QByteArray::number(b, 16).rightJustified(2, '0');
                delimit_ = false;
            } else {
                word("u", static_cast<qint16>(u));
                plain('?');
            }
        }
    }

    void word(const char* w)
    {
        out_ += '\\';
        out_ += w;
        delimit_ = true;
    }

    void word(const char* w, int n)
    {
        word(w);
        out_ += QByteArray::number(n);
    }

    // A character right after a control word that a reader would take as part of it gets a space in between.
    void plain(char c)
    {
        // Space counts as glued because a reader takes one space after a control word as its
        // delimiter: \b followed by " x" is written "\b  x".
        const bool glued = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-';
        if (delimit_ && glued)
            out_ += ' ';
        delimit_ = false;
        out_ += c;
    }

    void line()
    {
        out_ += "\r\n";
        delimit_ = false;
    }

    const QTextDocument& doc_;
    const QFont def_;
    QStringList fonts_;
    QList<QRgb> colours_;
    std::optional<RunFormat> current_;
    QByteArray out_;
    bool delimit_ = false;
};

} // namespace

QByteArray writeRtf(const QTextDocument& doc)
{
    return Writer(doc).run();
}

// Line ends become '\n' so that each line becomes one paragraph. The font is the document default,
// so it is \f0 and gives the size of every run.
QByteArray plainTextToRtf(QStringView text, const QFont& font)
{
    QString t = text.toString();
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setPlainText(t);
    return writeRtf(doc);
}

} // namespace vamo::text
