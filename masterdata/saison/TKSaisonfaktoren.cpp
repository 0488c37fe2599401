/*
 * Edits the seasonal factors of table K_SAISON through a property sheet. RecordDisplay copies the
 * current K_SAISON record into a one-row memory table TA_Werte that the sheet grid GR_Werte reads.
 * A change in the sheet puts K_SAISON into edit and, through a queued call, rewrites the total
 * row, while beforePost sums the twelve periods of TA_Werte and copies all thirteen values back
 * into the record. DeleteRecord, CopyRecord, Report, the key handling and the close question work
 * on that same record.
 */
#include "masterdata/saison/TKSaisonfaktoren.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsDatagrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "masterdata/pattern/ReportVars.h"
#include "masterdata/pattern/TMasterForm.h"
#include "masterdata/saison/SeasonalSheet.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QShortcut>
#include <QStatusBar>

// Outside any namespace, as the resource initialiser requires.
static void initSaisonDesigns() { Q_INIT_RESOURCE(saison_designs); }

namespace vamo::masterdata {

namespace {

// Edit and insert both count as a pending change.
bool seasonEditing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

QString seasonFieldText(const TDataSet& ds, const char* name)
{
    // A field missing from the data set yields an empty text instead of a failure.
    const TField* f = ds.FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}

} // namespace

TKSaisonfaktoren::TKSaisonfaktoren(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TKSaisonfaktoren::~TKSaisonfaktoren()
{
    // A pending edit is cancelled, under runGuarded, before the form goes.
    if (TA_Saison && TA_Saison->Active() && seasonEditing(*TA_Saison))
        controls::runGuarded([this] { TA_Saison->Cancel(); });
    if (TA_Saison) {
        // The scroll and cancel handlers capture this and call RecordDisplay, so they are cleared
        // before the form's members are destroyed.
        TA_Saison->AfterScroll = nullptr;
        TA_Saison->AfterCancel = nullptr;
    }
}

void TKSaisonfaktoren::bindFields(forms::ComponentBinder& b)
{
    b.bind(TA_Saison, QStringLiteral("TA_Saison"))
        .bind(DS_Saison, QStringLiteral("DS_Saison"))
        .bind(TA_Werte, QStringLiteral("TA_Werte"))
        .bind(DS_Werte, QStringLiteral("DS_Werte"))
        .bind(GR_Werte, QStringLiteral("GR_Werte"))
        .bind(NV_Verteil, QStringLiteral("NV_Verteil"))
        .bind(ED_Saisonrnr, QStringLiteral("ED_Saisonrnr"))
        .bind(ED_Bezeich, QStringLiteral("ED_Bezeich"))
        .bind(StatusBar1, QStringLiteral("StatusBar1"));
}

void TKSaisonfaktoren::FormCreate()
{
    setProperty("HelpKeyword", QStringLiteral("Saisonfaktoren"));
    // The sheet's rows come from seasonalSheetDefs; the first column shows the captions and the
    // second the values.
    GR_Werte->SetFielddefs(seasonalSheetDefs());
    // The titles are set only for columns that exist, so a definition with fewer columns leaves
    // the rest alone.
    if (!GR_Werte->Columns().empty()) {
        GR_Werte->Columns()[0].Title.Caption = QStringLiteral("Bezeichnung");
        GR_Werte->Columns()[0].Footer.Value = QStringLiteral("Gesamt");
    }
    if (GR_Werte->Columns().size() > 1)
        GR_Werte->Columns()[1].Title.Caption = QStringLiteral("Wert");
    GR_Werte->ColumnsChanged();
    // Every value the sheet stores runs fieldUpdate, which marks the record changed and triggers
    // the total.
    GR_Werte->OnsFieldUpdate = [this](QWidget*, TMemTable& sheet, QString&) { fieldUpdate(sheet); };
    GR_Werte->installEventFilter(this);
    // A value confirmed in the cell editor (Return, Tab) is posted into the sheet at once: the record counts as
    // changed and the total follows.
    if (QAbstractItemDelegate* delegate = GR_Werte->itemDelegate())
        connect(delegate, &QAbstractItemDelegate::closeEditor, this,
                [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                    // An editor closed by cancelling posts nothing.
                    if (hint == QAbstractItemDelegate::RevertModelCache)
                        return;
                    // Queued so the post runs after the delegate has finished closing the editor.
                    QMetaObject::invokeMethod(
                        this, [this] { controls::runGuarded([this] { PostSheet(); }); }, Qt::QueuedConnection);
                });

    TA_Saison->AfterScroll = [this](TDataSet&) { RecordDisplay(); };
    TA_Saison->AfterCancel = [this](TDataSet&) { RecordDisplay(); };
    TA_Saison->BeforePost = [this](TDataSet&) { beforePost(); };
    // Set anew before every insert so a new row gets the current user as creator and the server
    // time.
    TA_Saison->BeforeInsert = [this](TDataSet&) {
        TA_Saison->Defaultfields = QStringLiteral("ANLBED=") + BasisDefs().GetValue(QStringLiteral("BedName"))
                                   + QStringLiteral("\r\nANLDATUM=\"NOW\"");
    };
    NV_Verteil->OnButtonClick = [this](QObject* sender, bool& ok) {
        const QString word = sender ? sender->objectName().toUpper() : QString();
        // ok = false keeps the navigation bar from deleting on its own; DeleteRecord asks first.
        if (word == QLatin1String("DELETE")) {
            ok = false;
            DeleteRecord();
        } else if (word == QLatin1String("COPY")) {
            CopyRecord();
        }
    };
    NV_Verteil->OnReportClick = [this](QObject* item) {
        auto* action = qobject_cast<QAction*>(item);
        // A sender that is not an action yields an empty caption.
        Report(action ? action->text() : QString());
    };
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        // Ctrl+S does something only while the record is being edited and the bar has a SAVE
        // button, which it then clicks.
        if (TA_Saison->Active() && seasonEditing(*TA_Saison) && NV_Verteil->Button(QStringLiteral("SAVE")))
            controls::runGuarded([this] { NV_Verteil->Click(QStringLiteral("SAVE")); });
    });
}

