#include "exchange/import/TKDatenImport.h"

#include "framework/controls/UserAction.h"
#include "framework/table/FormWrite.h"

#include "exchange/import/ClientImport.h"
#include "exchange/import/DefinitionRules.h"
#include "exchange/import/ImportKinds.h"
#include "exchange/import/RunProtocol.h"
#include "exchange/import/TDM_ImpExp.h"
#include "exchange/import/SelectionSettings.h"
#include "exchange/import/TKImportDefinition.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSetText.h"
#include "framework/data/Field.h"
#include "framework/data/DataSource.h"
#include "framework/data/MemTable.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/Component.h"
#include "framework/forms/FileDialogs.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/PeriodCombos.h"
#include "shell/ktools/Periods.h"
#include "shell/ktools/PrintMemo.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <limits>

// Outside any namespace, as the resource initialiser requires.
static void initImportDesigns() { Q_INIT_RESOURCE(import_designs); }

namespace vamo::exchange::import {

using datamodule::DM_Vamo;

// What the run needs of the program: the data modules, the dialogs, the history.
class TKDatenImport::Services : public ClientImportServices {
public:
    // The client database is fetched from DM_Vamo at each call, not when the services are built;
    // the fiscal start month is read the same way.
    explicit Services(TKDatenImport& form)
        : ClientImportServices(DM_ImpExp(), [] () -> TsDatabase& { return DM_Vamo().database(); }), form_(form)
    {
        fiscalStartMonth = [] { return DM_Vamo().FiscalYearStartMonth(); };
    }

