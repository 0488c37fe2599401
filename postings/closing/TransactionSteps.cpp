#include "postings/closing/TransactionSteps.h"

#include "framework/core/Errors.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/TsTable.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/ktools/FiscalYear.h"

#include <QRegularExpression>

namespace vamo::postings::closing {

namespace {

bool isIdentifier(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return pattern.match(name).hasMatch();
}

QString checkedIdentifier(const QString& name)
{
    const QString n = name.trimmed().toUpper();
    if (!isIdentifier(n))
        throw EDatabaseError(QStringLiteral("Ungültiger Name: %1").arg(name));
    return n;
}

QStringList checkedList(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            out << checkedIdentifier(part);
    return out;
}

QStringList tableColumns(TsTransaction& tr, const QString& table)
{
    QStringList columns;
    for (const datamodule::SqlRow& row :
         datamodule::selectRows(tr, QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                                                   "where rdb$relation_name = :T"),
                                {{QStringLiteral("T"), table}}))
        columns << row.values.value(0).toString().trimmed().toUpper();
    return columns;
}

QString logValue(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.userType() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("dd.MM.yyyy"))
                                       : d.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    return v.toString();
}

} // namespace

datamodule::CopyCounts copyQueryIn(TsTransaction& tr, const QString& select, const QString& tableName,
                                   const QString& keyFields, QStringList* rowLines, const CopyInHooks& hooks,
                                   bool* stopped)
{
    if (stopped)
        *stopped = false;
    const QString table = checkedIdentifier(tableName);
    QStringList keys = checkedList(keyFields);
    if (keys.isEmpty()) {
        TsTable probe;
        probe.SetDatabase(&tr.database());
        keys = checkedList(probe.GetIndexFields(table));
    }
    const QStringList targetColumns = tableColumns(tr, table);
    if (targetColumns.isEmpty())
        throw EDatabaseError(QStringLiteral("Tabelle %1 nicht vorhanden").arg(table));

    TsStatement source(tr.database(), select, false);
    source.Execute(tr);
    QStringList names;
    for (int i = 0; i < source.ColumnCount(); ++i)
        names << source.ColumnName(i).trimmed().toUpper();
    for (const QString& k : keys)
        if (!names.contains(k))
            throw EDatabaseError(QStringLiteral("Feld %1 nicht gefunden").arg(k));
    QStringList columns;
    QList<int> positions;
    for (int i = 0; i < names.size(); ++i)
        if (targetColumns.contains(names[i]) && isIdentifier(names[i]) && !columns.contains(names[i])) {
            columns << names[i];
            positions << i;
        }

    datamodule::CopyCounts counts;
    while (source.Next()) {
        if (hooks.aborted && hooks.aborted()) {
            if (stopped)
                *stopped = true;
            break;
        }
        QStringList where;
        QVariantMap keyParams;
        for (const QString& k : keys) {
            const QVariant v = source.Value(int(names.indexOf(k)));
            if (v.isNull()) {
                where << k + QStringLiteral(" is null");
            } else {
                where << k + QStringLiteral(" = :W$") + k;
                keyParams.insert(QStringLiteral("W$") + k, v);
            }
        }
        const QString condition = where.isEmpty() ? QStringLiteral("1 = 1") : where.join(QStringLiteral(" and "));
        const bool exists = !datamodule::selectRows(tr,
                                                    QStringLiteral("select first 1 1 from ") + table +
                                                        QStringLiteral(" where ") + condition,
                                                    keyParams)
                                 .empty();
        QVariantMap params = keyParams;
        for (int j = 0; j < columns.size(); ++j)
            params.insert(columns[j], source.Value(positions[j]));
        if (exists) {
            QStringList sets;
            for (const QString& c : columns)
                sets << c + QStringLiteral(" = :") + c;
            if (!sets.isEmpty())
                datamodule::execIn(tr, QStringLiteral("update ") + table + QStringLiteral(" set ") +
                                           sets.join(QStringLiteral(", ")) + QStringLiteral(" where ") + condition,
                                   params);
            ++counts.changed;
        } else {
            datamodule::execIn(tr, QStringLiteral("insert into ") + table + QStringLiteral(" (") +
                                       columns.join(QStringLiteral(", ")) + QStringLiteral(") values (:") +
                                       columns.join(QStringLiteral(", :")) + QStringLiteral(")"),
                               params);
            ++counts.added;
        }
        if (rowLines) {
            QString text = exists ? sTranslate(QStringLiteral("Änderung:"), QStringLiteral("kjahrab_144"))
                                  : sTranslate(QStringLiteral("Neu:"), QStringLiteral("kjahrab_149"));
            for (int i = 0; i < names.size(); ++i)
                text += u' ' + names[i] + u'=' + u'"' + logValue(source.Value(i)) + u'"';
            *rowLines << text;
        }
        if (hooks.afterRow)
            hooks.afterRow(counts.added + counts.changed);
    }
    source.Close();
    return counts;
}

