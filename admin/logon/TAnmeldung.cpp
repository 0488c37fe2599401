/*
 * The logon dialog, a thin view over a LogonProcess that holds the clients, the current client and
 * the logon rules. Page 0 shows either the client grid or a logo, plus the operator and password.
 * Page 1 shows the reorganisation or first call that a logon can require. TA_Mandant is an
 * in-memory copy of the process's client list: fillClients rebuilds it, and moving its record
 * writes the process's current row back through followClientRow. The button handlers pass the
 * typed text to the process, and act turns the returned step into accepting, the wizard, page 1 or
 * staying. onNewClient, onReorganise and runWizard are replaceable hooks that the constructor
 * gives defaults.
 */
#include "admin/logon/TAnmeldung.h"

#include "admin/logon/DialogLanguage.h"
#include "admin/logon/LogonDesign.h"
#include "admin/newclient/NewClientProcess.h"
#include "admin/newclient/TNeuanlage.h"
#include "admin/reorg/ReorgProgress.h"
#include "framework/core/BasisDefs.h"
#include "framework/data/DataSource.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

using vamo::grid::TColumnEh;
using vamo::logon::LogonFocus;
using vamo::logon::LogonProcess;

namespace {

const QStringList& designList()
{
    return BasisDefs().List(QStringLiteral("Design"));
}

QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

TColumnEh column(const char* field, const QString& title, int width)
{
    TColumnEh c;
    c.FieldName = QString::fromLatin1(field);
    c.Title.Caption = title;
    c.Title.TitleButton = true;
    c.Width = width;
    c.ReadOnly = true;
    return c;
}

} // namespace

