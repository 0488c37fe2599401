#include "framework/text/RtfParser.h"

#include "framework/core/Codec.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <vector>

namespace vamo::text::detail {

// A state without its own font (-1) uses \deffN. A number missing from the table falls back to the
// default font's name, e.g. font 5 with only font 0 defined gives font 0's name; if the default is
// missing too, the result is empty.
QString RtfTables::fontName(const RtfCharState& state) const
{
    const auto it = fonts.constFind(state.font >= 0 ? state.font : defaultFont);
    return it != fonts.cend() ? *it : fonts.value(defaultFont);
}

// Index 0 is the table's first entry, which is nullopt when it carries no red, green or blue, as
// the leading ";" of a colour table does. An index beyond the table, or any index when no table
// was read, also gives nullopt.
std::optional<QColor> RtfTables::colour(const RtfCharState& state) const
{
    if (state.colour < 0 || state.colour >= colours.size())
        return std::nullopt;
    return colours[state.colour];
}

namespace {

// Destinations whose content is not text of the document: skipped with everything nested in them.
constexpr std::array<std::string_view, 37> kSkippedDestinations = {
    "annotation", "atnauthor", "atnid", "bkmkend", "bkmkstart", "colorschememapping", "datastore", "filetbl",
    "fldinst", "footer", "footerf", "footerl", "footerr", "footnote", "generator", "header", "headerf",
    "headerl", "headerr", "info", "latentstyles", "listoverridetable", "listtable", "mmathPr", "nonshppict",
    "object", "pict", "pn", "revtbl", "rsidtbl", "shp", "stylesheet", "tc", "themedata", "txe", "xe",
    "xmlnstbl"};

// Only the first 32 letters of a control word are compared; the rest are still consumed, so an
// overlong word matches none of the known words.
constexpr int kMaxControlWord = 32;
constexpr int kMaxHalfPoints = 3276; // 1638 points, the largest size the rich edit accepts
constexpr int kMaxUnicodeSkip = 16;

enum class Dest { Text, Skip, FontTable, ColourTable };

struct Group {
    RtfCharState chr;
    RtfAlign align = RtfAlign::Left;
    int uc = 1;
    Dest dest = Dest::Text;
};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

class Parser {
public:
    Parser(QByteArrayView in, RtfSink& sink, RtfTables& tables) : in_(in), sink_(sink), tables_(tables) {}

    // Returns None only when the root group closes; bytes after it are ignored. Running out of
    // input gives Unterminated, and too deep nesting gives TooDeep. In every case finish() first
    // ends a paragraph left open, so the sink gets everything read so far.
    RtfError run()
    {
        while (pos_ < in_.size()) {
            const char c = in_[pos_++];
            switch (c) {
            case '{':
                skip_ = 0;
                // The root '{' finds the stack empty, so with the limit 100 the 101st nested '{'
                // is refused.
                if (static_cast<int>(stack_.size()) >= kMaxRtfDepth) {
                    finish();
                    return RtfError::TooDeep;
                }
                // Saves the parent's state; cur_ stays as it is, so the new group starts with its
                // parent's settings.
                stack_.push_back(cur_);
                break;
            case '}':
                skip_ = 0;
                // A font entry without a closing ';', as in {\f0 Arial}, is committed when its
                // group closes; after a ';' this only resets.
                if (cur_.dest == Dest::FontTable)
                    commitFont();
                if (stack_.size() == 1) { // the root group closes: the rest of the input is not part of it
                    finish();
                    return RtfError::None;
                }
                cur_ = stack_.back();
                stack_.pop_back();
                break;
            case '\\':
                backslash();
                break;
            case '\r':
            case '\n':
            case '\0':
                break;
            default:
                character(vamo::codec::win1252Char(static_cast<unsigned char>(c)));
            }
        }
        finish();
        return RtfError::Unterminated;
    }

private:
    // A control word or symbol that stands in for the character of a preceding \uN is dropped whole.
    bool swallowed()
    {
        if (skip_ == 0)
            return false;
        --skip_;
        return true;
    }

