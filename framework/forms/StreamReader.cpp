/*
 * Turns component-stream text into a StreamObject tree with a recursive-descent Parser that walks
 * one QString by index. The Parser keeps a position and a 1-based line counter, which advance()
 * raises at each newline. parseRoot reads exactly one object. parseObject reads a header, an
 * optional [n] order, then properties, then child objects up to `end`. parseValue picks a parser
 * from the first character: string, number, identifier, set, list, collection or binary. Every
 * fault goes through fail(), which throws EStreamError with the current line, so a caller gets
 * either a whole tree or an exception.
 */
#include "framework/forms/StreamReader.h"

#include "framework/core/Codec.h"

#include <cmath>
#include <limits>

namespace vamo::forms {
namespace {

class Parser {
public:
    // Only a reference to the text is kept, so the string must outlive the Parser; readStreamText
    // uses it within a single expression.
    Parser(const QString& text, const StreamReaderLimits& limits) : s_(text), limits_(limits) {}

    StreamObject parseRoot()
    {
        if (s_.size() > limits_.maxTextSize)
            fail(QStringLiteral("Der Text ist zu groß"));
        skipBlanks();
        StreamObject root = parseObject(0);
        skipBlanks();
        // Anything other than blanks after the root's `end` is rejected.
        if (pos_ < s_.size())
            fail(QStringLiteral("Text nach dem Ende des Objekts"));
        return root;
    }

private:
    [[noreturn]] void fail(const QString& message) const { throw EStreamError(message, line_); }

    bool atEnd() const { return pos_ >= s_.size(); }
    // Past the end, peek yields a null QChar, which matches none of the characters tested for, so
    // lookahead needs no extra bounds check.
    QChar peek(qsizetype ahead = 0) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : QChar(); }

    void advance()
    {
        // This requires pos_ to be in range; callers check atEnd or peek a non-null character
        // first.
        if (s_[pos_] == QLatin1Char('\n'))
            ++line_;
        ++pos_;
    }

    void skipBlanks()
    {
        while (!atEnd()) {
            const QChar c = s_[pos_];
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')
                || c == QChar(0x1A) /* end-of-file mark of old editors */)
                advance();
            else
                break;
        }
    }

    static bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    static bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    // Identifier, possibly dotted (Font.Name, DM_Vamo.DS_Konten).
    QString parseSymbol(const char* what)
    {
        skipBlanks();
        if (atEnd() || !isIdentStart(peek()))
            fail(QStringLiteral("%1 erwartet").arg(QLatin1String(what)));
        const qsizetype start = pos_;
        for (;;) {
            while (!atEnd() && isIdentPart(peek()))
                advance();
            // A dot continues the symbol only when an identifier start follows it. So "Font.Name"
            // is one symbol, while "Foo." stops before the dot.
            if (peek() == QLatin1Char('.') && isIdentStart(peek(1)))
                advance();
            else
                break;
        }
        return s_.mid(start, pos_ - start);
    }

    bool symbolIs(const char* keyword)
    {
        skipBlanks();
        // symbolIs only looks ahead and never consumes the keyword; callers consume it afterwards
        // with parseSymbol. Matching ignores case and needs a word boundary, so "END" matches
        // "end" but "endx" does not.
        const qsizetype n = qstrlen(keyword);
        if (pos_ + n > s_.size())
            return false;
        if (QStringView(s_).mid(pos_, n).compare(QLatin1String(keyword), Qt::CaseInsensitive) != 0)
            return false;
        return pos_ + n == s_.size() || !isIdentPart(s_[pos_ + n]);
    }

    void expectChar(char c)
    {
        skipBlanks();
        if (peek() != QLatin1Char(c))
            fail(QStringLiteral("'%1' erwartet").arg(QLatin1Char(c)));
        advance();
    }

    std::optional<int> parseOrder()
    {
        skipBlanks();
        if (peek() != QLatin1Char('['))
            return std::nullopt;
        advance();
        skipBlanks();
        const StreamValue v = parseNumber();
        // Only a non-negative integer that fits an int is accepted: [3] gives 3, while [-1] or
        // [2.5] fail.
        if (!v.is(StreamValue::Integer) || v.toInt() < 0 || v.toInt() > INT_MAX)
            fail(QStringLiteral("Ungültiger Index"));
        expectChar(']');
        return int(v.toInt());
    }

