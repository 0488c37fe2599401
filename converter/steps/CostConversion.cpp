#include "converter/steps/CostConversion.h"

#include "converter/data/TDataModule1.h"
#include "converter/steps/OldFields.h"
#include "converter/steps/ValueLedger.h"
#include "converter/steps/ValueStepSupport.h"

namespace vamo::converter {

namespace {

const QString L(const char* s) { return QString::fromLatin1(s); }

// The keys of the value steps' rows in the re-run ledger.
WrittenKeys writtenKeys(const char* table, QStringList groupColumns, const char* itemColumn = "",
                        const char* fixedCondition = "")
{
    WrittenKeys keys;
    keys.table = L(table);
    keys.groupColumns = std::move(groupColumns);
    keys.itemColumn = L(itemColumn);
    keys.fixedCondition = L(fixedCondition);
    return keys;
}
WrittenKeys quantityKeys()
{
    return writtenKeys("K_MENGEN", {L("SATZART"), L("KTNR"), L("LEISTNR"), L("EMPFKTNR")}, "MONAT", "JOURNALNR = 0");
}
WrittenKeys quantityPresetKeys() { return writtenKeys("K_LEISTVOR", {L("SATZART"), L("KTNR"), L("LEISTNR"), L("EMPFKTNR")}); }
WrittenKeys costKeys()
{
    return writtenKeys("K_AUTOBUCH", {L("KTNR"), L("KOARTNR"), L("KOSTENDEF")}, "MONAT", "JOURNALNR = 0 and POSNR = 0");
}
WrittenKeys costPresetKeys() { return writtenKeys("K_PLANVOR", {L("KTNR"), L("KOARTNR"), L("KOSTENDEF")}); }

// The rows a value step wrote for the folder's fiscal year in an earlier run are removed before it writes again
// (in the step's transaction, once its old file is open).
void removeEarlier(ValueLedger& ledger, const std::vector<WrittenKeys>& tables)
{
    for (const WrittenKeys& keys : tables)
        ledger.removeRecorded(keys);
    ledger.forget();
}

} // namespace

bool ImportQuantities(StepContext& c, const QString& folder)
{
    exchange::BT file;
    if (!openOldFile(c, file, folder, QStringLiteral("KLART020.DAT"), 512))
        return true;
    ValueLedger ledger(c, fiscalYearOfFolder(c, folder), L("MENGEN"));
    removeEarlier(ledger, {quantityKeys(), quantityPresetKeys()});
    const OldFields f(QStringLiteral("ALT_MENGEN"));
    const ActivityMapping activities(c.dm);
    const FiscalEnd end = fiscalEndOf(c);
    const int decimals = quantityDecimals(c);
    SummedLines quantities({L("SATZART"), L("KTNR"), L("LEISTNR"), L("EMPFKTNR"), L("MONAT")},
                           {L("ISTMENGE"), L("PLANMENGE")});
    SummedLines presets({L("SATZART"), L("KTNR"), L("LEISTNR"), L("EMPFKTNR")}, {L("PLANMENGE"), L("ISTMENGE")},
                        {L("VONPERIODE"), L("BISPERIODE"), L("EINSTELL")});
    int converted = 0;
    for (; !file.Eof(); file.Next()) {
        checkCancel(c);
        const QByteArray& r = file.Buffer();
        if (file.IsBlank(1, 34))
            continue; // characters 2-34 blank
        const QString kind = f.text(r, L("SATZART"));
        const QString receiver = f.account(r, L("EMPFKTNR"));
        if (kind == QLatin1String("I") || receiver.isEmpty())
            continue;
        const QString sender = f.account(r, L("KTNR"));
        const int oldNo = f.integer(r, L("LEISTNR"));
        const int activity = activities.map(sender, oldNo);
        const bool operational = activities.captureKind(sender, oldNo) == QLatin1String("B");
        const int year = f.integer(r, L("JAHR"));
        // Operational-data quantities of an earlier year come from here only when that year's ident postings,
        // which carry them, are not converted.
        const bool actualFromFile = !operational || (year > 0 && !postingsConverted(c, year));
        const QString actualBlock = f.block(r, L("IST"));
        const QString planBlock = f.block(r, L("PLAN"));
        for (int p = 1; p <= 13; ++p) {
            const double actual = PeriodAmount(actualBlock, p, 15);
            const double plan = PeriodAmount(planBlock, p, 15);
            if (actual == 0 && plan == 0)
                continue;
            quantities.add({kind, sender, activity, receiver, PeriodToMonth(end, year, p)},
                           {actualFromFile ? actual : 0.0, plan});
        }
        if (year == 0) {
            const QString setting = f.text(r, L("VERTART"));
            const bool set = !setting.isEmpty();
            presets.add({kind, sender, activity, receiver},
                        {RoundQuantity(f.number(r, L("PLANVORG")), decimals),
                         operational ? 0.0 : RoundQuantity(f.number(r, L("ISTVORG")), decimals)},
                        {set ? f.integer(r, L("VONMON")) : 1, set ? f.integer(r, L("BISMON")) : 12,
                         set ? setting : L("Z")});
        }
        ++converted;
    }
    file.Close();
    StepStatement insert(c, QStringLiteral("execute procedure brq_vamo_insert_mengen  (:ktnr, :leistnr, :empfktnr, "
                                           ":monat, :istmenge, :planmenge, :satzart)"));
    WrittenKeys written = quantityKeys();
    WrittenKeys writtenPresets = quantityPresetKeys();
    quantities.forEach([&](const QVariantList& v) {
        // The procedure writes a row of kind "L" for an empty kind.
        written.add({v[0].toString().isEmpty() ? QVariant(L("L")) : v[0], v[1], v[2], v[3]}, v[4]);
        insert.set(L("SATZART"), v[0]);
        insert.set(L("KTNR"), v[1]);
        insert.set(L("LEISTNR"), v[2]);
        insert.set(L("EMPFKTNR"), v[3]);
        insert.set(L("MONAT"), v[4]);
        insert.set(L("ISTMENGE"), v[5]);
        insert.set(L("PLANMENGE"), v[6]);
        insert.exec();
    });
    writeSummedLines(c, L("K_LEISTVOR"), presets);
    presets.forEach([&](const QVariantList& v) { writtenPresets.add({v[0], v[1], v[2], v[3]}); });
    ledger.record(written);
    ledger.record(writtenPresets);
    logCounts(c, 0, converted);
    return true;
}

bool ImportCosts(StepContext& c, const QString& folder)
{
    exchange::BT file;
    if (!openOldFile(c, file, folder, QStringLiteral("KKOST020.DAT"), 1300))
        return true;
    ValueLedger ledger(c, fiscalYearOfFolder(c, folder), L("KOSTEN"));
    removeEarlier(ledger, {costKeys(), costPresetKeys()});
    const OldFields f(QStringLiteral("ALT_KOST"));
    const FiscalEnd end = fiscalEndOf(c);
    SummedLines values({L("KTNR"), L("KOARTNR"), L("MONAT"), L("KOSTENDEF"), L("JOURNALNR"), L("POSNR")},
                       {L("FIXKOST"), L("VARKOST")});
    SummedLines presets({L("KTNR"), L("KOARTNR"), L("KOSTENDEF")}, {L("PLANFIX"), L("PLANVAR")},
                        {L("VONPERIOD"), L("BISPERIOD"), L("ERFASART"), L("VARIATOR"), L("KZMONAT"), L("SAISONNR")});
    int converted = 0;
    for (; !file.Eof(); file.Next()) {
        checkCancel(c);
        const QByteArray& r = file.Buffer();
        if (file.IsBlank(0, 1301))
            continue;
        const QString origin = f.text(r, L("HERKUNFT"));
        if (origin.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0)
            continue;
        const int year = f.integer(r, L("JAHR"));
        if (year == 0 && origin != QLatin1String("F"))
            continue;
        const QString account = f.account(r, L("KTNR"));
        const double costType = f.number(r, L("KOARTNR"));
        if (account.isEmpty() || costType <= 0.009)
            continue;
        const QString suffix = origin == QLatin1String("A") ? L("A") : origin == QLatin1String("P") ? L("Z") : QString();
        const bool external = origin == QLatin1String("F");
        const auto addPeriods = [&](const QString& costDef, const char* fixName, const char* varName, int width) {
            const QString fix = f.block(r, L(fixName));
            const QString var = f.block(r, L(varName));
            for (int p = 1; p <= 13; ++p) {
                const double a = PeriodAmount(fix, p, width);
                const double b = PeriodAmount(var, p, width);
                if (a != 0 || b != 0)
                    values.add({account, costType, PeriodToMonth(end, year, p), costDef, 0, 0}, {a, b});
            }
        };
        // Actual values of an earlier year come from here exactly when that year's postings are not converted.
        if (year > 0 && !postingsConverted(c, year)) {
            const QString def = origin == QLatin1String("T") ? L("STAT") : external ? L("IST") : L("IST") + suffix;
            addPeriods(def, "ISTFIX", "ISTVAR", 15);
        }
        if (origin != QLatin1String("T")) {
            addPeriods(external ? L("PLAN") : L("PLAN") + suffix, "PLANFIX", "PLANVAR", 15);
            addPeriods(external ? L("APLAN") : L("APLAN") + suffix, "APLANFIX", "APLANVAR", 10);
        }
        if (external && year == 0) {
            const double variator = f.number(r, L("VARIATOR"));
            // SAISONNR holds 16 bits: a larger season number is not taken over, with its protocol line.
            QString warning;
            const int planSeason = f.shortInteger(r, L("PSAISON"), warning);
            if (!warning.isEmpty())
                c.dm.Log(warning);
            const int alternativeSeason = f.shortInteger(r, L("ASAISON"), warning);
            if (!warning.isEmpty())
                c.dm.Log(warning);
            presets.add({account, costType, L("PLAN")}, {f.number(r, L("PFIX")), f.number(r, L("PVAR"))},
                        {f.integer(r, L("PVONPER")), f.integer(r, L("PBISPER")), f.text(r, L("PERFASSART")), variator,
                         f.text(r, L("PKZMONJHR")), planSeason});
            presets.add({account, costType, L("APLAN")}, {f.number(r, L("AFIX")), f.number(r, L("AVAR"))},
                        {f.integer(r, L("AVONPER")), f.integer(r, L("ABISPER")), f.text(r, L("AERFASSART")), variator,
                         f.text(r, L("AKZMONJHR")), alternativeSeason});
        }
        ++converted;
    }
    file.Close();
    // The cost values are the rows without posting (JOURNALNR and POSNR 0); the postings' own rows never meet them.
    writeSummedLines(c, L("K_AUTOBUCH"), values, QStringLiteral("JOURNALNR = 0 and POSNR = 0"), true);
    writeSummedLines(c, L("K_PLANVOR"), presets);
    WrittenKeys written = costKeys();
    values.forEach([&](const QVariantList& v) { written.add({v[0], v[1], v[3]}, v[2]); });
    WrittenKeys writtenPresets = costPresetKeys();
    presets.forEach([&](const QVariantList& v) { writtenPresets.add({v[0], v[1], v[2]}); });
    ledger.record(written);
    ledger.record(writtenPresets);
    logCounts(c, 0, converted);
    return true;
}

} // namespace vamo::converter