// The owner is set to the dialog before the process is built from env, inside an immediately
// invoked lambda, because process_ is initialised in the member list.
TAnmeldung::TAnmeldung(LogonProcess::Environment env, QWidget* parent) : QDialog(parent), process_([&] {
    env.owner = this;
    return std::move(env);
}())
{
    setObjectName(QStringLiteral("Anmeldung"));
    setWindowTitle(QStringLiteral("Anmeldung"));
    NB_Seiten = new QStackedWidget(this);
    NB_Seiten->setObjectName(QStringLiteral("NB_Seiten"));

    // Page 0: the client grid and the logo panel in one place, operator and password, the buttons.
    auto* page0 = new QWidget(NB_Seiten);
    // Must run before the grid is given DS_Mandant, which is created here.
    createClientTable();
    PN_Mandant = new QStackedWidget(page0);
    PN_Mandant->setObjectName(QStringLiteral("PN_Mandant"));
    PN_Mandant->setMinimumSize(640, 180);
    GR_Mandant = new vamo::grid::TsGrid(PN_Mandant);
    GR_Mandant->setObjectName(QStringLiteral("GR_Mandant"));
    GR_Mandant->setSelectionBehavior(QAbstractItemView::SelectRows);
    GR_Mandant->horizontalHeader()->setSectionsClickable(true);
    GR_Mandant->SetDataSource(DS_Mandant);
    GR_Mandant->SetColumns({column("MandName", QStringLiteral("Mandant"), 200),
                            column("Caption", QStringLiteral("Datenbank"), 400)});
    auto* logoFrame = new QFrame(PN_Mandant);
    logoFrame->setFrameShape(QFrame::StyledPanel);
    PN_Logo = logoFrame;
    PN_Logo->setObjectName(QStringLiteral("PN_Logo"));
    IM_Logo = new QLabel(PN_Logo);
    IM_Logo->setObjectName(QStringLiteral("IM_Logo"));
    IM_Logo->setScaledContents(true); // the picture is stretched to the panel
    auto* logoLayout = new QVBoxLayout(PN_Logo);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->addWidget(IM_Logo);
    // The panel holds the grid and the logo as two pages; ShowClientList chooses which one is
    // shown.
    PN_Mandant->addWidget(GR_Mandant);
    PN_Mandant->addWidget(PN_Logo);

    ED_Bediener = new QComboBox(page0);
    ED_Bediener->setObjectName(QStringLiteral("ED_Bediener"));
    ED_Bediener->setEditable(true);
    ED_Bediener->setInsertPolicy(QComboBox::NoInsert);
    // At most 5 characters, none that a file name cannot hold.
    ED_Bediener->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\\\/:*?\"<>|\\x00-\\x1f]{0,5}")), ED_Bediener));
    ED_Bediener->setCurrentText(QStringLiteral("ADMIN"));
    // The line edit's focus-out runs ED_BedienerExit through eventFilter.
    ED_Bediener->lineEdit()->installEventFilter(this);
    connect(ED_Bediener->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        // Only user edits reach here, because setText does not emit textEdited, so the
        // upper-casing does not run again. The cursor keeps its place: typing "adm" shows "ADM"
        // with the cursor after the M.
        if (t != t.toUpper()) {
            const int pos = ED_Bediener->lineEdit()->cursorPosition();
            ED_Bediener->lineEdit()->setText(t.toUpper());
            ED_Bediener->lineEdit()->setCursorPosition(pos);
        }
    });
    ED_Codewort = new QLineEdit(page0);
    ED_Codewort->setObjectName(QStringLiteral("ED_Codewort"));
    ED_Codewort->setEchoMode(QLineEdit::Password);
    LB_Bediener = label("LB_Bediener", QStringLiteral("Bediener"), page0);
    LB_Codewort = label("LB_Codewort", QStringLiteral("Codewort"), page0);
    BT_Anmelden = new QPushButton(QStringLiteral("An&meldung"), page0);
    BT_Anmelden->setObjectName(QStringLiteral("BT_Anmelden"));
    BT_Anmelden->setDefault(true);
    BT_Neuanlage = new QPushButton(QStringLiteral("&Neuanlage"), page0);
    BT_Neuanlage->setObjectName(QStringLiteral("BT_Neuanlage"));
    BT_Abbruch = new QPushButton(QStringLiteral("&Beenden"), page0);
    BT_Abbruch->setObjectName(QStringLiteral("BT_Abbruch"));
    auto* form = new QFormLayout;
    form->addRow(LB_Bediener, ED_Bediener);
    form->addRow(LB_Codewort, ED_Codewort);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BT_Anmelden);
    buttons->addWidget(BT_Neuanlage);
    buttons->addWidget(BT_Abbruch);
    auto* v0 = new QVBoxLayout(page0);
    v0->addWidget(PN_Mandant, 1);
    v0->addLayout(form);
    v0->addLayout(buttons);
    NB_Seiten->addWidget(page0);

    // Page 1: the reorganisation the logon found necessary.
    auto* page1 = new QWidget(NB_Seiten);
    LB_Programm = new QLabel(page1);
    LB_Programm->setObjectName(QStringLiteral("LB_Programm"));
    RE_Log = new QTextEdit(page1);
    RE_Log->setObjectName(QStringLiteral("RE_Log"));
    RE_Log->setReadOnly(true);
    RE_Log->setLineWrapMode(QTextEdit::NoWrap);
    RE_Log->setFontFamily(QStringLiteral("Courier New"));
    PB_Anz = new QProgressBar(page1);
    PB_Anz->setObjectName(QStringLiteral("PB_Anz"));
    LB_Firma = new QLabel(page1);
    LB_Firma->setObjectName(QStringLiteral("LB_Firma"));
    ED_AdminPass_ = new QLineEdit(page1);
    ED_AdminPass_->setObjectName(QStringLiteral("ED_AdminPass_"));
    ED_AdminPass_->setEchoMode(QLineEdit::Password);
    ED_Datenbank_ = new QLineEdit(page1);
    ED_Datenbank_->setObjectName(QStringLiteral("ED_Datenbank_"));
    ED_Datenbank_->setEchoMode(QLineEdit::Password);
    LB_AdminPass_ = label("LB_AdminPass_", QStringLiteral("Bediener - \"ADMIN\""), page1);
    LB_Datenbank_ = label("LB_Datenbank_", QStringLiteral("Datenbankübernahme"), page1);
    auto* firstCallForm = new QFormLayout;
    firstCallForm->addRow(LB_Firma);
    firstCallForm->addRow(LB_AdminPass_, ED_AdminPass_);
    firstCallForm->addRow(LB_Datenbank_, ED_Datenbank_);
    BT_Fertig = new QPushButton(QStringLiteral("Fertigstellen"), page1);
    BT_Fertig->setObjectName(QStringLiteral("BT_Fertig"));
    BT_Prior = new QPushButton(QStringLiteral("&Zurück"), page1);
    BT_Prior->setObjectName(QStringLiteral("BT_Prior"));
    auto* b1 = new QHBoxLayout;
    b1->addStretch();
    b1->addWidget(BT_Prior);
    b1->addWidget(BT_Fertig);
    auto* v1 = new QVBoxLayout(page1);
    v1->addWidget(LB_Programm);
    v1->addLayout(firstCallForm);
    v1->addWidget(RE_Log);
    v1->addWidget(PB_Anz);
    v1->addLayout(b1);
    NB_Seiten->addWidget(page1);

    auto* top = new QVBoxLayout(this);
    top->addWidget(NB_Seiten);

    connect(BT_Anmelden, &QPushButton::clicked, this, &TAnmeldung::BT_AnmeldClick);
    connect(BT_Abbruch, &QPushButton::clicked, this, &TAnmeldung::BT_AbbruchClick);
    connect(BT_Neuanlage, &QPushButton::clicked, this, [this] {
        if (onNewClient)
            onNewClient(*this);
    });
    // A double-click on a data row logs on; the title row sorts (it is no data row).
    connect(GR_Mandant, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            BT_AnmeldClick();
    });
    // A click on a title sorts the table by that column.
    connect(GR_Mandant->horizontalHeader(), &QHeaderView::sectionClicked, this, &TAnmeldung::GR_MandantTitleBtnClick);
    connect(BT_Prior, &QPushButton::clicked, this, [this] { NB_Seiten->setCurrentIndex(0); });
    connect(BT_Fertig, &QPushButton::clicked, this, [this] {
        // Only when the reorganisation reports success does the dialog go back to page 0 and log
        // on again; a failure leaves page 1 open.
        if (onReorganise && onReorganise(*this)) {
            NB_Seiten->setCurrentIndex(0);
            BT_AnmeldClick();
        }
    });

    // The grid's key presses go through eventFilter for Ctrl+Del.
    GR_Mandant->installEventFilter(this);
    // Defaults for the hooks. act and the Neuanlage button call onNewClient only when it is set,
    // and BT_Fertig is enabled only when onReorganise is set.
    onNewClient = [](TAnmeldung& d) { d.StartWizard(); };
    onReorganise = [](TAnmeldung& d) { return d.ReorgDatabase(); };
    runWizard = [](TNeuanlage& w) { return w.exec(); };

    // The language file first, as for every form; then the creation of the dialog.
    vamo::logon::ApplyDialogLanguage(this, QStringLiteral("TAnmeldung"),
                                     {LB_Bediener, LB_Codewort, BT_Anmelden, BT_Neuanlage, BT_Abbruch, GR_Mandant,
                                      LB_AdminPass_, LB_Datenbank_, BT_Prior, BT_Fertig});
    // Shows the page that is not the first logon's. The logo is loaded only afterwards, so at this
    // point the logo page is never chosen for its picture.
    ShowClientList(false);
    process_.Neuanlage = false;
    NB_Seiten->setCurrentIndex(0);
    loadLogonPicture();
    LoadClientList();
    // Starts false; showEvent and FormInit read it when the dialog is shown.
    AutoLogon = false;
}

