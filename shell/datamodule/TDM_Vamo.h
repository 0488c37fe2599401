#pragma once
// TDM_Vamo: the cost-accounting data module of the main program. It holds no form; it opens a client after each
// logon (settings, value lists, adaptations of older databases, the program's "VI" row), caches the client's
// current fiscal year, carries the abort flag of long copy runs and offers the services every cost-accounting form
// shares: master status checks, the fiscal-year table, copying a query into a table, distribution tables,
// attachments, grid layouts, the sibling programs and the value kinds.
#include "framework/table/TsTable.h"
#include "shell/datamodule/MasterStatus.h"
#include "shell/datamodule/VamoColors.h"
#include "shell/ktools/FiscalYear.h"
#include "shell/main/LogonService.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class QObject;
class QPrinter;
class QWidget;
class TBasisDefs;
class TDataSet;
class TsDatabase;
namespace vamo::grid {
class TsGrid;
}
class TMemTable;
class TFieldDefs;
class TParams;

namespace vamo::datamodule {

// What CopyQueryIntoTable did.
struct CopyCounts {
    int changed = 0;
    int added = 0;
    bool operator==(const CopyCounts&) const = default;
};

class TDM_Vamo : public shell::ClientOpener {
public:
    using LogCallback = std::function<void(const QString& line)>;

    // Works on the settings object and its connection (defs.Database), or on the connection given.
    explicit TDM_Vamo(TBasisDefs& defs, TsDatabase* database = nullptr);
    ~TDM_Vamo() override;
    TDM_Vamo(const TDM_Vamo&) = delete;
    TDM_Vamo& operator=(const TDM_Vamo&) = delete;

    // The connection; raises EDatabaseError when there is none.
    TsDatabase& database() const;
    TBasisDefs& defs() const { return defs_; }

    // The shared query of the module and of the period and lookup helpers, on the module's connection (the one
    // given, else the settings object's as it is at creation): refresh after post and after delete, no record
    // locking, no fetch window (rows read stay loaded). Each user closes it, sets its statement (and for writing
    // its table name, default fields and key fields), opens or executes it and closes it again; nothing is kept
    // between uses, and one operation uses it at a time.
    TsTable TA_SQL;

    // On creation: an empty fiscal-year cache and the colours the forms share. Touches no database.
    void DataModuleCreate();
    const TVamoColors& Colors() const { return colors_; }

    // The seven 16 x 16 pictures of the allocation form's tree.
    const QList<QImage>& ImageList1() const;

    // The printer set-up dialog of PrintMemo: lets the operator choose and set up the printer; false when
    // cancelled. By default the print dialog of the platform; tests put their own in its place.
    using PrinterSetupDialog = std::function<bool(QPrinter& printer, QWidget* parent)>;
    PrinterSetupDialog PrinterSetupDialog1;

    // --- Client opening and settings
    // The client-open sequence after each logon; true.
    bool OpenClient();
    // Whether a form class can be opened; the company settings form is shown on a client's first use, and the
    // first use is marked done only once it was. By default: the class is registered.
    std::function<bool(const QString& formClass)> FormAvailable;
    void openClient() override { OpenClient(); }
    // Reloads the client settings (BRQDEF "FA1"/"KO1", K_BASIS) and the fiscal-year cache.
    void LoadClientSettings();
    // A K_BASIS column from the setting of the same name, else read and remembered (an empty value is not).
    QString BasisSetting(const QString& column);

    // --- The current fiscal year (loaded on first use)
    int FiscalYearStartMonat();
    int FiscalYearEndMonat();
    int FiscalYearStartMonth() { return FiscalYearStartMonat() % 100; }
    int FiscalYearEndMonth() { return FiscalYearEndMonat() % 100; }
    int FiscalYearStartYear() { return FiscalYearStartMonat() / 100; }
    int FiscalYearEndYear() { return FiscalYearEndMonat() / 100; }
    int FirstOpenPeriod();
    // All of it as the period helpers take it.
    ktools::FiscalYearSettings FiscalYear();

    // --- Runs
    // The abort flag of long runs: set by a confirmed cancel, cleared when a run starts (StartRun), read by
    // CopyQueryIntoTable before every row.
    void StartRun() { abort_ = false; }
    void RequestAbort() { abort_ = true; }
    bool AbortRequested() const { return abort_; }

    // True, after telling the operator who they are, when other programs of this program name are logged on.
    bool OtherUsersLoggedIn();
    // The operators of the other programs of this program name logged on (table::loggedOnPrograms, this connection's
    // own left out; the operator's own other programs count): "number name" lines.
    QStringList OtherSessionOperators();

