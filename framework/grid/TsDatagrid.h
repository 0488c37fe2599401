#pragma once
// TsDatagrid: one record of a data set as a property sheet. The rows are a memory table of its own (the sheet,
// shown as a tree by ID and Parent), described by the Fielddefs text; each row names a field of the bound record
// (Feldname), shows its value (Wert) with a pick list, a yes/no list, an edit mask or a lookup button by its kind
// (Button 0 to 5), and writes a changed value back into that field.
#include "framework/grid/TsGrid.h"

#include <QStringList>
#include <functional>
#include <memory>

class TMemTable;
class TDataSource;

namespace vamo::forms {
class ComponentRegistry;
}

namespace vamo::grid {

// The private message of the lookup button (WM_USER + 114), posted by the grid to itself.
constexpr QEvent::Type WM_DATAGRIDBUTTON = QEvent::Type(QEvent::User + 0x400 + 114);

class TsDatagrid : public TsGrid {
    Q_OBJECT
public:
    using ValueEvent = std::function<void(QWidget* editor, TMemTable& sheet, QString& text)>;
    using ButtonstyleEvent = std::function<void(const TColumnEh& column, QString& kind, QString& list)>;
    using NotifyEvent = std::function<void(QObject* sender)>;
    // Whether the value cell of the current row may be edited (OnsEditModify) or shown with an editor
    // (OnsEditShow): the handler may clear `allowed`.
    using CellAllowedEvent = std::function<void(TsDatagrid& grid, int column, bool& allowed, const TColumnEh& col)>;
    using SelectCellEvent = std::function<void(TsDatagrid& grid, int column, int row)>;

    explicit TsDatagrid(QWidget* parent = nullptr);
    ~TsDatagrid() override;

    TMemTable* Sheet() const { return sheet_.get(); }

    // The bound record (not the grid's own data source, which is the sheet's).
    TDataSource* BoundSource() const;
    void SetBoundSource(TDataSource* source);

    // The sheet as Fielddefs text; setting it rebuilds the sheet and re-reads the record.
    const QStringList& Fielddefs() const { return fielddefs_; }
    void SetFielddefs(const QStringList& lines);
    // A file below the program's Grids folder whose text becomes the Fielddefs. Whether it was read: a name of no
    // readable file leaves the Fielddefs as they are.
    QString Griddefs() const { return griddefs_; }
    bool SetGriddefs(const QString& name);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);
    QString Auswahl;
    bool Designer = true;
    // True while a form stream is read: the Fielddefs are applied at Loaded.
    void SetLoading(bool loading) { loading_ = loading; }
    void Loaded();

    // The Wert of the first row whose Feldname is `name` (any case); empty when there is none.
    QString GetFieldValue(const QString& name) const;
    // Writes each row's Vorgabe into the bound field named by its Feldname, then re-reads the sheet.
    void ApplyDefaults();
    // The sheet as Fielddefs text (all rows, in table order).
    QString SheetToText();
    // Adds a row after the current one at its level, or as its child.
    void AddSibling();
    void AddChild();
    // Reads the bound record's values into the sheet.
    void ReadFromDataSet();
    // The sheet editor (a release on the top-left cell while Designer is set): on OK its sheet becomes the
    // Fielddefs and its font the grid's.
    void OpenSheetEditor();
    // Stores a text into a field by its type; false (and the field unchanged) when it refuses it.
    static bool SetFieldFromText(TField* field, const QString& text);

    // The fields of the current sheet row's Anzeige list as "[" value "]" each (empty values left out).
    QString AnzeigeSuffix() const;
    QString FocusedCellText(const QModelIndex& index, const QString& shown) const override;

    ValueEvent OnsButtonClick;
    ValueEvent OnsFieldUpdate;
    ValueEvent OnsPicklist; // stored, not fired
    ButtonstyleEvent OnsEditButtonstyle;
    CellAllowedEvent OnsEditModify;
    CellAllowedEvent OnsEditShow;
    SelectCellEvent OnsSelectCell;
    // Every change the user makes to the text of an open value editor.
    NotifyEvent OnDataChange;

    // Applies the current row's kind, edit mask and read-only state to the value column again (after a change
    // of the bound record that a handler of OnsEditModify or OnsEditButtonstyle reads).
    void RefreshRowKind() { applyRowKind(); }

protected:
    bool event(QEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // Rows scroll into view; sideways the sheet stays at its caption column (selecting a value cell that does not
    // fit whole would push the captions out of sight, and the sheet would show bare value cells).
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    class Link;
    void initSheet();
    void textToSheet();
    void applyRowKind();
    void sheetBeforePost();
    void writeFieldValue(const QString& fieldName, const QString& text);
    void updateComposites(const QString& fieldName);
    void lookupButton();
    // Runs `body` on every row (the tree and the filter off, no write-back), then returns to the current row.
    void forEachRow(const std::function<void()>& body);

    std::unique_ptr<TMemTable> sheet_;
    std::unique_ptr<TDataSource> sheetSource_;
    std::unique_ptr<Link> link_;
    QStringList fielddefs_;
    QString griddefs_;
    bool filtered_ = false;
    bool loading_ = false;
    bool reading_ = false;
    bool destroying_ = false;
    int maxId_ = 0;
};

// The texts of the value-cell kinds, as the sheet editor lists them.
QStringList datagridKindTexts();
// The Wert a row shows for a field text: the first line of its list (kind 1: "JA", "NEIN" translated; else the
// Liste lines) that begins with the text, else the text itself.
QString datagridShownValue(int kind, const QStringList& liste, const QString& fieldText);
// The text a value typed into a row of a kind whose values are its lines only (kind 1 "JA"/"NEIN", kind 2) writes:
// the line it names, in any case ("n" and "nein" name "NEIN"), the same line when it equals one, else the first line
// that begins with it; any other kind, an empty text and a text that names no line stay as typed.
QString datagridChoiceValue(int kind, const QStringList& liste, const QString& typed);

// Whether a typed character goes into a value cell of a kind: kind 2 takes it only when some list line has that
// character at the caret's position, kind 5 drops "+" and "-", every other kind takes it.
bool datagridKeyAllowed(int kind, const QStringList& list, int caret, QChar c);

void registerDatagridClass(forms::ComponentRegistry& registry);

} // namespace vamo::grid
