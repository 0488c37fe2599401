/*
 * Reads and writes the settings of the company form. loadCompany gathers the main BRQDEF rows of
 * types FA1, FA3, KO1 and KZU, the first K_BASIS row, the last transfer date and the number ranges
 * into one CompanyValues map keyed by field name. loadSurcharges reads the surcharge lines of a
 * list. saveCompany writes the same map back inside one transaction in numbered steps, each run
 * through step so that a failure carries that step's message and key, and it commits only after
 * the last step. calculateSurcharges runs the report procedure and reads its totals per line.
 */
#include "shell/company/CompanyStore.h"

#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/db/TsDatabase.h"
#include "shell/company/CompanyRules.h"
#include "shell/datamodule/SqlRows.h"

#include <functional>

namespace vamo::company {

using datamodule::dateOf;
using datamodule::execIn;
using datamodule::selectRows;
using datamodule::SqlRow;

namespace {

// K_BASIS columns copied as text on load and written back by step 5, where AKTPER alone is sent as
// an integer.
const QStringList basisTextColumns = {QStringLiteral("KONTENRAHMEN"), QStringLiteral("VOREINPER"),
                                      QStringLiteral("AKTPER"),       QStringLiteral("AKTBELEGNR"),
                                      QStringLiteral("KZSOLLHABEN"),  QStringLiteral("NKOMMAMENGEN"),
                                      QStringLiteral("ILVGRUNDLAGE"), QStringLiteral("ILVUMLVERTEI"),
                                      QStringLiteral("ILVOHNEMINUS")};

// An invalid date becomes a null value, so the field shows as empty rather than as an invalid
// date.
QVariant dateValue(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

// Gives the text that BRQDEF columns store. A null value gives empty text, and dates and
// date-times become dd.MM.yyyy through dateText.
QString text(const CompanyValues& v, const char* name)
{
    const QVariant value = v.value(QString::fromLatin1(name));
    if (value.isNull())
        return {};
    if (value.userType() == QMetaType::QDate)
        return dateText(value.toDate());
    if (value.userType() == QMetaType::QDateTime)
        return dateText(value.toDateTime().date());
    return value.toString();
}

// A date-time is passed through unchanged. Any other value is read with dateOf and sent as
// midnight of that day, and an unreadable value is sent as null.
QVariant dateParam(const CompanyValues& v, const char* name)
{
    const QVariant value = v.value(QString::fromLatin1(name));
    if (value.isNull())
        return {};
    if (value.userType() == QMetaType::QDateTime)
        return value.toDateTime();
    const QDate d = dateOf(value);
    return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant();
}

// An empty optional is written as 0.
QVariant number(const std::optional<double>& v)
{
    return QVariant(v.value_or(0.0));
}

// A null cell becomes nullopt, so an empty value loaded from the table can still be told apart
// from 0.
std::optional<double> optionalNumber(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

// Runs one numbered step; a failure becomes its message.
void step(int number, const SaveStepHook& hook, const QString& message, const QString& key,
          const std::function<void()>& body)
{
    // The hook runs inside the try, so its exceptions are wrapped too. A SaveStepError passes
    // through unchanged, so it is never wrapped twice. EVamo and other std exceptions become a
    // SaveStepError with this step's message and key, and anything else propagates as is.
    try {
        if (hook)
            hook(number);
        body();
    } catch (const SaveStepError&) {
        throw;
    } catch (const EVamo& e) {
        throw SaveStepError(message, key, e.text());
    } catch (const std::exception& e) {
        throw SaveStepError(message, key, QString::fromUtf8(e.what()));
    }
}

} // namespace

QString mainRowCondition()
{
    // A main row has an empty IND1 and a W0 that is null, blank or '0'. The loader and the FA1,
    // FA3 and KO1 updates add this condition.
    return QStringLiteral("coalesce(IND1, '') = '' and (W0 is null or trim(W0) = '' or trim(W0) = '0')");
}

LoadedCompany loadCompany(TsDatabase& db, bool firstOpening, const QDate& today, bool mayCreate)
{
    LoadedCompany out;
    CompanyValues& v = out.values;
    std::map<QString, SqlRow> rows;
    // Rows are keyed by trimmed SATZART, and try_emplace keeps the first row when a type appears
    // twice.
    for (SqlRow& row : selectRows(db, QStringLiteral("select SATZART, W1, W2, F1, F2, F3, F4, AENDDATUM, AENDBED "
                                                     "from BRQDEF where SATZART in ('FA1', 'FA3', 'KO1', 'KZU') and ") +
                                          mainRowCondition()))
        rows.try_emplace(row.text(QStringLiteral("SATZART")).trimmed(), std::move(row));

    if (auto it = rows.find(QStringLiteral("FA1")); it != rows.end()) {
        const SqlRow& r = it->second;
        // Mandnr is set only when W1 is non-blank; a blank W1 leaves the key unset.
        if (!r.text(QStringLiteral("W1")).trimmed().isEmpty())
            v[QStringLiteral("Mandnr")] = sStrToInt(r.text(QStringLiteral("W1")));
        v[QStringLiteral("Name")] = r.text(QStringLiteral("F1"));
        v[QStringLiteral("Branche")] = r.text(QStringLiteral("F2"));
        v[QStringLiteral("Strasse")] = r.text(QStringLiteral("F3"));
        v[QStringLiteral("Ort")] = r.text(QStringLiteral("F4"));
    }
    if (auto it = rows.find(QStringLiteral("FA3")); it != rows.end()) {
        const SqlRow& r = it->second;
        v[QStringLiteral("Telefon")] = r.text(QStringLiteral("F1"));
        v[QStringLiteral("Telefax")] = r.text(QStringLiteral("F2"));
        v[QStringLiteral("Email")] = r.text(QStringLiteral("F3"));
        v[QStringLiteral("Internet")] = r.text(QStringLiteral("F4"));
    }
    const auto ko1 = rows.find(QStringLiteral("KO1"));
    const QString w1 = ko1 != rows.end() ? ko1->second.text(QStringLiteral("W1")).trimmed() : QString();
    const QString w2 = ko1 != rows.end() ? ko1->second.text(QStringLiteral("W2")).trimmed() : QString();
    // The dates are defaulted only on a first opening with both KO1 ends blank, and the flag tells
    // the caller. Otherwise each end is parsed by sStrToDate and stored through dateValue.
    if (firstOpening && w1.isEmpty() && w2.isEmpty()) {
        const FiscalYearDates fy = firstOpeningFiscalYear(today);
        v[QStringLiteral("GESCHJHRVON")] = fy.von;
        v[QStringLiteral("GESCHJHRBIS")] = fy.bis;
        out.fiscalYearDefaulted = true;
    } else {
        v[QStringLiteral("GESCHJHRVON")] = dateValue(sStrToDate(w1).date());
        v[QStringLiteral("GESCHJHRBIS")] = dateValue(sStrToDate(w2).date());
    }
    if (auto it = rows.find(QStringLiteral("KZU")); it != rows.end()) {
        const SqlRow& r = it->second;
        v[QStringLiteral("BABLISTENNR")] = sStrToInt(r.text(QStringLiteral("F1")));
        v[QStringLiteral("KALKAENDER")] = r.value(QStringLiteral("AENDDATUM"));
        v[QStringLiteral("KALKBEDIENER")] = r.text(QStringLiteral("AENDBED"));
    } else if (mayCreate) {
        datamodule::execCommitted(db, QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W0) "
                                                     "values ('KZU', '', '', '', '0')"));
        out.kzuCreated = true;
    } else {
        out.kzuMissing = true;
    }

