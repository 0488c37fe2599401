#include "plugins/reporter/ReportSql.h"

#include "plugins/reporter/ReportDefinition.h"

#include <QRegularExpression>

namespace vamo::report {

QString fillSqlSlots(const QString& sql, const QString& filterSql, const QString& orderSql)
{
    static const QRegularExpression order(QStringLiteral("\\{OrderSQL(?:\\|([^}]*))?\\}"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    const QString filter = filterSql.trimmed();
    out.replace(QStringLiteral("{FilterSQL}"), filter.isEmpty() ? QStringLiteral("1=1") : u'(' + filter + u')',
                Qt::CaseInsensitive);
    QString result;
    qsizetype at = 0;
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
    while (trimmed.endsWith(u';'))
        trimmed = trimmed.chopped(1).trimmed();
    if (trimmed.contains(u';'))
        throw ReportError(QStringLiteral("Die Abfrage eines Berichts darf nur eine Anweisung enthalten"));
    static const QRegularExpression first(QStringLiteral("^\\(*\\s*(\\w+)"));
    const QString word = first.match(trimmed).captured(1).toUpper();
    if (word != QLatin1String("SELECT") && word != QLatin1String("WITH"))
        throw ReportError(QStringLiteral("Die Abfrage eines Berichts muss ein SELECT sein"));
}

QString Preparation::statement() const
{
    QStringList args;
    for (const QString& a : arguments)
        args.append(u':' + a);
    return QStringLiteral("EXECUTE PROCEDURE ") + procedure + (args.isEmpty() ? QString() : u' ' + args.join(QStringLiteral(", ")));
}

std::optional<Preparation> parsePreparation(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression call(QStringLiteral("^(BRQ_VAMO_[A-Z0-9_$]+)\\s*(?:\\((.*)\\))?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression arg(QStringLiteral("^:(VAR_[A-Za-z0-9_]+)$"));
    const auto m = call.match(t);
    if (!m.hasMatch())
        throw ReportError(QStringLiteral("Vorbereitung \"%1\": erlaubt ist nur eine Prozedur BRQ_VAMO_...").arg(t));
    Preparation p;
    p.procedure = m.captured(1).toUpper();
    const QString args = m.captured(2).trimmed();
    if (!args.isEmpty()) {
        for (const QString& a : args.split(u',')) {
            const auto am = arg.match(a.trimmed());
            if (!am.hasMatch())
                throw ReportError(
                    QStringLiteral("Vorbereitung \"%1\": Argumente sind nur Variablen wie :VAR_Name").arg(t));
            p.arguments.append(am.captured(1));
        }
    }
    return p;
}

} // namespace vamo::report
