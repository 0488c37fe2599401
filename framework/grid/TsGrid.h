#pragma once
// TsGrid: the data grid of the forms. A QTableView over the data set of its DataSource (through TsGridModel,
// which reads only the rows on screen), with VCL-named columns, editors per column (edit mask, pick list,
// edit button), stored column layouts (.GDEF, see GridLayout.h) in three scopes with their language files,
// the focus colour, the events that veto editing and cell selection, a double Escape that reaches the form,
// F4 and Alt+Down for the column's editor, incremental search, the find dialog and the title pop-up menu.
// The grid honours the rights level of its form: nothing is edited at level 3, a new record only up to 1.
//
// Over a data set that is sequenced (a memory table) the grid holds every record of the view and scrolls as any
// table view. Over one that is not (the paged table) it shows the data set's window and scrolls by moving the
// cursor, as data-aware grids over paged data sets do: Up and Down step (the window slides at its ends), PageUp
// and PageDown move by the rows on screen, Ctrl+Home and Ctrl+End go to the first and last record, the wheel
// moves by the wheel's lines; the current record keeps its line on the screen where it can. The vertical scroll
// bar then has three positions (first record, between, last record): its arrows and page areas move the cursor,
// dragging it to an end goes to the first or last record. The rows the grid shows are the data link's buffer
// count, so that the paged table's window holds at least twice a screen.
#include "framework/grid/GridColumn.h"
#include "framework/grid/GridLayout.h"
#include "framework/grid/GridModel.h"

#include <QEvent>
#include <QStyle>
#include <QElapsedTimer>
#include <QTableView>
#include <functional>

class QMenu;
class QScrollBar;
class TDataSource;
class TDataSet;
class TField;

namespace vamo::grid {

class TsGridFooter;
class TsGridDelegate;

// The event number of WM_SCALEFORM (WM_USER + 999): the find dialog asks the main window to zoom and translate
// it. The event carries the dialog.
constexpr int WM_SCALEFORM_MSG = 0x400 + 999;
constexpr QEvent::Type WM_SCALEFORM = QEvent::Type(QEvent::User + WM_SCALEFORM_MSG);
class TScaleFormEvent : public QEvent {
public:
    explicit TScaleFormEvent(QWidget* form) : QEvent(WM_SCALEFORM), form(form) {}
    QWidget* form;
};

class TsGrid : public QTableView {
    Q_OBJECT
public:
    using DrawCellEvent = std::function<void(TsGrid& sender, const TColumnEh& column, QFont& font,
                                             QColor& background, QStyle::State state)>;
    using ColumnVetoEvent = std::function<void(TsGrid& sender, int col, const TColumnEh& column, bool& enabled)>;
    using SelectCellEvent = std::function<void(TsGrid& sender, int col, int row, bool& canSelect)>;
    using EditStyleEvent = std::function<void(TsGrid& sender, const TColumnEh& column, QString& buttonStyle)>;
    using ColumnEvent = std::function<void(TsGrid& sender, const TColumnEh& column)>;
    using NotifyEvent = std::function<void(TsGrid& sender)>;
    // A key pressed in the grid, before the grid acts on it; setting the key to 0 consumes it.
    using KeyDownEvent = std::function<void(TsGrid& sender, int& key, Qt::KeyboardModifiers modifiers)>;
    // A click on the title of a column whose Title.TitleButton is set (view column).
    using TitleBtnClickEvent = std::function<void(TsGrid& sender, int col, TColumnEh& column)>;

    explicit TsGrid(QWidget* parent = nullptr);
    ~TsGrid() override;

    TDataSource* DataSource() const { return model_->DataSource(); }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const { return model_->DataSet(); }
    TsGridModel* gridModel() const { return model_; }

    // The columns (design, layout or empty = every field). Call ColumnsChanged after changing them in place.
    // A column width the user drags is written into its column at once (not for auto-fitted columns), so that
    // the layout saved carries it.
    std::vector<TColumnEh>& Columns() { return columns_; }
    const std::vector<TColumnEh>& Columns() const { return columns_; }
    void SetColumns(std::vector<TColumnEh> columns);
    void ColumnsChanged();
    // The column shown at a view column (visible columns only).
    const TColumnEh* ShownColumn(int viewColumn) const;
    // The selected column (a view column; -1 when no column is shown). It is the current cell's column and
    // stays chosen while the data set has no record: the user then chooses it with Left, Right, Home and End
    // or a click below its title, and the current cell takes it again when records return.
    int SelectedIndex() const;
    void SetSelectedIndex(int viewColumn);
    const TColumnEh* SelectedColumn() const { return ShownColumn(SelectedIndex()); }
    TField* SelectedField() const;

