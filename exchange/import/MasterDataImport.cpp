// The master-data import: record by record, a new row of the definition's target table or (when the definition
// says so) an update of the row with the same key. Table and column names reach the statements only from the
// database's catalogue; every value is a positional parameter.
#include "exchange/import/ClientImport.h"

#include "exchange/import/DefinitionRules.h"
#include "exchange/import/ImportCommon.h"
#include "exchange/import/TDM_ImpExp.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"
#include "shell/datamodule/SqlRows.h"

#include <QRegularExpression>

namespace vamo::exchange::import {

namespace {

// Groups a table list with the upper-case column kinds of a target.
struct Catalogue {
    QStringList tables;
    QMap<QString, ValueKind> columns; // upper-case column name of the target
};

// Lists tables whose system flag is 0 or null and that have no view definition. trim strips the
// padding of the catalogue's fixed-width names so they compare with plain names.
QStringList databaseTables(TsTransaction& tr)
{
    QStringList tables;
    for (const auto& row : datamodule::selectRows(
             tr, QStringLiteral("select trim(rdb$relation_name) n from rdb$relations where coalesce(rdb$system_flag, 0) = 0 "
                                "and rdb$view_blr is null")))
        tables << row.text(QStringLiteral("N"));
    return tables;
}

// The :T parameter has to equal the stored table name exactly. Column names are upper-cased so
// that the upper-cased Ziel values of the mapping find them.
QMap<QString, ValueKind> tableColumns(TsTransaction& tr, const QString& table)
{
    QMap<QString, ValueKind> columns;
    for (const auto& row : datamodule::selectRows(
             tr,
             QStringLiteral("select trim(rf.rdb$field_name) n, f.rdb$field_type t, coalesce(f.rdb$field_scale, 0) s "
                            "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                            "where rf.rdb$relation_name = :T"),
             {{QStringLiteral("T"), table}})) {
        const int type = row.value(QStringLiteral("T")).toInt();
        const int scale = row.value(QStringLiteral("S")).toInt();
        ValueKind kind = ValueKind::Text;
        // Codes 7 and 8 without scale become Integer. Codes 7, 8 and 16 with a negative scale, and
        // codes 10 and 27, become Float. Code 12 becomes Date, and every other type becomes Text.
        if ((type == 7 || type == 8) && scale == 0)
            kind = ValueKind::Integer;
        else if (type == 10 || type == 27 || ((type == 7 || type == 8 || type == 16) && scale < 0))
            kind = ValueKind::Float;
        else if (type == 12)
            kind = ValueKind::Date;
        columns.insert(row.text(QStringLiteral("N")).toUpper(), kind);
    }
    return columns;
}

// The columns of the table's primary key, else of its first unique index.
QStringList keyColumns(TsTransaction& tr, const QString& table)
{
    // K_AUTOBUCH gets its four key columns directly, without the catalogue query.
    if (table == QLatin1String("K_AUTOBUCH"))
        return QStringLiteral("KOARTNR;KTNR;MONAT;KOSTENDEF").split(QLatin1Char(';'));
    // The ordering puts the primary key's index first, then the other unique indices by name, each
    // with its segments in position order.
    const auto rows = datamodule::selectRows(
        tr,
        QStringLiteral("select trim(i.rdb$index_name) i, trim(s.rdb$field_name) f from rdb$indices i "
                       "join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name "
                       "left join rdb$relation_constraints c on c.rdb$index_name = i.rdb$index_name "
                       "where i.rdb$relation_name = :T and i.rdb$unique_flag = 1 "
                       "order by case when c.rdb$constraint_type = 'PRIMARY KEY' then 0 else 1 end, i.rdb$index_name, "
                       "s.rdb$field_position"),
        {{QStringLiteral("T"), table}});
    QStringList keys;
    QString index;
    // Only the first index is kept: its name is taken from the first row and the loop stops at the
    // first row of another index. A table with no unique index gives an empty list.
    for (const auto& row : rows) {
        if (index.isEmpty())
            index = row.text(QStringLiteral("I"));
        if (row.text(QStringLiteral("I")) != index)
            break;
        keys << row.text(QStringLiteral("F")).toUpper();
    }
    return keys;
}

bool validIdentifier(const QString& name)
{
    // The pattern allows a letter followed by up to 30 letters, digits or underscores (1 to 31
    // characters). Only names that match reach the alter table text.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    return pattern.match(name).hasMatch();
}

} // namespace

bool importMasterData(ImportRun& run, ImportEnvironment& env, const QString& file)
{
    TDM_ImpExp& dm = env.dm;
    TsTransaction& tr = env.tr;
    // Only "1", after trimming, lets existing rows be updated; otherwise they are counted as
    // present and left alone.
    const bool overwrite = run.DefinitionFlag(QStringLiteral("KZAENDERN")).trimmed() == QLatin1String("1");
    const QString name = definitionField(run, QStringLiteral("Bezeichnung"));
    int present = 0, changed = 0, added = 0, errors = 0, total = 0;
    // Every exit goes through here. It logs the nonzero counters, adds a summary line, and returns
    // true only when the run was not cancelled, had no errors, and changed or added at least one
    // row; rows counted in check mode count too.
    const auto endSteps = [&] {
        if (present > 0)
            run.write(fmt("vorhandene Datensätze: %d", "kimport_319", {present}));
        if (changed > 0)
            run.write(fmt("geänderter Datensätze: %d", "kimport_319", {changed}));
        if (added > 0)
            run.write(fmt("übernommene Datensätze: %d", "kimport_319", {added}));
        if (errors > 0)
            run.write(fmt("Anzahl Fehler: %d", "kimport_938", {errors}));
        if (total > 0)
            run.write(fmt("gesamt Datensätze: %d", "kimport_319", {total}));
        run.write(QString());
        run.summary << fmt("%s - Anzahl %d\\n Vorhanden: %d\\n Änderungen: %d\\n Neuanlagen: %d\\n Fehler: %d\\n",
                           "vamoimport_319", {name, total, present, changed, added, errors});
        return !run.cancelFlag && errors == 0 && changed + added > 0;
    };

    run.services().setProgressText(sTranslate(QStringLiteral("Stammdaten Importdatei einlesen"), QStringLiteral("kimport_451")));
    const bool read = dm.ReadSource(definitionField(run, QStringLiteral("ImportArt")), file,
                                    definitionField(run, QStringLiteral("imptabelle")), dm.TA_W1, 0, 0);
    // The reader's log goes into the run log and is then cleared so a later read does not repeat
    // it.
    for (const QString& line : dm.Log)
        run.write(line);
    dm.Log.clear();
    // A failed read, an inactive table or an empty table counts as one error.
    if (!read || !dm.TA_W1.Active() || dm.TA_W1.IsEmpty()) {
        run.write(fmt("Importdatei \"%s\" enthält keine Datensätze!", "kimport_580", {file}));
        ++errors;
        return endSteps();
    }
    run.services().setProgressText(run.checkFlag ? sTranslate(QStringLiteral("Prüfen ..."), QStringLiteral("kimport_468"))
                                                 : sTranslate(QStringLiteral("Import ..."), QStringLiteral("kimport_466")));
    run.write(fmt("Datenimport: %s", "kimport_597", {name}));
    run.write(fmt("Importdatei: %s", "kimport_599", {definitionField(run, QStringLiteral("ImportDatei"))}));
    run.write(overwrite ? fmt("Einstellung: \"immer überschreiben\"", "kimport_459")
                        : fmt("Einstellung: \"nie überschreiben\"", "kimport_463"));

    // The target is re-checked against the catalogue: only a table the definition editor offers is written.
    const QStringList tables = databaseTables(tr);
    const QString target = targetTableName(definitionField(run, QStringLiteral("Tabelle")));
    if (!targetAllowed(QStringLiteral("S"), target, tables)) {
        run.write(fmt("Bei \"%s\" ist keine Tabelle angegeben!\\nImport Definition prüfen!", "kimport_359", {name}));
        ++errors;
        return endSteps();
    }
    QMap<QString, ValueKind> columns = tableColumns(tr, target);
    const QStringList keys = keyColumns(tr, target);
    dm.LoadZuordnung(dm.TA_Zuord);
    std::vector<MappingRow> rows = activeMappingRows(dm.TA_Zuord);
    bool altered = false;
    for (MappingRow& row : rows) {
        // Upper-casing lets the name match the catalogue's column keys and the key column names.
        row.ziel = row.ziel.toUpper();
        if (columns.contains(row.ziel))
            continue;
        run.services().setProgressText(sTranslate(QStringLiteral("Neue Felder vorhanden"), QStringLiteral("kimport_501")));
        const QString type = row.typ.trimmed().toUpper();
        run.write(fmt("- neues Feld \"%s\" Typ (%s)", "kimport_623",
                      {row.ziel, type.isEmpty() ? QStringLiteral("Feld-Typ nicht angegeben.") : type}));
        // In check mode, new columns are only reported. They stay out of columns, so their values
        // are never bound later.
        if (run.checkFlag)
            continue;
        // A missing type, an invalid name or an unknown domain each adds an error. Any error stops
        // the run before the first record.
        if (type.isEmpty()) {
            ++errors;
            continue;
        }
        if (!validIdentifier(row.ziel)) {
            ++errors;
            run.write(fmt("- Feldname \"%s\" ist nicht zulässig.", "kimport_624", {row.ziel}));
            continue;
        }
        if (!targetDomains().contains(type)) {
            ++errors;
            run.write(fmt("- Feld-Typ \"%s\" ist keine Domäne der Datenbank.", "kimport_625", {type}));
            continue;
        }
        try {
            // A structure change is committed at once: the rows of the run can only use the column afterwards. A
            // definition that is not kept (cancelled, failed) drops the column again.
            tr.database().ExecuteImmediate(QStringLiteral("alter table ") + target + QStringLiteral(" add ") + row.ziel
                                           + QLatin1Char(' ') + type);
            // The table and column are recorded only when the caller supplied a list.
            if (env.addedColumns)
                env.addedColumns->push_back({target, row.ziel});
            altered = true;
        } catch (const EVamo& e) {
            run.write(e.text());
            ++errors;
        }
    }
    // Reading the catalogue again gives the new columns their kinds, so they take part in the
    // statements below.
    if (altered)
        columns = tableColumns(tr, target);
    // Insert, update and key condition; the parameters are numbered (P1.., K1..).
    const QString valueParam = QStringLiteral("P%1");
    QStringList insertColumns, insertValues, setList;
    std::vector<const MappingRow*> valueRows;
    // Parameters are numbered by position among the bound rows. For Ziel A (exists), B (missing),
    // C (exists), A gets :P1 and C gets :P2.
    for (const MappingRow& row : rows) {
        if (!columns.contains(row.ziel))
            continue;
        valueRows.push_back(&row);
        const QString param = QLatin1Char(':') + valueParam.arg(valueRows.size());
        insertColumns << row.ziel;
        insertValues << param;
        setList << row.ziel + QStringLiteral(" = ") + param;
    }
    // The audit columns are used only when both columns of a pair exist. The creation pair goes
    // only into the insert, so an update never touches it.
    const bool hasAend = columns.contains(QStringLiteral("AENDBED")) && columns.contains(QStringLiteral("AENDDATUM"));
    const bool hasAnl = columns.contains(QStringLiteral("ANLBED")) && columns.contains(QStringLiteral("ANLDATUM"));
    if (hasAend) {
        insertColumns << QStringLiteral("AENDBED") << QStringLiteral("AENDDATUM");
        insertValues << QStringLiteral(":AENDBED") << QStringLiteral(":AENDDATUM");
        setList << QStringLiteral("AENDBED = :AENDBED") << QStringLiteral("AENDDATUM = :AENDDATUM");
    }
    if (hasAnl) {
        insertColumns << QStringLiteral("ANLDATUM") << QStringLiteral("ANLBED");
        insertValues << QStringLiteral(":ANLDATUM") << QStringLiteral(":ANLBED");
    }
    QStringList sourceKeys;
    QString keyWhere;
    if (errors == 0) {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // Each key column must be the target of some mapping row; that row's source column
            // supplies the key value.
            const auto it = std::find_if(rows.begin(), rows.end(), [&](const MappingRow& r) { return r.ziel == keys[i]; });
            if (it == rows.end()) {
                ++errors;
                run.write(fmt("- Felddefinition enthält nicht die nötigen Schlüsselfelder.\\n(%s)", "kimport_880",
                              {keys.join(QLatin1Char(';'))}));
                return endSteps();
            }
            sourceKeys << it->quelle;
            // For keys KOARTNR;KTNR this builds " where KOARTNR = :K1 and KTNR = :K2", which the
            // update and the existence query share.
            keyWhere += (i == 0 ? QStringLiteral(" where ") : QStringLiteral(" and ")) + keys[i]
                        + QStringLiteral(" = :K%1").arg(i + 1);
        }
        // A target without any key cannot be matched, so it counts as an error.
        if (keys.isEmpty()) {
            ++errors;
            run.write(fmt("- Felddefinition enthält nicht die nötigen Schlüsselfelder.\\n(%s)", "kimport_880", {QString()}));
        }
    }
    if (errors > 0)
        return endSteps();
    const QString insertSql = QStringLiteral("insert into ") + target + QLatin1Char('(') + insertColumns.join(QLatin1Char(','))
                              + QStringLiteral(") values (") + insertValues.join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString updateSql = QStringLiteral("update ") + target + QStringLiteral(" set ") + setList.join(QLatin1Char(','))
                              + keyWhere;
    const QString existsSql = QStringLiteral("select count(*) anz from ") + target + keyWhere;

