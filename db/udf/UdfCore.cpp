/*
 * Holds the portable logic behind the database's external functions. It converts between day
 * counts and calendar dates, and formats numbers and dates in German style, with a decimal comma
 * and dd.mm.yyyy. It parses lenient date, number and integer text, does byte-wise uppercasing,
 * looks up key=value lines, splits text by a separator, handles debit/credit sides, rounds half
 * away from zero, and reports free disk space. Each function takes plain values and returns plain
 * values, with no state shared between calls except the clock read for a missing year.
 */
#include "db/udf/UdfCore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/statvfs.h>

namespace brq {

int daysFromCivil(int y, int m, int d)
{
    // Days from 1970-01-01 (Howard Hinnant's algorithm), shifted to 1858-11-17.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The result counts days from 1858-11-17. For 1970-01-01, y becomes 1969, so era=4, yoe=369
    // and doy=306, giving doe=135080; 584388+135080−719468 is 0, plus 40587 gives 40587.
    return era * 146097 + doe - 719468 + 40587;
}

// Inverse of daysFromCivil: 40587 gives back 1970-01-01. The floor-style era makes counts before
// the epoch come out right as well.
void civilFromDays(int days, int& y, int& m, int& d)
{
    int z = days - 40587 + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

std::string intToStr(std::int64_t value)
{
    return std::to_string(value);
}

std::string floatToStr(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0)
        return "0";
    char buf[64];
    const double mag = std::fabs(value);
    // Very large or very small magnitudes use scientific form. For 1.5e20, "%.14E" gives
    // "1.50000000000000E+20", which trims to "1,5E20"; 1e-6 gives "1E-6".
    if (mag >= 1e15 || mag < 1e-5) {
        std::snprintf(buf, sizeof buf, "%.14E", value);
        // Mantissa without trailing zeros, exponent without leading zeros: 1,5E20
        std::string s(buf);
        const auto e = s.find('E');
        std::string mant = s.substr(0, e), exp = s.substr(e + 1);
        while (!mant.empty() && mant.back() == '0')
            mant.pop_back();
        if (!mant.empty() && mant.back() == '.')
            mant.pop_back();
        const bool neg = exp[0] == '-';
        size_t i = 1;
        while (i + 1 < exp.size() && exp[i] == '0')
            ++i;
        s = mant + "E" + (neg ? "-" : "") + exp.substr(i);
        for (char& c : s)
            if (c == '.')
                c = ',';
        return s;
    }
    // 15 significant digits in fixed notation.
    const int intDigits = mag >= 1 ? int(std::floor(std::log10(mag))) + 1 : 0;
    int decimals = 15 - intDigits;
    if (mag < 1) {
        // For 0.00123 the floor of log10 is −3, so lead is 2 and 17 decimals keep 15 significant
        // digits.
        const int lead = -int(std::floor(std::log10(mag))) - 1; // zeros after the comma
        decimals = 15 + lead;
    }
    if (decimals < 0)
        decimals = 0;
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s(buf);
    // Trailing zeros are cut only after a point: 123.456 prints with 12 decimals as
    // "123.456000000000" and ends as "123,456".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    // A tiny negative value can print as "-0" once its zeros are cut; it is shown as "0".
    if (s == "-0")
        s = "0";
    for (char& c : s)
        if (c == '.')
            c = ',';
    return s;
}

std::string dateTimeToStr(const DateTime& t)
{
    char buf[64];
    // Midnight with no fraction prints only the date, so a pure date reads "05.03.2024" without a
    // time.
    if (t.hour == 0 && t.minute == 0 && t.second == 0 && t.fraction == 0)
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", t.day, t.month, t.year);
    else
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                      t.second);
    return buf;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads up to maxDigits digits; false when there is none.
bool number(std::string_view s, size_t& i, int& out, int maxDigits = 9)
{
    const size_t start = i;
    long v = 0;
    // maxDigits stops reading early, so with a limit of 2, "2024" reads only "20" and leaves the
    // rest for the caller to reject.
    while (i < s.size() && isDigit(s[i]) && int(i - start) < maxDigits)
        v = v * 10 + (s[i++] - '0');
    out = int(v);
    return i > start;
}

bool validDate(int y, int m, int d)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // February gains a day only in Gregorian leap years: 29.02.2000 passes, 29.02.1900 fails.
    return d <= days[m - 1] + (m == 2 && leap);
}

