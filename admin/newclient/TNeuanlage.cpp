/*
 * Builds and drives the new-client wizard. It has four stacked pages: the new client's data; a
 * folder tree with the .GDB/.FDB files of the chosen folder; the details of an existing database;
 * and the run page with its log and progress bar. The pages sit over a NewClientProcess that does
 * every check and the actual work. BT_NextClick moves on only after the process accepts the
 * current page's input, and BT_FertigClick runs the creation or the reorganisation. After a
 * successful run, "Weiter" on the run page finishes the process and accepts the dialog. The
 * process reports through onLog and onProgress, which write to the run page and pump events so the
 * window keeps painting while the run blocks. Start must succeed before the dialog is shown.
 */
#include "admin/newclient/TNeuanlage.h"

#include "admin/reorg/ReorgProgress.h"

#include "framework/controls/UserAction.h"
#include "framework/core/ErrorText.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

using vamo::newclient::ClientData;

namespace {

// Creates a line edit under parent with the given object name, masking the input when password is
// set.
QLineEdit* edit(QWidget* parent, const char* name, bool password = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (password)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

// The pages are added to PC_Seiten in the order new, database, existing, run; the slots below tell
// them apart by pointer, not by index.
TNeuanlage::TNeuanlage(vamo::logon::LogonProcess& logon, const QString& operatorName, QWidget* parent)
    : QDialog(parent), logon_(logon), process_(logon), operator_(operatorName)
{
    setObjectName(QStringLiteral("Neuanlage"));
    setWindowTitle(QStringLiteral("Neuanlage"));

    RB_Neu = new QRadioButton(QStringLiteral("Neue Datenbank erstellen"), this);
    RB_Neu->setObjectName(QStringLiteral("RB_Neu"));
    RB_DBAuswahl = new QRadioButton(QStringLiteral("Bestehende Datenbank auswählen"), this);
    RB_DBAuswahl->setObjectName(QStringLiteral("RB_DBAuswahl"));
    LB_Titel = new QLabel(this);
    LB_Titel->setObjectName(QStringLiteral("LB_Titel"));
    PC_Seiten = new QStackedWidget(this);

    TS_Neu = new QWidget(PC_Seiten);
    ED_Nr = edit(TS_Neu, "ED_Nr");
    // Accepts zero to ten digits, so the field can be emptied while typing; an eleventh digit, as
    // in "12345678901", is refused at the keystroke.
    ED_Nr->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), ED_Nr));
    ED_Name1 = edit(TS_Neu, "ED_Name1");
    ED_Name2 = edit(TS_Neu, "ED_Name2");
    ED_Strasse = edit(TS_Neu, "ED_Strasse");
    ED_Ort = edit(TS_Neu, "ED_Ort");
    ED_AdminPass = edit(TS_Neu, "ED_AdminPass", true);
    ED_Datenbank = edit(TS_Neu, "ED_Datenbank", true);
    ED_DBUser = edit(TS_Neu, "ED_DBUser");
    ED_DBPass = edit(TS_Neu, "ED_DBPass", true);
    // Only the number and the first company name are marked as required, matching the note at the
    // end of the form and the check in ED_NrChange.
    for (QLineEdit* required : {ED_Nr, ED_Name1})
        required->setStyleSheet(QStringLiteral("QLineEdit { background: #ffd0d0; }"));
    auto* newForm = new QFormLayout(TS_Neu);
    newForm->addRow(QStringLiteral("Mandantennr"), ED_Nr);
    newForm->addRow(QStringLiteral("Firma1"), ED_Name1);
    newForm->addRow(QStringLiteral("Firma2"), ED_Name2);
    newForm->addRow(QStringLiteral("Strasse"), ED_Strasse);
    newForm->addRow(QStringLiteral("Plz/Ort"), ED_Ort);
    newForm->addRow(new QLabel(QStringLiteral("Passwörter für:"), TS_Neu));
    newForm->addRow(QStringLiteral("Bediener - \"ADMIN\""), ED_AdminPass);
    newForm->addRow(QStringLiteral("Datenbankübernahme"), ED_Datenbank);
    newForm->addRow(new QLabel(QStringLiteral("Datenbank Zugangsdaten: (nur für Systemadministrator)"), TS_Neu));
    newForm->addRow(QStringLiteral("Username"), ED_DBUser);
    newForm->addRow(QStringLiteral("Passwort"), ED_DBPass);
    newForm->addRow(new QLabel(QStringLiteral("Rote Felder sind Pflichteingaben !"), TS_Neu));
    PC_Seiten->addWidget(TS_Neu);

    TS_Datenbank = new QWidget(PC_Seiten);
    folders_ = new QFileSystemModel(this);
    // Lists directories only, without "." and "..", over the whole file system; the database files
    // are listed separately in LB_Dateien.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders_->setRootPath(QDir::rootPath());
    TV_Ordner = new QTreeView(TS_Datenbank);
    TV_Ordner->setObjectName(QStringLiteral("TV_Ordner"));
    TV_Ordner->setModel(folders_);
    // Column 0 is the name; size, type and date are hidden.
    for (int c = 1; c < folders_->columnCount(); ++c)
        TV_Ordner->hideColumn(c);
    LB_Dateien = new QListWidget(TS_Datenbank);
    LB_Dateien->setObjectName(QStringLiteral("LB_Dateien"));
    auto* dbLayout = new QVBoxLayout(TS_Datenbank);
    dbLayout->addWidget(TV_Ordner, 2);
    dbLayout->addWidget(LB_Dateien, 1);
    PC_Seiten->addWidget(TS_Datenbank);

    TS_Bestehend = new QWidget(PC_Seiten);
    LB_Firma = new QLabel(TS_Bestehend);
    LB_Firma->setObjectName(QStringLiteral("LB_Firma"));
    LB_Programm = new QLabel(TS_Bestehend);
    LB_Programm->setObjectName(QStringLiteral("LB_Programm"));
    ED_AdminPass_ = edit(TS_Bestehend, "ED_AdminPass_", true);
    ED_Datenbank_ = edit(TS_Bestehend, "ED_Datenbank_", true);
    auto* existingForm = new QFormLayout(TS_Bestehend);
    existingForm->addRow(LB_Firma);
    existingForm->addRow(LB_Programm);
    existingForm->addRow(QStringLiteral("Bediener - \"ADMIN\""), ED_AdminPass_);
    existingForm->addRow(QStringLiteral("Datenbankübernahme"), ED_Datenbank_);
    PC_Seiten->addWidget(TS_Bestehend);

    TS_Lauf = new QWidget(PC_Seiten);
    RE_Log = new QTextEdit(TS_Lauf);
    RE_Log->setObjectName(QStringLiteral("RE_Log"));
    RE_Log->setReadOnly(true);
    RE_Log->setLineWrapMode(QTextEdit::NoWrap);
    RE_Log->setFontFamily(QStringLiteral("Courier New"));
    PB_Anz = new QProgressBar(TS_Lauf);
    PB_Anz->setObjectName(QStringLiteral("PB_Anz"));
    BT_Fertig = new QPushButton(QStringLiteral("Fertigstellen"), TS_Lauf);
    BT_Fertig->setObjectName(QStringLiteral("BT_Fertig"));
    auto* runLayout = new QVBoxLayout(TS_Lauf);
    runLayout->addWidget(RE_Log);
    runLayout->addWidget(PB_Anz);
    runLayout->addWidget(BT_Fertig, 0, Qt::AlignRight);
    PC_Seiten->addWidget(TS_Lauf);

    // The folder name is derived from the number and the first name by ED_NrChange, so it is shown
    // but not editable.
    LB_Ordner = new QLabel(QStringLiteral("Ordnername für Mandant"), this);
    ED_Ordner = edit(this, "ED_Ordner");
    ED_Ordner->setReadOnly(true);
    BT_Prior = new QPushButton(QStringLiteral("&Zurück"), this);
    BT_Prior->setObjectName(QStringLiteral("BT_Prior"));
    BT_Next = new QPushButton(QStringLiteral("&Weiter"), this);
    BT_Next->setObjectName(QStringLiteral("BT_Next"));
    // Enter in any field acts as "&Weiter".
    BT_Next->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(RB_Neu);
    top->addWidget(RB_DBAuswahl);
    top->addStretch();
    top->addWidget(LB_Titel);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LB_Ordner);
    bottom->addWidget(ED_Ordner, 1);
    bottom->addWidget(BT_Prior);
    bottom->addWidget(BT_Next);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(PC_Seiten, 1);
    v->addLayout(bottom);

    // Log lines and progress from the process land on the run page while it works.
    process_.onLog = [this](const QString& t, int level) { AddLogLine(t, level); };
    process_.onProgress = [this](int p, int value) { SetProgress(p, value); };

    connect(BT_Next, &QPushButton::clicked, this, &TNeuanlage::BT_NextClick);
    connect(BT_Prior, &QPushButton::clicked, this, &TNeuanlage::BT_PriorClick);
    connect(BT_Fertig, &QPushButton::clicked, this, &TNeuanlage::BT_FertigClick);
    // Both radio buttons go to one slot, which reads RB_Neu to choose the page.
    connect(RB_Neu, &QRadioButton::clicked, this, &TNeuanlage::RB_DBAuswahlClick);
    connect(RB_DBAuswahl, &QRadioButton::clicked, this, &TNeuanlage::RB_DBAuswahlClick);
    // A change to the number or the first name refreshes the folder name and whether "&Weiter" may
    // be pressed.
    connect(ED_Nr, &QLineEdit::textChanged, this, &TNeuanlage::ED_NrChange);
    connect(ED_Name1, &QLineEdit::textChanged, this, &TNeuanlage::ED_NrChange);
    // Selecting a folder in the tree lists its database files.
    connect(TV_Ordner->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { listDatabases(folders_->filePath(index)); });
    // Only the database page ties "&Weiter" to a selected file; on the other pages the list can
    // change (through the tree) without touching the button.
    connect(LB_Dateien, &QListWidget::currentRowChanged, this, [this](int row) {
        if (PC_Seiten->currentWidget() == TS_Datenbank)
            BT_Next->setEnabled(row >= 0);
    });
}