    void backslash()
    {
        if (pos_ >= in_.size())
            return;
        const char c = in_[pos_];
        if (isLetter(c)) {
            controlWord();
            return;
        }
        ++pos_;
        switch (c) {
        case '\'': {
            // Both digits are checked before anything is consumed. On an invalid escape, the bytes
            // after \' are read again as ordinary text, and the escape only counts as one
            // replacement character.
            const int hi = pos_ < in_.size() ? hexValue(in_[pos_]) : -1;
            const int lo = pos_ + 1 < in_.size() ? hexValue(in_[pos_ + 1]) : -1;
            if (hi < 0 || lo < 0) {
                swallowed();
                return;
            }
            pos_ += 2;
            // E.g. \'e4: hi 14 and lo 4 give byte 228, decoded as windows-1252.
            character(vamo::codec::win1252Char(static_cast<unsigned char>(hi * 16 + lo)));
            return;
        }
        case '\\':
        case '{':
        case '}':
            character(QChar::fromLatin1(c));
            return;
        case '~':
            character(QChar(0x00A0));
            return;
        case '_':
            character(QChar(0x2011));
            return;
        // The group is skipped even when the next word names a known destination, because
        // controlWord ignores all words once the destination is Skip.
        case '*':
            if (!swallowed())
                cur_.dest = Dest::Skip;
            return;
        case '\r':
        case '\n':
            if (!swallowed() && cur_.dest == Dest::Text)
                endParagraph();
            return;
        default: // optional hyphen, formula and index marks and anything unknown
            swallowed();
        }
    }

