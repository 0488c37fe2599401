/*
 * Drives the job management form: a filtered list of jobs (K_JOBS), the current job's actions
 * shown as an editable tree sheet, the run protocol and the run history. Each job keeps its action
 * list as text in DEFINITION. Scrolling reads that text into TA_Aktion and rebuildSheet turns it
 * into the sheet; actionsFromSheet takes the sheet back into TA_Aktion, and a post writes it into
 * DEFINITION. Any change of the sheet puts the job row into edit, where a RowSave object guards
 * the save against a definition changed elsewhere. A start runs the current job, or each marked
 * one, through JobRun, whose hooks feed the protocol view and the progress bar. The flags running_
 * and stop_ let the start button and closing the form stop a run, and building_ mutes the sheet's
 * handlers while the form refills the sheet itself.
 */
#include "exchange/jobs/TKJobverwaltung.h"

#include "exchange/import/RunProtocol.h"
#include "exchange/import/TDM_ImpExp.h"
#include "exchange/jobs/JobActions.h"
#include "exchange/jobs/JobRun.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSetText.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/Component.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsDatagrid.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/FormWrite.h"
#include "framework/table/RowSave.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "framework/table/WordFilter.h"
#include "masterdata/pattern/ListStatement.h"
#include "masterdata/pattern/TMasterForm.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/PeriodCombos.h"
#include "shell/ktools/Periods.h"
#include "shell/ktools/PrintMemo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QRegularExpression>
#include <QScopeGuard>

// Outside any namespace, as the resource initialiser requires.
static void initJobsDesigns() { Q_INIT_RESOURCE(jobs_designs); }