void TAnmeldung::createClientTable()
{
    // Eight string fields. DBUncPfad, DBUserName and DBPassword stay empty, because fillClients
    // appends null values for them.
    TA_Mandant = new TMemTable(this);
    TA_Mandant->setObjectName(QStringLiteral("TA_Mandant"));
    const struct {
        const char* name;
        int size;
    } fields[] = {{"MandPfad", 255},   {"MandName", 255},   {"Databasename", 255}, {"Caption", 255},
                  {"DBUncPfad", 255},  {"DBUserName", 50},  {"DBPassword", 50},    {"Mandanttxt", 255}};
    for (const auto& f : fields)
        TA_Mandant->FieldDefs().Add(QString::fromLatin1(f.name), ftString, f.size);
    TA_Mandant->CreateTable();
    TA_Mandant->Open();
    // Every move of the current record, whether by the grid, by sorting or by Locate, sets the
    // process's current client.
    TA_Mandant->AfterScroll = [this](TDataSet&) { followClientRow(); };
    DS_Mandant = new TDataSource(this);
    DS_Mandant->setObjectName(QStringLiteral("DS_Mandant"));
    DS_Mandant->SetDataSet(TA_Mandant);
}

void TAnmeldung::loadLogonPicture()
{
    // An empty name means the design asks for no picture. A file that is not found, or does not
    // load as a picture, leaves the label without a pixmap, and ShowClientList then treats the
    // logo as absent.
    const QString name = vamo::logon::LogonPictureName(designList(), BasisDefs().GetValue(QStringLiteral("ProgName")));
    if (name.isEmpty())
        return;
    if (const auto file = process_.lookupFile(QStringLiteral("Design/") + name)) {
        const QPixmap picture(*file);
        if (!picture.isNull())
            IM_Logo->setPixmap(picture);
    }
}

