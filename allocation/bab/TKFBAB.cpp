/*
 * Runs the line form of the cost allocation sheet on the master-form pattern. TA_BAB holds the
 * lines of the list chosen in ED_Listennr, while memory tables hold the line's cost types
 * (TA_Koart), the cost types still free in the list (TA_RestKoart) and the line's surcharges
 * (TA_Babzu). Each memory table gets a copy taken when it is loaded, so a save can tell what
 * existed before. Changes to these tables put the line into edit; posting the line writes the
 * details through saveLineDetails, and deleting it removes them in the delete's own transaction.
 * Level and surcharge codes drive the enabling and the colours of tabs 2 and 3, and cost types
 * move between the two grids by buttons, double click, Enter or drag and drop.
 */
#include "allocation/bab/TKFBAB.h"

#include "allocation/bab/BabLineStore.h"
#include "allocation/bab/TKFBABListenverwaltung.h"
#include "allocation/selection/SelectionEditor.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsText.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/db/DatabaseError.h"
#include "framework/forms/Component.h"
#include "framework/forms/TabControl.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "masterdata/pattern/QueryLoad.h"
#include "masterdata/pattern/ReportVars.h"
#include "masterdata/pattern/TabCaption.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/AccountKey.h"
#include "shell/ktools/ControlEnabling.h"
#include "allocation/definitions/ReceiverCheck.h"
#include "shell/ktools/MasterLookups.h"
#include "shell/ktools/PeriodCombos.h"
#include "shell/ktools/ValueTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QAction>
#include <QPainter>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QSet>
#include <QStatusBar>
#include <QTabWidget>

#include <memory>

