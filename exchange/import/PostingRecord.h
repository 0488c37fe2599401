#pragma once
// The record steps of the posting and ident-posting import that need no database: the posting record (a list of
// named values as the mapping delivers them, masked), its dates, periods and debit/credit side, and the insert
// parameters built from it. What the steps must learn from the client (whether a cost type is an accrual one, a
// column of an ident number's master row) they ask through the context.
#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace vamo::exchange::import {

// Name=Value entries of one source record, values masked (sMaskSpecial).
using ImportRecord = QMap<QString, QString>;

// A date text of the source as day.month.year: positions 1-2 the day, 4-5 the month, 7-10 the year (the posting
// form). A two-digit year below 71 lies in 20xx, else 19xx; the month is raised to 1 or lowered to 12; the day is
// taken as it stands. Nothing when the result is no valid date.
std::optional<QDate> documentDate(const QString& text);
// The ident-posting form: with a "." as documentDate, without one day 1-2, month 3-4, year 5-8.
std::optional<QDate> identPostingDate(const QString& text);

// The closing period (period 13) of the fiscal year that holds the date: its end year * 100 + 13.
int closingPeriodMonat(const QDate& date, int fiscalStartMonth);
// The `monat` of a posting: year * 100 + month, or the closing period when `periodThirteen`.
int postingMonat(const QDate& date, bool periodThirteen, int fiscalStartMonth);

// A side as the journal stores it: "+" is the debit side "S", "-" the credit side "H"; any other text stays.
QString journalSide(const QString& side);
// Whether a side is the debit side: "S" or "+".
bool isDebitSide(const QString& side);

// Completes "SollHaben" and "Betrag": an empty side is derived from "Belegtyp" and "Belegart" when both are given
// (type "E": credit for "GU", else debit; any other type: debit for "GU", else credit), otherwise from a credit or
// debit amount above 0.001, which then becomes "Betrag"; with none of them it is the debit side "S", as the journal
// books a posting without a side. A given side is kept ("+" and "-" as "S" and "H").
void DeriveDebitCredit(ImportRecord& record);

// "Buchungstext" as K_BUCH stores it: unmasked, each CR LF one blank, at most 30 characters.
QString postingText(const QString& masked);

// What the parameter steps need besides the record.
struct RecordContext {
    int importnr = 0;
    QString operatorName;
    QDateTime now;
    int fiscalStartMonth = 1;
    // Whether the cost type (its number as text) is an accrual cost type.
    std::function<bool(const QString&)> isAccrualCostType;
    // A column of the master row of an ident number ("I" + number); empty when there is none.
    std::function<QString(const QString& ktnr, const QString& column)> identColumn;
    // The ident import's automatic: "1" sender and activity, "2" receiver and activity from the ident number.
    QString automatic;
};

// The parameters of one insert, or the reason the record cannot be stored.
struct RecordParams {
    QVariantMap params;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The K_BUCH insert parameters of a mapped posting record (KTNR, GKTNR, KOARTNR, HERKUNFT, BUDATUM, MONAT, BUTEXT,
// KZSH, BETRAG, BELEGNR, BELEGART, BELEGTYP, GEGENKTO, IMPORTNR, MORVAPERIODE, AENDBED, AENDDATUM). The record's
// side is derived on the way (DeriveDebitCredit).
RecordParams AssignPostingParams(ImportRecord& record, const RecordContext& context);

// Direct mode: the parameters the mapping set (K_BUCH column names) are completed, and the posting record is built
// from them. The record's "KontierSL" is "0": there is no split in direct mode.
RecordParams RecordFromDirectParams(QVariantMap params, ImportRecord& record, const RecordContext& context);

// The K_IDENTBUCH insert parameters of an ident-posting record; every parameter is determined anew per record.
RecordParams AssignIdentPostingParams(const ImportRecord& record, const RecordContext& context);

// The account key of a number: "K" + cost centre when it is 1 or more, else "T" + cost object when that is not
// empty, else empty.
QString accountKey(const QString& costCentre, const QString& costObject);

// "- Buchung außerhalb vom Zeitraum MM.YYYY" text parts of a `monat`: month, year.
QString monatMonthText(int monat);
QString monatYearText(int monat);

} // namespace vamo::exchange::import