// Returns false as soon as the process refuses the operator and does nothing else. Otherwise it
// opens the client directory in the tree and clears the entry fields. It then selects "new", so
// RB_DBAuswahlClick shows the new page and, with the number empty, leaves "&Weiter" disabled.
bool TNeuanlage::Start()
{
    if (!process_.Start(operator_))
        return false;
    showFolder(logon_.mandantenDir());
    RB_Neu->setVisible(true);
    RB_DBAuswahl->setVisible(true);
    LB_Titel->setVisible(false);
    BT_Prior->setEnabled(true);
    BT_Next->setEnabled(false);
    RB_Neu->setChecked(true);
    for (QLineEdit* e : {ED_Nr, ED_Name1, ED_Name2, ED_Strasse, ED_Ort, ED_AdminPass, ED_DBUser, ED_DBPass, ED_Ordner})
        e->clear();
    RE_Log->clear();
    RB_DBAuswahlClick();
    ED_Nr->setFocus();
    return true;
}

// The folder is created first because the file-system model gives no valid index for a path that
// does not exist.
void TNeuanlage::showFolder(const QString& folder)
{
    QDir().mkpath(folder);
    const QModelIndex index = folders_->index(folder);
    TV_Ordner->setCurrentIndex(index);
    TV_Ordner->scrollTo(index);
    listDatabases(folder);
}

