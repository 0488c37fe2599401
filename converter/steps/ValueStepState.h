#pragma once
// What the value and definition steps of one run carry from step to step: the numbering of the allocation
// definitions, the flags the posting steps raise, and what the steps drew (journal-number blocks, highest
// definition, distribution and calculation-row numbers) so that a later run can remove exactly its rows.
#include <QString>
#include <vector>

namespace vamo::converter {

// Numbering of the allocation definitions; reset after the cost step, continued from step to step.
struct AllocationCounters {
    int nextCalcRowNo = 1;      // VERRTABNR of the next K_VERRTAB row
    int lastDefinitionNo = 0;   // the last VERRECHNR used
    int lastDistributionNo = 0; // the last VERTEILNR used
};

// A block of journal numbers a posting step drew from its generator (first..last; none when last < first).
struct JournalBlock {
    QString table;      // K_BUCH or K_IDENTBUCH
    QString fiscalYear; // "dd.mm.yyyy - dd.mm.yyyy" of the converted year
    qint64 first = 0;
    qint64 last = -1;
};

struct ValueStepState {
    AllocationCounters counters;
    // Journal numbers drawn, one block per posting step and fiscal year.
    std::vector<JournalBlock> journalBlocks;
    // The highest numbers the definition steps wrote.
    int highestDefinitionNo = 0;
    int highestDistributionNo = 0;
    int highestCalcRowNo = 0;
    bool invoicePostingsFound = false;
    bool externalPostingsFound = false;
    bool invoiceIdentPostingsFound = false;
};

} // namespace vamo::converter