void TAnmeldung::ShowClientList(bool firstLogon)
{
    FirstLogon = firstLogon;
    // The first logon shows the logon picture, when there is one: an empty logo page would hide the client list
    // that the design asks for.
    const bool logo = firstLogon && !IM_Logo->pixmap().isNull();
    // The logo page is shown both when there is a logo and when the design keeps the list behind.
    // For example, firstLogon false with ClientListInFront false shows PN_Logo.
    const bool grid = !logo && vamo::logon::ClientListInFront(designList());
    PN_Mandant->setCurrentWidget(grid ? static_cast<QWidget*>(GR_Mandant) : PN_Logo);
}

void TAnmeldung::followClientRow()
{
    // While fillClients rebuilds the table, its intermediate records must not become the process's
    // current row. An empty table has no record to read.
    if (filling_ || TA_Mandant->IsEmpty())
        return;
    // Matched by Mandanttxt, not by position, because a sorted table orders the rows differently
    // from the process's list.
    process_.setCurrent(process_.rowOfClientFile(TA_Mandant->FieldByName(QStringLiteral("Mandanttxt")).AsString()));
}

void TAnmeldung::fillClients()
{
    // The memory table shows the process's list in its own order (the title clicks sort it); its current record
    // follows the process's current row.
    filling_ = true;
    TA_Mandant->DisableControls();
    // On an exception the controls and the guard are restored before the exception is passed on,
    // so the grid is not left frozen and followClientRow is not left switched off.
    try {
        TA_Mandant->EmptyTable();
        for (const auto& c : process_.clients())
            TA_Mandant->AppendRecord({c.MandPfad, c.MandName, c.Databasename, c.Caption, QVariant(), QVariant(),
                                      QVariant(), c.Mandanttxt});
        const int row = process_.current();
        // A current row of -1 means no current client, so the first record is shown instead.
        if (row >= 0)
            TA_Mandant->Locate(QStringLiteral("Mandanttxt"), process_.clients()[row].Mandanttxt);
        else
            TA_Mandant->First();
    } catch (...) {
        TA_Mandant->EnableControls();
        filling_ = false;
        throw;
    }
    TA_Mandant->EnableControls();
    filling_ = false;
}

void TAnmeldung::LoadClientList()
{
    process_.LoadClientList();
    const bool pickList = vamo::logon::OperatorPickListOffered(designList());
    // clear() empties the editable combo's text as well, so the typed name is kept and put back.
    const QString typed = ED_Bediener->currentText();
    ED_Bediener->clear();
    if (pickList)
        ED_Bediener->addItems(process_.operatorPickList());
    // Without the pick list the edit has no button.
    ED_Bediener->setStyleSheet(pickList ? QString()
                                        : QStringLiteral("QComboBox::drop-down { width: 0px; border: 0px; }"));
    ED_Bediener->setCurrentText(typed);
    fillClients();
    // After loading, the first row in the table's own sort order becomes the process's current
    // client. It is not the process's row 0.
    TA_Mandant->First(); // the first row as shown
    followClientRow();
}

