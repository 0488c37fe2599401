/*
 * Moves data between files and data sets or database queries. Imports load a CSV or XML file into
 * the caller's data set, then rebuild the mapping table with one row per source column. XML
 * imports pick a reader by the element names found in the document. Exports run a select inside a
 * transaction, or walk a data set, and hand each row to a writer chosen from the file name's
 * extension; the writer goes through an ExportFile that is committed only after the writer
 * finishes. Situations worth telling the user go through report, which writes to the log list or
 * shows a dialog according to LogMode.
 */
#include "framework/formats/ImportExport.h"

#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/data/MemTable.h"
#include "framework/db/TsDatabase.h"
#include "framework/formats/CsvFiles.h"
#include "framework/formats/DataSetXml.h"
#include "framework/formats/ExportWriter.h"
#include "framework/table/ColumnFieldType.h"

#include <QFile>
#include <algorithm>
#include <QRegularExpression>

namespace vamo::exchange {

namespace {

// One reported situation: separate texts and translation keys for the log and for the dialog, the
// dialog's caption and style, and whether the texts take the caller's arguments.
struct MessageDef {
    TImportExport::Message id;
    const char* logText;
    const char* dialogText;
    const char* logKey;
    const char* dialogKey;
    const char* caption;
    const char* style;
    bool formatted;
};

constexpr MessageDef kMessages[] = {
    {TImportExport::Message::NotCsv, "Die Datei \"%s\" ist keine CSV Datei.", "Die Datei \"%s\" ist keine CSV Datei.",
     "kimpexp194", "kimpexp197", "Datei Erkennung", "!o", true},
    {TImportExport::Message::NoDataRows, "Die Datei \"%s\" enthält nur die Kopfzeile, keine Datenzeilen.",
     "Die Datei \"%s\" enthält nur die Kopfzeile, keine Datenzeilen.", "kimpexp1001", "kimpexp1002", "Datei Erkennung",
     "!o", true},
    {TImportExport::Message::XmlLoad, "Fehler: XML-Datei '%s' kann nicht geöffnet werden.",
     "Fehler: XML-Datei '%s' kann nicht geöffnet werden.", "kimpexp295", "kimpexp298", "XML-Fehler", "!O", true},
    {TImportExport::Message::XmlFormat, "Fehler: XML-Datei '%s' hat ein unbekanntes Format.",
     "Fehler: XML-Datei '%s' hat ein unbekanntes Format.", "kimpexp362", "kimpexp365", "XML-Fehler", "!O", true},
    {TImportExport::Message::XmlError, "Fehler: %s ", "Fehler: %s", "kimpexp477", "kimpexp480", "XML-Fehler", "!O",
     true},
    {TImportExport::Message::EmptyTable, "Leere Datenmenge nicht exportiert!", "Leere Datenmenge nicht exportiert!",
     "simpexp_136", "simpexp_139", "Datenexport", "!o", false},
    {TImportExport::Message::EmptyQuery, "Leere Datenmenge nicht exportiert!", "Leere Datenmenge nicht exportiert!",
     "simpexp_119", "simpexp_122", "Datenexport", "!o", true},
    {TImportExport::Message::EmptyDataSet, "Leere Datenmenge nicht exportiert!", "Leere Datenmenge nicht exportiert!",
     "simpexp_180", "simpexp_183", "Datenexport", "!o", true},
};

// Linear lookup; an id missing from kMessages falls back to the first entry (NotCsv) rather than
// failing.
const MessageDef& definition(TImportExport::Message id)
{
    for (const MessageDef& m : kMessages)
        if (m.id == id)
            return m;
    return kMessages[0];
}

// Gives the readable text of an EVamo, and otherwise what() decoded in the local 8-bit code page,
// so either kind of exception can fill an XmlError message.
QString errorText(const std::exception& e)
{
    if (const auto* v = dynamic_cast<const EVamo*>(&e))
        return v->text();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// The mapping table is created and opened once, here; imports later only close and reopen it, so
// its four fields stay fixed for the object's life.
TImportExport::TImportExport(TsDatabase* database) : db_(database), mapping_(std::make_unique<TMemTable>())
{
    mapping_->FieldDefs().Add(QStringLiteral("Quelle"), ftString, 50);
    mapping_->FieldDefs().Add(QStringLiteral("autolen"), ftInteger);
    mapping_->FieldDefs().Add(QStringLiteral("Ziel"), ftString, 50);
    mapping_->FieldDefs().Add(QStringLiteral("TYP"), ftString, 50);
    mapping_->CreateTable();
    mapping_->Open();
}

TImportExport::~TImportExport() = default;

// In log mode the translated text is appended and no dialog appears. formatted decides whether
// args fill the text, so EmptyTable ignores any arguments passed.
void TImportExport::report(Message message, const QVariantList& args)
{
    const MessageDef& m = definition(message);
    if (LogMode) {
        const QString text = QString::fromUtf8(m.logText);
        log_ << (m.formatted ? sTranslateFmt(text, QString::fromLatin1(m.logKey), args)
                             : sTranslate(text, QString::fromLatin1(m.logKey)));
        return;
    }
    sMessageDlg(QString::fromLatin1(m.style), QString::fromUtf8(m.caption), QString::fromUtf8(m.dialogText),
                QString::fromLatin1(m.dialogKey), m.formatted ? args : QVariantList());
}

// Every refill of the mapping table starts with this close and reopen, before rows are appended.
void TImportExport::reopenMapping()
{
    mapping_->Close();
    mapping_->Open();
}

void TImportExport::setMapping(const std::vector<SourceColumn>& columns)
{
    reopenMapping();
    for (const SourceColumn& c : columns)
        mapping_->AppendRecord({c.name, c.length});
}

// The two checks only report. CsvToDataSet and the mapping still run, so a file with just a header
// line still yields its columns and can return true.
bool TImportExport::ImportCSV(const QString& fileName, TDataSet& target)
{
    reopenMapping();
    const QStringList lines = loadCsvFile(fileName);
    // A file with its header alone is a CSV file, only without rows: it is told so.
    const bool header = !lines.isEmpty() && !lines.front().trimmed().isEmpty();
    // Starting at min(1, size) skips the header line and keeps the begin iterator in range for an
    // empty list, where any_of sees no lines and gives false.
    const bool rows = std::any_of(lines.cbegin() + std::min<qsizetype>(1, lines.size()), lines.cend(),
                                  [](const QString& line) { return !line.trimmed().isEmpty(); });
    if (!header)
        report(Message::NotCsv, {fileName});
    else if (!rows)
        report(Message::NoDataRows, {fileName});
    CsvToDataSet(lines, target);
    for (int i = 0; i < target.FieldDefs().Count(); ++i) {
        // The size comes from the field when the data set has that many fields, and from the field
        // definition otherwise.
        const int size = i < target.FieldCount() ? target.Fields(i)->Size() : target.FieldDefs()[i].Size;
        mapping_->AppendRecord({target.FieldDefs()[i].Name, size});
    }
    return mapping_->RecordCount() > 0;
}

bool TImportExport::ImportXML(const QString& fileName, TDataSet& target, const QString& tableName)
{
    QFile file(fileName);
    QSet<QString> names;
    // Only EVamo exceptions are caught here; any other exception raised while opening or scanning
    // the names reaches the caller.
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw EFileError(file.errorString());
        names = xmlElementNames(file, fileName);
    } catch (const EVamo&) {
        // Nothing of the document was loaded: the caller must not take the target for the file's rows.
        report(Message::XmlLoad, {fileName});
        return false;
    }
    bool result;
    // A given table name whose upper-case form is among the element names selects that element's
    // rows (tableName "kunden" matches "KUNDEN"). Otherwise a BRQSQL element selects the query
    // reader, and anything else falls back to BRQDATEN without a table name.
    if (!tableName.isEmpty() && names.contains(tableName.toUpper()))
        result = ImportDatenXml(file, target, tableName);
    else if (names.contains(QStringLiteral("BRQSQL")))
        result = ImportSqlXml(file, target);
    else
        result = ImportDatenXml(file, target, QString());
    // A reader's false, including a document that is not BRQSQL, adds an XmlFormat message naming
    // the file, after any XmlError the reader reported itself.
    if (!result)
        report(Message::XmlFormat, {fileName});
    return result;
}

bool TImportExport::ImportDatenXml(QIODevice& document, TDataSet& target, const QString& tableName)
{
    try {
        // A reader that returns no column list still counts as success and leaves the mapping
        // table as it was.
        if (const auto columns = readDatenXml(document, target, tableName))
            setMapping(*columns);
        return true;
    } catch (const std::exception& e) {
        report(Message::XmlError, {errorText(e)});
        return false;
    }
}

bool TImportExport::ImportSqlXml(QIODevice& document, TDataSet& target)
{
    try {
        const auto columns = readSqlXml(document, target);
        // An empty optional means the document is not BRQSQL: false without a message here, which
        // ImportXML turns into XmlFormat.
        if (!columns)
            return false;
        setMapping(*columns);
        return true;
    } catch (const std::exception& e) {
        report(Message::XmlError, {errorText(e)});
        return false;
    }
}

TsDatabase& TImportExport::database() const
{
    // Throws when no database was given or it is not connected, so both exports that open their
    // own transaction fail before any file is touched.
    if (!db_ || !db_->Connected())
        throw EDatabaseError(QStringLiteral("Keine Datenbankverbindung für den Export."));
    return *db_;
}

qint64 TImportExport::ExportTable(const QString& tableName, const QString& fileName, bool withMetadata)
{
    // The name is checked against this pattern before it is spliced into the select text: a letter
    // followed by at most 30 letters, digits, underscores or dollar signs, tested after trimming
    // and upper-casing (" kunden " becomes "KUNDEN"). Only a matching name is looked up in
    // RDB$RELATIONS, where it is bound as a parameter.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    const QString name = tableName.trimmed().toUpper();
    TsDatabase& db = database();
    const bool known = pattern.match(name).hasMatch() &&
                       !db.SelectRow(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :NAME"),
                                     {{QStringLiteral("NAME"), name}})
                            .isEmpty();
    if (!known)
        throw EDatabaseError(QStringLiteral("Die Tabelle \"%1\" gibt es nicht.").arg(tableName));
    TsTransaction tr(db, {TsIsolation::Snapshot, true, true, true});
    const qint64 rows = exportStatement(tr, QStringLiteral("select * from ") + name, {}, fileName, tableName,
                                        withMetadata, Message::EmptyTable);
    // Commit runs only after the export has returned; an exception from exportStatement skips it.
    tr.Commit();
    return rows;
}

qint64 TImportExport::ExportSQL(const QString& sql, const QString& fileName, const QString& tableName,
                                bool withMetadata)
{
    TsTransaction tr(database(), {TsIsolation::Snapshot, true, true, true});
    const qint64 rows = exportStatement(tr, sql, {}, fileName, tableName, withMetadata, Message::EmptyQuery);
    tr.Commit();
    return rows;
}

qint64 TImportExport::ExportSQL(TsTransaction& transaction, const QString& sql, const QVariantMap& params,
                                const QString& fileName, const QString& tableName, bool withMetadata)
{
    return exportStatement(transaction, sql, params, fileName, tableName, withMetadata, Message::EmptyQuery);
}

qint64 TImportExport::exportStatement(TsTransaction& transaction, const QString& sql, const QVariantMap& params,
                                      const QString& fileName, const QString& tableName, bool withMetadata,
                                      Message empty)
{
    TsStatement st(transaction.database(), sql);
    // The statement is refused before any parameter is bound or anything runs, unless it is a
    // select.
    if (!st.IsSelect())
        throw EDatabaseError(QStringLiteral("Nur eine Abfrage (select) kann exportiert werden."));
    for (auto it = params.begin(); it != params.end(); ++it)
        st.SetParam(it.key(), it.value());
    st.Execute(transaction);
    // The first fetch decides emptiness before a file is opened, so an empty result is reported
    // and leaves no file behind.
    if (!st.Next()) {
        report(empty);
        return 0;
    }
    const ExportFormat format = exportFormatOf(fileName);
    // An extension with no writer ends the export silently with 0 rows. The statement is closed
    // because its first row has already been fetched.
    if (format == ExportFormat::None) {
        st.Close();
        return 0;
    }
    std::vector<ExportField> fields;
    for (int c = 0; c < st.ColumnCount(); ++c) {
        // Each column's database type is mapped to a field type and size for the writer.
        const auto [type, size] = table::fieldTypeOf(st.ColumnTypeOf(c));
        fields.push_back({st.ColumnName(c), type, size});
    }
    ExportFile file(fileName);
    auto writer = makeExportWriter(format, file.device(), std::move(fields), withMetadata, tableName);
    qint64 rows = 0;
    // A do-while, because the emptiness check already fetched the first row; each later Next
    // fetches one more, so rows counts every row written.
    do {
        writer->writeRow(st.Row());
        ++rows;
    } while (st.Next());
    // finish comes before commit, so the target is replaced only by a complete file.
    writer->finish();
    file.commit();
    return rows;
}

qint64 TImportExport::ExportDataSet(TDataSet& dataSet, const QString& fileName, const QString& tableName,
                                    bool withMetadata)
{
    // An inactive data set counts as empty. This check comes before the extension check, so an
    // empty data set is reported even under an unknown extension.
    if (!dataSet.Active() || dataSet.IsEmpty()) {
        report(Message::EmptyDataSet);
        return 0;
    }
    const ExportFormat format = exportFormatOf(fileName);
    if (format == ExportFormat::None)
        return 0;
    ExportFile file(fileName);
    auto writer = makeExportWriter(format, file.device(), exportFieldsOf(dataSet), withMetadata, tableName);
    const qint64 rows = writeDataSetRows(dataSet, *writer);
    writer->finish();
    file.commit();
    return rows;
}

} // namespace vamo::exchange
