/*
 * Runs the system settings form. The FA1 record's M1 text is parsed into tree_, which is built
 * from the tree file and the document ranges and shown as tree items that carry row ids. Settings
 * are edited row by row in the panel or as raw text on the second tab. An edit changes only tree_
 * and puts FA1 into edit state; values reach the text when the text tab opens or before a post.
 * The loading_ flag, set with scoped rollbacks while code fills controls, stops the change
 * handlers from taking those fills as edits. A post shares one transaction between FA1 and the FA2
 * statement on QU_Temp, and TA_FA1AfterPost commits it.
 */
#include "admin/systemdata/TSystemdaten.h"

#include "admin/systemdata/SysTreeFile.h"
#include "admin/systemdata/SystemSettingsStore.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/CallerTransaction.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTreeWidget>

// Outside any namespace, as the resource initialiser requires.
static void initSystemdataDesigns() { Q_INIT_RESOURCE(systemdata_designs); }

namespace vamo::systemdata {
namespace {

// Item data role holding the SettingRow id, the key by which currentRow and UpdateStateImages find
// an item's row.
constexpr int kIdRole = Qt::UserRole;
constexpr int kStateRole = Qt::UserRole + 1;

// The state images: 1 the value is the default, 3 changed.
QIcon stateIcon(int state)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Only state 3 gets the red dot; every other number draws grey, not just 1.
    p.setBrush(state == 3 ? QColor(200, 30, 30) : QColor(150, 150, 150));
    p.drawEllipse(2, 2, 8, 8);
    return QIcon(pixmap);
}

// True in the states where a post or cancel is still open.
bool editing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

} // namespace