    TDataSet& source = dm.TA_W1;
    int recNo = 0;
    // The progress moves with the records read.
    const qint64 recordCount = source.RecordCount();
    run.progress(0, recordCount);
    // The errors condition ends the loop after the first record that adds an error.
    for (source.First(); !source.Eof() && !run.cancelFlag && errors == 0; source.Next()) {
        ++recNo;
        run.progress(recNo, recordCount);
        ++total;
        // The progress text changes at records 1, 101, 201 and so on.
        if (recNo % 100 == 1)
            run.services().setProgressText(fmt("Datensatz Nr. %s", "kimport_528", {QString::number(recNo)}));
        run.services().processEvents();
        QVariantMap keyParams;
        QStringList keyTexts;
        bool nullKey = false;
        bool badKey = false;
        for (qsizetype i = 0; i < keys.size() && !badKey; ++i) {
            const TField* f = source.FindField(sourceKeys[i]);
            // A record with a missing or null key field is skipped without an error, but it still
            // counts in total.
            if (!f || f->IsNull()) {
                nullKey = true;
                break;
            }
            keyTexts << keys[i] + QStringLiteral(" = ") + f->AsString();
            try {
                // The text is converted to the key column's kind; a value that does not convert
                // throws EVamo.
                keyParams.insert(QStringLiteral("K%1").arg(i + 1), convertedValue(columns.value(keys[i]), f->AsString()));
            } catch (const EVamo&) {
                // A key that is no value of its column finds no row and cannot be stored.
                ++errors;
                badKey = true;
                run.write(QStringLiteral("[XX] \n")
                          + fmt("- Zuweisungsfehler Ziel %s - Quelle %s.", "kimport_610", {keys[i], sourceKeys[i]}));
            }
        }
        if (nullKey || badKey)
            continue;
        // This text is only for the log; the query uses the K parameters.
        const QString where = QLatin1Char(' ') + keyTexts.join(QStringLiteral(" and "));
        const auto found = datamodule::selectRows(tr, existsSql, keyParams);
        // An empty result or a count of 0 both mean the row is new.
        const bool exists = !found.empty() && found.front().value(QStringLiteral("ANZ")).toLongLong() > 0;
        if (exists && !overwrite) {
            run.write(fmt("%d: Vorhanden \"%s\"", "kimport_537", {recNo, where}));
            ++present;
            continue;
        }
        if (!run.onlyErrors)
            run.write(exists ? fmt("%d: Änderung \"%s\"", "kimport_548", {recNo, where})
                             : fmt("%d: Neuer Datensatz \"%s\"", "kimport_556", {recNo, where}));
        // The update starts from the key parameters because its where clause uses the K names; the
        // insert needs none.
        QVariantMap params = exists ? keyParams : QVariantMap();
        QString detail;
        bool refused = false;
        for (size_t i = 0; i < valueRows.size() && !refused; ++i) {
            const MappingRow& row = *valueRows[i];
            const QString param = valueParam.arg(i + 1);
            const QString value = sourceValue(source, row.quelle);
            // Blank or null values are stored as NULL, never as the previous record's.
            params.insert(param, QVariant());
            if (value.isNull())
                continue;
            // Collects ZIEL = "value" pairs for the log line of this record.
            detail += (detail.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("%1 = \"%2\"").arg(row.ziel, value);
            try {
                params.insert(param, convertedValue(columns.value(row.ziel), value));
            } catch (const EVamo&) {
                // The record is not stored: a value left out would be stored as nothing in its place.
                ++errors;
                refused = true;
                // The error text replaces the collected pairs, so the log shows only the failed
                // column.
                detail = QStringLiteral("\n") + fmt("- Zuweisungsfehler Ziel %s - Quelle %s.", "kimport_610", {row.ziel, row.quelle})
                         + QStringLiteral("\n");
                run.write(QStringLiteral("[XX] ") + detail);
            }
            run.services().processEvents();
            // A cancel in the middle of a record stops binding, and the check below then leaves
            // the record unstored and uncounted.
            if (run.cancelFlag)
                break;
        }
        if (refused)
            continue;
        if (!run.onlyErrors)
            run.write(QStringLiteral("[OK] ") + detail);
        // In check mode the record counts as changed or added without any statement being run.
        if (run.checkFlag || run.cancelFlag) {
            if (!run.cancelFlag)
                ++(exists ? changed : added);
            continue;
        }
        if (hasAend) {
            params.insert(QStringLiteral("AENDBED"), env.operatorName);
            params.insert(QStringLiteral("AENDDATUM"), env.now);
        }
        if (hasAnl && !exists) {
            params.insert(QStringLiteral("ANLBED"), env.operatorName);
            params.insert(QStringLiteral("ANLDATUM"), env.now);
        }
        try {
            // The statement runs in the run's transaction; committing is left to the caller.
            datamodule::execIn(tr, exists ? updateSql : insertSql, params);
            ++(exists ? changed : added);
        } catch (const EVamo& e) {
            // A failed store adds an error, which ends the loop after this record.
            ++errors;
            run.write(fmt("- Fehler beim Speichern.\\n%s.\\n%s", "kimport_631", {detail, e.text()}));
        }
    }
    return endSteps();
}

} // namespace vamo::exchange::import
