/*
 * Drives the number-range form, which keeps an in-memory working copy of the ranges (ranges_) and
 * their e-mail templates (templates_) under local integer ids that the tree items carry. Controls
 * are filled from the current range by showRange, and user edits flow back into the maps through
 * EditChange, the field grid callbacks and writeFieldsToRange. The tracking_ flag is cleared while
 * the form fills controls so that these handlers ignore their own changes. Leaving a range or
 * saving runs postCurrent, which checks the grid row and the range. SaveAll then hands loaded and
 * working copies to saveRanges and reloads everything with LoadAll.
 */
#include "admin/numberranges/TNummernkreise.h"

#include "admin/numberranges/Attachments.h"
#include "admin/numberranges/FieldGrid.h"
#include "admin/numberranges/RangeChecks.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/core/Translation.h"
#include "framework/core/WaitCursor.h"
#include "framework/data/DataSource.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSet>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// Outside any namespace, as the resource initialiser requires.
static void initNumberrangesDesigns() { Q_INIT_RESOURCE(numberranges_designs); }

namespace vamo::numberranges {
namespace {

// Each tree item stores the id of its range in ranges_ under this role. kGroupId marks the
// Stammdaten node and means "no range" for currentId_.
constexpr int kIdRole = Qt::UserRole;
constexpr int kGroupId = -1;

// A column the row lacks, or a NULL one, yields an empty string.
QString column(const RangeRow& row, const char* name) { return row.value(QLatin1String(name)).toString(); }

QString setting(const char* name) { return BasisDefs().GetValue(QLatin1String(name)); }

// Memo texts are stored with CR LF line ends; the memos show LF.
QString stored(const QPlainTextEdit* memo) { return memo->toPlainText().replace(u'\n', QStringLiteral("\r\n")); }
// Takes the text by value so the CR LF replacement works on a copy.
void showText(QPlainTextEdit* memo, QString text) { memo->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))); }

} // namespace

TNummernkreise::TNummernkreise(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
    // The attachment picker is a replaceable member, and ED_AnhangButtonClick does nothing when it
    // is empty.
    ChooseAttachments = [](QWidget* parent) {
        return QFileDialog::getOpenFileNames(parent, QString(), QString(), QStringLiteral("Alle Dateien (*)"));
    };
}

// Clearing tracking_ makes the edit and grid handlers that test it return early while child
// widgets are torn down.
TNummernkreise::~TNummernkreise() { tracking_ = false; }

void TNummernkreise::registerHandlers(forms::HandlerTable& h)
{
    const auto add = [&h](const char* name, std::function<void()> fn) {
        h.addNotify(QLatin1String(name), [fn = std::move(fn)](QObject*) { fn(); });
    };
    // Insert and delete run through runGuarded; the tree change handler is called directly.
    add("Panel3InsertClick", [this] { controls::runGuarded([this] { InsertRange(); }); });
    add("Panel3DeleteClick", [this] { controls::runGuarded([this] { DeleteRange(); }); });
    add("TV_NumKChange", [this] { TV_NumKChange(); });
    // Both names forward the sender, which EditChange uses to decide which column or template
    // field to update.
    h.addNotify(QStringLiteral("EditChange"), [this](QObject* sender) { EditChange(sender); });
    h.addNotify(QStringLiteral("ME_emlAnChange"), [this](QObject* sender) { EditChange(sender); });
    add("PC_emlAdresseChange", [this] { PC_emlAdresseChange(); });
    add("ED_AnhangButtonClick", [this] { ED_AnhangButtonClick(); });
}

