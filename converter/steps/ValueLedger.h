#pragma once
// What a value step (quantities, costs) wrote, kept in rows "KKV" of BRQDEF under the fiscal year it converted,
// so that a later run removes exactly those rows before it writes again, whichever year either run converted as
// its current one (the client holds the values of the last run's current year): a key dropped from the old files loses its row, and values
// an earlier run took from the old files (the actual costs of a year whose postings were not converted then) are
// not counted a second time. Rows: IND1 the fiscal year, IND2 the step, IND3 the table and a chunk index
// ("K_AUTOBUCH:1"), M1 the keys of the chunk, one group a line: the group columns' values separated by tabs and,
// when the table has an item column, a tab and that column's values separated by commas.
#include "converter/steps/StepContext.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <map>
#include <vector>

namespace vamo::converter {

// The keys of the rows a step writes into one table.
struct WrittenKeys {
    QString table;
    QStringList groupColumns; // e.g. KTNR, KOARTNR, KOSTENDEF
    QString itemColumn;       // e.g. MONAT; empty when the group columns are the whole key
    QString fixedCondition;   // e.g. "JOURNALNR = 0 and POSNR = 0": the rows the step writes, of the key's rows
    // Adds the key of a written row: the group values and the item value.
    void add(const QVariantList& group, const QVariant& item = {});
    // The chunks of M1 texts.
    QStringList texts() const;

    std::map<QString, QString> groups; // group text -> item texts separated by commas

private:
    // The group of the last key added: consecutive keys of one group (the periods of a record) skip the lookup.
    QVariantList lastGroup_;
    QString* lastItems_ = nullptr;
};

// One key value as recorded (numbers without loss).
QString keyText(const QVariant& value);

class ValueLedger {
public:
    ValueLedger(StepContext& context, int fiscalYear, QString step);
    // Deletes the rows of the table that the step recorded in earlier runs; the number of rows deleted.
    qint64 removeRecorded(const WrittenKeys& keys);
    // Removes the step's ledger rows (of every year).
    void forget();
    // Records the keys the step wrote now.
    void record(const WrittenKeys& keys);

private:
    StepContext& context_;
    QString year_;
    QString step_;
};

} // namespace vamo::converter