// Keeps files whose suffix is GDB or FDB in any case: "kunde.fdb" is listed, "kunde.fdb.bak"
// (suffix BAK) is not. The full path goes into Qt::UserRole, where BT_NextClick reads it.
void TNeuanlage::listDatabases(const QString& folder)
{
    LB_Dateien->clear();
    const QDir dir(folder);
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        const QString suffix = fi.suffix().toUpper();
        if (suffix != QLatin1String("GDB") && suffix != QLatin1String("FDB"))
            continue;
        auto* item = new QListWidgetItem(fi.fileName(), LB_Dateien);
        item->setData(Qt::UserRole, fi.absoluteFilePath());
    }
    // Selects the first file, or nothing in an empty folder.
    LB_Dateien->setCurrentRow(LB_Dateien->count() > 0 ? 0 : -1);
    if (PC_Seiten->currentWidget() == TS_Datenbank)
        BT_Next->setEnabled(LB_Dateien->currentRow() >= 0);
}

// Only the two entry pages bring back the radio buttons and hide the title; for the other pages
// the caller sets the top bar.
void TNeuanlage::showPage(QWidget* page)
{
    PC_Seiten->setCurrentWidget(page);
    if (page == TS_Neu || page == TS_Datenbank) {
        LB_Titel->setVisible(false);
        RB_Neu->setVisible(true);
        RB_DBAuswahl->setVisible(true);
    }
}