void TNummernkreise::bindFields(forms::ComponentBinder& b)
{
    // Each member is tied to the design component of the same name, so a renamed component in the
    // design needs the matching name here.
    b.bind(TA_Basis, QStringLiteral("TA_Basis"))
        .bind(DS_Basis, QStringLiteral("DS_Basis"))
        .bind(NB_1, QStringLiteral("NB_1"))
        .bind(BT_Insert, QStringLiteral("BT_Insert"))
        .bind(BT_Delete, QStringLiteral("BT_Delete"))
        .bind(TV_NumK, QStringLiteral("TV_NumK"))
        .bind(NO_1, QStringLiteral("NO_1"))
        .bind(TS_GrundDaten, QStringLiteral("TS_GrundDaten"))
        .bind(TS_ClipBoard, QStringLiteral("TS_ClipBoard"))
        .bind(TS_BRQBasic, QStringLiteral("TS_BRQBasic"))
        .bind(TS_Zusatzfelder, QStringLiteral("TS_Zusatzfelder"))
        .bind(TS_Email, QStringLiteral("TS_Email"))
        .bind(PN_Grund, QStringLiteral("PN_Grund"))
        .bind(ED_Beschreibung, QStringLiteral("ED_Beschreibung"))
        .bind(ED_Tabellen, QStringLiteral("ED_Tabellen"))
        .bind(ED_PrimaryField, QStringLiteral("ED_PrimaryField"))
        .bind(ED_UnterTyp, QStringLiteral("ED_UnterTyp"))
        .bind(ED_Kuerzel, QStringLiteral("ED_Kuerzel"))
        .bind(ED_VonNr, QStringLiteral("ED_VonNr"))
        .bind(ED_BisNr, QStringLiteral("ED_BisNr"))
        .bind(ED_AktNr, QStringLiteral("ED_AktNr"))
        .bind(ED_Step, QStringLiteral("ED_Step"))
        .bind(RE_ClipBoard, QStringLiteral("RE_ClipBoard"))
        .bind(RE_BRQBasic, QStringLiteral("RE_BRQBasic"))
        .bind(PN_Zusatz, QStringLiteral("PN_Zusatz"))
        .bind(ME_Wertebereich, QStringLiteral("ME_Wertebereich"))
        .bind(PC_emlAdresse, QStringLiteral("PC_emlAdresse"))
        .bind(TS_emlAnhang, QStringLiteral("TS_emlAnhang"))
        .bind(ME_emlAn, QStringLiteral("ME_emlAn"))
        .bind(ME_emlCC, QStringLiteral("ME_emlCC"))
        .bind(ME_emlBCC, QStringLiteral("ME_emlBCC"))
        .bind(ME_emlAnhang, QStringLiteral("ME_emlAnhang"))
        .bind(ED_Anhang, QStringLiteral("ED_Anhang"))
        .bind(ED_emlBetreff, QStringLiteral("ED_emlBetreff"))
        .bind(CK_emlMeldung, QStringLiteral("CK_emlMeldung"))
        .bind(RT_emlText, QStringLiteral("RT_emlText"));
}

std::vector<TNummernkreise::EditBinding> TNummernkreise::editBindings() const
{
    // The single mapping between edits and columns: showRange fills each edit from its column, and
    // EditChange writes the edit's text back into that column.
    return {{ED_Beschreibung, "F1"}, {ED_Tabellen, "IND1"}, {ED_PrimaryField, "F2"}, {ED_UnterTyp, "IND2"},
            {ED_Kuerzel, "IND3"},    {ED_VonNr, "W1"},      {ED_BisNr, "W2"},        {ED_AktNr, "W3"},
            {ED_Step, "W4"}};
}

void TNummernkreise::FormCreate()
{
    // TA_Basis is restricted to "TI" rows. The data set is opened and put into edit state, but the
    // ranges are stored through saveRanges rather than through it.
    TA_Basis->Satzarten().ParamByName(QStringLiteral("SATZART")).Value = QStringLiteral("TI");
    // The field grid is created in code and fills PN_Zusatz through a margin-free layout. Its
    // callbacks route cell edits, row changes and Ctrl+Del into the working range's M1.
    GR_Zusatzfelder = new FieldGrid(PN_Zusatz);
    GR_Zusatzfelder->setObjectName(QStringLiteral("GR_Zusatzfelder"));
    auto* layout = new QVBoxLayout(PN_Zusatz);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GR_Zusatzfelder);
    GR_Zusatzfelder->OnCellEdited = [this](int row, int col) { fieldCellEdited(row, col); };
    GR_Zusatzfelder->OnRowLeft = [this](int row) { postFieldRow(row); };
    // A deleted grid row rewrites M1 at once, so the definition never keeps a removed field.
    GR_Zusatzfelder->OnRowDeleted = [this](int) {
        if (!tracking_)
            return;
        fieldsChanged_ = true;
        writeFieldsToRange();
    };
    connect(GR_Zusatzfelder, &QTableWidget::currentCellChanged, this, [this] { showFieldValues(); });
    // Save and Cancel set ok to false so the navigator does not act on TA_Basis itself. Save
    // writes the working copy, and Cancel discards it by reloading from the database.
    NB_1->OnButtonClick = [this](QObject* sender, bool& ok) {
        const QString word = sender->objectName().toUpper();
        if (word == QLatin1String("SAVE")) {
            ok = false;
            controls::runGuarded([this] { SaveAll(); });
        } else if (word == QLatin1String("CANCEL")) {
            ok = false;
            controls::runGuarded([this] { LoadAll(); });
        }
    };
    ED_Tabellen->OnButtonClick = [this](TsCustomEdit*, const QString&, bool& ok) {
        ED_TabellenButtonClick();
        ok = true;
    };
    ED_PrimaryField->OnButtonClick = [this](TsCustomEdit*, const QString&, bool& ok) {
        ED_PrimaryFieldButtonClick();
        ok = true;
    };
    // The check box treats "1" or "J" as checked, matching how showRange reads the MELDUNG value.
    CK_emlMeldung->SetValueChecked(QStringLiteral("1;J"));
}