TSystemdaten::TSystemdaten(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TSystemdaten::~TSystemdaten()
{
    // Set first so that TA_FA1AfterCancel, if the cancel below reaches it, only ends the
    // transaction and skips reloading text and tree into a form being destroyed.
    loading_ = true;
    dropPendingSave();
    if (TA_FA1 && editing(*TA_FA1))
        controls::runGuarded([this] { TA_FA1->Cancel(); });
}

void TSystemdaten::registerHandlers(forms::HandlerTable& h)
{
    // Wraps a handler that needs no sender and drops the sender the design passes; ValueChange is
    // registered directly because it tells the checkbox from the edit by its sender.
    const auto add = [&h](const char* name, std::function<void()> fn) {
        h.addNotify(QLatin1String(name), [fn = std::move(fn)](QObject*) { fn(); });
    };
    add("PC_1Change", [this] { PC_1Change(); });
    add("TV_SystemChange", [this] { TV_SystemChange(); });
    h.addNotify(QStringLiteral("ValueChange"), [this](QObject* sender) { ValueChange(sender); });
    add("BT_SystemVorgabeClick", [this] { BT_SystemVorgabeClick(); });
    add("LB_SystemStringDblClick", [this] { LB_SystemStringDblClick(); });
    add("ME_TextChange", [this] { ME_TextChange(); });
    add("TA_FA1BeforePost", [this] { TA_FA1BeforePost(); });
    add("TA_FA1AfterPost", [this] { TA_FA1AfterPost(); });
    add("TA_FA1AfterCancel", [this] { TA_FA1AfterCancel(); });
}

void TSystemdaten::bindFields(forms::ComponentBinder& b)
{
    // Each name must match a component of the design; unbound members stay nullptr, which the
    // destructor and dropPendingSave test for.
    b.bind(TA_FA1, QStringLiteral("TA_FA1"))
        .bind(DS_FA1, QStringLiteral("DS_FA1"))
        .bind(QU_Temp, QStringLiteral("QU_Temp"))
        .bind(NB_1, QStringLiteral("NB_1"))
        .bind(BT_SystemVorgabe, QStringLiteral("BT_SystemVorgabe"))
        .bind(PC_1, QStringLiteral("PC_1"))
        .bind(TS_Systemdaten, QStringLiteral("TS_Systemdaten"))
        .bind(TS_Text, QStringLiteral("TS_Text"))
        .bind(TV_System, QStringLiteral("TV_System"))
        .bind(PN_1, QStringLiteral("PN_1"))
        .bind(ED_SystemString, QStringLiteral("ED_SystemString"))
        .bind(LB_SystemString, QStringLiteral("LB_SystemString"))
        .bind(DT_SystemInfo, QStringLiteral("DT_SystemInfo"))
        .bind(DT_SystemInfo2, QStringLiteral("DT_SystemInfo2"))
        .bind(DT_SystemHilfe, QStringLiteral("DT_SystemHilfe"))
        .bind(CH_SystemBoolean, QStringLiteral("CH_SystemBoolean"))
        .bind(ME_Text, QStringLiteral("ME_Text"));
}

void TSystemdaten::FormCreate()
{
    // Sets the Satzart parameter to FA1 before FormInit opens the table.
    TA_FA1->Satzarten().ParamByName(QStringLiteral("SATZART")).Value = QStringLiteral("FA1");
    // Items of the list are dragged onto the edit (only from there: see eventFilter).
    LB_SystemString->setDragEnabled(true);
    LB_SystemString->setDragDropMode(QAbstractItemView::DragOnly);
    ED_SystemString->setAcceptDrops(true);
    ED_SystemString->installEventFilter(this);
    // The texts of the help panel show red for the second information text.
    QPalette red = DT_SystemInfo2->palette();
    red.setColor(QPalette::Text, Qt::red);
    DT_SystemInfo2->setPalette(red);
}

void TSystemdaten::FormInit()
{
    // Hidden while the form loads and shown once the tree is built; TV_SystemChange hides it again
    // when no node is selected.
    PN_1->setVisible(false);
    TsForm::FormInit();
    // Opening the table and filling the text must not count as edits, so ME_TextChange finds
    // loading_ set.
    QScopedValueRollback guard(loading_, true);
    TA_FA1->Open();
    // Where the level stores nothing the text takes no typing.
    ME_Text->setReadOnly(!recordWritable());
    textFromRecord();
    // Cleared before LoadTree, which sets its own guard; the rollback restores the value loading_
    // had on entry when FormInit returns.
    loading_ = false;
    LoadTree();
    PN_1->setVisible(true);
}

void TSystemdaten::textFromRecord()
{
    QScopedValueRollback guard(loading_, true);
    // An empty table, as for a client without a settings record, gives an empty text.
    const QString m1 = TA_FA1->IsEmpty() ? QString() : TA_FA1->FieldByName(QStringLiteral("M1")).AsString();
    // M1 is stored with CRLF line ends (see TA_FA1BeforePost); the editor gets plain LF.
    ME_Text->setPlainText(QString(m1).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Returns the editor text as lines without CR and without trailing empty lines; empty lines
// between others stay. Example: "A=1\r\n\n" splits into "A=1\r", "", "", loses the CR and ends as
// the single line "A=1".
QStringList TSystemdaten::textLines() const
{
    QStringList lines = ME_Text->toPlainText().split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TSystemdaten::setTextLines(const QStringList& lines)
{
    QScopedValueRollback guard(loading_, true);
    // Under loading_, so replacing the text does not run ME_TextChange's editRecord.
    ME_Text->setPlainText(lines.join(u'\n'));
}

void TSystemdaten::LoadTree()
{
    QScopedValueRollback guard(loading_, true);
    TsDatabase* db = BasisDefs().Database;
    // Without a database no ranges are loaded, and the tree is built from the file alone.
    const std::vector<DocumentRange> ranges = db ? loadDocumentRanges(*db) : std::vector<DocumentRange>{};
    // Cleared before the file is read, so after a read error tree_ has no rows and currentRow
    // finds none.
    tree_.clear();
    const QString path = sysTreeFilePath(BasisDefs().GetValue(QStringLiteral("ExePath")),
                                         BasisDefs().GetValue(QStringLiteral("Sprache")));
    std::vector<SysTreeEntry> entries;
    try {
        entries = readSysTreeFile(path);
    } catch (const EVamo&) {
        TV_System->clear();
        sMessageDlg(QStringLiteral("!"), windowTitle(), QStringLiteral("Fehler: Datei '%s' kann nicht geöffnet werden."),
                    QStringLiteral("sSysDaten_213"), {path});
        // Stays disabled until a later LoadTree reads the file and enables it again.
        PC_1->setEnabled(false);
        return;
    }
    PC_1->setEnabled(true);
    // applyText then sets each row's value from the current text, so on every load the text, not
    // the old tree, decides the values.
    tree_.build(entries, ranges);
    tree_.applyText(textLines());
    rebuildTreeView();
    // Same pattern as in FormInit: the guard puts back the entry value when the method returns.
    loading_ = false;
    if (TV_System->topLevelItemCount() > 0)
        TV_System->setCurrentItem(TV_System->topLevelItem(0));
    // Called directly as well, so the panel is filled, or hidden when the file gave no rows,
    // whether or not the selection changed.
    TV_SystemChange();
    UpdateStateImages();
}

// Recreates the items in rows() order. parents[i] is the index of row i's parent, or negative for
// a top-level row. items is indexed by row index, so each parent must come before its children in
// rows().
void TSystemdaten::rebuildTreeView()
{
    TV_System->clear();
    const std::vector<int> parents = tree_.parents();
    std::vector<QTreeWidgetItem*> items;
    items.reserve(tree_.rows().size());
    for (size_t i = 0; i < tree_.rows().size(); ++i) {
        const SettingRow& row = tree_.rows()[i];
        QTreeWidgetItem* item = parents[i] < 0 ? new QTreeWidgetItem(TV_System) : new QTreeWidgetItem(items[parents[i]]);
        item->setText(0, row.name);
        item->setData(0, kIdRole, row.id);
        items.push_back(item);
    }
}

SettingRow* TSystemdaten::currentRow()
{
    const QTreeWidgetItem* item = TV_System->currentItem();
    return item ? tree_.byId(item->data(0, kIdRole).toInt()) : nullptr;
}

void TSystemdaten::UpdateStateImages()
{
    // No tree signal is emitted while item data and icons are set.
    const QSignalBlocker blocker(TV_System);
    const std::vector<int> images = tree_.stateImages();
    QTreeWidgetItemIterator it(TV_System);
    // images has one entry per row in rows() order; each item finds its row by id with a linear
    // search.
    for (; *it; ++it) {
        const int id = (*it)->data(0, kIdRole).toInt();
        for (size_t i = 0; i < tree_.rows().size(); ++i)
            if (tree_.rows()[i].id == id) {
                (*it)->setData(0, kStateRole, images[i]);
                (*it)->setIcon(0, stateIcon(images[i]));
                break;
            }
    }
}

void TSystemdaten::TV_SystemChange()
{
    // Filling the edit and the checkbox below must not be taken as a value change.
    QScopedValueRollback guard(loading_, true);
    const SettingRow* row = currentRow();
    if (!row) {
        PN_1->setVisible(false);
        return;
    }
    PN_1->setVisible(true);
    // Type C gets a drop-down of the comma-separated listValues, e.g. "A,B,C" gives three items;
    // other types get a plain edit.
    ED_SystemString->SetButtonStyle(row->typ == QLatin1String("C") ? ebsComboList : ebsNone);
    ED_SystemString->SetItems(row->typ == QLatin1String("C") ? row->listValues.split(u',') : QStringList());
    ED_SystemString->SetText(row->value);
    DT_SystemInfo->setPlainText(row->info);
    DT_SystemInfo2->setPlainText(row->info2);
    DT_SystemHilfe->setPlainText(row->hilfe);
    // At most one value control shows: the checkbox for type B, the edit for type C, and for other
    // types the edit only when the row has a fieldname.
    ED_SystemString->setVisible(false);
    const bool boolean = row->typ == QLatin1String("B");
    CH_SystemBoolean->setVisible(boolean);
    if (boolean)
        CH_SystemBoolean->setChecked(isYes(row->value));
    else if (row->typ == QLatin1String("C"))
        ED_SystemString->setVisible(true);
    else
        ED_SystemString->setVisible(!row->fieldname.isEmpty());
    // The list shows listValues for any type and is disabled when there are none.
    LB_SystemString->clear();
    if (!row->listValues.isEmpty())
        LB_SystemString->addItems(row->listValues.split(u','));
    LB_SystemString->setEnabled(LB_SystemString->count() > 0);
}

void TSystemdaten::editRecord()
{
    // Does nothing while the table is closed or already being edited, so handlers can call it on
    // every change.
    if (!TA_FA1->Active() || editing(*TA_FA1))
        return;
    // A client without an FA1 record gets a new one with SATZART FA1 and empty IND1 to IND3.
    if (TA_FA1->IsEmpty()) {
        TA_FA1->Append();
        TA_FA1->FieldByName(QStringLiteral("SATZART")).SetAsString(QStringLiteral("FA1"));
        for (const char* ind : {"IND1", "IND2", "IND3"})
            TA_FA1->FieldByName(QLatin1String(ind)).SetAsString(QString());
    } else {
        TA_FA1->Edit();
    }
}

bool TSystemdaten::recordWritable() const
{
    // An open but empty table means the record would be inserted, so the insert right is checked;
    // otherwise the edit right.
    const bool inserting = TA_FA1->Active() && TA_FA1->IsEmpty();
    return table::formAllowsWrite(this, inserting ? data::WriteKind::Insert : data::WriteKind::Edit);
}

void TSystemdaten::ValueChange(QObject* sender)
{
    if (loading_)
        return;
    SettingRow* row = currentRow();
    // Rows without a fieldname store no value, so no edit starts for them.
    if (!row || row->fieldname.isEmpty())
        return;
    controls::runGuarded([&] {
        editRecord();
        // The checkbox stores JA or NEIN, and every other sender gives the edit's text. Only tree_
        // changes here; the text follows in WriteValuesToText.
        if (sender == CH_SystemBoolean)
            row->value = CH_SystemBoolean->isChecked() ? QStringLiteral("JA") : QStringLiteral("NEIN");
        else
            row->value = ED_SystemString->Text();
        UpdateStateImages();
    });
}

void TSystemdaten::BT_SystemVorgabeClick()
{
    SettingRow* row = currentRow();
    // Nothing happens without a row, for rows without a fieldname, or when the value already
    // equals the default.
    if (!row || row->fieldname.isEmpty() || row->isDefault())
        return;
    // Refused before anything is asked where the level changes nothing.
    if (!recordWritable()) {
        QApplication::beep();
        return;
    }
    if (sMessageDlg(QStringLiteral("?J_N"), windowTitle(), QStringLiteral("Standardwert für \"%s\" (%s) übernehmen?"),
                    QStringLiteral("sSysDaten_367"), {row->fieldname, row->defaultValue}) != mrYes)
        return;
    controls::runGuarded([&] {
        editRecord();
        // The default replaces the value in tree_, and TV_SystemChange refills the controls so
        // they show it.
        row->value = row->defaultValue;
        TV_SystemChange();
        UpdateStateImages();
    });
}

void TSystemdaten::LB_SystemStringDblClick()
{
    const QListWidgetItem* item = LB_SystemString->currentItem();
    if (!item)
        return;
    // Sets the edit to what moveItemToEnd returns for the edit's text and the chosen entry; drops
    // onto the edit end up here too.
    ED_SystemString->SetText(moveItemToEnd(ED_SystemString->Text(), item->text()));
}

bool TSystemdaten::eventFilter(QObject* watched, QEvent* e)
{
    // Drags onto the edit are accepted only from the list or its viewport and are always consumed,
    // so the edit's own drop handling does not run.
    if (watched == ED_SystemString) {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(e);
            if (drag->source() == LB_SystemString || drag->source() == LB_SystemString->viewport())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(e);
            if (drop->source() == LB_SystemString || drop->source() == LB_SystemString->viewport()) {
                drop->acceptProposedAction();
                // The drop acts like a double click on the list's current entry.
                LB_SystemStringDblClick();
            }
            return true;
        }
        default:
            break;
        }
    }
    return TsForm::eventFilter(watched, e);
}

void TSystemdaten::ME_TextChange()
{
    if (loading_)
        return;
    // Typing only starts the edit; the tree reads the text when the settings tab opens or the
    // record is posted.
    controls::runGuarded([this] { editRecord(); });
}

void TSystemdaten::WriteValuesToText()
{
    editRecord();
    // writeValuesToText merges the tree's values into the current lines, and the result replaces
    // the text without running ME_TextChange.
    setTextLines(tree_.writeValuesToText(textLines()));
    TV_SystemChange();
}

void TSystemdaten::PC_1Change()
{
    if (loading_)
        return;
    // Opening the settings tab re-reads the tree from the text, so typed changes show. Opening the
    // text tab writes tree values into the text only while the record is in edit state, since
    // every tree change starts that state.
    if (PC_1->currentWidget() == TS_Systemdaten)
        LoadTree();
    else if (PC_1->currentWidget() == TS_Text && editing(*TA_FA1))
        WriteValuesToText();
}

void TSystemdaten::dropPendingSave()
{
    // The tables are detached before the transaction is destroyed, so neither keeps a pointer to
    // it.
    if (TA_FA1)
        TA_FA1->SetCallerTransaction(nullptr);
    if (QU_Temp)
        QU_Temp->SetCallerTransaction(nullptr);
    pendingSave_.reset();
}

void TSystemdaten::TA_FA1BeforePost()
{
    // Ends a transaction left by an earlier post that never reached TA_FA1AfterPost.
    dropPendingSave();
    // Text typed in the text view counts: the tree takes it first, so that the values written are the typed ones.
    if (PC_1->currentWidget() == TS_Text)
        LoadTree();
    WriteValuesToText();
    const QStringList lines = textLines();
    // M1 is stored with CRLF line ends; textFromRecord turns them back into LF.
    TA_FA1->FieldByName(QStringLiteral("M1")).SetAsString(lines.join(QStringLiteral("\r\n")));
    // Kept for TA_FA1AfterPost, which hands them on after the post.
    savedLines_ = lines;
    // M1 and the FA2 record are written in one transaction, committed after the post.
    TA_FA1->CheckDatabase();
    // The FA2 record is the form's own statement: it passes the form's level and the logon row as the post does.
    table::requireFormWrite(this, data::WriteKind::Edit, *TA_FA1->GetDatabase());
    // Both tables take the same transaction, so M1 and the FA2 update commit together.
    pendingSave_ = std::make_unique<table::CallerTransaction>(*TA_FA1->GetDatabase());
    TA_FA1->SetCallerTransaction(pendingSave_.get());
    QU_Temp->SetCallerTransaction(pendingSave_.get());
    // K3 comes from the lines just written. AENDBED is the operator name cut to five characters,
    // e.g. "ABCDEFG" gives "ABCDE".
    QU_Temp->ExecSql(kFa2UpdateSql, QStringLiteral("K3;AENDBED"),
                     QVariantList{purchasePriceKey(lines), BasisDefs().GetValue(QStringLiteral("Bedname")).left(5)});
}

void TSystemdaten::TA_FA1AfterPost()
{
    // The commit comes here, after the FA1 post; then the transaction is detached and destroyed.
    if (pendingSave_)
        pendingSave_->Commit();
    dropPendingSave();
    BasisDefs().List(QStringLiteral("System")) = savedLines_;
}

void TSystemdaten::TA_FA1AfterCancel()
{
    // The transaction ends even while loading_ is set; only the reload is skipped.
    dropPendingSave();
    if (loading_)
        return;
    // Text and tree go back to what the record holds, which discards edits made in either view.
    textFromRecord();
    LoadTree();
}

bool TSystemdaten::FormCloseQuery()
{
    // Stays false when AskSaveChanges does not return, so the form then stays open.
    bool mayClose = false;
    controls::runGuarded([this, &mayClose] { mayClose = AskSaveChanges(*TA_FA1); });
    return mayClose;
}

void TSystemdaten::closeEvent(QCloseEvent* e)
{
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

void registerSystemdatenForm()
{
    // The function-local static runs its initialiser once, so later calls neither load the
    // resource again nor register the class twice.
    static const bool done = [] {
        initSystemdataDesigns();
        forms::registerFormClass(QStringLiteral("TSystemdaten"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TSystemdaten>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::systemdata
