/*
 * Implements the import data module. The constructor sets up the definitions table on k_import
 * (keyed by satzart and importnr), the mapping table, the source open dialog and a default
 * fiscal-year provider. ReadSource first looks at the file's extension: CSV and XML go through the
 * shared TImportExport. Otherwise it picks a reader by import kind: ODBC, posting or ident
 * interface files, or a sibling product's database. It empties the target and TA_Zuord before
 * reading and again on every failure. A file-local pointer, set and restored by
 * DM_ImpExpRegistration, makes the module reachable through DM_ImpExp(). The export methods choose
 * TImportExport or the KSTAM writer by file name.
 */
#include "exchange/import/TDM_ImpExp.h"

#include "exchange/export/KstamExport.h"
#include "exchange/import/ImportKinds.h"
#include "exchange/import/InterfaceFiles.h"
#include "exchange/import/Mapping.h"
#include "exchange/odbc/AdoSource.h"
#include "exchange/sibling/SiblingReader.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

namespace vamo::exchange::import {

namespace {
// The module DM_ImpExp() hands out; null until a DM_ImpExpRegistration sets it, and set back to
// the earlier value when that registration ends.
TDM_ImpExp* registered = nullptr;

QString upperExtension(const QString& fileName)
{
    return QFileInfo(fileName).suffix().toUpper();
}
} // namespace

// db_ may be null; ReadSource for sibling kinds and ExportKstam check it before use.
TDM_ImpExp::TDM_ImpExp(TsDatabase* database) : db_(database), impExp_(database)
{
    TA_ImpFiles.SetDatabase(database);
    TA_ImpFiles.Tablename = QStringLiteral("k_import");
    TA_ImpFiles.KeyFields = QStringLiteral("satzart;importnr");
    TA_ImpFiles.Locking = false;
    // The parameter is created here, with record kind "S", so that OpenDefinitions can find it
    // later by name and change it.
    TA_ImpFiles.Satzarten().CreateParam(QStringLiteral("Satzart")).Value = QStringLiteral("S");
    TA_1.SetDatabase(database);
    TA_1.Locking = false;
    // The columns are defined before the memory table is created from them.
    defineMappingTable(TA_Zuord);
    TA_Zuord.CreateTable();
    OpenDaten.title = QStringLiteral("Daten öffnen");
    OpenDaten.defaultExt = QStringLiteral("sql");
    OpenDaten.filter = kDefaultOpenFilter;
    // The settings VonGJahr and BisGJahr are read at each call, not when the module is built. A
    // caller may replace fiscalYear with its own provider.
    fiscalYear = [] {
        return vamo::ktools::FiscalYearSettings::fromDates(BasisDefs().GetDate(QStringLiteral("VonGJahr")),
                                                           BasisDefs().GetDate(QStringLiteral("BisGJahr")), QDate(),
                                                           QDate::currentDate());
    };
}

TDM_ImpExp::~TDM_ImpExp()
{
    // The transaction object is destroyed before its connection is closed. Neither Commit nor
    // Rollback is called here, unlike in EndSiblingRead.
    TR_FIBImport.reset();
    FIB_Import.Close();
}

// Can be called with no transaction open: it then only closes the connection. Afterwards
// SiblingTransactionActive() is false.
void TDM_ImpExp::EndSiblingRead(bool commit)
{
    if (SiblingTransactionActive()) {
        if (commit)
            TR_FIBImport->Commit();
        else
            TR_FIBImport->Rollback();
    }
    TR_FIBImport.reset();
    FIB_Import.Close();
}

void TDM_ImpExp::OpenDefinitions(const QString& satzart)
{
    // The table is closed first so that the new parameter value is used when it opens again.
    TA_ImpFiles.Close();
    TA_ImpFiles.Satzarten().ParamByName(QStringLiteral("Satzart")).Value = satzart;
    TA_ImpFiles.Open();
}

QString TDM_ImpExp::ExecuteOpenDaten(QWidget* parent)
{
    const QString chosen = vamo::forms::ExecuteFileRequest(OpenDaten, parent);
    // A cancelled dialog leaves the previous file name in place for the next time the dialog
    // opens.
    if (!chosen.isEmpty())
        OpenDaten.fileName = chosen;
    return chosen;
}

void TDM_ImpExp::SetOpenFilter(const QString& kind)
{
    OpenDaten.defaultExt = kind;
    OpenDaten.filter = openFilterFor(kind, OpenDaten.filter);
}

QString TDM_ImpExp::ChooseSourceFile(QWidget* parent, const QString& kind, const QString& current)
{
    SetOpenFilter(kind);
    OpenDaten.fileName = current;
    // With no current file the dialog starts in the program's folder; otherwise it starts from the
    // current file's name.
    if (current.isEmpty())
        OpenDaten.initialDir = QCoreApplication::applicationDirPath();
    return ExecuteOpenDaten(parent);
}

void TDM_ImpExp::report(const QString& text, const QString& logKey, const QString& dialogKey,
                        const QString& caption, const QString& style, const QVariantList& args)
{
    // In log mode the text is translated under logKey and added to Log; otherwise it is shown in a
    // dialog under dialogKey.
    if (LogMode)
        Log << sTranslateFmt(text, logKey, args);
    else
        sMessageDlg(style, caption, text, dialogKey, args);
}

QStringList TDM_ImpExp::postingNames() const { return postingTargetNames(); }
QStringList TDM_ImpExp::identNames() const { return identTargetNames(); }

namespace {

// A target without fields and rows: what a failed read leaves, so that nothing of an earlier source is imported.
void emptyTarget(TDataSet& target)
{
    if (target.Active())
        target.Close();
    target.ClearFieldList();
    target.FieldDefs().Clear();
}

} // namespace

bool TDM_ImpExp::ReadSource(const QString& kind, const QString& fileName, const QString& sourceTable,
                            TDataSet& target, int fromMonat, int toMonat)
{
    // Emptied before any reader runs, so rows and mapping of an earlier source never survive, even
    // when the kind turns out to be unknown.
    emptyTarget(target);
    setMappingRows(TA_Zuord, {});
    const QString extension = upperExtension(fileName);
    // impExp_ follows this module's log mode only while it reads. The earlier mode is restored on
    // every path: after a CSV or XML read, before the other kinds, and in the catch-all below.
    const bool wasLogMode = impExp_.LogMode;
    impExp_.LogMode = LogMode;
    // The CSV and XML readers fill impExp_'s own mapping table; this copies its rows into
    // TA_Zuord.
    const auto copyMapping = [this] {
        std::vector<MappingRow> rows = mappingRows(impExp_.MappingTable());
        setMappingRows(TA_Zuord, rows);
    };
    const QString readError = QStringLiteral("Fehler: Beim Einlesen von '%s'. \n%s");
    // Empties again because a reader may have filled part of the target. A null message means the
    // reader has already reported, so nothing more is shown. It always returns false so that each
    // path can return it directly.
    const auto failed = [&](const QString& logKey, const QString& dialogKey, const QString& message) {
        emptyTarget(target);
        setMappingRows(TA_Zuord, {});
        if (!message.isNull())
            report(readError, logKey, dialogKey, QStringLiteral("XML-Fehler"), QStringLiteral("!O"),
                   {fileName, message});
        return false;
    };
    try {
        if (extension == QLatin1String("CSV") || extension == QLatin1String("XML")) {
            const int logBefore = int(impExp_.Log().size());
            bool read = false;
            QString error;
            try {
                read = extension == QLatin1String("CSV") ? impExp_.ImportCSV(fileName, target)
                                                         : impExp_.ImportXML(fileName, target, QString());
            } catch (const EVamo& e) {
                error = e.text();
            }
            for (int i = logBefore; i < impExp_.Log().size(); ++i)
                Log << impExp_.Log()[i];
            impExp_.LogMode = wasLogMode;
            if (!error.isNull())
                return failed(QStringLiteral("kimpexp369"), QStringLiteral("kimpexp372"), error);
            if (!read)
                return failed({}, {}, QString());
            copyMapping();
            return true;
        }
        impExp_.LogMode = wasLogMode;
        if (kind == kKindOdbc) {
            try {
                odbc::AdoToDataSet(target, fileName, sourceTable);
            } catch (const EVamo& e) {
                return failed(QStringLiteral("kimpexp369"), QStringLiteral("kimpexp372"), e.text());
            }
            // One mapping row for each source column, with its name and size; target and type stay
            // empty for the operator to fill.
            std::vector<MappingRow> rows;
            for (int i = 0; i < target.FieldDefs().Count(); ++i)
                rows.push_back({target.FieldDefs()[i].Name, target.FieldDefs()[i].Size, {}, {}});
            setMappingRows(TA_Zuord, rows);
            return true;
        }
        if (kind == kKindPostingStd) {
            try {
                // This reader fills TA_Zuord itself.
                readPostingInterfaceFile(fileName, target, TA_Zuord);
            } catch (const EVamo& e) {
                return failed(QStringLiteral("kimpexp369"), QStringLiteral("kimpexp372"), e.text());
            }
            return true;
        }
        if (kind == kKindIdentStd110 || kind == kKindIdentStd512) {
            try {
                // kKindIdentStd110 reads with 110, the other ident kind with 512.
                readIdentInterfaceFile(fileName, kind == kKindIdentStd110 ? 110 : 512, target, TA_Zuord);
            } catch (const EVamo& e) {
                return failed(QStringLiteral("kimpexp756"), QStringLiteral("kimpexp759"), e.text());
            }
            return true;
        }
    } catch (...) {
        impExp_.LogMode = wasLogMode;
        emptyTarget(target);
        throw;
    }
    // This part lies outside the try above. Here only EVamo from the reader becomes a failed read.
    if (kind == kKindMorva || kind == kKindTeska || kind == kKindQuila) {
        const sibling::SiblingProduct product = kind == kKindMorva   ? sibling::SiblingProduct::Morva
                                                : kind == kKindTeska ? sibling::SiblingProduct::Teska
                                                                     : sibling::SiblingProduct::Quila;
        const sibling::ProductTexts& texts = sibling::productTexts(product);
        if (!db_)
            return failed(texts.logKey, texts.dialogKey, QStringLiteral("Keine Datenbank verbunden."));
        // The settings come from the current definition row. They are empty when the field is
        // missing, or the table is closed or empty.
        const TField* settingsField = TA_ImpFiles.FindField(QStringLiteral("einstellungen"));
        const QString settings = settingsField && TA_ImpFiles.Active() && !TA_ImpFiles.IsEmpty()
                                     ? settingsField->AsString()
                                     : QString();
        // The sibling reader gets the client database, the second connection and its transaction,
        // the settings, the fiscal year, the operator's name, the current time and this module's
        // Log. When no provider is set, the fiscal year is default-constructed.
        sibling::SiblingReadContext context{*db_,
                                            FIB_Import,
                                            TR_FIBImport,
                                            settings,
                                            fiscalYear ? fiscalYear() : vamo::ktools::FiscalYearSettings{},
                                            BasisDefs().GetValue(QStringLiteral("Bedname")),
                                            QDateTime::currentDateTime(),
                                            Log};
        try {
            sibling::ReadSibling(product, fileName, target, TA_Zuord, fromMonat, toMonat, context);
        } catch (const EVamo& e) {
            return failed(texts.logKey, texts.dialogKey, e.text());
        }
        return true;
    }
    // Reached for an extension other than CSV or XML combined with a kind that none of the
    // branches above handles.
    report(QStringLiteral("Die Datei \"%s\" kann nicht eingelesen werden."), QStringLiteral("kimpexp168"),
           QStringLiteral("kimpexp171"), QStringLiteral("Dateieinlesen"), QStringLiteral("!o"), {fileName});
    return false;
}

void TDM_ImpExp::LoadZuordnung(TMemTable& mapping)
{
    // With no current definition, or only blanks in its Definition text, the mapping table keeps
    // the rows it had.
    if (!TA_ImpFiles.Active() || TA_ImpFiles.IsEmpty())
        return;
    const QString text = TA_ImpFiles.FieldByName(QStringLiteral("Definition")).AsString();
    if (text.trimmed().isEmpty())
        return;
    mapping.DisableControls();
    // Controls are switched on again before any exception passes on, so a parse failure does not
    // leave them off.
    try {
        setMappingRows(mapping, parseMappingText(text));
    } catch (...) {
        mapping.EnableControls();
        throw;
    }
    mapping.EnableControls();
}

QString TDM_ImpExp::SaveZuordnung(TDataSet& mapping)
{
    // A closed mapping table gives an empty text.
    if (!mapping.Active())
        return {};
    return mappingText(mappingRows(mapping));
}

TDM_ImpExp& DM_ImpExp()
{
    // Raises instead of returning null, so callers never use a missing module.
    if (!registered)
        throw EVamo(QStringLiteral("Das Datenmodul des Imports ist nicht angelegt."));
    return *registered;
}

// The earlier module is saved, so registrations can nest: each one restores the previous module
// when it is destroyed.
DM_ImpExpRegistration::DM_ImpExpRegistration(TDM_ImpExp& dataModule) : previous_(registered)
{
    registered = &dataModule;
}

DM_ImpExpRegistration::~DM_ImpExpRegistration() { registered = previous_; }

bool TDM_ImpExp::ExportTable(const QString& tableName, const QString& fileName, bool withMetadata)
{
    // The extension is compared in upper case, so ".xml" and ".Csv" both match.
    const QString extension = QFileInfo(fileName).suffix().toUpper();
    if (extension == QLatin1String("XML") || extension == QLatin1String("CSV"))
        return impExp_.ExportTable(tableName, fileName, withMetadata) > 0;
    // Only the file's own name is compared, ignoring the folder and case.
    if (QFileInfo(fileName).fileName().compare(QLatin1String("KSTAM020.DAT"), Qt::CaseInsensitive) == 0) {
        ExportKstam(fileName);
        return true;
    }
    return false;
}

void TDM_ImpExp::ExportKstam(const QString& fileName)
{
    if (!db_)
        throw EVamo(QStringLiteral("Keine Datenbank verbunden."));
    kstam::ExportKstam(*db_, fileName);
}

bool TDM_ImpExp::ExportQuery(const QString& sql, const QString& fileName, bool withMetadata)
{
    // The select's rows are exported under the table name "A"; true when the export reports a
    // positive result.
    return impExp_.ExportSQL(sql, fileName, QStringLiteral("A"), withMetadata) > 0;
}

} // namespace vamo::exchange::import
