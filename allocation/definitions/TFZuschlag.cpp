/*
 * The surcharge definitions form: the definition table set up for kind "Z" is browsed and edited
 * through a navigation bar, while a property sheet grid shows and edits fields of the current
 * definition row by row. FormCreate wires the table's events around one shared save: BeforePost
 * begins and attaches it, AfterPost commits it, AfterEdit takes in what another program stored,
 * and a post error drops it. RecordDisplay is the one refresh path after scrolling, a kind change
 * or a bar action, and it is guarded against re-entry. Selection fields, whether in the sheet or
 * in a single edit, go through takeSelection, which puts the definition into edit and rereads the
 * sheet.
 */
#include "allocation/definitions/TFZuschlag.h"

#include "allocation/definitions/DefinitionActions.h"
#include "allocation/definitions/DefinitionSave.h"
#include "allocation/definitions/SheetGrid.h"
#include "allocation/definitions/SurchargeSheet.h"
#include "allocation/selection/SelectionEditor.h"
#include "allocation/selection/SelectionText.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/FieldValues.h"
#include "framework/data/MemTable.h"
#include "framework/db/DatabaseError.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/GridModel.h"
#include "framework/grid/TsDatagrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"

#include <QCloseEvent>
#include <QPalette>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>

#include <optional>