    // Only the first K_BASIS row is read; with no row, these fields stay unset.
    const std::vector<SqlRow> basis = selectRows(db, QStringLiteral("select first 1 * from K_BASIS"));
    if (!basis.empty()) {
        v[QStringLiteral("ABGERECHBIS")] = dateValue(dateOf(basis.front().value(QStringLiteral("ABGERECHBIS"))));
        for (const QString& column : basisTextColumns)
            v[column] = basis.front().text(column);
    }
    const std::vector<SqlRow> uebernahme =
        selectRows(db, QStringLiteral("select max(UEBDATUM) as UEBDATUM from BRQ_VAMO_KSTKTR"));
    // When no result row comes back, the transfer date is null.
    v[QStringLiteral("LetzteUebernahme")] =
        uebernahme.empty() ? QVariant() : dateValue(dateOf(uebernahme.front().value(QStringLiteral("UEBDATUM"))));

    // LoadNumberRanges: the cost-centre range as numbers, the cost-object range as texts, each only when both
    // ends are there.
    for (const SqlRow& r : selectRows(db, QStringLiteral("select IND1, W1, W2 from BRQDEF where SATZART = 'TI' "
                                                         "and IND1 in ('KST', 'KTR') and coalesce(IND2, '') = ''"))) {
        const QString kind = r.text(QStringLiteral("IND1")).trimmed();
        const QString von = r.text(QStringLiteral("W1")).trimmed();
        const QString bis = r.text(QStringLiteral("W2")).trimmed();
        // A row with either end blank is skipped, so both of its keys stay unset. Cost-centre ends
        // are reformatted through numberRangeText, while cost-object ends are kept as stored text.
        if (von.isEmpty() || bis.isEmpty())
            continue;
        if (kind == QLatin1String("KST")) {
            v[QStringLiteral("VonKstnr")] = numberRangeText(sStrToFloatEx(von));
            v[QStringLiteral("BisKstnr")] = numberRangeText(sStrToFloatEx(bis));
        } else {
            v[QStringLiteral("VonKtrnr")] = von;
            v[QStringLiteral("BisKtrnr")] = bis;
        }
    }
    return out;
}

std::vector<SurchargeRow> loadSurcharges(TsDatabase& db, int listennr)
{
    // Only lines from BABNR 1 up are read, in BABNR order; null cells stay nullopt.
    std::vector<SurchargeRow> out;
    for (const SqlRow& r : selectRows(db,
                                      QStringLiteral("select BABNR, ISTKALK, PLANKALK, ISTMAN, PLANMAN from K_ZUSCHLAG "
                                                     "where BABLISTENNR = :L and BABNR >= 1 order by BABNR"),
                                      {{QStringLiteral("L"), listennr}}))
        out.push_back({r.value(QStringLiteral("BABNR")).toInt(), optionalNumber(r.value(QStringLiteral("ISTKALK"))),
                       optionalNumber(r.value(QStringLiteral("PLANKALK"))),
                       optionalNumber(r.value(QStringLiteral("ISTMAN"))),
                       optionalNumber(r.value(QStringLiteral("PLANMAN")))});
    return out;
}

void saveCompany(TsDatabase& db, const CompanyValues& v, const std::vector<SurchargeRow>& surcharges,
                 const SaveStepHook& hook, const CompanyValues* asLoaded)
{
    // All steps share this transaction. An exception from any step stops the later steps, and
    // Commit at the end is never reached.
    TsTransaction tr(db);
    const QString main = QStringLiteral(" and ") + mainRowCondition();
    // The hook gets the step number before the step's statements run.
    step(1, hook, QStringLiteral("BRQDEF \"FA1\" Fehler!"), {}, [&] {
        execIn(tr, QStringLiteral("update BRQDEF set W1 = :W1, F1 = :F1, F2 = :F2, F3 = :F3, F4 = :F4 "
                                  "where SATZART = 'FA1'") + main,
               {{QStringLiteral("W1"), text(v, "Mandnr")}, {QStringLiteral("F1"), text(v, "Name")},
                {QStringLiteral("F2"), text(v, "Branche")}, {QStringLiteral("F3"), text(v, "Strasse")},
                {QStringLiteral("F4"), text(v, "Ort")}});
    });
    step(2, hook, QStringLiteral("BRQDEF \"FA3\" Fehler beim Speichern!"), QStringLiteral("kfirma_366"), [&] {
        execIn(tr, QStringLiteral("update BRQDEF set F1 = :F1, F2 = :F2, F3 = :F3, F4 = :F4 where SATZART = 'FA3'") +
                       main,
               {{QStringLiteral("F1"), text(v, "Telefon")}, {QStringLiteral("F2"), text(v, "Telefax")},
                {QStringLiteral("F3"), text(v, "Email")}, {QStringLiteral("F4"), text(v, "Internet")}});
    });
    step(3, hook, QStringLiteral("BRQDEF \"KO1\" Fehler beim Speichern!"), QStringLiteral("kfirma_380"), [&] {
        execIn(tr, QStringLiteral("update BRQDEF set W1 = :W1, W2 = :W2 where SATZART = 'KO1'") + main,
               {{QStringLiteral("W1"), text(v, "GESCHJHRVON")}, {QStringLiteral("W2"), text(v, "GESCHJHRBIS")}});
    });
    step(4, hook, QStringLiteral("K_ZUSCHLAG Fehler beim Speichern der Zuschlagswerte!"), QStringLiteral("kfirma_394"),
         [&] {
             // A blank list number is stored as "0", and then the surcharge table is left
             // untouched.
             const QString list = text(v, "BABLISTENNR").trimmed();
             // AENDBED holds five characters: a longer operator name is cut, not refused.
             execIn(tr, QStringLiteral("update BRQDEF set F1 = :F1, AENDDATUM = :D, AENDBED = :B where SATZART = 'KZU'"),
                    {{QStringLiteral("F1"), list.isEmpty() ? QStringLiteral("0") : list},
                     {QStringLiteral("D"), dateParam(v, "KALKAENDER")},
                     {QStringLiteral("B"), text(v, "KALKBEDIENER").left(5)}});
             if (list.isEmpty())
                 return;
             const QVariantMap key{{QStringLiteral("L"), sStrToInt(list)}};
             // The list's lines are replaced: every line above 0 is deleted, then each given row
             // with BABNR 1 or more is inserted, with empty values written as 0.
             execIn(tr, QStringLiteral("delete from K_ZUSCHLAG where BABLISTENNR = :L and BABNR > 0"), key);
             for (const SurchargeRow& r : surcharges) {
                 if (r.babnr < 1)
                     continue;
                 const QVariantMap row{{QStringLiteral("L"), sStrToInt(list)}, {QStringLiteral("NR"), r.babnr}};
                 // Because each insert is checked first, the earliest row with a given BABNR in
                 // surcharges is the one kept.
                 if (!selectRows(tr, QStringLiteral("select 1 from K_ZUSCHLAG where BABLISTENNR = :L and BABNR = :NR"),
                                 row)
                          .empty())
                     continue; // a second row of the same line
                 QVariantMap values = row;
                 values.insert(QStringLiteral("IK"), number(r.istkalk));
                 values.insert(QStringLiteral("PK"), number(r.plankalk));
                 values.insert(QStringLiteral("IM"), number(r.istman));
                 values.insert(QStringLiteral("PM"), number(r.planman));
                 execIn(tr,
                        QStringLiteral("insert into K_ZUSCHLAG (BABLISTENNR, BABNR, ISTKALK, PLANKALK, ISTMAN, PLANMAN) "
                                       "values (:L, :NR, :IK, :PK, :IM, :PM)"),
                        values);
             }
         });
    step(5, hook, QStringLiteral("Fehler beim Speichern der Basis-Einstellungen!"), QStringLiteral("kfirma_420"), [&] {
        // Without asLoaded, every column counts as changed. With it, a column is written only when
        // its text form differs from the loaded one; dates, for example, are compared as
        // dd.MM.yyyy.
        const auto changed = [&](const QString& column) {
            const QByteArray name = column.toLatin1();
            return !asLoaded || text(v, name.constData()) != text(*asLoaded, name.constData());
        };
        QVariantMap params;
        QStringList sets;
        if (changed(QStringLiteral("ABGERECHBIS"))) {
            sets << QStringLiteral("ABGERECHBIS = :ABGERECHBIS");
            params[QStringLiteral("ABGERECHBIS")] = dateParam(v, "ABGERECHBIS");
        }
        for (const QString& column : basisTextColumns) {
            if (!changed(column))
                continue;
            sets << column + QStringLiteral(" = :") + column;
            const QString value = text(v, column.toLatin1().constData());
            // AKTPER is sent as an integer and the other columns as text.
            params[column] = column == QLatin1String("AKTPER") ? QVariant(sStrToInt(value)) : QVariant(value);
        }
        if (sets.isEmpty())
            return; // nothing of the settings row was changed
        // The one settings row; a database without it gets LFDNR 1 (the row of the default data).
        if (selectRows(tr, QStringLiteral("select first 1 LFDNR from K_BASIS")).empty())
            execIn(tr, QStringLiteral("insert into K_BASIS (LFDNR) values (1)"));
        // The update targets whichever row select first 1 returns.
        execIn(tr, QStringLiteral("update K_BASIS set ") + sets.join(QStringLiteral(", ")) +
                       QStringLiteral(" where LFDNR = (select first 1 LFDNR from K_BASIS)"),
               params);
    });
    step(8, hook, QStringLiteral("Fehler beim Speichern der Nummernkreiseinstellungen!"), QStringLiteral("kfirma_457"),
         [&] {
             const auto range = [&](const char* kind, const QString& von, const QString& bis) {
                 // Both ends must be non-blank, which matches loadCompany setting them only in
                 // pairs.
                 if (von.trimmed().isEmpty() || bis.trimmed().isEmpty())
                     return; // not loaded: nothing to write back
                 execIn(tr, QStringLiteral("update BRQDEF set W1 = :W1, W2 = :W2 where SATZART = 'TI' and IND1 = :K "
                                           "and coalesce(IND2, '') = ''"),
                        {{QStringLiteral("W1"), von}, {QStringLiteral("W2"), bis},
                         {QStringLiteral("K"), QString::fromLatin1(kind)}});
             };
             const QString vonKst = text(v, "VonKstnr").trimmed(), bisKst = text(v, "BisKstnr").trimmed();
             // Cost-centre ends are written in their normalised number form; cost-object ends are
             // written as the stored text.
             if (!vonKst.isEmpty() && !bisKst.isEmpty())
                 range("KST", numberRangeText(sStrToFloatEx(vonKst)), numberRangeText(sStrToFloatEx(bisKst)));
             range("KTR", text(v, "VonKtrnr"), text(v, "BisKtrnr"));
         });
    tr.Commit();
}

std::map<int, std::pair<std::optional<double>, std::optional<double>>>
calculateSurcharges(TsDatabase& db, int listennr, int vonMonat, int bisMonat, const QString& bedname)
{
    TsTransaction tr(db);
    // The procedure fills K_BABREPORT for this operator, list and month range. The rows are read
    // within the same transaction, before the commit.
    execIn(tr, QStringLiteral("execute procedure BRQ_VAMO_BAB_REF (:L, :VON, :BIS, :BED, 'N', 'J')"),
           {{QStringLiteral("L"), listennr}, {QStringLiteral("VON"), vonMonat}, {QStringLiteral("BIS"), bisMonat},
            {QStringLiteral("BED"), bedname}});
    std::map<int, std::pair<std::optional<double>, std::optional<double>>> out;
    // Only total rows are read: KOARTNR 0 and an empty KTNR. A repeated BABNR overwrites the
    // earlier pair, and null cells stay nullopt.
    for (const SqlRow& r : selectRows(tr, QStringLiteral("select BABNR, ISTGES, PLANGES from K_BABREPORT "
                                                         "where BEDIENERNAME = :BED and BABLISTENNR = :L "
                                                         "and KOARTNR = 0 and KTNR = ''"),
                                      {{QStringLiteral("L"), listennr}, {QStringLiteral("BED"), bedname}}))
        out[r.value(QStringLiteral("BABNR")).toInt()] = {optionalNumber(r.value(QStringLiteral("ISTGES"))),
                                                         optionalNumber(r.value(QStringLiteral("PLANGES")))};
    tr.Commit();
    return out;
}

} // namespace vamo::company