namespace vamo::allocation {

namespace {

bool editing(const TDataSet& ds)
{
    // Edit and insert both count, so a new, unsaved line is handled like one being edited.
    return ds.State() == dsEdit || ds.State() == dsInsert;
}

bool hasRows(TMemTable* t)
{
    // A null or closed table counts as empty.
    return t && t->Active() && t->RecordCount() > 0;
}

QString fieldText(const TDataSet& ds, const char* name)
{
    // A field the dataset lacks gives an empty text.
    const TField* f = ds.FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}

QVariant numberOr0(const TDataSet& ds, const char* name)
{
    const TField* f = ds.FindField(QLatin1String(name));
    // Null and missing fields both give 0.0, so a surcharge row with blank percentages is written
    // with zeros.
    return f && !f->IsNull() ? QVariant(f->AsFloat()) : QVariant(0.0);
}

} // namespace

TKFBAB::TKFBAB(QWidget* owner) : TMasterForm(owner)
{
    // The control, table and grid class registries are ensured before the design is built.
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
    // Both hooks are plain members: the selection editor and the list administration dialog are
    // reached only through them, and SpeedButton1 is enabled only while openListAdministration is
    // set.
    editSelection = [](QWidget* o, QChar kind, const QString& text) { return EditSelection(o, kind, text); };
    openListAdministration = [](QWidget* o) {
        // The dialog is owned by the unique_ptr and destroyed when ShowModal returns.
        std::unique_ptr<TKFBABListenverwaltung> lists(forms::TsForm::create<TKFBABListenverwaltung>(o));
        lists->ShowModal();
    };
}

TKFBAB::~TKFBAB()
{
    // An unsaved edit or insert of the line is cancelled before the form goes.
    if (TA_BAB && editing(*TA_BAB))
        controls::runGuarded([this] { TA_BAB->Cancel(); });
    // The tables close after the widgets are gone: their events must not reach the form any more.
    if (DS_BAB)
        DS_BAB->OnStateChange = nullptr;
    if (TA_BAB) {
        TA_BAB->AfterOpen = nullptr;
        TA_BAB->AfterScroll = nullptr;
        TA_BAB->AfterCancel = nullptr;
        TA_BAB->AfterPost = nullptr;
        TA_BAB->AfterDelete = nullptr;
    }
    // lineDelete_ was built on TA_BAB, so it is released while that table still exists.
    lineDelete_.reset();
    // The memory tables' hooks call markEdited, which reads TA_BAB; they are cleared so that
    // closing the tables later reaches no form code.
    for (TMemTable* t : {TA_Babzu, TA_Koart, TA_RestKoart})
        if (t) {
            t->AfterDelete = nullptr;
            t->AfterEdit = nullptr;
            t->AfterInsert = nullptr;
        }
}

void TKFBAB::bindFields(forms::ComponentBinder& b)
{
    // Binds each designed component to its member by name.
    b.bind(TA_BAB, QStringLiteral("TA_BAB"))
        .bind(DS_BAB, QStringLiteral("DS_BAB"))
        .bind(NV_BAB, QStringLiteral("NV_BAB"))
        .bind(PG_0, QStringLiteral("PG_0"))
        .bind(PG_1, QStringLiteral("PG_1"))
        .bind(StatusBar1, QStringLiteral("StatusBar1"))
        .bind(ED_Filter, QStringLiteral("ED_Filter"))
        .bind(GR_Auswahl, QStringLiteral("GR_Auswahl"))
        .bind(ED_Listennr, QStringLiteral("ED_Listennr"))
        .bind(SpeedButton1, QStringLiteral("SpeedButton1"))
        .bind(ED_BABNr, QStringLiteral("ED_BABNr"))
        .bind(ED_Bez1, QStringLiteral("ED_Bez1"))
        .bind(ED_KZSummen, QStringLiteral("ED_KZSummen"))
        .bind(ED_KZZUSCHL, QStringLiteral("ED_KZZUSCHL"))
        .bind(ED_KZKSTKTR, QStringLiteral("ED_KZKSTKTR"))
        .bind(ED_KZLEERZEIL, QStringLiteral("ED_KZLEERZEIL"))
        .bind(ED_Zuord, QStringLiteral("ED_Zuord"))
        .bind(ED_ZuschBAB, QStringLiteral("ED_ZuschBAB"))
        .bind(ED_BABZUSCHL, QStringLiteral("ED_BABZUSCHL"))
        .bind(ED_ZuschVerrNr, QStringLiteral("ED_ZuschVerrNr"))
        .bind(ED_FktZeile1, QStringLiteral("ED_FktZeile1"))
        .bind(ED_FktZeile2, QStringLiteral("ED_FktZeile2"))
        .bind(CT_Zuschl1, QStringLiteral("CT_Zuschl1"))
        .bind(CT_BABZUSCHL, QStringLiteral("CT_BABZUSCHL"))
        .bind(CT_FktZeile1, QStringLiteral("CT_FktZeile1"))
        .bind(CT_FktZeile2, QStringLiteral("CT_FktZeile2"))
        .bind(TS_Stamm, QStringLiteral("TS_Stamm"))
        .bind(TS_Koart, QStringLiteral("TS_Koart"))
        .bind(TS_Zuschlag, QStringLiteral("TS_Zuschlag"))
        .bind(TS_Referenz, QStringLiteral("TS_Referenz"))
        .bind(PAN_Koart, QStringLiteral("PAN_Koart"))
        .bind(PAN_Bereiche, QStringLiteral("PAN_Bereiche"))
        .bind(PAN_RestKoart, QStringLiteral("PAN_RestKoart"))
        .bind(TA_Koart, QStringLiteral("TA_Koart"))
        .bind(TA_CpyKoart, QStringLiteral("TA_CpyKoart"))
        .bind(TA_RestKoart, QStringLiteral("TA_RestKoart"))
        .bind(TA_Babzu, QStringLiteral("TA_Babzu"))
        .bind(TA_CpyBabzu, QStringLiteral("TA_CpyBabzu"))
        .bind(GR_Koart, QStringLiteral("GR_Koart"))
        .bind(GR_RestKoart, QStringLiteral("GR_RestKoart"))
        .bind(GR_Zusch, QStringLiteral("GR_Zusch"))
        .bind(NV_Anlagen, QStringLiteral("NV_Anlagen"))
        .bind(SB_Open, QStringLiteral("SB_Open"))
        .bind(SB_Add, QStringLiteral("SB_Add"))
        .bind(SB_Delete, QStringLiteral("SB_Delete"))
        .bind(ED_refkst, QStringLiteral("ED_refkst"))
        .bind(ED_refktr1, QStringLiteral("ED_refktr1"))
        .bind(ED_REFKOART, QStringLiteral("ED_REFKOART"));
    // TC_1 is looked up and cast separately; a component of another class leaves it null, which
    // FormCreate refuses.
    TC_1 = dynamic_cast<forms::TTabControlWidget*>(forms::findComponent(this, QStringLiteral("TC_1")));
}

void TKFBAB::FormCreate()
{
    // Checked first, because the tab drawing and applyEnabling use TC_1 without further checks.
    if (!TC_1)
        throw EVamo(QStringLiteral("TKFBAB: TC_1 is no tab control"));
    // The master pattern gets the parts it drives: table, list grid, filter, key edit, navigation
    // bar, the two page controls and the status bar, for k_bab keyed by BABNR.
    masterdata::MasterParts p;
    p.table = TA_BAB;
    p.source = DS_BAB;
    p.navBar = NV_BAB;
    p.listGrid = GR_Auswahl;
    p.filterEdit = ED_Filter;
    p.keyEdit = ED_BABNr;
    p.tabs = TC_1;
    p.outerPages = PG_0;
    p.innerPages = PG_1;
    p.statusBar = StatusBar1;
    p.tableName = QStringLiteral("k_bab");
    p.keyField = QStringLiteral("BABNR");
    p.filterTable = QStringLiteral("K_BAB");
    p.sortCaption = QStringLiteral("BAB-Zeile");
    p.unitKey = QStringLiteral("kbab_");
    p.statusKeys = {QStringLiteral("280"), QStringLiteral("283"), QStringLiteral("286")};
    p.descriptionFields = {QStringLiteral("BEZEICH")};
    setupPattern(p);

    // Tabs 2 and 3 follow the line's level and surcharge flag.
    TC_1->SetOnDrawTab([this](QObject*, int tab, const QRect& rect, bool, QPainter& canvas) {
        // Each tab is painted by hand: the button background first, then the caption in the colour
        // TabColourOf gives, e.g. the disabled text colour for Grey.
        canvas.fillRect(rect, TC_1->palette().brush(QPalette::Button));
        QColor colour = palette().color(QPalette::WindowText);
        switch (TabColourOf(tab)) {
        case bab::TabColour::Grey:
            colour = palette().color(QPalette::Disabled, QPalette::WindowText);
            break;
        case bab::TabColour::Green:
            colour = QColor(Qt::darkGreen);
            break;
        case bab::TabColour::Normal:
            break;
        }
        masterdata::drawTabCaption(canvas, rect, TC_1->bar->tabText(tab), colour);
    });
    // A report item of the navigation bar passes its action text as the menu caption; an item that
    // is no QAction prints with an empty caption.
    NV_BAB->OnReportClick = [this](QObject* item) {
        auto* action = qobject_cast<QAction*>(item);
        Print(action ? action->text() : QString());
    };
    TA_BAB->AfterPost = [this](TDataSet&) { afterPost(); };
    // The pattern's BeforePost is kept and run after the form's own steps, so it sees the codes
    // already cut to their stored form.
    const auto patternBeforePost = TA_BAB->BeforePost;
    TA_BAB->BeforePost = [this, patternBeforePost](TDataSet& ds) {
        // A surcharge row still being typed is part of the line's save.
        if (TA_Babzu->Active())
            TA_Babzu->CheckBrowseMode();
        // Each code list writes back only its code when that differs from the field; an empty code
        // is stored as one blank, as the defaults such as "KZKSTKTR= " are.
        for (TsEdit* list : codeLists())
            if (TField* f = ds.FindField(list->DataField())) {
                const QString code = shownCode(*list, *f);
                if (f->AsString().trimmed() != code)
                    f->SetAsString(code.isEmpty() ? QStringLiteral(" ") : code);
            }
        if (patternBeforePost)
            patternBeforePost(ds);
    };
    // A cancel drops the edited details: restList_ -1 makes the free cost types load again, and
    // ForceReload redisplays the stored line.
    TA_BAB->AfterCancel = [this](TDataSet&) {
        restList_ = -1;
        ForceReload();
    };
    // A line's cost types and surcharges go in the transaction that deletes the line row.
    lineDelete_ = std::make_unique<table::RowDelete>(*TA_BAB, TsTransactionOptions::readCommittedWrite());
    const auto patternDelete = TA_BAB->BeforeDelete;
    // The pattern's check runs first; then the delete's transaction is begun with the dependants'
    // deletes, capturing BABNR before the row goes. A BABNR of 0 or less deletes no dependants.
    TA_BAB->BeforeDelete = [this, patternDelete](TDataSet& ds) {
        if (patternDelete)
            patternDelete(ds);
        const int babnr = ds.FieldByName(QStringLiteral("BABNR")).AsInteger();
        lineDelete_->begin([this, babnr](TsTransaction& tr) {
            if (babnr > 0)
                bab::deleteLineDependants(tr, list_, babnr);
        });
    };
    const auto patternAfterDelete = TA_BAB->AfterDelete;
    // end(true) finishes the row delete together with the dependants; the pattern's AfterDelete
    // runs only when that succeeded.
    TA_BAB->AfterDelete = [this, patternAfterDelete](TDataSet& ds) {
        try {
            lineDelete_->end(true);
        } catch (...) {
            // A refused commit rolls back: the list shows the line again.
            TA_BAB->Refresh();
            throw;
        }
        if (patternAfterDelete)
            patternAfterDelete(ds);
    };
    // The display texts are attached on each open: BEZEICH of a separator line shows the separator
    // row, and KZSUMMEN shows its level item, e.g. "1" shows "1 Koart-Summe".
    TA_BAB->AfterOpen = [this](TDataSet&) {
        if (TField* f = TA_BAB->FindField(QStringLiteral("BEZEICH")))
            f->OnGetText = [this](TField& sender, QString& text, bool display) {
                // Decides by the current row's KZSUMMEN, not by BEZEICH itself; stored values and
                // edits are not touched, only the display text.
                if (display)
                    if (const QString s = bab::separatorText(fieldText(*TA_BAB, "KZSUMMEN").trimmed()); !s.isEmpty())
                        text = s;
            };
        if (TField* f = TA_BAB->FindField(QStringLiteral("KZSUMMEN")))
            f->OnGetText = [](TField& sender, QString& text, bool display) {
                if (display)
                    if (const QString s = bab::levelListText(sender.AsString()); !s.isEmpty())
                        text = s;
            };
    };
    // The list cannot be switched while a line is edited or inserted.
    DS_BAB->OnStateChange = [this](TDataSource&) { ED_Listennr->setEnabled(!editing(*TA_BAB)); };

    // The line's number button returns to the list.
    ED_BABNr->OnButtonClick = [this](TsCustomEdit*, const QString&, bool& ok) {
        ok = false;
        ShowTab(0);
    };
    // A list change runs guarded, as the buttons' actions do.
    ED_Listennr->OnComboChange = [this](TsCustomEdit*) { controls::runGuarded([this] { ED_ListennrChange(); }); };
    ED_KZSummen->OnComboChange = [this](TsCustomEdit*) { ED_KZChange(); };
    ED_KZZUSCHL->OnComboChange = [this](TsCustomEdit*) { ED_KZChange(); };
    for (TsEdit* list : codeLists()) {
        // The list shows its item ("1 Kostenverknüpfung"), which is longer than the one-character code column it
        // is bound to; the code alone is stored (before the post below).
        list->SetEditMask(QStringLiteral("C30"));
        // The level and surcharge lists go through ED_KZChange, which shows their codes and
        // re-enables the controls; the other lists only show their stored code.
        if (list != ED_KZSummen && list != ED_KZZUSCHL)
            list->OnComboChange = [this, list](TsCustomEdit*) { showStoredCode(*list); };
    }
    // The focus-out of ED_KZKSTKTR is caught in eventFilter, which runs ED_KZKSTKTRExit.
    ED_KZKSTKTR->installEventFilter(this);
    const std::pair<TsEdit*, QChar> references[] = {
        {ED_refkst, QLatin1Char('K')}, {ED_refktr1, QLatin1Char('T')}, {ED_REFKOART, QLatin1Char('A')}};
    // Each button captures its own edit and account kind by value, so every reference edit keeps
    // its pair after the loop.
    for (const auto& [edit, kind] : references)
        edit->OnButtonClick = [this, edit = edit, kind = kind](TsCustomEdit*, const QString&, bool& ok) {
            ok = false;
            EditReference(*edit, kind);
        };

    connect(SB_Open, &QAbstractButton::clicked, this, [this] { controls::runGuarded([this] { SB_OpenClick(); }); });
    connect(SB_Add, &QAbstractButton::clicked, this, [this] { controls::runGuarded([this] { AddCostTypes(); }); });
    connect(SB_Delete, &QAbstractButton::clicked, this, [this] { controls::runGuarded([this] { RemoveCostTypes(); }); });
    SpeedButton1->setEnabled(bool(openListAdministration));
    connect(SpeedButton1, &QAbstractButton::clicked, this, [this] { controls::runGuarded([this] { SpeedButton1Click(); }); });
    // Both cost-type grids and their viewports report to eventFilter: the grid for keys, the
    // viewport for mouse, drag and drop.
    for (grid::TsGrid* g : {GR_Koart, GR_RestKoart}) {
        g->installEventFilter(this);
        g->viewport()->installEventFilter(this);
        g->viewport()->setAcceptDrops(true);
        // Both grids are multi-select (Ctrl+A, Shift and Ctrl clicks), which the grid does not take from its design.
        g->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // A title click sorts the memory table behind the clicked grid by that column.
        g->OnTitleBtnClick = [this](grid::TsGrid& sender, int col, grid::TColumnEh&) {
            controls::runGuarded([&] { SortGrid(sender, &sender == GR_Koart ? *TA_Koart : *TA_RestKoart, col); });
        };
    }
    // A surcharge account is a cost centre or a cost object that exists, as every other account field takes it:
    // an unknown one is refused with a word and the row stays in edit.
    TA_Babzu->BeforePost = [this](TDataSet& rows) {
        // Rows posted while loading, i.e. the name fill of LoadSurcharges, skip the check.
        if (loading_)
            return;
        TField& ktnr = rows.FieldByName(QStringLiteral("KTNR"));
        // A blank account is posted as it is; any other is replaced by what checkedReceiver
        // returns, which refuses an unknown one.
        if (!ktnr.AsString().trimmed().isEmpty())
            ktnr.SetAsString(checkedReceiver(ktnr.AsString()));
    };
    // Any change to a surcharge row puts the line into edit, so posting the line saves the
    // surcharges.
    TA_Babzu->AfterDelete = [this](TDataSet&) { markEdited(); };
    TA_Babzu->AfterEdit = [this](TDataSet&) { markEdited(); };
    TA_Babzu->AfterInsert = [this](TDataSet&) { markEdited(); };
    GR_Zusch->EnterAsTab = true;
    // Insert, F2 and F4 open the account lookup below the grid; key 0 consumes the key so the grid
    // does not act on it.
    GR_Zusch->OnKeyDown = [this](grid::TsGrid&, int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_Insert && key != Qt::Key_F2 && key != Qt::Key_F4)
            return;
        key = 0;
        controls::runGuarded([this] {
            if (!TA_Babzu->Active())
                return;
            const QPoint at = GR_Zusch->mapToGlobal(GR_Zusch->rect().bottomLeft());
            // Start text of the lookup: the current KTNR as start value, ktnr returned as ktnr,
            // and the grid's bottom-left corner as position.
            const QString start = QStringList{QStringLiteral("Start=") + sMaskSpecial(QStringLiteral("ktnr=") + fieldText(*TA_Babzu, "KTNR"), true),
                                              QStringLiteral("Return=") + sMaskSpecial(QStringLiteral("ktnr=ktnr"), true),
                                              QStringLiteral("Dialog=Ktnr"), QStringLiteral("Left=%1").arg(at.x()),
                                              QStringLiteral("Top=%1").arg(at.y())}
                                      .join(QStringLiteral("\r\n"));
            const QString result = BasisDefs().ExecuteCommand(this, this, nullptr, 0, QStringLiteral("zqGridBtn.dll"), 1, start);
            // An empty reply means nothing was chosen, and the row stays as it was.
            if (result.trimmed().isEmpty())
                return;
            if (!editing(*TA_Babzu))
                TA_Babzu->Edit();
            // The reply's value is the text after the first "=", e.g. "ktnr=4711" sets KTNR to
            // "4711"; the KTNR change hook then fills the account's name.
            TA_Babzu->FieldByName(QStringLiteral("KTNR")).SetAsString(result.section(QLatin1Char('='), 1).trimmed());
        });
    };
    PG_0->setCurrentIndex(0);
    PG_1->setCurrentIndex(0);
}

