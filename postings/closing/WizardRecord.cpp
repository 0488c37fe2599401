/*
 * Reads and writes the M1 or M2 memo of the BRQDEF row keyed by satzart and ind1. The column name
 * goes through checkedColumn before it is spliced into the SQL text, since only values are bound
 * as parameters. A write counts the matching rows and then updates or inserts, both in one
 * transaction; an insert fills ind2 and ind3 with empty strings.
 */
#include "postings/closing/WizardRecord.h"

#include "framework/core/Errors.h"
#include "framework/db/TsDatabase.h"

namespace vamo::postings::closing {

namespace {

// Only the two memo columns of the wizard rows are written here.
QString checkedColumn(const QString& column)
{
    // Upper-casing accepts "m1" and makes the returned name match the parameter name built from it
    // later (":M1").
    const QString c = column.toUpper();
    if (c != QLatin1String("M1") && c != QLatin1String("M2"))
        throw EDatabaseError(QStringLiteral("Unbekannte Spalte %1 der Assistenten-Zeile.").arg(column));
    return c;
}

} // namespace

QString readWizardMemo(TsDatabase& db, const WizardRecord& record, const QString& column)
{
    const QVariantList row = db.SelectRow(
        QStringLiteral("select %1 from brqdef where satzart = :satzart and ind1 = :ind1").arg(checkedColumn(column)),
        {{QStringLiteral("satzart"), record.satzart}, {QStringLiteral("ind1"), record.ind1}});
    // No matching row gives an empty string; only the first selected value is read.
    return row.isEmpty() ? QString() : row.value(0).toString();
}

void writeWizardMemo(TsDatabase& db, const WizardRecord& record, const QString& column, const QString& text)
{
    const QString c = checkedColumn(column);
    const QVariantMap keys{{QStringLiteral("satzart"), record.satzart}, {QStringLiteral("ind1"), record.ind1}};
    TsTransaction tr(db);
    TsStatement count(db, QStringLiteral("select count(*) anz from brqdef where satzart = :satzart and ind1 = :ind1"));
    for (auto it = keys.begin(); it != keys.end(); ++it)
        count.SetParam(it.key(), it.value());
    count.Execute(tr);
    // No result row, or a count of 0, leads to an insert.
    const bool exists = count.Next() && count.Value(0).toInt() > 0;
    count.Close();
    TsStatement write(db, exists ? QStringLiteral("update brqdef set %1 = :%1 where satzart = :satzart and ind1 = :ind1")
                                       .arg(c)
                                 : QStringLiteral("insert into brqdef (satzart,ind1,ind2,ind3,%1) values (:satzart,:ind1,'','',:%1)")
                                       .arg(c));
    for (auto it = keys.begin(); it != keys.end(); ++it)
        write.SetParam(it.key(), it.value());
    // The text is bound under the column's own name, so for M2 the update reads "M2 = :M2".
    write.SetParam(c, text);
    write.Execute(tr);
    tr.Commit();
}

} // namespace vamo::postings::closing
