/*
 * Turns one posting or ident-posting source record into the column parameters of one insert, or
 * into the reason it is refused, without touching the database. AssignPostingParams checks
 * numbers, account, cost type and date, then fills the parameters and lets DeriveDebitCredit
 * complete the record's side and amount. RecordFromDirectParams goes the other way: it rebuilds
 * the record from parameters the mapping already set, and completes those parameters. All three
 * builders reduce a date to a `monat` through postingMonat, and the ident builder can fall back on
 * the ident number's master row. The context's callbacks may be empty and are tested before each
 * call.
 */
#include "exchange/import/PostingRecord.h"

#include "exchange/import/InterfaceFiles.h"
#include "exchange/import/SourceNumber.h"
#include "framework/core/Helpers.h"
#include "framework/core/Translation.h"

#include <cmath>

namespace vamo::exchange::import {

namespace {

// Day, month and year read from their positions; the year and month corrected, the day as it stands.
std::optional<QDate> dateOf(const QString& dayText, const QString& monthText, const QString& yearText)
{
    // Day 31 with a month text of 13 gives month 12 and a valid date. Day 31 with month 04 gives
    // no valid QDate, so the caller gets nothing.
    const int day = sStrToInt(dayText.trimmed());
    const int month = std::clamp(sStrToInt(monthText.trimmed()), 1, 12);
    int year = sStrToInt(yearText.trimmed());
    // Only years below 100 are shifted: "85" gives 1985 and "70" gives 2070, while a four-digit
    // year such as 2005 passes unchanged.
    if (year < 100)
        year += year < 71 ? 2000 : 1900;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString translated(const char* text, const char* key)
{
    // The text is read as UTF-8 so the umlauts in the German messages survive the lookup.
    return sTranslate(QString::fromUtf8(text), QString::fromLatin1(key));
}

QString paramText(const QVariantMap& params, const char* name)
{
    const QVariant v = params.value(QString::fromLatin1(name));
    // Dates and date-times come back in the dd.MM.yyyy form that documentDate reads, so a BUDATUM
    // the mapping set as a QDate parses the same as one set as text.
    if (v.userType() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (v.userType() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy"));
    if (v.userType() == QMetaType::Double)
        return numberText(v.toDouble());
    return v.toString();
}

// The record's number under the name: 0 when the value is empty, nothing when it is no number.
std::optional<double> recordNumber(const ImportRecord& record, const char* name)
{
    const QString text = record.value(QString::fromLatin1(name)).trimmed();
    return text.isEmpty() ? std::optional<double>(0.0) : sourceNumber(text);
}

// The error of a record value that is no number: the record is refused rather than stored with a number guessed
// from the digits the value begins with.
QString notANumber(const ImportRecord& record, const char* name)
{
    const QString value = record.value(QString::fromLatin1(name));
    const QString reason = sourceNumberRefusal(value);
    // A refusal reason other than the plain "ist keine Zahl" is put into an untranslated message
    // as it stands; only the plain case uses the translated format.
    if (reason != QLatin1String("ist keine Zahl"))
        return QStringLiteral("Feld \"%1\": \"%2\" %3.").arg(QString::fromLatin1(name), sMaskSpecial(value, false), reason);
    return sTranslateFmt(QStringLiteral("Feld \"%s\": \"%s\" ist keine Zahl."), QStringLiteral("kimport_1102"),
                         {QString::fromLatin1(name), sMaskSpecial(value, false)});
}

double paramNumber(const QVariantMap& params, const char* name)
{
    const QVariant v = params.value(QString::fromLatin1(name));
    if (v.userType() == QMetaType::QString)
        return sStrToFloat(v.toString());
    return v.toDouble();
}

} // namespace

std::optional<QDate> documentDate(const QString& text)
{
    // The positions are fixed and the separators are not checked. The year is read from position 7
    // onward, so "dd.mm.yy" and "dd.mm.yyyy" both work.
    return dateOf(text.mid(0, 2), text.mid(3, 2), text.mid(6, 4));
}

std::optional<QDate> identPostingDate(const QString& text)
{
    // Any dot at all selects the dotted layout; otherwise the text is read as "ddmmyyyy".
    if (text.contains(QLatin1Char('.')))
        return documentDate(text);
    return dateOf(text.mid(0, 2), text.mid(2, 2), text.mid(4, 4));
}

int closingPeriodMonat(const QDate& date, int fiscalStartMonth)
{
    // With fiscal start month 4, a date in May of year Y gives (Y+1)*100+13 and a date in February
    // gives Y*100+13. A start month of 1 or less always uses the date's own year.
    const int endYear = fiscalStartMonth <= 1 || date.month() < fiscalStartMonth ? date.year() : date.year() + 1;
    return endYear * 100 + 13;
}

int postingMonat(const QDate& date, bool periodThirteen, int fiscalStartMonth)
{
    // Without period 13, a July date of year Y gives Y*100+7.
    return periodThirteen ? closingPeriodMonat(date, fiscalStartMonth) : date.year() * 100 + date.month();
}

QString journalSide(const QString& side)
{
    // The comparison uses the trimmed text, but any other side is returned untrimmed, so " S "
    // stays " S ".
    const QString t = side.trimmed();
    if (t == QLatin1String("+"))
        return QStringLiteral("S");
    if (t == QLatin1String("-"))
        return QStringLiteral("H");
    return side;
}

bool isDebitSide(const QString& side)
{
    return side == QLatin1String("S") || side == QLatin1String("+");
}

void DeriveDebitCredit(ImportRecord& record)
{
    // Emptiness is judged on the trimmed side, while journalSide receives the raw value.
    const QString side = record.value(QStringLiteral("SollHaben")).trimmed();
    if (!side.isEmpty()) {
        record[QStringLiteral("SollHaben")] = journalSide(record.value(QStringLiteral("SollHaben")));
        return;
    }
    const QString type = record.value(QStringLiteral("Belegtyp")).trimmed();
    const QString kind = record.value(QStringLiteral("Belegart")).trimmed();
    // Type and kind must both be non-empty. This branch sets only the side and leaves "Betrag" as
    // it was.
    if (!type.isEmpty() && !kind.isEmpty()) {
        const bool gu = kind == QLatin1String("GU");
        if (type == QLatin1String("E"))
            record[QStringLiteral("SollHaben")] = gu ? QStringLiteral("H") : QStringLiteral("S");
        else
            record[QStringLiteral("SollHaben")] = gu ? QStringLiteral("S") : QStringLiteral("H");
        return;
    }
    const QString credit = record.value(QStringLiteral("HabenBetrag"));
    const QString debit = record.value(QStringLiteral("SollBetrag"));
    // An amount text that sourceNumber refuses counts as 0, and the sign is ignored. A credit
    // amount whose number is -12.5 has magnitude 12.5, so it makes the side "H", and its text,
    // sign included, is copied into "Betrag".
    const auto magnitude = [](const QString& text) { return std::abs(sourceNumber(text).value_or(0)); };
    // The credit amount is tested first, so when both amounts exceed 0.001 the record becomes a
    // credit posting with the credit amount. When neither does, "Betrag" keeps whatever it held.
    if (magnitude(credit) > 0.001) {
        record[QStringLiteral("SollHaben")] = QStringLiteral("H");
        record[QStringLiteral("Betrag")] = credit;
    } else {
        record[QStringLiteral("SollHaben")] = QStringLiteral("S");
        if (magnitude(debit) > 0.001)
            record[QStringLiteral("Betrag")] = debit;
    }
}

QString postingText(const QString& masked)
{
    QString text = sMaskSpecial(masked, false);
    // The 30-character cut comes after unmasking and replacement, so the limit counts the
    // characters as stored.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    return text.left(30);
}

QString accountKey(const QString& costCentre, const QString& costObject)
{
    // A cost centre of " 12 " gives "K12". A cost centre of 0 falls through to the cost object, so
    // 0 with the object "A7" gives "TA7".
    if (sStrToInt(costCentre.trimmed()) >= 1)
        return QStringLiteral("K") + costCentre.trimmed();
    if (!costObject.trimmed().isEmpty())
        return QStringLiteral("T") + costObject.trimmed();
    return {};
}

QString monatMonthText(int monat)
{
    // Assumes the six-digit form year*100+month: 202413 gives "13" here and "2024" from
    // monatYearText.
    return QString::number(monat).mid(4, 2);
}

QString monatYearText(int monat)
{
    return QString::number(monat).left(4);
}

RecordParams AssignPostingParams(ImportRecord& record, const RecordContext& context)
{
    RecordParams r;
    QVariantMap& p = r.params;
    // Every value that is wrong is named: the numbers that are none, a missing account or cost type, an invalid
    // date. A record whose amount is no number is not asked for its account (a record split by its key has no
    // account of its own).
    QStringList errors;
    for (const char* name : {"Kostenart", "Betrag", "SollBetrag", "HabenBetrag", "GegenKonto"})
        if (!recordNumber(record, name))
            errors << notANumber(record, name);
    const QString kst = record.value(QStringLiteral("Kst")).trimmed();
    const QString ktr = record.value(QStringLiteral("Ktr")).trimmed();
    const QString costType = record.value(QStringLiteral("Kostenart")).trimmed();
    // Account and cost-type checks run only when every number parsed, but the date is checked
    // regardless. A record can therefore carry number errors and a date error together, one per
    // line.
    if (errors.isEmpty()) {
        if (sStrToInt(kst) < 1 && ktr.isEmpty())
            errors << translated("Kst oder Ktr fehlt.", "kimport_747");
        if (sStrToInt(costType) < 1)
            errors << translated("Kostenart fehlt.", "kimport_759");
    }
    const std::optional<QDate> date = documentDate(record.value(QStringLiteral("Belegdatum")));
    if (!date)
        errors << translated("Datum fehlerhaft, konnte nicht übernommen werden.", "kimport_782");
    // On any error the record is returned unchanged, because DeriveDebitCredit runs only past this
    // point.
    if (!errors.isEmpty()) {
        r.error = errors.join(QLatin1Char('\n'));
        return r;
    }
    p[QStringLiteral("KTNR")] = accountKey(kst, ktr);
    p[QStringLiteral("GKTNR")] =
        accountKey(record.value(QStringLiteral("GegenKst")), record.value(QStringLiteral("GegenKtr")));
    // Empty number fields were accepted as 0 by recordNumber, so an empty "GegenKonto" is stored
    // as 0.
    p[QStringLiteral("KOARTNR")] = recordNumber(record, "Kostenart").value_or(0);
    p[QStringLiteral("HERKUNFT")] = QStringLiteral("E");
    p[QStringLiteral("BUDATUM")] = *date;
    const int period = sStrToInt(record.value(QStringLiteral("Buchungsperiode")).trimmed());
    // The accrual test gets the trimmed cost-type text, not the parsed number. Without a callback,
    // only period 13 selects the closing period.
    const bool thirteen = period == 13 || (context.isAccrualCostType && context.isAccrualCostType(costType));
    p[QStringLiteral("MONAT")] = postingMonat(*date, thirteen, context.fiscalStartMonth);
    // MORVAPERIODE keeps the period as read, while MONAT may have become the closing period.
    p[QStringLiteral("MORVAPERIODE")] = period;
    p[QStringLiteral("BUTEXT")] = postingText(record.value(QStringLiteral("Buchungstext")));
    // Must run before KZSH and BETRAG are read, since it may write the side and, from
    // "HabenBetrag" or "SollBetrag", the amount.
    DeriveDebitCredit(record);
    p[QStringLiteral("KZSH")] = record.value(QStringLiteral("SollHaben"));
    p[QStringLiteral("BETRAG")] = recordNumber(record, "Betrag").value_or(0);
    p[QStringLiteral("BELEGNR")] = record.value(QStringLiteral("Belegnummer"));
    p[QStringLiteral("BELEGTYP")] = record.value(QStringLiteral("Belegtyp"));
    p[QStringLiteral("BELEGART")] = record.value(QStringLiteral("Belegart"));
    p[QStringLiteral("GEGENKTO")] = recordNumber(record, "GegenKonto").value_or(0);
    p[QStringLiteral("IMPORTNR")] = context.importnr;
    p[QStringLiteral("AENDBED")] = context.operatorName;
    p[QStringLiteral("AENDDATUM")] = context.now;
    return r;
}

RecordParams RecordFromDirectParams(QVariantMap params, ImportRecord& record, const RecordContext& context)
{
    RecordParams r;
    // The record is cleared so that it ends up holding only what the parameters give. `params` is
    // a copy, and each error return leaves r.params empty, so the completed copy reaches the
    // caller only on success.
    record.clear();
    const QString ktnr = paramText(params, "KTNR").trimmed();
    // KTNR must carry the "K" or "T" prefix that accountKey produces; "K12" puts "12" into "Kst".
    if (ktnr.startsWith(QLatin1Char('K')))
        record[QStringLiteral("Kst")] = ktnr.mid(1);
    else if (ktnr.startsWith(QLatin1Char('T')))
        record[QStringLiteral("Ktr")] = ktnr.mid(1);
    else {
        r.error = translated("Kst oder Ktr fehlt.", "kimport_747");
        return r;
    }
    // A GKTNR without either prefix is no error; it just leaves the counter account empty.
    const QString gktnr = paramText(params, "GKTNR").trimmed();
    if (gktnr.startsWith(QLatin1Char('K')))
        record[QStringLiteral("GegenKst")] = gktnr.mid(1);
    else if (gktnr.startsWith(QLatin1Char('T')))
        record[QStringLiteral("GegenKtr")] = gktnr.mid(1);
    const double costType = paramNumber(params, "KOARTNR");
    // A cost type at or below 0.01 counts as missing, which includes an unset KOARTNR read as 0.
    if (costType <= 0.01) {
        r.error = translated("Kostenart fehlt.", "kimport_759");
        return r;
    }
    record[QStringLiteral("Kostenart")] = numberText(costType);
    const std::optional<QDate> date = documentDate(paramText(params, "BUDATUM"));
    if (!date) {
        r.error = translated("Datum fehlerhaft, konnte nicht übernommen werden.", "kimport_782");
        return r;
    }
    record[QStringLiteral("Belegdatum")] = date->toString(QStringLiteral("dd.MM.yyyy"));
    // The parsed date replaces a text BUDATUM, so the insert always receives a QDate.
    params[QStringLiteral("BUDATUM")] = *date;
    // MONAT is derived only when it is unset or 0; a MONAT the mapping set is kept as it stands.
    if (paramNumber(params, "MONAT") == 0) {
        const bool thirteen = int(paramNumber(params, "MORVAPERIODE")) == 13
                              || (context.isAccrualCostType && context.isAccrualCostType(record.value(QStringLiteral("Kostenart"))));
        params[QStringLiteral("MONAT")] = postingMonat(*date, thirteen, context.fiscalStartMonth);
    }
    const QString origin = paramText(params, "HERKUNFT");
    // An empty origin becomes "E"; otherwise its first character is replaced by "E", so "XY"
    // becomes "EY".
    params[QStringLiteral("HERKUNFT")] = origin.isEmpty() ? QStringLiteral("E") : QStringLiteral("E") + origin.mid(1);
    // The text is masked because record values are kept masked; postingText unmasks it again.
    record[QStringLiteral("Buchungstext")] = sMaskSpecial(paramText(params, "BUTEXT"), true);
    record[QStringLiteral("SollHaben")] = paramText(params, "KZSH").trimmed();
    record[QStringLiteral("Betrag")] = numberText(paramNumber(params, "BETRAG"));
    record[QStringLiteral("Belegnummer")] = paramText(params, "BELEGNR");
    record[QStringLiteral("Belegtyp")] = paramText(params, "BELEGTYP");
    record[QStringLiteral("Belegart")] = paramText(params, "BELEGART");
    // Runs after "Betrag", "Belegtyp" and "Belegart" are set, since it derives the side from them.
    DeriveDebitCredit(record);
    // The side stored is the one the record is summed up by.
    params[QStringLiteral("KZSH")] = record.value(QStringLiteral("SollHaben"));
    record[QStringLiteral("GegenKonto")] = numberText(paramNumber(params, "GEGENKTO"));
    record[QStringLiteral("KontierSL")] = QStringLiteral("0");
    params[QStringLiteral("IMPORTNR")] = context.importnr;
    // An operator and change time given by the mapping are kept and only blank ones are filled,
    // while IMPORTNR is always overwritten.
    if (paramText(params, "AENDBED").trimmed().isEmpty())
        params[QStringLiteral("AENDBED")] = context.operatorName;
    if (params.value(QStringLiteral("AENDDATUM")).toString().trimmed().isEmpty())
        params[QStringLiteral("AENDDATUM")] = context.now;
    r.params = params;
    return r;
}

RecordParams AssignIdentPostingParams(const ImportRecord& record, const RecordContext& context)
{
    RecordParams r;
    QVariantMap& p = r.params;
    const QString ident = record.value(QStringLiteral("Identnummer")).trimmed();
    // The checks run in order and only the first failure is returned, unlike AssignPostingParams,
    // which collects every error.
    if (ident.isEmpty()) {
        r.error = translated("Identnummer fehlt.", "kimport_1365");
        return r;
    }
    // The "I" prefix forms the key under which identColumn looks up the master row.
    const QString identKey = QStringLiteral("I") + ident;
    p[QStringLiteral("IDENTNR")] = identKey;
    const auto fromIdent = [&](const char* column) {
        return context.identColumn ? context.identColumn(identKey, QString::fromLatin1(column)).trimmed() : QString();
    };
    QString sender = accountKey(record.value(QStringLiteral("SendeKst")), record.value(QStringLiteral("SendeKtr")));
    // The master row is consulted only when the record names no sender and automatic is "1"; the
    // receiver does the same with "2".
    if (sender.isEmpty() && context.automatic == QLatin1String("1"))
        sender = fromIdent("KTNR");
    if (sender.isEmpty()) {
        r.error = translated("Sende-Kst oder Sende-Ktr fehlt.", "kimport_1369");
        return r;
    }
    p[QStringLiteral("KTNR")] = sender;
    QString receiver =
        accountKey(record.value(QStringLiteral("EmpfangsKst")), record.value(QStringLiteral("EmpfangsKtr")));
    if (receiver.isEmpty() && context.automatic == QLatin1String("2"))
        receiver = fromIdent("KTNR");
    if (receiver.isEmpty()) {
        r.error = translated("Empfangs-Kst oder Empfangs-Ktr fehlt.", "kimport_1379");
        return r;
    }
    p[QStringLiteral("EMPFKTNR")] = receiver;
    QString activity;
    // A Leistungsart that reads as 0 or less is ignored and, under automatic "1" or "2", replaced
    // from the master row. A master-row value of "0" is still refused below.
    if (sStrToInt(record.value(QStringLiteral("Leistungsart")).trimmed()) > 0)
        activity = record.value(QStringLiteral("Leistungsart")).trimmed();
    else if (context.automatic == QLatin1String("1") || context.automatic == QLatin1String("2"))
        activity = fromIdent("LEISTNR");
    if (activity.isEmpty() || activity == QLatin1String("0")) {
        r.error = translated("Leistungsart fehlt.", "kimport_1384");
        return r;
    }
    p[QStringLiteral("LEISTNR")] = sStrToInt(activity);
    p[QStringLiteral("HERKUNFT")] = QStringLiteral("E");
    const std::optional<QDate> date = identPostingDate(record.value(QStringLiteral("Buchungsdatum")).trimmed());
    if (!date) {
        r.error = translated("Buchungsdatum fehlerhaft, konnte nicht übernommen werden.", "kimport_1404");
        return r;
    }
    p[QStringLiteral("BUCHDATUM")] = *date;
    // Unlike posting records, there is no accrual test here: only a period of 13 selects the
    // closing period.
    const bool thirteen = sStrToInt(record.value(QStringLiteral("Buchungsperiode")).trimmed()) == 13;
    p[QStringLiteral("MONAT")] = postingMonat(*date, thirteen, context.fiscalStartMonth);
    p[QStringLiteral("BUCHTEXT")] = postingText(record.value(QStringLiteral("Buchungstext")));
    // An empty quantity is stored as 0; only a value that is not a number refuses the record.
    const std::optional<double> quantity = recordNumber(record, "Menge");
    if (!quantity) {
        r.error = notANumber(record, "Menge");
        return r;
    }
    p[QStringLiteral("BUCHMENGE")] = *quantity;
    p[QStringLiteral("IMPORTNR")] = context.importnr;
    p[QStringLiteral("AENDBED")] = context.operatorName;
    p[QStringLiteral("AENDDATUM")] = context.now;
    return r;
}

} // namespace vamo::exchange::import