TsDatabase* TNummernkreise::database() const
{
    TsDatabase* db = BasisDefs().Database;
    // Every database access of the form goes through here, so a missing connection surfaces as an
    // EVamo instead of a null dereference.
    if (!db)
        throw EVamo(QStringLiteral("Database nicht angeschlossen"));
    return db;
}

void TNummernkreise::message(const char* style, const QString& caption, const QString& text, const char* key,
                             const QVariantList& args)
{
    sMessageDlg(QLatin1String(style), caption, text, QLatin1String(key), args);
}

void TNummernkreise::FormInit()
{
    // The memo controls are not edit bindings, so they are made read-only here when the level
    // allows no edits.
    TsForm::FormInit();
    // Where the level stores no change the texts take no typing.
    if (!table::formAllowsWrite(this, data::WriteKind::Edit))
        for (QPlainTextEdit* memo : findChildren<QPlainTextEdit*>())
            memo->setReadOnly(true);
    controls::runGuarded([this] { LoadAll(); });
}

void TNummernkreise::LoadAll()
{
    WaitCursor wait;
    // tracking_ stays off until the maps and tree are rebuilt, so the clearing and refilling of
    // controls is not taken as user edits.
    tracking_ = false;
    TsDatabase& db = *database();
    if (TA_Basis->State() == dsEdit || TA_Basis->State() == dsInsert)
        TA_Basis->Cancel();
    TA_Basis->Close();
    TA_Basis->Open();
    loaded_ = loadRanges(db);
    loadedTemplates_ = loadTemplates(db);
    tableNames_ = tableNames(db);
    ranges_.clear();
    templates_.clear();
    nextId_ = 0;
    currentId_ = kGroupId;
    // Ids start at 1 and follow load order. A loaded template is attached to the range whose
    // rangeKey equals its key, i.e. "TI" plus its IND1 to IND3.
    for (const RangeRow& row : loaded_) {
        const int id = ++nextId_;
        ranges_[id] = row;
        for (const EmailTemplate& t : loadedTemplates_)
            if (t.key() == rangeKey(row))
                templates_[id] = t;
    }
    buildTree();
    // The change flags are reset only after the maps match the database.
    changed_ = false;
    fieldsChanged_ = false;
    tracking_ = true;
    // currentId_ is kGroupId here, so selecting the first item posts nothing. The explicit
    // TV_NumKChange refreshes the controls even when the selection signal does not fire or the
    // tree is empty.
    if (TV_NumK->topLevelItemCount() > 0)
        TV_NumK->setCurrentItem(TV_NumK->topLevelItem(0));
    TV_NumKChange();
}

void TNummernkreise::buildTree()
{
    // Signals are blocked so clearing and refilling the tree does not run TV_NumKChange.
    const QSignalBlocker blocker(TV_NumK);
    TV_NumK->clear();
    std::vector<std::pair<int, const RangeRow*>> sorted;
    for (const auto& [id, row] : ranges_)
        sorted.emplace_back(id, &row);
    // Ranges are ordered by their joined key, and stable_sort keeps load order for equal keys.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return rangeKey(*a.second) < rangeKey(*b.second);
    });
    const auto node = [](QTreeWidgetItem* item, int id, const QString& text) {
        item->setText(0, text);
        item->setData(0, kIdRole, id);
        return item;
    };
    auto* master = node(new QTreeWidgetItem(TV_NumK), kGroupId,
                        sTranslate(QStringLiteral("Stammdaten"), QStringLiteral("sNummernkreise_190")));
    // Every range except BELEG and BELEGPOS hangs under the Stammdaten node, labelled with its F1
    // description.
    for (const auto& [id, row] : sorted) {
        const QString ind1 = column(*row, "IND1");
        if (ind1 != QLatin1String("BELEG") && ind1 != QLatin1String("BELEGPOS"))
            node(new QTreeWidgetItem(master), id, column(*row, "F1"));
    }
    // For each of IND2 "E" and "V", the first BELEG range becomes a top-level node and later ones
    // hang under it. BELEGPOS ranges then follow as top-level nodes.
    for (const char* kind : {"E", "V"}) {
        QTreeWidgetItem* first = nullptr;
        for (const auto& [id, row] : sorted) {
            if (column(*row, "IND1") != QLatin1String("BELEG") || column(*row, "IND2") != QLatin1String(kind))
                continue;
            if (!first)
                first = node(new QTreeWidgetItem(TV_NumK), id, column(*row, "F1"));
            else
                node(new QTreeWidgetItem(first), id, column(*row, "F1"));
        }
    }
    for (const auto& [id, row] : sorted)
        if (column(*row, "IND1") == QLatin1String("BELEGPOS"))
            node(new QTreeWidgetItem(TV_NumK), id, column(*row, "F1"));
    TV_NumK->expandAll();
}