    void message(const QString& style, const QString& caption, const QString& text, const QString& key,
                 const QVariantList& args) override
    {
        sMessageDlg(style, caption, text, key, args);
    }
    QString chooseFile(const QString& kind) override
    {
        TDM_ImpExp& dm = DM_ImpExp();
        dm.SetOpenFilter(kind);
        return dm.ExecuteOpenDaten(&form_);
    }
    bool fileExists(const QString& path) override { return QFileInfo::exists(path); }
    QString periodLabel(int monat) override { return ktools::MonatToPeriodLabel(DM_Vamo().FiscalYear(), monat); }
    QString operatorName() override { return BasisDefs().GetValue(QStringLiteral("BedName")); }
    void saveHistory(const QStringList& lines, const QString& reference, const QString& subject,
                     const QString& keyword) override
    {
        // The run's lines go into TA_Archiv first. The whole archive table, as text, is then
        // stored in the brqdef row with satzart KIM and ind1 Datenimport.
        DM_Vamo().ArchiveText(&form_, *form_.TA_Archiv, reference, subject, keyword, lines);
        // One statement whether the history row exists or not.
        datamodule::execCommitted(DM_Vamo().database(),
                                  QStringLiteral("update or insert into brqdef (satzart, ind1, ind2, ind3, m1) "
                                                 "values ('KIM', 'Datenimport', '', '', :m1) matching (satzart, ind1)"),
                                  {{QStringLiteral("m1"), DataSetToText(*form_.TA_Archiv)}});
    }
    void definitionStarts() override
    {
        // From the first definition on, reader messages go into the data module's log instead of
        // dialogs. The protocol page is shown, and gets the focus only while the form is visible.
        DM_ImpExp().LogMode = true;
        form_.PC_1->setCurrentWidget(form_.TS_Protokoll);
        if (form_.isVisible())
            form_.RE_Prot1->setFocus();
    }
    void setProgressText(const QString& text) override { form_.setProgressText(text); }
    void setProgress(qint64 done, qint64 total) override { form_.setProgress(done, total); }
    void processEvents() override
    {
        // A record's steps ask many times, and a round of the event loop costs more than a step: pending input is
        // handled every 20 ms (the cancel question is still answered at once), and the protocol shows its new
        // lines a few times a second.
        if (handled_.isValid() && handled_.elapsed() < 20)
            return;
        handled_.start();
        // For example, calls at 0, 5 and 25 ms: the first and third handle events and the second
        // returns at once. The protocol is drawn at 0 ms and again only after more than 250 ms
        // have passed.
        if (!shown_.isValid() || shown_.elapsed() > 250) {
            form_.showProtocol();
            shown_.start();
        }
        QCoreApplication::processEvents();
    }
    void clearReaderLog() override { DM_ImpExp().Log.clear(); }

private:
    TKDatenImport& form_;
    QElapsedTimer handled_, shown_;
};

namespace {

// The choice shown for a stored key: the pick-list line at the key's place (the stored text read without its
// trailing blanks, as a CHAR column gives it back); the text itself when it is no key.
QString choiceOfKey(const QStringList& keys, const QStringList& choices, const QString& text)
{
    // The search stops at the shorter list. Example: keys "J" and " ", choices "ja" and "nein",
    // stored "J  " gives "ja".
    for (qsizetype i = 0; i < keys.size() && i < choices.size(); ++i)
        if (keys[i].trimmed() == text.trimmed())
            return choices[i];
    return text;
}

// A column of keys whose list is opened on a value never set (NULL or empty) stands on the blank key ("not
// ticked", "keine Automatik") instead of the first line: the list opens on what the cell shows, and choosing the
// first line is a change that is stored.
void blankValuesEditAsTheBlankKey(TDataSet& defs, const grid::TsGrid& grid)
{
    // Only columns whose key list has a blank entry, and whose field exists in the definitions,
    // get the hook. The first blank key is used, and only for edit text (display false). Example:
    // keys "J" and " ", value NULL, so the editor opens on " ".
    for (const grid::TColumnEh& c : grid.Columns()) {
        const auto blank = std::find_if(c.KeyList.cbegin(), c.KeyList.cend(), [](const QString& k) { return k.trimmed().isEmpty(); });
        TField* f = defs.FindField(c.FieldName);
        if (!f || blank == c.KeyList.cend())
            continue;
        f->OnGetText = [key = *blank](TField&, QString& text, bool display) {
            if (!display && text.trimmed().isEmpty())
                text = key;
        };
    }
}

} // namespace

TKDatenImport::TKDatenImport(QWidget* owner) : TsForm(owner) {}

// The AfterScroll hook captures this form, so it is removed here. An EVamo, raised when no import
// data module is registered, is swallowed.
TKDatenImport::~TKDatenImport()
{
    try {
        DM_ImpExp().TA_ImpFiles.AfterScroll = nullptr;
    } catch (const EVamo&) {
    }
}

// EAbort ends the work silently and EVamo is shown with the form's title. Any other exception
// passes on.
template <class F>
void TKDatenImport::guarded(F&& work)
{
    try {
        work();
    } catch (const EAbort&) {
    } catch (const EVamo& e) {
        vamo::controls::showActionError(e, QStringLiteral("!"), windowTitle());
    }
}

void TKDatenImport::registerHandlers(forms::HandlerTable& h)
{
    h.addNotify(QStringLiteral("FormShow"), [this](QObject*) { guarded([this] { FormShow(); }); });
}

void TKDatenImport::bindFields(forms::ComponentBinder& b)
{
    // Each name must match a component of the form's design; the calls are chained.
    b.bind(PC_1, QStringLiteral("PC_1"))
        .bind(TS_Auswahl, QStringLiteral("TS_Auswahl"))
        .bind(TS_Protokoll, QStringLiteral("TS_Protokoll"))
        .bind(PC_2, QStringLiteral("PC_2"))
        .bind(TS_Stammdaten, QStringLiteral("TS_Stammdaten"))
        .bind(TS_Dialogbuchungen, QStringLiteral("TS_Dialogbuchungen"))
        .bind(TS_Identbuchungen, QStringLiteral("TS_Identbuchungen"))
        .bind(TS_Mengen, QStringLiteral("TS_Mengen"))
        .bind(TS_Historie, QStringLiteral("TS_Historie"))
        .bind(GR_Stamm, QStringLiteral("GR_Stamm"))
        .bind(GR_KBUCH, QStringLiteral("GR_KBUCH"))
        .bind(GR_IDENTBUCH, QStringLiteral("GR_IDENTBUCH"))
        .bind(GR_Doku, QStringLiteral("GR_Doku"))
        .bind(NV_Anlagen, QStringLiteral("NV_Anlagen"))
        .bind(cb_stammnurfehler, QStringLiteral("cb_stammnurfehler"))
        .bind(CB_NurFehler, QStringLiteral("CB_NurFehler"))
        .bind(CB_BuchenMitLoeschen, QStringLiteral("CB_BuchenMitLoeschen"))
        .bind(CB_nurFehlerIdent, QStringLiteral("CB_nurFehlerIdent"))
        .bind(CB_IdentbuchenMitLoeschen, QStringLiteral("CB_IdentbuchenMitLoeschen"))
        .bind(ED_KBuchVonPer, QStringLiteral("ED_KBuchVonPer"))
        .bind(ED_KBuchBisPer, QStringLiteral("ED_KBuchBisPer"))
        .bind(ED_KIdentVonPer, QStringLiteral("ED_KIdentVonPer"))
        .bind(ED_KIdentBisPer, QStringLiteral("ED_KIdentBisPer"))
        .bind(SB_Einstellungen, QStringLiteral("SB_Einstellungen"))
        .bind(LA_Importnr, QStringLiteral("LA_Importnr"))
        .bind(LA_Aender, QStringLiteral("LA_Aender"))
        .bind(PBarImport, QStringLiteral("PBarImport"))
        .bind(Pan_FortschrittText, QStringLiteral("Pan_FortschrittText"))
        .bind(SB_DRUCKER, QStringLiteral("SB_DRUCKER"))
        .bind(RE_Prot1, QStringLiteral("RE_Prot1"))
        .bind(SB_Importdef, QStringLiteral("SB_Importdef"))
        .bind(BT_Prior, QStringLiteral("BT_Prior"))
        .bind(BT_Next, QStringLiteral("BT_Next"))
        .bind(BT_Pruef, QStringLiteral("BT_Pruef"))
        .bind(BT_Loesch, QStringLiteral("BT_Loesch"))
        .bind(BT_Start, QStringLiteral("BT_Start"))
        .bind(BT_Abbruch, QStringLiteral("BT_Abbruch"))
        .bind(DS_ImpFiles, QStringLiteral("DS_ImpFiles"))
        .bind(TA_Archiv, QStringLiteral("TA_Archiv"))
        .bind(DS_Archiv, QStringLiteral("DS_Archiv"))
        .bind(SaveDialog1, QStringLiteral("SaveDialog1"));
}

void TKDatenImport::FormCreate()
{
    // With the tab bar hidden, PC_1 changes only through code: Prior and Next, the start of a
    // definition, and runs from a start value.
    PC_1->tabBar()->setVisible(false);
    PC_1->setCurrentWidget(TS_Auswahl);
    PC_2->setCurrentWidget(TS_Stammdaten);
    // Each period list starts as 1 to 13, with 1 to 12 chosen. A connected client database
    // replaces this at the end of FormCreate.
    for (TsEdit* combo : {ED_KBuchVonPer, ED_KBuchBisPer, ED_KIdentVonPer, ED_KIdentBisPer}) {
        QStringList items;
        for (int p = 1; p <= 13; ++p)
            items << QString::number(p);
        combo->SetItems(items);
    }
    ED_KBuchVonPer->SetText(QStringLiteral("1"));
    ED_KIdentVonPer->SetText(QStringLiteral("1"));
    ED_KBuchBisPer->SetText(QStringLiteral("12"));
    ED_KIdentBisPer->SetText(QStringLiteral("12"));

    connect(PC_2, &QTabWidget::currentChanged, this, [this] { guarded([this] { PC_2Change(); }); });
    // The three buttons share one handler, which tells the run's mode apart by the sender.
    for (QPushButton* b : {BT_Pruef, BT_Loesch, BT_Start})
        connect(b, &QPushButton::clicked, this, [this, b] { guarded([this, b] { BT_StartClick(b); }); });
    // "Löschen" ticked makes the import delete as well: its start follows the level.
    for (QCheckBox* withDelete : {CB_BuchenMitLoeschen, CB_IdentbuchenMitLoeschen})
        connect(withDelete, &QCheckBox::toggled, this, [this] { greyRuns(); });
    connect(BT_Abbruch, &QPushButton::clicked, this, [this] { close(); });
    connect(BT_Prior, &QPushButton::clicked, this, [this] { BT_PriorClick(); });
    connect(BT_Next, &QPushButton::clicked, this, [this] { BT_NextClick(); });
    connect(SB_DRUCKER, &QPushButton::clicked, this, [this] { guarded([this] { SB_DRUCKERClick(); }); });
    connect(SB_Importdef, &QPushButton::clicked, this, [this] { guarded([this] { SB_ImportdefClick(); }); });
    connect(GR_Doku, &QAbstractItemView::doubleClicked, this,
            [this] { guarded([this] { DM_Vamo().ShowAttachment(*TA_Archiv, this, nullptr); }); });
    connect(SB_Einstellungen, &QPushButton::clicked, this, [this] {
        guarded([this] {
            TDataSet& defs = DM_ImpExp().TA_ImpFiles;
            // editSelectionSettings leaves the confirmed row in edit state, so it is posted here;
            // a cancel leaves the row as it was.
            if (editSelectionSettings(this, defs, defs.FieldByName(QStringLiteral("ImportArt")).AsString(), windowTitle()))
                defs.Post();
        });
    });
    for (grid::TsGrid* g : {GR_Stamm, GR_KBUCH, GR_IDENTBUCH}) {
        // Only the importdatei column opens the file choice; edit buttons of other columns do
        // nothing.
        g->OnEditButtonClick = [this](grid::TsGrid&, const grid::TColumnEh& column) {
            if (column.FieldName.compare(QLatin1String("importdatei"), Qt::CaseInsensitive) == 0)
                guarded([this] { GR_ImportColumns1EditButtonClick(); });
        };
        // The filter moves Tab out of the grid and opens the file choice on F2 or F4.
        g->installEventFilter(this);
        g->gridModel()->OnCellText = [](const grid::TColumnEh& column, QString& text, QColor&) {
            if (column.FieldName.compare(QLatin1String("buchdatum"), Qt::CaseInsensitive) != 0) {
                // A column of keys (the ticks, "Überschreiben", "Automatik") shows the choice of its key.
                text = choiceOfKey(column.KeyList, column.PickList, text);
                return;
            }
            TDataSet& defs = DM_ImpExp().TA_ImpFiles;
            // The buchdatum text is built from BUCHDATUM and BUCHBED of the definitions table's
            // current row.
            text = lastRunText(text, defs.FieldByName(QStringLiteral("BUCHDATUM")).AsDateTime().date(),
                               defs.FieldByName(QStringLiteral("BUCHBED")).AsString());
        };
    }

    TDM_ImpExp& dm = DM_ImpExp();
    // The services are created before the run because the run is given a reference to them.
    services_ = std::make_unique<Services>(*this);
    run_ = std::make_unique<ImportRun>(dm.TA_ImpFiles, *services_);
    const bool clientOpen = BasisDefs().Database && BasisDefs().Database->Connected();
    // Without a connected client database the form opens without history, the keepBlocked setting
    // and the open-period lists.
    if (!clientOpen)
        return;
    guarded([this] {
        loadHistory();
        // keepBlocked is true only when the company-list value is "JA", compared without case.
        run_->keepBlocked =
            DM_Vamo().CompanyListValue(QStringLiteral("KzImportGesperrteKTAnichtLöschen")).toUpper() == QLatin1String("JA");
        ktools::FillOpenPeriodComboReadOnOpening(DM_Vamo(), *ED_KBuchVonPer, 1);
        ktools::FillOpenPeriodComboReadOnOpening(DM_Vamo(), *ED_KIdentVonPer, 1);
        ktools::FillOpenPeriodComboReadOnOpening(DM_Vamo(), *ED_KBuchBisPer, 2);
        ktools::FillOpenPeriodComboReadOnOpening(DM_Vamo(), *ED_KIdentBisPer, 2);
    });
}

void TKDatenImport::loadHistory() { loadRunHistory(*TA_Archiv, QStringLiteral("KIM"), QStringLiteral("Datenimport")); }

void TKDatenImport::FormShow()
{
    // The pages and the periods start where the operator starts; a later show (the window restored) keeps what
    // the operator chose since.
    const bool first = !shownOnce_;
    shownOnce_ = true;
    // The pages are reset on the first show only.
    if (first) {
        PC_1->setCurrentWidget(TS_Auswahl);
        PC_2->setCurrentWidget(TS_Stammdaten);
    }
    TDM_ImpExp& dm = DM_ImpExp();
    DS_ImpFiles->SetDataSet(&dm.TA_ImpFiles);
    // The hook is set again on every show because the definition editor and runs from a start
    // value change the definitions table.
    dm.TA_ImpFiles.AfterScroll = [this](TDataSet&) { TA_ImpFilesAfterScroll(); };
    PC_2Change();
    const bool clientOpen = BasisDefs().Database && BasisDefs().Database->Connected();
    if (first && clientOpen) {
        // The current period from AKTPER is chosen in all four lists, on the first show only.
        const int period = sStrToInt(BasisDefs().GetValue(QStringLiteral("AKTPER")));
        for (TsEdit* combo : {ED_KBuchVonPer, ED_KBuchBisPer, ED_KIdentVonPer, ED_KIdentBisPer})
            SelectPeriodItem(*combo, period);
    }
}

void TKDatenImport::SelectPeriodItem(TsEdit& combo, int period)
{
    const QStringList& items = combo.Items();
    for (int i = 0; i < items.size(); ++i)
        if (sStrToInt(items[i].left(2)) == period) {
            combo.SelectItem(i);
            return;
        }
}

void TKDatenImport::PC_2Change()
{
    static const char* const kinds[] = {"S", "K", "I", "M"};
    const int index = PC_2->currentIndex();
    TDM_ImpExp& dm = DM_ImpExp();
    if (index >= 0 && index < 4 && PC_2->currentWidget() != TS_Historie) {
        run_->satzart = QString::fromLatin1(kinds[index]);
        // Without a connected client database the kind is set but no definitions are opened.
        if (BasisDefs().Database && BasisDefs().Database->Connected())
            dm.OpenDefinitions(run_->satzart);
        // The blank-key hooks are set after the definitions are opened, for the key columns of all
        // three grids.
        for (const grid::TsGrid* g : {GR_Stamm, GR_KBUCH, GR_IDENTBUCH})
            blankValuesEditAsTheBlankKey(dm.TA_ImpFiles, *g);
        BT_Pruef->setEnabled(true);
        greyRuns();
        // The period lists are usable only on their own page: posting periods on K, ident periods
        // on I.
        ED_KBuchVonPer->setEnabled(run_->satzart == QLatin1String("K"));
        ED_KBuchBisPer->setEnabled(run_->satzart == QLatin1String("K"));
        ED_KIdentVonPer->setEnabled(run_->satzart == QLatin1String("I"));
        ED_KIdentBisPer->setEnabled(run_->satzart == QLatin1String("I"));
        TA_ImpFilesAfterScroll();
        return;
    }
    // A blank kind marks the history page; greyRuns and SB_ImportdefClick check for it.
    run_->satzart = QStringLiteral(" ");
    LA_Importnr->clear();
    LA_Aender->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{BT_Loesch, BT_Start, BT_Pruef, ED_KBuchVonPer, ED_KBuchBisPer,
                                                     ED_KIdentVonPer, ED_KIdentBisPer})
        w->setEnabled(false);
}