namespace vamo::exchange::jobs {

using datamodule::DM_Vamo;

namespace {

// Both edit and insert state count as editing; the form uses this to decide whether a post, a
// cancel or a save question is due.
bool editing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

// Every database step is skipped when the basic settings hold no connected database, so the form
// can be shown without an open client.
bool clientOpen() { return BasisDefs().Database && BasisDefs().Database->Connected(); }

} // namespace

// Makes sure the control, table and grid classes are registered; registerJobverwaltungForm does
// the same once for the program.
TKJobverwaltung::TKJobverwaltung(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

// The data set handlers capture this form, so they are cleared before its members go. An open edit
// of the job is cancelled inside runGuarded rather than left open on a form being destroyed.
TKJobverwaltung::~TKJobverwaltung()
{
    if (TA_Jobs) {
        TA_Jobs->AfterScroll = nullptr;
        TA_Jobs->AfterCancel = nullptr;
        TA_Jobs->AfterEdit = nullptr;
        TA_Jobs->BeforePost = nullptr;
        TA_Jobs->AfterPost = nullptr;
        TA_Jobs->OnPostError = nullptr;
        if (TA_Jobs->Active() && editing(*TA_Jobs))
            controls::runGuarded([this] { TA_Jobs->Cancel(); });
    }
    if (DG_Aktion) {
        DG_Aktion->Sheet()->AfterPost = nullptr;
        DG_Aktion->OnDataChange = nullptr;
    }
}

// Each member is bound to the design component that has its name.
void TKJobverwaltung::bindFields(forms::ComponentBinder& b)
{
    b.bind(PC_1, QStringLiteral("PC_1"))
        .bind(TS_Tabelle, QStringLiteral("TS_Tabelle"))
        .bind(TS_Aktionen, QStringLiteral("TS_Aktionen"))
        .bind(TS_Protokoll, QStringLiteral("TS_Protokoll"))
        .bind(TS_Historie, QStringLiteral("TS_Historie"))
        .bind(ED_Filter, QStringLiteral("ED_Filter"))
        .bind(CB_JobAuswahl, QStringLiteral("CB_JobAuswahl"))
        .bind(GR_Auswahl, QStringLiteral("GR_Auswahl"))
        .bind(ED_Nummer, QStringLiteral("ED_Nummer"))
        .bind(ED_Bezeichnung, QStringLiteral("ED_Bezeichnung"))
        .bind(NV_Aktionen, QStringLiteral("NV_Aktionen"))
        .bind(DG_Aktion, QStringLiteral("DG_Aktion"))
        .bind(ME_Jobbemerk, QStringLiteral("ME_Jobbemerk"))
        .bind(PBar1, QStringLiteral("PBar1"))
        .bind(SB_DRUCKER, QStringLiteral("SB_DRUCKER"))
        .bind(RE_Pruef, QStringLiteral("RE_Pruef"))
        .bind(GR_Doku, QStringLiteral("GR_Doku"))
        .bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(SB_StartJob, QStringLiteral("SB_StartJob"))
        .bind(StatusBar1, QStringLiteral("StatusBar1"))
        .bind(TA_Jobs, QStringLiteral("TA_Jobs"))
        .bind(DS_Jobs, QStringLiteral("DS_Jobs"))
        .bind(TA_Aktion, QStringLiteral("TA_Aktion"))
        .bind(TA_Archiv, QStringLiteral("TA_Archiv"))
        .bind(DS_Archiv, QStringLiteral("DS_Archiv"));
}

void TKJobverwaltung::FormCreate()
{
    // The action table is rebuilt at each creation from defineActionFields: closed, its field list
    // cleared, then created and opened empty.
    TA_Aktion->Close();
    TA_Aktion->ClearFieldList();
    defineActionFields(TA_Aktion->FieldDefs());
    TA_Aktion->CreateTable();
    TA_Aktion->Open();

    // Column captions are set only when the sheet grid has at least two columns.
    if (DG_Aktion->Columns().size() > 1) {
        DG_Aktion->Columns()[0].Title.Caption = QStringLiteral("Bezeichnung");
        DG_Aktion->Columns()[1].Title.Caption = QStringLiteral("Wert");
        DG_Aktion->ColumnsChanged();
    }
    // A posted sheet row marks the job as changed. A field whose upper-case name occurs in the
    // text "ART SATZART, AUSGABE" reshapes its action, so the actions are taken from the sheet and
    // the sheet is rebuilt on the same row. The rebuild is queued, so it runs after this post
    // handler has returned, not inside it.
    DG_Aktion->Sheet()->AfterPost = [this](TDataSet& sheet) {
        if (building_)
            return;
        const QString field = sheet.FieldByName(QStringLiteral("Feldname")).AsString().trimmed().toUpper();
        markEdited();
        if (!field.isEmpty() && QStringLiteral("ART SATZART, AUSGABE").contains(field)) {
            const int id = sheet.FieldByName(QStringLiteral("ID")).AsInteger();
            QMetaObject::invokeMethod(
                this, [this, id] { controls::runGuarded([this, id] { actionsFromSheet(); rebuildSheet(id); }); },
                Qt::QueuedConnection);
        }
    };
    // A value typed or chosen in an open cell is a change of the job: the job goes into edit at once.
    DG_Aktion->OnDataChange = [this](QObject*) {
        if (!building_)
            controls::runGuarded([this] { markEdited(); });
    };
    // Every cell button goes to SheetButtonClick, which reads the field name from the current row
    // itself.
    DG_Aktion->OnsButtonClick = [this](QWidget*, TMemTable&, QString&) {
        controls::runGuarded([this] { SheetButtonClick(); });
    };
    // The filters serve dragging sheet rows (viewport), the keys of the sheet, and the keys of the
    // filter edit and of the job list.
    DG_Aktion->installEventFilter(this);
    DG_Aktion->viewport()->installEventFilter(this);
    ED_Filter->installEventFilter(this);
    GR_Auswahl->installEventFilter(this);

    // The action navigator's Insert button and the Insert key both pop up this menu of the four
    // action kinds; each item appends an action of its kind.
    PM_Aktionen = new QMenu(this);
    PM_Aktionen->setObjectName(QStringLiteral("PM_Aktionen"));
    for (const QString& kind : {QStringLiteral("Import"), QStringLiteral("ILV"), QStringLiteral("Ausgabe"), QStringLiteral("Export")}) {
        QAction* a = PM_Aktionen->addAction(kind);
        connect(a, &QAction::triggered, this, [this, kind] { controls::runGuarded([this, kind] { AddAction(kind); }); });
    }
    // The default of every button of this navigator is switched off: Insert shows the kind menu,
    // Delete asks and removes the current action, and the other buttons do nothing.
    NV_Aktionen->OnButtonClick = [this](QObject* sender, bool& ok) {
        const QString word = sender ? sender->objectName().toUpper() : QString();
        ok = false;
        if (word == QLatin1String("INSERT")) {
            QWidget* button = NV_Aktionen->Button(QStringLiteral("INSERT"));
            PM_Aktionen->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
        } else if (word == QLatin1String("DELETE")) {
            DeleteAction();
        }
    };
    // Only Copy replaces the job navigator's default. Save first posts an open sheet row so its
    // value reaches the actions, and Insert opens the actions page and queues focus to the number,
    // leaving the default to run.
    pNavBar1->OnButtonClick = [this](QObject* sender, bool& ok) {
        const QString word = sender ? sender->objectName().toUpper() : QString();
        if (word == QLatin1String("COPY")) {
            ok = false;
            CopyJob();
        } else if (word == QLatin1String("SAVE")) {
            if (editing(*DG_Aktion->Sheet()))
                DG_Aktion->Sheet()->Post();
        } else if (word == QLatin1String("INSERT")) {
            PC_1->setCurrentWidget(TS_Aktionen);
            QMetaObject::invokeMethod(ED_Nummer, [this] { ED_Nummer->setFocus(); }, Qt::QueuedConnection);
        }
    };
    // Ctrl+S within the form acts only while the job is being edited, and then goes through the
    // same Save button path.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        if (TA_Jobs->Active() && editing(*TA_Jobs))
            controls::runGuarded([this] { pNavBar1->Click(QStringLiteral("SAVE")); });
    });
    connect(SB_StartJob, &QPushButton::clicked, this, [this] { controls::runGuarded([this] { SB_StartJobClick(); }); });
    connect(SB_DRUCKER, &QPushButton::clicked, this, [this] { controls::runGuarded([this] { SB_DRUCKERClick(); }); });
    // The check box shows or hides the job list's AUSWAHL column; while it is checked, a start
    // runs each marked job instead of the current one.
    connect(CB_JobAuswahl, &QCheckBox::toggled, this, [this](bool on) {
        for (grid::TColumnEh& c : GR_Auswahl->Columns())
            if (c.FieldName.compare(QLatin1String("AUSWAHL"), Qt::CaseInsensitive) == 0) {
                c.Visible = on;
                c.Width = 60;
            }
        GR_Auswahl->ColumnsChanged();
    });
    GR_Auswahl->OnDblClick = [this](auto&&...) { PC_1->setCurrentWidget(TS_Aktionen); };
    connect(GR_Doku, &QAbstractItemView::doubleClicked, this,
            [this] { controls::runGuarded([this] { DM_Vamo().ShowAttachment(*TA_Archiv, this, nullptr); }); });
    // The autostart timer fires once, one second after FormShow started it, and runs the job named
    // in StartValue.
    TI_Autostart = new QTimer(this);
    TI_Autostart->setInterval(1000);
    connect(TI_Autostart, &QTimer::timeout, this, [this] { TI_AutostartTimer(); });