    // --- Layouts
    QString LoadDefs;
    int DefScope = scGroup;
    // The group of the group scope when one was chosen in the open or save dialog; empty for the operator's own
    // group (setting GRUPPE). SaveDef(scGroup) writes the layout of this group.
    QString DefGroup;
    // Loads a layout: a name with a folder is that file, else the group, client and global scopes are tried.
    bool LoadDef(const QString& name);
    // Saves the current layout in scope 0 (group), 1 (client) or 2 (global).
    void SaveDef(int scope);
    void LoadLanguage(const QString& layoutPath);
    void SaveLanguage(const QString& path, bool ask, bool merge);
    // The commands the main window runs for the title menu: the open and save dialogs.
    void LoadDefOpenDialog();
    void LoadDefSaveDialog();
    // "Fremdsprache speichern": asks for a file and writes the grid language file there.
    void SaveForeignLanguageDialog();
    // The layout as it would be saved (untranslated texts, Zoom = setting Zoom).
    TColumnsWrapper CurrentLayout() const;
    // Applies a layout read from a file saved at layout.Zoom (rescaled to the setting Zoom).
    void ApplyLayout(TColumnsWrapper layout);
    QMenu* titleMenu() const { return popup_; }

    // --- Events
    NotifyEvent OnAfterLoadDef;
    NotifyEvent OnsFilterValue;
    DrawCellEvent OnsDrawCell;
    ColumnVetoEvent OnsEditShow;
    ColumnVetoEvent OnsEditModify;
    SelectCellEvent OnsSelectCell;
    EditStyleEvent OnEditstyleEvent;
    KeyDownEvent OnKeyDown;
    // A double click into the grid's rows. A grid with a drill-down (OnDblClick, or a receiver of doubleClicked)
    // opens no cell editor by a double click: on any cell, also one whose editor the first click opened, the
    // double click reaches the drill-down.
    NotifyEvent OnDblClick;
    // Enter moves to the next cell as Tab does, past read-only columns; from the last column to the next record
    // (which stores a changed one). An open cell editor is written first, and the grid's key handlers see the Enter.
    bool EnterAsTab = false;
    // What Enter does with EnterAsTab (without an open editor): the next cell that is not read-only, or the next
    // record's first one.
    void NextCell();
    TitleBtnClickEvent OnTitleBtnClick;
    // The text the focused cell shows while the grid has the focus (default: what the other cells show).
    virtual QString FocusedCellText(const QModelIndex& index, const QString& shown) const { return shown; }
    // Shows the ascending sort arrow on the title of one view column (-1: on none).
    void SetSortArrow(int viewColumn);
    ColumnEvent OnEditButtonClick; // the column's edit button (also F4)
    // The check of a committed cell: `text` as typed and `value` as the grid would write it. The handler may
    // change both and set `useText` (write the text instead of the value) or `handled` (write nothing), or throw
    // EAbort to refuse the entry, which leaves the field unchanged.
    using UpdateDataEvent = std::function<void(TsGrid& sender, const TColumnEh& column, QString& text, QString& value,
                                               bool& useText, bool& handled)>;
    UpdateDataEvent OnUpdateData;
    // The data set's filter changed (the grid's filter row): fires OnsFilterValue.
    void FilterChanged();

    // --- Searching
    // Incremental search in the current column: the typed prefix (empty when none is running).
    const QString& IncrementalText() const { return incText_; }
    void ShowFindDialog();
    // Searches `text` in the column (view column) from the current record; `how` 0 contains, 1 equal, 2 begins
    // with; `direction` 0 up, 1 down, 2 whole. True (and the data set moved) when found.
    bool FindText(const QString& text, int column, int how, int direction);

    // --- Footers: the text of a column's footer (sums and counts over the records of the view).
    bool HasFooters() const;
    QString FooterText(int viewColumn) const;