void TKDatenImport::TA_ImpFilesAfterScroll()
{
    TDataSet& defs = DM_ImpExp().TA_ImpFiles;
    // With no current definition the labels are cleared and the settings button is disabled.
    if (!defs.Active() || defs.IsEmpty()) {
        LA_Importnr->clear();
        LA_Aender->clear();
        SB_Einstellungen->setEnabled(false);
        return;
    }
    const auto text = [&](const char* name) { return defs.FieldByName(QString::fromLatin1(name)).AsString(); };
    LA_Importnr->setText(QStringLiteral("Importnr.: ") + text("importnr"));
    LA_Aender->setText(QStringLiteral("Änderung: ") + text("AENDDATUM") + QStringLiteral(" (") + text("AENDBED")
                       + QLatin1Char(')'));
    // The settings button needs both a settings name and a settings text in the row.
    SB_Einstellungen->setEnabled(!text("einstellbez").isEmpty() && !text("einstellungen").isEmpty());
}

int TKDatenImport::comboPeriod(TsEdit* combo) const
{
    // The first two characters are read as a fiscal period and turned into a month of the current
    // fiscal year.
    return ktools::FiscalPeriodToMonat(DM_Vamo().FiscalYear(), sStrToInt(combo->Text().left(2)));
}

void TKDatenImport::BT_StartClick(QPushButton* sender)
{
    // A second start while a run is going is ignored.
    if (run_->running)
        return;
    auto& dm = DM_Vamo();
    // Master data (S) and quantities (M) run over the whole fiscal year. Posting and ident runs
    // take the periods from their lists below.
    int from = dm.FiscalYearStartMonat();
    int to = dm.FiscalYearEndMonat();
    ImportRun& r = *run_;
    r.startValue.clear();
    if (sender == BT_Loesch) {
        r.mode = ImportRun::Delete;
    } else if (sender == BT_Pruef) {
        r.mode = ImportRun::CheckRun;
        r.checkFlag = true;
    } else {
        r.checkFlag = false;
        const bool withDelete = (r.satzart == QLatin1String("I") && CB_IdentbuchenMitLoeschen->isChecked())
                                || (r.satzart == QLatin1String("K") && CB_BuchenMitLoeschen->isChecked());
        r.mode = withDelete ? ImportRun::DeleteAndImport : ImportRun::Import;
    }
    if (sender != BT_Pruef)
        r.checkFlag = false;
    // Write rights for the mode are checked before the protocol is cleared. The check run needs no
    // write right.
    requireRun(ImportRun::Mode(r.mode));
    if (r.satzart == QLatin1String("I")) {
        from = comboPeriod(ED_KIdentVonPer);
        to = comboPeriod(ED_KIdentBisPer);
        r.onlyErrors = CB_nurFehlerIdent->isChecked();
    } else if (r.satzart == QLatin1String("K")) {
        from = comboPeriod(ED_KBuchVonPer);
        to = comboPeriod(ED_KBuchBisPer);
        r.onlyErrors = CB_NurFehler->isChecked();
    } else {
        r.onlyErrors = cb_stammnurfehler->isChecked();
    }
    RE_Prot1->clear();
    memo_.reset();
    SB_DRUCKER->setEnabled(false);
    // The destructor runs even when RunImport raises. The protocol is then shown and the buttons
    // reset either way, with Prior enabled and Next disabled.
    struct Done {
        TKDatenImport* form;
        ~Done()
        {
            form->showProtocol();
            form->SB_DRUCKER->setEnabled(true);
            form->BT_Prior->setEnabled(true);
            form->BT_Next->setEnabled(false);
        }
    } done{this};
    r.RunImport(from, to, true);
}