void TKFBAB::FormInit()
{
    // The first list is chosen and loaded before the pattern's FormInit; with no lists TA_BAB is
    // not opened here.
    FillListCombo();
    if (!ED_Listennr->Items().isEmpty()) {
        ED_Listennr->SelectItem(0);
        ED_ListennrChange();
    }
    TMasterForm::FormInit();
}

// --- The list

void TKFBAB::FillListCombo()
{
    // The lists arrive as one CRLF-separated text; empty entries are skipped.
    QStringList items = ktools::BabListsText(*BasisDefs().Database).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QString current = ED_Listennr->Text();
    ED_Listennr->SetItems(items);
    // The list shown stays chosen by its number (also after its name changed).
    const std::optional<int> number = bab::listNumberOf(current);
    int keep = -1;
    for (int i = 0; number && i < items.size() && keep < 0; ++i)
        if (bab::listNumberOf(items[i]) == number)
            keep = i;
    // Reselects only when the index or text differs, e.g. after a rename; the change hook is
    // detached meanwhile so the reselect does not reload the lines.
    if (keep >= 0 && (ED_Listennr->ItemIndex() != keep || ED_Listennr->Text() != items[keep])) {
        const auto change = ED_Listennr->OnComboChange;
        ED_Listennr->OnComboChange = nullptr;
        ED_Listennr->SelectItem(keep);
        ED_Listennr->OnComboChange = change;
    }
}