void TKSaisonfaktoren::FormInit()
{
    TsForm::FormInit();
    // The table is opened only if the design left it closed, and the first record is then shown.
    if (!TA_Saison->Active())
        TA_Saison->Open();
    RecordDisplay();
}

// --- Record display and the working copy

void TKSaisonfaktoren::RecordDisplay()
{
    // A call made while a display is running, or before the table is open, returns at once; the
    // scope guard clears the flag even when a step throws.
    if (displaying_ || !TA_Saison->Active())
        return;
    displaying_ = true;
    auto done = qScopeGuard([this] { displaying_ = false; });
    const QStringList texts{
        sTranslateFmt(QStringLiteral("Angelegt: %s/%s"), QStringLiteral("ksaison_49"),
                      {seasonFieldText(*TA_Saison, "ANLDATUM"), seasonFieldText(*TA_Saison, "ANLBED")}),
        sTranslateFmt(QStringLiteral("Geändert: %s/%s"), QStringLiteral("ksaison_52"),
                      {seasonFieldText(*TA_Saison, "AENDDATUM"), seasonFieldText(*TA_Saison, "AENDBED")})};
    const auto panels = StatusBar1->findChildren<QLabel*>(QStringLiteral("_vamo_panel"), Qt::FindDirectChildrenOnly);
    // Only as many panels as both lists have are filled; the tooltip always carries both texts.
    for (qsizetype i = 0; i < panels.size() && i < texts.size(); ++i)
        panels[i]->setText(texts[i]);
    StatusBar1->setToolTip(texts.join(QStringLiteral("\r\n")));

    // TA_Werte is rebuilt each time with exactly the fields of K_SAISON, so the copy by index
    // below lines up field for field.
    TA_Werte->Close();
    TA_Werte->FieldDefs().Clear();
    for (int i = 0; i < TA_Saison->FieldCount(); ++i) {
        const TField* f = TA_Saison->Fields(i);
        TA_Werte->FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), false);
    }
    TA_Werte->CreateTable();
    TA_Werte->Open();
    TA_Werte->Append();
    // On an empty table the single row is posted without values, so the sheet shows empty cells.
    if (!TA_Saison->IsEmpty())
        for (int i = 0; i < TA_Saison->FieldCount(); ++i)
            TA_Werte->Fields(i)->SetValue(TA_Saison->Fields(i)->Value());
    TA_Werte->Post();
    // The grid reads the fresh row; without this it would keep showing the previous record.
    GR_Werte->ReadFromDataSet();
}

