/*
 * Keeps the number blocks a conversion step wrote in BRQDEF rows of kind "KKV", so that a later
 * run of that step can delete exactly those rows. numberBlocks folds the drawn numbers into
 * blocks, and RecordAll appends them after the step's existing rows. DeleteRecorded reads them
 * back through Blocks and deletes the target rows part by part. Forget then removes the ledger
 * rows themselves. The scope decides whether reading and forgetting filter on the fiscal year, but
 * rows are always written under the ledger's own year.
 */
#include "converter/steps/RerunLedger.h"

#include "converter/data/TDataModule1.h"
#include "converter/steps/StepSupport.h"
#include "framework/core/Errors.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

namespace vamo::converter {

QString ledgerKind() { return QStringLiteral("KKV"); }

void checkLedgerName(const QString& name)
{
    // Table and column names are pasted into the SQL text rather than bound, so only a letter
    // followed by up to 62 letters, digits, '_' or '$' passes.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!plain.match(name).hasMatch())
        throw EVamo(QStringLiteral("Ungültiger Name \"%1\"").arg(name));
}

std::vector<LedgerBlock> numberBlocks(const QString& series, const std::vector<qint64>& sorted)
{
    std::vector<LedgerBlock> blocks;
    for (const qint64 n : sorted) {
        // A number at most one above the open block's end joins that block, so duplicates merge
        // too: 3, 4, 4, 7 gives 3..4 and 7..7. std::max keeps the end from shrinking on a repeated
        // number.
        if (!blocks.empty() && blocks.back().last + 1 >= n)
            blocks.back().last = std::max(blocks.back().last, n);
        else
            blocks.push_back({series, n, n});
    }
    return blocks;
}

QString ledgerBlockKey(const QString& series, int index)
{
    const QString key = series + QLatin1Char(':') + QString::number(index);
    // "JOURNALNR:12" has 12 characters, and the limit is 20.
    if (key.size() > 20)
        throw EVamo(QStringLiteral("Ungültiger Nummernkreis \"%1\"").arg(series));
    return key;
}

RerunLedger::RerunLedger(StepContext& context, int fiscalYear, Scope scope)
    : context_(context), year_(QString::number(fiscalYear)), scope_(scope)
{
}

QString RerunLedger::rowsCondition() const
{
    // EveryYear leaves IND1 out of the condition, so callers bind Y only for FiscalYear.
    return scope_ == Scope::EveryYear ? QStringLiteral("SATZART = :K and IND2 = :S")
                                      : QStringLiteral("SATZART = :K and IND1 = :Y and IND2 = :S");
}

std::vector<LedgerBlock> RerunLedger::Blocks(const QString& step) const
{
    // Ordered by year, then by the block's index.
    std::vector<std::pair<std::pair<QString, int>, LedgerBlock>> found;
    TsStatement st(context_.dm.IBDB, QStringLiteral("select IND1, IND3, W0, W1 from BRQDEF where ") + rowsCondition());
    st.SetParam(QStringLiteral("K"), ledgerKind());
    if (scope_ == Scope::FiscalYear)
        st.SetParam(QStringLiteral("Y"), year_);
    st.SetParam(QStringLiteral("S"), step);
    st.Execute(context_.dm.Transaction());
    while (st.Next()) {
        const QString key = st.Value(1).toString().trimmed();
        // The key is split at its last colon and the index is read as a number, so "JOURNALNR:10"
        // sorts after "JOURNALNR:2".
        const int colon = key.lastIndexOf(QLatin1Char(':'));
        found.push_back({{st.Value(0).toString().trimmed(), key.mid(colon + 1).toInt()},
                         {key.left(colon), st.Value(2).toString().toLongLong(), st.Value(3).toString().toLongLong()}});
    }
    st.Close();
    // Sorting by year text and then by index returns the blocks in recording order, whatever order
    // the database delivers them in.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LedgerBlock> blocks;
    for (auto& f : found)
        blocks.push_back(f.second);
    return blocks;
}

void RerunLedger::Record(const QString& step, const LedgerBlock& block) { RecordAll(step, {block}); }

void RerunLedger::RecordAll(const QString& step, const std::vector<LedgerBlock>& blocks)
{
    if (blocks.empty())
        return;
    // The indexes continue after the blocks visible in this scope: with three already recorded,
    // the new keys end in :4, :5 and so on.
    int index = int(Blocks(step).size());
    TsStatement st(context_.dm.IBDB, QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W0, W1, AENDBED, "
                                                    "AENDDATUM) values (:K, :Y, :S, :I, :F, :L, :B, :D)"));
    const QDateTime now = QDateTime::currentDateTime();
    for (const LedgerBlock& block : blocks) {
        st.SetParam(QStringLiteral("K"), ledgerKind());
        // Rows are written under this ledger's year even with EveryYear scope, which only widens
        // what is read and forgotten.
        st.SetParam(QStringLiteral("Y"), year_);
        st.SetParam(QStringLiteral("S"), step);
        st.SetParam(QStringLiteral("I"), ledgerBlockKey(block.series, ++index));
        st.SetParam(QStringLiteral("F"), QString::number(block.first));
        st.SetParam(QStringLiteral("L"), QString::number(block.last));
        st.SetParam(QStringLiteral("B"), context_.operatorName);
        st.SetParam(QStringLiteral("D"), now);
        st.Execute(context_.dm.Transaction());
    }
}

qint64 RerunLedger::DeleteRecorded(const QString& step, const QString& series, const QString& table,
                                   const QString& column, const QString& kindColumn, const QString& kind,
                                   const std::function<void()>& between)
{
    checkLedgerName(table);
    checkLedgerName(column);
    // Only the number bounds and the kind are bound parameters.
    QString sql = QStringLiteral("delete from %1 where %2 between :F and :L").arg(table, column);
    if (!kindColumn.isEmpty()) {
        checkLedgerName(kindColumn);
        sql += QStringLiteral(" and %1 = :KIND").arg(kindColumn);
    }
    qint64 deleted = 0;
    for (const LedgerBlock& b : Blocks(step)) {
        if (b.series != series)
            continue;
        // Each block is deleted in parts of kDeletePart numbers: block 1..2500 becomes 1..1000,
        // 1001..2000 and 2001..2500.
        for (qint64 first = b.first; first <= b.last; first += kDeletePart) {
            if (between)
                between();
            QVariantMap params{{QStringLiteral("F"), first},
                               {QStringLiteral("L"), std::min(b.last, first + kDeletePart - 1)}};
            if (!kindColumn.isEmpty())
                params.insert(QStringLiteral("KIND"), kind);
            deleted += execSql(context_, sql, params);
        }
    }
    return deleted;
}

void RerunLedger::Forget(const QString& step)
{
    QVariantMap params{{QStringLiteral("K"), ledgerKind()}, {QStringLiteral("S"), step}};
    if (scope_ == Scope::FiscalYear)
        params.insert(QStringLiteral("Y"), year_);
    // Only the ledger rows go here; the target table is not touched.
    execSql(context_, QStringLiteral("delete from BRQDEF where ") + rowsCondition(), params);
}

} // namespace vamo::converter
