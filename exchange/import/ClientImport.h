#pragma once
// The importers of the record kinds on a client database, and the services of an import run that use them: each
// selected definition runs in one transaction of its own (its deletion and its import together), committed when
// the definition ran to its end, rolled back on cancel, on an exception and by a dying process. Masters the
// importers create join that transaction.
#include "exchange/import/ImportRun.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TsDatabase;
class TsTransaction;

namespace vamo::exchange::import {

class TDM_ImpExp;

// A column a master-data import added to a table.
struct AddedColumn {
    QString table;
    QString column;
};

// What an importer needs of the client besides the run.
struct ImportEnvironment {
    TDM_ImpExp& dm;
    TsTransaction& tr;
    int fiscalStartMonth = 1;
    QString operatorName;
    QDateTime now;
    // The columns added for the definition: a structure change is committed at once (the rows can use the column
    // only afterwards), so a definition that is not kept drops them again. Null: they stay.
    std::vector<AddedColumn>* addedColumns = nullptr;
};

// The fixed insert statements of the posting and ident-posting import.
extern const QString kPostingInsertSql;
extern const QString kIdentPostingInsertSql;
// The K_BUCH columns a direct-mode definition may name, upper case.
const QStringList& postingInsertColumns();

bool importMasterData(ImportRun& run, ImportEnvironment& env, const QString& file);
bool importPostings(ImportRun& run, ImportEnvironment& env, const QString& file, int fromMonat, int toMonat);
bool importIdentPostings(ImportRun& run, ImportEnvironment& env, const QString& file, int fromMonat, int toMonat);
bool deleteImport(ImportRun& run, ImportEnvironment& env, int fromMonat, int toMonat);
// The postings that the definition of the record kind imported and that are still stored, over all months: K_BUCH
// for "K", K_IDENTBUCH for "I"; 0 for the other kinds, whose rows carry no definition number.
qint64 importedPostingCount(TsDatabase& db, const QString& satzart, int importnr);

// The per-kind hooks of the run on a client database, one transaction per definition. The dialogs, file checks and
// history stay to the form (or a test).
class ClientImportServices : public ImportRunServices {
public:
    // The database is asked for when a definition starts (the client may be opened after the services exist).
    ClientImportServices(TDM_ImpExp& dm, std::function<TsDatabase&()> database);
    ~ClientImportServices() override;

    bool ImportStammdaten(ImportRun& run, const QString& file) override;
    bool ImportBuchungen(ImportRun& run, const QString& file, int fromMonat, int toMonat) override;
    bool ImportIdentBuchungen(ImportRun& run, const QString& file, int fromMonat, int toMonat) override;
    bool DeleteImport(ImportRun& run, int fromMonat, int toMonat) override;
    void beginDefinition() override;
    void endDefinition(bool keep) override;
    // Read in the definition's transaction; the setting "AbgerechBis" follows it.
    ClosedMonths closedMonths() override;

    // The first month of the client's fiscal year (1 to 12), for the closing period of postings.
    std::function<int()> fiscalStartMonth;

private:
    ImportEnvironment environment();
    // Drops the columns added for a definition that is not kept.
    void dropAddedColumns();
    TDM_ImpExp& dm_;
    std::function<TsDatabase&()> database_;
    std::unique_ptr<TsTransaction> tr_;
    std::vector<AddedColumn> addedColumns_;
};

} // namespace vamo::exchange::import
