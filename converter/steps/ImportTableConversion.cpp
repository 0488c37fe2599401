/*
 * Builds the list of import definitions from BASIS.INI's dialoggrid and identgrid entries, plus
 * fixed rows for the posting sources that earlier steps found. Each row is written to K_IMPORT by
 * deleting its key and inserting it again through the data module's insert statement 1. The order
 * of the list decides which row wins when two share a kind and a number: INI cost definitions
 * first, then INI ident definitions, then the fixed rows.
 */
#include "converter/steps/ImportTableConversion.h"

#include "converter/data/TDataModule1.h"
#include "converter/steps/BasisIni.h"
#include "converter/steps/StepSupport.h"
#include "framework/core/Paths.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <vector>

namespace vamo::converter {

namespace {

struct ImportRow {
    QString kind; // SATZART
    int number = 0;
    QString name;
    QString table;
    QString file;
    bool fixed = false;
};

QByteArray readBasisIni(const QString& folder)
{
    const QString name = QStringLiteral("BASIS.INI");
    // The file name is matched without regard to case; if none is found, the plain joined path is
    // tried. An unreadable file gives empty text, an empty section and so no INI definitions.
    QFile file(paths::findNoCase(folder, name).value_or(paths::join(folder, name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void addDefinitions(std::vector<ImportRow>& rows, const QStringList& values, const QString& kind, const QString& table)
{
    for (const QString& value : values) {
        const OldImportDefinition d = parseOldImportDefinition(value);
        rows.push_back({kind, d.number, d.name, table, d.file, false});
    }
}

} // namespace

bool ImportImportTables(StepContext& context, const QString& folder)
{
    TDataModule1& dm = context.dm;
    try {
        const QHash<QString, QString> ini = readIniSection(readBasisIni(folder), QStringLiteral("vamo5890"));
        // Without K_IMPORT prepared, the failure is logged but the step still reports success, so
        // the conversion goes on.
        if (!dm.PrepareTable(QStringLiteral("K_IMPORT"), 1)) {
            logTableFailure(context, QStringLiteral("K_IMPORT"));
            return true;
        }
        std::vector<ImportRow> rows;
        const QString costs = QStringLiteral("K_BUCH"), idents = QStringLiteral("K_IDENTBUCH");
        addDefinitions(rows, iniDefinitionValues(ini, QStringLiteral("dialoggrid.")), QStringLiteral("K"), costs);
        addDefinitions(rows, iniDefinitionValues(ini, QStringLiteral("identgrid.")), QStringLiteral("I"), idents);
        const QString lomira = QStringLiteral("BRQLine-Lomira");
        if (context.values.invoicePostingsFound)
            rows.push_back({QStringLiteral("K"), 21, lomira, costs, QString(), true});
        if (context.values.invoiceIdentPostingsFound)
            rows.push_back({QStringLiteral("I"), 21, lomira, idents, QString(), true});
        if (context.values.externalPostingsFound)
            rows.push_back({QStringLiteral("K"), 22, QStringLiteral("BRQLine-Extern"), costs, QString(), true});

        ChannelStatement& insert = dm.InsertStatement(1);
        QSet<QString> written;
        int count = 0;
        for (const ImportRow& row : rows) {
            // The key joins kind and number, for example "K/5"; cost and ident definitions with
            // the same number do not clash.
            const QString key = row.kind + QLatin1Char('/') + QString::number(row.number);
            if (written.contains(key)) {
                dm.Log(QStringLiteral("Importdefinition %1 %2 \"%3\" nicht übernommen: Nummer schon vergeben")
                                .arg(row.kind)
                                .arg(row.number)
                                .arg(row.name.trimmed()));
                continue;
            }
            written.insert(key);
            // Deleting the key first lets a second run replace its rows, while definitions on
            // other keys stay.
            execSql(context, QStringLiteral("delete from K_IMPORT where SATZART = :S and IMPORTNR = :N"),
                    {{QStringLiteral("S"), row.kind}, {QStringLiteral("N"), row.number}});
            insert.SetParam(QStringLiteral("SATZART"), row.kind);
            insert.SetParam(QStringLiteral("IMPORTNR"), row.number);
            insert.SetParam(QStringLiteral("BEZEICHNUNG"), row.name);
            insert.SetParam(QStringLiteral("TABELLE"), row.table);
            insert.SetParam(QStringLiteral("IMPORTDATEI"), row.file);
            // The posting date is written empty for every definition.
            insert.SetParam(QStringLiteral("BUCHDATUM"), QVariant());
            setAuditParams(insert, context.operatorName, false);
            if (!dm.ExecInsert(1, true))
                return false; // the data module logged the server's reason
            ++count;
        }
        // The count is logged only when at least one row was inserted.
        if (count > 0)
            dm.Log(QString::number(count) + QStringLiteral(" importiert"));
        return true;
    } catch (const std::exception& e) {
        dm.Log(stepMessage(e));
        return false;
    }
}

} // namespace vamo::converter
