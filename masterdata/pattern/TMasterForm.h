#pragma once
// TMasterForm: the base of the master-data forms and the journals. A list page and an edit page switched by an
// owner-drawn tab control; the list filter (words -> WHERE over the list grid's bound columns); sorting by a
// title click; the status bar with the audit columns; detail tabs loaded only on the edit page and only when the
// record changed (REFRESH and F5 force the next load); the navigation bar's insert, refresh and copy; the insert
// defaults; the delete check; reports and the report variables; tab drawing; the keys of combo lists; Ctrl+S;
// the question before closing. A derived form binds its components, fills MasterParts in FormCreate and loads
// its details in LoadDetails.
#include "framework/forms/TsForm.h"
#include "masterdata/pattern/DeleteCheck.h"
#include "masterdata/pattern/LoadedKey.h"
#include "masterdata/pattern/ReportVars.h"
#include "framework/table/WordFilter.h"

#include <QString>
#include <QStringList>
#include <vector>

#include <functional>

class QStatusBar;
class QTabWidget;
class TDataSource;
class TsEdit;
class TsTable;
namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid
namespace vamo::forms {
class TTabControlWidget;
}

namespace vamo::masterdata {

// What the copy dialog gets (table, key, caption word, columns left out, source key, mask of the key edit and the
// record kinds) and answers (the new key, empty when cancelled).
struct CopyRequest {
    QString table;
    QString keyColumn;
    QString captionWord;
    QString leftOut;
    QString sourceKey;
    QString mask;
    QString satzarten;
    QString dialogClass; // the copy dialog's form class, opened through the command handler
};

struct MasterParts {
    TsTable* table = nullptr;
    TDataSource* source = nullptr;
    grid::TsNavBar* navBar = nullptr;
    grid::TsGrid* listGrid = nullptr;
    TsEdit* filterEdit = nullptr;
    TsEdit* keyEdit = nullptr;
    forms::TTabControlWidget* tabs = nullptr;
    QTabWidget* outerPages = nullptr; // list page (index 0) and edit page (index 1)
    QTabWidget* innerPages = nullptr; // the pages of the edit page
    QStatusBar* statusBar = nullptr;

    QString tableName;      // as the list statement names it ("kst")
    // The report variables' qualifiers, when not tableName: of a record's key ("ident" in "ident.identnr") and
    // of the list's order clause ("IDENT" in "IDENT.identnr").
    QString recordQualifier;
    QString listQualifier;
    bool bareFilterNames = false; // the filter names its columns without the table
    QString keyField;       // "KSTNR"
    QString filterTable;    // report variable "FilterTabelle" ("KST")
    QString groupSuffix;    // after each filter word's group (" and KSTNR > 0 ")
    QString sortCaption;    // "Sortierung" of a record ("Kostenstelle")
    QString helpKeyword;    // the help topic F1 opens on the form
    QString unitKey;        // family of the translation keys ("kostenstellen_")
    QString deleteUnitKey;  // family of the delete check's keys, when not unitKey
    bool textKey = false;   // the key is a text ("FilterSQL" carries it as a quoted literal)
    QStringList statusKeys; // numbers of the three status texts' keys, when not 603, 606, 609
    QStringList descriptionFields; // "Filter" of a record: key and these fields
    std::vector<DeleteLink> deleteLinks;
    QString deleteKeyParam; // parameter of the count queries ("kstnr")
    QList<ReportName> reports;
    QString reportPrefix;   // "KKostenstellen "
    CopyRequest copy;       // table empty: no copy
};

class TMasterForm : public forms::TsForm {
    Q_OBJECT
public:
    explicit TMasterForm(QWidget* owner = nullptr);
    ~TMasterForm() override;

    // --- The steps of the pattern (public for the handlers of the design and for tests)
    void FormActivate();
    void FormDeactivate();
    // The list filter; runs only when the text differs from the text applied last.
    void ApplyFilter();
    void SortByColumn(int viewColumn);
    // Tab 0: the list page; tab n: the edit page with page n - 1.
    void ShowTab(int tab);
    int CurrentTab() const;
    bool EditPageShown() const;
    void RecordDisplay();
    // REFRESH and F5: the details load again at the next record display.
    void ForceReload();
    void Report(const QString& menuCaption);
    void SetRecordReportVars();
    void ClearReportVars();
    QString DeleteCheckText();
    bool TabHasContent(int tab) const { return tabHasContent(tab); }
    // The caption colour of a tab.
    QColor TabCaptionColor(int tab) const;
    bool FormCloseQuery();
    // The key the details were loaded for: as text (empty when none), and a numeric key's value.
    const QString& LoadedKeyText() const { return loaded_.text(); }
    bool HasLoadedKey() const { return loaded_.isLoaded(); }
    double LoadedKeyValue() const { return loaded_.text().toDouble(); }
    // The key of the current row as text (a numeric key as its plain number).
    QString RecordKeyText() const { return recordKeyText(); }
    const QString& AppliedFilter() const { return appliedFilter_; }
    // The list's statement: the table's SQL text, or the default select of a table without one.
    QString ListSelect() const;

protected:
    // Called by the derived FormCreate once the components are bound.
    void setupPattern(const MasterParts& parts);
    const MasterParts& parts() const { return p_; }
    // The details of the record (the derived form's tabs).
    virtual void LoadDetails() {}
    virtual bool tabHasContent(int tab) const { return false; }
    // Report variables of the form besides the five.
    virtual void setExtraReportVars(QStringList&) {}
    virtual QStringList extraReportVarNames() const { return {}; }
    // The first show: opens the table, shows the list or (empty table) the edit page.
    void FormInit() override;
    // The record display of the derived form, after the status bar and before the details load.
    virtual void afterRecordDisplay() {}
    // The defaults of a new row (Defaultfields of the table): by default the creator and the server time.
    virtual void insertDefaults();

    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    // The navigation bar's click before its own action.
    virtual void navBarClick(const QString& word, bool& ok);
    void CopyRecord();
    // The navigation bar's insert: the row with the next number of the number range, kept as "created".
    void InsertNumbered();
    // Removes the row the last insert created when it was never saved since (AENDDATUM still empty) and the
    // record shown is another one or `evenIfShown`; true when a row was removed.
    bool DropCreated(bool evenIfShown);

private:
    void beforeDelete();
    void updateStatusBar();
    void updateListReportVars();
    QString recordKeyText() const;

    MasterParts p_;
    LoadedKey loaded_;
    table::WordFilter lastFilter_;
    QString appliedFilter_;
    bool showingTab_ = false;
    QString createdKey_; // the key of the row the last insert created, until it was saved or removed
};

// Opens the copy dialog of the request through the command handler (modal) for the row with sourceKey; the new
// key, empty when the dialog was cancelled.
QString runCopyDialog(QWidget* owner, QObject* sender, const CopyRequest& c, const QString& sourceKey);

// Runs a load under the hourglass cursor (restored also when it fails).
void withWaitCursor(const std::function<void()>& action);

} // namespace vamo::masterdata
