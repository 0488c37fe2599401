/*
 * A modal editor for a datagrid's sheet definition. SheetGrid holds the sheet rows as a tree.
 * Through dsMem_, which wraps SheetGrid's own sheet table, the property grid, the two memos and
 * the plain grid on the tab pages all read and write the current sheet row. The property grid is
 * itself a datagrid, shaped by dataEditExampleSheet so that each of its rows edits one column of
 * that sheet row. The buttons add rows, save and open the sheet text as Windows-1252 files and
 * expand the tree. OK posts a pending change before accepting, and the caller then reads the
 * result from SheetGrid.
 */
#include "framework/grid/TDataEdit.h"

#include "framework/controls/TsMemo.h"
#include "framework/core/Codec.h"
#include "framework/data/DataSource.h"
#include "framework/data/MemTable.h"
#include "framework/forms/FileDialogs.h"
#include "framework/grid/TsDatagrid.h"

#include <QFile>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vamo::grid {

namespace {

// These characters end each cell and each row of the lines that cells() builds.
const QChar kCell(0xA6);
const QChar kRow(0xFF);

// One row of the example sheet: its caption, its default (Vorgabe), its Button kind and the lines
// of its pick list.
struct ExampleRow {
    const char* caption;
    const char* vorgabe;
    int kind;
    QStringList liste;
};

// Every value gets kCell after it, and the row ends with kRow. Example: {"a", "b"} gives a, kCell,
// b, kCell, kRow; an empty list gives kRow alone.
QString cells(const QStringList& values)
{
    QString row;
    for (const QString& v : values)
        row += v + kCell;
    return row + kRow;
}

} // namespace

// The first line declares the 14 columns as name=type. Every following line fills exactly those 14
// cells, in the same order.
QStringList dataEditExampleSheet(const QStringList& fieldNames)
{
    // These offered masks are the Format row's pick list.
    const QStringList masks{QStringLiteral("!09/09/0000;1;_"), QStringLiteral("!90:00;1;_"),
                            QStringLiteral("!09/09/0000\\ 90:00;1;_"), QStringLiteral("#,#.00")};
    // Feldname and Format use kind 3 (a list with free text). Button uses kind 2 (list only) over
    // the six kind texts, and the three J/N rows use kind 1 (yes/no).
    const std::vector<ExampleRow> rows{
        {"Bezeichnung", "", 0, {}}, {"Feldname", "", 3, fieldNames}, {"Format", "", 3, masks},
        {"Vorgabe", "", 0, {}},     {"Button", "0", 2, datagridKindTexts()}, {"Visible", "J", 1, {}},
        {"Readonly", "N", 1, {}},   {"Mussfeld", "N", 1, {}},         {"Anzeige", "", 0, {}},
        {"Selektion", "", 0, {}}};
    QStringList lines{cells({QStringLiteral("ID=I"), QStringLiteral("Parent=S"), QStringLiteral("Bezeichnung=C51"),
                             QStringLiteral("Wert=M"), QStringLiteral("Feldname=C51"), QStringLiteral("Format=C51"),
                             QStringLiteral("Vorgabe=C51"), QStringLiteral("Button=S"), QStringLiteral("Visible=C3"),
                             QStringLiteral("readonly=C3"), QStringLiteral("Mussfeld=C3"), QStringLiteral("Anzeige=C51"),
                             QStringLiteral("Selektion=C31"), QStringLiteral("Liste=M")})};
    // IDs count from 1 and each Parent is 0, so every example row is top level. Bezeichnung and
    // Feldname both hold the caption, so each row shows, and edits, the sheet-row field of that
    // name.
    int id = 0;
    for (const ExampleRow& r : rows) {
        const QString caption = QLatin1String(r.caption);
        lines << cells({QString::number(++id), QStringLiteral("0"), caption, QString(), caption, QString(),
                        QLatin1String(r.vorgabe), QString::number(r.kind), QStringLiteral("J"), QString(), QString(),
                        QString(), QString(), r.liste.join(u'\n')});
    }
    return lines;
}

