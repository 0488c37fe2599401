/*
 * Scans C++ source text for tests. splitCpp copies the source and blanks its comments, string
 * literals and character literals with spaces. Newlines are kept, so offsets and line numbers in
 * the blanked code match the original. It also records each string literal's span and text.
 * statementTexts merges adjacent literals into the text of one statement, enclosingBody and
 * functionBody find brace-delimited bodies in the blanked code, and sourceRoot, readText and
 * lineAt locate files, read them and turn offsets into line numbers.
 */
#include "SourceScan.h"

#include "admin/tests/metadaten/MetaDatenModel.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace vamo::test::source {

QString sourceRoot()
{
    // The source root is two directory levels above the metadata folder.
    QDir dir(vamo::metadaten::metaDatenFolder());
    dir.cdUp();
    dir.cdUp();
    return dir.absolutePath();
}


CppSource splitCpp(const QString& src)
{
    CppSource out;
    out.code = src;
    // Blanking never touches newlines and stops at the end of the code, even when an unterminated
    // token runs past it.
    const auto blank = [&out](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < out.code.size(); ++k)
            if (out.code[k] != u'\n')
                out.code[k] = u' ';
    };
    // \G anchors the match at position i; the delimiter is 0 to 16 characters without '(' or
    // whitespace, e.g. R"x(…)x" closes at )x".
    static const QRegularExpression rawStart(QStringLiteral("\\G(?:u8|u|U|L)?R\"([^(\\s]{0,16})\\("));
    const qsizetype n = src.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = src[i];
        // A line comment is blanked up to, but not including, its newline; without a newline it
        // runs to the end of the text.
        if (c == u'/' && i + 1 < n && src[i + 1] == u'/') {
            const qsizetype e = src.indexOf(u'\n', i);
            blank(i, e < 0 ? n : e);
            i = e < 0 ? n : e;
            continue;
        }
        if (c == u'/' && i + 1 < n && src[i + 1] == u'*') {
            qsizetype e = src.indexOf(QStringLiteral("*/"), i + 2);
            e = e < 0 ? n : e + 2;
            blank(i, e);
            i = e;
            continue;
        }
        // The preceding character must not be part of an identifier, so a name ending in R or L
        // does not start a raw string.
        if ((c == u'R' || c == u'u' || c == u'U' || c == u'L')
            && (i == 0 || !(src[i - 1].isLetterOrNumber() || src[i - 1] == u'_'))) {
            if (const QRegularExpressionMatch m = rawStart.match(src, i); m.hasMatch()) {
                const QString close = QLatin1Char(')') + m.captured(1) + QLatin1Char('"');
                const qsizetype s = m.capturedEnd(0);
                qsizetype e = src.indexOf(close, s);
                if (e < 0)
                    e = n;
                // A raw literal's text is exactly what lies between the parentheses; if it has no
                // close it runs to the end of the source.
                out.literals.push_back({i, e + close.size(), src.mid(s, e - s)});
                blank(i, e + close.size());
                i = e + close.size();
                continue;
            }
        }
        // An ordinary string ends at its closing quote or at the end of the line; escapes are kept
        // as written, two characters each, and the quotes are left out of the text.
        if (c == u'"') {
            QString text;
            qsizetype j = i + 1;
            while (j < n && src[j] != u'"' && src[j] != u'\n') {
                if (src[j] == u'\\' && j + 1 < n) {
                    text += src.mid(j, 2);
                    j += 2;
                } else {
                    text += src[j++];
                }
            }
            out.literals.push_back({i, j + 1, text});
            blank(i, j + 1);
            i = j + 1;
            continue;
        }
        // A quote right after a digit is taken as a digit separator, as in 1'000, not as the start
        // of a character literal.
        if (c == u'\'' && !(i > 0 && src[i - 1].isDigit())) {
            qsizetype j = i + 1;
            while (j < n && src[j] != u'\'' && src[j] != u'\n')
                j += src[j] == u'\\' ? 2 : 1;
            blank(i, j + 1);
            i = j + 1;
            continue;
        }
        ++i;
    }
    return out;
}

std::vector<Literal> statementTexts(const CppSource& s)
{
    // The gap between two literals may hold only whitespace, closing parentheses and an optional
    // '+' with QStringLiteral( or QLatin1String(; e.g. "a " "b" or "a " + QStringLiteral("b").
    static const QRegularExpression joint(QStringLiteral("^[\\s)]*(?:\\+\\s*(?:QStringLiteral|QLatin1String)?\\s*\\(?\\s*)?$"));
    std::vector<Literal> out;
    for (const Literal& l : s.literals) {
        if (!out.empty() && joint.match(s.code.mid(out.back().end, l.offset - out.back().end)).hasMatch()
            && !s.code.mid(out.back().end, l.offset - out.back().end).contains(u';')) {
            // Extending `end` makes the next gap be measured from the end of the merged text.
            out.back().text += l.text;
            out.back().end = l.end;
            continue;
        }
        out.push_back(l);
    }
    return out;
}

std::optional<std::pair<qsizetype, qsizetype>> enclosingBody(const QString& code, qsizetype at)
{
    static const QRegularExpression namespaceHead(QStringLiteral("(?:\\bnamespace\\b[\\w\\s:]*|\\bextern\\s*)$"));
    // This stack holds the open braces, each marked with whether it opens a namespace or extern
    // block.
    std::vector<std::pair<qsizetype, bool>> open; // position, is a namespace's
    qsizetype outer = -1;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'{') {
            qsizetype b = i - 1;
            // The brace's head is the text back to the previous ';', '{' or '}'.
            while (b >= 0 && code[b] != u';' && code[b] != u'{' && code[b] != u'}')
                --b;
            const bool ns = namespaceHead.match(code.mid(b + 1, i - b - 1).trimmed()).hasMatch();
            open.emplace_back(i, ns);
            // Only the outermost brace that is not a namespace's is tracked, so nested blocks
            // inside a body never count as a body of their own.
            if (!ns && outer < 0)
                outer = i;
        } else if (c == u'}' && !open.empty()) {
            const auto [start, ns] = open.back();
            open.pop_back();
            if (!ns && start == outer) {
                // The body is returned only if `at` lies strictly between its two braces;
                // otherwise the search goes on with the next outermost body.
                if (at > start && at < i)
                    return std::make_pair(start, i);
                outer = -1;
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> functionBody(const QString& code, const QString& name)
{
    // The name is inserted unescaped; the head is the parameter list without braces or semicolons,
    // then any qualifiers before '{'.
    const QRegularExpression head(QStringLiteral("\\b%1\\s*\\([^;{}]*\\)[^;{}()]*\\{").arg(name));
    for (QRegularExpressionMatchIterator it = head.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A definition, not a call inside another function's body.
        if (enclosingBody(code, m.capturedStart(0)))
            continue;
        int depth = 0;
        for (qsizetype i = m.capturedEnd(0) - 1; i < code.size(); ++i) {
            depth += code[i] == u'{' ? 1 : code[i] == u'}' ? -1 : 0;
            if (depth == 0)
                return code.mid(m.capturedEnd(0) - 1, i - m.capturedEnd(0) + 2);
        }
    }
    return std::nullopt;
}

QString readText(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty string; the bytes are read as Latin-1.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

int lineAt(const QString& text, qsizetype offset)
{
    // The line number is 1-based: the count of newlines before the offset, plus one.
    return int(text.left(offset).count(u'\n')) + 1;
}

} // namespace vamo::test::source