// "&Weiter" needs both fields non-blank after trimming, so a number of "12" with a name of "  "
// keeps it disabled.
void TNeuanlage::ED_NrChange()
{
    ED_Ordner->setText(vamo::newclient::TypedFolderName(ED_Nr->text(), ED_Name1->text()));
    BT_Next->setEnabled(!ED_Nr->text().trimmed().isEmpty() && !ED_Name1->text().trimmed().isEmpty());
}

// Choosing "new" marks the logon as creating a client; choosing an existing database leaves that
// flag as it is and enables "&Weiter" only when a file is selected.
void TNeuanlage::RB_DBAuswahlClick()
{
    const bool neu = RB_Neu->isChecked();
    LB_Ordner->setVisible(neu);
    ED_Ordner->setVisible(neu);
    if (neu) {
        logon_.Neuanlage = true;
        showPage(TS_Neu);
        ED_NrChange();
    } else {
        showPage(TS_Datenbank);
        BT_Next->setEnabled(LB_Dateien->currentRow() >= 0);
    }
}

// For a new client every value comes from the new page. For an existing database, the process's
// data for the chosen file is used, with only the two passwords taken from the existing page.
ClientData TNeuanlage::pageData() const
{
    ClientData d;
    if (RB_Neu->isChecked()) {
        d.number = ED_Nr->text();
        d.name1 = ED_Name1->text();
        d.name2 = ED_Name2->text();
        d.street = ED_Strasse->text();
        d.town = ED_Ort->text();
        d.adminPassword = ED_AdminPass->text();
        d.takeoverPassword = ED_Datenbank->text();
    } else {
        d = process_.ExistingClientData();
        d.adminPassword = ED_AdminPass_->text();
        d.takeoverPassword = ED_Datenbank_->text();
    }
    return d;
}

void TNeuanlage::BT_NextClick()
{
    QWidget* page = PC_Seiten->currentWidget();
    if (page == TS_Neu) {
        RE_Log->clear();
        vamo::newclient::PageField field = vamo::newclient::PageField::None;
        // On refusal the process names the field at fault; the number gets the focus for any field
        // other than the first name and the database user.
        if (!process_.AcceptNewClientPage(pageData(), ED_DBUser->text(), ED_DBPass->text(), &field)) {
            (field == vamo::newclient::PageField::Name1    ? ED_Name1
             : field == vamo::newclient::PageField::DbUser ? ED_DBUser
                                                           : ED_Nr)
                ->setFocus();
            return;
        }
        // The run page starts with "&Weiter" disabled; only a successful run in BT_FertigClick
        // enables it.
        showPage(TS_Lauf);
        LB_Titel->setText(sTranslate(QStringLiteral("Neue Datenbank erstellen"), QStringLiteral("sAnmeldung_499")));
        LB_Titel->setVisible(true);
        RB_Neu->setVisible(false);
        RB_DBAuswahl->setVisible(false);
        BT_Next->setEnabled(false);
        BT_Fertig->setFocus();
    } else if (page == TS_Datenbank) {
        QListWidgetItem* item = LB_Dateien->currentItem();
        if (!item)
            return;
        // The stored full path of the selected file is handed over; a refused database keeps the
        // wizard on this page with the tree focused.
        if (!process_.ChooseDatabase(item->data(Qt::UserRole).toString())) {
            TV_Ordner->setFocus();
            return;
        }
        // The data shown comes from the database the process has just opened, and the logon's log
        // from that step is copied onto the run page.
        const ClientData d = process_.ExistingClientData();
        LB_Firma->setText(d.number + QLatin1Char('\n') + d.name1 + QLatin1Char('\n') + d.name2 + QLatin1Char('\n') +
                          d.street + QLatin1Char('\n') + d.town);
        LB_Programm->setText(logon_.programLines.join(QLatin1Char('\n')));
        ED_AdminPass_->clear();
        ED_Datenbank_->clear();
        RE_Log->clear();
        for (const QString& line : logon_.log)
            RE_Log->append(line);
        showPage(TS_Bestehend);
        BT_Next->setEnabled(true);
    } else if (page == TS_Bestehend) {
        // The takeover password is checked before the ADMIN password, so the first failing one
        // gets the focus.
        if (!process_.CheckTakeoverPassword(ED_Datenbank_->text())) {
            ED_Datenbank_->setFocus();
            return;
        }
        if (!process_.CheckAdminPassword(ED_AdminPass_->text())) {
            ED_AdminPass_->setFocus();
            return;
        }
        RE_Log->append(sTranslate(QStringLiteral("Button \"Fertigstellen\" drücken"), QStringLiteral("sAnmeldung_518")));
        RE_Log->append(QString());
        showPage(TS_Lauf);
        BT_Next->setEnabled(false);
        BT_Fertig->setFocus();
    } else if (page == TS_Lauf) {
        process_.Finish();
        BT_Fertig->setEnabled(true);
        accept();
    }
}