    TA_Jobs->AfterScroll = [this](TDataSet&) { TA_JobsAfterScroll(); };
    TA_Jobs->AfterCancel = [this](TDataSet&) { TA_JobsAfterScroll(); };
    // A job is locked while it is edited. The edit that takes the lock shows what another program stored since the
    // job was read; what was changed on the job as it was before (a text typed into the old name, an action list
    // changed on the old one) is not saved over the stored one: the save is refused and the job shown as stored.
    save_ = std::make_unique<table::RowSave>(
        *TA_Jobs, [this] { return db::ConflictRecord{QStringLiteral("K_JOBS"), QStringLiteral("JOBNR ") + jobText("JOBNR").trimmed()}; },
        [this] { TA_JobsAfterScroll(); });
    // Entering edit takes over the stored row through takeStoredJob.
    TA_Jobs->AfterEdit = [this](TDataSet&) { takeStoredJob(); };
    // When an existing job is posted while its DEFINITION differs from the one shown, the save is
    // marked refused before it begins. TA_JobsBeforePost then writes the definition and the change
    // stamp, and the save is attached to the post. An exception there drops the save and is passed
    // on.
    TA_Jobs->BeforePost = [this](TDataSet&) {
        if (TA_Jobs->State() == dsEdit && shownDefinition_ != jobText("DEFINITION"))
            save_->Refuse();
        save_->Begin();
        try {
            TA_JobsBeforePost();
        } catch (...) {
            save_->Drop();
            throw;
        }
        save_->Attach();
    };
    // Only a committed save makes the stored definition the one shown; otherwise the shown
    // definition stays as it was.
    TA_Jobs->AfterPost = [this](TDataSet&) {
        if (!save_->Commit())
            return;
        shownDefinition_ = jobText("DEFINITION");
        // The bar shows the stored job's change: its time and operator.
        showStatus();
    };
    // A failed post drops the save begun in BeforePost.
    TA_Jobs->OnPostError = [this](TDataSet&, EDatabaseError&, TDataAction&) { save_->Drop(); };
}

// Runs as an edit begins. When AdoptStored reports false, nothing else happens. Otherwise the
// status bar shows the stored row's stamps, and the actions are reloaded from the stored
// definition, unless the edit came from the action list or the definition is the one already
// shown.
void TKJobverwaltung::takeStoredJob()
{
    if (!save_->AdoptStored())
        return;
    showStatus();
    // An edit begun in the action list keeps the list being changed (its save is refused should the stored one
    // differ); any other edit shows the stored actions.
    if (actionEdit_ || shownDefinition_ == jobText("DEFINITION"))
        return;
    TA_Aktion->EmptyTable();
    if (!jobText("DEFINITION").isEmpty())
        TextToMemTable(*TA_Aktion, jobText("DEFINITION"));
    shownDefinition_ = jobText("DEFINITION");
    rebuildSheet();
}

// FormShow runs inside runGuarded after the base init.
void TKJobverwaltung::FormInit()
{
    TsForm::FormInit();
    controls::runGuarded([this] { FormShow(); });
}

// The form always opens on the job list; without an open client nothing more happens. Autostart
// begins only when StartValue is not blank.
void TKJobverwaltung::FormShow()
{
    PC_1->setCurrentWidget(TS_Tabelle);
    if (!clientOpen())
        return;
    if (!TA_Jobs->Active())
        TA_Jobs->Open();
    loadHistory();
    TA_JobsAfterScroll();
    // A job's start stores its stamp: where the level cannot change a row, no job starts.
    SB_StartJob->setEnabled(table::formAllowsWrite(this, data::WriteKind::Edit));
    if (!StartValue.trimmed().isEmpty())
        TI_Autostart->start();
}