void TKDatenImport::GR_ImportColumns1EditButtonClick()
{
    TDM_ImpExp& dm = DM_ImpExp();
    TDataSet& defs = dm.TA_ImpFiles;
    if (!defs.Active() || defs.IsEmpty())
        return;
    const QString kind = defs.FieldByName(QStringLiteral("ImportArt")).AsString();
    // An ODBC definition names no file, so its edit button opens the definition editor instead of
    // a file choice.
    if (kind == kKindOdbc) {
        SB_ImportdefClick();
        return;
    }
    const QString chosen = dm.ChooseSourceFile(this, kind, defs.FieldByName(QStringLiteral("importdatei")).AsString());
    if (chosen.isEmpty())
        return;
    // A row already in edit or insert state keeps that state; only a browsing row is put into
    // edit.
    if (defs.State() == dsBrowse)
        defs.Edit();
    defs.FieldByName(QStringLiteral("importdatei")).SetValue(chosen);
}

bool TKDatenImport::eventFilter(QObject* watched, QEvent* e)
{
    auto* g = qobject_cast<grid::TsGrid*>(watched);
    if (g && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Shift+Tab and Backtab move backwards, plain Tab forwards.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            // The grids do not keep the focus.
            focusNextPrevChild(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
            return true;
        }
        const grid::TColumnEh* column = g->SelectedColumn();
        // F2 and F4 open the file choice only in the importdatei column; other keys go on to the
        // base form.
        if ((k->key() == Qt::Key_F2 || k->key() == Qt::Key_F4) && column
            && column->FieldName.compare(QLatin1String("importdatei"), Qt::CaseInsensitive) == 0) {
            guarded([this] { GR_ImportColumns1EditButtonClick(); });
            return true;
        }
    }
    return TsForm::eventFilter(watched, e);
}

