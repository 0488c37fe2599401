#include "converter/steps/AllocationDefinitionConversion.h"

#include "converter/data/TDataModule1.h"
#include "converter/steps/OldFields.h"
#include "converter/steps/RerunLedger.h"
#include "converter/steps/ValueStepSupport.h"
#include "converter/wizard/ConverterRules.h"
#include "framework/core/Helpers.h"
#include "framework/data/Field.h"

#include <QSet>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace vamo::converter {

namespace {

const QString positionsFile = QStringLiteral("KPOSI020.DAT");
const QString filterFile = QStringLiteral("FILTER.DAT");
const QString chainFailure = QStringLiteral("Lesen der Verteilung Fehlertext: ");
const QString keyChainFailure = QStringLiteral("KontierSchlüssel-Aufteilung Fehlertext: ");

// One old definition with the positions of its chain.
struct Definition {
    QByteArray record;
    QString ktnr;
    double koartnr = 0;
    int keyNo = 0; // account-assignment keys: KONTIERNR
    std::vector<QByteArray> positions;
};

int chainStart(const QByteArray& record) { return sStrToInt(recordText(record, 245, 250).trimmed()); }

// The definitions of one kind from KTABL020.DAT in the order of their key (account and cost type; for keys the key
// number), with their position chains when asked for. False when a file could not be opened (logged).
bool readDefinitions(StepContext& c, const QString& folder, char kind, const OldFields& f, bool keys, bool withPositions,
                     std::vector<Definition>& out)
{
    exchange::BT table;
    if (!openOldFile(c, table, folder, QStringLiteral("KTABL020.DAT"), 256))
        return false;
    exchange::BT positions;
    if (withPositions && !openOldFile(c, positions, folder, positionsFile, 128))
        return false;
    const QString failure = keys ? keyChainFailure : chainFailure;
    QSet<QString> seen;
    for (; !table.Eof(); table.Next()) {
        checkCancel(c);
        const QByteArray& r = table.Buffer();
        if (r.isEmpty() || r[0] != kind)
            continue;
        Definition d;
        d.record = r;
        if (keys) {
            d.keyNo = sStrToInt(recordText(r, 8, 10).trimmed());
        } else {
            d.ktnr = f.account(r, L("KTNR"));
            d.koartnr = f.number(r, L("KOARTNR"));
        }
        if (withPositions)
            d.positions = readPositionChain(positions, chainStart(r), [&](const QString& text) {
                c.dm.LogError(failure + text);
            });
        const QString key = keys ? QString::number(d.keyNo) : d.ktnr + QLatin1Char('|') + QString::number(d.koartnr, 'f', 2);
        if (seen.contains(key)) {
            // The definitions are unique per key: a second one of the same key is reported and left out.
            c.dm.LogError(QStringLiteral("Fehler: Definition doppelt vorhanden: ")
                          + (keys ? QString::number(d.keyNo) : d.ktnr + QLatin1Char(' ') + QString::number(d.koartnr, 'f', 2)));
            continue;
        }
        seen.insert(key);
        out.push_back(std::move(d));
    }
    std::stable_sort(out.begin(), out.end(), [keys](const Definition& a, const Definition& b) {
        if (keys)
            return a.keyNo < b.keyNo;
        if (a.ktnr != b.ktnr)
            return a.ktnr < b.ktnr;
        return a.koartnr < b.koartnr;
    });
    return true;
}

// The filters of one kind (V or M) by account and cost type. False when FILTER.DAT could not be opened (logged).
struct Filter {
    QString kst, ktr, kzKst, kzKtr;
};
bool readFilters(StepContext& c, const QString& folder, char kind, QHash<QString, Filter>& out)
{
    exchange::BT file;
    if (!openOldFile(c, file, folder, filterFile, 400))
        return false;
    const OldFields f(QStringLiteral("VERR_FILTER"));
    for (; !file.Eof(); file.Next()) {
        const QByteArray& r = file.Buffer();
        if (r.isEmpty() || r[0] != kind)
            continue;
        const QString key = f.account(r, L("KTNR")) + QLatin1Char('|') + QString::number(f.number(r, L("KOARTNR")), 'f', 2);
        if (!out.contains(key))
            out.insert(key, {f.text(r, L("KSTFILTER")), f.text(r, L("KTRFILTER")), f.text(r, L("KZKST")), f.text(r, L("KZKTR"))});
    }
    return true;
}

// The rows of the allocation tables, written in the step's transaction.
class DefinitionWriter {
public:
    explicit DefinitionWriter(StepContext& c) : c_(c), operator_(operatorOf(c)), now_(QDateTime::currentDateTime()) {}