QString TKSaisonfaktoren::SheetValue(const QString& fieldName) const
{
    return GR_Werte->GetFieldValue(fieldName);
}

void TKSaisonfaktoren::fieldUpdate(TMemTable& sheet)
{
    // The first value typed puts the record into edit, so AskSaveChanges and Ctrl+S see a change.
    if (TA_Saison->Active() && !seasonEditing(*TA_Saison))
        TA_Saison->Edit();
    // The total row itself is written by the total; every other row recomputes it once its own post is done.
    if (totalling_ || sheet.FieldByName(QStringLiteral("Feldname")).AsString().trimmed() == seasonalFieldName(SeasonalPeriods))
        return;
    // Queued so the total is read after the current row's post has finished.
    QMetaObject::invokeMethod(this, [this] { controls::runGuarded([this] { RecomputeTotal(); }); }, Qt::QueuedConnection);
}

void TKSaisonfaktoren::PostSheet()
{
    TMemTable* sheet = GR_Werte->Sheet();
    // A sheet not in edit or insert is left untouched, so calling this twice posts once.
    if (sheet && sheet->Active() && seasonEditing(*sheet))
        sheet->Post();
}

void TKSaisonfaktoren::RecomputeTotal()
{
    TMemTable& sheet = *GR_Werte->Sheet();
    // While a row is still being edited its value is not final, so the total waits.
    if (seasonEditing(sheet))
        return;
    QStringList factors;
    for (int i = 0; i < SeasonalPeriods; ++i)
        factors << SheetValue(seasonalFieldName(i));
    // Twelve factors of "1" sum to 12.0 and are written as "12".
    const QString total = factorText(factorTotal(factors));
    const int row = sheet.RecNo();
    // totalling_ makes fieldUpdate skip the writes done here; the guard clears it and returns to
    // the row the user was on, if that row still exists.
    totalling_ = true;
    auto restore = qScopeGuard([&] {
        totalling_ = false;
        if (row > 0 && row <= sheet.RecordCount())
            sheet.SetRecNo(row);
    });
    if (sheet.Locate(QStringLiteral("Feldname"), seasonalFieldName(SeasonalPeriods))) {
        sheet.Edit();
        sheet.FieldByName(QStringLiteral("Wert")).SetAsString(total);
        sheet.Post();
    }
}

void TKSaisonfaktoren::beforePost()
{
    // Only when TA_Werte is being edited are the factors and total written back.
    if (!seasonEditing(*TA_Werte))
        return; // only the header changed: the factors and the total stay as they were
    // UpdateRecord takes pending control values into TA_Werte before the fields are read.
    TA_Werte->UpdateRecord();
    double sum = 0;
    for (int i = 0; i < SeasonalPeriods; ++i)
        sum += TA_Werte->FieldByName(seasonalFieldName(i)).AsFloat();
    // The stored total is summed from TA_Werte's own fields, not taken from the sheet's total row.
    TA_Werte->FieldByName(seasonalFieldName(SeasonalPeriods)).SetAsFloat(sum);
    TA_Werte->Post();
    // The loop includes index 12, so "Gesamt" is copied together with the twelve periods.
    for (int i = 0; i <= SeasonalPeriods; ++i) {
        const QString name = seasonalFieldName(i);
        TA_Saison->FieldByName(name).SetValue(TA_Werte->FieldByName(name).Value());
    }
}

// --- Delete, copy, report, keys, close

void TKSaisonfaktoren::DeleteRecord()
{
    // Nothing happens without an open table and a record.
    if (!TA_Saison->Active() || TA_Saison->IsEmpty())
        return;
    // The scroll handler is detached so the scrolls during the delete do not redisplay halfway;
    // the guard attaches it again and shows the current record once, also after "No" or a failure.
    const auto display = TA_Saison->AfterScroll;
    TA_Saison->AfterScroll = nullptr;
    auto attach = qScopeGuard([this, display] {
        TA_Saison->AfterScroll = display;
        controls::runGuarded([this] { RecordDisplay(); });
    });
    // Only the answer mrYes goes on to the delete.
    if (sMessageDlg(QStringLiteral("_JN?"), QStringLiteral("LÖSCHEN"), QStringLiteral("Datensatz löschen ?"),
                    QStringLiteral("ksaison_165"), {})
        != mrYes)
        return;
    try {
        TA_Saison->Delete();
        // After the delete, the record lock is released only when a lock reference exists.
        const QString reference = TA_Saison->LockReference();
        if (!reference.isEmpty())
            TA_Saison->UnlockRecord(QStringLiteral("K_SAISON"), reference);
    } catch (...) {
        // On failure the table moves to its first record before the error goes on to the caller.
        controls::runGuarded([this] { TA_Saison->First(); });
        throw;
    }
}