void TKDatenImport::BT_PriorClick()
{
    PC_1->setCurrentWidget(TS_Auswahl);
    BT_Prior->setEnabled(false);
    BT_Next->setEnabled(true);
}

void TKDatenImport::BT_NextClick()
{
    PC_1->setCurrentWidget(TS_Protokoll);
    BT_Next->setEnabled(false);
    BT_Prior->setEnabled(true);
}

void TKDatenImport::SB_DRUCKERClick() { printProtocol(*this, *RE_Prot1); }

void TKDatenImport::SB_ImportdefClick()
{
    // Does nothing on the history page, where the kind is blank.
    if (run_->satzart.trimmed().isEmpty())
        return;
    TDM_ImpExp& dm = DM_ImpExp();
    std::unique_ptr<TKImportDefinition> editor(forms::TsForm::create<TKImportDefinition>(this));
    editor->SetRecordKind(run_->satzart);
    // While the editor is open, reader messages appear as dialogs instead of going into the log.
    dm.LogMode = false;
    editor->ShowModal();
    // The editor is destroyed before the hook is set again, so whatever the editor left on
    // AfterScroll is replaced.
    editor.reset();
    dm.TA_ImpFiles.AfterScroll = [this](TDataSet&) { TA_ImpFilesAfterScroll(); };
    TA_ImpFilesAfterScroll();
}

