/*
 * Reads the old quantity file KLART020.DAT and the cost file KKOST020.DAT record by record and
 * maps each record's fields through OldFields. The 13 period amounts are summed per target key in
 * SummedLines and written to K_MENGEN and K_LEISTVOR, or to K_AUTOBUCH and K_PLANVOR. A
 * ValueLedger for the folder's fiscal year records the keys written; the rows it recorded in an
 * earlier run are removed first, so a repeated run replaces its rows instead of doubling them.
 * YearsOfValueFile decides per year whether actual values come from the value file. When
 * openOldFile fails, a step returns true and neither touches the ledger nor writes anything.
 */
#include "converter/steps/CostConversion.h"

#include "converter/data/TDataModule1.h"
#include "converter/steps/OldFields.h"
#include "converter/steps/PostingConversion.h"
#include "converter/steps/ValueLedger.h"
#include "converter/steps/ValueStepSupport.h"

#include <map>

namespace vamo::converter {

namespace {

// The keys of the value steps' rows in the re-run ledger.
WrittenKeys writtenKeys(const char* table, QStringList groupColumns, const char* itemColumn = "",
                        const char* fixedCondition = "")
{
    // Without an item column or condition, a row is identified by its group columns alone, as for
    // the preset tables.
    WrittenKeys keys;
    keys.table = L(table);
    keys.groupColumns = std::move(groupColumns);
    keys.itemColumn = L(itemColumn);
    keys.fixedCondition = L(fixedCondition);
    return keys;
}
WrittenKeys quantityKeys()
{
    // Quantity rows are identified by kind, sender, activity and receiver, with the month as item.
    // The condition limits them to rows without a journal number, which are the ones
    // ImportQuantities writes.
    return writtenKeys("K_MENGEN", {L("SATZART"), L("KTNR"), L("LEISTNR"), L("EMPFKTNR")}, "MONAT", "JOURNALNR = 0");
}
WrittenKeys quantityPresetKeys() { return writtenKeys("K_LEISTVOR", {L("SATZART"), L("KTNR"), L("LEISTNR"), L("EMPFKTNR")}); }
WrittenKeys costKeys()
{
    // The condition matches the rows without posting that ImportCosts writes with writeSummedLines
    // below.
    return writtenKeys("K_AUTOBUCH", {L("KTNR"), L("KOARTNR"), L("KOSTENDEF")}, "MONAT", "JOURNALNR = 0 and POSNR = 0");
}
WrittenKeys costPresetKeys() { return writtenKeys("K_PLANVOR", {L("KTNR"), L("KOARTNR"), L("KOSTENDEF")}); }

// Whether an old value file's actual values of a year (years back) are taken, looked up once per year.
class YearsOfValueFile {
public:
    YearsOfValueFile(StepContext& c, QString postingStep) : c_(c), postingStep_(std::move(postingStep)) {}
    bool operator()(int yearsBack)
    {
        // actualsFromValueFile is asked at most once per year; the answer is cached, because every
        // record of that year asks again.
        const auto known = years_.find(yearsBack);
        if (known != years_.end())
            return known->second;
        // The assignment yields the stored value, so the first call returns the same answer as
        // later calls.
        return years_[yearsBack] = actualsFromValueFile(c_, yearsBack, postingStep_);
    }

private:
    StepContext& c_;
    QString postingStep_;
    std::map<int, bool> years_;
};

// The rows a value step wrote for the folder's fiscal year in an earlier run are removed before it writes again
// (in the step's transaction, once its old file is open).
void removeEarlier(ValueLedger& ledger, const std::vector<WrittenKeys>& tables)
{
    // Removal has to happen before this run writes, because the new rows fall on the same keys as
    // the recorded ones.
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
    // The ledger is kept per fiscal year of the folder and per step tag, so the quantity and cost
    // steps track their rows separately.
    ValueLedger ledger(c, fiscalYearOfFolder(c, folder), L("MENGEN"));
    removeEarlier(ledger, {quantityKeys(), quantityPresetKeys()});
    const OldFields f(QStringLiteral("ALT_MENGEN"));
    // Both period blocks are looked up once outside the loop; each record then only slices its
    // bytes.
    const OldFields::Field actualField = f.field(L("IST")), planField = f.field(L("PLAN"));
    const ActivityMapping activities(c.dm);
    const FiscalEnd end = fiscalEndOf(c);
    const int decimals = quantityDecimals(c);
    YearsOfValueFile fromFile(c, identPostingsLedgerStep());
    SummedLines quantities({L("SATZART"), L("KTNR"), L("LEISTNR"), L("EMPFKTNR"), L("MONAT")},
                           {L("ISTMENGE"), L("PLANMENGE")}, {}, L("MONAT"));
    SummedLines presets({L("SATZART"), L("KTNR"), L("LEISTNR"), L("EMPFKTNR")}, {L("PLANMENGE"), L("ISTMENGE")},
                        {L("VONPERIODE"), L("BISPERIODE"), L("EINSTELL")});
    int converted = 0;
    for (; !file.Eof(); file.Next()) {
        checkCancel(c, file);
        const QByteArray& r = file.Buffer();
        // Records whose content is blank are empty slots of the old file and produce nothing.
        if (file.IsBlank(1, 34))
            continue; // characters 2-34 blank
        const QString kind = f.text(r, L("SATZART"));
        const QString receiver = f.account(r, L("EMPFKTNR"));
        // Records of kind "I" and records without a receiver account are skipped and are not
        // counted as converted.
        if (kind == QLatin1String("I") || receiver.isEmpty())
            continue;
        const QString sender = f.account(r, L("KTNR"));
        const int oldNo = f.integer(r, L("LEISTNR"));
        // The old activity number becomes the new one through the mapping of this sender; the
        // capture kind "B" marks an operational-data activity.
        const int activity = activities.map(sender, oldNo);
        const bool operational = activities.captureKind(sender, oldNo) == QLatin1String("B");
        const int year = f.integer(r, L("JAHR"));
        // Operational-data quantities of an earlier year come from here only when that year's ident postings,
        // which carry them, are not converted (by this run or an earlier one).
        const bool actualFromFile = !operational || fromFile(year);
        const QByteArrayView actualBlock = f.bytes(r, actualField);
        const QByteArrayView planBlock = f.bytes(r, planField);
        // Each of the 13 period amounts is read with width 15, and PeriodToMonth places it,
        // together with the record's year, at a month of the fiscal calendar given by end.
        for (int p = 1; p <= 13; ++p) {
            const double actual = PeriodAmount(actualBlock, p, 15);
            const double plan = PeriodAmount(planBlock, p, 15);
            // Periods with neither value are skipped, so no all-zero rows are written.
            if (actual == 0 && plan == 0)
                continue;
            quantities.add({kind, sender, activity, receiver, PeriodToMonth(end, year, p)},
                           {actualFromFile ? actual : 0.0, plan});
        }
        // Only records of year 0 carry presets. Without a distribution setting the preset covers
        // months 1 to 12 with setting "Z", and an operational activity gets actual preset 0.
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
    // v holds the five key columns first and the two sums after them, in the order given to
    // quantities, so v[5] is ISTMENGE and v[6] is PLANMENGE.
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
    // Presets go through writeSummedLines, unlike the quantities, and are recorded by their four
    // key columns without an item.
    writeSummedLines(c, L("K_LEISTVOR"), presets);
    presets.forEach([&](const QVariantList& v) { writtenPresets.add({v[0], v[1], v[2], v[3]}); });
    ledger.record(written);
    ledger.record(writtenPresets);
    // The count is of old records taken over, not of rows written, since many records may sum into
    // one row.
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
    const auto field = [&f](const char* name) { return f.field(L(name)); };
    // The fields are looked up once by name; the lambda only shortens each lookup.
    const OldFields::Field originField = field("HERKUNFT"), yearField = field("JAHR"), accountField = field("KTNR"),
                           costTypeField = field("KOARTNR");
    // A value block's fields: fix and variable.
    struct Block {
        OldFields::Field fix, var;
        int width;
    };
    // The third value is the width PeriodAmount reads per period: 15 for actual and plan, 10 for
    // the alternative plan.
    const Block actualBlock{field("ISTFIX"), field("ISTVAR"), 15}, planBlock{field("PLANFIX"), field("PLANVAR"), 15},
        alternativeBlock{field("APLANFIX"), field("APLANVAR"), 10};
    struct Preset {
        OldFields::Field fix, var, from, to, captureKind, months, season;
    };
    const Preset planPreset{field("PFIX"),       field("PVAR"),      field("PVONPER"), field("PBISPER"),
                            field("PERFASSART"), field("PKZMONJHR"), field("PSAISON")};
    const Preset alternativePreset{field("AFIX"),       field("AVAR"),      field("AVONPER"), field("ABISPER"),
                                   field("AERFASSART"), field("AKZMONJHR"), field("ASAISON")};
    const OldFields::Field variatorField = field("VARIATOR");
    const FiscalEnd end = fiscalEndOf(c);
    YearsOfValueFile fromFile(c, postingsLedgerStep());
    const QString ist = L("IST"), plan = L("PLAN"), alternative = L("APLAN"), statistic = L("STAT");
    SummedLines values({L("KTNR"), L("KOARTNR"), L("MONAT"), L("KOSTENDEF"), L("JOURNALNR"), L("POSNR")},
                       {L("FIXKOST"), L("VARKOST")}, {}, L("MONAT"));
    SummedLines presets({L("KTNR"), L("KOARTNR"), L("KOSTENDEF")}, {L("PLANFIX"), L("PLANVAR")},
                        {L("VONPERIOD"), L("BISPERIOD"), L("ERFASART"), L("VARIATOR"), L("KZMONAT"), L("SAISONNR")});
    int converted = 0;
    for (; !file.Eof(); file.Next()) {
        checkCancel(c, file);
        const QByteArray& r = file.Buffer();
        // A record blank over its whole length is an empty slot and is skipped.
        if (file.IsBlank(0, 1301))
            continue;
        const QString origin = f.text(r, originField);
        // Origin "S" in either case contributes nothing and is not counted.
        if (origin.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0)
            continue;
        const int year = f.integer(r, yearField);
        // Year 0 holds the presets, which exist only for origin "F"; year-0 records of any other
        // origin are dropped.
        if (year == 0 && origin != QLatin1String("F"))
            continue;
        const QString account = f.account(r, accountField);
        const double costType = f.number(r, costTypeField);
        // A cost type of about zero or below counts as missing; the 0.009 margin absorbs rounding
        // of the stored number.
        if (account.isEmpty() || costType <= 0.009)
            continue;
        // The cost definition is the block name plus this suffix: origin "P" gives "ISTZ", "PLANZ"
        // and "APLANZ", origin "A" gives "ISTA" and so on. Origin "F" and any other origin keep
        // the bare names.
        const QString suffix = origin == QLatin1String("A") ? L("A") : origin == QLatin1String("P") ? L("Z") : QString();
        const bool external = origin == QLatin1String("F");
        // Every period row gets JOURNALNR and POSNR 0 in its key, which places it among the rows
        // without posting.
        const auto addPeriods = [&](const QString& costDef, const Block& block) {
            const QByteArrayView fix = f.bytes(r, block.fix);
            const QByteArrayView var = f.bytes(r, block.var);
            for (int p = 1; p <= 13; ++p) {
                const double a = PeriodAmount(fix, p, block.width);
                const double b = PeriodAmount(var, p, block.width);
                if (a != 0 || b != 0)
                    values.add({account, costType, PeriodToMonth(end, year, p), costDef, 0, 0}, {a, b});
            }
        };
        // Actual values of an earlier year come from here exactly when that year's postings are not converted (by
        // this run or an earlier one).
        if (fromFile(year))
            addPeriods(origin == QLatin1String("T") ? statistic : external ? ist : ist + suffix, actualBlock);
        // Statistical records ("T") bring only actual values, under the definition "STAT"; they
        // have no plan blocks.
        if (origin != QLatin1String("T")) {
            addPeriods(external ? plan : plan + suffix, planBlock);
            addPeriods(external ? alternative : alternative + suffix, alternativeBlock);
        }
        // External records of year 0 give one preset each for the plan and for the alternative
        // plan, sharing the record's variator.
        if (external && year == 0) {
            const double variator = f.number(r, variatorField);
            const auto addPreset = [&](const QString& costDef, const Preset& preset) {
                // SAISONNR holds 16 bits: a larger season number is not taken over, with its protocol line.
                QString warning;
                // shortInteger fills warning instead of throwing; the season number it returns is
                // what the preset receives.
                const int season = f.shortInteger(r, preset.season, warning);
                if (!warning.isEmpty())
                    c.dm.Log(warning);
                presets.add({account, costType, costDef}, {f.number(r, preset.fix), f.number(r, preset.var)},
                            {f.integer(r, preset.from), f.integer(r, preset.to), f.text(r, preset.captureKind),
                             variator, f.text(r, preset.months), season});
            };
            addPreset(plan, planPreset);
            addPreset(alternative, alternativePreset);
        }
        ++converted;
    }
    file.Close();
    // The cost values are the rows without posting (JOURNALNR and POSNR 0); the postings' own rows never meet them.
    writeSummedLines(c, L("K_AUTOBUCH"), values, QStringLiteral("JOURNALNR = 0 and POSNR = 0"), true);
    writeSummedLines(c, L("K_PLANVOR"), presets);
    WrittenKeys written = costKeys();
    // The ledger groups by account, cost type and cost definition (key positions 0, 1 and 3) in
    // costKeys' column order, with the month (position 2) as item.
    values.forEachPart(
        [&](const QVariantList& key, const auto&, const auto&) { written.add({key[0], key[1], key[3]}, key[2]); });
    WrittenKeys writtenPresets = costPresetKeys();
    // The preset key already has the three columns of costPresetKeys in the same order.
    presets.forEachPart([&](const QVariantList& key, const auto&, const auto&) { writtenPresets.add(key); });
    ledger.record(written);
    ledger.record(writtenPresets);
    logCounts(c, 0, converted);
    return true;
}

} // namespace vamo::converter