namespace vamo::allocation {

namespace {

// True only for an open data set in edit or insert; the destructor uses it to decide whether a
// Cancel is due, and takeSelection uses it to decide whether an Edit is due.
bool surchargeEditing(const TDataSet& ds) { return ds.Active() && (ds.State() == dsEdit || ds.State() == dsInsert); }

QString sheetText(TMemTable& s, const char* name) { return s.FieldByName(QLatin1String(name)).AsString(); }

// A single cost-type number as stored, in either form ("4000,00" as it was stored once, "4000.5" as the selections
// write it); nothing for a list or a range.
std::optional<double> storedCostType(const QString& stored)
{
    // Optional spaces, an optional minus, digits and at most one decimal part after a dot or a
    // comma: "4000", "4000,00" and " -12.5 " match, while "4000-4999" or "4000;4100" do not.
    static const QRegularExpression number(QStringLiteral("^\\s*-?[0-9]+([.,][0-9]+)?\\s*$"));
    if (!number.match(stored).hasMatch())
        return std::nullopt;
    return QString(stored.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

} // namespace

// The control, table and grid classes are ensured as soon as the form is constructed, before
// FormCreate wires any of these components.
TFZuschlag::TFZuschlag(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

// Every handler that captures this is detached before any Cancel runs, so events fired while the
// form is torn down cannot reach RecordDisplay or the save.
TFZuschlag::~TFZuschlag()
{
    if (DS_Verrech)
        DS_Verrech->OnDataChange = nullptr;
    if (TA_Verrech) {
        TA_Verrech->AfterScroll = nullptr;
        TA_Verrech->AfterOpen = nullptr;
        TA_Verrech->BeforePost = nullptr;
        TA_Verrech->AfterPost = nullptr;
        TA_Verrech->AfterEdit = nullptr;
        TA_Verrech->OnPostError = nullptr;
        // The pending save is dropped before the open edit is cancelled.
        if (save_)
            save_->Drop();
        if (TField* f = TA_Verrech->FindField(QStringLiteral("SENDEKOART")))
            f->OnSetText = nullptr;
        if (surchargeEditing(*TA_Verrech))
            controls::runGuarded([this] { TA_Verrech->Cancel(); });
    }
}

// Each pointer is filled from the design object of the same name; FormCreate dereferences all of
// them without checks.
void TFZuschlag::bindFields(forms::ComponentBinder& b)
{
    b.bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(ED_Verrechnr, QStringLiteral("ED_Verrechnr"))
        .bind(ED_Bezeich, QStringLiteral("ED_Bezeich"))
        .bind(ED_Zuschart, QStringLiteral("ED_Zuschart"))
        .bind(ED_Sendekoart, QStringLiteral("ED_Sendekoart"))
        .bind(PC_Detail, QStringLiteral("PC_Detail"))
        .bind(TS_Prozentsatz, QStringLiteral("TS_Prozentsatz"))
        .bind(TS_Zuschlagsatz, QStringLiteral("TS_Zuschlagsatz"))
        .bind(GR_Detailvar, QStringLiteral("GR_Detailvar"))
        .bind(StatusBar1, QStringLiteral("StatusBar1"))
        .bind(TA_Verrech, QStringLiteral("TA_Verrech"))
        .bind(DS_Verrech, QStringLiteral("DS_Verrech"));
}

void TFZuschlag::FormCreate()
{
    // A definition is locked while it is edited; a save over one another program stored since it was read (the
    // lock taken after that save) is refused, and the definition is shown as stored.
    setupDefinitionTable(*TA_Verrech, QLatin1Char('Z'), true);
    // The save calls RecordDisplay back whenever it needs the page refreshed.
    save_ = definitionSave(*TA_Verrech, [this] { RecordDisplay(); });
    GR_Detailvar->Designer = false;
    // The sheet rows come from the same list that ShownValue searches by ID.
    loadSheet(*GR_Detailvar, surchargeSheetRows());
    // A new kind in the combo switches the page at once, before the definition is posted.
    ED_Zuschart->OnComboChange = [this](TsCustomEdit*) { controls::runGuarded([this] { RecordDisplay(); }); };
    // Choice rows show the line of their list that their stored value (or their preset) begins with; the group
    // rows are drawn disabled.
    grid::TsGridModel& model = *GR_Detailvar->gridModel();
    // Each cell handler keeps the one the model already had and calls it first, so earlier
    // formatting stays and this one is applied last. Rows whose "readonly" starts with 'J' are
    // greyed out; only the "Wert" column is rewritten through ShownValue.
    model.OnCellText = [this, shown = model.OnCellText](const grid::TColumnEh& column, QString& text, QColor& foreground) {
        if (shown)
            shown(column, text, foreground);
        TMemTable& s = *GR_Detailvar->Sheet();
        if (sheetText(s, "readonly").startsWith(QLatin1Char('J')))
            foreground = palette().color(QPalette::Disabled, QPalette::WindowText);
        else if (column.FieldName == QLatin1String("Wert"))
            text = ShownValue(s.FieldByName(QStringLiteral("ID")).AsInteger(), sheetText(s, "Wert"));
    };
    model.OnCellBackground = [this, background = model.OnCellBackground](const grid::TColumnEh& column, QColor& color) {
        if (background)
            background(column, color);
        if (sheetText(*GR_Detailvar->Sheet(), "readonly").startsWith(QLatin1Char('J')))
            color = palette().color(QPalette::Button);
    };
    GR_Detailvar->OnsButtonClick = [this](QWidget*, TMemTable&, QString&) {
        controls::runGuarded([this] { EditRowSelection(); });
    };
    // F2 or F4 without Ctrl or Alt clears the key only when an editor actually opened, so on any
    // other row the grid still handles the key itself.
    GR_Detailvar->OnKeyDown = [this](grid::TsGrid&, int& key, Qt::KeyboardModifiers modifiers) {
        if ((key == Qt::Key_F2 || key == Qt::Key_F4) && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
            bool opened = false;
            controls::runGuarded([&] { opened = EditRowSelection(); });
            if (opened)
                key = 0;
        } else if (key == Qt::Key_Cancel || (key == Qt::Key_Pause && (modifiers & Qt::ControlModifier))) {
            key = 0; // Ctrl+Break
            ED_Verrechnr->setFocus();
        }
    };
    TA_Verrech->AfterScroll = [this](TDataSet&) { RecordDisplay(); };
    // The reference cost type is stored as the selections write cost types ("4000", "4000.5"), not as the edit
    // shows it ("4000,00"); an emptied edit (0, which it shows empty) stores nothing. The edit shows a stored
    // number of either form.
    TA_Verrech->AfterOpen = [this](TDataSet&) {
        if (TField* f = TA_Verrech->FindField(QStringLiteral("SENDEKOART")))
            f->OnSetText = [](TField& field, const QString& text) {
                const QString key = costTypeText(text);
                field.SetAsString(key == QLatin1String("0") ? QString() : key);
            };
    };
    // A null field stands for the whole record (scroll, open), so the edit is refreshed then and
    // on a change of SENDEKOART, but not on changes of other fields.
    DS_Verrech->OnDataChange = [this](TDataSource&, TField* field) {
        if (!field || field->FieldName().compare(QLatin1String("SENDEKOART"), Qt::CaseInsensitive) == 0)
            showSendingCostType();
    };
    // KZVERTEIL takes the first letter of the kind edit, or of its first list line when the edit
    // is empty; for example "P ..." gives "P". The field is written only when it differs. The save
    // is begun and attached here, so that AfterPost can commit it or OnPostError can drop it.
    TA_Verrech->BeforePost = [this](TDataSet&) {
        const QString text = ED_Zuschart->Text().trimmed();
        const QString code = text.isEmpty() ? ED_Zuschart->Items().value(0).left(1) : text.left(1);
        if (TA_Verrech->FieldByName(QStringLiteral("KZVERTEIL")).AsString().trimmed() != code)
            TA_Verrech->FieldByName(QStringLiteral("KZVERTEIL")).SetAsString(code);
        save_->Begin();
        save_->Attach();
    };
    // The audit is shown only when Commit reports true.
    TA_Verrech->AfterPost = [this](TDataSet&) {
        // Once stored, the bar shows the definition's change: its time and operator.
        if (save_->Commit())
            showDefinitionAudit(*StatusBar1, *TA_Verrech);
    };
    // The edit that takes the lock shows what another program stored since the definition was read; the sheet
    // follows once the value that started the edit is in.
    TA_Verrech->AfterEdit = [this](TDataSet&) {
        // When nothing was adopted, the page and the sheet stay as they are.
        if (!save_->AdoptStored())
            return;
        RecordDisplay();
        // The reread is queued so that the value typed to start the edit is in first; it is
        // skipped while the sheet itself is in edit or insert, so a typed cell is not overwritten.
        QMetaObject::invokeMethod(
            this,
            [this] {
                TMemTable& sheet = *GR_Detailvar->Sheet();
                if (sheet.State() != dsEdit && sheet.State() != dsInsert)
                    GR_Detailvar->ReadFromDataSet();
            },
            Qt::QueuedConnection);
    };
    // A failed post drops the save begun in BeforePost.
    TA_Verrech->OnPostError = [this](TDataSet&, EDatabaseError&, TDataAction&) { save_->Drop(); };
    pNavBar1->OnButtonClick = [this](QObject* sender, bool& ok) { navBarClick(sender, ok); };
    addSaveShortcut(*this, *pNavBar1, *TA_Verrech);
}

void TFZuschlag::FormInit()
{
    TsForm::FormInit();
    // The table is opened here only when it is not open already.
    if (!TA_Verrech->Active())
        TA_Verrech->Open();
    const QString number = startNumber(StartValue);
    // An empty start number leaves the cursor where Open put it.
    if (!number.isEmpty())
        TA_Verrech->Locate(QStringLiteral("VERRECHNR"), number);
    // Called unconditionally, because neither a failed Locate nor a Locate that stays on the
    // current row is certain to fire AfterScroll.
    RecordDisplay();
}

void TFZuschlag::RecordDisplay()
{
    // The guard stops a refresh that the refresh itself triggers; the scope guard resets it even
    // when an exception leaves early.
    if (displaying_ || !TA_Verrech->Active())
        return;
    displaying_ = true;
    auto done = qScopeGuard([this] { displaying_ = false; });
    // A kind starting with 'P' shows the percentage page; any other kind, including an empty one,
    // shows the surcharge rate page.
    PC_Detail->setCurrentWidget(ED_Zuschart->Text().trimmed().startsWith(QLatin1Char('P')) ? TS_Prozentsatz : TS_Zuschlagsatz);
    showDefinitionAudit(*StatusBar1, *TA_Verrech);
    showSendingCostType();
    // The repaint makes OnCellText compute every value cell again.
    GR_Detailvar->viewport()->update();
}

void TFZuschlag::showSendingCostType()
{
    const TField* f = TA_Verrech->Active() ? TA_Verrech->FindField(QStringLiteral("SENDEKOART")) : nullptr;
    // The edit is set only for a single stored number, for example "4000.5" through floatText. A
    // list, a range or an empty value leaves the edit as the binding showed it.
    if (const auto number = f ? storedCostType(f->AsString()) : std::nullopt)
        ED_Sendekoart->SetText(data::floatText(*number));
}

QString TFZuschlag::ShownValue(int id, const QString& value) const
{
    // The row's own value: the definition's as read into the sheet, or one typed that waits for the save.
    for (const DefinitionSheetRow& r : surchargeSheetRows())
        if (r.id == id)
            return surchargeShownValue(r.button, r.list, r.preset, r.button == 1 || r.button == 2 ? value.trimmed() : value);
    return value;
}

bool TFZuschlag::EditRowSelection()
{
    TMemTable& s = *GR_Detailvar->Sheet();
    // Only a current row whose Button is "5" and whose field has a selection kind qualifies; an
    // empty sheet gives false.
    if (s.IsEmpty() || sheetText(s, "Button").trimmed() != QLatin1String("5"))
        return false;
    const QString field = sheetText(s, "Feldname").trimmed();
    if (surchargeSelectionKind(field).isNull())
        return false;
    const TField* f = TA_Verrech->FindField(field);
    // The current selection is read from the definition's field and trimmed; it is empty when the
    // field is missing. The result is true from here on, even when the editor is then cancelled.
    takeSelection(field, f ? f->AsString().trimmed() : QString());
    return true;
}

void TFZuschlag::ED_REFKOART1ButtonClick(TsEdit* edit)
{
    // A null edit, or one bound to a field without a selection kind, does nothing.
    if (edit && !surchargeSelectionKind(edit->DataField()).isNull())
        takeSelection(edit->DataField(), edit->Text().trimmed());
}

void TFZuschlag::takeSelection(const QString& field, const QString& current)
{
    // There is nothing to select for when the table is closed or holds no definition.
    if (!TA_Verrech->Active() || TA_Verrech->IsEmpty())
        return;
    const std::optional<QString> chosen = EditSelection(this, surchargeSelectionKind(field), current);
    if (!chosen)
        return; // cancelled: the old selection stays
    if (!surchargeEditing(*TA_Verrech))
        TA_Verrech->Edit();
    TA_Verrech->FieldByName(field).SetAsString(*chosen);
    // The sheet is reread so that its row shows the selection just written.
    GR_Detailvar->ReadFromDataSet();
}

void TFZuschlag::navBarClick(QObject* sender, bool& ok)
{
    // The bar actions get the number edit's mask and RecordDisplay as their refresh.
    const DefinitionBar bar{QStringLiteral("kzuschlag_405"), QStringLiteral("Zuschlag"), ED_Verrechnr->EditMask(),
                            [this] { RecordDisplay(); }};
    definitionBarClick(this, sender, *TA_Verrech, bar, ok);
}

// The decision is left to askBeforeClosing on the definition table, which is handed ReturnValue.
bool TFZuschlag::FormCloseQuery() { return askBeforeClosing(*TA_Verrech, ReturnValue); }

void TFZuschlag::closeEvent(QCloseEvent* e)
{
    // When the query refuses, the event is ignored and the form stays open.
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

} // namespace vamo::allocation
