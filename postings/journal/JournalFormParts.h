#pragma once
// What the journal forms (cost postings, quantity postings by ident number) do alike with their widgets: the
// period choice, the column of a field and the lookup, the import summary's drill-in, the selection, the info
// table, the navigator's words, the keys every journal grid has (Up, Esc, Ins, F5), F7's copy from the row
// before, the closing question and a change of tab. Each form keeps what differs (its cell checks, Enter, F2/F4,
// the info it builds) and hands the rest to one of these.
#include "postings/journal/JournalData.h"
#include "postings/journal/JournalInfo.h"

#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QTabBar;
class QTabWidget;
class QWidget;
class TMemTable;
class TsCheck;
class TsEdit;
class TsTable;

namespace vamo::forms {
class TsForm;
}
namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::postings::journal {

// A journal grid's background: its own (editable) colour, or the read-only colour (the button colour) of the tabs
// that show postings without changing them. Set through the palette: a style sheet would give the grid its
// parent's font in place of its own.
void showGridReadOnly(QWidget& grid, bool readOnly);

struct JournalWidgets {
    grid::TsNavBar* navBar = nullptr;
    TsCheck* yearOnly = nullptr;
    TsEdit* filter = nullptr;
    QTabBar* tabs = nullptr;
    QTabWidget* pages = nullptr;
    QWidget* postingsPage = nullptr;
    QWidget* summaryPage = nullptr;
    grid::TsGrid* postings = nullptr;
    grid::TsGrid* summary = nullptr;
    TsEdit* period = nullptr;
    TsTable* table = nullptr;
    TMemTable* summaryTable = nullptr;
    TMemTable* info = nullptr;
};

class JournalFormParts {
public:
    JournalFormParts(forms::TsForm& form, JournalWidgets widgets);

    void setData(JournalData* data) { data_ = data; }
    JournalData* data() const { return data_; }
    const JournalWidgets& widgets() const { return w_; }
    // The form's own parts of a tab change and a reload: the grid's mode, and the import summary.
    std::function<void()> applyTabMode;
    std::function<void()> fillSummary;
    // The names cached until F5.
    std::function<void()> forgetNames;
    std::function<void()> computeTabFlags;

    // Runs work; an abort is silent, an error is shown in a message with the form's caption.
    void guarded(const std::function<void()>& work);

    // --- Period and tabs
    void selectPeriod(int period);
    // The period of the chosen item, or 0.
    int chosenPeriod() const;
    // Closes, takes the tab and the year choice, clears the selection, reopens and fills the summary.
    void reloadTab();
    // The summary row's import: its postings on the postings page.
    void openImport();
    // The selection left: a changed text reads the postings again.
    void filterExit();

    // --- Grid
    int columnOf(const QString& fieldName) const;
    QString selectedField() const;
    void runLookup(const QString& fieldName);
    // The column where a posting starts: its date.
    void selectStartColumn();
    // The same, with the grid scrolled back to its first column (after a store).
    void showStartColumn();
    // Enter without an open editor (also F7 become Enter): the grid's next cell. From the last column the grid
    // goes on to the next row, which stores a changed one; after a store the cursor stands where the next posting
    // starts, with no list open.
    void nextCell();
    // Enter that no rule of the form took: the grid's Enter as Tab (nextCell) when no editor is open and no
    // Shift, Ctrl or Alt is held; false leaves the key to the grid.
    bool enterAsTab(Qt::KeyboardModifiers modifiers);
    // Tab and Shift+Tab in the grid without an open editor (on a read-only cell such as the document number): in a
    // row being typed they move to the next (previous) cell of the row and keep it, as Tab in a cell editor does;
    // otherwise the focus goes to the next (previous) control of the form. Whether the key was taken.
    bool tabKey(int key, Qt::KeyboardModifiers modifiers);
    // F7's copy: the current column's field gets the value of the insertion snapshot (empty without one); the
    // table goes into edit first. The move on is the form's.
    void copySnapshotCell();
    // The keys alike in every journal grid (Up, Esc, Ins, F5): whether handled; nullopt for the others.
    std::optional<bool> commonKey(int key);

    // --- Info, navigator, closing
    // Fills the info table with the lines, keeping the row of the label shown before when it is there.
    void fillInfo(const InfoLines& lines, bool keepPlace);
    // The navigator's INSERT, SAVE and REFRESH on the tab "Manuelle" (other tabs switch to it first).
    void navBarClick(QObject* sender, bool& ok);
    // The closing question: the current row (of a table that is not empty, or only one being edited) is checked
    // and the operator asked; the layouts are saved and the tables closed. False keeps the form open.
    bool closeQuery(bool loaded, bool wholeTable);

private:
    forms::TsForm& form_;
    JournalWidgets w_;
    JournalData* data_ = nullptr;
    QString filterText_;
};

} // namespace vamo::postings::journal