void TKFBAB::ED_ListennrChange()
{
    const std::optional<int> number = bab::listNumberOf(ED_Listennr->Text());
    // An item without a number, or the list already open, changes nothing; a closed TA_BAB is
    // reopened even for the same list.
    if (!number || (*number == list_ && TA_BAB->Active()))
        return;
    list_ = *number;
    TA_BAB->Close();
    // The list number is bound as text to the listennr parameter of TA_BAB's Satzarten before
    // reopening.
    TA_BAB->Satzarten().ParamByName(QStringLiteral("listennr")).Value = QString::number(list_);
    TA_BAB->Open();

    const auto row = datamodule::selectFirst(*BasisDefs().Database,
                                             QStringLiteral("select KZLISTENART from K_BABLISTEN where listennr = :listennr"),
                                             {{QStringLiteral("listennr"), list_}});
    // KZLISTENART of K_BABLISTEN; a missing row gives an empty kind.
    kind_ = row ? row->text(QStringLiteral("KZLISTENART")).trimmed() : QString();
    QStringList levels = ED_KZSummen->Items();
    const QString percent = bab::percentLevelItem();
    // The "P" level item is offered only for lists with a kind; the contains check keeps it from
    // being added twice.
    if (!kind_.isEmpty() && !levels.contains(percent))
        levels << percent;
    else if (kind_.isEmpty())
        levels.removeAll(percent);
    ED_KZSummen->SetItems(levels);

    // Line lookups and line-name texts are rebound to the new list.
    for (TsEdit* e : {ED_ZuschBAB, ED_BABZUSCHL, ED_FktZeile1, ED_FktZeile2})
        e->Dialog.Filter = bab::lineLookupFilter(list_);
    for (TsText* t : {CT_Zuschl1, CT_BABZUSCHL, CT_FktZeile1, CT_FktZeile2})
        t->SetClientSQL(bab::lineNameSql(list_));

    // The free cost types belong to the old list; -1 forces their reload.
    restList_ = -1;
    // An open detail tab is shown again so that it follows the new list.
    if (CurrentTab() > 0)
        ShowTab(CurrentTab());
    ForceReload();
}

void TKFBAB::SpeedButton1Click()
{
    if (!openListAdministration)
        return;
    openListAdministration(this);
    // The dialog may add, rename or delete lists, so the combo is refilled afterwards.
    FillListCombo();
    // The list on display was deleted: the form goes to the first list left, or shows no lines when none is.
    for (const QString& item : ED_Listennr->Items())
        if (bab::listNumberOf(item) == list_)
            return;
    if (!ED_Listennr->Items().isEmpty()) {
        ED_Listennr->SelectItem(0);
        ED_ListennrChange();
        return;
    }
    // No list is left: TA_BAB is reopened on list 0 and the free cost types are marked for reload.
    ED_Listennr->SetText(QString());
    list_ = 0;
    TA_BAB->Close();
    TA_BAB->Satzarten().ParamByName(QStringLiteral("listennr")).Value = QString::number(list_);
    TA_BAB->Open();
    restList_ = -1;
    ForceReload();
}

// --- Details of a line

void TKFBAB::LoadDetails()
{
    LoadCostTypes();
    LoadSurcharges();
}

void TKFBAB::LoadCostTypes()
{
    // An empty TA_BAB loads with babnr 0.
    const int babnr = TA_BAB->IsEmpty() ? 0 : TA_BAB->FieldByName(QStringLiteral("BABNR")).AsInteger();
    // loading_ keeps markEdited and the surcharge check quiet while the tables are refilled; the
    // scope guard resets it, also on a throw.
    loading_ = true;
    const auto done = qScopeGuard([this] { loading_ = false; });
    TsTable& q = datamodule::DM_Vamo().TA_SQL;
    masterdata::loadQueryInto(q, *TA_Koart,
                              QStringLiteral(" select a.listennr, a.babnr, a.koartnr,  b.bezeich1, b.bezeich2, b.suchname "
                                             " from k_babkoart a left outer join koart b  on (a.koartnr = b.koartnr) "
                                             " where a.listennr = :listennr  and a.babnr = :babnr order by a.koartnr"),
                              [&](TsTable& t) {
                                  t.ParamByName(QStringLiteral("listennr")).Value = list_;
                                  t.ParamByName(QStringLiteral("babnr")).Value = babnr;
                              });
    // The copy records what was loaded, so afterPost can tell a line that had cost types and now
    // has none.
    snapshot(*TA_Koart, *TA_CpyKoart);
    // The free cost types load only when their panel is visible and were last loaded for another
    // list.
    if (PAN_RestKoart->isVisible() && list_ != restList_)
        LoadAvailableCostTypes();
}