RangeRow* TNummernkreise::currentRange()
{
    // The pointer points into ranges_ and is valid until that entry is erased.
    const auto it = ranges_.find(currentId_);
    return it == ranges_.end() ? nullptr : &it->second;
}

bool TNummernkreise::selectRange(const QString& ind1, const QString& ind2, const QString& ind3)
{
    RangeRow key;
    key.insert(QStringLiteral("SATZART"), QStringLiteral("TI"));
    key.insert(QStringLiteral("IND1"), ind1);
    key.insert(QStringLiteral("IND2"), ind2);
    key.insert(QStringLiteral("IND3"), ind3);
    // The key is compared through rangeKey, so NULL and empty parts match. The result is true only
    // when the selection actually moved, which can fail if the range being left does not pass its
    // checks.
    for (QTreeWidgetItemIterator it(TV_NumK); *it; ++it) {
        const auto range = ranges_.find((*it)->data(0, kIdRole).toInt());
        if (range != ranges_.end() && rangeKey(range->second) == rangeKey(key)) {
            TV_NumK->setCurrentItem(*it);
            return currentId_ == range->first;
        }
    }
    return false;
}

EmailTemplate& TNummernkreise::templateOf(int id)
{
    // operator[] creates an empty template for a range that has none. IND1 to IND3 are refreshed
    // from the range each time, so the template key follows edits to the range's key.
    EmailTemplate& t = templates_[id];
    const RangeRow& row = ranges_.at(id);
    t.ind1 = column(row, "IND1");
    t.ind2 = column(row, "IND2");
    t.ind3 = column(row, "IND3");
    return t;
}

void TNummernkreise::TV_NumKChange()
{
    const QTreeWidgetItem* item = TV_NumK->currentItem();
    const int id = item ? item->data(0, kIdRole).toInt() : kGroupId;
    // Leaving a range runs its checks; a failed check puts the selection back on the old item with
    // signals blocked, so this handler is not re-entered.
    if (tracking_ && id != currentId_ && currentRange() && !postCurrent()) {
        // The range stays selected until it passes its checks.
        const int keep = currentId_;
        const QSignalBlocker blocker(TV_NumK);
        for (QTreeWidgetItemIterator it(TV_NumK); *it; ++it)
            if ((*it)->data(0, kIdRole).toInt() == keep)
                TV_NumK->setCurrentItem(*it);
        return;
    }
    // A group node or a stale item maps to kGroupId, which disables the range pages.
    currentId_ = ranges_.count(id) ? id : kGroupId;
    showRange();
}