std::optional<data::WriteKind> TKDatenImport::runWriteKind(ImportRun::Mode mode)
{
    // Delete and DeleteAndImport both need the delete right; Import needs the insert right. A
    // check run needs none, so it gets no write kind.
    switch (mode) {
    case ImportRun::Delete:
    case ImportRun::DeleteAndImport:
        return data::WriteKind::Delete;
    case ImportRun::Import:
        return data::WriteKind::Insert;
    case ImportRun::CheckRun:
        break;
    }
    return std::nullopt;
}

void TKDatenImport::requireRun(ImportRun::Mode mode)
{
    if (const auto kind = runWriteKind(mode))
        table::requireFormWrite(this, *kind, DM_Vamo().database());
}

bool TKDatenImport::mayRun(ImportRun::Mode mode) const
{
    const auto kind = runWriteKind(mode);
    // A mode without a write kind, the check run, is always allowed.
    return !kind || table::formAllowsWrite(this, *kind);
}

void TKDatenImport::greyRuns()
{
    // Called from checkbox toggles, which may come before FormCreate has created the run.
    if (!run_)
        return;
    const bool postings = run_->satzart == QLatin1String("K") || run_->satzart == QLatin1String("I");
    if (!postings && run_->satzart != QLatin1String("S") && run_->satzart != QLatin1String("M"))
        return; // no page of a run chosen: the starts stay grey
    // Example: page K with "Löschen" ticked, so Start needs the delete right.
    const bool withDelete = (run_->satzart == QLatin1String("I") && CB_IdentbuchenMitLoeschen->isChecked())
                            || (run_->satzart == QLatin1String("K") && CB_BuchenMitLoeschen->isChecked());
    BT_Start->setEnabled(mayRun(withDelete ? ImportRun::DeleteAndImport : ImportRun::Import));
    // Delete is offered only on the posting pages K and I.
    BT_Loesch->setEnabled(postings && mayRun(ImportRun::Delete));
}

