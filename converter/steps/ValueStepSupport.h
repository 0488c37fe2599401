#pragma once
// What the value and definition steps share: opening an old file with the protocol line of a failure, the
// fiscal-year facts of the run, the activity-number mapping of the reassignment, prepared statements in the
// step's transaction, and lines summed on their key before they are written by update or insert.
#include "converter/steps/PeriodMapping.h"
#include "converter/steps/StepContext.h"
#include "converter/steps/StepSupport.h"
#include "framework/db/TsDatabase.h"
#include "framework/formats/FixedRecordFile.h"

#include <QHash>
#include <QVarLengthArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <deque>
#include <exception>
#include <initializer_list>
#include <memory>
#include <utility>
#include <unordered_map>
#include <vector>

namespace vamo::converter {

// The cancel test before each record, with the pending events processed at the first record of a file and then
// every 50 ms.
void checkCancel(StepContext& c);
// The same in a loop over an old file's records, which also shows the record reached on the record bar whenever
// the pending events are processed (not for every record: the display costs more than converting a record).
void checkCancel(StepContext& c, const exchange::BT& file);

// The current fiscal year's end (from the run's year dates).
FiscalEnd fiscalEndOf(const StepContext& c);
// The fiscal-year row of a folder (the current year's when no row names it), nullptr when the input has none.
const FiscalYearRow* yearOfFolder(const StepContext& c, const QString& folder);
// The fiscal year (its first year, `Jahr`) whose data a step converts from `folder`: the year of the input row
// whose data folder it is; without year rows in the input, the first year of the run's current fiscal year. A
// folder no row names is refused ("Geschäftsjahr zum Ordner ... nicht gefunden"): what a step writes is filed
// under this year for a later run, so it must never fall back to another year.
int fiscalYearOfFolder(const StepContext& c, const QString& folder);
// Whether the postings of the fiscal year `yearsBack` years before the current one are converted: the current
// year's always, an earlier one's when its box is checked.
bool postingsConverted(const StepContext& c, int yearsBack);
// Whether the actual values of the fiscal year `yearsBack` years before the current one come from an old value file
// (costs, quantities): only for an earlier year whose postings, the rows `postingStep` files in the re-run ledger,
// are neither converted by this run nor in the client from an earlier run; the file's actual values would otherwise
// be counted on top of those postings.
bool actualsFromValueFile(StepContext& c, int yearsBack, const QString& postingStep);
// The operator for AENDBED.
QString operatorOf(const StepContext& c);
// The client's quantity decimals (K_BASIS NKOMMAMENGEN of row 1).
int quantityDecimals(StepContext& c);

// Old activity numbers of an account mapped to their new numbers through TA_Zuord, with the capture kind of
// the activity type (TA_Zuord when reassigned, else TA_Leistung).
class ActivityMapping {
public:
    explicit ActivityMapping(TDataModule1& dm);
    // The account's first character is its kind; the rest is the cost-centre number (kind "K") or the
    // cost-object number.
    int map(const QString& account, int oldNumber) const;
    QString captureKind(const QString& account, int oldNumber) const;

private:
    static QString key(const QString& account, int oldNumber);
    QHash<QString, int> newNumbers_;
    QHash<QString, QString> reassignedKinds_;
    QHash<int, QString> insertedKinds_;
};

// A statement prepared once for a step and executed in its transaction with named values.
class StepStatement {
public:
    StepStatement(StepContext& c, const QString& sql);
    void set(const QString& name, const QVariant& value) { statement_.SetParam(name, value); }
    void exec();
    // The next row of a select (its cursor is closed at the end).
    bool next() { return statement_.Next(); }
    QVariant value(int column) const { return statement_.Value(column); }

private:
    StepContext& c_;
    TsStatement statement_;
};

// "update or insert into <table> (<columns>) values (...) matching (<keys>)".
QString upsertSql(const QString& table, const QStringList& keys, const QStringList& values);
// "insert into <table> (<columns>) values (...)".
QString insertSql(const QString& table, const QStringList& values);

// Lines of one table that meet on a key are summed before they are written: two old records (or two activity
// types mapped to one) give one row with the sum, and a second run writes the same rows again. Key values meet
// when they are equal texts or equal numbers (whatever the number's type); a key column holds one kind of value.
// The lines are kept in the order their keys first came.
//
// `item` names the key column in which the lines of one old record differ (the month of its periods): a line is
// found through the rest of its key, its group, and within the group by the item; the lines of one record meet
// their group once, not each through its whole key.
class SummedLines {
public:
    SummedLines(QStringList keys, QStringList sums, QStringList others = {}, const QString& item = {});
    // Adds a line: key values, amounts to sum, other values (the last line's are kept).
    void add(const QVariantList& key, std::initializer_list<double> amounts, const QVariantList& others = {});
    std::size_t size() const { return lines_.size(); }
    // Writes every line through `writeLine` (names and values in the order keys, sums, others).
    template <typename F> void forEach(F&& writeLine) const
    {
        for (const Line& l : lines_) {
            QVariantList values;
            keyOf(l, values);
            for (double s : l.sums)
                values << s;
            values << l.others;
            writeLine(values);
        }
    }
    // The same with the parts of each line (key values, sums, other values); the key is valid during the call.
    using Sums = QVarLengthArray<double, 2>;
    template <typename F> void forEachPart(F&& writeLine) const
    {
        QVariantList key;
        for (const Line& l : lines_) {
            keyOf(l, key);
            writeLine(std::as_const(key), l.sums, l.others);
        }
    }
    QStringList columns() const { return keys_ + sums_ + others_; }
    const QStringList& keys() const { return keys_; }

private:
    // A line keeps its group and item, not a key of its own: a step keeps hundreds of thousands of lines.
    struct Line {
        std::size_t group;
        QVariant item;
        Sums sums;
        QVariantList others;
    };
    struct Group {
        QVariantList key; // the key of its first line
        QVarLengthArray<std::size_t, 16> lines;
    };
    static constexpr std::size_t none = std::size_t(-1);
    // The group of a key: the group of the last line added when the key meets it, else found by hash.
    std::size_t groupOf(const QVariantList& key);
    // Fills `key` with the line's key values.
    void keyOf(const Line& line, QVariantList& key) const;

    QStringList keys_, sums_, others_;
    int item_ = -1; // the item's place in the key, -1 without
    std::deque<Line> lines_; // grows without moving the lines kept
    // Without an item a group holds the one line of its key.
    std::deque<Group> groups_;
    // The groups by the hash of their key without the item (built without a text of the key).
    std::unordered_multimap<std::size_t, std::size_t> index_;
    std::size_t lastGroup_ = none;
};

// Writes summed lines into a table with AENDBED and AENDDATUM; gives the number written. The lines go in by update
// or insert on their key; when the table holds no row a line could meet (no row at all, or none that meets
// `candidates`, a fixed condition on the table's own columns) they go in by plain insert, which spares the engine
// the key lookup of every line (a first conversion into a new client). With `batched` those plain inserts go
// through the batch insert (blocks of rows in one EXECUTE BLOCK over a network connection; an embedded connection
// runs the one prepared insert); its lines must hold no empty text, which the batch writes as NULL. A refused line
// raises.
int writeSummedLines(StepContext& c, const QString& table, const SummedLines& lines, const QString& candidates = {},
                     bool batched = false);

// The value of a generator without drawing from it.
qint64 generatorValue(StepContext& c, const QString& generator);

} // namespace vamo::converter
