#pragma once
// TDataEdit: the sheet editor of the property-sheet grid. The sheet grid (left) holds the rows being designed; the
// property grid below edits the fields of its current row through the example sheet; the memo pages edit the
// row's Liste and Anzeige, and the page Tabelle shows all its fields.
#include <QDialog>
#include <QStringList>
#include <memory>

class QPushButton;
class QTabWidget;
class TDataSource;
class TsMemo;

namespace vamo::grid {

class TsDatagrid;
class TsGrid;

class TDataEdit : public QDialog {
    Q_OBJECT
public:
    explicit TDataEdit(QWidget* parent = nullptr);
    ~TDataEdit() override;

    TsDatagrid* SheetGrid = nullptr;    // the sheet being designed (PN_Orginal)
    TsDatagrid* PropertyGrid = nullptr; // the current sheet row's fields (PN_Eintragung)
    TsMemo* DBMemo1 = nullptr;          // Anzeige
    TsMemo* DBMemo2 = nullptr;          // Liste
    TsGrid* sGrid1 = nullptr;           // every field of the sheet rows
    QTabWidget* PageControl1 = nullptr;
    QPushButton* BT_Fond = nullptr;
    QPushButton* BT_Eintrag = nullptr;
    QPushButton* BT_Untereintrag = nullptr;
    QPushButton* BT_Save = nullptr;
    QPushButton* BT_Open = nullptr;
    QPushButton* BT_Expand = nullptr;
    QPushButton* BT_OK = nullptr;
    QPushButton* BT_Abbruch = nullptr;

    // The bound record's field names become the pick list of the Feldname row.
    void SetFieldNames(const QStringList& names);

    void NewEntry();  // a row after the current one at its level, with the defaults
    void NewChild();  // a child of the current row, with the defaults
    void SaveToFile();
    void OpenFile();
    void ExpandAll();

private:
    std::unique_ptr<TDataSource> dsMem_;
};

// The example sheet with which the property grid edits one sheet row; `fieldNames` is the Feldname row's list.
QStringList dataEditExampleSheet(const QStringList& fieldNames = {});

} // namespace vamo::grid
