/*
 * Records which keys a value step wrote, as text in the M1 field of BRQDEF "KKV" rows, and deletes
 * those rows on a later run. WrittenKeys gathers group keys with comma-joined item values, and
 * texts cuts them into chunks of 2000 groups. record writes one row per chunk, keyed
 * "<table>:<n>". removeRecorded reads every chunk of the step for the table, whichever year wrote
 * it, and deletes row by row; forget then drops the step's ledger rows.
 */
#include "converter/steps/ValueLedger.h"

#include "converter/data/TDataModule1.h"
#include "converter/steps/RerunLedger.h"
#include "converter/steps/StepSupport.h"
#include "framework/core/Errors.h"

#include <QDateTime>

namespace vamo::converter {

namespace {

constexpr int groupsPerChunk = 2000;

QString chunkKey(const QString& table, int index) { return table + QLatin1Char(':') + QString::number(index); }

} // namespace

QString keyText(const QVariant& value)
{
    switch (value.typeId()) {
    // Seventeen significant digits let a double round-trip exactly, so the stored key matches the
    // written value: 0.1 becomes "0.10000000000000001".
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::Int: return QString::number(*static_cast<const int*>(value.constData()));
    default: return value.toString();
    }
}

void WrittenKeys::add(const QVariantList& group, const QVariant& item)
{
    // Consecutive calls for the same group reuse the cached entry; otherwise the tab-joined key
    // text selects or creates the group's entry.
    if (!lastItems_ || group != lastGroup_) {
        QStringList parts;
        for (const QVariant& v : group)
            parts << keyText(v);
        lastItems_ = &groups[parts.join(QLatin1Char('\t'))];
        lastGroup_ = group;
    }
    // Without an item column, only the group key is kept.
    if (itemColumn.isEmpty())
        return;
    // Items are appended comma-separated, so 5 then 7 give "5,7"; a repeated item is appended
    // again.
    if (!lastItems_->isEmpty())
        *lastItems_ += QLatin1Char(',');
    *lastItems_ += keyText(item);
}

QStringList WrittenKeys::texts() const
{
    QStringList chunks;
    QString text;
    int inChunk = 0;
    for (const auto& [group, items] : groups) {
        // Each line holds the group fields separated by tabs, then a tab and the items when there
        // is an item column.
        text += group;
        if (!itemColumn.isEmpty())
            text += QLatin1Char('\t') + items;
        text += QLatin1Char('\n');
        // 4500 groups give chunks of 2000, 2000 and 500.
        if (++inChunk == groupsPerChunk) {
            chunks << text;
            text.clear();
            inChunk = 0;
        }
    }
    if (!text.isEmpty())
        chunks << text;
    return chunks;
}

ValueLedger::ValueLedger(StepContext& context, int fiscalYear, QString step)
    : context_(context), year_(QString::number(fiscalYear)), step_(std::move(step))
{
}

qint64 ValueLedger::removeRecorded(const WrittenKeys& keys)
{
    checkLedgerName(keys.table);
    QStringList conditions;
    QStringList columns = keys.groupColumns;
    if (!keys.itemColumn.isEmpty())
        columns << keys.itemColumn;
    for (const QString& c : columns) {
        checkLedgerName(c);
        // Values are bound by column name; only the names and fixedCondition enter the SQL text.
        conditions << c + QStringLiteral(" = :") + c;
    }
    if (!keys.fixedCondition.isEmpty())
        conditions << keys.fixedCondition; // a fixed text of the step, never outside input
    // What the step wrote in any earlier run, whichever year that run converted as its current one.
    TsStatement read(context_.dm.IBDB, QStringLiteral("select M1 from BRQDEF where SATZART = :K and "
                                                      "IND2 = :S and IND3 starting with :T"));
    read.SetParam(QStringLiteral("K"), ledgerKind());
    read.SetParam(QStringLiteral("S"), step_);
    // The trailing colon keeps table "KOST" from matching the chunks of "KOSTEN".
    read.SetParam(QStringLiteral("T"), keys.table + QLatin1Char(':'));
    read.Execute(context_.dm.Transaction());
    QStringList texts;
    while (read.Next())
        texts << read.Value(0).toString();
    read.Close();
    // When nothing is recorded, nothing is deleted and no delete statement is prepared.
    if (texts.isEmpty())
        return 0;
    TsStatement del(context_.dm.IBDB, QStringLiteral("delete from %1 where %2")
                                          .arg(keys.table, conditions.join(QStringLiteral(" and "))));
    qint64 deleted = 0;
    for (const QString& text : texts) {
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            // Lines with fewer fields than group columns are skipped.
            if (fields.size() < keys.groupColumns.size())
                continue;
            for (int i = 0; i < keys.groupColumns.size(); ++i)
                del.SetParam(keys.groupColumns[i], fields[i]);
            if (keys.itemColumn.isEmpty()) {
                del.Execute(context_.dm.Transaction());
                deleted += del.RowsAffected();
                continue;
            }
            // A missing items field reads as empty, so such a line deletes nothing; each item runs
            // its own delete.
            for (const QString& item : fields.value(keys.groupColumns.size()).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                del.SetParam(keys.itemColumn, item);
                del.Execute(context_.dm.Transaction());
                deleted += del.RowsAffected();
            }
        }
    }
    return deleted;
}

void ValueLedger::forget()
{
    // Drops the step's ledger rows for every year and every table at once.
    execSql(context_, QStringLiteral("delete from BRQDEF where SATZART = :K and IND2 = :S"),
            {{QStringLiteral("K"), ledgerKind()}, {QStringLiteral("S"), step_}});
}

void ValueLedger::record(const WrittenKeys& keys)
{
    const QStringList chunks = keys.texts();
    if (chunks.isEmpty())
        return;
    TsStatement st(context_.dm.IBDB, QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, M1, AENDBED, "
                                                    "AENDDATUM) values (:K, :Y, :S, :I, :M, :B, :D)"));
    const QDateTime now = QDateTime::currentDateTime();
    // Chunk numbering restarts at 1 on each call.
    int index = 0;
    for (const QString& text : chunks) {
        st.SetParam(QStringLiteral("K"), ledgerKind());
        st.SetParam(QStringLiteral("Y"), year_);
        st.SetParam(QStringLiteral("S"), step_);
        st.SetParam(QStringLiteral("I"), chunkKey(keys.table, ++index));
        st.SetParam(QStringLiteral("M"), text);
        st.SetParam(QStringLiteral("B"), context_.operatorName);
        st.SetParam(QStringLiteral("D"), now);
        st.Execute(context_.dm.Transaction());
    }
}

} // namespace vamo::converter