void TNummernkreise::showRange()
{
    // The guard restores the previous tracking_ value on return, so filling controls triggers no
    // edit handlers.
    QScopedValueRollback guard(tracking_, false);
    const RangeRow* row = currentRange();
    PN_Grund->setEnabled(row != nullptr);
    for (QWidget* page : {TS_ClipBoard, TS_BRQBasic, TS_Zusatzfelder, TS_Email})
        page->setEnabled(row != nullptr);
    const RangeRow empty;
    const RangeRow& r = row ? *row : empty;
    for (const EditBinding& b : editBindings()) {
        b.edit->SetItems({});
        b.edit->SetText(column(r, b.column));
    }
    showText(RE_ClipBoard, column(r, "M3"));
    showText(RE_BRQBasic, column(r, "M4"));
    std::vector<AdditionalField> fields;
    // The definition is parsed with the live column domains of IND1's table, and a failing lookup
    // leaves the grid empty.
    if (row)
        controls::runGuarded([&] { fields = parseAdditionalFields(column(r, "M1"), columnDomains(*database(), column(r, "IND1"))); });
    GR_Zusatzfelder->setFields(fields);
    showFieldValues();
    // The e-mail tab is shown only for BELEG ranges, compared case-insensitively. Only those
    // ranges get a template entry from templateOf.
    const bool document = row && column(r, "IND1").compare(QLatin1String("BELEG"), Qt::CaseInsensitive) == 0;
    NO_1->setTabVisible(NO_1->indexOf(TS_Email), document);
    const EmailTemplate t = document ? templateOf(currentId_) : EmailTemplate();
    showText(ME_emlAn, t.an);
    showText(ME_emlCC, t.cc);
    showText(ME_emlBCC, t.bcc);
    showText(ME_emlAnhang, t.anhang);
    ED_emlBetreff->SetText(t.betreff);
    // MELDUNG "1" or "J" (any case) checks the box.
    CK_emlMeldung->setChecked(t.meldung == QLatin1String("1") || t.meldung.compare(QLatin1String("J"), Qt::CaseInsensitive) == 0);
    showText(RT_emlText, t.text);
    PC_emlAdresseChange();
}

void TNummernkreise::setChanged()
{
    changed_ = true;
    // TA_Basis is put into edit state only when it is open, not empty and browsing. LoadAll and
    // closeEvent cancel that state.
    if (TA_Basis->Active() && !TA_Basis->IsEmpty() && TA_Basis->State() == dsBrowse)
        controls::runGuarded([this] { TA_Basis->Edit(); });
}

void TNummernkreise::EditChange(QObject* sender)
{
    if (!tracking_)
        return;
    RangeRow* row = currentRange();
    if (!row)
        return;
    // The description edit also renames the current tree item, so the tree shows the new F1
    // without a rebuild.
    for (const EditBinding& b : editBindings())
        if (sender == b.edit) {
            row->insert(QLatin1String(b.column), b.edit->Text());
            if (b.edit == ED_Beschreibung && TV_NumK->currentItem())
                TV_NumK->currentItem()->setText(0, b.edit->Text());
        }
    if (sender == RE_ClipBoard)
        row->insert(QStringLiteral("M3"), stored(RE_ClipBoard));
    else if (sender == RE_BRQBasic)
        row->insert(QStringLiteral("M4"), stored(RE_BRQBasic));
    else if (sender == ME_Wertebereich) {
        // Value-list edits belong to the current grid row. They are ignored on the empty trailing
        // row, and otherwise M1 is rewritten at once.
        const int r = GR_Zusatzfelder->currentRow();
        if (r >= 0 && !GR_Zusatzfelder->isEmptyRow(r)) {
            AdditionalField f = GR_Zusatzfelder->fieldAt(r);
            f.wertebereich = stored(ME_Wertebereich);
            GR_Zusatzfelder->setFieldAt(r, f);
            fieldsChanged_ = true;
            writeFieldsToRange();
        }
    } else if (sender == ME_emlAn || sender == ME_emlCC || sender == ME_emlBCC || sender == ME_emlAnhang ||
               sender == RT_emlText || sender == ED_emlBetreff || sender == CK_emlMeldung) {
        // Any e-mail control rebuilds the whole template from all of them. MELDUNG is stored as
        // "1" or "0".
        EmailTemplate& t = templateOf(currentId_);
        t.an = stored(ME_emlAn);
        t.cc = stored(ME_emlCC);
        t.bcc = stored(ME_emlBCC);
        t.anhang = stored(ME_emlAnhang);
        t.text = stored(RT_emlText);
        t.betreff = ED_emlBetreff->Text();
        t.meldung = CK_emlMeldung->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    }
    // Every tracked edit, even one that matched no branch, marks the form changed.
    setChanged();
}

void TNummernkreise::ME_emlAnChange() { EditChange(sender()); }

void TNummernkreise::PC_emlAdresseChange() { ED_Anhang->setVisible(PC_emlAdresse->currentWidget() == TS_emlAnhang); }

void TNummernkreise::ED_AnhangButtonClick()
{
    if (!ChooseAttachments)
        return;
    const QStringList files = ChooseAttachments(this);
    if (files.isEmpty())
        return;
    // Chosen files are handled by addAttachments relative to the Dokument folder under ExePath and
    // MandPfad, and the memo shows the combined list.
    const QString folder = paths::join(paths::join(paths::fromStored(setting("ExePath")), paths::fromStored(setting("MandPfad"))),
                                       QStringLiteral("Dokument"));
    showText(ME_emlAnhang, addAttachments(stored(ME_emlAnhang), files, folder));
}

