#pragma once
// The import run: runs the selected import definitions of one record kind in a mode (check run, import, deletion,
// deletion and import), writes the protocol with its header, the summary and the closing line, stamps the
// definitions that were imported and stores the run in the history. What the run needs from the database, the
// shell and the per-kind importers is behind ImportRunServices, so that the run is tested without a display.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

class TDataSet;

namespace vamo::exchange::import {

class ImportRun;

// The client's closed months as a definition of postings finds them when it starts.
struct ClosedMonths {
    QDate closedTo;           // the date up to which the client's months are closed; invalid: none
    int fiscalStartMonth = 1; // the first month of the client's fiscal year
};

class ImportRunServices {
public:
    virtual ~ImportRunServices() = default;
    // The import of one definition by record kind, and the deletion of what earlier imports brought in; true on
    // success. They write into the run's protocol and summary and read its flags.
    virtual bool ImportStammdaten(ImportRun& run, const QString& file);
    virtual bool ImportBuchungen(ImportRun& run, const QString& file, int fromMonat, int toMonat);
    virtual bool ImportIdentBuchungen(ImportRun& run, const QString& file, int fromMonat, int toMonat);
    virtual bool DeleteImport(ImportRun& run, int fromMonat, int toMonat);

    // A message box (style, caption, text, key, arguments).
    virtual void message(const QString& style, const QString& caption, const QString& text, const QString& key,
                         const QVariantList& args) = 0;
    // The open dialog for a kind's files; empty when cancelled.
    virtual QString chooseFile(const QString& kind) = 0;
    virtual bool fileExists(const QString& path) = 0;
    virtual QString periodLabel(int monat) = 0;
    virtual QString operatorName() = 0;
    virtual QDateTime now() { return QDateTime::currentDateTime(); }
    // Archives the lines as a history document.
    virtual void saveHistory(const QStringList& lines, const QString& reference, const QString& subject,
                             const QString& keyword) = 0;
    // A definition starts (the protocol page is shown), the progress text changes, messages are processed.
    virtual void definitionStarts() {}
    virtual void setProgressText(const QString& text) { (void)text; }
    // The records read of the current file against its records in all (the form's progress bar).
    virtual void setProgress(qint64 done, qint64 total)
    {
        (void)done;
        (void)total;
    }
    virtual void processEvents() {}
    // The reader messages of the import data module are cleared before each definition.
    virtual void clearReaderLog() {}
    // Each selected definition is one unit of work: its deletion and its import run in one transaction, begun
    // before the deletion and ended after the import (kept: committed; otherwise rolled back). An exception or a
    // dying process leaves the transaction uncommitted.
    virtual void beginDefinition() {}
    virtual void endDefinition(bool keep) { (void)keep; }
    // The closed-to date as the database holds it, read in the definition's transaction (after beginDefinition),
    // so that what the definition deletes and stores keeps to the date it was checked against.
    virtual ClosedMonths closedMonths() { return {}; }
};

class ImportRun {
public:
    enum Mode { CheckRun = 0, Import = 1, Delete = 2, DeleteAndImport = 3 };

    ImportRun(TDataSet& definitions, ImportRunServices& services);

    // The state the importers read and write.
    QString satzart = QStringLiteral("S");
    int mode = Import;
    bool checkFlag = false;
    bool onlyErrors = false;
    bool keepBlocked = false;
    bool cancelFlag = false;
    bool running = false;
    QStringList summary;
    QStringList protocol;
    // Name=Value lines of a job; empty for a run started by the operator.
    QString startValue;
    // Observers of a running import (a job shows the import's protocol and progress as they come): the records
    // read of the current file against its records in all (0 when not known), and each protocol line as written.
    std::function<void(qint64 done, qint64 total)> progressObserver;
    std::function<void(const QString& line)> lineObserver;

    // Runs every selected definition (with a start value only the current one) over the period range; true
    // when all succeeded. `clear` empties the protocol first.
    bool RunImport(int fromMonat, int toMonat, bool clear);
    // Runs the current definition by its record kind.
    bool RunDefinition(int fromMonat, int toMonat);
    // The job entry: reads the start value, locates the definition and runs it; false when it was not found
    // (then nothing ran).
    bool RunFromStartValue(const QString& text);
    // The mode of a start value's "ImportArt": "1" check run, "3" deletion, "4" deletion and import, else import.
    static Mode modeOfImportArt(const QString& art);
    QString GetImportFileName() const;
    // A flag of the current definition (KZAENDERN, KZMORVA, ...): the start value's when there is one, else the
    // row's column.
    QString DefinitionFlag(const QString& column) const;

    // An importer of postings found records in its source. In "delete and import" the earlier import's postings of
    // the range are deleted now, before the first record is stored: a source that is empty or cannot be read
    // deletes nothing.
    void sourceHoldsRecords();

    // Appends protocol lines (a text with line breaks gives several); each goes to the line observer.
    void write(const QString& text);
    // The importers report the records read of the current file against its records in all: to the services
    // and the progress observer.
    void progress(qint64 done, qint64 total);
    // Translated with its key and formatted.
    void writeKey(const QString& text, const QString& key, const QVariantList& args = {});
    // The mode's header text.
    static QString modeText(int mode);

    TDataSet& definitions() { return definitions_; }
    ImportRunServices& services() { return services_; }

private:
    // One protocol line, shown to the line observer.
    void appendLine(const QString& line);
    void saveRunHistory(int fromMonat, int toMonat, int historyStart, const QStringList& runNames);
    QString field(const QString& name) const;
    // Whether the record kind is one of postings, kept out of closed months.
    bool postsIntoMonths() const;
    // The period check against the closed-to date of the definition's transaction: the protocol's note when the
    // whole range is closed (refused) or when a range that begins in a closed month starts after it (moved).
    struct PeriodNote {
        bool refused = false;
        QString text;
        QString key;
        QString date;
    };
    std::optional<PeriodNote> keepOutOfClosedMonths(int& fromMonat, int toMonat);

    // The deletion a "delete and import" definition still owes until its importer found records.
    struct PendingDeletion {
        bool owed = false;
        bool failed = false;
        int fromMonat = 0;
        int toMonat = 0;
    } deletion_;

    TDataSet& definitions_;
    ImportRunServices& services_;
};

} // namespace vamo::exchange::import
