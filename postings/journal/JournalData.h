#pragma once
// The postings table of the cost journal (TA_Buchen) and the lifecycle of a posting, without any window: the
// statement of the current tab, the defaults of a new row, the posting period, the row check, the record lock
// around a change, and storing a row in one transaction that draws the journal number from the generator and
// claims an automatic document number. The form TFKBuchen owns one and adds the keyboard and the display.
#include "framework/table/TsTable.h"
#include "postings/journal/JournalSql.h"
#include "shell/ktools/FiscalYear.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class TBasisDefs;

namespace vamo::table {
class CallerTransaction;
}
namespace vamo::datamodule {
class TDM_Vamo;
}

namespace vamo::postings::journal {

// A row of the data set takes typing: a new row or a changed one.
bool rowInEdit(const TDataSet& ds);

// What a journal of postings is made of: its table and key, the tabs and their origins, the statements, the
// date field, the row check, the generator of the journal numbers and the document numbers. The cost journal
// and the quantity journal by ident number differ only here.
struct JournalConfig {
    QString table;
    QString keyFields;
    QString recordKindField;  // a record-kind parameter of value 0 (empty: none)
    QString generator;        // the generator of the journal numbers
    QString numberSql;        // draws the next journal number (one row) when not the generator's next value
    QString dateField;        // the posting date
    int tabCount = kTabCount; // tab 0 is "Manuelle"
    std::function<QString(int tab)> originOfTab;
    std::function<QString(const std::optional<YearRange>&, const QString& filterWhere, const QString& orderBy)> select;
    std::function<QString()> tabFlagsSelect;
    // The lines of the row check of the current row (empty: it passes), its message key and caption.
    std::function<QStringList(TsTable&)> rowCheck;
    QString rowCheckKey;
    QString rowCheckCaption;
    // The keys of the store's question whether to switch to period 13 for a row of a closed month, and of its
    // refusal: each journal asks with its own texts, the same ones its date cell asks with.
    QString closedQuestionKey;
    QString closedRefusalKey;
    bool documentNumbers = false; // automatic document numbers ("ARTBLGNRERF" "A")
    bool lockByKey = false;       // the lock reference is the key value alone (else "0" + ueberjrnr + journalnr)

    static JournalConfig costJournal();
};

class JournalData {
public:
    // Configures the table as TA_Buchen: the config's table and keys, its record kind, window 60, refresh after
    // post and delete, locking only while a change begins. By default the cost journal (K_BUCH).
    JournalData(TsTable& table, datamodule::TDM_Vamo& dm, TBasisDefs& defs);
    JournalData(TsTable& table, datamodule::TDM_Vamo& dm, TBasisDefs& defs, JournalConfig config);
    const JournalConfig& config() const { return config_; }
    ~JournalData();
    JournalData(const JournalData&) = delete;
    JournalData& operator=(const JournalData&) = delete;

    TsTable& table() { return table_; }

    // --- Tab and statement
    void setTab(int tabIndex);
    int tab() const { return tab_; }
    QString origin() const { return config_.originOfTab(tab_); }
    bool manualTab() const { return tab_ == 0; }
    void setYearOnly(bool on) { yearOnly_ = on; }
    bool yearOnly() const { return yearOnly_; }
    std::optional<YearRange> yearRange();
    // The selection: a WHERE part with its bound patterns (empty: none).
    void setFilter(const table::WordFilter& filter) { filter_ = filter; }
    const table::WordFilter& filter() const { return filter_; }
    // Restricts the postings to one import (a summary row); 0 for none. Cleared by a tab change.
    void setImportNr(int importnr) { importnr_ = importnr; }
    int importNr() const { return importnr_; }
    // The order field: taken only when it names a field of the open table; "journalnr" by default. Cleared by a
    // tab change.
    void setOrderField(const QString& field);
    QString selectText();
    // Whether each tab has postings (over the whole table).
    std::array<bool, kTabCount> tabFlags();
    // Closes, sets the statement and parameters, opens and goes to the last row.
    void reopen();

    // --- Settings of the client
    ktools::FiscalYearSettings fiscalYear();
    int currentPeriod() const; // AKTPER, empty or 0 counting as the first open period
    // Writes the period to K_BASIS (where the table's form may change what it stores), then takes it into the
    // setting "AKTPER".
    void setCurrentPeriod(int period);
    QString documentMode() const; // "ARTBLGNRERF"
    // Writes the mode to K_BASIS; refused (EAbort) where the table's form may not change what it stores.
    void setDocumentMode(const QString& mode);

    // --- Rows
    // The posting period of the current row (run before every store and after every cell check).
    void setPostingMonth();
    // The row check of the tab "Manuelle"; with message the lines are shown.
    bool validateRow(bool withMessage);
    // The lines of the row check (empty when the row passes or the tab is not "Manuelle").
    QStringList rowCheckLinesOfCurrent();
    const QVariant& insertionSnapshot() const { return snapshot_; }
    const QString& lastDocumentNumber() const { return lastDocumentNumber_; }
    // A manual row whose period is closed: true after the operator switched to period 13 (or when the rule does not
    // apply); false refuses, after the refusal's message when period 13 is closed as well.
    bool closedMonthAllowed();
    // Every period of the current fiscal year is closed, period 13 included: nothing can be stored into it.
    bool yearClosed() { return fiscalYear().closed(); }
    // The head's text of the current period: "akt.Periode " and the period's text, or that the year is closed.
    static QString currentPeriodHead(const QString& periodText, bool yearClosed);

    // Called after a row was stored and committed (the form rebuilds its info tabs).
    std::function<void()> AfterStore;
    // Called at the end of the defaults of a new row (the form selects column 1).
    std::function<void()> AfterDefaults;
    // Called when the operator switched to period 13 at the closed-period question of a store: the form chooses
    // period 13 in its period combo, which stores it and shows it in the head. Without it only the setting and
    // K_BASIS take it.
    std::function<void()> SwitchToPeriod13;

private:
    void beforeInsert();
    void afterInsert();
    void beforeEdit();
    void beforePost();
    // The refusal of a row whose period is closed: the message, with the period and the closing date.
    void refuseClosedPeriod(int monat, const QDate& closed);
    // The same inside the store: its transaction is rolled back before the message, then the store is aborted.
    [[noreturn]] void refuseClosedStore(int monat, const QDate& closed);
    void postSql(QString& sql);
    void afterPost();
    void afterCancel();
    void beforeDelete();
    void afterDelete();
    void lockRow();
    void unlockRow();
    void endTransaction(bool commit);
    QString lockReference() const;

    JournalConfig config_;
    TsTable& table_;
    datamodule::TDM_Vamo& dm_;
    TBasisDefs& defs_;
    int tab_ = 0;
    bool yearOnly_ = true;
    int importnr_ = 0;
    QString orderField_;
    table::WordFilter filter_;
    QVariant snapshot_; // the row current when an insertion began
    QString lastDocumentNumber_;
    QString claimedNumber_;
    QString heldLock_;
    std::unique_ptr<table::CallerTransaction> postTr_;
};

} // namespace vamo::postings::journal