    // Stores the rows of one distribution of K_VERTEIL from the edited memory table, given the rows as loaded;
    // all in one transaction. False after a shown error (nothing changed then).
    bool SaveDistributionTable(int verteilnr, TDataSet& oldRows, TDataSet& editedRows);
    // The same in the caller's transaction: numbers the edited rows and writes the changed ones; errors reach
    // the caller, who commits or rolls back (the rows with whatever else the transaction holds).
    void WriteDistributionTable(TsTransaction& tr, int verteilnr, TDataSet& oldRows, TDataSet& editedRows);
    // A named value of the company settings (BRQDEF "FA1", memo M1); empty when absent.
    QString CompanyListValue(const QString& name);
    // Refreshes K_JAHRE from the view BRQ_VA_JAHRESTABELLE and inserts the row of the year when it is missing.
    void EnsureYearRow(int year);
    // Writes every row of the select into the table: a row with equal key values is updated, any other appended.
    // Key fields ";"-separated; empty: the table's primary key. The copy runs in one transaction and is all or
    // nothing: once the abort flag is set it stops before the next row and takes back the rows copied so far
    // (counts zero). The row lines reach the log after the commit.
    CopyCounts CopyQueryIntoTable(const QString& select, const QString& tableName, const QString& keyFields,
                                  const LogCallback& log = {});
    // Adds a record-kind parameter with a text value.
    static void AddRecordTypeParam(TParams& satzarten, const QString& name, const QString& value);

    // --- Master status checks; with autoCreate a missing record is created.
    MasterStatus CheckCostCentre(const QString& kstnr, const QString& postingDate, bool autoCreate);
    MasterStatus CheckCostObject(const QString& ktrnr, const QString& postingDate, bool autoCreate);
    MasterStatus CheckCostType(const QString& koartnr, bool autoCreate);
    bool IsAccrualCostType(const QString& koartnr);
    MasterStatus CheckIdent(const QString& identnr, bool autoCreate);
    MasterStatus CheckActivityType(const QString& leistnr, bool autoCreate);
    // Tests only: runs between reading a missing record and creating it.
    std::function<void()> beforeCreateHook;

    // --- Attachments (see Attachments.cpp)
    static void DefineAttachmentFields(TFieldDefs& fieldDefs);
    void LoadAttachments(TMemTable& list, TDataSet& record, const QString& tableName);
    void StoreAttachments(TMemTable& list, TDataSet& record);
    void AddAttachment(TMemTable& list, QObject* owner, TDataSet& record, const QString& tableName,
                       const QString& keyField);
    void ShowAttachment(TMemTable& list, QObject* owner, TDataSet* record);
    void DeleteAttachment(TMemTable& list, TDataSet& record);
    void ArchiveText(QObject* owner, TMemTable& list, const QString& reference, const QString& subject,
                     const QString& keywords, const QStringList& lines);

    // --- Grid layouts per operator (USERTABLE.EINSTELLUNG)
    void LoadGridLayout(grid::TsGrid& grid, QStringList& list, bool fromDatabase);
    void ApplyGridLayoutText(grid::TsGrid& grid, QStringList& list, const QString& text);
    QString GetGridLayoutText(grid::TsGrid& grid);
    void SaveGridLayout(grid::TsGrid& grid);

    // --- Sibling programs on this client database
    bool OtherProgramsUseClient(const QString& programCode);
    QString OtherProgramsText(const QString& programCode);

private:
    QString operatorSettings(bool& found);
    QStringList otherProgramCodes(const QString& programCode);
    void writeM3(const QStringList& lines);
    void adaptSenderRows();
    void adaptPostings();
    void activateIndexesLeftOff();
    void updateProgramRow();
    MasterStatus checkDated(const QString& table, const QString& keyColumn, const QVariant& key,
                            const QString& postingDate, bool autoCreate);
    MasterStatus checkPresent(const QString& table, const QString& keyColumn, const QVariant& key, bool autoCreate);
    bool createMaster(const QString& table, const QString& keyColumn, const QVariant& key);
    QString callArchive(QObject* owner);

    TBasisDefs& defs_;
    TsDatabase* db_;
    int startMonat_ = 0;
    int endMonat_ = 0;
    int firstOpen_ = 0;
    std::atomic<bool> abort_ = false;
    TVamoColors colors_;
    mutable QList<QImage> images_;
};

// The program's data module DM_Vamo, which forms created by class name reach. The program block registers its
// one instance for as long as it lives (DM_VamoRegistration); this registration is the only state beside the
// settings object. Raises EVamo when no data module is registered.
TDM_Vamo& DM_Vamo();

// Registers a data module as DM_Vamo for the registration's lifetime; the one registered before is registered
// again afterwards.
class DM_VamoRegistration {
public:
    explicit DM_VamoRegistration(TDM_Vamo& dataModule);
    ~DM_VamoRegistration();
    DM_VamoRegistration(const DM_VamoRegistration&) = delete;
    DM_VamoRegistration& operator=(const DM_VamoRegistration&) = delete;

private:
    TDM_Vamo* previous_;
};

} // namespace vamo::datamodule
