/*
 * Provides the frame of the closing wizards: the footer buttons switch pages, the protocol is kept
 * both as a text view and as a line list, and at the end of a run it is archived into the memo
 * history. A run goes BeginRun, then ShowProtokoll for each line, then EndRun. Between these calls
 * running_ keeps the window open and sends Abbruch and closing to the abort question, which sets
 * the wizard's flag and the data module's abort flag. Selections are read with the history in
 * FormInit and written back in the destructor only if they were read and the form's level allows a
 * run.
 */
#include "postings/closing/ClosingWizard.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSetText.h"
#include "framework/data/DataSource.h"
#include "framework/data/MemTable.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TableClasses.h"
#include "postings/closing/SoleOperator.h"
#include "postings/closing/WizardSelections.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/PrintMemo.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QThread>

namespace vamo::postings::closing {

namespace {

// Memo slots of the wizard's record: M1 holds the history table as text, M2 the saved selections.
const QString kM1 = QStringLiteral("M1");
const QString kM2 = QStringLiteral("M2");

} // namespace

TKClosingWizard::TKClosingWizard(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

// Storing here covers every way the window goes away.
TKClosingWizard::~TKClosingWizard() { saveSelections(); }

void TKClosingWizard::registerHandlers(forms::HandlerTable& h)
{
    // Wraps a no-argument call into a notify handler that ignores the sender.
    const auto add = [&h](const char* name, std::function<void()> fn) {
        h.addNotify(QLatin1String(name), [fn = std::move(fn)](QObject*) { fn(); });
    };
    add("SB_HistorieClick", [this] { SB_HistorieClick(); });
    add("BT_PriorClick", [this] { BT_PriorClick(); });
    add("BT_AbbruchClick", [this] { BT_AbbruchClick(); });
    add("DRUCKERClick", [this] { DRUCKERClick(); });
}

void TKClosingWizard::bindFields(forms::ComponentBinder& b)
{
    b.bind(PageControl1, QStringLiteral("PageControl1"))
        .bind(TS_SelektDialog, QStringLiteral("TS_SelektDialog"))
        .bind(TS_Protokoll, QStringLiteral("TS_Protokoll"))
        .bind(TS_Historie, QStringLiteral("TS_Historie"))
        .bind(RE_Jahr, QStringLiteral("RE_Jahr"))
        .bind(NV_Anlagen, QStringLiteral("NV_Anlagen"))
        .bind(GR_Doku, QStringLiteral("GR_Doku"))
        .bind(TA_Archiv, QStringLiteral("TA_Archiv"))
        .bind(DS_Archiv, QStringLiteral("DS_Archiv"))
        .bind(PN_Fuss, QStringLiteral("PN_Fuss"))
        .bind(BT_Prior, QStringLiteral("BT_Prior"))
        .bind(BT_Next, QStringLiteral("BT_Next"))
        .bind(BT_Abbruch, QStringLiteral("BT_Abbruch"))
        .bind(BT_Start, QStringLiteral("BT_Start"))
        .bind(DRUCKER, QStringLiteral("DRUCKER"))
        .bind(SB_Historie, QStringLiteral("SB_Historie"))
        .bind(CB_KzDetail, QStringLiteral("CB_KzDetail"))
        .bind(LA_1, QStringLiteral("LA_1"))
        .bind(LA_2, QStringLiteral("LA_2"))
        .bind(LA_3, QStringLiteral("LA_3"))
        .bind(LA_4, QStringLiteral("LA_4"));
}

void TKClosingWizard::FormCreate()
{
    // Only the wizards that delete postings carry the export box.
    CB_Datenexport = findChild<QCheckBox*>(QStringLiteral("CB_Datenexport"));
    // The pages are switched only by the footer buttons, so the tab bar stays hidden.
    PageControl1->tabBar()->setVisible(false);
    PageControl1->setCurrentWidget(TS_SelektDialog);
    BT_Prior->setVisible(false);
    BT_Next->setVisible(false);
    BT_Next->setEnabled(false);
    DRUCKER->setVisible(false);
    RE_Jahr->setReadOnly(true);
    RE_Jahr->setAcceptRichText(false);
    // The protocol's lines wrap at the window's width: a long line (a refusal's reason) is read without scrolling,
    // and the view never stays at the right end of one.
    RE_Jahr->setLineWrapMode(QTextEdit::WidgetWidth);
    RE_Jahr->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The field definitions come first because CreateTable builds the table from them.
    datamodule::TDM_Vamo::DefineAttachmentFields(TA_Archiv->FieldDefs());
    TA_Archiv->CreateTable();
    TA_Archiv->Open();
    connect(GR_Doku, &QAbstractItemView::doubleClicked, this, [this] { ShowArchivedDocument(); });
}

void TKClosingWizard::FormInit()
{
    TsForm::FormInit();
    controls::runGuarded([this] { loadHistory(); });
    // runAllowed_ is taken after the saved selections were applied, so it answers for the choices
    // shown first.
    runAllowed_ = mayRun();
    if (!runAllowed_)
        BT_Start->setEnabled(false);
}

bool TKClosingWizard::mayRun() const { return table::formAllowsWrite(this, runKind()); }

void TKClosingWizard::runKindChanged()
{
    runAllowed_ = mayRun();
    // During a run Start is left as BeginRun disabled it; only runAllowed_ is updated.
    if (!running_)
        BT_Start->setEnabled(runAllowed_);
}

bool TKClosingWizard::confirmRun()
{
    // confirmed becomes true only if requireFormWrite returns; anything that ends the call early
    // inside runGuarded leaves it false, and the run does not start.
    bool confirmed = false;
    controls::runGuarded([this, &confirmed] {
        table::requireFormWrite(this, runKind(), datamodule::DM_Vamo().database());
        confirmed = true;
    });
    return confirmed;
}

void TKClosingWizard::loadHistory()
{
    const WizardTexts t = texts();
    TsDatabase& db = datamodule::DM_Vamo().database();
    const QString history = readWizardMemo(db, t.record, kM1);
    if (!history.isEmpty()) {
        TextToMemTable(*TA_Archiv, history);
        // Moves to the last row, as EndRun does after archiving.
        TA_Archiv->Last();
    }
    if (t.savedSelections) {
        applySelections(*this, readWizardMemo(db, t.record, kM2));
        // Only wizards that keep selections set the record, so saveSelections does nothing for the
        // others.
        selectionsRecord_ = t.record;
    }
}

void TKClosingWizard::saveSelections()
{
    // Only what was loaded is written back (the derived wizard is gone here: the record was kept on loading), and
    // only by a wizard whose level lets it run: the choices are those of a run.
    if (!selectionsRecord_ || !runAllowed_)
        return;
    const WizardRecord record = *selectionsRecord_;
    // Reset before writing, so a second call writes nothing.
    selectionsRecord_.reset();
    controls::runGuarded([this, &record] {
        writeWizardMemo(datamodule::DM_Vamo().database(), record, kM2, selectionsText(*this));
    });
}

bool TKClosingWizard::SoleOperator()
{
    const WizardTexts t = texts();
    TBasisDefs& defs = BasisDefs();
    const QStringList lines =
        otherSessionLines(datamodule::DM_Vamo().database(), defs.GetValue(QStringLiteral("BED_PROG")),
                          t.soleOperatorLineKey);
    // No other session lines, so the run may go on without a message.
    if (lines.isEmpty())
        return true;
    const QString title = defs.GetValue(QStringLiteral("ProgTitle"));
    sMessageDlg(QStringLiteral("!O"), title, t.soleOperatorText, t.soleOperatorTextKey, {title, lines.join(QString())});
    return false;
}

void TKClosingWizard::ShowProtokoll(const QString& text)
{
    QTextCursor cursor(RE_Jahr->document());
    cursor.movePosition(QTextCursor::End);
    // Starting a new block only after the first line keeps the view from opening with an empty
    // line; protocol_ still receives every line, empty ones included.
    if (!protocol_.isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    protocol_ << text;
    RE_Jahr->setTextCursor(cursor);
    RE_Jahr->ensureCursorVisible();
    RE_Jahr->horizontalScrollBar()->setValue(0);
    // A long run stays responsive between its lines: the abort question can be asked.
    if (running_ && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents();
}

void TKClosingWizard::BeginRun()
{
    PageControl1->setCurrentWidget(TS_Protokoll);
    SB_Historie->setEnabled(false);
    BT_Start->setEnabled(false);
    RE_Jahr->clear();
    protocol_.clear();
    RE_Jahr->setFocus();
    // running_ must be set before the first ShowProtokoll, so that logged lines process events and
    // Abbruch asks instead of closing.
    running_ = true;
    abortRequested_ = false;
    datamodule::DM_Vamo().StartRun();
}

void TKClosingWizard::EndRun(const QString& subject, const QString& reference)
{
    controls::runGuarded([&] {
        datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
        // Archiving and the M1 write run in order inside one guarded call, so the history is
        // written only after ArchiveText returns.
        dm.ArchiveText(this, *TA_Archiv, reference, subject, periodText(), protocol_);
        writeWizardMemo(dm.database(), texts().record, kM1, DataSetToText(*TA_Archiv));
        TA_Archiv->Last();
    });
    // running_ is cleared whatever the archiving did, so the window can always be closed again.
    running_ = false;
    DRUCKER->setVisible(true);
}

bool TKClosingWizard::askAbort(const QString& key)
{
    // Any answer other than Yes leaves both abort flags untouched.
    if (sMessageDlg(QStringLiteral("?J_N"), QString(), texts().abortQuestion, key, {}) != mrYes)
        return false;
    abortRequested_ = true;
    // The data module's flag is the one the copy steps poll; the wizard's own flag serves
    // AbortRequested().
    controls::runGuarded([] { datamodule::DM_Vamo().RequestAbort(); });
    return true;
}

void TKClosingWizard::closeEvent(QCloseEvent* e)
{
    if (running_) {
        // The window stays open while the run lasts; a confirmed question ends the run at its next step.
        e->ignore();
        // The close question is asked instead; even after Yes the event stays ignored, so the
        // window must be closed again once the run has ended.
        askAbort(texts().closeQuestionKey);
        return;
    }
    TsForm::closeEvent(e);
}

void TKClosingWizard::BT_AbbruchClick()
{
    // One button serves both purposes: during a run it asks to abort, otherwise it closes the
    // window.
    if (running_)
        askAbort(texts().abortQuestionKey);
    else
        close();
}

void TKClosingWizard::SB_HistorieClick()
{
    // The history page replaces Abbruch and Start with Prior; BT_PriorClick reverses each of these
    // settings.
    PageControl1->setCurrentWidget(TS_Historie);
    SB_Historie->setEnabled(false);
    BT_Prior->setVisible(true);
    BT_Abbruch->setVisible(false);
    BT_Start->setVisible(false);
}

void TKClosingWizard::BT_PriorClick()
{
    PageControl1->setCurrentWidget(TS_SelektDialog);
    SB_Historie->setEnabled(true);
    BT_Prior->setVisible(false);
    BT_Abbruch->setVisible(true);
    BT_Start->setVisible(true);
}

void TKClosingWizard::ShowArchivedDocument()
{
    // Opens the document of TA_Archiv's current row, the one a double-click in GR_Doku selected.
    controls::runGuarded([this] { datamodule::DM_Vamo().ShowAttachment(*TA_Archiv, this, nullptr); });
}

QString TKClosingWizard::PrintTitle() const
{
    const TBasisDefs& defs = BasisDefs();
    // Gives the caption, a space, the period text, ": ", the client name and the operator in
    // brackets.
    return windowTitle() + u' ' + periodText() + QStringLiteral(": ") + defs.GetValue(QStringLiteral("Mandname")) +
           QStringLiteral(" (") + defs.GetValue(QStringLiteral("BedName")) + u')';
}

void TKClosingWizard::DRUCKERClick()
{
    controls::runGuarded(
        [this] { ktools::PrintMemo(datamodule::DM_Vamo(), PrintTitle(), *RE_Jahr, 1, 1.6, 1.0, 1.0, 1.2); });
}

} // namespace vamo::postings::closing
