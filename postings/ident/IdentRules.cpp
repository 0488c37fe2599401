/*
 * Holds the ident quantity journal's rules as free functions that the journal window wires in. It
 * builds SQL text for K_IDENTBUCH, K_MENGEN and the name lookups, and a JournalConfig that points
 * the shared journal data at those builders and at the row check. checkIdentCell dispatches a
 * committed cell by its lower-cased field name to a per-field check. That check rewrites the
 * CellEdit in place and answers Accepted or Refused, showing messages through sMessageDlg with
 * translation keys. The helpers at the end decide what Enter, F2/F4 and single keystrokes in the
 * ident column do.
 */
#include "postings/ident/IdentRules.h"

#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/core/TypedNumber.h"
#include "framework/data/FieldValues.h"
#include "postings/journal/DateCompletion.h"
#include "postings/journal/NewRowDefaults.h"
#include "shell/ktools/MonthRange.h"

#include <cmath>
#include <limits>

namespace vamo::postings::ident {

using datamodule::MasterStatus;

namespace {

// Trims the first text and compares it case-insensitively, so " KTNR " matches "ktnr".
bool is(const QString& a, const char* b) { return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Every check error is shown as a "!S" dialog titled "Fehler", with the translation key and any
// "%s" arguments.
void error(const QString& text, const QString& key, const QVariantList& args = {})
{
    sMessageDlg(QStringLiteral("!S"), QStringLiteral("Fehler"), text, key, args);
}

// Copies the table's current row into an IdentRow, so that the same table-free identRowCheckLines
// serves as the configured rowCheck.
QStringList identRowCheckOf(TsTable& t)
{
    IdentRow r;
    r.herkunft = t.FieldByName(QStringLiteral("herkunft")).AsString();
    r.ktnr = t.FieldByName(QStringLiteral("ktnr")).AsString();
    r.leistnr = t.FieldByName(QStringLiteral("leistnr")).AsFloat();
    r.monat = t.FieldByName(QStringLiteral("monat")).AsInteger();
    r.empfktnr = t.FieldByName(QStringLiteral("empfktnr")).AsString();
    r.buchmenge = t.FieldByName(QStringLiteral("buchmenge")).AsFloat();
    return identRowCheckLines(r);
}

} // namespace

// Tab 1 is the external origin "E"; tab 0 and any other index give "M".
QString identOriginOfTab(int tab) { return tab == 1 ? QStringLiteral("E") : QStringLiteral("M"); }

QString identJournalSelect(const std::optional<YearRange>& range, const QString& filterWhere, const QString& orderBy)
{
    // As the cost journal: origin and year range unindexed, so that the window reads along the journal numbers.
    QString sql = QStringLiteral("select * from k_identbuch where herkunft || '' starting with :herkunft");
    // The filter text is appended as given and must be a complete condition.
    if (!filterWhere.trimmed().isEmpty())
        sql += QStringLiteral(" and ") + filterWhere;
    // yearRangeText is given "monat + 0" so that the range, like the origin, does not use an
    // index; orderBy is appended as given and must not be empty.
    sql += journal::yearRangeText(range, QStringLiteral("monat + 0"));
    return sql + QStringLiteral(" order by ") + orderBy;
}

QString identTabFlagsSelect()
{
    // Returns one row from rdb$database with two 0/1 flags. The first is set when any posting has
    // an origin starting with M, the second when any posting has origin exactly E.
    return QStringLiteral("select iif(exists(select 1 from k_identbuch where herkunft starting with 'M'), 1, 0), "
                          "iif(exists(select 1 from k_identbuch where herkunft = 'E'), 1, 0) from rdb$database");
}

QString identSummarySelect(const std::optional<YearRange>& range, const QString& filterWhere)
{
    // Only imported postings count: origins starting with E and a positive importnr. The year
    // range here uses monat directly, and the result has one row per import number.
    QString sql = QStringLiteral(" select sum(buchmenge) as istmenge, importnr,  max(buchdatum) as letztBuch from "
                                 "k_IdentBuch where herkunft starting with 'E' and importnr > 0");
    sql += journal::yearRangeText(range, QStringLiteral("monat"));
    if (!filterWhere.trimmed().isEmpty())
        sql += QStringLiteral(" and ") + filterWhere;
    return sql + QStringLiteral(" group by importnr");
}

journal::JournalConfig identJournalConfig()
{
    journal::JournalConfig c;
    c.table = QStringLiteral("K_IDENTBUCH");
    c.keyFields = QStringLiteral("journalnr");
    c.generator = QStringLiteral("BRQ_VAMO_IDENTBUCH_JOURNALNR");
    c.dateField = QStringLiteral("buchdatum");
    c.tabCount = kIdentTabCount;
    c.originOfTab = identOriginOfTab;
    c.select = identJournalSelect;
    c.tabFlagsSelect = identTabFlagsSelect;
    // The journal data calls identRowCheckOf for its row check and shows the lines under
    // rowCheckKey and rowCheckCaption.
    c.rowCheck = identRowCheckOf;
    c.rowCheckKey = QStringLiteral("kidentbuchen_807");
    c.rowCheckCaption = QStringLiteral("Identbuchen");
    c.closedQuestionKey = QStringLiteral("kidentbuchen_1049");
    c.closedRefusalKey = QStringLiteral("kidentbuchen_1061");
    c.documentNumbers = false;
    // Rows are locked by the journalnr key value, and no document numbers are drawn.
    c.lockByKey = true;
    return c;
}

QStringList identRowCheckLines(const IdentRow& row)
{
    // Collects one line per missing item; an empty list means the row passes.
    QStringList lines;
    // A missing origin suppresses the account message because of the else-if, so at most one of
    // the two is reported.
    if (row.herkunft.trimmed().isEmpty())
        lines << sTranslate(QStringLiteral("-Die Herkunft fehlt noch!"), QStringLiteral("kidentbuchen_783"));
    else if (row.ktnr.trimmed().isEmpty())
        lines << sTranslate(QStringLiteral("-Kostenstelle oder Kostenträger fehlt."), QStringLiteral("kidentbuchen_787"));
    // Activity numbers below 1 count as missing; e.g. 0 or 0.5 fail.
    if (row.leistnr < 1)
        lines << sTranslate(QStringLiteral("-Leistungsart fehlt."), QStringLiteral("kidentbuchen_791"));
    // monat is a yyyymm number; an unset row with 0 fails here.
    if (row.monat < 190001)
        lines << sTranslate(QStringLiteral("-Datum prüfen."), QStringLiteral("kidentbuchen_795"));
    if (row.empfktnr.trimmed().isEmpty())
        lines << sTranslate(QStringLiteral("-Empänger-Kostenstelle oder Kostenträger angeben."),
                            QStringLiteral("kidentbuchen_799"));
    // A quantity below 0.001 in magnitude counts as none; e.g. -0.0004 fails and 0.001 passes.
    if (std::fabs(row.buchmenge) < 0.001)
        lines << sTranslate(QStringLiteral("-Sie haben keine Menge angegeben."), QStringLiteral("kidentbuchen_803"));
    return lines;
}

QString sumQuantitiesSelect(const QString& keyColumn, const QString& kind)
{
    // Any kind other than "L" reads istmenge.
    const QString column = kind == QLatin1String("L") ? QStringLiteral("planmenge") : QStringLiteral("istmenge");
    QString condition;
    // The key column is matched trimmed and case-insensitively. The two non-ktnr keys exclude
    // ident senders ("I..."), and any other column throws EVamo.
    if (is(keyColumn, "ktnr"))
        condition = QStringLiteral("ktnr = :wert");
    else if (is(keyColumn, "leistnr"))
        condition = QStringLiteral("ktnr not starting with 'I' and leistnr = :wert");
    else if (is(keyColumn, "empfktnr"))
        condition = QStringLiteral("ktnr not starting with 'I' and empfktnr = :wert");
    else
        throw EVamo(QStringLiteral("Unbekannte Spalte ") + keyColumn);
    // The fiscal year's calendar months, without closing keys (the previous year's lies among them for a year not
    // starting in January).
    return QStringLiteral("select sum(") + column + QStringLiteral(") as menge  from k_mengen  where satzart = :satzart and ")
           + condition + QStringLiteral(" and ")
           + ktools::calendarMonthsCondition(QStringLiteral("monat"), QStringLiteral(":von"), QStringLiteral(":bis"));
}

std::optional<IdentName> identNameLookup(const QString& value)
{
    // Whitespace is trimmed first; an empty key has no name and no query.
    const QString v = value.trimmed();
    if (v.isEmpty())
        return std::nullopt;
    // For an ident number, the leading "I" is dropped and at most 12 characters follow; e.g.
    // "I000123" queries identnr "000123".
    if (v.startsWith(u'I'))
        return IdentName{QStringLiteral("Select bezeich1 from ident where identnr = :identnr"), QStringLiteral("identnr"),
                         v.mid(1, 12)};
    // Accounts delegate to the journal's account lookup; when that finds no lookup, there is no
    // name.
    if (v.startsWith(u'K') || v.startsWith(u'T')) {
        const auto n = journal::nameLookup(QStringLiteral("ktnr"), v);
        if (!n)
            return std::nullopt;
        return IdentName{n->sql, n->param, n->value};
    }
    // An activity type's number as a typed number within the range of its integer key; anything else has no name.
    const std::optional<double> number = sTypedNumber(v);
    // Keys that are not numbers, or whose magnitude exceeds int's range, get no name. A fractional
    // number is truncated toward zero by the int cast, e.g. 12.7 looks up leistnr 12.
    if (!number || std::fabs(*number) > std::numeric_limits<int>::max())
        return std::nullopt;
    return IdentName{QStringLiteral("Select bezeich as bezeich1 from k_leistung  where leistnr = :leistnr"),
                     QStringLiteral("leistnr"), int(*number)};
}

QString identImportNameSelect()
{
    // Looks up the name of an import of satzart 'I' by its number.
    return QStringLiteral("Select bezeichnung from k_import where  importnr = :importnr and satzart = 'I' ");
}

namespace {

// One message table per side of a posting. The four entries of each array line up with the
// MasterStatus index chosen in checkAccount, and "%s" is filled with the account number.
struct AccountTexts {
    const char* kind;
    const char* kindKey;
    const char* kst[4]; // missing, delete flag, blocked, inactive
    const char* kstKeys[4];
    const char* ktr[4];
    const char* ktrKeys[4];
};

// Texts for the sending account (ktnr).
const AccountTexts kSender{
    "Bitte \"K\" für Kostenstelle oder \"T\" für Kostenträger angeben!", "kidentbuchen_888",
    {"Kostenstelle \"%s\" ist nicht angelegt!", "Kostenstelle \"%s\" hat ein Löschen Kennzeichen!",
     "Kostenstelle \"%s\" hat ein Sperrkennzeichen!", "Kostenstelle \"%s\" ist zum Buchungsdatum nicht aktiv!"},
    {"kidentbuchen_901", "kidentbuchen_911", "kidentbuchen_906", "kidentbuchen_1004"},
    {"Kostenträger \"%s\" ist nicht angelegt!", "Kostenträger \"%s\" hat ein Löschen Kennzeichen!",
     "Kostenträger \"%s\" hat ein Sperrkennzeichen!", "Kostenträger \"%s\" ist zum Buchungsdatum nicht aktiv!"},
    {"kidentbuchen_923", "kidentbuchen_933", "kidentbuchen_928", "kidentbuchen_938"}};

// Texts for the receiving account (empfktnr).
const AccountTexts kReceiver{
    "Bitte \"K\" für Empfangs-Kostenstelle oder \"T\" für Empfangs-Kostenträger angeben!", "kidentbuchen_940",
    {"Empfangs-Kostenstelle \"%s\" ist nicht angelegt!", "Empfangs-Kostenstelle \"%s\" hat ein Löschen Kennzeichen!",
     "Empfangs-Kostenstelle \"%s\" hat ein Sperrkennzeichen!",
     "Empfangs-Kostenstelle \"%s\" ist zum Buchungsdatum nicht aktiv!"},
    {"kidentbuchen_959", "kidentbuchen_969", "kidentbuchen_964", "kidentbuchen_1093"},
    {"Empfangs-Kostenträger \"%s\" ist nicht angelegt!", "Empfangs-Kostenträger \"%s\" hat ein Löschen Kennzeichen!",
     "Empfangs-Kostenträger \"%s\" hat ein Sperrkennzeichen!",
     "Empfangs-Kostenträger \"%s\" ist zum Buchungsdatum nicht aktiv!"},
    {"kidentbuchen_981", "kidentbuchen_991", "kidentbuchen_986", "kidentbuchen_996"}};

// Runs the lookup and then accepts only if it left a value in the field. handled tells cellCheck
// not to overwrite that looked-up value with the edit text.
CellResult afterLookup(const QString& field, CellEdit& edit, const CellCheckContext& ctx)
{
    ctx.openLookup(field);
    if (ctx.rowField(field).trimmed().isEmpty())
        return CellResult::Refused;
    edit.handled = true;
    return CellResult::Accepted;
}

CellResult checkAccount(const QString& field, bool receiver, CellEdit& edit, const CellCheckContext& ctx)
{
    const AccountTexts& t = receiver ? kReceiver : kSender;
    // Only the first character of the untrimmed text decides the kind; checkIdentCell has already
    // upper-cased a leading k or t.
    const QChar kind = edit.text.isEmpty() ? QChar() : edit.text.front();
    // With no K/T prefix, the text is cleared and the lookup is offered. If the lookup fills the
    // field, the cell is accepted as handled. Otherwise a receiver takes the cleared text, so
    // empfktnr can be emptied, while a sender is refused.
    if (kind != u'K' && kind != u'T') {
        error(QString::fromUtf8(t.kind), QLatin1String(t.kindKey));
        edit.text.clear();
        edit.value.clear();
        ctx.openLookup(field);
        if (!ctx.rowField(field).trimmed().isEmpty()) {
            edit.handled = true;
            return CellResult::Accepted;
        }
        if (receiver) {
            edit.useText = true; // the cleared text is taken
            return CellResult::Accepted;
        }
        return CellResult::Refused;
    }
    // From here the value, not the display text, is what gets stored.
    edit.useText = false;
    const QString number = edit.text.mid(1);
    // A bare "K" or "T" opens the lookup instead of checking an empty number.
    if (number.trimmed().isEmpty())
        return afterLookup(field, edit, ctx);
    const bool kst = kind == u'K';
    // The account is checked against the row's posting date, so activity depends on buchdatum
    // being set.
    const QString date = ctx.rowField(QStringLiteral("buchdatum"));
    const MasterStatus status = kst ? ctx.checkCostCentre(number, date) : ctx.checkCostObject(number, date);
    int i = -1;
    switch (status) {
    case datamodule::msMissing: i = 0; break;
    case datamodule::msDeleteFlag: i = 1; break;
    case datamodule::msBlocked: i = 2; break;
    case datamodule::msInactive: i = 3; break;
    // Any status not listed, such as a valid account, is accepted unchanged.
    default: return CellResult::Accepted;
    }
    error(QString::fromUtf8(kst ? t.kst[i] : t.ktr[i]), QLatin1String(kst ? t.kstKeys[i] : t.ktrKeys[i]), {number});
    // Only a missing account offers the lookup; a delete flag, block or inactivity refuses the
    // cell outright.
    if (i == 0)
        return afterLookup(field, edit, ctx);
    return CellResult::Refused;
}

CellResult checkDate(CellEdit& edit, const CellCheckContext& ctx)
{
    // Dates are stored from the normalized text, not from the editor's value.
    edit.useText = true;
    const QString typed = edit.text.trimmed();
    QDateTime parsed = typed.isEmpty() ? QDateTime() : sStrToDate(typed);
    // A day or month that does not exist (31.02.) is a wrong date, not the next month's.
    const QStringList parts = typed.split(u'.');
    // Only fully written dates with a four-digit year are checked again. For example, "31.02.2024"
    // builds an invalid QDate and is refused, whatever the parser made of it. Two-digit years are
    // not checked again.
    if (parts.size() == 3 && parts[2].trimmed().size() == 4
        && !QDate(parts[2].trimmed().toInt(), parts[1].trimmed().toInt(), parts[0].trimmed().toInt()).isValid())
        parsed = QDateTime();
    if (typed.isEmpty() || !parsed.isValid()) {
        error(QStringLiteral("Falsches Datum \"%s\" eingegeben"), QStringLiteral("kidentbuchen_855"), {edit.text});
        return CellResult::Refused;
    }
    const QDate date = parsed.date();
    // The accepted text is rewritten as dd.MM.yyyy, and the value is set to match.
    edit.text = date.toString(QStringLiteral("dd.MM.yyyy"));
    edit.value = edit.text;
    using journal::DateRule;
    // The rule weighs the date against the fiscal year, the closing date and the current period.
    switch (journal::postingDateRule(date, ctx.fiscalYear, ctx.abgerechBis, ctx.aktper)) {
    case DateRule::NoticeAfterYear:
        // A date after the fiscal year only gives a notice and is accepted.
        sMessageDlg(QStringLiteral("!_O"), QStringLiteral("Hinweis"), journal::afterYearNotice().text,
                    QStringLiteral("kidentbuchen_1041"), {});
        return CellResult::Accepted;
    case DateRule::AskClosedPeriod:
    case DateRule::AskPriorYear: {
        // Both questions share this branch; the second call tells which text and key to show.
        const bool closed = journal::postingDateRule(date, ctx.fiscalYear, ctx.abgerechBis, ctx.aktper) == DateRule::AskClosedPeriod;
        const journal::RuleText q = closed ? journal::closedPeriodQuestion() : journal::priorYearQuestion();
        if (sMessageDlg(QStringLiteral("?_JN"), QStringLiteral("Hinweis"), q.text,
                        closed ? QStringLiteral("kidentbuchen_1049") : QStringLiteral("kidentbuchen_1060"), {})
            != mrYes)
            return CellResult::Refused;
        // A confirmed date goes into period 13, and the period combo and current period follow.
        ctx.switchToPeriod13();
        return CellResult::Accepted;
    }
    case DateRule::Closed:
        error(journal::closedPeriodRefusal().text, QStringLiteral("kidentbuchen_1061"),
              journal::closedPeriodArgs(ctx.fiscalYear.endYear() * 100 + 13, ctx.abgerechBis));
        return CellResult::Refused;
    case DateRule::Take:
        break;
    }
    return CellResult::Accepted;
}

CellResult checkIdent(CellEdit& edit, const CellCheckContext& ctx, const IdentCheckServices& s)
{
    edit.useText = false;
    // The ident number is the text after its prefix character.
    const QString number = edit.text.mid(1);
    if (s.checkIdent(number) == datamodule::msMissing) {
        error(QStringLiteral("Identnummer \"%s\" ist nicht angelegt!"), QStringLiteral("kidentbuchen_863"), {number});
        return CellResult::Refused;
    }
    // A row that already has an account and an activity type keeps them; defaults fill only
    // incomplete rows.
    const bool complete = !ctx.rowField(QStringLiteral("ktnr")).trimmed().isEmpty()
                          && journal::rowNumber(ctx.rowField(QStringLiteral("leistnr"))) > 0;
    // A cleared ident value is accepted without touching the other fields.
    if (complete || edit.value.trimmed().isEmpty())
        return CellResult::Accepted;
    const auto [ktnr, leistnr] = s.identDefaults(number);
    if (!ktnr.trimmed().isEmpty())
        ctx.setRowField(QStringLiteral("ktnr"), ktnr.trimmed());
    // The booking text is filled only when the ident number brings an activity type and the text
    // is still empty.
    if (!leistnr.trimmed().isEmpty()) {
        ctx.setRowField(QStringLiteral("leistnr"), leistnr.trimmed());
        if (ctx.rowField(QStringLiteral("buchtext")).trimmed().isEmpty())
            ctx.setRowField(QStringLiteral("buchtext"), s.activityName(leistnr.trimmed()));
    }
    return CellResult::Accepted;
}

CellResult checkActivity(CellEdit& edit, const CellCheckContext& ctx, const IdentCheckServices& s)
{
    const QString field = QStringLiteral("leistnr");
    // An activity type's number that is no number ("nan", "1e999", letters) names no activity type.
    const bool number = edit.value.trimmed().isEmpty() || sTypedNumber(edit.value).has_value();
    if (!number || s.checkActivityType(edit.value) == datamodule::msMissing) {
        error(QStringLiteral("Leistung \"%s\" ist nicht angelegt!"), QStringLiteral("kidentbuchen_881"), {edit.value});
        ctx.openLookup(field);
        // After the lookup, the cell is accepted only if leistnr now holds a number of 1 or more.
        if (journal::rowNumber(ctx.rowField(field)) < 1)
            return CellResult::Refused;
        edit.handled = true;
        return CellResult::Accepted;
    }
    // The booking text is prefilled only while the row is being edited and its text is empty.
    if (s.editing() && ctx.rowField(QStringLiteral("buchtext")).trimmed().isEmpty())
        ctx.setRowField(QStringLiteral("buchtext"), s.activityName(edit.value.trimmed()));
    return CellResult::Accepted;
}

} // namespace

CellResult checkIdentCell(const QString& fieldName, CellEdit& edit, const CellCheckContext& ctx,
                          const IdentCheckServices& services)
{
    // Field names are matched trimmed and lower-cased, so "LeistNr" reaches the activity check.
    const QString f = fieldName.trimmed().toLower();
    // 1. Prefixes.
    if (f == QLatin1String("identnr") && edit.text.startsWith(u'i')) {
        edit.text[0] = u'I';
        edit.value = edit.text;
    }
    if ((f == QLatin1String("ktnr") || f == QLatin1String("empfktnr"))
        && (edit.text.startsWith(u'k') || edit.text.startsWith(u't'))) {
        edit.text[0] = edit.text[0].toUpper();
        edit.value = edit.text;
    }
    if (f == QLatin1String("herkunft")) {
        // An empty origin becomes the manual origin "M"; an origin is never refused.
        if (edit.text.trimmed().isEmpty()) {
            edit.text = QStringLiteral("M");
            edit.value = edit.text;
        }
        edit.useText = true;
        return CellResult::Accepted;
    }
    if (f == QLatin1String("buchdatum"))
        return checkDate(edit, ctx);
    if (f == QLatin1String("identnr"))
        return checkIdent(edit, ctx, services);
    if (f == QLatin1String("leistnr"))
        return checkActivity(edit, ctx, services);
    if (f == QLatin1String("buchmenge")) {
        // Text that gives no number is refused.
        const std::optional<double> quantity = journal::typedCellNumber(edit);
        if (!quantity)
            return CellResult::Refused;
        // A quantity below 0.001 in magnitude is refused with a message and marked handled.
        if (std::fabs(*quantity) < 0.001) {
            edit.handled = true;
            error(QStringLiteral("Bitte geben Sie eine Buchungsmenge ein!"), QStringLiteral("kidentbuchen_1207"));
            return CellResult::Refused;
        }
        // The accepted quantity is stored in exactNumberText form, in both text and value.
        edit.text = journal::exactNumberText(*quantity);
        edit.value = edit.text;
        return CellResult::Accepted;
    }
    if (f == QLatin1String("ktnr"))
        return checkAccount(QStringLiteral("ktnr"), false, edit, ctx);
    if (f == QLatin1String("empfktnr"))
        return checkAccount(QStringLiteral("empfktnr"), true, edit, ctx);
    // Fields without a rule are accepted as typed.
    return CellResult::Accepted;
}

IdentEnter identEnterAction(const IdentEnterInput& in)
{
    // While the editor is open, Enter only moves on; the checks run on commit.
    if (in.editorVisible)
        return IdentEnter::Tab;
    const QString c = in.column.trimmed().toLower();
    // An empty key column (leistnr below 0.01 or blank text) opens its lookup instead of moving
    // on.
    if ((c == QLatin1String("leistnr") && in.leistnr < 0.01) || (c == QLatin1String("identnr") && in.identnr.trimmed().isEmpty())
        || (c == QLatin1String("ktnr") && in.ktnr.trimmed().isEmpty())
        || (c == QLatin1String("empfktnr") && in.empfktnr.trimmed().isEmpty()))
        return IdentEnter::Lookup;
    // A quantity whose text reads as below 0.001 in magnitude stops Enter with a message.
    if (c == QLatin1String("buchmenge") && std::fabs(journal::rowNumber(in.buchmengeText)) < 0.001)
        return IdentEnter::QuantityMissing;
    return IdentEnter::Tab;
}

journal::F2Action identFunctionKeyAction(bool isF4, bool manualTab, const QString& column)
{
    // F2 acts only on the manual tab; F4 acts on every tab.
    if (!isF4 && !manualTab)
        return journal::F2Action::None;
    if (is(column, "herkunft") || is(column, "buchdatum"))
        return journal::F2Action::DropDown;
    return journal::F2Action::Lookup;
}

// Only a lowercase "i" at caret 0 is changed; every other character passes unchanged.
QChar identKeyPress(QChar typed, int caret) { return caret == 0 && typed == u'i' ? QChar(u'I') : typed; }

std::optional<QString> identKeyRelease(const QString& editorText)
{
    // Only a single character other than "I" is replaced; e.g. "x" and "i" become "I", while ""
    // and "I12" stay.
    if (editorText.size() != 1 || editorText == QLatin1String("I"))
        return std::nullopt;
    return QStringLiteral("I");
}

} // namespace vamo::postings::ident
