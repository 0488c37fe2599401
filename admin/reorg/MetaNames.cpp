/*
 * Quotes, validates and rejects names and column definitions before they are placed into DDL text.
 * isValidIdentifier is the strict pattern that every identifier check rests on, and
 * checkedIdentifier turns its failure into an exception. isValidColumnDefinition accepts a value
 * only when the whole trimmed string matches a plain type line, or a COMPUTED BY form whose
 * parenthesised expression also passes a balance scan for parentheses, quotes and ";".
 */
#include "admin/reorg/MetaNames.h"

#include <QRegularExpression>

namespace vamo::reorg {

EMetaFileError::EMetaFileError(const QString& file, int line, const QString& what)
    : EFileError(QStringLiteral("Metadatendatei %1, Zeile %2: %3").arg(file).arg(line).arg(what))
{
}

QString QuoteIdentifier(int dialect, const QString& name)
{
    // Dialect 1 cannot quote, so the name is only normalised: " kunde " becomes "KUNDE". In any
    // other dialect a"b becomes "a""b".
    if (dialect == 1)
        return name.trimmed().toUpper();
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString QuoteLiteral(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

bool isValidIdentifier(QStringView name)
{
    // A letter followed by 30 more characters passes; 32 characters fail.
    if (name.isEmpty() || name.size() > 31)
        return false;
    auto asciiLetter = [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    };
    // The letter test is limited to ASCII, so accented letters such as "Ä" are rejected although
    // QChar would call them letters.
    if (!asciiLetter(name.front()))
        return false;
    for (QChar c : name.mid(1))
        if (!asciiLetter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('_') &&
            c != QLatin1Char('$'))
            return false;
    return true;
}

const QString& checkedIdentifier(const QString& name)
{
    if (!isValidIdentifier(name))
        throw EVamo(QStringLiteral("Ungültiger Name \"%1\" in einer Anweisung der Reorganisation.").arg(name));
    return name;
}

namespace {

// An expression in parentheses: balanced, strings closed, no ";" outside strings.
bool isBalancedExpression(QStringView text)
{
    int depth = 0;
    QChar quote;
    for (QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar(); // a doubled quote closes and reopens: still balanced
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return false;
        else if (c == QLatin1Char(';'))
            return false;
    }
    // An unclosed string, as in "(A = 'x)", leaves quote set and fails here.
    return depth == 0 && quote.isNull();
}

} // namespace

bool isValidColumnDefinition(QStringView value)
{
    // The {0,30} after the first letter matches the 31-character limit of isValidIdentifier.
    static const QString ident = QStringLiteral("[A-Za-z][A-Za-z0-9_$]{0,30}");
    static const QString type =
        QStringLiteral("(?:DOUBLE\\s+PRECISION|(?:CHAR|VARCHAR|CSTRING|CHARACTER)\\s*\\(\\s*\\d+\\s*\\)|"
                       "(?:NUMERIC|DECIMAL)\\s*\\(\\s*\\d+\\s*(?:,\\s*\\d+\\s*)?\\)|"
                       "BLOB(?:\\s+SUB_TYPE\\s+-?\\d+)?(?:\\s+SEGMENT\\s+SIZE\\s+\\d+)?|%1)"
                       "(?:\\s+CHARACTER\\s+SET\\s+%1)?")
            .arg(ident);
    static const QString literal = QStringLiteral("(?:'(?:[^']|'')*'|[+-]?\\d+(?:\\.\\d*)?|NULL|USER|'NOW'|%1)")
                                       .arg(QStringLiteral("CURRENT_(?:DATE|TIME|TIMESTAMP|USER)"));
    static const QRegularExpression plain(
        QStringLiteral("^%1(?:\\s+DEFAULT\\s+%2)?(?:\\s+NOT\\s+NULL)?$").arg(type, literal),
        QRegularExpression::CaseInsensitiveOption);
    // The capture runs from the "(" after COMPUTED BY to the final ")", e.g. "(A || B)". Text such
    // as "(A)) ; (B)" matches the pattern, which is why the balance scan follows.
    static const QRegularExpression computed(QStringLiteral("^(?:%1\\s+)?COMPUTED\\s+(?:BY\\s*)?(\\(.*\\))$").arg(type),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::DotMatchesEverythingOption);
    // Trimmed first, because both patterns are anchored with ^ and $.
    const QString v = value.trimmed().toString();
    // Plain type lines are tried first: "VARCHAR(40) DEFAULT 'x' NOT NULL" and a bare domain name
    // both match here.
    if (plain.match(v).hasMatch())
        return true;
    const auto m = computed.match(v);
    return m.hasMatch() && isBalancedExpression(m.capturedView(1));
}

} // namespace vamo::reorg