bool TKDatenImport::RunFromStartValue(const QString& startValue)
{
    TDM_ImpExp& dm = DM_ImpExp();
    const QString kind = sTextValue(startValue, QStringLiteral("satzart"));
    // Write rights follow the mode of the start value's ImportArt and are checked before anything
    // is opened.
    requireRun(ImportRun::modeOfImportArt(sTextValue(startValue, QStringLiteral("ImportArt"))));
    PC_1->setCurrentWidget(TS_Protokoll);
    // Opens the definitions of the start value's record kind, whatever page PC_2 shows.
    dm.OpenDefinitions(kind);
    dm.TA_ImpFiles.AfterScroll = [this](TDataSet&) { TA_ImpFilesAfterScroll(); };
    const bool ran = run_->RunFromStartValue(startValue);
    showProtocol();
    // When the run did not take place, the form closes after the protocol is shown.
    if (!ran)
        close();
    return ran;
}

void TKDatenImport::showProtocol() { memo_.show(*RE_Prot1, run_->protocol); }

void TKDatenImport::setProgressText(const QString& text)
{
    forms::setComponentProperty(Pan_FortschrittText, QStringLiteral("Caption"), forms::StreamValue(text));
    Pan_FortschrittText->update();
}

void TKDatenImport::setProgress(qint64 done, qint64 total)
{
    // The total is clamped to the int range; for example, 3,000,000,000 becomes 2,147,483,647. The
    // value is kept between 0 and that maximum, and the range is reset only when it changes.
    const int maximum = int(std::clamp<qint64>(total, 0, std::numeric_limits<int>::max()));
    if (PBarImport->maximum() != maximum)
        PBarImport->setRange(0, maximum);
    PBarImport->setValue(int(std::clamp<qint64>(done, 0, maximum)));
}