QStringList copySummaryLines(const datamodule::CopyCounts& counts)
{
    QStringList lines;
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

void ensureYearRowIn(TsTransaction& tr, int year, const QDate& from, const QDate& to)
{
    // The view derives the years K_JAHRE lacks: those rows are stored as they are.
    const std::vector<datamodule::SqlRow> derived = datamodule::selectRows(
        tr, QStringLiteral("select JAHR, VMON, BMON, ZEITRAUM, VGJHR, BGJHR from BRQ_VA_JAHRESTABELLE v "
                           "where not exists (select 1 from K_JAHRE k where k.JAHR = v.JAHR)"));
    const QString insert = QStringLiteral("insert into K_JAHRE (JAHR, VMON, BMON, ZEITRAUM, VGJHR, BGJHR) "
                                          "values (:JAHR, :VMON, :BMON, :ZEITRAUM, :VGJHR, :BGJHR)");
    for (const datamodule::SqlRow& row : derived) {
        QVariantMap params;
        for (qsizetype i = 0; i < row.names.size(); ++i)
            params.insert(row.names[i].trimmed().toUpper(), row.values[i]);
        datamodule::execIn(tr, insert, params);
    }
    if (!datamodule::selectRows(tr, QStringLiteral("select first 1 1 from K_JAHRE where JAHR = :JAHR"),
                                {{QStringLiteral("JAHR"), year}})
             .empty())
        return;
    if (!from.isValid() || !to.isValid())
        throw EConvertError(QStringLiteral("Geschäftsjahr ohne Datum"));
    const auto [first, last] = ktools::FiscalYearDates(year, from, to);
    const QString fmt = QStringLiteral("dd.MM.yyyy");
    datamodule::execIn(tr, insert,
                       {{QStringLiteral("JAHR"), year},
                        {QStringLiteral("VMON"), from.month()},
                        {QStringLiteral("BMON"), to.month()},
                        {QStringLiteral("ZEITRAUM"), first.toString(fmt) + QStringLiteral(" - ") + last.toString(fmt)},
                        {QStringLiteral("VGJHR"), first.startOfDay()},
                        {QStringLiteral("BGJHR"), last.startOfDay()}});
}

StepSavepoint::StepSavepoint(TsTransaction& tr, const QString& name) : tr_(tr), name_(checkedIdentifier(name))
{
    datamodule::execIn(tr_, QStringLiteral("SAVEPOINT ") + name_);
}

StepSavepoint::~StepSavepoint()
{
    if (!open_ || !tr_.Active())
        return;
    try {
        rollback();
    } catch (const std::exception&) {
    }
}

void StepSavepoint::release()
{
    open_ = false;
    datamodule::execIn(tr_, QStringLiteral("RELEASE SAVEPOINT ") + name_ + QStringLiteral(" ONLY"));
}

void StepSavepoint::rollback()
{
    open_ = false;
    datamodule::execIn(tr_, QStringLiteral("ROLLBACK TO SAVEPOINT ") + name_);
    datamodule::execIn(tr_, QStringLiteral("RELEASE SAVEPOINT ") + name_ + QStringLiteral(" ONLY"));
}

} // namespace vamo::postings::closing