// The run history rows of the job management are read into TA_Archiv; this is repeated after each
// run.
void TKJobverwaltung::loadHistory()
{
    import::loadRunHistory(*TA_Archiv, QStringLiteral("KJB"), QStringLiteral("Jobverwaltung"));
}

// Returns a field of the current job as text, or an empty string when the jobs are closed or the
// field does not exist.
QString TKJobverwaltung::jobText(const char* name) const
{
    const TField* f = TA_Jobs->Active() ? TA_Jobs->FindField(QString::fromLatin1(name)) : nullptr;
    return f ? f->AsString() : QString();
}

// The two texts go to the status bar's panel labels in order; texts or panels beyond the shorter
// count are skipped, e.g. with one panel only the start stamp is shown.
void TKJobverwaltung::showStatus()
{
    const QStringList texts{QStringLiteral("letzter Start: ") + jobText("STARTDATUM") + QLatin1Char('/') + jobText("STARTBED"),
                            QStringLiteral("Geändert: ") + jobText("AENDDATUM") + QLatin1Char('/') + jobText("AENDBED")};
    const auto panels = StatusBar1->findChildren<QLabel*>(QStringLiteral("_vamo_panel"), Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < panels.size() && i < texts.size(); ++i)
        panels[i]->setText(texts[i]);
}

// Reads back the texts of the same panel labels, in the order findChildren returns them.
QStringList TKJobverwaltung::StatusTexts() const
{
    QStringList texts;
    for (const QLabel* panel : StatusBar1->findChildren<QLabel*>(QStringLiteral("_vamo_panel"), Qt::FindDirectChildrenOnly))
        texts << panel->text();
    return texts;
}

// Reloads the action table from the current job's DEFINITION and rebuilds the sheet; a closed or
// empty job list gives an empty sheet. While the form fills the sheet itself, this does nothing.
void TKJobverwaltung::TA_JobsAfterScroll()
{
    if (building_)
        return;
    showStatus();
    TA_Aktion->EmptyTable();
    const QString definition = TA_Jobs->Active() && !TA_Jobs->IsEmpty() ? jobText("DEFINITION") : QString();
    shownDefinition_ = definition;
    if (!definition.isEmpty())
        TextToMemTable(*TA_Aktion, definition);
    rebuildSheet();
}

