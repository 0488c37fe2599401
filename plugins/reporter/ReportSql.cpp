/*
 * Prepares the SQL of a report before it runs. fillSqlSlots splices the filter and order texts
 * into their slots. checkSingleSelect strips string literals and comments and insists on one
 * SELECT or WITH statement. parsePreparation reads the optional stored-procedure call into a
 * Preparation whose statement and parameters carry every argument as a bound value. The run calls
 * these in that order, executes the preparation, and then opens the select.
 */
#include "plugins/reporter/ReportSql.h"

#include "plugins/reporter/ReportDefinition.h"

#include <QRegularExpression>

namespace vamo::report {

// Every {FilterSQL} is replaced, in any case, before the order slots are scanned. Each {OrderSQL}
// slot takes orderSql when given, else its own default after '|', else "1". Example: with an empty
// orderSql, "order by {OrderSQL|NAME}" becomes "order by NAME".
QString fillSqlSlots(const QString& sql, const QString& filterSql, const QString& orderSql)
{
    static const QRegularExpression order(QStringLiteral("\\{OrderSQL(?:\\|([^}]*))?\\}"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    const QString filter = filterSql.trimmed();
    // The parentheses keep an OR inside the filter from loosening the surrounding condition. The
    // "1=1" keeps a "where ... and {FilterSQL}" valid when no filter is given.
    out.replace(QStringLiteral("{FilterSQL}"), filter.isEmpty() ? QStringLiteral("1=1") : u'(' + filter + u')',
                Qt::CaseInsensitive);
    QString result;
    qsizetype at = 0;
    // Rebuilds the text piece by piece: the text between matches is copied, and each match is
    // replaced by its order text.
    for (auto it = order.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        result += QStringView(out).mid(at, m.capturedStart() - at);
        QString o = orderSql.trimmed();
        if (o.isEmpty())
            o = m.captured(1).trimmed();
        result += o.isEmpty() ? QStringLiteral("1") : o;
        at = m.capturedEnd();
    }
    result += QStringView(out).mid(at);
    return result;
}

void checkSingleSelect(const QString& sql)
{
    // The statement text without string literals and comments.
    QString code;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == c) {
                    // A doubled quote is an escaped quote and does not end the literal, so 'it''s'
                    // stays one literal.
                    if (j + 1 < sql.size() && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            if (j >= sql.size())
                throw ReportError(QStringLiteral("Nicht abgeschlossene Zeichenkette in der Abfrage"));
            code += QStringLiteral(" '' ");
            i = j;
        } else if (c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') {
            // Stops on the newline itself, which the loop's ++i then steps over.
            while (i < sql.size() && sql[i] != u'\n')
                ++i;
            code += u' ';
        } else if (c == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                throw ReportError(QStringLiteral("Nicht abgeschlossener Kommentar in der Abfrage"));
            i = end + 1;
            code += u' ';
        } else {
            code += c;
        }
    }
    QString trimmed = code.trimmed();
    // Trailing semicolons are allowed, so "select 1;;" passes; any ';' left after that means a
    // second statement.
    while (trimmed.endsWith(u';'))
        trimmed = trimmed.chopped(1).trimmed();
    if (trimmed.contains(u';'))
        throw ReportError(QStringLiteral("Die Abfrage eines Berichts darf nur eine Anweisung enthalten"));
    // Opening parentheses may come before the first word, so "(select ...)" passes. Empty text
    // yields no word and raises.
    static const QRegularExpression first(QStringLiteral("^\\(*\\s*(\\w+)"));
    const QString word = first.match(trimmed).captured(1).toUpper();
    if (word != QLatin1String("SELECT") && word != QLatin1String("WITH"))
        throw ReportError(QStringLiteral("Die Abfrage eines Berichts muss ein SELECT sein"));
}

namespace {

// Numbered by the argument's 1-based position among all arguments, so the second argument is ARG_2
// even when the first is a variable.
QString constantName(qsizetype index)
{
    return QStringLiteral("ARG_") + QString::number(index + 1);
}

// The arguments between the parentheses: ":VAR_x" or a quoted constant, separated by commas.
QList<PreparationArgument> preparationArguments(const QString& text, const QString& whole)
{
    const auto fault = [&] {
        return ReportError(
            QStringLiteral("Vorbereitung \"%1\": Argumente sind nur Variablen wie :VAR_Name und Texte in '...'")
                .arg(whole));
    };
    // \G anchors the match at the offset given to match(), so the variable must start exactly at
    // i.
    static const QRegularExpression variable(QStringLiteral("\\G:(VAR_[A-Za-z0-9_]+)"));
    QList<PreparationArgument> out;
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && text[i].isSpace())
            ++i;
    };
    skipBlanks();
    // Blank or empty text between the parentheses gives no arguments.
    if (i == text.size())
        return out;
    for (;;) {
        skipBlanks();
        PreparationArgument a;
        // Inside a quoted constant a doubled quote adds one quote, so 'it''s' gives it's; a quote
        // left unclosed raises.
        if (i < text.size() && text[i] == u'\'') {
            for (++i;; ++i) {
                if (i >= text.size())
                    throw fault();
                if (text[i] == u'\'') {
                    if (i + 1 < text.size() && text[i + 1] == u'\'') {
                        a.constant += u'\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                a.constant += text[i];
            }
        } else {
            const auto m = variable.match(text, i);
            if (!m.hasMatch())
                throw fault();
            a.variable = m.captured(1);
            i = m.capturedEnd();
        }
        out.append(a);
        // After each argument only a comma or the end may follow. A missing comma raises, and so
        // does a trailing comma, because no argument follows it.
        skipBlanks();
        if (i == text.size())
            return out;
        if (text[i] != u',')
            throw fault();
        ++i;
    }
}

} // namespace

// Example: the arguments :VAR_A and 'x' give "EXECUTE PROCEDURE BRQ_VAMO_X :VAR_A, :ARG_2"; with
// no arguments only the name follows.
QString Preparation::statement() const
{
    QStringList args;
    for (qsizetype i = 0; i < arguments.size(); ++i)
        args.append(u':' + (arguments[i].variable.isEmpty() ? constantName(i) : arguments[i].variable));
    return QStringLiteral("EXECUTE PROCEDURE ") + procedure + (args.isEmpty() ? QString() : u' ' + args.join(QStringLiteral(", ")));
}

// The keys match the names statement() writes, with variables upper-cased, since prepare looks
// each parameter up by its upper-cased name. A variable absent from vars binds an invalid
// QVariant.
QVariantMap Preparation::parameters(const QVariantMap& vars) const
{
    QVariantMap out;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const PreparationArgument& a = arguments[i];
        if (a.variable.isEmpty())
            out.insert(constantName(i), a.constant);
        else
            out.insert(a.variable.toUpper(), vars.value(a.variable.toUpper()));
    }
    return out;
}

std::optional<Preparation> parsePreparation(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The whole text must be one BRQ_VAMO_ name, in any case, with an optional parenthesised list,
    // so no other statement can be prepared. The greedy list takes everything up to the final ')',
    // across lines.
    static const QRegularExpression call(QStringLiteral("^(BRQ_VAMO_[A-Z0-9_$]+)\\s*(?:\\((.*)\\))?$"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    const auto m = call.match(t);
    if (!m.hasMatch())
        throw ReportError(QStringLiteral("Vorbereitung \"%1\": erlaubt ist nur eine Prozedur BRQ_VAMO_...").arg(t));
    Preparation p;
    // Upper-cased before prepare checks RDB$PROCEDURES and statement() writes the name.
    p.procedure = m.captured(1).toUpper();
    p.arguments = preparationArguments(m.captured(2), t);
    return p;
}

} // namespace vamo::report