// The pick list uses the table names read at the last LoadAll.
void TNummernkreise::ED_TabellenButtonClick() { ED_Tabellen->SetItems(tableNames_); }

void TNummernkreise::ED_PrimaryFieldButtonClick()
{
    controls::runGuarded([this] {
        // Lists the columns of the table currently typed in ED_Tabellen, sorted. An unknown table
        // gives an empty list.
        QStringList columns = columnDomains(*database(), ED_Tabellen->Text()).keys();
        columns.sort();
        ED_PrimaryField->SetItems(columns);
    });
}

bool TNummernkreise::checkRange(const RangeRow& range, int id)
{
    // The table must be one of the names read at load time, compared after trimming and
    // upper-casing IND1.
    const QString ind1 = column(range, "IND1").trimmed().toUpper();
    if (!tableNames_.contains(ind1)) {
        message("!", windowTitle(), QStringLiteral("Bitte geben Sie eine Tabelle ein."), "sNummernkereise_133");
        return false;
    }
    QStringList settings;
    // The settings are read fresh for each check. With no settings lines, the partner check sets
    // no bounds.
    controls::runGuarded([&] { settings = loadSystemSettings(*database()); });
    if (const auto refusal = checkPartnerRange(ind1, column(range, "W1"), column(range, "W2"), settings)) {
        sMessageDlg(QStringLiteral("!O"), windowTitle(), refusal->text, refusal->key, refusal->args);
        return false;
    }
    // A range whose key equals that of any other working range is refused. Its own entry is
    // skipped by id, so re-checking an unchanged range passes.
    for (const auto& [otherId, other] : ranges_)
        if (otherId != id && rangeKey(other) == rangeKey(range)) {
            message("!", windowTitle(), QStringLiteral("Datensatz bereits vorhanden!"), "sNummernkreise_219");
            return false;
        }
    return true;
}

bool TNummernkreise::postCurrent()
{
    const RangeRow* row = currentRange();
    if (!row)
        return true;
    // The open grid row is posted first, so M1 is up to date before the range itself is checked.
    const int r = GR_Zusatzfelder->currentRow();
    if (r >= 0 && !postFieldRow(r))
        return false;
    return checkRange(*row, currentId_);
}

void TNummernkreise::fieldCellEdited(int row, int col)
{
    if (!tracking_ || !currentRange())
        return;
    AdditionalField f = GR_Zusatzfelder->fieldAt(row);
    // A type needs a field name, and a width needs a type. The offending cell is cleared and
    // written back, but the edit still marks the fields changed.
    if (col == FieldGrid::Typ && !f.typ.isEmpty() && f.feldname.trimmed().isEmpty()) {
        message("!", QStringLiteral("Zusatzfelder"), QStringLiteral("Bitte geben Sie das Feldname ein."), "sNummernkreise_363");
        f.typ.clear();
        GR_Zusatzfelder->setFieldAt(row, f);
    } else if (col == FieldGrid::Breite && !f.breite.isEmpty() && f.typ.trimmed().isEmpty()) {
        message("!", QStringLiteral("Zusatzfelder"), QStringLiteral("Bitte geben Sie das Feldtyp ein."), "sNummernkreise_367");
        f.breite.clear();
        GR_Zusatzfelder->setFieldAt(row, f);
    }
    fieldsChanged_ = true;
    setChanged();
    // Changing the input kind can switch the value-list memo on or off.
    if (col == FieldGrid::Eingabe)
        showFieldValues();
}

bool TNummernkreise::postFieldRow(int row)
{
    // Out-of-range rows, the empty trailing row and untracked calls pass without checks.
    if (!tracking_ || !currentRange() || row < 0 || row >= GR_Zusatzfelder->rowCount() || GR_Zusatzfelder->isEmptyRow(row))
        return true;
    AdditionalField f = GR_Zusatzfelder->fieldAt(row);
    std::vector<AdditionalField> others;
    for (int r = 0; r < GR_Zusatzfelder->rowCount(); ++r)
        if (r != row && !GR_Zusatzfelder->isEmptyRow(r))
            others.push_back(GR_Zusatzfelder->fieldAt(r));
    // normaliseField checks the row against all other non-empty rows. A refusal keeps the user on
    // the row, since TV_NumKChange and SaveAll stop on false.
    if (const auto refusal = normaliseField(f, others)) {
        if (*refusal == FieldRefusal::InvalidType)
            message("!", QStringLiteral("Zusatzfelder"), QStringLiteral("Das Feldtyp \"%s\" ist ungültig."),
                    "sNummernkreise_378", {f.typ});
        else
            message("!", QStringLiteral("Zusatzfelder"), QStringLiteral("Doppelter Feldname!"), "sNummernkreise_405");
        return false;
    }
    {
        // Writing the normalised field back must not come back through fieldCellEdited, so
        // tracking_ is off only for that write.
        QScopedValueRollback guard(tracking_, false);
        GR_Zusatzfelder->setFieldAt(row, f);
    }
    writeFieldsToRange();
    return true;
}