// Builds the sheet from the action table with a context of lookups: the import definitions of a
// record kind, the open and booked periods, period labels and the current period. Without a
// client, the context keeps only the printer entry. Afterwards each tree node is expanded, and the
// row with a positive selectId is located.
void TKJobverwaltung::rebuildSheet(int selectId)
{
    SheetContext c;
    if (clientOpen()) {
        auto& dm = DM_Vamo();
        const ktools::FiscalYearSettings fy = dm.FiscalYear();
        c.importDefinitions = [](const QString& satzart) {
            QStringList lines;
            for (const auto& r : datamodule::selectRows(
                     DM_Vamo().database(),
                     QStringLiteral("select satzart, importnr, bezeichnung from k_Import where satzart = :satzart order by importnr"),
                     {{QStringLiteral("satzart"), satzart}}))
                lines << r.text(QStringLiteral("IMPORTNR")) + QStringLiteral(" - ") + r.text(QStringLiteral("BEZEICHNUNG"));
            return lines;
        };
        c.importPeriods = ktools::CurrentOpenPeriodLines(dm, 3);
        c.ilvPeriods = ktools::BookedPeriodsText(dm, QString(), QStringLiteral("\n")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        c.periodLabel = [fy](int p) { return ktools::MonatToPeriodLabel(fy, ktools::FiscalPeriodToMonat(fy, p)); };
        c.firstOpenPeriod = dm.FirstOpenPeriod();
        // The current period comes from the setting AKTPER; a value below 1 falls back to the
        // first open period.
        c.currentPeriod = sStrToInt(BasisDefs().GetValue(QStringLiteral("AKTPER")));
        if (c.currentPeriod < 1)
            c.currentPeriod = c.firstOpenPeriod;
    }
    c.printers = QStringList{QStringLiteral("(Standard)")};
    const std::vector<SheetRow> rows = buildSheet(*TA_Aktion, c);
    // building_ stays set until the scope ends, also on an exception, so the sheet's handlers do
    // not take the refill as a user's change.
    building_ = true;
    auto done = qScopeGuard([this] { building_ = false; });
    DG_Aktion->SetFielddefs(sheetRowsToFielddefs(rows));
    TMemTable& s = *DG_Aktion->Sheet();
    s.DisableControls();
    for (s.First(); !s.Eof(); s.Next())
        if (s.TreeNodeHasChildren() && !s.TreeNodeExpanded())
            s.SetTreeNodeExpanded(true);
    s.First();
    if (selectId > 0)
        s.Locate(QStringLiteral("ID"), selectId);
    s.EnableControls();
}

// Reads the sheet rows as a flat list. An open row is posted first, and filter and tree mode are
// switched off for the read; tree mode is then restored and the former row located by its id
// again.
std::vector<SheetRow> TKJobverwaltung::sheetRows()
{
    TMemTable& s = *DG_Aktion->Sheet();
    if (editing(s))
        s.Post();
    building_ = true;
    auto done = qScopeGuard([this] { building_ = false; });
    const QVariant id = s.IsEmpty() ? QVariant() : s.FieldByName(QStringLiteral("ID")).Value();
    s.DisableControls();
    s.SetFiltered(false);
    s.SetTreeMode(false);
    std::vector<SheetRow> rows = sheetRowsFromTable(s);
    s.SetTreeMode(true);
    if (id.isValid())
        s.Locate(QStringLiteral("ID"), id);
    s.EnableControls();
    return rows;
}

void TKJobverwaltung::actionsFromSheet() { sheetToActions(sheetRows(), *TA_Aktion); }

// Moves a sheet row as moveSheetRows decides; when it refuses the move, false is returned and
// nothing changes.
bool TKJobverwaltung::MoveAction(int fromId, int toId)
{
    const std::optional<std::vector<SheetRow>> moved = moveSheetRows(sheetRows(), fromId, toId);
    if (!moved)
        return false;
    // The moved header, or for a value row the header of the action it joined.
    int select = actionNumberOf(*moved, fromId);
    // Value rows have ids of 10000 and more (their action is id / 10000, e.g. 20003 belongs to
    // action 2). For them, the header of the action at the target row is selected instead of their
    // own.
    if (fromId >= 10000)
        select = actionNumberOf(*moved, toId);
    sheetToActions(*moved, *TA_Aktion);
    rebuildSheet(select);
    markEdited();
    return true;
}

// Returns the sheet id of the row under a viewport point, or 0 when no cell is there.
int TKJobverwaltung::sheetIdAt(const QPoint& pos) const
{
    const QModelIndex index = DG_Aktion->indexAt(pos);
    if (!index.isValid())
        return 0;
    TDataSet::RowScope row(*DG_Aktion->Sheet(), DG_Aktion->gridModel()->PositionOfRow(index.row()));
    return row.valid() ? DG_Aktion->Sheet()->FieldByName(QStringLiteral("ID")).AsInteger() : 0;
}

// Press remembers the row under the mouse, but not while a job runs. Move starts the drag once the
// mouse has gone the system's drag distance, and returns true while dragging. Release moves the
// dragged row to the row under the mouse.
bool TKJobverwaltung::dragEvent(QEvent* e)
{
    const auto* m = static_cast<QMouseEvent*>(e);
    const QPoint pos = m->position().toPoint();
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        drag_ = {};
        if (m->button() == Qt::LeftButton && !running_) {
            drag_.fromId = sheetIdAt(pos);
            drag_.start = pos;
        }
        return false;
    case QEvent::MouseMove:
        if (drag_.fromId > 0 && (m->buttons() & Qt::LeftButton)) {
            if ((pos - drag_.start).manhattanLength() >= QApplication::startDragDistance())
                drag_.moving = true;
            return drag_.moving; // the grid does not select rows while a row is dragged
        }
        return false;
    case QEvent::MouseButtonRelease: {
        const Drag d = drag_;
        drag_ = {};
        if (m->button() != Qt::LeftButton || !d.moving)
            return false;
        // A release on a cell whose row has no id ends the drag without a move. A release outside
        // any cell gives 0 with no valid index, and MoveAction gets that 0 as the end of the list.
        const int toId = sheetIdAt(pos);
        // Below the last row is the end of the list.
        if (toId == 0 && DG_Aktion->indexAt(pos).isValid())
            return true;
        controls::runGuarded([this, d, toId] { MoveAction(d.fromId, toId); });
        return true;
    }
    default:
        return false;
    }
}

void TKJobverwaltung::RebuildFromSheet()
{
    actionsFromSheet();
    rebuildSheet();
}

// Puts the job into edit when it is not already. actionEdit_ is set only during Edit(), so
// takeStoredJob, reached from AfterEdit, keeps the changed action list.
void TKJobverwaltung::markEdited()
{
    if (TA_Jobs->Active() && !TA_Jobs->IsEmpty() && !editing(*TA_Jobs)) {
        actionEdit_ = true;
        auto done = qScopeGuard([this] { actionEdit_ = false; });
        TA_Jobs->Edit();
    }
}

void TKJobverwaltung::TA_JobsBeforePost()
{
    // The shown values (the period presets applied) are what is stored.
    actionsFromSheet();
    // The rebuild between the two reads lets the sheet builder apply its presets; the second read
    // takes them into the actions written below.
    rebuildSheet();
    actionsFromSheet();
    TA_Jobs->FieldByName(QStringLiteral("DEFINITION"))
        .SetAsString(TA_Aktion->IsEmpty() ? QString() : DataSetToText(*TA_Aktion));
    TA_Jobs->FieldByName(QStringLiteral("AENDDATUM")).SetAsDateTime(QDateTime::currentDateTime());
    // The change operator is cut to its first five characters.
    TA_Jobs->FieldByName(QStringLiteral("AENDBED")).SetAsString(BasisDefs().GetValue(QStringLiteral("BedName")).left(5));
}