    // Reads the letters, an optional '-' only when a digit follows, the digits and one delimiting
    // space. The value stops growing once it passes INT_MAX and is then capped, so \fs99999999999
    // gives 2147483647.
    void controlWord()
    {
        const qsizetype start = pos_;
        while (pos_ < in_.size() && isLetter(in_[pos_]))
            ++pos_;
        const std::string_view word(in_.data() + start, std::min<qsizetype>(pos_ - start, kMaxControlWord));
        std::optional<int> param;
        bool negative = false;
        if (pos_ + 1 < in_.size() && in_[pos_] == '-' && isDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        if (pos_ < in_.size() && isDigit(in_[pos_])) {
            qint64 value = 0;
            while (pos_ < in_.size() && isDigit(in_[pos_])) {
                if (value <= std::numeric_limits<int>::max())
                    value = value * 10 + (in_[pos_] - '0');
                ++pos_;
            }
            value = std::min<qint64>(value, std::numeric_limits<int>::max());
            param = static_cast<int>(negative ? -value : value);
        }
        if (pos_ < in_.size() && in_[pos_] == ' ')
            ++pos_;

        if (word == "bin") { // binary data: never interpreted, also where it is skipped
            // Never jumps past the end; a missing or negative count skips nothing.
            pos_ = std::min<qint64>(in_.size(), pos_ + std::max(0, param.value_or(0)));
            swallowed();
            return;
        }
        if (swallowed() || cur_.dest == Dest::Skip)
            return;
        apply(word, param);
    }

    void apply(std::string_view word, std::optional<int> param)
    {
        if (word == "fonttbl") {
            cur_.dest = Dest::FontTable;
            fontNumber_ = -1;
            return;
        }
        if (word == "colortbl") {
            cur_.dest = Dest::ColourTable;
            resetColour();
            return;
        }
        if (std::find(kSkippedDestinations.begin(), kSkippedDestinations.end(), word) != kSkippedDestinations.end()) {
            cur_.dest = Dest::Skip;
            return;
        }
        // Stored in the group, so the count returns to the enclosing value at '}'; a missing
        // parameter means 1.
        if (word == "uc") {
            cur_.uc = std::clamp(param.value_or(1), 0, kMaxUnicodeSkip);
            return;
        }
        // Negative parameters cover code units above 32767: -4 & 0xFFFF gives 0xFFFC. The
        // character is emitted before skip_ is set, so the next uc characters, words or symbols
        // are dropped as its replacement.
        if (word == "u") {
            character(QChar(static_cast<char16_t>(param.value_or(0) & 0xFFFF)));
            skip_ = cur_.uc;
            return;
        }

        switch (cur_.dest) {
        case Dest::FontTable:
            // A new \fN ends the previous entry first, which covers tables whose entries have no
            // groups or ';'. Negative numbers become 0.
            if (word == "f") {
                commitFont();
                fontNumber_ = std::max(0, param.value_or(0));
            }
            return;
        case Dest::ColourTable: {
            const int v = std::clamp(param.value_or(0), 0, 255);
            if (word == "red")
                red_ = v, colourSeen_ = true;
            else if (word == "green")
                green_ = v, colourSeen_ = true;
            else if (word == "blue")
                blue_ = v, colourSeen_ = true;
            return;
        }
        case Dest::Skip:
            return;
        case Dest::Text:
            break;
        }

        // A toggle without a parameter, or with a nonzero one, switches on; \b0 switches off.
        const bool on = param.value_or(1) != 0;
        // \plain resets only the character state, and \pard only the alignment. \deffN changes the
        // table's default font for the whole document, not just the group.
        RtfCharState& chr = cur_.chr;
        if (word == "par")
            endParagraph();
        else if (word == "line")
            character(QChar::LineSeparator);
        else if (word == "tab")
            character(QChar::Tabulation);
        else if (word == "b")
            chr.bold = on;
        else if (word == "i")
            chr.italic = on;
        else if (word == "ul")
            chr.underline = on;
        else if (word == "ulnone")
            chr.underline = false;
        else if (word == "fs") {
            // Sizes that are missing, zero or negative are ignored, and larger ones are capped:
            // \fs5000 gives 3276.
            if (param && *param > 0)
                chr.halfPoints = std::min(*param, kMaxHalfPoints);
        } else if (word == "cf")
            chr.colour = std::max(0, param.value_or(0));
        else if (word == "f")
            chr.font = std::max(0, param.value_or(0));
        else if (word == "plain")
            chr = RtfCharState{};
        else if (word == "deff")
            tables_.defaultFont = std::max(0, param.value_or(0));
        else if (word == "pard" || word == "ql")
            cur_.align = RtfAlign::Left;
        else if (word == "qc")
            cur_.align = RtfAlign::Center;
        else if (word == "qr")
            cur_.align = RtfAlign::Right;
        else if (word == "qj")
            cur_.align = RtfAlign::Justify;
        else if (word == "emdash")
            character(QChar(0x2014));
        else if (word == "endash")
            character(QChar(0x2013));
        else if (word == "bullet")
            character(QChar(0x2022));
        else if (word == "lquote")
            character(QChar(0x2018));
        else if (word == "rquote")
            character(QChar(0x2019));
        else if (word == "ldblquote")
            character(QChar(0x201C));
        else if (word == "rdblquote")
            character(QChar(0x201D));
        // every other control word (\rtf1, \ansi, \viewkind4, \lang1031, \sa200, ...) is not part of the subset
    }

    // A pending replacement is dropped first. In a font table, text before any \fN is ignored. In
    // a colour table only ';' matters; it appends nullopt when no component was seen, so the
    // leading ';' makes entry 0 the automatic colour.
    void character(QChar ch)
    {
        if (swallowed())
            return;
        switch (cur_.dest) {
        case Dest::Skip:
            return;
        case Dest::FontTable:
            if (ch == u';')
                commitFont();
            else if (fontNumber_ >= 0)
                fontName_ += ch;
            return;
        case Dest::ColourTable:
            if (ch == u';') {
                tables_.colours.append(colourSeen_ ? std::optional<QColor>(QColor(red_, green_, blue_)) : std::nullopt);
                resetColour();
            }
            return;
        case Dest::Text:
            break;
        }
        if (ch == QChar::ParagraphSeparator)
            ch = QChar::LineSeparator;
        else if (ch.unicode() < 0x20 && ch != QChar::Tabulation)
            return;
        // Characters gather into one run while the character state stays the same; a change sends
        // the earlier run with the state it started with.
        if (!run_.isEmpty() && runState_ != cur_.chr)
            flush();
        if (run_.isEmpty())
            runState_ = cur_.chr;
        run_ += ch;
        paragraphOpen_ = true;
    }

    void flush()
    {
        if (run_.isEmpty())
            return;
        sink_.text(run_, runState_);
        run_.clear();
    }

    // The pending run goes first so the text precedes its mark. The alignment and state are those
    // current when \par is read. Runs without text too, so \par\par gives an empty paragraph.
    void endParagraph()
    {
        flush();
        sink_.paragraphEnd(cur_.align, cur_.chr);
        paragraphOpen_ = false;
    }

    // Ends only a paragraph that has had text since the last mark, so input ending in \par gets no
    // extra empty paragraph.
    void finish()
    {
        if (paragraphOpen_)
            endParagraph();
    }

    // The first definition of a number wins, and names that are blank after trimming are not
    // stored. The collected number and name are cleared either way.
    void commitFont()
    {
        if (fontNumber_ >= 0) {
            const QString name = fontName_.trimmed();
            if (!name.isEmpty() && !tables_.fonts.contains(fontNumber_))
                tables_.fonts.insert(fontNumber_, name);
        }
        fontNumber_ = -1;
        fontName_.clear();
    }

    void resetColour()
    {
        red_ = green_ = blue_ = 0;
        colourSeen_ = false;
    }

    QByteArrayView in_;
    qsizetype pos_ = 0;
    RtfSink& sink_;
    RtfTables& tables_;
    std::vector<Group> stack_; // the states of the enclosing groups; its size is the nesting depth
    Group cur_;
    int skip_ = 0; // characters still to drop after \uN
    QString run_;
    RtfCharState runState_;
    bool paragraphOpen_ = false;
    int fontNumber_ = -1;
    QString fontName_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colourSeen_ = false;
};

} // namespace

// Input without the "{\rtf" prefix is refused before a parser is built, so NotRtf leaves sink and
// tables untouched.
RtfError parseRtf(QByteArrayView rtf, RtfSink& sink, RtfTables& tables)
{
    if (!isRtf(rtf))
        return RtfError::NotRtf;
    return Parser(rtf, sink, tables).run();
}

} // namespace vamo::text::detail
