// The master status checks of the data module: whether the master records a posting, quantity, allocation row
// or imported row names can be used, and the creation of missing ones for imports.
#include "shell/datamodule/StatusChecks.h"
#include "shell/datamodule/TDM_Vamo.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/db/TsDatabase.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/ktools/ValueTexts.h"

#include <QDateTime>

namespace vamo::datamodule {

namespace {

// A cost-centre number as the key column (a number) takes it: a text that is no number goes to the engine as it
// is and is refused there.
QVariant numberKey(const QString& text)
{
    // The text is trimmed, a decimal comma becomes a point, and the result is parsed as a double:
    // " 12,5" gives 12.5. When parsing fails, the original untrimmed text is sent instead.
    bool ok = false;
    QString t = text.trimmed();
    t.replace(u',', u'.');
    const double d = t.toDouble(&ok);
    return ok ? QVariant(d) : QVariant(text);
}

// NULL or unparsable text gives the fallback value, and a plain date counts from the start of its
// day.
QDateTime dateTimeOf(const QVariant& v, const QDateTime& deflt)
{
    if (v.isNull())
        return deflt;
    if (v.userType() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.userType() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QDateTime d = sStrToDate(v.toString());
    return d.isValid() ? d : deflt;
}

// The status of an existing cost centre or cost object: flags first, then the active period.
MasterStatus datedStatus(const SqlRow& row, const QString& postingDate)
{
    // Flags decide before dates: KZSPERREN 1 or 2 returns at once, without looking at the posting
    // date.
    const int sperren = sStrToInt(row.text(QStringLiteral("KZSPERREN")).trimmed());
    if (sperren == 1)
        return msDeleteFlag;
    if (sperren == 2)
        return msBlocked;
    // An unparsable posting date throws only for a record that carries no flag.
    const QDateTime posting = sStrToDate(postingDate);
    if (!posting.isValid())
        throw EConvertError(QStringLiteral("'%1' ist kein gültiges Datum").arg(postingDate));
    // Missing bounds become 1900-01-01 and 2999-12-31, so a NULL bound never makes a posting
    // inactive. A posting exactly at a bound counts as in range.
    const QDateTime from = dateTimeOf(row.value(QStringLiteral("EROEFDATUM")), QDate(1900, 1, 1).startOfDay());
    const QDateTime to = dateTimeOf(row.value(QStringLiteral("ABSCHDATUM")), QDate(2999, 12, 31).startOfDay());
    return posting < from || posting > to ? msInactive : msUsable;
}

MasterStatus costTypeStatus(const SqlRow& row)
{
    // KONTENART 6 is tested first, so such a type reports msBlocked even when KZMORVA is "N".
    if (sStrToInt(row.text(QStringLiteral("KONTENART")).trimmed()) == 6)
        return msBlocked;
    if (row.text(QStringLiteral("KZMORVA")).trimmed().compare(QStringLiteral("N"), Qt::CaseInsensitive) == 0)
        return msNotFromFinance;
    return msUsable;
}

} // namespace

// The insert fills only the key and the audit columns (the operator twice, the same timestamp
// twice) and commits in a transaction of its own. Any EVamo gives false; other exceptions pass on
// to the caller.
bool TDM_Vamo::createMaster(const QString& table, const QString& keyColumn, const QVariant& key)
{
    const QString bed = defs_.GetValue(QStringLiteral("BedName"));
    const QDateTime now = QDateTime::currentDateTime();
    try {
        execCommitted(database(),
                      QStringLiteral("insert into ") + table + QStringLiteral(" (") + keyColumn +
                          QStringLiteral(", AENDBED, ANLBED, AENDDATUM, ANLDATUM) values (:KEY, :BED, :BED, "
                                         ":JETZT, :JETZT)"),
                      {{QStringLiteral("KEY"), key}, {QStringLiteral("BED"), bed}, {QStringLiteral("JETZT"), now}});
        return true;
    } catch (const EVamo&) {
        return false;
    }
}

MasterStatus TDM_Vamo::checkDated(const QString& table, const QString& keyColumn, const QVariant& key,
                                  const QString& postingDate, bool autoCreate)
{
    // The table and key column names are pasted into the SQL text, and only the key value is
    // bound.
    const QString sql = QStringLiteral("select ") + keyColumn +
                        QStringLiteral(", KZSPERREN, EROEFDATUM, ABSCHDATUM from ") + table +
                        QStringLiteral(" where ") + keyColumn + QStringLiteral(" = :KEY");
    const QVariantMap params{{QStringLiteral("KEY"), key}};
    if (const std::optional<SqlRow> row = selectFirst(database(), sql, params))
        return datedStatus(*row, postingDate);
    if (!autoCreate)
        return msMissing;
    // The hook runs before every insert attempt, including one that then fails.
    if (beforeCreateHook)
        beforeCreateHook();
    // A successful insert returns msUsable without reading the new row's flags or dates.
    if (createMaster(table, keyColumn, key))
        return msUsable;
    // Created by someone else meanwhile: judge the record that exists now.
    if (const std::optional<SqlRow> row = selectFirst(database(), sql, params))
        return datedStatus(*row, postingDate);
    return msMissing;
}

MasterStatus TDM_Vamo::checkPresent(const QString& table, const QString& keyColumn, const QVariant& key,
                                    bool autoCreate)
{
    const QString sql = QStringLiteral("select 1 from ") + table + QStringLiteral(" where ") + keyColumn +
                        QStringLiteral(" = :KEY");
    const QVariantMap params{{QStringLiteral("KEY"), key}};
    if (selectFirst(database(), sql, params))
        return msUsable;
    if (!autoCreate)
        return msMissing;
    if (beforeCreateHook)
        beforeCreateHook();
    // A failed insert still counts as usable when the row can be read afterwards.
    if (createMaster(table, keyColumn, key) || selectFirst(database(), sql, params))
        return msUsable;
    return msMissing;
}

MasterStatus TDM_Vamo::CheckCostCentre(const QString& kstnr, const QString& postingDate, bool autoCreate)
{
    // Cost-centre keys go through numberKey, while cost-object keys are bound as text.
    return checkDated(QStringLiteral("KST"), QStringLiteral("KSTNR"), numberKey(kstnr), postingDate, autoCreate);
}

MasterStatus TDM_Vamo::CheckCostObject(const QString& ktrnr, const QString& postingDate, bool autoCreate)
{
    return checkDated(QStringLiteral("KTR"), QStringLiteral("KTRNR"), ktrnr, postingDate, autoCreate);
}

MasterStatus TDM_Vamo::CheckCostType(const QString& koartnr, bool autoCreate)
{
    // The parsed number is passed through FloatToSqlText and back to a double before it is bound.
    const QVariant key = ktools::FloatToSqlText(sStrToFloat(koartnr)).toDouble();
    const QString sql = QStringLiteral("select KOARTNR, KZMORVA, KONTENART from KOART where KOARTNR = :KEY");
    const QVariantMap params{{QStringLiteral("KEY"), key}};
    if (const std::optional<SqlRow> row = selectFirst(database(), sql, params))
        return costTypeStatus(*row);
    if (!autoCreate)
        return msMissing;
    if (beforeCreateHook)
        beforeCreateHook();
    if (createMaster(QStringLiteral("KOART"), QStringLiteral("KOARTNR"), key))
        return msUsable;
    if (const std::optional<SqlRow> row = selectFirst(database(), sql, params))
        return costTypeStatus(*row);
    return msMissing;
}

bool TDM_Vamo::IsAccrualCostType(const QString& koartnr)
{
    const std::optional<SqlRow> row =
        selectFirst(database(), QStringLiteral("select KONTENART from KOART where KOARTNR = :KEY"),
                    {{QStringLiteral("KEY"), ktools::FloatToSqlText(sStrToFloatEx(koartnr)).toDouble()}});
    // This uses sStrToFloatEx where CheckCostType uses sStrToFloat. A missing type is not an
    // accrual type, and only a KONTENART of "3" counts.
    return row && row->text(QStringLiteral("KONTENART")).trimmed() == QStringLiteral("3");
}

MasterStatus TDM_Vamo::CheckIdent(const QString& identnr, bool autoCreate)
{
    return checkPresent(QStringLiteral("IDENT"), QStringLiteral("IDENTNR"), identnr, autoCreate);
}

MasterStatus TDM_Vamo::CheckActivityType(const QString& leistnr, bool autoCreate)
{
    // LEISTNR is bound as the integer that sStrToInt gives for the text.
    return checkPresent(QStringLiteral("K_LEISTUNG"), QStringLiteral("LEISTNR"), sStrToInt(leistnr), autoCreate);
}

namespace {

// Unlike datedStatus, a NULL or unreadable bound sets no limit, whole dates are compared, and
// nothing is thrown for the posting date.
MasterStatus datedStatusOf(const QVariantMap& values, const QDate& postingDate)
{
    const int sperren = sStrToInt(values.value(QStringLiteral("KZSPERREN")).toString().trimmed());
    if (sperren == 1)
        return msDeleteFlag;
    if (sperren == 2)
        return msBlocked;
    const QDate from = dateOf(values.value(QStringLiteral("EROEFDATUM")));
    const QDate to = dateOf(values.value(QStringLiteral("ABSCHDATUM")));
    if (from.isValid() && postingDate < from)
        return msInactive;
    if (to.isValid() && postingDate > to)
        return msInactive;
    return msUsable;
}

// Values are keyed by the upper-case column names that readAll produces, so lookups must use upper
// case.
QVariantMap valuesOf(const SqlRow& row)
{
    QVariantMap values;
    for (qsizetype i = 0; i < row.names.size(); ++i)
        values.insert(row.names[i], row.values.value(i));
    return values;
}

} // namespace

// All checks run in the caller's transaction. The time is taken once, so every row that one
// MasterChecks creates gets the same timestamp and operator.
MasterChecks::MasterChecks(TsTransaction& transaction, const QString& operatorName)
    : tr_(transaction), operator_(operatorName), now_(QDateTime::currentDateTime())
{
}

// The first read of a key is cached, a missing row included, so later calls for the same key do
// not query again and do not see changes made meanwhile. The returned reference stays valid while
// other keys are added to the std::map.
MasterChecks::Row& MasterChecks::read(std::map<QString, Row>& cache, const QString& sql, const QString& cacheKey,
                                      const QVariant& key)
{
    auto it = cache.find(cacheKey);
    if (it != cache.end())
        return it->second;
    Row row;
    const std::vector<SqlRow> rows = selectRows(tr_, sql, {{QStringLiteral("KEY"), key}});
    if (!rows.empty()) {
        row.exists = true;
        row.values = valuesOf(rows.front());
    }
    return cache.emplace(cacheKey, row).first->second;
}

// The insert runs in the shared transaction and is not committed here. An EVamo gives false.
bool MasterChecks::create(const QString& table, const QString& keyColumn, const QVariant& key)
{
    try {
        execIn(tr_,
               QStringLiteral("insert into ") + table + QStringLiteral(" (") + keyColumn +
                   QStringLiteral(", AENDBED, ANLBED, AENDDATUM, ANLDATUM) values (:KEY, :BED, :BED, :JETZT, :JETZT)"),
               {{QStringLiteral("KEY"), key}, {QStringLiteral("BED"), operator_}, {QStringLiteral("JETZT"), now_}});
        return true;
    } catch (const EVamo&) {
        return false;
    }
}

MasterStatus MasterChecks::CostCentre(const QString& kstnr, const QDate& postingDate, bool autoCreate)
{
    const QVariant key = numberKey(kstnr);
    const QString sql = QStringLiteral("select KZSPERREN, EROEFDATUM, ABSCHDATUM from KST where KSTNR = :KEY");
    // The cache key is the bound value's text, so "12" and "12,0" share one entry.
    Row& row = read(kst_, sql, key.toString(), key);
    // A row created here is marked as existing, but its cached values stay empty, so no bounds
    // limit the posting date.
    if (!row.exists && autoCreate && create(QStringLiteral("KST"), QStringLiteral("KSTNR"), key))
        row.exists = true;
    return row.exists ? datedStatusOf(row.values, postingDate) : msMissing;
}

MasterStatus MasterChecks::CostObject(const QString& ktrnr, const QDate& postingDate, bool autoCreate)
{
    const QString sql = QStringLiteral("select KZSPERREN, EROEFDATUM, ABSCHDATUM from KTR where KTRNR = :KEY");
    Row& row = read(ktr_, sql, ktrnr, ktrnr);
    if (!row.exists && autoCreate && create(QStringLiteral("KTR"), QStringLiteral("KTRNR"), ktrnr))
        row.exists = true;
    return row.exists ? datedStatusOf(row.values, postingDate) : msMissing;
}

// There are separate caches for the two parsers, because the same text may parse differently with
// each. Each text is converted only once.
const QVariant& MasterChecks::costTypeKey(const QString& koartnr, bool thousands)
{
    std::map<QString, QVariant>& keys = costTypeKeys_[thousands ? 1 : 0];
    auto it = keys.find(koartnr);
    if (it == keys.end()) {
        const double number = thousands ? sStrToFloatEx(koartnr) : sStrToFloat(koartnr);
        it = keys.emplace(koartnr, ktools::FloatToSqlText(number).toDouble()).first;
    }
    return it->second;
}

MasterStatus MasterChecks::CostType(const QString& koartnr, bool autoCreate)
{
    const QVariant key = costTypeKey(koartnr, false);
    const QString sql = QStringLiteral("select KZMORVA, KONTENART from KOART where KOARTNR = :KEY");
    // CostType and IsAccrualCostType share koart_ and the same select, so a row read by one also
    // serves the other.
    Row& row = read(koart_, sql, key.toString(), key);
    if (!row.exists && autoCreate && create(QStringLiteral("KOART"), QStringLiteral("KOARTNR"), key))
        row.exists = true;
    if (!row.exists)
        return msMissing;
    // The order is the same as in costTypeStatus: KONTENART 6 is tested before KZMORVA.
    if (sStrToInt(row.values.value(QStringLiteral("KONTENART")).toString().trimmed()) == 6)
        return msBlocked;
    if (row.values.value(QStringLiteral("KZMORVA")).toString().trimmed().compare(QStringLiteral("N"),
                                                                                 Qt::CaseInsensitive) == 0)
        return msNotFromFinance;
    return msUsable;
}

bool MasterChecks::IsAccrualCostType(const QString& koartnr)
{
    const QVariant key = costTypeKey(koartnr, true);
    const QString sql = QStringLiteral("select KZMORVA, KONTENART from KOART where KOARTNR = :KEY");
    const Row& row = read(koart_, sql, key.toString(), key);
    return row.exists && row.values.value(QStringLiteral("KONTENART")).toString().trimmed() == QStringLiteral("3");
}

MasterStatus MasterChecks::Ident(const QString& identnr, bool autoCreate)
{
    // Ident and IdentColumn share ident_ and the same select, so a record read during a check also
    // answers later column queries.
    const QString sql = QStringLiteral("select KTNR, LEISTNR from IDENT where IDENTNR = :KEY");
    Row& row = read(ident_, sql, identnr, identnr);
    if (!row.exists && autoCreate && create(QStringLiteral("IDENT"), QStringLiteral("IDENTNR"), identnr))
        row.exists = true;
    return row.exists ? msUsable : msMissing;
}

MasterStatus MasterChecks::ActivityType(const QString& leistnr, bool autoCreate)
{
    const int key = sStrToInt(leistnr.trimmed());
    const QString sql = QStringLiteral("select LEISTNR from K_LEISTUNG where LEISTNR = :KEY");
    // The cache key is the parsed number, so " 7" and "7" share one entry.
    Row& row = read(leistung_, sql, QString::number(key), key);
    if (!row.exists && autoCreate && create(QStringLiteral("K_LEISTUNG"), QStringLiteral("LEISTNR"), key))
        row.exists = true;
    return row.exists ? msUsable : msMissing;
}

QString MasterChecks::IdentColumn(const QString& identnr, const QString& column)
{
    const QString sql = QStringLiteral("select KTNR, LEISTNR from IDENT where IDENTNR = :KEY");
    const Row& row = read(ident_, sql, identnr, identnr);
    // The column name is upper-cased to match the cached names. A missing row or column gives
    // empty text.
    return row.values.value(column.toUpper()).toString().trimmed();
}

} // namespace vamo::datamodule