// Returns the action of the current sheet row: a header row's own id, a value row's Parent, and 0
// for an empty sheet.
int TKJobverwaltung::currentActionNumber() const
{
    TMemTable& s = *DG_Aktion->Sheet();
    if (s.IsEmpty())
        return 0;
    const int parent = s.FieldByName(QStringLiteral("Parent")).AsInteger();
    return parent == 0 ? s.FieldByName(QStringLiteral("ID")).AsInteger() : parent;
}

// Walks every sheet row for the current action's header or value rows (id n, or id / 10000 equal
// to n, e.g. 30002 for action 3). Returns the first "Wert" whose field name matches, trimmed and
// in any case, or an empty string when none does.
QString TKJobverwaltung::SheetValue(const QString& field) const
{
    TMemTable& s = *DG_Aktion->Sheet();
    const int n = currentActionNumber();
    for (int i = 0; i < s.RecordCount(); ++i) {
        TDataSet::RowScope row(s, i);
        const int id = s.FieldByName(QStringLiteral("ID")).AsInteger();
        if ((id == n || id / 10000 == n)
            && s.FieldByName(QStringLiteral("Feldname")).AsString().trimmed().compare(field, Qt::CaseInsensitive) == 0)
            return s.FieldByName(QStringLiteral("Wert")).AsString();
    }
    return {};
}

// Writes into the current row only; an empty sheet is left alone.
void TKJobverwaltung::SetSheetValue(const QString& value)
{
    TMemTable& s = *DG_Aktion->Sheet();
    if (s.IsEmpty())
        return;
    s.Edit();
    s.FieldByName(QStringLiteral("Wert")).SetAsString(value);
    s.Post();
}

// The sheet's values are taken before appending, so unsaved cell values stay. The new action's
// number is the new record count, which rebuildSheet then selects. An import starts with Satzart
// "S", an export with table "KST".
void TKJobverwaltung::AddAction(const QString& kind)
{
    actionsFromSheet();
    TA_Aktion->Append();
    TA_Aktion->FieldByName(QStringLiteral("Art")).SetAsString(kind);
    TA_Aktion->FieldByName(QStringLiteral("Bezeichnung")).SetAsString(QStringLiteral("<Name eingeben>"));
    if (kind == QLatin1String("Import"))
        TA_Aktion->FieldByName(QStringLiteral("Satzart")).SetAsString(QStringLiteral("S"));
    if (kind == QLatin1String("Export"))
        TA_Aktion->FieldByName(QStringLiteral("Tabelle")).SetAsString(QStringLiteral("KST"));
    TA_Aktion->Post();
    const int n = TA_Aktion->RecordCount();
    rebuildSheet(n);
    markEdited();
}

// The question names the Bezeichnung of the header row with id n. The n-th action of the table is
// removed, counted from 1 as the header ids count them.
void TKJobverwaltung::DeleteAction()
{
    const int n = currentActionNumber();
    if (n <= 0)
        return;
    TMemTable& s = *DG_Aktion->Sheet();
    QString label;
    for (int i = 0; i < s.RecordCount(); ++i) {
        TDataSet::RowScope row(s, i);
        if (s.FieldByName(QStringLiteral("ID")).AsInteger() == n)
            label = s.FieldByName(QStringLiteral("Bezeichnung")).AsString();
    }
    if (sMessageDlg(QStringLiteral("!_JN"), windowTitle(), QStringLiteral("Wollen Sie die %s löschen?"),
                    QStringLiteral("kjob_1360"), {label})
        != mrYes)
        return;
    actionsFromSheet();
    TA_Aktion->First();
    for (int i = 1; i < n && !TA_Aktion->Eof(); ++i)
        TA_Aktion->Next();
    if (!TA_Aktion->Eof())
        TA_Aktion->Delete();
    rebuildSheet();
    markEdited();
}

QStringList TKJobverwaltung::Protocol() const { return protocol_; }

// Shows the collected protocol lines in the protocol view.
void TKJobverwaltung::showProtocol() { memo_.show(*RE_Pruef, protocol_); }

// Runs the current job with a new JobRun that starts from the protocol so far and the stop flag.
// Its processEvents hook copies the protocol back, shows it, handles pending input and passes a
// stop asked for meanwhile into the run. On a normal end and on an exception, the protocol and the
// stop are taken back and the run is released; the history is reloaded only after a normal end.
bool TKJobverwaltung::RunCurrentJob()
{
    run_ = std::make_unique<JobRun>(*TA_Jobs, *TA_Aktion, *TA_Archiv, this);
    // The run stamps the job with its start, also when it fails.
    auto status = qScopeGuard([this] { showStatus(); });
    JobRun& run = *run_;
    run.protocol = protocol_;
    run.stopRequested = stop_;
    run.processEvents = [this, &run] {
        protocol_ = run.protocol;
        showProtocol();
        QCoreApplication::processEvents();
        if (stop_)
            run.stopRequested = true;
    };
    // The bar's maximum is held at 0 or above.
    run.progress = [this](int position, int maximum) {
        PBar1->setMaximum(std::max(maximum, 0));
        PBar1->setValue(position);
    };
    bool ok = false;
    try {
        ok = run.RunJob();
    } catch (...) {
        protocol_ = run.protocol;
        showProtocol();
        if (run.stopRequested)
            stop_ = true;
        run_.reset();
        throw;
    }
    protocol_ = run.protocol;
    showProtocol();
    if (run.stopRequested)
        stop_ = true;
    run_.reset();
    loadHistory();
    return ok;
}

