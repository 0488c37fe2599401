#include "allocation/definitions/TFVerteilung.h"

#include "allocation/definitions/DefinitionActions.h"
#include "allocation/definitions/DefinitionSave.h"
#include "allocation/definitions/DefinitionCopy.h"
#include "allocation/definitions/ReceiverCheck.h"
#include "allocation/definitions/SavedRows.h"
#include "allocation/selection/SelectionEditor.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/db/DatabaseError.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/GridEditors.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "framework/table/WriteSql.h"
#include "masterdata/gruppen/TKGruppen.h"
#include "masterdata/kontier/DefinitionUse.h"
#include "masterdata/pattern/QueryLoad.h"
#include "masterdata/pattern/TMasterForm.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/datamodule/VamoColors.h"
#include "shell/ktools/GridButton.h"
#include "shell/ktools/MasterLookups.h"
#include "shell/ktools/ValueTexts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>

// Outside any namespace, as the resource initialiser requires.
static void initDistributionDesigns() { Q_INIT_RESOURCE(allocation_definitions_designs); }

namespace vamo::allocation {

namespace {

const char* const kActivitySql =
    " select a.leistnr,b.bezeich,b.einheit  from k_mengen a  left outer join k_leistung b on (a.leistnr = b.leistnr)"
    "  where a.ktnr = :Ktnr  and (select c.rok from BRQ_VAMO_KOARTNR_INREF(a.leistnr,:refleistnr,\"J\") c) = 1"
    "  group by a.leistnr,b.bezeich,b.einheit  order by a.leistnr ";
// In the rows' own order: a save numbers them as they stand.
const char* const kRowsSql = "select * from k_verteil where verteilnr = :verteilnr order by posnr";
// The one-character codes the drop-down lists of the header and the range page write.
const char* const kCodeFields[] = {"KZZUORD", "KZREFKST1", "KZREFKTR1"};

bool inEdit(const TDataSet* ds)
{
    return ds && ds->Active() && (ds->State() == dsEdit || ds->State() == dsInsert);
}

bool hasRecord(const TDataSet* ds) { return ds && ds->Active() && !ds->IsEmpty(); }

// The rows of a table of distribution rows (columns in upper case, without the account's name shown beside them);
// the current row stays current.
std::vector<DistributionRow> distributionRowsOf(TDataSet& t)
{
    std::vector<DistributionRow> rows;
    if (!t.Active())
        return rows;
    const ControlsOff quiet(t);
    const int current = t.RecNo();
    for (t.First(); !t.Eof(); t.Next()) {
        DistributionRow r;
        for (int i = 0; i < t.FieldCount(); ++i)
            if (const QString name = t.Fields(i)->FieldName().toUpper(); name != QLatin1String("KTNRBEZ"))
                r.insert(name, t.Fields(i)->Value());
        rows.push_back(r);
    }
    if (current > 0)
        t.SetRecNo(current);
    return rows;
}

QString distributionFieldText(const TDataSet& ds, const char* name)
{
    const TField* f = ds.FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsString().trimmed() : QString();
}

// The first line of a start value: the name before "=" and the value after it.
bool startKey(const QString& start, QString& name, QString& value)
{
    const QString first = start.split(QLatin1Char('\n')).value(0).remove(QLatin1Char('\r'));
    const qsizetype eq = first.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    name = first.left(eq).trimmed();
    value = first.mid(eq + 1).trimmed();
    return !name.isEmpty() && !value.isEmpty();
}

} // namespace

TFVerteilung::TFVerteilung(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TFVerteilung::~TFVerteilung()
{
    dropSave();
}

const DistributionVariant& TFVerteilung::Variant() const { return distributionVariantOf(formKey()); }

QByteArray TFVerteilung::builtInDesign() const
{
    forms::initDesignResources();
    initDistributionDesigns();
    QFile file(QStringLiteral(":/designs/TFVerteilung.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll();
    const DistributionVariant& v = Variant();
    if (v.kind == QLatin1Char('V'))
        return text;
    const DistributionVariant& d = distributionVariant(QLatin1Char('V'));
    using masterdata::designString;
    const auto swap = [&text](const QString& from, const QString& to) {
        text.replace(designString(from), designString(to));
    };
    text.replace("object FVerteilung: TFVerteilung", "object " + v.formClass.mid(1).toLatin1() + ": " + v.formClass.toLatin1());
    swap(d.numberLabel, v.numberLabel);
    swap(d.lookup, v.lookup);
    swap(d.fixedText, v.fixedText);
    swap(d.activityText, v.activityText);
    for (int i = 0; i < d.allocationItems.size(); ++i)
        swap(d.allocationItems[i], v.allocationItems.value(i));
    text.replace("Caption = " + designString(d.caption) + '\n', "Caption = " + designString(v.caption) + '\n');
    text.replace("Value = 'V'", "Value = " + designString(QString(v.kind)));
    return text;
}

void TFVerteilung::bindFields(forms::ComponentBinder& b)
{
    b.bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(LA_Verrechnr, QStringLiteral("LA_Verrechnr"))
        .bind(ED_Verrechnr, QStringLiteral("ED_Verrechnr"))
        .bind(ED_Bezeich, QStringLiteral("ED_Bezeich"))
        .bind(ED_Verteilerart, QStringLiteral("ED_Verteilerart"))
        .bind(ED_Zuord, QStringLiteral("ED_Zuord"))
        .bind(LA_Sendekoart, QStringLiteral("LA_Sendekoart"))
        .bind(ED_Sendekoart, QStringLiteral("ED_Sendekoart"))
        .bind(PC_Mengen, QStringLiteral("PC_Mengen"))
        .bind(TS_Festwerte, QStringLiteral("TS_Festwerte"))
        .bind(TS_Leistung, QStringLiteral("TS_Leistung"))
        .bind(TS_Bereiche, QStringLiteral("TS_Bereiche"))
        .bind(TS_ReferenzTabelle, QStringLiteral("TS_ReferenzTabelle"))
        .bind(LA_Festwerte, QStringLiteral("LA_Festwerte"))
        .bind(Label2, QStringLiteral("Label2"))
        .bind(ED_Refleistnr, QStringLiteral("ED_Refleistnr"))
        .bind(GR_Festwerte, QStringLiteral("GR_Festwerte"))
        .bind(GR_Leistung, QStringLiteral("GR_Leistung"))
        .bind(ED_refkst1, QStringLiteral("ED_refkst1"))
        .bind(ED_KZREFKST1, QStringLiteral("ED_KZREFKST1"))
        .bind(ED_refktr1, QStringLiteral("ED_refktr1"))
        .bind(ED_KZREFKTR1, QStringLiteral("ED_KZREFKTR1"))
        .bind(ED_REFKOART1, QStringLiteral("ED_REFKOART1"))
        .bind(ED_RefKoart, QStringLiteral("ED_RefKoart"))
        .bind(GR_Referenz, QStringLiteral("GR_Referenz"))
        .bind(StatusBar1, QStringLiteral("StatusBar1"))
        .bind(TA_Verrech, QStringLiteral("TA_Verrech"))
        .bind(DS_Verrech, QStringLiteral("DS_Verrech"))
        .bind(TA_Verteil, QStringLiteral("TA_Verteil"))
        .bind(DS_Verteil, QStringLiteral("DS_Verteil"))
        .bind(TA_CpyVerteil, QStringLiteral("TA_CpyVerteil"))
        .bind(TA_Leistung, QStringLiteral("TA_Leistung"))
        .bind(DS_Leistung, QStringLiteral("DS_Leistung"));
}

void TFVerteilung::FormCreate()
{
    const DistributionVariant& v = Variant();
    TA_Verrech->Satzarten().ParamByName(QStringLiteral("kzverrech")).Value = QString(v.kind);
    // The definition is locked while it is edited; a save over one another program stored since it was read (the
    // lock taken after that save) is refused, and the definition is shown as stored, its rows with it.
    save_ = definitionSave(*TA_Verrech, [this] {
        reloadRows_ = true;
        RecordChanged();
    });
    LA_Sendekoart->setVisible(v.sendingCostType);
    ED_Sendekoart->setVisible(v.sendingCostType);
    PC_Mengen->setCurrentWidget(TS_Festwerte);
    ReturnValue.clear();

    ED_Verteilerart->OnComboChange = [this](TsCustomEdit*) { controls::runGuarded([this] { RecordChanged(); }); };
    for (TsEdit* edit : {ED_Refleistnr, ED_refkst1, ED_refktr1, ED_REFKOART1, ED_RefKoart, ED_Sendekoart})
        edit->OnButtonClick = [this, edit](TsCustomEdit*, const QString&, bool& ok) {
            ok = false;
            controls::runGuarded([this, edit] { EditSelectionOf(edit); });
        };
    // Leaving the activity selection lists the activity types it takes in.
    connect(ED_Refleistnr, &QLineEdit::editingFinished, this, [this] { controls::runGuarded([this] { RecordChanged(); }); });
    setupGrid(GR_Festwerte);
    setupGrid(GR_Referenz);
    GR_Leistung->OnKeyDown = [this](grid::TsGrid& g, int& key, Qt::KeyboardModifiers m) { gridKey(g, key, m); };

    // The rows are stored with the definition: the form's level governs adding, changing and removing them.
    TA_Verteil->GuardWrites = true;
    TA_Verteil->BeforePost = [this](TDataSet&) { beforeRowPost(); };
    // A row goes into edit, is added or removed only once the definition is edited and holds its lock: a refused
    // lock leaves the rows as they are, and the next try takes the lock again.
    TA_Verteil->BeforeEdit = [this](TDataSet&) { touchDefinition(); };
    TA_Verteil->BeforeInsert = [this](TDataSet&) { touchDefinition(false); };
    TA_Verteil->BeforeDelete = [this](TDataSet&) { touchDefinition(); };
    // The edit that takes the lock shows the definition and the rows another operator saved since they were read.
    TA_Verrech->AfterEdit = [this](TDataSet&) {
        if (attached_ && save_->AdoptStored())
            RecordChanged();
        readOthersRows();
    };
    TA_Verrech->BeforePost = [this](TDataSet&) { beforeDefinitionPost(); };
    TA_Verrech->AfterPost = [this](TDataSet&) { afterDefinitionPost(); };
    // A definition whose own statement fails is saved with none of its rows.
    TA_Verrech->OnPostError = [this](TDataSet&, EDatabaseError&, TDataAction&) { dropSave(); };
    TA_Verrech->AfterCancel = [this](TDataSet&) {
        reloadRows_ = true;
        RecordChanged();
    };

    pNavBar1->OnButtonClick = [this](QObject* sender, bool& ok) {
        const QString word = sender ? sender->objectName().toUpper() : QString();
        if (word == QLatin1String("INSERT")) {
            ok = false;
            controls::runGuarded([this] { InsertDefinition(); });
        } else if (word == QLatin1String("DELETE")) {
            ok = false;
            controls::runGuarded([this] { DeleteDefinition(); });
        } else if (word == QLatin1String("COPY")) {
            ok = false;
            controls::runGuarded([this] { CopyDefinition(); });
        }
    };
    // Ctrl+S saves while the definition is edited.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        if (editing())
            controls::runGuarded([this] { pNavBar1->Click(QStringLiteral("SAVE")); });
    });
}

void TFVerteilung::setupGrid(grid::TsGrid* g)
{
    g->OnEditButtonClick = [this, g](grid::TsGrid&, const grid::TColumnEh&) {
        controls::runGuarded([this, g] { ktools::CallGridButton(g, this); });
    };
    g->OnKeyDown = [this](grid::TsGrid& sender, int& key, Qt::KeyboardModifiers m) { gridKey(sender, key, m); };
    // Every cell in the edit colour; the description, read-only, in the disabled colour with the account's name.
    g->gridModel()->OnCellText = [this](const grid::TColumnEh& column, QString& text, QColor&) {
        if (column.FieldName.trimmed().compare(QLatin1String("ktnrbez"), Qt::CaseInsensitive) == 0 &&
            TA_Verteil->Active())
            text = ktools::LookupKeyColumn(*BasisDefs().Database, *TA_Verteil, QStringLiteral("ktnr"),
                                           QStringLiteral("BEZEICH1"));
    };
    g->gridModel()->OnCellBackground = [](const grid::TColumnEh& column, QColor& background) {
        const datamodule::TVamoColors& colors = datamodule::DM_Vamo().Colors();
        const bool description = column.FieldName.trimmed().compare(QLatin1String("ktnrbez"), Qt::CaseInsensitive) == 0;
        background = datamodule::ColorOf(description ? colors.EditDisabled : colors.EditEnabled);
    };
}

void TFVerteilung::gridKey(grid::TsGrid& g, int& key, Qt::KeyboardModifiers modifiers)
{
    const bool lookupGrid = &g == GR_Festwerte || &g == GR_Referenz;
    if (lookupGrid && (key == Qt::Key_Insert || key == Qt::Key_F2 || key == Qt::Key_F4)) {
        const bool insertKey = key == Qt::Key_Insert;
        key = 0;
        // Ins is taken for adding a receiver: where the level adds none it does nothing, so that its choice never
        // replaces the account of the current row (F2, F4 and the button still change that account).
        if (insertKey && !table::formAllowsWrite(this, data::WriteKind::Insert))
            return;
        controls::runGuarded([this, &g] { ktools::CallGridButton(&g, this); });
        return;
    }
    // Ctrl+Del removes the current row; the save of the definition removes it from the database.
    if (lookupGrid && key == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
        key = 0;
        controls::runGuarded([this] { DeleteRow(); });
        return;
    }
    // Down on the last row adds a row, as in every data grid.
    if (lookupGrid && key == Qt::Key_Down && modifiers == Qt::NoModifier && TA_Verteil->Active() &&
        (TA_Verteil->State() == dsInsert || TA_Verteil->IsEmpty() || TA_Verteil->RecNo() == TA_Verteil->RecordCount())) {
        key = 0;
        controls::runGuarded([this] {
            postRow();
            TA_Verteil->Append();
        });
        return;
    }
    // The apportionment leaves Tab to the grids of its rows.
    if (lookupGrid && !Variant().dropRowsWithoutAccount)
        return;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        const bool back = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
        key = 0;
        focusNextPrevChild(!back);
    }
}

void TFVerteilung::FormInit()
{
    TsForm::FormInit();
    ReturnValue.clear();
    controls::runGuarded([this] {
        QCoreApplication::processEvents();
        startKtnr_ = sTextValue(StartValue, QStringLiteral("Ktnr")).trimmed();
        const QString description =
            startKtnr_.isEmpty() ? QString()
                                 : ktools::LookupBezeich1(*BasisDefs().Database, startKtnr_.left(1), startKtnr_.mid(1));
        Label2->setText(activityPageCaption(Variant().activityText, startKtnr_, description));
        if (!TA_Verrech->Active())
            TA_Verrech->Open();
        QString name, value;
        if (startKey(StartValue, name, value)) {
            const TField* f = TA_Verrech->FindField(name);
            if (f && isIntegerType(f->DataType()))
                TA_Verrech->Locate(f->FieldName(), value.toLongLong());
            else if (f)
                TA_Verrech->Locate(f->FieldName(), value);
        }
        TA_Verrech->AfterScroll = [this](TDataSet&) { controls::runGuarded([this] { RecordChanged(); }); };
        attached_ = true;
        RecordChanged();
    });
}

QString TFVerteilung::currentNumber() const { return hasRecord(TA_Verrech) ? distributionFieldText(*TA_Verrech, "verrechnr") : QString(); }

int TFVerteilung::currentVerteilnr() const
{
    return hasRecord(TA_Verrech) ? distributionFieldText(*TA_Verrech, "VERTEILNR").toInt() : 0;
}

bool TFVerteilung::editing() const { return inEdit(TA_Verrech) || inEdit(TA_Verteil); }

void TFVerteilung::RecordChanged()
{
    // Nothing before the start, nor while the form moves the data set itself (insert, delete, closing).
    if (!attached_ || !TA_Verrech || !TA_Verrech->Active())
        return;
    const QString kindText = ED_Verteilerart->Text();
    switch (distributionPageOf(kindText)) {
    case DistributionPage::Activities:
        PC_Mengen->setCurrentWidget(TS_Leistung);
        loadActivities();
        break;
    case DistributionPage::Range:
        PC_Mengen->setCurrentWidget(TS_Bereiche);
        break;
    case DistributionPage::ReferenceTable:
        PC_Mengen->setCurrentWidget(TS_ReferenzTabelle);
        break;
    case DistributionPage::FixedValues:
        PC_Mengen->setCurrentWidget(TS_Festwerte);
        break;
    }
    if (reloadRows_ || loadedVerteilnr_ != currentVerteilnr())
        loadDistributionRows();
    updateStatusBar();
}

void TFVerteilung::loadActivities()
{
    masterdata::loadQueryInto(datamodule::DM_Vamo().TA_SQL, *TA_Leistung, QLatin1String(kActivitySql), [this](TsTable& q) {
        q.ParamByName(QStringLiteral("Ktnr")).Value = startKtnr_;
        q.ParamByName(QStringLiteral("refleistnr")).Value = ED_Refleistnr->Text();
    });
}

void TFVerteilung::loadDistributionRows()
{
    const int verteilnr = currentVerteilnr();
    rowsQuiet_ = true; // loading is no edit of the definition
    auto restore = qScopeGuard([this] { rowsQuiet_ = false; });
    TsTable& q = datamodule::DM_Vamo().TA_SQL;
    const auto bind = [verteilnr](TsTable& t) { t.ParamByName(QStringLiteral("verteilnr")).Value = verteilnr; };
    masterdata::loadQueryInto(q, *TA_CpyVerteil, QLatin1String(kRowsSql), bind, {QStringLiteral("ktnrbez")});
    masterdata::loadQueryInto(q, *TA_Verteil, QLatin1String(kRowsSql), bind, {QStringLiteral("ktnrbez")});
    loadedVerteilnr_ = verteilnr;
    reloadRows_ = false;
}

void TFVerteilung::touchDefinition(bool onCurrentRow)
{
    if (!attached_ || rowsQuiet_ || !hasRecord(TA_Verrech) || inEdit(TA_Verrech))
        return;
    currentRowGone_ = false;
    try {
        TA_Verrech->Edit();
    } catch (...) {
        dropTypedValue();
        throw;
    }
    // The row about to be edited or removed was removed by another operator meanwhile: the rows as saved show.
    if (onCurrentRow && currentRowGone_)
        Abort();
}

void TFVerteilung::dropTypedValue()
{
    // Closed once the editor's own refusal is over: what was typed is gone, the cell shows the row as stored and
    // the next key opens an empty editor again.
    for (grid::TsGrid* g : {GR_Festwerte, GR_Referenz}) {
        auto* delegate = qobject_cast<grid::TsGridDelegate*>(g->itemDelegate());
        QWidget* editor = delegate ? delegate->openEditor() : nullptr;
        if (!editor)
            continue;
        QMetaObject::invokeMethod(
            g,
            [delegate = QPointer(delegate), editor = QPointer(editor)] {
                if (delegate && editor && delegate->openEditor() == editor)
                    emit delegate->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            },
            Qt::QueuedConnection);
    }
}

void TFVerteilung::readOthersRows()
{
    if (!attached_ || !TA_Verteil->Active() || !TA_CpyVerteil->Active() || inEdit(TA_Verteil) ||
        !loadedVerteilnr_ || *loadedVerteilnr_ != currentVerteilnr() || currentVerteilnr() <= 0)
        return;
    rowsQuiet_ = true;
    auto restore = qScopeGuard([this] { rowsQuiet_ = false; });
    const std::vector<DistributionRow> shown = distributionRowsOf(*TA_Verteil);
    const std::vector<DistributionRow> read = distributionRowsOf(*TA_CpyVerteil);
    const int verteilnr = currentVerteilnr();
    masterdata::loadQueryInto(datamodule::DM_Vamo().TA_SQL, *TA_CpyVerteil, QLatin1String(kRowsSql),
                              [verteilnr](TsTable& t) { t.ParamByName(QStringLiteral("verteilnr")).Value = verteilnr; },
                              {QStringLiteral("ktnrbez")});
    const std::vector<DistributionRow> saved = distributionRowsOf(*TA_CpyVerteil);
    if (sameDistributionRows(saved, read))
        return;
    const MergedRows merged = withSavedRows(shown, read, saved);
    const int current = TA_Verteil->IsEmpty() ? -1 : TA_Verteil->RecNo() - 1;
    {
        const ControlsOff quiet(*TA_Verteil);
        const LoadingRows loading(*TA_Verteil);
        TA_Verteil->EmptyTable();
        for (const DistributionRow& r : merged.rows) {
            TA_Verteil->Append();
            for (auto it = r.begin(); it != r.end(); ++it)
                if (TField* f = TA_Verteil->FindField(it.key()))
                    f->SetValue(it.value());
            TA_Verteil->Post();
        }
        const int at = current >= 0 && current < int(merged.shownAt.size()) ? merged.shownAt[size_t(current)] : -1;
        currentRowGone_ = current >= 0 && at < 0;
        TA_Verteil->First();
        if (at >= 0)
            TA_Verteil->SetRecNo(at + 1);
    }
}

void TFVerteilung::DeleteRow()
{
    if (!TA_Verteil->Active())
        return;
    if (TA_Verteil->State() == dsInsert) {
        // A row not yet posted is simply given up.
        TA_Verteil->Cancel();
        touchDefinition();
        return;
    }
    if (TA_Verteil->IsEmpty())
        return;
    if (TA_Verteil->State() == dsEdit)
        TA_Verteil->Cancel();
    TA_Verteil->Delete();
}

void TFVerteilung::beforeRowPost()
{
    if (!attached_ || rowsQuiet_)
        return;
    const QString ktnr = distributionFieldText(*TA_Verteil, "ktnr");
    if (!ktnr.isEmpty()) {
        // A receiving account must exist; it is stored as checked.
        const QString key = checkedReceiver(ktnr);
        if (TField& f = TA_Verteil->FieldByName(QStringLiteral("ktnr")); f.AsString() != key)
            f.SetAsString(key);
        return;
    }
    if (!Variant().dropRowsWithoutAccount)
        return;
    // A row without a receiving account is no row: it is dropped instead of stored, a stored one whose account
    // was cleared is removed.
    const bool stored = TA_Verteil->State() == dsEdit;
    TA_Verteil->Cancel();
    if (stored)
        TA_Verteil->Delete();
    Abort();
}

void TFVerteilung::postRow()
{
    try {
        TA_Verteil->CheckBrowseMode();
    } catch (const EAbort&) {
        // A row without an account was dropped; what follows goes on all the same.
    }
}

void TFVerteilung::beforeDefinitionPost()
{
    dropSave();
    postRow();
    // A row that cannot be posted (its account unknown) keeps the definition from being saved.
    if (inEdit(TA_Verteil))
        Abort();
    const QString code = oneCharacterCode(ED_Verteilerart->Text());
    TField& kind = TA_Verrech->FieldByName(QStringLiteral("KZVERTEIL"));
    if (!code.isEmpty() && kind.AsString() != code)
        kind.SetAsString(code);
    for (const char* name : kCodeFields)
        if (TField* f = TA_Verrech->FindField(QLatin1String(name)); f && f->AsString().size() > 1)
            f->SetAsString(oneCharacterCode(f->AsString()));
    const int verteilnr = currentVerteilnr();
    const bool rows = savesDistributionRows(ED_Verteilerart->Text()) && verteilnr > 0 && TA_Verteil->Active();
    TA_Verrech->CheckDatabase();
    if (rows)
        requireRowWrites();
    // The definition and its distribution rows are written in one transaction: both stand or fall together. A
    // failure keeps the definition in edit and the typed rows on screen.
    save_->Begin();
    if (rows) {
        try {
            writeDistributionRows(save_->transaction(), verteilnr);
        } catch (const std::exception& e) {
            dropSave();
            tellRowsNotSaved(e);
            Abort();
        }
    }
    save_->Attach();
}

void TFVerteilung::requireRowWrites()
{
    using vamo::data::WriteKind;
    TsDatabase& db = *TA_Verrech->GetDatabase();
    const int shown = TA_Verteil->RecordCount();
    const int stored = TA_CpyVerteil->Active() ? TA_CpyVerteil->RecordCount() : 0;
    if (shown < stored)
        table::requireFormWrite(this, WriteKind::Delete, db);
    if (shown > stored)
        table::requireFormWrite(this, WriteKind::Insert, db);
    table::requireFormWrite(this, WriteKind::Edit, db);
}

void TFVerteilung::writeDistributionRows(TsTransaction& tr, int verteilnr)
{
    // Numbering the rows for the save is no change of the definition.
    rowsQuiet_ = true;
    auto restore = qScopeGuard([this] { rowsQuiet_ = false; });
    int pos = 0;
    for (TA_Verteil->First(); !TA_Verteil->Eof(); TA_Verteil->Next()) {
        TA_Verteil->Edit();
        TA_Verteil->FieldByName(QStringLiteral("VERTEILNR")).SetAsInteger(verteilnr);
        TA_Verteil->FieldByName(QStringLiteral("POSNR")).SetAsInteger(++pos);
        TA_Verteil->Post();
    }
    TA_Verteil->First();
    // Only the rows that differ from the rows as read (the rows another operator saved before the lock was taken)
    // are written, each stamped with who changed it and when: the others stay as stored.
    const std::vector<DistributionRow> rows = distributionRowsOf(*TA_Verteil);
    const std::vector<DistributionRow> stored = distributionRowsOf(*TA_CpyVerteil);
    const std::vector<bool> write = rowsToWrite(rows, stored);
    for (std::size_t j = 0; j < stored.size(); ++j)
        if (j >= rows.size() || write[j])
            datamodule::execIn(tr, QStringLiteral("delete from K_VERTEIL where VERTEILNR = :V and POSNR = :P"),
                               {{QStringLiteral("V"), verteilnr}, {QStringLiteral("P"), stored[j].value(QStringLiteral("POSNR"))}});
    const QString bedname = BasisDefs().GetValue(QStringLiteral("Bedname"));
    const QDateTime now = QDateTime::currentDateTime();
    for (std::size_t j = 0; j < rows.size(); ++j) {
        if (!write[j])
            continue;
        DistributionRow r = rows[j];
        if (r.contains(QStringLiteral("AENDBED")))
            r.insert(QStringLiteral("AENDBED"), bedname);
        if (r.contains(QStringLiteral("AENDDATUM")))
            r.insert(QStringLiteral("AENDDATUM"), now);
        QStringList columns;
        for (auto it = r.begin(); it != r.end(); ++it)
            if (table::writesql::isIdentifier(it.key()))
                columns << it.key();
        datamodule::execIn(tr,
                           QStringLiteral("insert into K_VERTEIL (") + columns.join(QStringLiteral(", ")) +
                               QStringLiteral(") values (:") + columns.join(QStringLiteral(", :")) + QLatin1Char(')'),
                           QVariantMap(r));
    }
}

void TFVerteilung::dropSave()
{
    if (save_)
        save_->Drop();
}

void TFVerteilung::afterDefinitionPost()
{
    if (save_ && !save_->Commit())
        return;
    // The rows as stored (none kept for the other kinds) are the snapshot of the next save.
    reloadRows_ = true;
    RecordChanged();
}

void TFVerteilung::updateStatusBar()
{
    const QStringList texts{
        QStringLiteral("Angelegt: ") + distributionFieldText(*TA_Verrech, "ANLDATUM") + QLatin1Char('/') + distributionFieldText(*TA_Verrech, "ANLBED"),
        QStringLiteral("Geändert: ") + distributionFieldText(*TA_Verrech, "AENDDATUM") + QLatin1Char('/') +
            distributionFieldText(*TA_Verrech, "AENDBED")};
    const auto panels = StatusBar1->findChildren<QLabel*>(QStringLiteral("_vamo_panel"), Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < panels.size() && i < texts.size(); ++i)
        panels[i]->setText(texts[i]);
}

void TFVerteilung::EditSelectionOf(TsEdit* edit)
{
    const QChar kind = selectionKindOfField(edit->DataField());
    if (kind.isNull() || !TA_Verrech->Active())
        return;
    const std::optional<QString> chosen = EditSelection(this, kind, edit->Text());
    if (!chosen)
        return;
    if (!inEdit(TA_Verrech)) {
        if (!hasRecord(TA_Verrech))
            return;
        TA_Verrech->Edit();
    }
    TA_Verrech->FieldByName(edit->DataField()).SetAsString(*chosen);
    edit->SetText(*chosen);
    if (!Variant().dropRowsWithoutAccount)
        RecordChanged();
}

void TFVerteilung::InsertDefinition()
{
    if (!pNavBar1->ConfirmCancel())
        return;
    attached_ = false;
    auto reattach = qScopeGuard([this] {
        attached_ = true;
        RecordChanged();
    });
    // The new row goes straight into the database with the next number of the table's range.
    TsTable numbered;
    // The new definition names who created it and when.
    numbered.Defaultfields = QStringLiteral("ANLBED=") + BasisDefs().GetValue(QStringLiteral("BedName")) +
                             QStringLiteral("\r\nANLDATUM=\"NOW\"");
    numbered.SetDatabase(TA_Verrech->GetDatabase() ? TA_Verrech->GetDatabase() : BasisDefs().Database);
    numbered.SetSQL(QStringLiteral("select * from k_verrech"));
    datamodule::TDM_Vamo::AddRecordTypeParam(numbered.Satzarten(), QStringLiteral("kzverrech"), QString(Variant().kind));
    numbered.KeyFields = QStringLiteral("kzverrech;verrechnr");
    numbered.Locking = false;
    numbered.ShowMessages = false;
    numbered.PrepareSql();
    QString number;
    if (!numbered.InsertWithNumber(QStringLiteral("verrechnr"), number, true))
        return;
    TA_Verrech->Close();
    TA_Verrech->Open();
    TA_Verrech->Locate(QStringLiteral("verrechnr"), number.trimmed().toLongLong());
    reloadRows_ = true;
}

void TFVerteilung::CopyDefinition()
{
    const QString number = currentNumber();
    if (number.isEmpty() || number == QLatin1String("0"))
        return;
    const DistributionVariant& v = Variant();
    masterdata::CopyRequest c;
    c.table = QStringLiteral("K_VERRECH");
    c.keyColumn = QStringLiteral("verrechnr");
    c.captionWord = v.caption;
    c.leftOut = QStringLiteral("verteilnr");
    c.mask = ED_Verrechnr->EditMask();
    c.satzarten = QStringLiteral("KZVERRECH=") + v.kind;
    c.dialogClass = QStringLiteral("TVerrechKopieren");
    // The dialog copies the definition with its distribution rows in one transaction.
    const QString copy = masterdata::runCopyDialog(this, pNavBar1->Button(QStringLiteral("COPY")), c, number);
    if (copy.isEmpty())
        return;
    TA_Verrech->Refresh();
    TA_Verrech->Locate(QStringLiteral("verrechnr"), copy.trimmed().toLongLong());
    reloadRows_ = true;
    RecordChanged();
}

void TFVerteilung::DeleteDefinition()
{
    if (!hasRecord(TA_Verrech))
        return;
    const DistributionVariant& v = Variant();
    const int number = currentNumber().toInt();
    TsTable& query = datamodule::DM_Vamo().TA_SQL;
    if (query.Active())
        query.Close();
    // A definition that assignment rows use stays: the runs and their postings rely on it.
    if (masterdata::assignmentRowsUsing(query, QString(v.kind), number) > 0) {
        sMessageDlg(QStringLiteral("!O"), windowTitle(),
                    QStringLiteral("Die %s \"%s\" wird in der Leistungsverrechnung verwendet und kann nicht gelöscht "
                                   "werden."),
                    QStringLiteral("kontier_106"), {v.caption, distributionFieldText(*TA_Verrech, "bezeich")});
        return;
    }
    if (sMessageDlg(QStringLiteral("_JN?"), QStringLiteral("LÖSCHEN"), QStringLiteral("Datensatz löschen ?"), v.deleteKey,
                    {}) != mrYes)
        return;
    attached_ = false;
    auto reattach = qScopeGuard([this] {
        attached_ = true;
        reloadRows_ = true;
        RecordChanged();
    });
    dropSave(); // the delete runs in the definitions' own transaction
    try {
        TA_Verrech->Delete();
    } catch (...) {
        // A refused delete stores nothing: an edited definition stays in edit (moving would save it).
        if (!inEdit(TA_Verrech))
            TA_Verrech->First();
        throw;
    }
}

void TFVerteilung::closeEvent(QCloseEvent* e)
{
    bool asked = false;
    const bool ok = controls::runGuarded([&] { asked = AskSaveChanges(*TA_Verrech); });
    if (!ok || !asked || inEdit(TA_Verrech)) {
        e->ignore();
        return;
    }
    ReturnValue = currentNumber();
    attached_ = false;
    TA_Verteil->Close();
    TA_CpyVerteil->Close();
    TA_Leistung->Close();
    TsForm::closeEvent(e);
}

void registerDistributionForms()
{
    static const bool done = [] {
        initDistributionDesigns();
        registerDefinitionCopyForm();
        forms::registerFormClass(QStringLiteral("TFVerteilung"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TFVerteilung>(owner, maskName);
        });
        forms::registerFormClass(QStringLiteral("TFUmlage"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TFUmlage>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::allocation
