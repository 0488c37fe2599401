/*
 * Checks one edited journal-grid cell by its field name and accepts or refuses the edit. checkCell
 * matches the field name, trimmed and lowercased, and hands off to a per-field check. Each check
 * may rewrite the CellEdit's text and value, set handled when the row field was filled some other
 * way, or set useText. All row access, master-data lookups, lookup dialogs and period switches go
 * through the CellCheckContext, so the checks keep no state of their own. Fields without a check
 * are accepted unchanged.
 */
#include "postings/journal/CellChecks.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/TypedNumber.h"
#include "framework/data/FieldValues.h"
#include "postings/journal/DateCompletion.h"
#include "postings/journal/NewRowDefaults.h"
#include "shell/ktools/Periods.h"
#include "shell/ktools/ValueTexts.h"

#include <cmath>

namespace vamo::postings::journal {

using datamodule::MasterStatus;

namespace {

const QString kError = QStringLiteral("Fehler");
const QString kNotice = QStringLiteral("Hinweis");

// Every error dialog uses the "!S" style and the "Fehler" title; args fill the %s placeholders in
// order.
void error(const QString& text, const QString& key, const QVariantList& args)
{
    sMessageDlg(QStringLiteral("!S"), kError, text, key, args);
}

// "k"/"t" as first character become "K"/"T" in text and value.
void upperAccountPrefix(CellEdit& edit)
{
    // Only the first character is uppercased, and value takes the whole text, so "k100" becomes
    // "K100" in both.
    if (edit.text.startsWith(u'k') || edit.text.startsWith(u't')) {
        edit.text[0] = edit.text[0].toUpper();
        edit.value = edit.text;
    }
}

// After a lookup the row's field decides: a key there is handled, an empty one refused.
CellResult afterLookup(const QString& field, CellEdit& edit, const CellCheckContext& ctx)
{
    // The lookup may write the field, so the result is read back from the row, not from edit; a
    // lookup that leaves the field empty means refusal.
    ctx.openLookup(field);
    if (ctx.rowField(field).trimmed().isEmpty())
        return CellResult::Refused;
    edit.handled = true;
    return CellResult::Accepted;
}

// Message texts and their keys for an account field; kAccount serves ktnr and kCounter serves
// gktnr, which differ only in keys and the "Gegen-" wording.
struct AccountTexts {
    const char* kindMissing;
    const char* kindKey;
    const char* kstMissing;
    const char* kstMissingKey;
    const char* kstStatus;
    const char* kstStatusKey;
    const char* ktrMissing;
    const char* ktrMissingKey;
    const char* ktrStatus;
    const char* ktrStatusKey;
};

const AccountTexts kAccount{"Bitte \"K\" für Kostenstelle oder \"T\" für Kostenträger angeben!", "kbuchen_1335",
                            "Kostenstelle \"%s\" ist nicht angelegt!", "kbuchen_1067",
                            "Kostenstelle \"%s\" %s!", "kbuchen_1289",
                            "Kostenträger \"%s\" ist nicht angelegt!", "kbuchen_1089",
                            "Kostenträger \"%s\" %s!", "kbuchen_1104"};
const AccountTexts kCounter{"Bitte \"K\" für Kostenstelle oder \"T\" für Kostenträger angeben!", "kbuchen_1416",
                            "Gegen-Kostenstelle \"%s\" ist nicht angelegt!", "kbuchen_1116",
                            "Gegen-Kostenstelle \"%s\" %s!", "kbuchen_1386",
                            "Gegen-Kostenträger \"%s\" ist nicht angelegt!", "kbuchen_1138",
                            "Gegen-Kostenträger \"%s\" %s!", "kbuchen_1153"};

CellResult checkAccount(const QString& field, bool counter, CellEdit& edit, const CellCheckContext& ctx)
{
    const AccountTexts& t = counter ? kCounter : kAccount;
    upperAccountPrefix(edit);
    const QString value = edit.value;
    const QChar kind = value.isEmpty() ? QChar() : value.front();
    // Without a K or T prefix the cell is cleared and the lookup opens. If the lookup filled the
    // row field the edit counts as handled; otherwise gktnr is accepted empty through useText,
    // while ktnr is refused.
    if (kind != u'K' && kind != u'T') {
        error(QString::fromUtf8(t.kindMissing), QLatin1String(t.kindKey), {});
        edit.text.clear();
        edit.value.clear();
        ctx.openLookup(field);
        if (!ctx.rowField(field).trimmed().isEmpty()) {
            edit.handled = true;
            return CellResult::Accepted;
        }
        if (counter) {
            // The counter account becomes empty.
            edit.useText = true;
            return CellResult::Accepted;
        }
        return CellResult::Refused;
    }
    edit.useText = false;
    // The account number is the text after the prefix; a bare "K" or "T" has nothing to check and
    // goes straight to the lookup.
    const QString number = edit.text.mid(1);
    if (number.trimmed().isEmpty())
        return afterLookup(field, edit, ctx);
    const bool kst = kind == u'K';
    // The master record is checked as of the row's posting date.
    const QString date = ctx.rowField(QStringLiteral("budatum"));
    const MasterStatus status = kst ? ctx.checkCostCentre(number, date) : ctx.checkCostObject(number, date);
    switch (status) {
    case datamodule::msMissing:
        error(QString::fromUtf8(kst ? t.kstMissing : t.ktrMissing), QLatin1String(kst ? t.kstMissingKey : t.ktrMissingKey),
              {number});
        return afterLookup(field, edit, ctx);
    // Deleted, blocked or inactive records are refused without a lookup; only a missing record
    // opens one.
    case datamodule::msDeleteFlag:
    case datamodule::msBlocked:
    case datamodule::msInactive:
        error(QString::fromUtf8(kst ? t.kstStatus : t.ktrStatus), QLatin1String(kst ? t.kstStatusKey : t.ktrStatusKey),
              {number, ktools::MasterStatusText(status)});
        return CellResult::Refused;
    default:
        return CellResult::Accepted;
    }
}

CellResult checkDate(CellEdit& edit, const CellCheckContext& ctx)
{
    // The first day of the effective current period is passed to completeDateText as the reference
    // for any parts of the date the user left out.
    const int period = effectiveCurrentPeriod(ctx.fiscalYear, ctx.aktper);
    const QDate first = sStrToDate(ktools::FiscalPeriodDate(ctx.fiscalYear, period, false)).date();
    const CompletedDate done = completeDateText(edit.text, first);
    if (!done.valid()) {
        error(QStringLiteral("Falsches Datum \"%s\" eingegeben"), QStringLiteral("kbuchen_1040"),
              {edit.value.isEmpty() ? edit.text : edit.value});
        return CellResult::Refused;
    }
    edit.useText = true;
    edit.text = done.text;
    edit.value = done.text;
    // The rule depends on the date, the fiscal year, abgerechBis and aktper. A notice past the
    // year end still accepts. Any answer other than yes to a question refuses.
    const DateRule rule = postingDateRule(done.date, ctx.fiscalYear, ctx.abgerechBis, ctx.aktper);
    switch (rule) {
    case DateRule::NoticeAfterYear:
        sMessageDlg(QStringLiteral("!_O"), kNotice, afterYearNotice().text, afterYearNotice().key, {});
        return CellResult::Accepted;
    case DateRule::AskClosedPeriod:
    case DateRule::AskPriorYear: {
        const bool closed = rule == DateRule::AskClosedPeriod;
        const RuleText question = closed ? closedPeriodQuestion() : priorYearQuestion();
        if (sMessageDlg(QStringLiteral("?_JN"), kNotice, question.text, question.key, {}) != mrYes)
            return CellResult::Refused;
        // A yes moves the posting to period 13 through the context before the date is accepted.
        ctx.switchToPeriod13();
        return CellResult::Accepted;
    }
    case DateRule::Closed:
        error(closedPeriodRefusal().text, closedPeriodRefusal().key,
              closedPeriodArgs(ctx.fiscalYear.endYear() * 100 + 13, ctx.abgerechBis));
        return CellResult::Refused;
    case DateRule::Take:
        break;
    }
    return CellResult::Accepted;
}

CellResult checkCostType(CellEdit& edit, const CellCheckContext& ctx)
{
    const QString field = QStringLiteral("koartnr");
    // A cost type's number that is no number ("nan", "1e999", letters) names no cost type.
    const bool number = edit.value.trimmed().isEmpty() || sTypedNumber(edit.value).has_value();
    switch (number ? ctx.checkCostType(edit.value) : datamodule::msMissing) {
    case datamodule::msMissing:
        error(QStringLiteral("Kostenart \"%s\" ist nicht angelegt!"), QStringLiteral("kbuchen_1224"), {edit.value});
        ctx.openLookup(field);
        // After the lookup the row's koartnr must be a number above 0.001; an empty or zero field
        // is refused.
        if (rowNumber(ctx.rowField(field)) <= 0.001)
            return CellResult::Refused;
        edit.handled = true;
        break;
    case datamodule::msBlocked:
        error(QStringLiteral("Kostenart \"%s\" %s"), QStringLiteral("kbuchen_1220"),
              {edit.value, ktools::MasterStatusText(datamodule::msBlocked)});
        return CellResult::Refused;
    default:
        break;
    }
    // When the lookup filled the field, the side default is taken from the row's cost type, not
    // the typed one.
    const QString koartnr = edit.handled ? ctx.rowField(field) : edit.value;
    // Only an empty kzsh gets a default. The result is "H" when the trimmed side is found in
    // "hH+", such as "h", "H" or "+"; anything else, including no side, gives "S".
    if (ctx.rowField(QStringLiteral("kzsh")).trimmed().isEmpty() && rowNumber(koartnr) > 0.001) {
        const QString side = ctx.costTypeSide(koartnr).trimmed();
        const bool credit = !side.isEmpty() && QStringLiteral("hH+").contains(side);
        ctx.setRowField(QStringLiteral("kzsh"), credit ? QStringLiteral("H") : QStringLiteral("S"));
    }
    return CellResult::Accepted;
}

} // namespace

// Text that is no number counts as 0, so the callers' > 0.001 tests treat it like an empty field.
double rowNumber(const QString& text) { return sTypedNumber(text).value_or(0); }

QString exactNumberText(double value)
{
    // 17 significant digits let the text read back as the same double; the '.' is replaced by the
    // configured separator, so 12.5 with a comma separator gives "12,5".
    return QString::number(value, 'g', 17).replace(QLatin1Char('.'), BasisDefs().formats().DecimalSeparator);
}

std::optional<double> typedCellNumber(CellEdit& edit)
{
    const QString typed = edit.text.trimmed();
    // Blank input counts as 0, not as an error; only unparsable text sets handled, shows the
    // refusal and returns no value.
    const std::optional<double> number = typed.isEmpty() ? std::optional<double>(0) : sTypedNumber(typed);
    if (!number) {
        edit.handled = true;
        error(QStringLiteral("%s"), QString(), {data::refusedNumberText(ftFloat, typed)});
    }
    return number;
}

CellResult checkCell(const QString& fieldName, CellEdit& edit, const CellCheckContext& ctx)
{
    // Names are matched trimmed and lowercased, so "KtNr " reaches the account check.
    const QString f = fieldName.trimmed().toLower();
    if (f == QStringLiteral("ktnr"))
        return checkAccount(QStringLiteral("ktnr"), false, edit, ctx);
    if (f == QStringLiteral("gktnr"))
        return checkAccount(QStringLiteral("gktnr"), true, edit, ctx);
    if (f == QStringLiteral("herkunft")) {
        // A blank origin becomes "M" in both the cell and the row.
        if (edit.text.trimmed().isEmpty()) {
            edit.text = QStringLiteral("M");
            edit.value = edit.text;
            ctx.setRowField(QStringLiteral("herkunft"), edit.text);
        }
        edit.useText = true;
        return CellResult::Accepted;
    }
    if (f == QStringLiteral("budatum"))
        return checkDate(edit, ctx);
    if (f == QStringLiteral("koartnr"))
        return checkCostType(edit, ctx);
    if (f == QStringLiteral("betrag")) {
        const std::optional<double> amount = typedCellNumber(edit);
        if (!amount)
            return CellResult::Refused;
        // An amount below 0.001 in magnitude is refused, and that includes a blank cell, which
        // reads as 0.
        if (std::fabs(*amount) < 0.001) {
            edit.handled = true;
            error(QStringLiteral("Bitte geben Sie eine Betrag ein!"), QStringLiteral("kbuchen_1410"), {edit.text});
            return CellResult::Refused;
        }
        edit.text = exactNumberText(*amount);
        edit.value = edit.text;
        return CellResult::Accepted;
    }
    if (f == QStringLiteral("kzsh")) {
        // An empty debit/credit flag becomes "S"; any other value is accepted as typed.
        if (edit.value.trimmed().isEmpty()) {
            edit.text = QStringLiteral("S");
            edit.useText = true;
        }
        return CellResult::Accepted;
    }
    return CellResult::Accepted;
}

} // namespace vamo::postings::journal