void TAnmeldung::FormInit()
{
    // Set first, so that a queued call and later show events do not run the initialisation again.
    initialised_ = true;
    // Called without a sender, so the panel is not switched to the grid.
    ED_BedienerExit();
    if (AutoLogon) {
        BT_AnmeldClick();
        return;
    }
    // The operator's name is proposed: the password is what is typed first.
    if (ED_Bediener->currentText().trimmed().isEmpty())
        ED_Bediener->setFocus();
    else
        ED_Codewort->setFocus();
}

void TAnmeldung::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (initialised_)
        return;
    // A logon that submits itself waits until the dialog is shown: accepted inside its own show event, the dialog's
    // modal window would still go on screen after it was closed, and the main window would take no mouse clicks or
    // keys afterwards.
    if (AutoLogon)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!initialised_)
                    FormInit();
            },
            Qt::QueuedConnection);
    else
        FormInit();
}

void TAnmeldung::changeEvent(QEvent* event)
{
    // Every message of the logon carries the dialog's caption ("Anmeldung", or "Mandantenwechsel" later).
    if (event->type() == QEvent::WindowTitleChange)
        process_.caption = windowTitle();
    QDialog::changeEvent(event);
}

void TAnmeldung::ED_BedienerExit(QObject* sender)
{
    // Only a real leave of the edit brings the client list forward, and only when the design puts
    // the list in front.
    if (sender && vamo::logon::ClientListInFront(designList()))
        PN_Mandant->setCurrentWidget(GR_Mandant);
    QString name = ED_Bediener->currentText();
    // The process may change the name, which is passed by reference, and may switch the operator.
    // The password typed for the previous operator is then cleared. The table is refilled because
    // the list or the current row may have changed.
    const bool switched = process_.OperatorExit(name);
    ED_Bediener->setCurrentText(name);
    if (switched)
        ED_Codewort->clear();
    fillClients();
}

void TAnmeldung::GR_MandantTitleBtnClick(int column)
{
    const TColumnEh* shown = GR_Mandant->ShownColumn(column);
    // Sections without a shown column are ignored.
    if (!shown)
        return;
    const QString field = shown->FieldName;
    // Always ascending and case-insensitive. The up marker goes on the sorted column, none on the
    // others, and ColumnsChanged makes the grid take the new titles.
    TA_Mandant->SortOn(field, mtcoCaseInsensitive);
    for (TColumnEh& c : GR_Mandant->Columns())
        c.Title.SortMarker = c.FieldName.compare(field, Qt::CaseInsensitive) == 0 ? QStringLiteral("smUpEh")
                                                                                  : QStringLiteral("smNoneEh");
    GR_Mandant->ColumnsChanged();
}