    StreamObject parseObject(int depth)
    {
        if (depth > limits_.maxDepth)
            fail(QStringLiteral("Zu tief verschachtelt"));
        StreamObject obj;
        skipBlanks();
        obj.line = line_;
        // The keyword sets the kind but stays unread until the parseSymbol call below consumes it.
        if (symbolIs("object"))
            obj.kind = StreamObject::Object;
        else if (symbolIs("inherited"))
            obj.kind = StreamObject::Inherited;
        else if (symbolIs("inline"))
            obj.kind = StreamObject::Inline;
        else
            fail(QStringLiteral("'object' erwartet"));
        parseSymbol("Schlüsselwort");
        skipBlanks();
        // "object Name: TClass" sets both name and class, and "object : TClass" leaves the name
        // empty. "object TClass" with no colon takes its single symbol as the class name.
        if (peek() == QLatin1Char(':')) { // unnamed: `object : TClass`
            advance();
            obj.className = parseSymbol("Klassenname");
        } else {
            const QString first = parseSymbol("Objektname");
            skipBlanks();
            if (peek() == QLatin1Char(':')) {
                advance();
                obj.name = first;
                obj.className = parseSymbol("Klassenname");
            } else {
                obj.className = first;
            }
        }
        obj.order = parseOrder();
        for (;;) {
            skipBlanks();
            if (atEnd())
                fail(QStringLiteral("'end' fehlt"));
            if (symbolIs("end")) {
                parseSymbol("end");
                return obj;
            }
            if (symbolIs("object") || symbolIs("inherited") || symbolIs("inline")) {
                obj.children.push_back(parseObject(depth + 1));
                continue;
            }
            // All properties must come before the first child object.
            if (!obj.children.empty())
                fail(QStringLiteral("Eigenschaft nach einem Unterobjekt"));
            obj.properties.push_back(parseProperty(depth));
        }
    }

    StreamProperty parseProperty(int depth)
    {
        StreamProperty p;
        skipBlanks();
        p.line = line_;
        p.name = parseSymbol("Eigenschaftsname");
        expectChar('=');
        // The value counts one level deeper than its object, so nesting inside values also counts
        // against maxDepth.
        p.value = parseValue(depth + 1);
        return p;
    }

