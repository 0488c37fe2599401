// The table services of the data module: copying a query into a table by key, the fiscal-year table K_JAHRE and
// the distribution tables of K_VERTEIL.
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/datamodule/TableServices.h"

#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSet.h"
#include "framework/data/Field.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/CallerTransaction.h"
#include "framework/table/TsTable.h"
#include "framework/table/WriteSql.h"
#include "shell/datamodule/SqlRows.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <memory>

namespace vamo::datamodule {

namespace {

// The name is trimmed and upper-cased, so " k_jahre" becomes "K_JAHRE". A name that fails
// isIdentifier raises EVamo. Only names that pass reach the statement text built below.
QString checkedIdentifier(const QString& name)
{
    const QString n = name.trimmed().toUpper();
    if (!table::writesql::isIdentifier(n))
        throw EVamo(QStringLiteral("Ungültiger Name: %1").arg(name));
    return n;
}

// Empty and blank parts are skipped: "jahr; ;vmon" gives JAHR and VMON. One invalid name makes the
// whole list fail.
QStringList checkedList(const QString& names)
{
    QStringList out;
    for (const QString& n : names.split(u';', Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            out << checkedIdentifier(n);
    return out;
}

// The columns of a table as the catalogue has them; empty for no such table.
QStringList tableColumns(TsTransaction& tr, const QString& table)
{
    // The table name is compared as given, so callers pass it upper-case. Columns come back in
    // table order.
    QStringList out;
    for (const SqlRow& row : selectRows(tr, QStringLiteral("select RDB$FIELD_NAME from RDB$RELATION_FIELDS "
                                                           "where RDB$RELATION_NAME = :T order by RDB$FIELD_POSITION"),
                                        {{QStringLiteral("T"), table}}))
        out << row.text(QStringLiteral("RDB$FIELD_NAME")).trimmed();
    return out;
}

QString logValue(const QVariant& v)
{
    // NULL logs as an empty text. A date-time at midnight logs as the date only, any other time
    // with hh:mm:ss.
    if (v.isNull())
        return {};
    if (v.userType() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("dd.MM.yyyy"))
                                       : d.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    return v.toString();
}

// The rows of a data set as field name (upper case) to value.
std::vector<QVariantMap> rowsOf(TDataSet& ds)
{
    std::vector<QVariantMap> rows;
    // An inactive data set gives no rows. Otherwise the cursor leaves edit mode and walks from the
    // first row to the end, where it stays.
    if (!ds.Active())
        return rows;
    ds.CheckBrowseMode();
    ds.First();
    while (!ds.Eof()) {
        QVariantMap row;
        for (int i = 0; i < ds.FieldCount(); ++i)
            row.insert(ds.Fields(i)->FieldName().toUpper(), ds.Fields(i)->Value());
        rows.push_back(std::move(row));
        ds.Next();
    }
    return rows;
}

// Differs when a field of the edited row is missing in the old one or holds another value.
bool rowDiffers(const QVariantMap& edited, const QVariantMap& old)
{
    for (auto it = edited.begin(); it != edited.end(); ++it) {
        const auto o = old.find(it.key());
        if (o == old.end())
            return true;
        if (o.value().isNull() != it.value().isNull())
            return true;
        // Values count as equal when they are equal as variants or as text, so 1 and "1" match.
        // Fields that exist only in the old row are not compared.
        if (!it.value().isNull() && o.value() != it.value() && o.value().toString() != it.value().toString())
            return true;
    }
    return false;
}

} // namespace

CopyCounts CopyQueryIntoTable(TsTransaction& tr, const QString& select, const QVariantMap& params,
                              const QString& tableName, const QString& keyFields, bool appendOnly,
                              const CopyHooks& hooks, bool* stopped)
{
    // stopped is reset first, so it is true only when this call was aborted.
    if (stopped)
        *stopped = false;
    TsDatabase& db = tr.database();
    const QString table = checkedIdentifier(tableName);
    QStringList keys = checkedList(keyFields);
    // With no keys given, the table's index fields are used. Append-only copying needs no keys.
    if (keys.isEmpty() && !appendOnly) {
        TsTable probe;
        probe.SetDatabase(&db);
        keys = checkedList(probe.GetIndexFields(table));
    }
    const QStringList targetColumns = tableColumns(tr, table);
    if (targetColumns.isEmpty())
        throw EDatabaseError(QStringLiteral("Tabelle %1 nicht vorhanden").arg(table));

    // Only parameters the statement actually has are bound; the others in params are ignored.
    TsStatement source(db, select, !params.isEmpty());
    for (auto it = params.begin(); it != params.end(); ++it)
        if (source.HasParam(it.key()))
            source.SetParam(it.key(), it.value());
    source.Execute(tr);
    QStringList names;
    for (int i = 0; i < source.ColumnCount(); ++i)
        names << source.ColumnName(i).trimmed().toUpper();
    // The columns written: those of the select the table has.
    QStringList columns;
    std::vector<int> from;
    // A select column is written only if the table has it and the name passes isIdentifier. When a
    // name repeats, only its first column is used.
    for (int i = 0; i < names.size(); ++i)
        if (targetColumns.contains(names[i]) && table::writesql::isIdentifier(names[i]) && !columns.contains(names[i])) {
            columns << names[i];
            from.push_back(i);
        }
    std::vector<int> keyAt;
    for (const QString& k : keys) {
        // Every key has to be a written column unless the copy is append-only. In that case keys
        // are never bound, so a missing one (index -1) is never read.
        if (!appendOnly && !columns.contains(k))
            throw EDatabaseError(QStringLiteral("Feld %1 nicht gefunden").arg(k));
        keyAt.push_back(int(names.indexOf(k)));
    }
    CopyCounts counts;
    // When the select shares no column with the table, nothing is copied and both counts stay
    // zero.
    if (columns.isEmpty()) {
        source.Close();
        return counts;
    }
    // NULL keys match NULL; "is not distinct from" keeps the table's key index usable.
    QStringList where;
    for (const QString& k : keys)
        where << k + QStringLiteral(" is not distinct from :K$") + k;
    const QString condition = where.join(QStringLiteral(" and "));
    std::unique_ptr<TsStatement> exists, update;
    if (!appendOnly) {
        exists = std::make_unique<TsStatement>(db, QStringLiteral("select first 1 1 from ") + table
                                                       + QStringLiteral(" where ") + condition);
        QStringList sets;
        for (const QString& c : columns)
            sets << c + QStringLiteral(" = :") + c;
        update = std::make_unique<TsStatement>(db, QStringLiteral("update ") + table + QStringLiteral(" set ")
                                                       + sets.join(QStringLiteral(", ")) + QStringLiteral(" where ")
                                                       + condition);
    }
    TsStatement insert(db, QStringLiteral("insert into ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                               + QStringLiteral(") values (:") + columns.join(QStringLiteral(", :")) + QStringLiteral(")"));
    // Key values are taken from the current source row by their position in the select.
    const auto bindKeys = [&](TsStatement& st) {
        for (std::size_t i = 0; i < keyAt.size(); ++i)
            st.SetParam(QStringLiteral("K$") + keys[qsizetype(i)], source.Value(keyAt[i]));
    };
    while (source.Next()) {
        // Abort is checked before each row, so a row already started is always finished. The rows
        // written so far stay in tr; taking them back is up to the caller.
        if (hooks.aborted && hooks.aborted()) {
            if (stopped)
                *stopped = true;
            break;
        }
        bool found = false;
        // One existence query per row decides between updating the matching row and inserting a
        // new one.
        if (!appendOnly) {
            bindKeys(*exists);
            exists->Execute(tr);
            found = exists->Next();
            exists->Close();
        }
        TsStatement& st = found ? *update : insert;
        for (qsizetype i = 0; i < columns.size(); ++i)
            st.SetParam(columns[i], source.Value(from[std::size_t(i)]));
        if (found)
            bindKeys(st);
        st.Execute(tr);
        ++(found ? counts.changed : counts.added);
        // The line lists every column of the select, including those not written, as NAME="value".
        if (hooks.rowLines) {
            QString text = found ? sTranslate(QStringLiteral("Änderung:"), QStringLiteral("kjahrab_144"))
                                 : sTranslate(QStringLiteral("Neu:"), QStringLiteral("kjahrab_149"));
            for (int i = 0; i < names.size(); ++i)
                text += u' ' + names[i] + u'=' + u'"' + logValue(source.Value(i)) + u'"';
            *hooks.rowLines << text;
        }
        // afterRow gets the running total of rows written.
        if (hooks.afterRow)
            hooks.afterRow(counts.added + counts.changed);
    }
    source.Close();
    return counts;
}

QStringList CopySummaryLines(const CopyCounts& counts)
{
    QStringList lines;
    // Zero added still gives a line. One and more than one use different translation keys. No
    // "changed" line is given for zero, so {added 3, changed 0} gives a single line.
    if (counts.added == 0)
        lines << sTranslate(QStringLiteral("keine neuen Datensätze angelegt"), QStringLiteral("kjahrab_169"));
    else
        lines << sTranslateFmt(QStringLiteral("%d neue Datensätze angelegt"),
                               counts.added == 1 ? QStringLiteral("kjahrab_167") : QStringLiteral("kjahrab_165"),
                               {counts.added});
    if (counts.changed == 1)
        lines << sTranslateFmt(QStringLiteral("%d Datensatz geändert"), QStringLiteral("kjahrab_174"), {counts.changed});
    else if (counts.changed >= 2)
        lines << sTranslateFmt(QStringLiteral("%d Datensätze geändert"), QStringLiteral("kjahrab_172"),
                               {counts.changed});
    return lines;
}

CopyCounts TDM_Vamo::CopyQueryIntoTable(const QString& select, const QString& tableName, const QString& keyFields,
                                        const LogCallback& log)
{
    // The copy gets its own read-committed write transaction. If the copy throws, the exception
    // passes on and Commit is never reached.
    table::CallerTransaction tr(database(), TsTransactionOptions::readCommittedWrite());
    const bool mainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    CopyHooks hooks;
    // On the main thread, events are processed before each row so a cancel click can set abort_.
    // Other threads only read the atomic flag. abort_ is not cleared here; StartRun does that.
    hooks.aborted = [this, mainThread] {
        if (mainThread)
            QCoreApplication::processEvents();
        return bool(abort_);
    };
    // The row lines wait for the commit: the protocol names only what was stored.
    QStringList rowLines;
    if (log)
        hooks.rowLines = &rowLines;
    CopyCounts counts = datamodule::CopyQueryIntoTable(tr.transaction(), select, {}, tableName, keyFields, false, hooks);
    // The flag is read again after the loop, so an abort requested after the last row but before
    // the commit still takes the rows back.
    if (abort_) {
        // All or nothing: an abort requested before the commit takes back the rows copied so far.
        tr.Rollback();
        counts = {};
        rowLines.clear();
    } else {
        tr.Commit();
    }
    // After an abort, only the summary lines with zero counts reach the log.
    if (log) {
        for (const QString& text : std::as_const(rowLines))
            log(text);
        for (const QString& text : CopySummaryLines(counts))
            log(text);
    }
    return counts;
}

void TDM_Vamo::EnsureYearRow(int year)
{
    // The keys are all six columns, so a view row that differs in any of them is appended, not
    // updated. This copy, like the one below, runs under the module's abort flag and without a
    // log.
    CopyQueryIntoTable(QStringLiteral("select * from BRQ_VA_JAHRESTABELLE"), QStringLiteral("K_JAHRE"),
                       QStringLiteral("JAHR;VMON;BMON;ZEITRAUM;VGJHR;BGJHR"));
    TsDatabase& db = database();
    if (selectFirst(db, QStringLiteral("select first 1 1 from K_JAHRE where JAHR = :JAHR"),
                    {{QStringLiteral("JAHR"), year}}))
        return;
    // The new row's months and dates come from the current fiscal year's dates in the settings
    // object. FiscalYearDates moves them to the requested year.
    const QDate von = defs_.GetDate(QStringLiteral("VonGJahr"));
    const QDate bis = defs_.GetDate(QStringLiteral("BisGJahr"));
    if (!von.isValid() || !bis.isValid())
        throw EConvertError(QStringLiteral("Geschäftsjahr ohne Datum"));
    const auto [from, to] = ktools::FiscalYearDates(year, von, bis);
    // ZEITRAUM is stored as "dd.MM.yyyy - dd.MM.yyyy". VGJHR and BGJHR are stored as those days at
    // midnight.
    const QString fmt = QStringLiteral("dd.MM.yyyy");
    execCommitted(db,
                  QStringLiteral("insert into K_JAHRE (JAHR, VMON, BMON, ZEITRAUM, VGJHR, BGJHR) "
                                 "values (:JAHR, :VMON, :BMON, :ZEITRAUM, :VGJHR, :BGJHR)"),
                  {{QStringLiteral("JAHR"), year},
                   {QStringLiteral("VMON"), von.month()},
                   {QStringLiteral("BMON"), bis.month()},
                   {QStringLiteral("ZEITRAUM"), from.toString(fmt) + QStringLiteral(" - ") + to.toString(fmt)},
                   {QStringLiteral("VGJHR"), from.startOfDay()},
                   {QStringLiteral("BGJHR"), to.startOfDay()}});
    // The view lists every year up to the new row: the years between are stored too.
    CopyQueryIntoTable(QStringLiteral("select * from BRQ_VA_JAHRESTABELLE"), QStringLiteral("K_JAHRE"),
                       QStringLiteral("JAHR;VMON;BMON;ZEITRAUM;VGJHR;BGJHR"));
}

void TDM_Vamo::WriteDistributionTable(TsTransaction& tr, int verteilnr, TDataSet& oldRows, TDataSet& editedRows)
{
    // Number the edited rows 1..n under the distribution number.
    if (editedRows.Active()) {
        editedRows.CheckBrowseMode();
        int pos = 0;
        editedRows.First();
        while (!editedRows.Eof()) {
            editedRows.Edit();
            editedRows.FieldByName(QStringLiteral("VERTEILNR")).SetAsInteger(verteilnr);
            editedRows.FieldByName(QStringLiteral("POSNR")).SetAsInteger(++pos);
            editedRows.Post();
            editedRows.Next();
        }
    }
    const std::vector<QVariantMap> edited = rowsOf(editedRows);
    const std::vector<QVariantMap> old = rowsOf(oldRows);
    // Old and edited rows are paired by position after numbering. Removing one middle row out of
    // three deletes old rows 2 and 3 and inserts the new row 2, because every later position then
    // differs.
    for (std::size_t j = 0; j < old.size(); ++j)
        if (edited.size() <= j || rowDiffers(edited[j], old[j]))
            execIn(tr, QStringLiteral("delete from K_VERTEIL where VERTEILNR = :V and POSNR = :P"),
                   {{QStringLiteral("V"), old[j].value(QStringLiteral("VERTEILNR"))},
                    {QStringLiteral("P"), old[j].value(QStringLiteral("POSNR"))}});
    const QStringList columns = tableColumns(tr, QStringLiteral("K_VERTEIL"));
    // Edited rows with no old partner, or that differ from it, are inserted; unchanged pairs are
    // left alone.
    for (std::size_t j = 0; j < edited.size(); ++j) {
        if (j < old.size() && !rowDiffers(edited[j], old[j]))
            continue;
        QStringList names;
        QVariantMap params;
        // Only fields that are K_VERTEIL columns and pass isIdentifier are inserted.
        for (auto it = edited[j].begin(); it != edited[j].end(); ++it)
            if (columns.contains(it.key()) && table::writesql::isIdentifier(it.key())) {
                names << it.key();
                params.insert(it.key(), it.value());
            }
        execIn(tr, QStringLiteral("insert into K_VERTEIL (") + names.join(QStringLiteral(", ")) +
                       QStringLiteral(") values (:") + names.join(QStringLiteral(", :")) + QStringLiteral(")"),
               params);
    }
}

bool TDM_Vamo::SaveDistributionTable(int verteilnr, TDataSet& oldRows, TDataSet& editedRows)
{
    try {
        table::CallerTransaction tr(database(), TsTransactionOptions::readCommittedWrite());
        WriteDistributionTable(tr.transaction(), verteilnr, oldRows, editedRows);
        // Commit is reached only when every delete and insert succeeded. On an error, the message
        // is shown and false is returned without a commit.
        tr.Commit();
        return true;
    } catch (const std::exception& e) {
        vamo::controls::showActionError(e, QStringLiteral("!"), QStringLiteral("Fehler"),
                                        QStringLiteral("Fehler beim Speichern der Verteilungstabelle.\\n\\n%s"),
                                        QStringLiteral("ktool_609"), {QString::fromUtf8(e.what())});
        return false;
    }
}

} // namespace vamo::datamodule