bool TAnmeldung::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ED_Bediener->lineEdit() && event->type() == QEvent::FocusOut) {
        // Opening the pick list or another window does not leave the edit.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // For example, opening the combo's pick list gives PopupFocusReason, which is not treated
        // as leaving the edit.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            ED_BedienerExit(ED_Bediener);
    }
    if (watched == GR_Mandant && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            // Ctrl+Del: the client's file is deleted, its folder and database stay.
            if (process_.DeleteClient(process_.current()))
                fillClients();
            // The key is consumed whether or not the client was deleted.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAnmeldung::act(const LogonProcess::Step& step)
{
    // Refilled first, because a logon step can change the list or the current client.
    fillClients();
    switch (step.next) {
    case LogonProcess::Next::Accept:
        accept();
        return;
    case LogonProcess::Next::StartWizard:
        if (onNewClient)
            onNewClient(*this);
        return;
    case LogonProcess::Next::Reorganise:
    case LogonProcess::Next::FirstCall: {
        // Both steps use page 1. Only the first call shows the company and the two password edits
        // that ReorgDatabase reads.
        firstCall_ = step.next == LogonProcess::Next::FirstCall;
        // Without a company row the label shows five empty lines.
        const auto company = process_.company.value_or(vamo::logon::CompanyRow{});
        LB_Firma->setText(company.MandNr + u'\n' + company.Name1 + u'\n' + company.Name2 + u'\n' + company.Strasse +
                          u'\n' + company.Ort);
        for (QWidget* w : std::initializer_list<QWidget*>{LB_Firma, LB_AdminPass_, ED_AdminPass_, LB_Datenbank_,
                                                          ED_Datenbank_})
            w->setVisible(firstCall_);
        ED_AdminPass_->clear();
        ED_Datenbank_->clear();
        LB_Programm->setText(process_.programLines.join(u'\n'));
        RE_Log->setPlainText(process_.log.join(u'\n'));
        PB_Anz->reset();
        BT_Fertig->setEnabled(static_cast<bool>(onReorganise));
        BT_Prior->setEnabled(true);
        NB_Seiten->setCurrentIndex(1);
        return;
    }
    case LogonProcess::Next::Stay:
        NB_Seiten->setCurrentIndex(0);
        // A step with any other focus leaves the focus where it is.
        if (step.focus == LogonFocus::Operator)
            ED_Bediener->setFocus();
        else if (step.focus == LogonFocus::Password)
            ED_Codewort->setFocus();
        return;
    }
}

void TAnmeldung::BT_AnmeldClick()
{
    act(process_.Logon(ED_Bediener->currentText(), ED_Codewort->text()));
}

void TAnmeldung::BT_AbbruchClick()
{
    // Result 2 is neither Accepted nor Rejected; done disconnects for it.
    done(2);
}

void TAnmeldung::done(int result)
{
    // Every close other than Accepted disconnects the process, including Escape (Rejected, 0) and
    // Beenden (2).
    if (result != 1)
        process_.Disconnect();
    QDialog::done(result);
}

bool TAnmeldung::StartWizard()
{
    TNeuanlage wizard(process_, ED_Bediener->currentText(), this);
    // When Start refuses, the wizard never opens and nothing is reset.
    if (!wizard.Start())
        return false;
    // Without the hook the wizard runs modally.
    const int result = runWizard ? runWizard(wizard) : wizard.exec();
    // Reset after the wizard, then the table is refilled, since the wizard may have added a
    // client.
    process_.Neuanlage = false;
    fillClients();
    NB_Seiten->setCurrentIndex(0);
    return result == QDialog::Accepted;
}

void TAnmeldung::AddLogLine(const QString& text, int)
{
    RE_Log->append(text);
    // Keeps the log and the progress bar painting during the long run; for the same reason
    // BT_Fertig and BT_Prior are disabled while it runs, so their clicks cannot start work again.
    QCoreApplication::processEvents();
}

void TAnmeldung::SetProgress(int position, int value)
{
    vamo::reorg::ShowReorgProgress(*PB_Anz, position, value);
    QCoreApplication::processEvents();
}

bool TAnmeldung::ReorgDatabase()
{
    vamo::newclient::NewClientProcess run(process_);
    run.onLog = [this](const QString& text, int level) { AddLogLine(text, level); };
    run.onProgress = [this](int position, int value) { SetProgress(position, value); };
    // On a first call a wrong takeover password stops the run before anything is written, and the
    // focus goes to the password edit.
    if (firstCall_ && !run.CheckTakeoverPassword(ED_Datenbank_->text())) {
        ED_Datenbank_->setFocus();
        return false;
    }
    vamo::newclient::ClientData data = run.ExistingClientData();
    data.adminPassword = ED_AdminPass_->text();
    data.takeoverPassword = ED_Datenbank_->text();
    RE_Log->clear();
    PB_Anz->reset();

    // While it runs: no second start, no way back, the wait cursor; all undone however the run ends.
    BT_Fertig->setEnabled(false);
    BT_Prior->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Its destructor restores the cursor and the buttons when the function returns or throws.
    struct Restore {
        TAnmeldung* dialog;
        ~Restore()
        {
            QApplication::restoreOverrideCursor();
            dialog->BT_Fertig->setEnabled(true);
            dialog->BT_Prior->setEnabled(true);
        }
    } restore{this};
    RE_Log->setFocus();
    // Uses the process's database user and password. The result decides whether BT_Fertig goes on
    // to log on.
    return run.ReorgDatabase(data, process_.DbUser, process_.DbPassword);
}