    StreamValue parseValue(int depth)
    {
        // parseValue checks depth itself because lists and collections recurse through it, not
        // through parseObject.
        if (depth > limits_.maxDepth)
            fail(QStringLiteral("Zu tief verschachtelt"));
        skipBlanks();
        if (atEnd())
            fail(QStringLiteral("Wert erwartet"));
        const QChar c = peek();
        if (c == QLatin1Char('\'') || c == QLatin1Char('#'))
            return StreamValue(parseString());
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('$'))
            return parseNumber();
        if (isIdentStart(c))
            return StreamValue::ident(parseSymbol("Bezeichner"));
        switch (c.unicode()) {
        case '[': return parseSet();
        case '(': return parseList(depth);
        case '<': return parseCollection(depth);
        case '{': return parseBinary();
        default: fail(QStringLiteral("Ungültiger Wert"));
        }
    }

    StreamValue parseNumber()
    {
        bool negative = false;
        // Blanks may stand between the sign and the digits, so "- 5" reads as -5.
        if (peek() == QLatin1Char('-') || peek() == QLatin1Char('+')) {
            negative = peek() == QLatin1Char('-');
            advance();
            skipBlanks();
        }
        // A '$' starts a hexadecimal integer, e.g. $1F gives 31 and -$10 gives -16. With no hex
        // digits after '$' the conversion fails.
        if (peek() == QLatin1Char('$')) {
            advance();
            const qsizetype start = pos_;
            while (!atEnd() && isxdigit(peek().toLatin1()) && peek().unicode() < 128)
                advance();
            bool ok = false;
            const qulonglong v = QStringView(s_).mid(start, pos_ - start).toULongLong(&ok, 16);
            if (!ok)
                fail(QStringLiteral("Ungültige Zahl"));
            return StreamValue(negative ? -qint64(v) : qint64(v));
        }
        const qsizetype start = pos_;
        bool isFloat = false;
        while (!atEnd()) {
            const QChar c = peek();
            // Only ASCII digits are taken, and a dot counts only when a digit follows it, so "1."
            // stops before the dot.
            if (c.unicode() < 128 && c.isDigit()) {
                advance();
            } else if (c == QLatin1Char('.') && peek(1).unicode() < 128 && peek(1).isDigit()) {
                isFloat = true;
                advance();
            } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && pos_ > start
                       && (peek(1).isDigit() || ((peek(1) == QLatin1Char('-') || peek(1) == QLatin1Char('+'))
                                                 && peek(2).isDigit()))) {
                isFloat = true;
                advance();
                advance();
            } else {
                break;
            }
        }
        const QStringView digits = QStringView(s_).mid(start, pos_ - start);
        if (digits.isEmpty())
            fail(QStringLiteral("Zahl erwartet"));
        bool ok = false;
        if (!isFloat) {
            const qulonglong v = digits.toULongLong(&ok);
            // Negatives allow a magnitude one larger, so -9223372036854775808 is accepted and 0 -
            // v maps it to the smallest qint64.
            const qulonglong limit = negative ? qulonglong(std::numeric_limits<qint64>::max()) + 1
                                              : qulonglong(std::numeric_limits<qint64>::max());
            // An integer directly followed by a letter, such as "12s", takes the float path. A
            // too-large integer followed by a letter is tried as a float rather than rejected.
            if (ok && v <= limit && !isIdentStart(peek()))
                return StreamValue(negative ? qint64(0 - v) : qint64(v));
            if (!isIdentStart(peek()))
                fail(QStringLiteral("Zahl zu groß"));
        }
        StreamFloat f;
        f.value = digits.toDouble(&ok);
        if (!ok || !std::isfinite(f.value))
            fail(QStringLiteral("Ungültige Zahl"));
        if (negative)
            f.value = -f.value;
        // The s, c or d suffix is matched in either case and stored in lower case, e.g. "1.5D"
        // gives 1.5 with suffix 'd'. Any other identifier character after the number, as in "12x",
        // fails.
        const QChar suffix = peek().toLower();
        if (suffix == QLatin1Char('s') || suffix == QLatin1Char('c') || suffix == QLatin1Char('d')) {
            f.suffix = suffix.toLatin1();
            advance();
        }
        if (isIdentPart(peek()))
            fail(QStringLiteral("Ungültige Zahl"));
        return StreamValue(f);
    }

    // Quoted pieces and #nnn character codes, joined directly or with "+" (also across lines).
    QString parseString()
    {
        QString out;
        skipBlanks();
        for (;;) {
            // Pieces join when they touch; blanks and line breaks between pieces need a "+".
            const QChar c = peek();
            if (c == QLatin1Char('\'')) {
                advance();
                for (;;) {
                    // A quoted piece must close on the line where it opens.
                    if (atEnd() || peek() == QLatin1Char('\n') || peek() == QLatin1Char('\r'))
                        fail(QStringLiteral("Zeichenkette nicht abgeschlossen"));
                    if (peek() == QLatin1Char('\'')) {
                        advance();
                        // Two quotes in a row stand for one quote character, so 'it''s' reads as
                        // it's.
                        if (peek() == QLatin1Char('\'')) { // doubled quote inside the string
                            out += QLatin1Char('\'');
                            advance();
                            continue;
                        }
                        break;
                    }
                    out += peek();
                    advance();
                }
            } else if (c == QLatin1Char('#')) {
                // #65 is decimal and #$41 hexadecimal. At most ten characters, the '$' included,
                // are read, and a '#' with no digits fails in the conversion.
                advance();
                const qsizetype start = pos_;
                bool hex = false;
                if (peek() == QLatin1Char('$')) {
                    hex = true;
                    advance();
                }
                const qsizetype digitsStart = pos_;
                while (!atEnd() && peek().unicode() < 128
                       && (hex ? isxdigit(peek().toLatin1()) != 0 : peek().isDigit()) && pos_ - start < 10)
                    advance();
                bool ok = false;
                const uint code = QStringView(s_).mid(digitsStart, pos_ - digitsStart).toUInt(&ok, hex ? 16 : 10);
                if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    fail(QStringLiteral("Ungültiger Zeichencode"));
                // Codes are Unicode code points; code points 128..159 (control characters nobody writes into
                // a form) are taken as the windows-1252 byte an older writer meant.
                if (code >= 0x80 && code <= 0x9F)
                    out += codec::win1252Char(uchar(code));
                else
                    out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
            } else {
                break;
            }
            // Pieces that touch join with no '+', as in 'a'#13#10'b'.
            if (peek() == QLatin1Char('\'') || peek() == QLatin1Char('#'))
                continue;
            // A "+" continues the string with a further piece.
            const qsizetype save = pos_;
            const int saveLine = line_;
            skipBlanks();
            if (peek() != QLatin1Char('+')) {
                pos_ = save;
                line_ = saveLine;
                break;
            }
            const int plusLine = line_;
            advance();
            skipBlanks();
            if (peek() != QLatin1Char('\'') && peek() != QLatin1Char('#')) {
                // The error points to the line of the '+', not to where scanning stopped after it.
                line_ = plusLine;
                fail(QStringLiteral("Zeichenkette nach '+' erwartet"));
            }
        }
        return out;
    }

    StreamValue parseSet()
    {
        advance(); // [
        StreamSet set;
        skipBlanks();
        if (peek() == QLatin1Char(']')) {
            advance();
            return StreamValue(set);
        }
        for (;;) {
            skipBlanks();
            // Numeric elements are stored as decimal text, so [1, 3] holds "1" and "3". Anything
            // else must be a symbol, so a '$' element fails.
            if (peek().isDigit()) { // set of small integers
                const StreamValue n = parseNumber();
                if (!n.is(StreamValue::Integer))
                    fail(QStringLiteral("Ungültiges Mengenelement"));
                set.elements << QString::number(n.toInt());
            } else {
                set.elements << parseSymbol("Mengenelement");
            }
            skipBlanks();
            if (peek() == QLatin1Char(','))
                advance();
            else if (peek() == QLatin1Char(']')) {
                advance();
                return StreamValue(set);
            } else
                fail(QStringLiteral("',' oder ']' erwartet"));
        }
    }

    StreamValue parseList(int depth)
    {
        advance(); // (
        StreamList list;
        for (;;) {
            skipBlanks();
            // List elements are separated only by blanks, with no commas. A missing ')' runs into
            // the end of the text, where parseValue fails.
            if (peek() == QLatin1Char(')')) {
                advance();
                return StreamValue(std::move(list));
            }
            list.push_back(parseValue(depth + 1));
        }
    }

    StreamValue parseCollection(int depth)
    {
        advance(); // <
        StreamCollection items;
        for (;;) {
            skipBlanks();
            if (peek() == QLatin1Char('>')) {
                advance();
                return StreamValue(std::move(items));
            }
            // Each collection entry is "item", an optional [n], then properties up to `end`.
            if (!symbolIs("item"))
                fail(QStringLiteral("'item' erwartet"));
            parseSymbol("item");
            StreamItem item;
            item.order = parseOrder();
            for (;;) {
                skipBlanks();
                if (atEnd())
                    fail(QStringLiteral("'end' fehlt"));
                if (symbolIs("end")) {
                    parseSymbol("end");
                    break;
                }
                item.properties.push_back(parseProperty(depth + 1));
            }
            items.push_back(std::move(item));
        }
    }

    StreamValue parseBinary()
    {
        advance(); // {
        QByteArray bytes;
        // high holds the first hex digit of a pending byte, or -1 when none is pending. "{0A FF}"
        // gives 0x0A and 0xFF, and blanks may even split the two digits of a byte.
        int high = -1;
        for (;;) {
            if (atEnd())
                fail(QStringLiteral("'}' fehlt"));
            const QChar c = peek();
            if (c == QLatin1Char('}')) {
                advance();
                break;
            }
            if (c.isSpace()) {
                advance();
                continue;
            }
            const int digit = c.unicode() < 128 && isxdigit(c.toLatin1()) ? QString(c).toInt(nullptr, 16) : -1;
            if (digit < 0)
                fail(QStringLiteral("Ungültige Binärdaten"));
            advance();
            if (high < 0) {
                high = digit;
            } else {
                bytes.append(char(high * 16 + digit));
                high = -1;
            }
        }
        // A leftover half byte means an odd number of hex digits.
        if (high >= 0)
            fail(QStringLiteral("Ungerade Anzahl Hexziffern"));
        return StreamValue(StreamBinary{bytes});
    }

    const QString& s_;
    StreamReaderLimits limits_;
    qsizetype pos_ = 0;
    int line_ = 1;
};

} // namespace

StreamObject readStreamText(const QString& text, const StreamReaderLimits& limits)
{
    return Parser(text, limits).parseRoot();
}

StreamObject readStreamBytes(const QByteArray& bytes, const StreamReaderLimits& limits)
{
    if (bytes.size() > limits.maxTextSize)
        throw EStreamError(QStringLiteral("Der Text ist zu groß"), 0);
    return readStreamText(codec::fromWin1252(bytes), limits);
}

} // namespace vamo::forms