void TNummernkreise::writeFieldsToRange()
{
    // M1 is rebuilt from every non-empty grid row in order, replacing the stored definition as a
    // whole.
    if (RangeRow* row = currentRange())
        row->insert(QStringLiteral("M1"), formatAdditionalFields(GR_Zusatzfelder->fields()));
    setChanged();
}

void TNummernkreise::showFieldValues()
{
    // The value-list memo is editable only for the input kind COMBO. The empty trailing row shows
    // an empty list.
    QScopedValueRollback guard(tracking_, false);
    const int r = GR_Zusatzfelder->currentRow();
    const bool row = r >= 0 && r < GR_Zusatzfelder->rowCount();
    const AdditionalField f = row ? GR_Zusatzfelder->fieldAt(r) : AdditionalField();
    showText(ME_Wertebereich, f.wertebereich);
    ME_Wertebereich->setEnabled(f.eingabe.trimmed().compare(QLatin1String("COMBO"), Qt::CaseInsensitive) == 0);
}

void TNummernkreise::InsertRange()
{
    if (!table::formAllowsWrite(this, data::WriteKind::Insert))
        return;
    // The current range must pass its checks before a new one is added.
    if (currentRange() && !postCurrent())
        return;
    NO_1->setCurrentWidget(TS_GrundDaten);
    // The new range gets the next id and the newRange defaults. It hangs under the first top-level
    // node, or at top level when the tree is empty, and has no text until a description is typed.
    const int id = ++nextId_;
    ranges_[id] = newRange();
    QTreeWidgetItem* parent = TV_NumK->topLevelItem(0);
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TV_NumK);
    item->setData(0, kIdRole, id);
    if (parent)
        parent->setExpanded(true);
    // currentId_ is set to kGroupId and tracking_ is off while the item is selected, so
    // TV_NumKChange neither posts the old range nor runs for the new one. showRange then fills the
    // controls explicitly.
    currentId_ = kGroupId;
    {
        QScopedValueRollback guard(tracking_, false);
        TV_NumK->setCurrentItem(item);
    }
    currentId_ = id;
    showRange();
    setChanged();
    ED_Beschreibung->setFocus();
}

void TNummernkreise::DeleteRange()
{
    if (!table::formAllowsWrite(this, data::WriteKind::Delete))
        return;
    QTreeWidgetItem* item = TV_NumK->currentItem();
    // Group nodes and stale items are ignored.
    if (!item || !ranges_.count(item->data(0, kIdRole).toInt()))
        return;
    const int id = item->data(0, kIdRole).toInt();
    ranges_.erase(id);
    templates_.erase(id);
    // The range leaves only the working copy; saveRanges deletes it when the form is saved.
    // currentId_ is reset first so the following TV_NumKChange does not try to post the removed
    // range.
    currentId_ = kGroupId;
    {
        QScopedValueRollback guard(tracking_, false);
        delete item;
    }
    setChanged();
    TV_NumKChange();
}

