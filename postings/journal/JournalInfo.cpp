/*
 * Builds the text rows of the journal's info table. InfoLines keeps one row per label: AddInfoLine
 * appends to a row and SetBalanceLine replaces it, so rows stay in the order in which their labels
 * first appeared. buildInfoLines fills the posting's period, change, import and document rows.
 * buildBalanceLines fills plan, actual and deviation per key through the supplied name and sum
 * callbacks, which lookupName and sumAutoCosts can serve from the database with the statements of
 * JournalSql. addFailureLine adds a bounded reason under the translated error label.
 */
#include "postings/journal/JournalInfo.h"

#include "framework/core/Helpers.h"
#include "framework/core/Translation.h"
#include "framework/data/FieldValues.h"
#include "postings/journal/JournalSql.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/ktools/Periods.h"

namespace vamo::postings::journal {

using datamodule::selectFirst;

// Linear search on the exact label. Both adders look here before they push, so each label is held
// by one row at most.
InfoRow* InfoLines::find(const QString& label)
{
    for (InfoRow& r : rows_)
        if (r.label == label)
            return &r;
    return nullptr;
}

QString InfoLines::info(const QString& label) const
{
    for (const InfoRow& r : rows_)
        if (r.label == label)
            return r.info;
    return {};
}

void InfoLines::AddInfoLine(const QString& label, const QString& text)
{
    // A further text for an existing label is joined with ", " only when the row already has text:
    // adding "" and then "Datum: x" gives "Datum: x", not ", Datum: x".
    if (InfoRow* r = find(label)) {
        if (!r->info.isEmpty())
            r->info += QStringLiteral(", ");
        r->info += text;
        return;
    }
    rows_.push_back({label, text, {}, {}});
}

void InfoLines::SetBalanceLine(const QString& label, const QString& plan, const QString& actual,
                               const QString& deviation)
{
    // The row keeps its position and all three texts are replaced, so a repeated call for the same
    // label leaves one row with the latest sums.
    if (InfoRow* r = find(label)) {
        *r = {label, plan, actual, deviation};
        return;
    }
    rows_.push_back({label, plan, actual, deviation});
}

void buildInfoLines(InfoLines& lines, const PostingInfo& p, const ktools::FiscalYearSettings& fy)
{
    // Only postings whose trimmed origin starts with E count as imported, and only they get the
    // import row and the document details.
    const bool imported = p.herkunft.trimmed().startsWith(u'E');
    // monat is year * 100 + month: 202403 gives the year text 2024 and the fiscal period text of
    // month 3. Values up to 190000, the default 0 among them, give no period row.
    if (p.monat > 190000) {
        const QString m = QString::number(p.monat);
        lines.AddInfoLine(QStringLiteral("Buchungs-"), QStringLiteral("Jahr: ") + m.left(4));
        lines.AddInfoLine(QStringLiteral("Buchungs-"),
                          QStringLiteral(" Periode: ") + ktools::MonthToFiscalPeriodText(fy, m.mid(4, 2).toInt()));
    }
    const QString change = QStringLiteral("letzte Änderung");
    const QString import = QStringLiteral("Import aus");
    // Empty text only creates the row, so "letzte Änderung" (and for imports "Import aus") take
    // their place in the order before the rows filled below.
    lines.AddInfoLine(change, QString());
    if (imported)
        lines.AddInfoLine(import, QString());
    lines.AddInfoLine(change, QStringLiteral("Datum: ") + p.aenddatum);
    lines.AddInfoLine(change, QStringLiteral("Bediener: ") + p.aendbed);
    lines.AddInfoLine(change, QStringLiteral("Journalnr.: ") + p.journalnr);
    lines.AddInfoLine(QStringLiteral("Buchungstext"), p.butext);
    // Manual postings end here, after the change and posting-text rows.
    if (!imported)
        return;
    // The number and the name go into the import row reserved above; the name is appended whenever
    // it is not null.
    if (p.importnr > 0) {
        lines.AddInfoLine(import, QString::number(p.importnr));
        if (!p.importName.isNull())
            lines.AddInfoLine(import, QLatin1Char(' ') + p.importName);
    }
    const QString beleg = QStringLiteral("Beleg-Info");
    if (!p.belegnr.isEmpty())
        lines.AddInfoLine(beleg, QStringLiteral("Belegnummer: ") + p.belegnr);
    if (!p.belegart.isEmpty())
        lines.AddInfoLine(beleg, QStringLiteral("Belegart: ") + p.belegart);
    if (p.morvaperiode > 0)
        lines.AddInfoLine(beleg, QStringLiteral("Periode: ") + QString::number(p.morvaperiode));
    // The counter account counts as set only above 0.009 and is shown without decimals: 4711.0
    // shows as 4711.
    if (p.gegenkto > 0.009)
        lines.AddInfoLine(beleg, QStringLiteral("Gegenkonto: ") + QString::number(p.gegenkto, 'f', 0));
}

void addFailureLine(InfoLines& lines, const QString& what, const QString& reason)
{
    // simplified() puts the reason on one line. It is then cut to 240 characters, the last being
    // an ellipsis: a 300-character reason keeps 239 characters plus the ellipsis.
    constexpr qsizetype kLongest = 240;
    QString said = reason.simplified();
    if (said.size() > kLongest)
        said = said.left(kLongest - 1) + QChar(0x2026);
    // An empty reason leaves only what; otherwise what and the reason are joined by one space.
    lines.AddInfoLine(sTranslate(QStringLiteral("Fehler"), QStringLiteral("kbuchen_1601")),
                      said.isEmpty() ? what : what + u' ' + said);
}

QString counterAccountKind(const QString& herkunft)
{
    const QString h = herkunft.trimmed();
    // contains() is a substring test on "MU EU", so "MU", "EU", "M", "U" and "E" all give IST. The
    // empty origin is excluded explicitly because every string contains it.
    return !h.isEmpty() && QStringLiteral("MU EU").contains(h) ? QStringLiteral("IST") : QStringLiteral("STAT");
}

void buildBalanceLines(InfoLines& lines, const BalanceInput& p, const NameOf& nameOf, const SumOf& sumOf)
{
    const QString money = QStringLiteral("###,###,##0.00");
    // Each balance row sums PLAN and the given actual kind for one key and shows plan, actual and
    // plan minus actual: plan 1000 and actual 250 give a deviation of 750.00.
    const auto add = [&](const QString& label, const QString& column, const QVariant& value, const QString& kind2) {
        const double a = sumOf(column, value, QStringLiteral("PLAN"));
        const double b = sumOf(column, value, kind2);
        lines.SetBalanceLine(label, data::formatFloat(money, a), data::formatFloat(money, b),
                             data::formatFloat(money, a - b));
    };
    // The account and the cost type always get a row compared with IST. The cost type is summed by
    // its number but labelled with its cell text.
    add(p.ktnr + QLatin1Char(' ') + nameOf(QStringLiteral("ktnr"), p.ktnr), QStringLiteral("ktnr"), p.ktnr,
        QStringLiteral("IST"));
    add(p.koartnrText + QLatin1Char(' ') + nameOf(QStringLiteral("koartnr"), p.koartnrText), QStringLiteral("koartnr"),
        p.koartnr, QStringLiteral("IST"));
    // A counter account is summed in the ktnr column against IST or STAT, as its origin decides; a
    // blank one gets no row.
    if (!p.gktnr.trimmed().isEmpty())
        add(p.gktnr + QLatin1Char(' ') + nameOf(QStringLiteral("gktnr"), p.gktnr), QStringLiteral("ktnr"), p.gktnr,
            counterAccountKind(p.herkunft));
}

QString lookupName(TsDatabase& db, const QString& fieldName, const QString& value)
{
    const std::optional<NameLookup> q = nameLookup(fieldName, value);
    // nameLookup gives nothing for a blank key or one that is not a finite number, which yields an
    // empty name without a query.
    if (!q)
        return {};
    const auto row = selectFirst(db, q->sql, {{q->param, q->value}});
    // The first column of the first row, or empty when nothing matched.
    return row && !row->values.isEmpty() ? row->values.front().toString() : QString();
}

double sumAutoCosts(TsDatabase& db, const QString& column, const QVariant& value, const QString& kind, int fromMonat,
                    int toMonat)
{
    // A null or blank key sums to 0 without a query. A column other than ktnr or koartnr makes
    // sumAutoCostsSelect throw before any query.
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return 0;
    const auto row = selectFirst(db, sumAutoCostsSelect(column),
                                 {{QStringLiteral("feldwert"), value},
                                  {QStringLiteral("kostendef"), kind},
                                  {QStringLiteral("von"), fromMonat},
                                  {QStringLiteral("bis"), toMonat}});
    return row && !row->values.isEmpty() ? row->values.front().toDouble() : 0.0;
}

} // namespace vamo::postings::journal