int currentYear()
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // The year comes from local time, not UTC.
    localtime_r(&now, &tm);
    return tm.tm_year + 1900;
}

} // namespace

std::optional<DateTime> strToDateTime(std::string_view text)
{
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    skipBlanks();
    DateTime t;
    int a = 0, b = 0, c = 0;
    const size_t firstStart = i;
    if (!number(text, i, a))
        return std::nullopt;
    const size_t firstLen = i - firstStart;
    // The ISO form needs exactly four digits before the dash; anything else must be the German
    // "d.m[.y]" form.
    if (i < text.size() && text[i] == '-' && firstLen == 4) { // yyyy-mm-dd
        ++i;
        if (!number(text, i, b, 2) || i >= text.size() || text[i] != '-')
            return std::nullopt;
        ++i;
        if (!number(text, i, c, 2))
            return std::nullopt;
        t.year = a, t.month = b, t.day = c;
        if (i < text.size() && text[i] == 'T')
            text.remove_prefix(0), ++i;
    } else {
        if (i >= text.size() || text[i] != '.')
            return std::nullopt;
        ++i;
        if (!number(text, i, b, 2))
            return std::nullopt;
        // Without a year, or with a final dot and no digits after it, the current year is used.
        t.day = a, t.month = b, t.year = currentYear();
        if (i < text.size() && text[i] == '.') {
            ++i;
            const size_t ys = i;
            if (number(text, i, c, 4)) {
                t.year = c;
                // One- or two-digit years pivot at 70: "01.02.24" is 2024 and "01.02.85" is 1985;
                // three or four digits are taken as written.
                if (i - ys <= 2)
                    t.year = c < 70 ? 2000 + c : 1900 + c;
            }
        }
    }
    skipBlanks();
    // A time is "h:m" or "h:m:s" with only blanks after it; anything else, or an hour above 23,
    // rejects the whole text.
    if (i < text.size()) {
        int h = 0, n = 0, s = 0;
        if (!number(text, i, h, 2) || i >= text.size() || text[i] != ':')
            return std::nullopt;
        ++i;
        if (!number(text, i, n, 2))
            return std::nullopt;
        if (i < text.size() && text[i] == ':') {
            ++i;
            if (!number(text, i, s, 2))
                return std::nullopt;
        }
        skipBlanks();
        if (i < text.size() || h > 23 || n > 59 || s > 59)
            return std::nullopt;
        t.hour = h, t.minute = n, t.second = s;
    }
    // The date is checked last, so "31.04.2024" parses fully and then yields nullopt.
    if (!validDate(t.year, t.month, t.day))
        return std::nullopt;
    return t;
}

std::string upperCase(std::string_view text)
{
    std::string out(text);
    // Works byte by byte, so the length never changes; ASCII a–z move down by 32 and the listed
    // high bytes map as their comments show.
    for (char& ch : out) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z')
            ch = char(c - 32);
        else if (c == 0x9A || c == 0x9C || c == 0x9E) // š œ ž
            ch = char(c - 16);
        else if (c == 0xFF) // ÿ
            ch = char(0x9F);
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) // à..þ except ÷
            ch = char(c - 32);
    }
    return out;
}

std::string listValue(std::string_view lines, std::string_view name)
{
    const std::string key = upperCase(name);
    size_t pos = 0;
    // Using <= lets a last line without a newline be read too. Keys and names compare uppercased,
    // but blanks around '=' are kept, so "NAME = x" does not match "NAME". The first matching line
    // wins, and no match gives an empty string.
    while (pos <= lines.size()) {
        size_t end = lines.find('\n', pos);
        if (end == std::string_view::npos)
            end = lines.size();
        std::string_view line = lines.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos && upperCase(line.substr(0, eq)) == key)
            return std::string(line.substr(eq + 1));
        pos = end + 1;
    }
    return {};
}