void TKFBAB::LoadAvailableCostTypes()
{
    // Set first, so later loads skip the reload for as long as the list stays the same.
    restList_ = list_;
    // Grid painting is held off while rows are deleted one by one, and the guard turns it back on.
    GR_RestKoart->setUpdatesEnabled(false);
    const auto release = qScopeGuard([this] { GR_RestKoart->setUpdatesEnabled(true); });
    TsTable& q = datamodule::DM_Vamo().TA_SQL;
    // All cost types are loaded; those taken by any line of the list are then deleted from the
    // memory table.
    masterdata::loadQueryInto(q, *TA_RestKoart,
                              QStringLiteral("select koartnr, bezeich1, bezeich2, suchname from koart order by koartnr"),
                              [](TsTable&) {});
    if (q.Active())
        q.Close();
    // The shared TA_SQL query is reused for the cost types the list's lines hold.
    q.SetSQL(QStringLiteral(" select a.koartnr  from k_babkoart a left outer join koart b  on (a.koartnr = b.koartnr) "
                            " where a.listennr = :listennr  order by a.koartnr"));
    q.ParamByName(QStringLiteral("listennr")).Value = list_;
    q.Open();
    QSet<QString> taken;
    for (q.First(); !q.Eof(); q.Next())
        taken.insert(ktools::FloatText(q.Fields(0)->AsFloat()));
    q.Close();
    // Cost types moved to the line but not saved yet are taken too.
    if (hasRows(TA_Koart))
        for (TA_Koart->First(); !TA_Koart->Eof(); TA_Koart->Next())
            taken.insert(ktools::FloatText(TA_Koart->FieldByName(QStringLiteral("KOARTNR")).AsFloat()));
    TA_RestKoart->DisableControls();
    const auto enable = qScopeGuard([this] { TA_RestKoart->EnableControls(); });
    TA_RestKoart->First();
    // Delete moves on to the following row, so Next is called only when a row is kept.
    while (!TA_RestKoart->Eof()) {
        if (taken.contains(ktools::FloatText(TA_RestKoart->FieldByName(QStringLiteral("KOARTNR")).AsFloat())))
            TA_RestKoart->Delete();
        else
            TA_RestKoart->Next();
    }
    TA_RestKoart->First();
}

void TKFBAB::LoadSurcharges()
{
    const int babnr = TA_BAB->IsEmpty() ? 0 : TA_BAB->FieldByName(QStringLiteral("BABNR")).AsInteger();
    loading_ = true;
    const auto done = qScopeGuard([this] { loading_ = false; });
    // KTNRBEZ is passed along so the memory table holds the account name filled below.
    masterdata::loadQueryInto(datamodule::DM_Vamo().TA_SQL, *TA_Babzu,
                              QStringLiteral(" select * from k_babzusch where listennr = :listennr  and babnr = :babnr"),
                              [&](TsTable& t) {
                                  t.ParamByName(QStringLiteral("listennr")).Value = list_;
                                  t.ParamByName(QStringLiteral("babnr")).Value = babnr;
                              },
                              {QStringLiteral("KTNRBEZ")});
    // The name follows the account, as loaded and whenever the account is changed (typed or looked up).
    TA_Babzu->FieldByName(QStringLiteral("KTNR")).OnChange = [this](TField&) { showSurchargeAccountName(); };
    // Each loaded row is edited and posted to fill its name; loading_ keeps the post check and
    // markEdited out of it.
    for (TA_Babzu->First(); !TA_Babzu->Eof(); TA_Babzu->Next()) {
        TA_Babzu->Edit();
        showSurchargeAccountName();
        TA_Babzu->Post();
    }
    TA_Babzu->First();
    // The copy is taken after the names are filled.
    snapshot(*TA_Babzu, *TA_CpyBabzu);
}

void TKFBAB::showSurchargeAccountName()
{
    // Looks up BEZEICH1 for the trimmed KTNR into KTNRBEZ; the current row must be in edit or
    // insert.
    TA_Babzu->FieldByName(QStringLiteral("KTNRBEZ"))
        .SetAsString(ktools::LookupKtnrColumn(*BasisDefs().Database, fieldText(*TA_Babzu, "KTNR").trimmed(),
                                              QStringLiteral("BEZEICH1")));
}

void TKFBAB::snapshot(TMemTable& from, TMemTable& to)
{
    // The copy is closed and loaded again from `from`; `from` is set back to its first row
    // afterwards.
    to.Close();
    to.LoadFromDataSet(from, mtcpoStructure);
    from.First();
}

void TKFBAB::markEdited()
{
    // No effect while loading, with TA_BAB closed or empty, or when the line is already in edit or
    // insert.
    if (loading_ || !TA_BAB->Active() || TA_BAB->IsEmpty() || editing(*TA_BAB))
        return;
    TA_BAB->Edit();
}

// --- Moving cost types

std::vector<int> TKFBAB::selectedRecNos(grid::TsGrid& grid) const
{
    // Selected row indexes become 1-based record numbers in ascending order, e.g. rows 2 and 0
    // give {1, 3}.
    std::vector<int> rows;
    if (QItemSelectionModel* sel = grid.selectionModel())
        for (const QModelIndex& i : sel->selectedRows())
            rows.push_back(i.row() + 1);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TKFBAB::moveRows(TMemTable& from, TMemTable& to, grid::TsGrid& fromGrid, bool toLine)
{
    const int count = from.RecordCount();
    if (count == 0)
        return;
    // The line goes into edit state first: a line that cannot (held by another operator) keeps its cost types.
    markEdited();
    if (!editing(*TA_BAB))
        return;
    const int babnr = TA_BAB->FieldByName(QStringLiteral("BABNR")).AsInteger();
    const std::vector<int> selected = selectedRecNos(fromGrid);
    // Copies each field of `to` that `from` has under the same name; rows moved into the line also
    // get the list and line numbers, which the free cost types' query does not select.
    const auto append = [&] {
        to.Append();
        for (int i = 0; i < to.FieldCount(); ++i) {
            TField* target = to.Fields(i);
            if (const TField* source = from.FindField(target->FieldName()))
                target->SetValue(source->Value());
        }
        if (toLine) {
            to.FieldByName(QStringLiteral("LISTENNR")).SetAsInteger(list_);
            to.FieldByName(QStringLiteral("BABNR")).SetAsInteger(babnr);
        }
        to.Post();
    };
    from.DisableControls();
    to.DisableControls();
    // Controls come back and the source selection is cleared on every exit, also after a throw.
    const auto release = qScopeGuard([&] {
        from.EnableControls();
        to.EnableControls();
        if (QItemSelectionModel* sel = fromGrid.selectionModel())
            sel->clearSelection();
    });
    // Every row selected, and more than one: all are copied, then deleted from the front until
    // none is left.
    if (int(selected.size()) == count && count > 1) {
        for (from.First(); !from.Eof(); from.Next())
            append();
        while (from.RecordCount() > 0) {
            from.First();
            from.Delete();
        }
    } else if (selected.size() <= 1) {
        if (selected.size() == 1)
            from.SetRecNo(selected.front());
        append();
        from.Delete();
    } else {
        // Several selected: copied in ascending order, then deleted from the highest record number
        // down so the lower numbers still point at their rows; e.g. {2, 5} deletes 5 and then 2.
        for (int r : selected) {
            from.SetRecNo(r);
            append();
        }
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            from.SetRecNo(*it);
            from.Delete();
        }
    }
    from.First();
}