// dsMem_ exists before any control below binds to it.
TDataEdit::TDataEdit(QWidget* parent) : QDialog(parent), dsMem_(std::make_unique<TDataSource>())
{
    setObjectName(QStringLiteral("DataEdit"));
    setWindowTitle(QStringLiteral("DataEdit"));
    resize(763, 627);

    auto* top = new QHBoxLayout;
    // setAutoDefault(false) on each button, so that Enter typed in a grid does not press a button
    // of the dialog.
    const auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        top->addWidget(b);
        return b;
    };
    BT_Fond = button("BT_Fond", QStringLiteral("Font"));
    BT_Eintrag = button("BT_Eintrag", QStringLiteral("Neuer Eintrag"));
    BT_Untereintrag = button("BT_Untereintrag", QStringLiteral("Untereintrag"));
    BT_Save = button("BT_Save", QStringLiteral("Speichern"));
    BT_Open = button("BT_Open", QStringLiteral("Öffnen"));
    BT_Expand = button("BT_Expand", QStringLiteral("Expand"));
    top->addStretch();
    BT_OK = button("BT_OK", QStringLiteral("OK"));
    BT_Abbruch = button("BT_Abbruch", QStringLiteral("Abbruch"));

    SheetGrid = new TsDatagrid(this);
    SheetGrid->setObjectName(QStringLiteral("PN_Orginal"));
    // Designer off: the corner button of this grid does not open another sheet editor.
    SheetGrid->Designer = false;
    SheetGrid->SetFiltered(false);
    // Every control bound to dsMem_ now follows SheetGrid's current row.
    dsMem_->SetDataSet(SheetGrid->Sheet());

    PageControl1 = new QTabWidget(this);
    PropertyGrid = new TsDatagrid(PageControl1);
    PropertyGrid->setObjectName(QStringLiteral("PN_Eintragung"));
    PropertyGrid->Designer = false;
    // The property grid's record is the current sheet row, and its rows are described by the
    // example sheet.
    PropertyGrid->SetBoundSource(dsMem_.get());
    // Starts with an empty Feldname list; SetFieldNames replaces the whole sheet once the caller
    // knows the field names.
    PropertyGrid->SetFielddefs(dataEditExampleSheet());
    DBMemo2 = new TsMemo(PageControl1);
    DBMemo2->setObjectName(QStringLiteral("DBMemo2"));
    DBMemo2->SetDataSource(dsMem_.get());
    DBMemo2->SetDataField(QStringLiteral("Liste"));
    DBMemo1 = new TsMemo(PageControl1);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->SetDataSource(dsMem_.get());
    DBMemo1->SetDataField(QStringLiteral("Anzeige"));
    sGrid1 = new TsGrid(PageControl1);
    sGrid1->setObjectName(QStringLiteral("sGrid1"));
    sGrid1->SetDataSource(dsMem_.get());
    PageControl1->addTab(PropertyGrid, QStringLiteral("Eintragung"));
    PageControl1->addTab(DBMemo2, QStringLiteral("Liste"));
    PageControl1->addTab(DBMemo1, QStringLiteral("Anzeige"));
    PageControl1->addTab(sGrid1, QStringLiteral("Tabelle"));

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(SheetGrid);
    split->addWidget(PageControl1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);

    connect(BT_Fond, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, SheetGrid->font(), this);
        if (ok)
            SheetGrid->setFont(f);
    });
    connect(BT_Eintrag, &QPushButton::clicked, this, &TDataEdit::NewEntry);
    connect(BT_Untereintrag, &QPushButton::clicked, this, &TDataEdit::NewChild);
    connect(BT_Save, &QPushButton::clicked, this, &TDataEdit::SaveToFile);
    connect(BT_Open, &QPushButton::clicked, this, &TDataEdit::OpenFile);
    connect(BT_Expand, &QPushButton::clicked, this, &TDataEdit::ExpandAll);
    // A value still being typed in the sheet is posted first, so it is part of the result the
    // caller reads after accept().
    connect(BT_OK, &QPushButton::clicked, this, [this] {
        TMemTable& s = *SheetGrid->Sheet();
        if (s.State() == dsEdit || s.State() == dsInsert)
            s.Post();
        accept();
    });
    connect(BT_Abbruch, &QPushButton::clicked, this, &QDialog::reject);
}