// "&Weiter" is enabled before moving back because every page it returns to starts out allowing it.
// From the run page, the new-client path calls RB_DBAuswahlClick again to recompute the button
// from the fields. From either first page the wizard is left: the new-client flag is cleared and
// the dialog rejected.
void TNeuanlage::BT_PriorClick()
{
    BT_Next->setEnabled(true);
    QWidget* page = PC_Seiten->currentWidget();
    if (page == TS_Bestehend) {
        showPage(TS_Datenbank);
    } else if (page == TS_Lauf) {
        showPage(RB_Neu->isChecked() ? TS_Neu : TS_Bestehend);
        if (RB_Neu->isChecked())
            RB_DBAuswahlClick();
    } else {
        logon_.Neuanlage = false;
        reject();
    }
}

void TNeuanlage::BT_FertigClick()
{
    RE_Log->clear();
    PC_Seiten->setEnabled(false);
    BT_Fertig->setEnabled(false);
    BT_Prior->setEnabled(false);
    bool ran = false;
    {
        // The wait cursor and the disabled pages end however the run ends; an unexpected error is shown and
        // counts as a failed run (it must not reach the event loop).
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Its destructor runs when the block is left, normally or after the catch, restoring the
        // cursor and the pages in both cases.
        struct Restore {
            QWidget* pages;
            ~Restore()
            {
                QApplication::restoreOverrideCursor();
                pages->setEnabled(true);
            }
        } restore{PC_Seiten};
        try {
            // A new client is created with the database login typed on the new page, then the
            // logon reloads its client list. An existing database is reorganised with the logon's
            // own database login instead.
            const ClientData data = pageData();
            if (RB_Neu->isChecked()) {
                ran = process_.CreateClientDatabase(data, ED_DBUser->text(), ED_DBPass->text());
                logon_.LoadClientList();
            } else {
                ran = process_.ReorgDatabase(data, logon_.DbUser, logon_.DbPassword);
            }
        } catch (const std::exception& e) {
            ran = false;
            RE_Log->append(errorText(e));
            vamo::controls::showActionError(e, QStringLiteral("!O"), windowTitle(), errorText(e));
        }
    }
    // After success "&Weiter" is the only way on; after a failure "&Zurück" and "Fertigstellen"
    // stay enabled so the data can be changed or the run repeated.
    ran_ = ran;
    BT_Next->setEnabled(ran);
    BT_Prior->setEnabled(!ran);
    BT_Fertig->setEnabled(!ran);
    RE_Log->append(QString());
    if (ran)
        RE_Log->append(sTranslate(QStringLiteral("Mit \"Weiter\" zur Auswahl"), QStringLiteral("sAnmeldung_929")));
    // Called whether or not the run succeeded.
    process_.AfterRun();
    // Scrolls to the end so the last lines of the log are visible.
    RE_Log->verticalScrollBar()->setValue(RE_Log->verticalScrollBar()->maximum());
    if (ran)
        BT_Next->setFocus();
}

// Processing events lets each line appear while the run still holds the event loop; the level is
// not used here.
void TNeuanlage::AddLogLine(const QString& text, int level)
{
    RE_Log->append(text);
    QCoreApplication::processEvents();
}

// Same as AddLogLine: the bar is redrawn during the blocking run.
void TNeuanlage::SetProgress(int position, int value)
{
    vamo::reorg::ShowReorgProgress(*PB_Anz, position, value);
    QCoreApplication::processEvents();
}
