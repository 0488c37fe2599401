#pragma once
// TDM_ImpExp: the data module of the import. It holds the table of import definitions of one record kind
// (TA_ImpFiles on K_IMPORT), the mapping table (TA_Zuord), the work dataset that receives the rows of a source
// (TA_W1), the target table of a definition being edited (TA_1), the open dialog of sources, the log of reader
// messages and the one TImportExport of the program. ReadSource reads a source of any kind.
//
// The program creates one after TDM_Vamo and registers it as DM_ImpExp() for as long as it lives.
#include "framework/data/MemTable.h"
#include "framework/db/TsDatabase.h"
#include "framework/formats/FixedRecordFile.h"
#include "framework/formats/ImportExport.h"
#include "framework/forms/FileDialogs.h"
#include "framework/table/TsTable.h"
#include "shell/ktools/FiscalYear.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace vamo::exchange::import {

class TDM_ImpExp {
public:
    explicit TDM_ImpExp(TsDatabase* database);
    ~TDM_ImpExp();
    TDM_ImpExp(const TDM_ImpExp&) = delete;
    TDM_ImpExp& operator=(const TDM_ImpExp&) = delete;

    TsDatabase* database() const { return db_; }

    TsTable TA_ImpFiles; // K_IMPORT, one record kind (parameter Satzart)
    TMemTable TA_Zuord;  // Quelle, autolen, Ziel, TYP
    TMemTable TA_W1;     // the rows of the source last read
    TsTable TA_1;        // the target table of the definition being edited

    // Selects the record kind of TA_ImpFiles and (re)opens it.
    void OpenDefinitions(const QString& satzart);

    // The open dialog of sources; Execute shows it (or asks the file-dialog seam) and gives the chosen file.
    vamo::forms::FileDialogRequest OpenDaten;
    QString ExecuteOpenDaten(QWidget* parent);
    void SetOpenFilter(const QString& kind);
    // The open dialog for a kind's files, starting at the current file (else the program's folder); the chosen
    // file, empty when cancelled.
    QString ChooseSourceFile(QWidget* parent, const QString& kind, const QString& current);

    // Reader messages: with log mode on they are added to the log, else shown.
    bool LogMode = false;
    QStringList Log;
    void report(const QString& text, const QString& logKey, const QString& dialogKey, const QString& caption,
                const QString& style, const QVariantList& args);

    QStringList postingNames() const;
    QStringList identNames() const;
    vamo::exchange::TImportExport& ImportExport() { return impExp_; }

    // Reads one source into the target and fills TA_Zuord. The target and TA_Zuord are emptied first; false when
    // the kind is unknown or the reader failed, and then both stay empty (nothing of an earlier source remains).
    bool ReadSource(const QString& kind, const QString& fileName, const QString& sourceTable, TDataSet& target,
                    int fromMonat, int toMonat);

    // The mapping of the current definition row into the table; its rows as the stored text.
    void LoadZuordnung(TMemTable& mapping);
    QString SaveZuordnung(TDataSet& mapping);

    // Exports a table: a file name ending ".xml" or ".csv" (any case) through TImportExport, the name
    // "KSTAM020.DAT" as the fixed-record interface file; any other name writes nothing. True when a file was
    // written; a failure raises and leaves an earlier file as it was.
    bool ExportTable(const QString& tableName, const QString& fileName, bool withMetadata);
    // Exports the rows of one select (table name "A"); true when a file was written.
    bool ExportQuery(const QString& sql, const QString& fileName, bool withMetadata);
    // Writes KSTAM020.DAT (the file named) and KSTKOART.VKN beside it from the client database.
    void ExportKstam(const QString& fileName);

    // The second connection, to the database of a sibling product (dialect 1, WIN1252, the client connection's
    // login), and its transaction: the fixed-asset and merchandise readers leave it open for the posting import's
    // end step.
    TsDatabase FIB_Import;
    std::unique_ptr<TsTransaction> TR_FIBImport;
    bool SiblingTransactionActive() const { return TR_FIBImport && TR_FIBImport->Active(); }
    // Commits or rolls back an open transaction of the second connection and closes the connection.
    void EndSiblingRead(bool commit);

    // The current fiscal year for the sibling readers' periods (by default from the settings VonGJahr and
    // BisGJahr).
    std::function<vamo::ktools::FiscalYearSettings()> fiscalYear;

private:
    TsDatabase* db_;
    vamo::exchange::TImportExport impExp_;
};

// The program's import data module; raises EVamo when none is registered.
TDM_ImpExp& DM_ImpExp();

class DM_ImpExpRegistration {
public:
    explicit DM_ImpExpRegistration(TDM_ImpExp& dataModule);
    ~DM_ImpExpRegistration();
    DM_ImpExpRegistration(const DM_ImpExpRegistration&) = delete;
    DM_ImpExpRegistration& operator=(const DM_ImpExpRegistration&) = delete;

private:
    TDM_ImpExp* previous_;
};

} // namespace vamo::exchange::import