void TKSaisonfaktoren::CopyRecord()
{
    // A copy needs a record with a non-empty SAISONNR.
    if (!TA_Saison->Active() || TA_Saison->IsEmpty() || seasonFieldText(*TA_Saison, "SAISONNR").isEmpty())
        return;
    CopyRequest c;
    c.table = QStringLiteral("K_SAISON");
    c.keyColumn = QStringLiteral("saisonnr");
    c.captionWord = QStringLiteral("Saisonfaktor");
    c.leftOut = QStringLiteral("saisonnr");
    // The new key is typed with the key edit's mask; saisonnr is left out of the copied columns.
    c.mask = ED_Saisonrnr->EditMask();
    c.dialogClass = QStringLiteral("TStammKopieren");
    const QString key = runCopyDialog(this, NV_Verteil->Button(QStringLiteral("COPY")), c, seasonFieldText(*TA_Saison, "SAISONNR"));
    // An empty key means the dialog was cancelled; otherwise the table moves to the copy.
    if (!key.isEmpty())
        TA_Saison->Locate(QStringLiteral("saisonnr"), key);
}

void TKSaisonfaktoren::Report(const QString& menuCaption)
{
    QString caption = menuCaption;
    // "&" is stripped, so the menu caption "&Liste" looks for the reports "KListe*.fr4".
    caption.remove(QLatin1Char('&'));
    BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("zqReporter4.dll"), 1,
                               reportStartText(QStringLiteral("K") + caption + QStringLiteral("*.fr4")));
}

bool TKSaisonfaktoren::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == GR_Werte) {
        // Entering the grid jumps to the sheet's first row unless a row is being edited.
        if (e->type() == QEvent::FocusIn && GR_Werte->Sheet()->Active() && !seasonEditing(*GR_Werte->Sheet()))
            controls::runGuarded([this] { GR_Werte->Sheet()->First(); });
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // Tab leaves the grid for the key edit, posting a pending change first; returning true
            // keeps the grid from handling Tab.
            if (k->key() == Qt::Key_Tab) {
                controls::runGuarded([this] {
                    if (seasonEditing(*TA_Saison))
                        TA_Saison->Post();
                    ED_Saisonrnr->setFocus();
                });
                return true;
            }
            // Ctrl+V puts the record into edit so a pasted value counts as a change; the key still
            // reaches the grid.
            if (k->key() == Qt::Key_V && (k->modifiers() & Qt::ControlModifier) && !seasonEditing(*TA_Saison))
                controls::runGuarded([this] { TA_Saison->Edit(); });
        }
    }
    return TsForm::eventFilter(watched, e);
}

bool TKSaisonfaktoren::FormCloseQuery()
{
    // A closed table has nothing to save.
    if (!TA_Saison->Active())
        return true;
    bool mayClose = false;
    // A value typed but not yet confirmed counts as a change too.
    if (!controls::runGuarded([this] { PostSheet(); }))
        return false;
    // AskSaveChanges decides; if it fails, mayClose stays false.
    controls::runGuarded([this, &mayClose] { mayClose = AskSaveChanges(*TA_Saison); });
    // The working copy is closed only when the form may really close.
    if (mayClose)
        TA_Werte->Close();
    return mayClose;
}

void TKSaisonfaktoren::closeEvent(QCloseEvent* e)
{
    // A refused close leaves the window open.
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

void registerSaisonfaktorenForm()
{
    // Runs once per process; later calls reuse the stored result.
    static const bool done = [] {
        initSaisonDesigns();
        forms::registerFormClass(QStringLiteral("TKSaisonfaktoren"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TKSaisonfaktoren>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::masterdata
