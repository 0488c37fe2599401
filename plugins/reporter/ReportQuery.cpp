/*
 * Turns a definition's [Abfrage] lines into selection fields and merges their values into the
 * call's parameters. parseQuerySection reuses the selection-file parser. withQueryValues finds the
 * fields left empty through missingFields, lets `ask` edit their defaults and normalises each
 * value by type. Periods are turned into keys by periodMonat against the fiscal year from
 * QueryFiscalYear::of, and the resulting VAR_ lines go ahead of the call's other lines.
 */
#include "plugins/reporter/ReportQuery.h"

#include "plugins/reporter/ReportDefinition.h"
#include "framework/text/PeriodLabelReader.h"

#include <QRegularExpression>
#include <algorithm>

namespace vamo::report {

using vamo::selection::FieldType;
using vamo::selection::SelectionError;

ReportQuery parseQuerySection(const QStringList& lines)
{
    bool anyField = false;
    for (const QString& l : lines) {
        const QString t = l.trimmed();
        anyField = anyField || (!t.isEmpty() && !t.startsWith(u';') && !t.startsWith(u'#'));
    }
    // A section of only blank and comment lines has no fields, so nothing is asked.
    if (!anyField)
        return {};
    try {
        // The lines are parsed as the [Felder] section of a selection file, so field syntax and
        // error texts come from the selection parser.
        ReportQuery q = vamo::selection::parseSelectionFile(QStringLiteral("[Felder]\n") + lines.join(u'\n'));
        q.title = QStringLiteral("Abfrage");
        return q;
    } catch (const SelectionError& e) {
        throw ReportError(QStringLiteral("[Abfrage]: ") + e.text());
    }
}

namespace {

QDate dateOf(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* format : {"d.M.yyyy", "d.M.yy", "yyyy-MM-dd"}) {
        QDate d = QDate::fromString(t, QLatin1String(format));
        // A two-digit year read before 1980 is moved one century on: a date read as 1925 becomes
        // 2025.
        if (d.isValid() && QLatin1String(format) == QLatin1String("d.M.yy") && d.year() < 1980)
            d = d.addYears(100);
        if (d.isValid())
            return d;
    }
    return {};
}

} // namespace

QueryFiscalYear QueryFiscalYear::of(const vamo::plugin::Params& p, const QDate& today)
{
    const QDate von = dateOf(vamo::plugin::unmaskSpecial(p.value(QStringLiteral("VAR_VonGJahr"))));
    const QDate bis = dateOf(vamo::plugin::unmaskSpecial(p.value(QStringLiteral("VAR_BisGJahr"))));
    QueryFiscalYear fy;
    // Without a start date the fiscal year is the calendar year: today in 2024 gives 202401 and
    // 2024.
    if (!von.isValid()) {
        fy.startMonat = today.year() * 100 + 1;
        fy.endYear = today.year();
        return fy;
    }
    fy.startMonat = von.year() * 100 + von.month();
    // Without an end date, a start after January ends in the next year: 01.04.2024 gives 202404
    // and 2025.
    fy.endYear = bis.isValid() ? bis.year() : von.month() > 1 ? von.year() + 1 : von.year();
    return fy;
}

int periodMonat(const QString& value, const QueryFiscalYear& fy, const QString& caption)
{
    const QString v = value.trimmed();
    // A period label as the period lists show it, "PP (MM.YYYY)": read as the program reads it, period 13 as its
    // fiscal year's closing key.
    static const QRegularExpression label(QStringLiteral("^(\\d{1,2}) \\((\\d{2})\\.\\d{4}\\)$"));
    if (const auto m = label.match(v); m.hasMatch() && m.captured(1).toInt() >= 1 && m.captured(1).toInt() <= 13 &&
                                       m.captured(2).toInt() >= 1 && m.captured(2).toInt() <= 12)
        return vamo::text::PeriodLabelToMonat(v);
    bool ok = false;
    const int n = v.toInt(&ok);
    if (ok && n >= 1 && n <= 12) {
        // Periods count from the fiscal year's first month: with 202404, period 10 gives month 13,
        // which wraps to 202501.
        int month = fy.startMonat % 100 + n - 1;
        int year = fy.startMonat / 100;
        if (month > 12) {
            month -= 12;
            ++year;
        }
        return year * 100 + month;
    }
    if (ok && n == 13)
        return fy.endYear * 100 + 13;
    // A key such as 202406 passes unchanged when its year lies in 1900..2999 and its month in
    // 1..13.
    if (ok && n / 100 >= 1900 && n / 100 <= 2999 && n % 100 >= 1 && n % 100 <= 13)
        return n;
    throw ReportError(QStringLiteral("%1: \"%2\" ist keine Periode").arg(caption, v));
}

ReportQuery missingFields(const ReportQuery& query, const vamo::plugin::Params& params)
{
    ReportQuery missing = query;
    missing.fields.clear();
    for (const auto& f : query.fields)
        if (params.value(QStringLiteral("VAR_") + f.name).trimmed().isEmpty())
            missing.fields.append(f);
    for (auto& f : missing.fields) {
        // The list is read under "<NAME>.Liste", without the VAR_ prefix.
        const QString list = params.value(f.name + QStringLiteral(".Liste"));
        if (!list.isEmpty())
            f.list = list.split(u';', Qt::SkipEmptyParts);
    }
    return missing;
}

std::optional<vamo::plugin::Params> withQueryValues(const ReportQuery& query, const vamo::plugin::Params& params,
                                                    const QueryAsk& ask, const QDate& today)
{
    if (query.fields.isEmpty())
        return params;
    const ReportQuery missing = missingFields(query, params);
    QStringList answers;
    for (const auto& f : missing.fields)
        answers.append(f.defaultValue);
    if (ask && !missing.fields.isEmpty() && !ask(missing, answers))
        return std::nullopt;
    const QueryFiscalYear fy = QueryFiscalYear::of(params, today);
    QStringList lines;
    qsizetype answered = 0;
    for (const auto& f : query.fields) {
        QString value = vamo::plugin::unmaskSpecial(params.value(QStringLiteral("VAR_") + f.name));
        if (value.trimmed().isEmpty())
            value = answers.value(answered++);
        try {
            value = vamo::selection::normalisedValue(f, value);
        } catch (const SelectionError& e) {
            throw ReportError(e.text());
        }
        if (f.type == FieldType::Periode)
            value = QString::number(periodMonat(value, fy, f.caption));
        else if (f.type == FieldType::Zahl)
            value.replace(u',', u'.');
        lines.append(QStringLiteral("VAR_") + f.name + u'=' + vamo::plugin::oneLine(value));
    }
    // The call's lines of these names give way to the checked values.
    QStringList rest;
    // Each call line for a query field is dropped, with names compared without case, so every
    // VAR_<NAME> occurs once.
    for (const QString& line : params.lines()) {
        const QString name = line.section(u'=', 0, 0).trimmed();
        const bool replaced = std::any_of(query.fields.begin(), query.fields.end(), [&](const auto& f) {
            return name.compare(QStringLiteral("VAR_") + f.name, Qt::CaseInsensitive) == 0;
        });
        if (!replaced)
            rest.append(line);
    }
    return vamo::plugin::Params(lines + rest);
}

} // namespace vamo::report