void TKFBAB::AddCostTypes()
{
    // Needs free rows and an open, non-empty line, and TA_Koart open to receive them.
    if (!hasRows(TA_RestKoart) || !TA_BAB->Active() || TA_BAB->IsEmpty() || !TA_Koart->Active())
        return;
    moveRows(*TA_RestKoart, *TA_Koart, *GR_RestKoart, true);
}

void TKFBAB::RemoveCostTypes()
{
    if (!hasRows(TA_Koart))
        return;
    // The free list is opened first if needed, so removed cost types have a table to go to.
    if (!TA_RestKoart->Active()) {
        PAN_RestKoart->setVisible(true);
        restList_ = -1;
        LoadAvailableCostTypes();
    }
    moveRows(*TA_Koart, *TA_RestKoart, *GR_Koart, false);
}

void TKFBAB::SB_OpenClick()
{
    PAN_RestKoart->setVisible(true);
    // -1 forces the reload even for the same list.
    restList_ = -1;
    LoadAvailableCostTypes();
}

void TKFBAB::SortGrid(grid::TsGrid& grid, TMemTable& table, int viewColumn)
{
    const grid::TColumnEh* shown = grid.ShownColumn(viewColumn);
    if (!shown || !table.Active())
        return;
    const QString field = shown->FieldName.trimmed();
    // A column sorted ascending (smUpEh) sorts descending next; any other state sorts ascending,
    // and every other column's marker is cleared.
    const bool descending = shown->Title.SortMarker == QLatin1String("smUpEh");
    for (grid::TColumnEh& c : grid.Columns())
        c.Title.SortMarker = c.FieldName.trimmed().compare(field, Qt::CaseInsensitive) != 0
                                 ? QStringLiteral("smNoneEh")
                                 : (descending ? QStringLiteral("smDownEh") : QStringLiteral("smUpEh"));
    table.SortOn(field, descending ? TkbmMemTableCompareOptions(mtcoDescending) : TkbmMemTableCompareOptions());
    grid.ColumnsChanged();
}

// --- Saving

void TKFBAB::afterPost()
{
    const int babnr = TA_BAB->FieldByName(QStringLiteral("BABNR")).AsInteger();
    bab::LineDetails d;
    // Cost types are written when the line has some now or had some at load; with neither, the
    // part stays nullopt and k_babkoart is not touched.
    if (hasRows(TA_Koart) || hasRows(TA_CpyKoart)) {
        std::vector<double> costTypes;
        for (TA_Koart->First(); !TA_Koart->Eof(); TA_Koart->Next())
            costTypes.push_back(TA_Koart->FieldByName(QStringLiteral("KOARTNR")).AsFloat());
        d.costTypes = std::move(costTypes);
    }
    if (hasRows(TA_Babzu) || hasRows(TA_CpyBabzu)) {
        // A surcharge row still in edit is posted before the rows are read.
        TA_Babzu->CheckBrowseMode();
        std::vector<bab::SurchargeRow> rows;
        for (TA_Babzu->First(); !TA_Babzu->Eof(); TA_Babzu->Next())
            rows.push_back({fieldText(*TA_Babzu, "KTNR").trimmed(), numberOr0(*TA_Babzu, "ISTVAR"),
                            numberOr0(*TA_Babzu, "ISTFIX"), numberOr0(*TA_Babzu, "PLANVAR"),
                            numberOr0(*TA_Babzu, "PLANFIX"), numberOr0(*TA_Babzu, "APLANVAR"),
                            numberOr0(*TA_Babzu, "APLANFIX")});
        d.surcharges = std::move(rows);
    }
    try {
        // Zeroed first, so a failed save leaves 0.
        lastSaveStatements_ = 0;
        lastSaveStatements_ = bab::saveLineDetails(*BasisDefs().Database, list_, babnr, d);
    } catch (const std::exception& e) {
        // Nothing of the details was written: the edited rows stay for another save.
        vamo::controls::showActionError(e, QStringLiteral("!o"), windowTitle());
        // The line goes back to edit so the operator can save the kept rows again; the line row
        // itself was already posted.
        TA_BAB->Edit();
        return;
    }
    // The copies are renewed only for the parts written, so the next save compares with what is
    // stored.
    if (d.costTypes)
        snapshot(*TA_Koart, *TA_CpyKoart);
    if (d.surcharges)
        snapshot(*TA_Babzu, *TA_CpyBabzu);
    // The saved line stays shown: its lists and the enabling follow what was stored.
    for (TsEdit* list : codeLists())
        showStoredCode(*list);
    applyEnabling(currentLevel(), currentSurcharge());
}

// --- Record display, enabling, tabs

// The code of what a list shows, its item ("1 Kostenverknüpfung") or the bare code the field gave it.
QString TKFBAB::currentLevel() const
{
    // While editing, the chosen item counts; otherwise the stored field does.
    return editing(*TA_BAB) ? ktools::ComboCode(ED_KZSummen->Text()) : fieldText(*TA_BAB, "KZSUMMEN").trimmed();
}

QString TKFBAB::currentSurcharge() const
{
    return editing(*TA_BAB) ? ktools::ComboCode(ED_KZZUSCHL->Text()) : fieldText(*TA_BAB, "KZZUSCHL").trimmed();
}

std::vector<TsEdit*> TKFBAB::codeLists() const
{
    std::vector<TsEdit*> lists{ED_KZSummen, ED_KZZUSCHL, ED_KZKSTKTR, ED_Zuord, ED_KZLEERZEIL};
    // ED_KZREFKST and ED_KZREFKTR are added only when the design has them.
    for (const char* name : {"ED_KZREFKST", "ED_KZREFKTR"})
        if (auto* list = findChild<TsEdit*>(QLatin1String(name)))
            lists.push_back(list);
    return lists;
}

// A list bound to a code column shows the item of the stored code ("F - nur fixe Kosten", "Ja") and stands on it,
// never the bare code; a code that a choice not yet taken over differs from is left alone.
void TKFBAB::showStoredCode(TsEdit& list)
{
    const TField* f = TA_BAB->Active() ? TA_BAB->FindField(list.DataField()) : nullptr;
    // DataChange redisplays the field only when the list's choice already matches the stored code.
    if (f && shownCode(list, *f) == f->AsString().trimmed())
        list.DataChange();
}

// The code of the item a list shows ("JA - Alle …" gives "J" for a one-character column).
QString TKFBAB::shownCode(const TsEdit& list, const TField& field)
{
    const QString code = ktools::ComboCode(list.Text());
    // A field size of 0 leaves the code uncut.
    return field.Size() > 0 ? code.left(field.Size()) : code;
}

void TKFBAB::afterRecordDisplay()
{
    for (TsEdit* list : codeLists())
        showStoredCode(*list);
    // The stored KZKSTKTR is kept so ED_KZKSTKTRExit can tell whether it changed.
    lastKstKtr_ = fieldText(*TA_BAB, "KZKSTKTR");
    applyEnabling(currentLevel(), currentSurcharge());
    showTab2Page();
    const int tab = CurrentTab();
    // Tabs 2 and 3 need a line: with an empty list and nothing inserted, the operator is told and
    // sent to tab 1.
    if (EditPageShown() && (tab == 2 || tab == 3) && TA_BAB->IsEmpty() && !editing(*TA_BAB)) {
        sMessageDlg(QStringLiteral("!o"), windowTitle(), QStringLiteral("Bitte zuerst eine BAB-Zeile definieren!"),
                    QStringLiteral("kbab_1094"), {});
        ShowTab(1);
        ED_BABNr->setFocus();
    }
}