void TKDatenImport::closeEvent(QCloseEvent* e)
{
    if (run_ && run_->running) {
        // During a run the close is always refused. A yes only sets the cancel flag, which the run
        // checks.
        if (sMessageDlg(QStringLiteral("?J_N"), windowTitle(), QStringLiteral("Import wirklich abbrechen?"),
                        QStringLiteral("k_impstart84"), {})
            == mrYes)
            run_->cancelFlag = true;
        e->ignore();
        return;
    }
    // A choice made in a definition's cell is stored when its row is left; the form's end leaves the last row
    // chosen in (the only one, when the list holds one definition).
    bool stored = true;
    // stored is set to false first, so an exception from CheckBrowseMode, which guarded catches,
    // leaves it false and the close is refused.
    guarded([&stored] {
        stored = false;
        TDataSet& defs = DM_ImpExp().TA_ImpFiles;
        if (defs.Active())
            defs.CheckBrowseMode();
        stored = true;
    });
    if (!stored) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

void registerDatenImportForm()
{
    // The static initialiser registers the classes, the designs and the form class once per
    // process, however often this is called.
    static const bool done = [] {
        controls::ensureControlClasses();
        grid::ensureGridClasses();
        table::ensureTableClasses();
        initImportDesigns();
        forms::registerFormClass(QStringLiteral("TKDatenImport"),
                                 [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
                                     return forms::TsForm::create<TKDatenImport>(owner, maskName);
                                 });
        return true;
    }();
    (void)done;
}

} // namespace vamo::exchange::import
