#pragma once
// What a conversion step wrote, kept per fiscal year in rows "KKV" of BRQDEF, so that a later run of the same
// step removes exactly those rows before it writes them again (two runs leave what one leaves). A step records
// blocks of a numbering series: the journal numbers it drew, or the definition, distribution or calculation-row
// numbers it used. Rows: IND1 the fiscal year, IND2 the step, IND3 the series and the block's index ("JOURNALNR:1"),
// W0 the first and W1 the last number of the block.
#include "converter/steps/StepContext.h"

#include <QString>
#include <functional>
#include <vector>

namespace vamo::converter {

struct LedgerBlock {
    QString series; // what the numbers are, e.g. "JOURNALNR", "VERRECHNR", "VERTEILNR"
    qint64 first = 0;
    qint64 last = 0;
    bool operator==(const LedgerBlock&) const = default;
};

// Ascending numbers as blocks of consecutive numbers of a series.
std::vector<LedgerBlock> numberBlocks(const QString& series, const std::vector<qint64>& sorted);

// IND3 of a block row: "<series>:<index>" (at most 20 characters; a longer series is refused with EVamo).
QString ledgerBlockKey(const QString& series, int index);

// The BRQDEF kind ("KKV") of the rows the converter keeps of what it wrote.
QString ledgerKind();

// Refuses (EVamo "Ungültiger Name ...") a table or column name that is not a plain SQL name.
void checkLedgerName(const QString& name);

class RerunLedger {
public:
    // Which earlier runs a step replaces: those of its fiscal year (the postings and values of one year), or those
    // of every year (what the client holds once, such as the allocation definitions, whichever year the earlier
    // run converted as its current one).
    enum class Scope { FiscalYear, EveryYear };

    // Works on the step's transaction of the context's data module; records under `fiscalYear`.
    RerunLedger(StepContext& context, int fiscalYear, Scope scope = Scope::FiscalYear);

    // The blocks the step recorded (for the fiscal year, or for every year), in the order recorded.
    std::vector<LedgerBlock> Blocks(const QString& step) const;
    // Records one more block of the step.
    void Record(const QString& step, const LedgerBlock& block);
    // Records blocks of the step after those it recorded already, in one prepared statement.
    void RecordAll(const QString& step, const std::vector<LedgerBlock>& blocks);
    // Deletes the rows of `table` whose `column` lies in a recorded block of the series, and, when `kindColumn` is
    // given, whose `kindColumn` equals `kind` (names are checked as plain identifiers); the number of rows deleted.
    // `between`, when given, is called before each part of at most kDeletePart numbers (the step's window stays
    // alive and its Cancel usable while many rows go).
    qint64 DeleteRecorded(const QString& step, const QString& series, const QString& table, const QString& column,
                          const QString& kindColumn = {}, const QString& kind = {},
                          const std::function<void()>& between = {});
    static constexpr qint64 kDeletePart = 1000;
    // Removes the step's rows of the fiscal year, or of every year (after its rows were deleted, before it records
    // anew).
    void Forget(const QString& step);

private:
    // The condition on the step's ledger rows (with the parameters K, S and, per fiscal year, Y).
    QString rowsCondition() const;

    StepContext& context_;
    QString year_;
    Scope scope_;
};

} // namespace vamo::converter