    // The K_VERRTAB row of a definition in calculation scheme 1.
    void calcRow(int calcRowNo, const QString& kind, int definitionNo, double costType, const QString& account)
    {
        insert(L("K_VERRTAB"), {{L("KALKNR"), 1}, {L("VERRTABNR"), calcRowNo}, {L("KZVERRECH"), kind},
                                {L("VERRECHNR"), definitionNo}, {L("KOARTNR"), costType}, {L("KTNR"), account}});
    }
    void definition(QVariantMap columns) { insert(L("K_VERRECH"), std::move(columns)); }
    // The K_VERTEIL rows of a definition's positions: receiver and shares (keys: the first share as actual).
    void shares(int distributionNo, const std::vector<QByteArray>& positions, bool keyShares)
    {
        static const OldFields p(QStringLiteral("ALT_POSI"));
        int no = 0;
        for (const QByteArray& r : positions) {
            QVariantMap row{{L("VERTEILNR"), distributionNo}, {L("POSNR"), ++no}, {L("KTNR"), p.account(r, L("EMPKTNR"))}};
            if (keyShares) {
                row.insert(L("ISTWERT"), p.number(r, L("WERT1")));
            } else {
                row.insert(L("PLANWERT"), p.number(r, L("WERT1")));
                row.insert(L("ISTWERT"), p.number(r, L("WERT2")));
            }
            insert(L("K_VERTEIL"), row, false);
        }
    }
    void activityPrices(int activity, const QVariantMap& prices)
    {
        QStringList sets;
        for (auto it = prices.begin(); it != prices.end(); ++it)
            sets << it.key() + QStringLiteral(" = :") + it.key();
        StepStatement st(c_, QStringLiteral("update K_LEISTUNG set %1 where LEISTNR = :LEISTNR").arg(sets.join(QStringLiteral(", "))));
        for (auto it = prices.begin(); it != prices.end(); ++it)
            st.set(it.key(), it.value());
        st.set(L("LEISTNR"), activity);
        st.exec();
    }

private:
    void insert(const QString& table, QVariantMap columns, bool audit = true)
    {
        if (audit) {
            columns.insert(L("AENDBED"), operator_);
            columns.insert(L("AENDDATUM"), now_);
        }
        const QStringList names = columns.keys();
        QStringList params;
        for (const QString& n : names)
            params << QLatin1Char(':') + n;
        StepStatement st(c_, QStringLiteral("insert into %1 (%2) values (%3)")
                                 .arg(table, names.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
        for (auto it = columns.begin(); it != columns.end(); ++it)
            st.set(it.key(), it.value());
        st.exec();
    }

    StepContext& c_;
    QString operator_;
    QDateTime now_;
};

void finishNumbers(StepContext& c);

// The six definition steps in the re-run ledger, in their order, with the kind (KZVERRECH) of their definitions.
enum class DefinitionStep { Keys, Accruals, Surcharges, Charging, Distributions, Apportionments };
struct LedgerStep {
    const char* name;
    const char* kind;
};
constexpr LedgerStep ledgerSteps[] = {{"KONTIERSCHLUESSEL", "V"}, {"ABGRENZUNGEN", "A"}, {"ZUSCHLAEGE", "Z"},
                                      {"VERRECHNUNGEN", "R"},     {"VERTEILUNGEN", "V"}, {"UMLAGEN", "U"}};

// The re-run bookkeeping of a definition step. The client holds one set of definitions, those of the year a run
// converts as its current one: the step deletes the rows it wrote in every earlier run, whichever year that run
// chose (its calculation rows, its definitions of its kind, its distribution rows; accruals also the
// calculation scheme's row) once its old files are open and read, so that a file that cannot be read leaves them;
// the rows of the other steps and rows typed since then stay. The numbering runs on across the six steps from the
// same start in every run; a number still taken in the client (by a row typed in, or by a later step's row of the
// earlier run when this step now writes more) is passed over. Only the numbers the step used are recorded. All of
// it runs in the step's transaction.
class DefinitionLedger {
public:
    DefinitionLedger(StepContext& c, const QString& folder, DefinitionStep step)
        : c_(c), ledger_(c, fiscalYearOfFolder(c, folder), RerunLedger::Scope::EveryYear), step_(step)
    {
    }
    void replaceEarlier()
    {
        const QString name = L(ledgerSteps[std::size_t(step_)].name);
        const QString kind = L(ledgerSteps[std::size_t(step_)].kind);
        ledger_.DeleteRecorded(name, L("VERRTABNR"), L("K_VERRTAB"), L("VERRTABNR"));
        ledger_.DeleteRecorded(name, L("VERRECHNR"), L("K_VERRECH"), L("VERRECHNR"), L("KZVERRECH"), kind);
        ledger_.DeleteRecorded(name, L("KALKULATION"), L("K_VERRECH"), L("VERRECHNR"), L("KZVERRECH"), L("0"));
        ledger_.DeleteRecorded(name, L("VERTEILNR"), L("K_VERTEIL"), L("VERTEILNR"));
        ledger_.Forget(name);
        takenCalcRows_ = numbers(QStringLiteral("select VERRTABNR from K_VERRTAB"));
        takenDefinitions_ = numbers(QStringLiteral("select VERRECHNR from K_VERRECH where KZVERRECH = :K"), kind);
        takenDistributions_ = numbers(QStringLiteral("select VERTEILNR from K_VERRECH"));
        takenDistributions_.unite(numbers(QStringLiteral("select VERTEILNR from K_VERTEIL")));
    }
    // The step's old files cannot be read: the definitions of the earlier run stay, and so do the numbers they hold.
    // The run's counters move past them as the step would have moved them, so that the later steps number their
    // definitions as a run with readable files does.
    void keepEarlier()
    {
        AllocationCounters& n = c_.values.counters;
        for (const LedgerBlock& b : ledger_.Blocks(L(ledgerSteps[std::size_t(step_)].name))) {
            if (b.series == QLatin1String("VERRECHNR"))
                n.lastDefinitionNo = int(std::max<qint64>(n.lastDefinitionNo, b.last));
            else if (b.series == QLatin1String("VERTEILNR"))
                n.lastDistributionNo = int(std::max<qint64>(n.lastDistributionNo, b.last));
            else if (b.series == QLatin1String("VERRTABNR"))
                n.nextCalcRowNo = int(std::max<qint64>(n.nextCalcRowNo, b.last + 1));
        }
        finishNumbers(c_);
    }
    // The next free numbers of the run's counters, recorded as used by the step.
    int definitionNo()
    {
        return draw(c_.values.counters.lastDefinitionNo, takenDefinitions_, definitions_);
    }
    int distributionNo()
    {
        return draw(c_.values.counters.lastDistributionNo, takenDistributions_, distributions_);
    }
    int calcRowNo()
    {
        int last = c_.values.counters.nextCalcRowNo - 1;
        const int n = draw(last, takenCalcRows_, calcRows_);
        c_.values.counters.nextCalcRowNo = n + 1;
        return n;
    }
    // A definition number the step takes from the old file (account-assignment keys keep their numbers).
    void ownDefinitionNo(int n) { definitions_.push_back(n); }
    // Records the numbers the step used.
    void finish()
    {
        record(L("VERRTABNR"), calcRows_);
        record(L("VERRECHNR"), definitions_);
        record(L("VERTEILNR"), distributions_);
        if (step_ == DefinitionStep::Accruals)
            record(L("KALKULATION"), {1});
    }

private:
    QSet<int> numbers(const QString& sql, const QString& kind = {})
    {
        QSet<int> set;
        StepStatement st(c_, sql);
        if (!kind.isEmpty())
            st.set(L("K"), kind);
        st.exec();
        while (st.next())
            set.insert(st.value(0).toInt());
        return set;
    }
    static int draw(int& last, const QSet<int>& taken, std::vector<qint64>& used)
    {
        do
            ++last;
        while (taken.contains(last));
        used.push_back(last);
        return last;
    }
    void record(const QString& series, std::vector<qint64> used)
    {
        std::sort(used.begin(), used.end());
        ledger_.RecordAll(L(ledgerSteps[std::size_t(step_)].name), numberBlocks(series, used));
    }

    StepContext& c_;
    RerunLedger ledger_;
    DefinitionStep step_;
    QSet<int> takenCalcRows_, takenDefinitions_, takenDistributions_;
    std::vector<qint64> calcRows_, definitions_, distributions_;
};

// The first "," of a number text as "." (the shorter rule).
QString commaToPoint(QString text)
{
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    return text;
}

QVariantMap emptyReferences()
{
    return {{L("REFKST1"), QString()}, {L("KZREFKST1"), QString()}, {L("REFKTR1"), QString()},
            {L("KZREFKTR1"), QString()}, {L("REFLEISTNR"), QString()}};
}

// The highest numbers written so far, and the distribution generator past the highest VERTEILNR in the client,
// so that a distribution typed in later gets a fresh number.
void finishNumbers(StepContext& c)
{
    ValueStepState& v = c.values;
    v.highestDefinitionNo = std::max(v.highestDefinitionNo, v.counters.lastDefinitionNo);
    v.highestDistributionNo = std::max(v.highestDistributionNo, v.counters.lastDistributionNo);
    v.highestCalcRowNo = std::max(v.highestCalcRowNo, v.counters.nextCalcRowNo - 1);
    StepStatement highest(c, QStringLiteral("select max(VERTEILNR) from K_VERRECH"));
    highest.exec();
    const qint64 top = highest.next() ? highest.value(0).toLongLong() : 0;
    const qint64 current = generatorValue(c, QStringLiteral("BRQ_VAMO_VERTEILNR"));
    if (current < top) {
        StepStatement move(c, QStringLiteral("select gen_id(BRQ_VAMO_VERTEILNR, %1) from RDB$DATABASE").arg(top - current));
        move.exec();
        move.next();
    }
}

// The new number of the definition's activity type (mapped through the reassignment with its sender account).
int mappedActivity(const ActivityMapping& activities, const OldFields& f, const Definition& d)
{
    return activities.map(d.ktnr, f.integer(d.record, L("LART")));
}

// Base A: the activity types this run inserted that are charged to the definition's cost type from its sender.
QString chargedActivities(TDataModule1& dm, const Definition& d)
{
    const QString kind = d.ktnr.left(1).toUpper();
    const QString number = d.ktnr.mid(1).trimmed();
    QStringList list;
    TMemTable& t = dm.TA_Leistung;
    if (!t.Active())
        return {};
    for (t.First(); !t.Eof(); t.Next()) {
        if (std::abs(t.FieldByName(L("VERRECH")).AsFloat() - d.koartnr) > 0.001)
            continue;
        const bool costCentre = t.FieldByName(L("KZKT")).AsString().trimmed().toUpper() == QLatin1String("K");
        const bool same = kind == QLatin1String("K")
            ? costCentre && std::abs(t.FieldByName(L("KST")).AsFloat() - sStrToFloatEx(number)) < 0.001
            : !costCentre && t.FieldByName(L("KTR")).AsString().trimmed() == number;
        if (same)
            list << QString::number(t.FieldByName(L("LEISTNR")).AsInteger());
    }
    return list.join(QLatin1Char(','));
}

enum class Step { Charging, Distribution, Apportionment };

// The positions of a definition's chain that belong to it: those with its sender account and cost type.
std::vector<QByteArray> ownPositions(const Definition& d)
{
    static const OldFields p(QStringLiteral("ALT_POSI"));
    std::vector<QByteArray> own;
    for (const QByteArray& r : d.positions)
        if (p.account(r, L("KTNR")) == d.ktnr && std::abs(p.number(r, L("KOARTNR")) - d.koartnr) < 0.005)
            own.push_back(r);
    return own;
}

// The base columns (and K_VERTEIL rows) of a charging, distribution or apportionment definition; gives the text
// of the apportionment protocol line.
QString writeBase(StepContext& c, Step step, DefinitionWriter& w, const OldFields& f, const ActivityMapping& activities,
                  const QHash<QString, Filter>& filters, const Definition& d, QVariantMap& columns)
{
    const int distributionNo = c.values.counters.lastDistributionNo;
    const QString letter = f.text(d.record, L("KZAUFTEIL")).left(1).toUpper();
    const QChar base = letter.isEmpty() ? QChar() : letter.front();
    const bool sharesToo = step != Step::Charging;
    if (base == QLatin1Char('F') || (sharesToo && (base == QLatin1Char('P') || base == QLatin1Char('K')))) {
        w.shares(distributionNo, ownPositions(d), false);
        return (base == QLatin1Char('F') ? QStringLiteral(" Festwerte: ")
                : base == QLatin1Char('P') ? QStringLiteral(" Prozent: ")
                                           : QStringLiteral(" Referenz-Tabelle: "))
            + QString::number(distributionNo);
    }
    if (sharesToo && base == QLatin1Char('B')) {
        const auto it = filters.find(d.ktnr + QLatin1Char('|') + QString::number(d.koartnr, 'f', 2));
        if (it != filters.end()) {
            columns.insert(L("REFKST1"), it->kst);
            columns.insert(L("KZREFKST1"), it->kzKst);
            columns.insert(L("REFKTR1"), it->ktr);
            columns.insert(L("KZREFKTR1"), it->kzKtr);
        }
        return QStringLiteral(" Referenz-Bereich");
    }
    if (base == QLatin1Char('L') || (sharesToo && base == QLatin1Char('T'))) {
        const int activity = mappedActivity(activities, f, d);
        columns.insert(L("REFLEISTNR"), QString::number(activity));
        if (step == Step::Charging) {
            columns.insert(L("KZLARTPREISE"), L("J"));
            QVariantMap prices;
            for (const char* name : {"PREISISTVAR", "PREISISTFIX", "PREISPLANVAR", "PREISPLANFIX", "PREISAPLANVAR",
                                     "PREISAPLANFIX"})
                prices.insert(L(name), f.number(d.record, L(name)));
            w.activityPrices(activity, prices);
        }
        return (base == QLatin1Char('L') ? QStringLiteral(" Leistung: ") : QStringLiteral(" Leistung als Prozent: "))
            + QString::number(activity);
    }
    if (step == Step::Charging && base == QLatin1Char('A')) {
        columns.insert(L("REFLEISTNR"), chargedActivities(c.dm, d));
        columns.insert(L("KZVERTEIL"), L("L"));
    }
    return {};
}

// The apportionment order: the first "U" record of KTABL020.DAT lists sender accounts in its position chain; the
// apportionments of those senders take calculation rows in that order (reserved whether or not the order is on).
QHash<int, int> apportionmentOrder(StepContext& c, const QString& folder, const std::vector<Definition>& defs, bool& on,
                                   DefinitionLedger& ledger)
{
    QHash<int, int> order; // index into defs -> VERRTABNR
    on = false;
    exchange::BT table, positions;
    if (!openOldFile(c, table, folder, QStringLiteral("KTABL020.DAT"), 256)
        || !openOldFile(c, positions, folder, positionsFile, 128))
        return order;
    for (; !table.Eof(); table.Next()) {
        const QByteArray& r = table.Buffer();
        if (r.isEmpty() || r[0] != 'U')
            continue;
        on = r.size() >= 53 && (r[52] == 'J' || r[52] == 'j');
        const auto chain = readPositionChain(positions, chainStart(r), [&](const QString& text) {
            c.dm.LogError(chainFailure + text);
        });
        for (const QByteArray& p : chain) {
            const QString account = recordText(p, 22, 22) + recordText(p, 23, 34).trimmed();
            for (std::size_t i = 0; i < defs.size(); ++i)
                if (defs[i].ktnr == account && !order.contains(int(i)))
                    order.insert(int(i), ledger.calcRowNo());
        }
        break;
    }
    return order;
}

// Steps 16 to 18: charging, distributions, apportionments.
bool importDefinitions(StepContext& c, const QString& folder, Step step)
{
    DefinitionLedger ledger(c, folder,
                            step == Step::Charging       ? DefinitionStep::Charging
                            : step == Step::Distribution ? DefinitionStep::Distributions
                                                         : DefinitionStep::Apportionments);
    const char kind = step == Step::Charging ? 'R' : step == Step::Distribution ? 'V' : 'M';
    const QString section = step == Step::Charging ? L("VERR_VERRECHNUNG") : step == Step::Distribution ? L("VERR_VERTEILUNG") : L("VERR_UMLAGE");
    const QString kz = step == Step::Charging ? L("R") : step == Step::Distribution ? L("V") : L("U");
    const OldFields f(section);
    std::vector<Definition> defs;
    QHash<QString, Filter> filters;
    if (!readDefinitions(c, folder, kind, f, false, true, defs)
        || (step != Step::Charging && !readFilters(c, folder, kind, filters))) {
        ledger.keepEarlier();
        return true;
    }
    ledger.replaceEarlier();
    bool orderOn = false;
    QHash<int, int> order;
    if (step == Step::Apportionment)
        order = apportionmentOrder(c, folder, defs, orderOn, ledger);
    const ActivityMapping activities(c.dm);
    DefinitionWriter w(c);
    int written = 0;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const Definition& d = defs[i];
        const int definitionNo = ledger.definitionNo();
        const int distributionNo = ledger.distributionNo();
        const bool ordered = orderOn && order.contains(int(i));
        const int calcRowNo = ordered ? order.value(int(i)) : ledger.calcRowNo();
        const QString costTypeText = step == Step::Distribution ? NormalizeNumberText(f.text(d.record, L("KOARTNR")))
                                                                 : commaToPoint(f.text(d.record, L("KOARTNR")));
        w.calcRow(calcRowNo, kz, definitionNo, sStrToFloat(costTypeText.isEmpty() ? L("0") : costTypeText), d.ktnr);
        QVariantMap columns = emptyReferences();
        columns.insert(L("VERRECHNR"), definitionNo);
        columns.insert(L("KZVERRECH"), kz);
        columns.insert(L("VERTEILNR"), distributionNo);
        columns.insert(L("KZVERTEIL"), f.text(d.record, L("KZAUFTEIL")));
        if (step == Step::Charging) {
            columns.insert(L("KZPREISE"), f.text(d.record, L("KZPREISE")));
            for (const char* name : {"PREISISTVAR", "PREISISTFIX", "PREISPLANVAR", "PREISPLANFIX", "PREISAPLANVAR",
                                     "PREISAPLANFIX"})
                columns.insert(L(name), f.number(d.record, L(name)));
            columns.insert(L("EINHEIT"), f.text(d.record, L("EINHEIT")));
            columns.insert(L("BEZEICH"), L("Verrechnung"));
        } else {
            columns.insert(L("REFKOART1"), f.text(d.record, L("REFKOART")));
            columns.insert(L("BEZEICH"), step == Step::Distribution ? L("Verteilung") : L("Umlage"));
            if (step == Step::Apportionment)
                columns.insert(L("SENDEKOART"), f.text(d.record, L("SENDEKOART")));
        }
        const QString baseText = writeBase(c, step, w, f, activities, filters, d, columns);
        w.definition(columns);
        if (step == Step::Apportionment)
            c.dm.Log(QStringLiteral("importiert: Umlage ")
                     + KtnrCaption(d.ktnr + QStringLiteral(" Kostenart: ") + costTypeText) + baseText);
        ++written;
    }
    finishNumbers(c);
    ledger.finish();
    logCounts(c, 0, written);
    return true;
}

} // namespace

QString KtnrCaption(const QString& text)
{
    if (text.isEmpty())
        return text;
    return (text.startsWith(QLatin1Char('K')) ? QStringLiteral("Kostenstelle: ") : QStringLiteral("Kostenträger: "))
        + text.mid(1);
}

std::vector<QByteArray> readPositionChain(exchange::BT& positions, int first,
                                          const std::function<void(const QString&)>& failure)
{
    std::vector<QByteArray> chain;
    QSet<int> seen;
    for (int no = first; no != 0;) {
        if (seen.contains(no)) {
            failure(QStringLiteral("Positionssatz %1 wiederholt sich").arg(no));
            break;
        }
        if (no < 2 || no > positions.RecordCount()) {
            failure(QStringLiteral("Positionssatz %1 nicht vorhanden").arg(no));
            break;
        }
        seen.insert(no);
        positions.GotoRecord(no);
        const QByteArray r = positions.Buffer();
        chain.push_back(r);
        no = sStrToInt(recordText(r, 117, 122).trimmed());
    }
    return chain;
}

bool ImportAccountAssignmentKeys(StepContext& c, const QString& folder)
{
    DefinitionLedger ledger(c, folder, DefinitionStep::Keys);
    const OldFields f(QStringLiteral("VERR_KONTIER"));
    std::vector<Definition> keys;
    if (!readDefinitions(c, folder, 'K', f, true, true, keys)) {
        ledger.keepEarlier();
        return true;
    }
    ledger.replaceEarlier();
    DefinitionWriter w(c);
    AllocationCounters& n = c.values.counters;
    for (const Definition& d : keys) {
        const int distributionNo = ledger.distributionNo();
        ledger.ownDefinitionNo(d.keyNo);
        const QString name = f.text(d.record, L("BEZEICH"));
        w.definition({{L("VERRECHNR"), d.keyNo}, {L("KZVERRECH"), L("V")}, {L("VERTEILNR"), distributionNo},
                      {L("KZVERTEIL"), f.text(d.record, L("KZAUFTEIL"))}, {L("BEZEICH"), name}});
        w.shares(distributionNo, d.positions, true);
        // The later steps number their definitions above the keys.
        n.lastDefinitionNo = std::max(n.lastDefinitionNo, d.keyNo);
        c.dm.Log(QStringLiteral("importiert: ") + QString::number(d.keyNo) + QLatin1Char(' ') + name);
    }
    finishNumbers(c);
    ledger.finish();
    logCounts(c, 0, int(keys.size()));
    return true;
}

bool ImportAccruals(StepContext& c, const QString& folder)
{
    DefinitionLedger ledger(c, folder, DefinitionStep::Accruals);
    ledger.replaceEarlier();
    DefinitionWriter w(c);
    QVariantMap scheme = emptyReferences();
    scheme.insert(L("VERRECHNR"), 1);
    scheme.insert(L("KZVERRECH"), L("0"));
    scheme.insert(L("VERTEILNR"), 0);
    scheme.insert(L("BEZEICH"), c.calculationName);
    w.definition(scheme);
    // One accrual per account and cost type of the converted plan costs of cost types of account kind "3".
    StepStatement rows(c, QStringLiteral("select a.ktnr, a.koartnr, b.kontenart, b.bezeich1 from k_autobuch a "
                                         "left outer join koart b on (a.koartnr = b.koartnr) "
                                         "where a.kostendef = 'PLAN' and b.kontenart = '3' "
                                         "and (a.ktnr starting with 'K' or a.ktnr starting with 'T') "
                                         "group by a.ktnr, a.koartnr, b.kontenart, b.bezeich1"));
    rows.exec();
    std::vector<std::pair<QString, double>> accruals;
    while (rows.next())
        accruals.emplace_back(rows.value(0).toString().trimmed(), rows.value(1).toDouble());
    for (const auto& [account, costType] : accruals) {
        checkCancel(c);
        const int definitionNo = ledger.definitionNo();
        const int distributionNo = ledger.distributionNo();
        w.calcRow(ledger.calcRowNo(), L("A"), definitionNo, costType, account);
        QVariantMap columns = emptyReferences();
        columns.insert(L("VERRECHNR"), definitionNo);
        columns.insert(L("KZVERRECH"), L("A"));
        columns.insert(L("VERTEILNR"), distributionNo);
        columns.insert(L("BEZEICH"), L("Abgrenzung"));
        w.definition(columns);
    }
    finishNumbers(c);
    ledger.finish();
    return true;
}

bool ImportSurcharges(StepContext& c, const QString& folder)
{
    DefinitionLedger ledger(c, folder, DefinitionStep::Surcharges);
    const OldFields f(QStringLiteral("VERR_ZUSCHLAG"));
    std::vector<Definition> defs;
    if (!readDefinitions(c, folder, 'P', f, false, false, defs)) {
        ledger.keepEarlier();
        return true;
    }
    ledger.replaceEarlier();
    DefinitionWriter w(c);
    for (const Definition& d : defs) {
        const int definitionNo = ledger.definitionNo();
        const int distributionNo = ledger.distributionNo();
        w.calcRow(ledger.calcRowNo(), L("Z"), definitionNo, d.koartnr, d.ktnr);
        QVariantMap columns{{L("VERRECHNR"), definitionNo}, {L("KZVERRECH"), L("Z")},
                            {L("VERTEILNR"), distributionNo}, {L("KZVERTEIL"), L("P")},
                            {L("BEZEICH"), L("Zuschlag")},
                            {L("SENDEKOART"), NormalizeNumberText(f.text(d.record, L("SENDEKOART")))}};
        for (const char* name : {"PROZISTVAR", "PROZISTFIX", "PROZPLANVAR", "PROZPLANFIX", "PROZAPLANVAR", "PROZAPLANFIX"})
            columns.insert(L(name), f.number(d.record, L(name)));
        w.definition(columns);
    }
    finishNumbers(c);
    ledger.finish();
    logCounts(c, 0, int(defs.size()));
    return true;
}

bool ImportAllocations(StepContext& c, const QString& folder) { return importDefinitions(c, folder, Step::Charging); }
bool ImportDistributions(StepContext& c, const QString& folder) { return importDefinitions(c, folder, Step::Distribution); }
bool ImportApportionments(StepContext& c, const QString& folder) { return importDefinitions(c, folder, Step::Apportionment); }

} // namespace vamo::converter