void TKFBAB::showTab2Page()
{
    // On tab 2, kind-2 lists show the reference page and other lists the cost types page.
    if (EditPageShown() && CurrentTab() == 2)
        PG_1->setCurrentWidget(Kind2() ? TS_Referenz : TS_Koart);
}

void TKFBAB::ED_KZChange()
{
    // inEnabling_ stops a nested call while one is running; the scope guard clears it on exit.
    if (inEnabling_)
        return;
    inEnabling_ = true;
    const auto done = qScopeGuard([this] { inEnabling_ = false; });
    for (TsEdit* list : {ED_KZSummen, ED_KZZUSCHL})
        showStoredCode(*list);
    applyEnabling(ktools::ComboCode(ED_KZSummen->Text()), ktools::ComboCode(ED_KZZUSCHL->Text()));
}

void TKFBAB::applyEnabling(const QString& level, const QString& surcharge)
{
    // Each group of controls takes its flag from the rules; SetControlEnabled gets the data
    // module's colours for the controls it switches.
    const bab::LineEnabling e = bab::lineEnabling(level, surcharge);
    const auto& colours = datamodule::DM_Vamo().Colors();
    TS_Zuschlag->setEnabled(e.surchargeTab);
    for (QWidget* w : {PAN_Bereiche, PAN_Koart, static_cast<QWidget*>(ED_KZKSTKTR), static_cast<QWidget*>(ED_Zuord),
                       static_cast<QWidget*>(ED_KZZUSCHL)})
        ktools::SetControlEnabled(colours, w, e.costTypes);
    for (TsEdit* w : {ED_ZuschBAB, ED_ZuschVerrNr})
        ktools::SetControlEnabled(colours, w, e.surchargeBase);
    for (TsEdit* w : {ED_FktZeile1, ED_FktZeile2})
        ktools::SetControlEnabled(colours, w, e.functionLines);
    ED_KZLEERZEIL->SetLastField(e.blankLineIsLast);
    // The tab bar is repainted so tabs 2 and 3 take their new colours.
    TC_1->bar->update();
}

bab::TabColour TKFBAB::TabColourOf(int tab) const
{
    // Without an open line, an open cost-type table or any line, every tab is drawn Normal.
    if (!TA_BAB->Active() || !TA_Koart->Active() || TA_BAB->IsEmpty())
        return bab::TabColour::Normal;
    bab::LineTabState s;
    s.level = currentLevel();
    s.surcharge = currentSurcharge();
    s.kind2 = Kind2();
    s.hasCostTypes = TA_Koart->RecordCount() > 0;
    // Any of REFKOART, REFKST or REFKTR being non-blank counts as ranges.
    s.hasRanges = !(fieldText(*TA_BAB, "REFKOART").trimmed().isEmpty() && fieldText(*TA_BAB, "REFKST").trimmed().isEmpty() &&
                    fieldText(*TA_BAB, "REFKTR").trimmed().isEmpty());
    s.surchargeBase = TA_BAB->FieldByName(QStringLiteral("BABZUSCHL")).AsInteger();
    return bab::lineTabColour(tab, s);
}

void TKFBAB::insertDefaults()
{
    // New lines start as blank lines (level 0) without surcharge, with ANLDATUM "NOW" and the
    // operator from BedName; the defaults are name=value lines.
    TA_BAB->Defaultfields = QStringList{QStringLiteral("ANLBED=") + BasisDefs().GetValue(QStringLiteral("BedName")),
                                        QStringLiteral("ANLDATUM=\"NOW\""), QStringLiteral("KZSUMMEN=0"),
                                        QStringLiteral("KZKSTKTR= "), QStringLiteral("KZZUSCHL=N"),
                                        QStringLiteral("KZLEERZEIL=J"), QStringLiteral("KZREFKST=J"),
                                        QStringLiteral("KZREFKTR=J"), QStringLiteral("KZZUORD= ")}
                                .join(QStringLiteral("\r\n"));
}

// --- Account kind, references

void TKFBAB::ED_KZKSTKTRExit()
{
    const QString now = ktools::ComboCode(ED_KZKSTKTR->Text());
    // Nothing is cleared when the code is unchanged or the list is not of kind 2; the last code is
    // updated either way.
    if (now == lastKstKtr_.left(1) || !Kind2()) {
        lastKstKtr_ = now;
        return;
    }
    lastKstKtr_ = now;
    // "K" clears REFKTR, "T" clears REFKST, and any other code clears nothing.
    const char* cleared = now == QLatin1String("K") ? "REFKTR" : now == QLatin1String("T") ? "REFKST" : nullptr;
    if (!cleared)
        return;
    if (!editing(*TA_BAB))
        TA_BAB->Edit();
    TA_BAB->FieldByName(QLatin1String(cleared)).SetAsString(QString());
}

void TKFBAB::EditReference(TsEdit& edit, QChar accountKind)
{
    if (!TA_BAB->Active() || TA_BAB->IsEmpty() || !editSelection)
        return;
    const QString field = edit.DataField();
    // The selection editor starts from the field's current text; nullopt means nothing was chosen
    // and the line stays as it is.
    const std::optional<QString> chosen = editSelection(this, accountKind, fieldText(*TA_BAB, field.toLatin1().constData()));
    if (!chosen)
        return;
    if (!editing(*TA_BAB))
        TA_BAB->Edit();
    TA_BAB->FieldByName(field).SetAsString(*chosen);
}

// --- Report variables, printing, copy

void TKFBAB::setExtraReportVars(QStringList& list)
{
    // TABELLE is set here but is not listed in extraReportVarNames.
    masterdata::setReportVar(list, QStringLiteral("TABELLE"), QStringLiteral("K_BAB"));
    masterdata::setReportVar(list, QStringLiteral("listennr"), QString::number(list_));
    masterdata::setReportVar(list, QStringLiteral("Bezeich"), fieldText(*TA_BAB, "BEZEICH"));
    // The printed list is titled with the list's name (the text after its number in the list combo).
    masterdata::setReportVar(list, QStringLiteral("Listenname"), ED_Listennr->Text().section(QLatin1Char(' '), 1).trimmed());
}

QStringList TKFBAB::extraReportVarNames() const
{
    return {QStringLiteral("listennr"), QStringLiteral("Bezeich"), QStringLiteral("Listenname")};
}

