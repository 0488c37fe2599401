/*
 * Builds the dialog for one backup or restore: the archive field with a browse button, a read-only
 * log, and start and close buttons. start() takes the trimmed archive name and asks the operator
 * to confirm replacing the database or overwriting an existing file. It then disables every
 * control and runs a BackupRun in the same call, feeding its progress lines into the log through
 * addLine. When the run returns, its message is appended and the close button is relabelled;
 * closing accepts the dialog once a run has started and rejects it before.
 */
#include "shell/backup/BackupWindow.h"

#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vamo::shell::backup {

namespace {

// The request's kind picks the window title, whether the file dialog opens or saves, and which
// confirmation start() asks.
bool isRestore(const BackupRequest& r) { return r.kind == BackupKind::Restore; }

} // namespace

BackupWindow::BackupWindow(const BackupRequest& request, const QString& proposedArchive, QWidget* parent)
    : QDialog(parent), request_(request)
{
    setObjectName(QStringLiteral("FBackup"));
    setWindowTitle(isRestore(request) ? sTranslate(QStringLiteral("Datenrücksicherung"), QStringLiteral("backup_101"))
                                      : sTranslate(QStringLiteral("Datensicherung"), QStringLiteral("backup_100")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(sTranslate(QStringLiteral("Datenbank: %1"), QStringLiteral("backup_102")).arg(request.databaseName), this));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(sTranslate(QStringLiteral("Archivdatei:"), QStringLiteral("backup_103")), this));
    file_ = new QLineEdit(proposedArchive, this);
    file_->setObjectName(QStringLiteral("ED_Archiv"));
    file_->setMinimumWidth(360);
    row->addWidget(file_, 1);
    browse_ = new QPushButton(QStringLiteral("..."), this);
    row->addWidget(browse_);
    layout->addLayout(row);
    log_ = new QPlainTextEdit(this);
    log_->setReadOnly(true);
    log_->setMinimumHeight(160);
    layout->addWidget(log_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    startButton_ = new QPushButton(sTranslate(QStringLiteral("Starten"), QStringLiteral("backup_104")), this);
    startButton_->setObjectName(QStringLiteral("BT_Start"));
    startButton_->setDefault(true);
    closeButton_ = new QPushButton(sTranslate(QStringLiteral("Abbrechen"), QStringLiteral("backup_105")), this);
    closeButton_->setObjectName(QStringLiteral("BT_Close"));
    buttons->addWidget(startButton_);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);
    connect(browse_, &QPushButton::clicked, this, &BackupWindow::chooseFile);
    connect(startButton_, &QPushButton::clicked, this, &BackupWindow::start);
    // Accepted after any started run, whatever its outcome, so the result code only tells whether
    // a run took place; the outcome itself is read through outcome().
    connect(closeButton_, &QPushButton::clicked, this, [this] { started_ ? accept() : reject(); });
}

void BackupWindow::chooseFile()
{
    const QString filter = sTranslate(QStringLiteral("Archivdateien (*.fbk);;Alle Dateien (*)"), QStringLiteral("backup_107"));
    const QString chosen = isRestore(request_)
        ? QFileDialog::getOpenFileName(this, windowTitle(), file_->text(), filter)
        : QFileDialog::getSaveFileName(this, windowTitle(), file_->text(), filter, nullptr,
                                       QFileDialog::DontConfirmOverwrite); // start() asks for every name
    if (!chosen.isEmpty())
        file_->setText(chosen);
}

void BackupWindow::addLine(const QString& line)
{
    log_->appendPlainText(line);
    // The window keeps painting while the server works; input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void BackupWindow::start()
{
    // Trimmed, so a name of blanks counts as empty and Start then does nothing, leaving the dialog
    // editable.
    archive_ = file_->text().trimmed();
    if (archive_.isEmpty())
        return;
    const QFileInfo file(archive_);
    // A restore archive that does not exist is not questioned here; the run is started with it
    // anyway.
    if (isRestore(request_) && file.exists()) {
        // The database is replaced: the operator confirms the archive and its date first.
        if (sMessageDlg(QStringLiteral("?JN"), windowTitle(),
                        QStringLiteral("Die Datenbank\n%s\nwird durch die Archivdatei\n%s\nvom %s ersetzt.\n\n"
                                       "Wollen Sie die Rücksicherung durchführen?"),
                        QStringLiteral("backup_126"),
                        {request_.databaseName, archive_, file.lastModified().toString(QStringLiteral("dd.MM.yyyy HH:mm"))})
            != mrYes)
            return;
    } else if (!isRestore(request_) && file.exists()) {
        // The save dialog was told not to confirm overwriting, so this is the only question before
        // an existing archive is replaced by a backup.
        if (sMessageDlg(QStringLiteral("?JN"), windowTitle(),
                        QStringLiteral("Die Datei %s existiert bereits.\nSoll sie überschrieben werden?"),
                        QStringLiteral("backup_127"), {archive_})
            != mrYes)
            return;
    }
    // All controls are disabled first because the run blocks inside this call while addLine keeps
    // processing paint events; started_ makes a later close accept the dialog.
    started_ = true;
    file_->setEnabled(false);
    browse_->setEnabled(false);
    startButton_->setEnabled(false);
    closeButton_->setEnabled(false);
    // The run lives only for this call, and its progress callback captures this dialog, which
    // outlives it.
    BackupRun run(request_, [this](const QString& line) { addLine(line); });
    // Without this callback a restore that cannot take a safety copy is refused; here the operator
    // answers the run's question with Yes or No.
    run.ConfirmWithoutSafetyCopy = [this](const QString& question) {
        return sMessageDlg(QStringLiteral("?JN"), windowTitle(), QStringLiteral("%s"), QString(), {question}) == mrYes;
    };
    // An empty program means the restore runs without a watcher.
    run.WatchProgram = watchProgram_;
    // Blocks until the server work has ended; only the processEvents in addLine keeps the window
    // painted meanwhile.
    outcome_ = isRestore(request_) ? run.restore(archive_) : run.backup(archive_);
    log_->appendPlainText(QString());
    log_->appendPlainText(outcome_.message);
    // Only the close button is enabled again; the field, browse and start stay disabled, so one
    // dialog runs at most once.
    closeButton_->setText(sTranslate(QStringLiteral("Schließen"), QStringLiteral("backup_106")));
    closeButton_->setEnabled(true);
}

} // namespace vamo::shell::backup