// One button starts and stops. While running, it calls the action's stop handler, sets both stop
// flags and shows the start text again. A start first asks to save an edited job: Yes posts, No
// cancels, the third answer ends the start.
void TKJobverwaltung::SB_StartJobClick()
{
    if (running_) {
        if (run_ && run_->stopHandler)
            run_->stopHandler();
        stop_ = true;
        if (run_)
            run_->stopRequested = true;
        SB_StartJob->setText(sTranslate(QStringLiteral("Job &starten"), QStringLiteral("k_jobs482")));
        return;
    }
    if (!TA_Jobs->Active())
        return;
    PC_1->setCurrentWidget(TS_Protokoll);
    pNavBar1->setEnabled(false);
    // However the start ends, the navigator is enabled again, running_ is cleared and the button
    // shows its start text.
    auto enable = qScopeGuard([this] {
        pNavBar1->setEnabled(true);
        running_ = false;
        SB_StartJob->setText(sTranslate(QStringLiteral("Job &starten"), QStringLiteral("k_jobs522")));
    });
    if (editing(*TA_Jobs)) {
        const int answer = sMessageDlg(QStringLiteral("?_JNA"), windowTitle(), QStringLiteral("Wollen Sie den Job speichern?"),
                                       QStringLiteral("k_jobs493"), {});
        if (answer == mrYes)
            TA_Jobs->Post();
        else if (answer == mrNo)
            TA_Jobs->Cancel();
        else
            return;
    }
    protocol_.clear();
    showProtocol();
    stop_ = false;
    running_ = true;
    SB_StartJob->setText(sTranslate(QStringLiteral("Job &anhalten"), QStringLiteral("k_jobs489")));
    // With job selection on, each job whose AUSWAHL is "1" runs in list order until a stop. After
    // its run, the list is placed back on that job by JOBNR before it moves on.
    if (CB_JobAuswahl->isChecked()) {
        for (TA_Jobs->First(); !TA_Jobs->Eof() && !stop_; TA_Jobs->Next()) {
            if (TA_Jobs->FieldByName(QStringLiteral("AUSWAHL")).AsString() != QLatin1String("1"))
                continue;
            const QVariant key = TA_Jobs->FieldByName(QStringLiteral("JOBNR")).Value();
            RunCurrentJob();
            TA_Jobs->Locate(QStringLiteral("JOBNR"), key);
            QCoreApplication::processEvents();
        }
    } else if (!TA_Jobs->IsEmpty()) {
        RunCurrentJob();
    }
}

// buildWordFilter turns the filter text into a where clause over JOBNR and BEZEICHNUNG, with " and
// JOBNR > 0 " added to its word groups; an empty clause becomes plain "JOBNR > 0". The filter's
// patterns are set on its parameters by name before the list is reopened.
void TKJobverwaltung::ED_FilterApply()
{
    const std::vector<table::FilterColumn> columns{{QStringLiteral("JOBNR"), ftInteger},
                                                   {QStringLiteral("BEZEICHNUNG"), ftString}};
    table::WordFilterOptions options;
    options.groupSuffix = QStringLiteral(" and JOBNR > 0 ");
    const table::WordFilter filter = table::buildWordFilter(ED_Filter->Text(), columns, options);
    TA_Jobs->Close();
    TA_Jobs->SetSQL(masterdata::replaceWhere(TA_Jobs->SQL().join(QLatin1Char('\n')),
                                             filter.where.isEmpty() ? QStringLiteral("JOBNR > 0") : filter.where));
    for (qsizetype i = 0; i < filter.names.size(); ++i)
        TA_Jobs->ParamByName(filter.names[i]).Value = filter.patterns[i];
    TA_Jobs->Open();
    TA_JobsAfterScroll();
}

// Trailing line ends are dropped from StartValue, and the text before the first "|" names the job.
// It is compared with each Bezeichnung stripped of trailing blanks, e.g. "Monatsabschluss|x" runs
// the job named "Monatsabschluss". An unknown name runs nothing; a std::exception is shown; the
// form then closes.
void TKJobverwaltung::TI_AutostartTimer()
{
    TI_Autostart->stop();
    PC_1->setCurrentWidget(TS_Protokoll);
    QString start = StartValue;
    while (start.endsWith(QLatin1Char('\n')) || start.endsWith(QLatin1Char('\r')))
        start.chop(1);
    const QString name = start.section(QLatin1Char('|'), 0, 0);
    try {
        bool found = false;
        for (TA_Jobs->First(); !TA_Jobs->Eof(); TA_Jobs->Next()) {
            QString bezeichnung = TA_Jobs->FieldByName(QStringLiteral("BEZEICHNUNG")).AsString();
            while (bezeichnung.endsWith(QLatin1Char(' ')))
                bezeichnung.chop(1);
            if (bezeichnung == name) {
                found = true;
                break;
            }
        }
        if (found) {
            running_ = true;
            auto done = qScopeGuard([this] { running_ = false; });
            protocol_.clear();
            RunCurrentJob();
        }
    } catch (const std::exception& e) {
        controls::showActionError(e, QStringLiteral("!O"), QStringLiteral("Fehler"),
                                  QStringLiteral("Fehler beim Job Start\n\r") + controls::actionErrorText(e),
                                  QStringLiteral("kjobs_1549"));
    }
    close();
}

