/*
 * Turns a StreamObject tree into component-stream text. Writer builds everything in its public
 * `out` string. object() writes the header line, then the properties one level deeper, then the
 * children recursively, then a closing "end". property() hands each value to value(), which picks
 * a writer by the value's kind: string, float, binary, list or collection. These writers may
 * recurse and break lines at their own nesting. Each public entry point uses a fresh Writer, so no
 * text carries over between calls.
 */
#include "framework/forms/StreamWriter.h"

#include "framework/core/Codec.h"

#include <cmath>

namespace vamo::forms {
namespace {

constexpr int kLineLength = 64;   // characters of a string per line
constexpr int kBytesPerLine = 32; // bytes of binary data per line

class Writer {
public:
    QString out;

    // Writes "object Name: Class [n]", so a named child with order 3 gives "object Edit1: TEdit
    // [3]". Without a name the line reads "object : TEdit". Properties come before children, each
    // at level+1.
    void object(const StreamObject& obj, int level)
    {
        indent(level);
        switch (obj.kind) {
        case StreamObject::Object: out += QLatin1String("object "); break;
        case StreamObject::Inherited: out += QLatin1String("inherited "); break;
        case StreamObject::Inline: out += QLatin1String("inline "); break;
        }
        if (!obj.name.isEmpty())
            out += obj.name;
        out += QLatin1String(": ") + obj.className;
        if (obj.order)
            out += QStringLiteral(" [%1]").arg(*obj.order);
        newline();
        for (const StreamProperty& p : obj.properties)
            property(p, level + 1);
        for (const StreamObject& child : obj.children)
            object(child, level + 1);
        indent(level);
        out += QLatin1String("end");
        newline();
    }

    // nesting is the level of the property line the value belongs to. Multi-line values put their
    // inner lines at nesting+1 and close directly after the last item, so an empty list is "()"
    // and an empty collection "<>".
    void value(const StreamValue& v, int nesting)
    {
        switch (v.kind()) {
        case StreamValue::Integer: out += QString::number(v.toInt()); break;
        case StreamValue::Float: floatValue(std::get<StreamFloat>(v.data)); break;
        case StreamValue::Ident: out += v.identName(); break;
        case StreamValue::String: string(v.toString(), nesting); break;
        case StreamValue::Set: out += QLatin1Char('[') + v.setElements().join(QLatin1String(", ")) + QLatin1Char(']'); break;
        case StreamValue::List:
            out += QLatin1Char('(');
            for (const StreamValue& item : v.list()) {
                newline();
                indent(nesting + 1);
                value(item, nesting + 1);
            }
            out += QLatin1Char(')');
            break;
        case StreamValue::Collection:
            out += QLatin1Char('<');
            for (const StreamItem& item : v.collection()) {
                newline();
                indent(nesting + 1);
                out += QLatin1String("item");
                if (item.order)
                    out += QStringLiteral(" [%1]").arg(*item.order);
                newline();
                // Item properties sit one level below their "item" line.
                for (const StreamProperty& p : item.properties)
                    property(p, nesting + 2);
                indent(nesting + 1);
                out += QLatin1String("end");
            }
            out += QLatin1Char('>');
            break;
        case StreamValue::Binary: binary(v.bytes(), nesting); break;
        }
    }

private:
    void newline() { out += QLatin1String("\r\n"); }
    void indent(int level) { out += QString(level * 2, QLatin1Char(' ')); }

    void property(const StreamProperty& p, int level)
    {
        indent(level);
        out += p.name + QLatin1String(" = ");
        value(p.value, level);
        newline();
    }

    void floatValue(const StreamFloat& f)
    {
        // Eighteen decimals as the VCL writes them; exponent notation where that would lose the value.
        QString text = QString::number(f.value, 'f', 18);
        // Checks whether 18 fixed decimals read back as the same number. 1e-20 prints as all zeros
        // and reads back as 0, so it switches to E notation; values of 1e15 or more always use E
        // notation.
        if (std::fabs(f.value) >= 1e15 || text.toDouble() != f.value)
            text = QString::number(f.value, 'E', 17);
        out += text;
        if (f.suffix)
            out += QLatin1Char(f.suffix);
    }

    // The quote is excluded, so a quote in a string is written as its #code outside the quotes.
    static bool printable(char32_t c) { return c >= 32 && c <= 126 && c != U'\''; }

    void string(const QString& s, int nesting)
    {
        if (s.isEmpty()) {
            out += QLatin1String("''");
            return;
        }
        const QList<uint> codes = s.toUcs4();
        const qsizetype length = codes.size();
        // Continuation lines sit one level deeper than the property line.
        ++nesting;
        // Example: 70 printable characters start on a new line, fill 64 characters there, then get
        // " +" and a second line of 6.
        if (length > kLineLength) {
            newline();
            indent(nesting);
        }
        qsizetype lineStart = 0;
        qsizetype i = 0;
        while (i < length) {
            bool lineBreak = false;
            if (printable(codes[i])) {
                const qsizetype start = i;
                // A quoted run stops at a non-printable character or once the line holds 64
                // characters; each #code counts as one character of the line.
                while (i < length && printable(codes[i]) && i - lineStart < kLineLength)
                    ++i;
                lineBreak = i - lineStart >= kLineLength;
                out += QLatin1Char('\'');
                for (qsizetype k = start; k < i; ++k)
                    out += QChar(char16_t(codes[k]));
                out += QLatin1Char('\'');
            } else {
                out += QLatin1Char('#') + QString::number(codes[i]);
                ++i;
                lineBreak = i - lineStart >= kLineLength;
            }
            // There is no " +" after the final piece, so a string of exactly 64 characters stays
            // on one line.
            if (lineBreak && i < length) {
                out += QLatin1String(" +");
                newline();
                indent(nesting);
                lineStart = i;
            }
        }
    }

    void binary(const QByteArray& bytes, int nesting)
    {
        out += QLatin1Char('{');
        // 40 bytes give one line of 64 hex digits and one of 16; empty data gives "{}".
        for (qsizetype i = 0; i < bytes.size(); i += kBytesPerLine) {
            newline();
            indent(nesting + 1);
            out += QString::fromLatin1(bytes.mid(i, kBytesPerLine).toHex().toUpper());
        }
        out += QLatin1Char('}');
    }
};

} // namespace

QString writeStreamText(const StreamObject& root)
{
    Writer w;
    w.object(root, 0);
    return w.out;
}

QByteArray writeStreamBytes(const StreamObject& root)
{
    // Converts the text with the codec's windows-1252 mapping.
    return codec::toWin1252(writeStreamText(root));
}

QString formatStreamValue(const StreamValue& value)
{
    Writer w;
    // Uses nesting 0, so list items and binary lines are indented by two blanks.
    w.value(value, 0);
    return w.out;
}

} // namespace vamo::forms