void TKFBAB::Print(const QString& menuCaption)
{
    // The current record's report variables are set first.
    SetRecordReportVars();
    // The report asks for its periods from lists filled as the program's period lists are.
    const QString periods = ktools::BookedPeriodsText(datamodule::DM_Vamo(), QString(), QStringLiteral(";"));
    BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("zqReporter4.dll"), 1,
                               masterdata::reportStartText(bab::lineReportName(menuCaption, Kind2()))
                                   + bab::linePeriodListLines(periods));
}

void TKFBAB::CopyLine()
{
    // No copy without a line that has a line number.
    if (!TA_BAB->Active() || TA_BAB->IsEmpty() || TA_BAB->FieldByName(QStringLiteral("BABNR")).AsInteger() == 0)
        return;
    // Start text for TStammKopieren: table, key field, caption, source line, the edit mask and the
    // list as record kind.
    const QString start = QStringList{QStringLiteral("Tabelle=K_BAB"), QStringLiteral("Keyfield=BABNr"),
                                      QStringLiteral("Caption=BAB-Zeile"), QStringLiteral("Ohne="),
                                      QStringLiteral("Quelle=") + TA_BAB->FieldByName(QStringLiteral("BABNR")).AsString(),
                                      QStringLiteral("Maske=") + ED_BABNr->EditMask(),
                                      QStringLiteral("Satzarten=listennr=") + QString::number(list_),
                                      QStringLiteral("Bereich=0")}
                              .join(QStringLiteral("\r\n"));
    const QString reply = BasisDefs().ExecuteCommand(this, NV_BAB->Button(QStringLiteral("COPY")), nullptr, 0,
                                                     QStringLiteral("TStammKopieren"), 1, start);
    // Only a ModalResult of True, in any case, counts as copied; the reply's BABNr then locates
    // the new line after the refresh.
    if (sTextValue(reply, QStringLiteral("ModalResult")).compare(QLatin1String("True"), Qt::CaseInsensitive) != 0)
        return;
    const QString key = sTextValue(reply, QStringLiteral("BABNr"));
    if (!key.isEmpty()) {
        TA_BAB->Refresh();
        TA_BAB->Locate(QStringLiteral("BABNR"), key.toInt());
    }
}

void TKFBAB::navBarClick(const QString& word, bool& ok)
{
    // COPY is handled here and not passed on to the pattern.
    if (word == QLatin1String("COPY")) {
        ok = false;
        CopyLine();
        return;
    }
    // Before an insert, the list's number-range row is made if it is missing.
    if (word == QLatin1String("INSERT") && list_ > 0)
        bab::ensureLineNumberRange(*BasisDefs().Database, list_);
    TMasterForm::navBarClick(word, ok);
}

// --- Drag and drop between the two cost-type grids

namespace {
// The drag carries only the source grid's object name, under a format of its own.
const QString dragFormat = QStringLiteral("application/x-vamo-bab-kostenart");
}

QMimeData* TKFBAB::DragData(grid::TsGrid& from) const
{
    auto* data = new QMimeData;
    data->setData(dragFormat, from.objectName().toLatin1());
    return data;
}

bool TKFBAB::AcceptsDrop(grid::TsGrid& target, const QMimeData* data) const
{
    if (!data || !data->hasFormat(dragFormat))
        return false;
    const QByteArray from = data->data(dragFormat);
    // Drops go only across, from the free grid onto the line's grid and back; a drop on its own
    // grid is refused.
    return &target == GR_Koart ? from == GR_RestKoart->objectName().toLatin1()
                               : &target == GR_RestKoart && from == GR_Koart->objectName().toLatin1();
}

// --- Keys of the two cost-type grids

bool TKFBAB::eventFilter(QObject* watched, QEvent* e)
{
    // Returns false so the edit still gets its focus-out.
    if (watched == ED_KZKSTKTR && e->type() == QEvent::FocusOut) {
        controls::runGuarded([this] { ED_KZKSTKTRExit(); });
        return false;
    }
    const bool line = watched == GR_Koart || watched == GR_Koart->viewport();
    const bool rest = watched == GR_RestKoart || watched == GR_RestKoart->viewport();
    if (line || rest) {
        grid::TsGrid* g = line ? GR_Koart : GR_RestKoart;
        // Double click and Enter move from the grid they happen in: the line's grid removes, the
        // free grid adds.
        const auto move = [this, line] { controls::runGuarded([this, line] { line ? RemoveCostTypes() : AddCostTypes(); }); };
        if (e->type() == QEvent::MouseButtonDblClick) {
            dragFrom_ = nullptr;
            move();
            return true;
        }
        if (watched == g->viewport()) {
            switch (e->type()) {
            // A left press arms a drag from this grid; the press still goes on to the grid for its
            // selection.
            case QEvent::MouseButtonPress: {
                auto* m = static_cast<QMouseEvent*>(e);
                dragFrom_ = m->button() == Qt::LeftButton ? g : nullptr;
                dragStart_ = m->position().toPoint();
                return false;
            }
            case QEvent::MouseButtonRelease:
                dragFrom_ = nullptr;
                return false;
            case QEvent::MouseMove: {
                auto* m = static_cast<QMouseEvent*>(e);
                // The drag starts only once the left button is held and the Manhattan distance
                // reaches startDragDistance, e.g. a move of 3 right and 4 down counts as 7.
                if (dragFrom_ != g || !(m->buttons() & Qt::LeftButton) ||
                    (m->position().toPoint() - dragStart_).manhattanLength() < QApplication::startDragDistance())
                    return false;
                dragFrom_ = nullptr;
                auto* drag = new QDrag(g);
                drag->setMimeData(DragData(*g));
                // exec returns after the drop; the move itself runs in the target's Drop handling.
                drag->exec(Qt::MoveAction);
                return true;
            }
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* d = static_cast<QDragMoveEvent*>(e);
                if (AcceptsDrop(*g, d->mimeData()))
                    d->acceptProposedAction();
                else
                    d->ignore();
                return true;
            }
            case QEvent::Drop: {
                auto* d = static_cast<QDropEvent*>(e);
                if (!AcceptsDrop(*g, d->mimeData())) {
                    d->ignore();
                    return true;
                }
                d->acceptProposedAction();
                // A drop on the line's grid adds the free ones chosen, a drop on the free ones removes.
                controls::runGuarded([this, line] { line ? AddCostTypes() : RemoveCostTypes(); });
                return true;
            }
            default:
                break;
            }
        }
        // Keys count only on the grid widget itself, not on its viewport.
        if (e->type() == QEvent::KeyPress && watched == g) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                move();
                return true;
            }
            if (k->key() == Qt::Key_A && (k->modifiers() & Qt::ControlModifier)) {
                g->selectAll();
                return true;
            }
            // Insert, F2 and F4 on the line's grid open the free cost types.
            if (line && (k->key() == Qt::Key_Insert || k->key() == Qt::Key_F2 || k->key() == Qt::Key_F4)) {
                controls::runGuarded([this] { SB_OpenClick(); });
                return true;
            }
        }
        return false;
    }
    return TMasterForm::eventFilter(watched, e);
}

} // namespace vamo::allocation