    // The edit style of a column after OnEditstyleEvent (cbsAuto resolved: pick list → cbsDropDown).
    QString EditStyle(const TColumnEh& column) const;
    // Over a memory table in tree mode: expands or collapses the current row (also by Left and Right, by "+"
    // and "-" where a key does not start editing the cell, and by a click on the fold mark of the first column).
    void FoldCurrentNode(bool expand);
    // Presses the selected column's edit button.
    void EditButtonClick();
    // Opens the current cell's editor and, on a pick list, its list (Alt+Down, F4). True when a list pops up.
    bool DropDown();
    // The in-place editor is open.
    bool EditorShown() const { return state() == QAbstractItemView::EditingState; }
    // Writes a changed open editor into the current record (see TsGridDelegate::commit); false when refused. A
    // form asks it before its close question, so that what was typed into a cell is part of the change it asks about
    // (every form does as it is closed, see TsForm::event).
    Q_INVOKABLE bool commitOpenEditor();
    // Closes the open editor without writing what it holds (the cell's edit is cancelled, as Esc in the editor does).
    void CancelOpenEditor();
    int escapeCount() const { return escCount_; }

    // --- Scrolling over a paged data set
    // The grid shows the data set's window and moves its cursor to scroll (a data set that is not sequenced).
    bool Windowed() const;
    // Whole rows that fit on the screen.
    int VisibleRowCount() const;
    // The three-position scroll bar shown instead of the view's own one while Windowed.
    QScrollBar* windowScrollBar() const { return windowBar_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void updateGeometries() override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    enum class WindowMove { Step, Scroll, First, Last };
    friend class TsGridDelegate;
    void buildPopup();
    void applyColumnView();
    void columnResized(int viewColumn, int oldSize, int newSize);
    bool emptyGridKey(QKeyEvent* e);
    bool treeKey(QKeyEvent* e);
    bool treeClick(QMouseEvent* e);
    bool emptyCellEditable(int viewColumn);
    void followCursor(int row, bool rowsChanged);
    static void reportError(const std::exception& e);
    // Scrolling over a paged data set (GridScrolling.cpp).
    void updateWindowMode();
    bool windowKey(QKeyEvent* e);
    void moveWindow(WindowMove how, int distance = 0);
    void placeWindow(int line, bool fetch);
    void schedulePlacement();
    void windowBarAction(int action);
    void syncWindowBar();
    void commitEditor();
    // The record under an open, unchanged editor changed: the editor shows it again, or closes when its row
    // is no longer the current record.
    void refreshEditor();
    void scheduleEditor();
    TsGridDelegate* gridDelegate() const;
    // Double clicks: whether the grid has a drill-down, the drill-down of a cell, the editors it watches.
    bool hasDrillDown() const;
    void drillDown(const QModelIndex& index);
    void watchEditor(const QModelIndex& index);
    bool editorDoubleClick(QObject* watched, QEvent* e);
    bool closeEditorForDrillDown();
    void runCommand(const QString& command);
    void updateRecht();
    QString pathForScope(int scope) const;

    TsGridModel* model_;
    TsGridFooter* footer_;
    QScrollBar* windowBar_;
    QMenu* popup_ = nullptr;
    std::vector<TColumnEh> columns_;
    std::vector<std::pair<QString, QString>> loadTexts_; // key, untranslated text at load time
    int escCount_ = 0;
    int selectedColumn_ = 0;
    bool applyingView_ = false;
    bool syncing_ = false;
    QString incText_;
    int incColumn_ = -1;
    // Windowed scrolling: the current record's line on the screen, the view's own scroll-bar policy to restore.
    bool windowMode_ = false;
    int line_ = 0;
    bool moving_ = false;
    bool placePending_ = false;
    bool editorPending_ = false;
    bool grown_ = false; // the screen grew: the next placement reads the records above the window too
    int shownRows_ = 0;
    int wheelDelta_ = 0;
    Qt::ScrollBarPolicy savedPolicy_ = Qt::ScrollBarAsNeeded;
    QElapsedTimer drilled_; // since the last drill-down
};

// The font colour of a highlighted cell for a highlight background: window text when its luminance
// (61 R + 174 G + 21 B) / 256 exceeds that of clGray, else the highlight text colour.
bool highlightUsesWindowText(const QColor& background);
// The setting StdHighColor (default clLime).
QColor stdHighColor();
// Builds a QFont from a stored column font.
QFont columnFont(const TColumnFont& f, const QFont& base);

} // namespace vamo::grid