bool TNummernkreise::SaveAll()
{
    if (!postCurrent())
        return false;
    // With no tracked change, the database is not touched, though the open grid row was still
    // posted.
    if (!changed_)
        return true;
    std::vector<RangeRow> working;
    std::vector<EmailTemplate> templates;
    for (const auto& [id, row] : ranges_) {
        working.push_back(row);
        // Only ranges that have a template entry contribute one, and templateOf refreshes its key
        // parts from the range first.
        if (templates_.count(id))
            templates.push_back(templateOf(id));
    }
    const RangeRow* current = currentRange();
    const RangeRow selected = current ? *current : RangeRow();
    TsDatabase& db = *database();
    // The write permission is checked for the strongest kind of change the save makes (see
    // saveKind) before anything is written.
    table::requireFormWrite(this, saveKind(working), db);
    // The user name is cut to 5 characters for AENDBED.
    saveRanges(db, loaded_, working, loadedTemplates_, templates, setting("Bedname").left(5));
    // Reorganising is offered only after the save succeeded, and it uses the saved definitions
    // still held in ranges_.
    if (fieldsChanged_ &&
        sMessageDlg(QStringLiteral("?JN"), QStringLiteral("Abfrage"),
                    QStringLiteral("Die Zusatzfelder wurden geändert.\\nSollen die Felder reorganisiert werden?"),
                    QStringLiteral("sNummernkreise_387"), {}) == mrYes)
        ReorganizeFields();
    LoadAll();
    // LoadAll gives the ranges new ids, so the previously current range is found again by its key
    // values.
    if (!selected.isEmpty())
        selectRange(column(selected, "IND1"), column(selected, "IND2"), column(selected, "IND3"));
    return true;
}

void TNummernkreise::ReorganizeFields()
{
    const QString exe = setting("ExePath");
    // MetaDaten is searched under ExePath, or the data root when ExePath is empty, and then under
    // the shipped directory. When it is not found, the empty path makes reorganizeFields report
    // every field.
    const QStringList bases{exe.isEmpty() ? paths::dataRoot() : paths::fromStored(exe), paths::shippedDir()};
    const QString meta = paths::lookupFolder(bases, QStringLiteral("MetaDaten"), {QStringLiteral("*.meta")}).value_or(QString());
    std::vector<RangeRow> rows;
    for (const auto& [id, row] : ranges_)
        rows.push_back(row);
    // Each refused or failing field gets its own message; the remaining fields still run.
    reorganizeFields(*database(), rows, meta, [](const QString& table, const QString& field, const QString& reason) {
        sMessageDlg(QStringLiteral("!"), QStringLiteral("Zusatzfelder reorganisieren"),
                    QStringLiteral("Feld kann nicht eingefügt werden:\\nTabelle:\\t %s\\nFeldname:\\t %s\\n\\nSystemfehler: %s"),
                    QStringLiteral("sNummernkreise_323"), {table, field, reason});
    });
}

// What a save of the working ranges does to the stored ones: a range gone is a delete, a new one an insert, else
// a change.
data::WriteKind TNummernkreise::saveKind(const std::vector<RangeRow>& working) const
{
    QSet<QString> stored, kept;
    for (const RangeRow& row : loaded_)
        stored.insert(rangeKey(row));
    for (const RangeRow& row : working)
        kept.insert(rangeKey(row));
    // Any loaded key missing from the working copy makes the save a delete, even if ranges were
    // also added. E.g. loaded {A, B} and working {A, C} give Delete.
    if (!stored.subtract(kept).isEmpty())
        return data::WriteKind::Delete;
    QSet<QString> added = kept;
    for (const RangeRow& row : loaded_)
        added.remove(rangeKey(row));
    return added.isEmpty() ? data::WriteKind::Edit : data::WriteKind::Insert;
}

bool TNummernkreise::FormCloseQuery()
{
    // A range that fails its checks keeps the form open.
    if (!postCurrent())
        return false;
    // Nothing is asked about changes the level would not let be stored.
    if (!changed_ || !table::formAllowsWrite(this, data::WriteKind::Edit))
        return true;
    const int answer = sMessageDlg(QStringLiteral("?JNA"), QStringLiteral("Abfrage"),
                                   QStringLiteral("Daten wurden geändert. Speichern?"), QStringLiteral("sNummernkreise_99"), {});
    // Yes closes only if the save succeeded, No closes without saving, and any other answer keeps
    // the form open.
    if (answer == mrYes) {
        bool saved = false;
        controls::runGuarded([this, &saved] { saved = SaveAll(); });
        return saved;
    }
    return answer == mrNo;
}

void TNummernkreise::closeEvent(QCloseEvent* e)
{
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    // Tracking stops before TA_Basis's edit state is cancelled, so the cancel causes no handler
    // work.
    tracking_ = false;
    if (TA_Basis->State() == dsEdit)
        controls::runGuarded([this] { TA_Basis->Cancel(); });
    TsForm::closeEvent(e);
}

void registerNummernkreiseForm()
{
    // The static initialiser runs once, so the designs resource and the form class are registered
    // only on the first call.
    static const bool done = [] {
        initNumberrangesDesigns();
        forms::registerFormClass(QStringLiteral("TNummernkreise"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TNummernkreise>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::numberranges
