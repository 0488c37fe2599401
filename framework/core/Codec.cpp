/*
 * Builds two 256-entry code pages on first use and converts between single bytes and UTF-16
 * through them. Each Page holds a byte-to-character array and the reverse hash map built from it.
 * Decoding indexes the array, and encoding copies ASCII directly and looks other characters up in
 * the map. AnsiToOem and OemToAnsi decode with one page and encode with the other, one byte per
 * byte.
 */
#include "framework/core/Codec.h"

#include <array>
#include <unordered_map>

namespace vamo::codec {
namespace {

// windows-1252 0x80..0x9F; the five undefined bytes stand for the control character of the same number.
constexpr std::array<char16_t, 32> kWin1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// IBM850 0x80..0xFF.
constexpr std::array<char16_t, 128> kIbm850High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// toByte is filled from toUnicode, so both directions agree for each of the 256 bytes.
struct Page {
    std::array<char16_t, 256> toUnicode{};
    std::unordered_map<char16_t, unsigned char> toByte;
};

Page makeWin1252()
{
    Page p;
    for (int b = 0; b < 256; ++b)
        p.toUnicode[b] = (b >= 0x80 && b < 0xA0) ? kWin1252High[b - 0x80] : char16_t(b);
    for (int b = 0; b < 256; ++b)
        p.toByte.emplace(p.toUnicode[b], static_cast<unsigned char>(b));
    return p;
}

Page makeIbm850()
{
    Page p;
    for (int b = 0; b < 256; ++b)
        p.toUnicode[b] = b < 0x80 ? char16_t(b) : kIbm850High[b - 0x80];
    for (int b = 0; b < 256; ++b)
        p.toByte.emplace(p.toUnicode[b], static_cast<unsigned char>(b));
    return p;
}

// Static locals build each table once, on first use, with thread-safe initialisation.
const Page& win1252()
{
    static const Page page = makeWin1252();
    return page;
}

const Page& ibm850()
{
    static const Page page = makeIbm850();
    return page;
}

// The target string is resized to the byte count, so each byte becomes exactly one QChar.
void decodeInto(const Page& page, QByteArrayView bytes, QString& out)
{
    out.resize(bytes.size());
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(page.toUnicode[static_cast<unsigned char>(bytes[i])]);
}

QString decode(const Page& page, QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    decodeInto(page, bytes, out);
    return out;
}

QByteArray encode(const Page& page, QStringView text, bool* lossless)
{
    // One output byte per UTF-16 unit: a character outside the page becomes '?' and clears ok. A
    // character beyond the BMP, two UTF-16 units, therefore becomes two '?'.
    QByteArray out(text.size(), Qt::Uninitialized);
    bool ok = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // ASCII skips the map lookup; both pages map 0x00..0x7F to the same code points.
        if (c < 0x80) {
            out[i] = static_cast<char>(c);
            continue;
        }
        const auto it = page.toByte.find(c);
        if (it == page.toByte.end()) {
            out[i] = '?';
            ok = false;
        } else {
            out[i] = static_cast<char>(it->second);
        }
    }
    if (lossless)
        *lossless = ok;
    return out;
}

} // namespace

QString fromWin1252(QByteArrayView bytes) { return decode(win1252(), bytes); }
void fromWin1252Into(QString& into, QByteArrayView bytes) { decodeInto(win1252(), bytes, into); }
QByteArray toWin1252(QStringView text, bool* lossless) { return encode(win1252(), text, lossless); }
QString fromIbm850(QByteArrayView bytes) { return decode(ibm850(), bytes); }
QByteArray toIbm850(QStringView text, bool* lossless) { return encode(ibm850(), text, lossless); }

QByteArray AnsiToOem(QByteArrayView ansi) { return encode(ibm850(), decode(win1252(), ansi), nullptr); }
QByteArray OemToAnsi(QByteArrayView oem) { return encode(win1252(), decode(ibm850(), oem), nullptr); }

// Answers -1 rather than '?', so isWin1252 can test membership without encoding anything.
int win1252Byte(QChar c)
{
    if (c.unicode() < 0x80)
        return c.unicode();
    const auto& map = win1252().toByte;
    const auto it = map.find(c.unicode());
    return it == map.end() ? -1 : it->second;
}

QChar win1252Char(unsigned char byte) { return QChar(win1252().toUnicode[byte]); }

bool isWin1252(QChar c) { return win1252Byte(c) >= 0; }

} // namespace vamo::codec