TDataEdit::~TDataEdit()
{
    // The grids bound to the sheet go before the sheet's grid and its data source.
    delete PageControl1;
    PageControl1 = nullptr;
}

// Rebuilds the property grid's whole sheet, including the other rows.
void TDataEdit::SetFieldNames(const QStringList& names) { PropertyGrid->SetFielddefs(dataEditExampleSheet(names)); }

// AddSibling posts the new row, and sheetBeforePost gives it its ID. ApplyDefaults then writes
// each example row's Vorgabe into it, for example Button "0", Visible "J", Readonly "N", Mussfeld
// "N".
void TDataEdit::NewEntry()
{
    SheetGrid->AddSibling();
    PropertyGrid->ApplyDefaults();
}

void TDataEdit::NewChild()
{
    // A child needs a current row as its parent, so on an empty sheet nothing happens.
    if (SheetGrid->Sheet()->IsEmpty())
        return;
    SheetGrid->AddChild();
    PropertyGrid->ApplyDefaults();
}

void TDataEdit::SaveToFile()
{
    forms::FileDialogRequest r;
    r.save = true;
    r.filter = QStringLiteral("Text|*.txt");
    r.defaultExt = QStringLiteral("txt");
    // The text is taken before the dialog opens. If the user cancels, nothing is written.
    const QString text = SheetGrid->SheetToText(); // posts a pending change first
    const QString file = forms::ExecuteFileRequest(r, this);
    if (file.isEmpty())
        return;
    // QSaveFile writes to the target only on commit(). A failed open writes nothing and gives no
    // message.
    QSaveFile f(file);
    if (f.open(QIODevice::WriteOnly)) {
        // Encoded as Windows-1252, the same encoding OpenFile and SetGriddefs decode.
        f.write(codec::toWin1252(text));
        f.commit();
    }
}

void TDataEdit::OpenFile()
{
    forms::FileDialogRequest r;
    r.filter = QStringLiteral("Text|*.txt");
    r.defaultExt = QStringLiteral("*.txt");
    const QString file = forms::ExecuteFileRequest(r, this);
    if (file.isEmpty())
        return;
    // The file is split into lines at CR LF. The text replaces the sheet only when the file opens;
    // otherwise the sheet stays as it was.
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        SheetGrid->SetFielddefs(codec::fromWin1252(f.readAll()).split(QStringLiteral("\r\n")));
}

void TDataEdit::ExpandAll()
{
    // The top-level rows are always shown: expanding each with all its descendants opens the whole tree.
    TMemTable& s = *SheetGrid->Sheet();
    // With tree mode off, the scan reaches rows hidden under collapsed parents. The top-level IDs
    // are gathered first, and each one is located and expanded only after tree mode is back on.
    s.DisableControls();
    s.SetTreeMode(false);
    QVariantList tops;
    for (s.First(); !s.Eof(); s.Next())
        if (s.FieldByName(QStringLiteral("Parent")).AsInteger() == 0)
            tops << s.FieldByName(QStringLiteral("ID")).Value();
    s.SetTreeMode(true);
    for (const QVariant& id : tops)
        if (s.Locate(QStringLiteral("ID"), id))
            s.SetTreeNodeExpanded(true, true);
    // The cursor returns to the first row before the controls are enabled again, so bound controls
    // refresh once.
    s.First();
    s.EnableControls();
}

} // namespace vamo::grid
