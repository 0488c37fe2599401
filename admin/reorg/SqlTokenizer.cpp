/*
 * Scans the text once from left to right. Each branch consumes characters from the current
 * position and appends at most one token; blanks, comments and stray closing braces are consumed
 * without a token.
 */
#include "admin/reorg/SqlTokenizer.h"

namespace vamo::reorg {

namespace {

bool isOperator(QChar c)
{
    switch (c.unicode()) {
    case u'(': case u')': case u'*': case u'+': case u',': case u'-': case u'/':
    case u':': case u';': case u'<': case u'=': case u'>':
        return true;
    default:
        return false;
    }
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

bool endsWord(QChar c)
{
    return isBlank(c) || isQuote(c) || c == QLatin1Char('{') || c == QLatin1Char('}') || isOperator(c);
}

} // namespace

QStringList Tokenize(QStringView text)
{
    // Two-character operators are tried before single ones: "<=" gives one token, while "=<" gives
    // "=" and "<".
    static const char16_t* const pairs[] = {u":=", u"<=", u">=", u"<>", u"+=", u"-="};
    QStringList tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (isBlank(c)) {
            ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            // An unterminated block comment swallows the rest of the text; the same holds for a
            // brace comment below.
            const qsizetype end = text.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            // Stops before the line break, which the next pass skips as a blank.
            while (i < n && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                ++i;
        } else if (c == QLatin1Char('{')) {
            const qsizetype end = text.indexOf(QLatin1Char('}'), i + 1);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('}')) {
            ++i; // a closing brace without its opening one
        } else if (isQuote(c)) {
            // A doubled delimiter gives one double quote, and a single quote inside a
            // double-quoted string becomes one too, so 'it''s' becomes "it"s".
            QString token(QLatin1Char('"'));
            ++i;
            while (i < n) {
                const QChar s = text[i];
                // A carriage return, together with a following line feed, ends the string and is
                // consumed, and the token is closed with a quote anyway. A lone line feed stays
                // part of the string.
                if (s == QLatin1Char('\r')) {
                    i += (i + 1 < n && text[i + 1] == QLatin1Char('\n')) ? 2 : 1;
                    break;
                }
                if (s == c) {
                    if (i + 1 < n && text[i + 1] == c) {
                        token += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                token += (c == QLatin1Char('"') && s == QLatin1Char('\'')) ? QLatin1Char('"') : s;
                ++i;
            }
            token += QLatin1Char('"');
            tokens << token;
        } else if (isOperator(c)) {
            bool pair = false;
            for (const char16_t* p : pairs) {
                if (c == QChar(p[0]) && next == QChar(p[1])) {
                    tokens << QString::fromUtf16(p, 2);
                    i += 2;
                    pair = true;
                    break;
                }
            }
            if (!pair) {
                tokens << QString(c);
                ++i;
            }
        } else {
            const qsizetype start = i;
            // Words end only at blanks, quotes, braces and operators, so "a.b" stays one word
            // while "a+b" gives three tokens.
            while (i < n && !endsWord(text[i]))
                ++i;
            const QString word = text.mid(start, i - start).toString();
            // A word directly followed by a quote keeps its case; every other word is upper-cased,
            // so "select" gives "SELECT".
            tokens << ((i < n && isQuote(text[i])) ? word : word.toUpper());
        }
    }
    return tokens;
}

} // namespace vamo::reorg