std::string getPos(std::string_view text, std::int64_t index, std::string_view separator)
{
    if (index < 0)
        return {};
    // The index is zero-based: getPos("a;b;c", 1, ";") gives "b", and index 3 gives an empty
    // string. With an empty separator, only index 0 returns the whole text.
    if (separator.empty())
        return index == 0 ? std::string(text) : std::string();
    size_t start = 0;
    for (std::int64_t i = 0; i < index; ++i) {
        const size_t next = text.find(separator, start);
        if (next == std::string_view::npos)
            return {};
        start = next + separator.size();
    }
    const size_t end = text.find(separator, start);
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

double strToFloat(std::string_view text)
{
    std::string buf;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        buf += text[i++];
    bool sep = false;
    // Comma or dot is taken once as the decimal mark, and reading stops at the next char that is
    // neither a digit nor that first mark: "12,5kg" gives 12.5, "1.234,5" gives 1.234.
    while (i < text.size()) {
        const char c = text[i];
        if (isDigit(c))
            buf += c;
        else if ((c == ',' || c == '.') && !sep)
            buf += '.', sep = true;
        else
            break;
        ++i;
    }
    if (buf.empty() || buf == "-" || buf == "+")
        return 0;
    errno = 0;
    const double v = std::strtod(buf.c_str(), nullptr);
    return std::isfinite(v) ? v : 0;
}

std::int32_t strToInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        neg = text[i++] == '-';
    long long v = 0;
    while (i < text.size() && isDigit(text[i])) {
        v = v * 10 + (text[i++] - '0');
        // Capping at 2^32 keeps the long long from overflowing on long digit runs; the sign is
        // then applied and the value saturated, so "-99999999999" gives INT32_MIN.
        if (v > 1LL << 32)
            v = 1LL << 32;
    }
    if (neg)
        v = -v;
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return std::int32_t(v);
}

namespace {
char side(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    // Blank or empty text gives '\0', which matches neither side, so all three sh* functions
    // return 0 for it.
    if (i >= s.size())
        return '\0';
    // "+" and "-" are the sides as shown with the +/- display and written in imported files.
    switch (s[i]) {
    case '+':
        return 'S';
    case '-':
        return 'H';
    default:
        // Any other letter counts by its uppercase form, so "soll" is 'S' and "h" is 'H'.
        return char(std::toupper(static_cast<unsigned char>(s[i])));
    }
}
} // namespace

double shSoll(std::string_view s, double amount) { return side(s) == 'S' ? amount : 0.0; }
double shHaben(std::string_view s, double amount) { return side(s) == 'H' ? amount : 0.0; }
double shBetrag(std::string_view s, double amount)
{
    switch (side(s)) {
    case 'S':
        return amount;
    case 'H':
        return -amount;
    default:
        return 0.0;
    }
}

double runden(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // Decimals are clamped to ±15. A negative count rounds to tens or hundreds: runden(1234, -2)
    // scales to 12.34, floors 12.84 to 12, and returns 1200.
    if (decimals > 15)
        decimals = 15;
    if (decimals < -15)
        decimals = -15;
    const double f = std::pow(10.0, decimals);
    const double scaled = std::fabs(value) * f;
    if (scaled >= 9e15) // beyond double precision nothing is left to round
        return value;
    // The small allowance keeps 1.005 (stored as 1.00499999...) rounding up as written.
    const double r = std::floor(scaled + 0.5 + 1e-9 * std::max(1.0, scaled)) / f;
    return value < 0 ? -r : r;
}

std::string version(std::string_view what)
{
    // The keys match case-insensitively; an unknown key returns an empty string.
    const std::string w = upperCase(what);
    if (w == "FILEVERSION")
        return BRQ_UDF_VERSION;
    if (w == "FILEDATUM")
        return BRQ_UDF_DATE;
    if (w == "PRODUCTNAME")
        return "brq_udf";
    return {};
}

double diskFree(std::string_view where)
{
    std::string path(where);
    // "host:/folder" names a folder on the server itself.
    const size_t colon = path.find(":/");
    // "srv:/data/x.fdb" becomes "/data/x.fdb"; a colon at position 0, or one not followed by '/',
    // leaves the path as it is.
    if (colon != std::string::npos && colon > 0)
        path = path.substr(colon + 1);
    if (path.empty())
        return 0;
    struct statvfs st {};
    while (statvfs(path.c_str(), &st) != 0) {
        // A file that does not exist yet: try its folder.
        const size_t slash = path.find_last_of('/');
        // Each failing statvfs drops the last path part. A relative path without a slash ends at
        // 0, and "/x" falls back to the root.
        if (slash == std::string::npos || slash == 0)
            return slash == 0 && statvfs("/", &st) == 0 ? double(st.f_bavail) * double(st.f_frsize) / 1048576.0 : 0;
        path.resize(slash);
    }
    // Blocks free to unprivileged users times the fragment size, in units of 2^20 bytes.
    return double(st.f_bavail) * double(st.f_frsize) / 1048576.0;
}

} // namespace brq