// Copies the job through the copy dialog, leaving out JOBNR. A returned key reopens the list and
// locates the copy, the key read as a number.
void TKJobverwaltung::CopyJob()
{
    if (!TA_Jobs->Active() || TA_Jobs->IsEmpty())
        return;
    masterdata::CopyRequest c;
    c.table = QStringLiteral("K_JOBS");
    c.keyColumn = QStringLiteral("JOBNR");
    c.captionWord = QStringLiteral("Job-Nummer");
    c.leftOut = QStringLiteral("JOBNR");
    c.mask = ED_Nummer->EditMask();
    c.dialogClass = QStringLiteral("TStammKopieren");
    const QString key = masterdata::runCopyDialog(this, pNavBar1->Button(QStringLiteral("COPY")), c,
                                                  TA_Jobs->FieldByName(QStringLiteral("JOBNR")).AsString());
    if (!key.isEmpty()) {
        TA_Jobs->Close();
        TA_Jobs->Open();
        TA_Jobs->Locate(QStringLiteral("JOBNR"), key.toInt());
    }
}

// Prints the protocol view.
void TKJobverwaltung::SB_DRUCKERClick() { import::printProtocol(*this, *RE_Pruef); }

bool TKJobverwaltung::eventFilter(QObject* watched, QEvent* e)
{
    if (DG_Aktion && watched == DG_Aktion->viewport()
        && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove
            || e->type() == QEvent::MouseButtonRelease))
        return dragEvent(e);
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (watched == ED_Filter) {
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                controls::runGuarded([this] { ED_FilterApply(); });
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                close();
                return true;
            }
        }
        if (watched == GR_Auswahl) {
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                PC_1->setCurrentWidget(TS_Aktionen);
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                ED_Filter->setFocus();
                return true;
            }
        }
        if (watched == DG_Aktion) {
            if (k->key() == Qt::Key_Insert) {
                QWidget* button = NV_Aktionen->Button(QStringLiteral("INSERT"));
                PM_Aktionen->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
                return true;
            }
            // Tab and Shift+Tab leave the sheet for the next or previous control instead of moving
            // between cells.
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                focusNextPrevChild(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
                return true;
            }
            // Escape with no open cell editor goes back to the job list and its filter.
            if (k->key() == Qt::Key_Escape && !DG_Aktion->isPersistentEditorOpen(DG_Aktion->currentIndex())) {
                PC_1->setCurrentWidget(TS_Tabelle);
                ED_Filter->setFocus();
                return true;
            }
        }
    }
    return TsForm::eventFilter(watched, e);
}

// While a job runs, the close is ignored. With a stop handler, the running action is stopped at
// once; otherwise a Yes to the question only requests a stop.
void TKJobverwaltung::closeEvent(QCloseEvent* e)
{
    if (running_) {
        if (run_ && run_->stopHandler) {
            run_->stopHandler();
        } else if (sMessageDlg(QStringLiteral("?J_N"), windowTitle(), QStringLiteral("Job(s) wirklich abbrechen?"),
                               QStringLiteral("kjobs_221"), {})
                   == mrYes) {
            stop_ = true;
            if (run_)
                run_->stopRequested = true;
        }
        e->ignore();
        return;
    }
    // A job changed and not yet saved (a value of the sheet, its name, its note): the question whether to store it,
    // whichever way the form is closed.
    bool mayClose = true;
    // mayClose is set false before asking, so an exception in AskSaveChanges, caught by
    // runGuarded, keeps the form open.
    if (TA_Jobs && TA_Jobs->Active())
        controls::runGuarded([this, &mayClose] {
            mayClose = false;
            mayClose = AskSaveChanges(*TA_Jobs);
        });
    if (!mayClose) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

// The form class is registered under "TKJobverwaltung" once per program, as the static's
// initialiser runs only on the first call.
void registerJobverwaltungForm()
{
    static const bool done = [] {
        controls::ensureControlClasses();
        grid::ensureGridClasses();
        table::ensureTableClasses();
        initJobsDesigns();
        forms::registerFormClass(QStringLiteral("TKJobverwaltung"),
                                 [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
                                     return forms::TsForm::create<TKJobverwaltung>(owner, maskName);
                                 });
        return true;
    }();
    (void)done;
}

} // namespace vamo::exchange::jobs
