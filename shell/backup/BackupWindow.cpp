#include "shell/backup/BackupWindow.h"

#include <QCoreApplication>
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

bool isRestore(const BackupRequest& r) { return r.kind == BackupKind::Restore; }

} // namespace

BackupWindow::BackupWindow(const BackupRequest& request, const QString& proposedArchive, QWidget* parent)
    : QDialog(parent), request_(request)
{
    setObjectName(QStringLiteral("FBackup"));
    setWindowTitle(isRestore(request) ? QStringLiteral("Datenrücksicherung") : QStringLiteral("Datensicherung"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Datenbank: %1").arg(request.databaseName), this));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Archivdatei:"), this));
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
    startButton_ = new QPushButton(QStringLiteral("Starten"), this);
    startButton_->setObjectName(QStringLiteral("BT_Start"));
    startButton_->setDefault(true);
    closeButton_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    closeButton_->setObjectName(QStringLiteral("BT_Close"));
    buttons->addWidget(startButton_);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);
    connect(browse_, &QPushButton::clicked, this, &BackupWindow::chooseFile);
    connect(startButton_, &QPushButton::clicked, this, &BackupWindow::start);
    connect(closeButton_, &QPushButton::clicked, this, [this] { started_ ? accept() : reject(); });
}

void BackupWindow::chooseFile()
{
    const QString filter = QStringLiteral("Archivdateien (*.fbk);;Alle Dateien (*)");
    const QString chosen = isRestore(request_)
        ? QFileDialog::getOpenFileName(this, windowTitle(), file_->text(), filter)
        : QFileDialog::getSaveFileName(this, windowTitle(), file_->text(), filter);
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
    archive_ = file_->text().trimmed();
    if (archive_.isEmpty())
        return;
    started_ = true;
    file_->setEnabled(false);
    browse_->setEnabled(false);
    startButton_->setEnabled(false);
    closeButton_->setEnabled(false);
    BackupRun run(request_, [this](const QString& line) { addLine(line); });
    outcome_ = isRestore(request_) ? run.restore(archive_) : run.backup(archive_);
    log_->appendPlainText(QString());
    log_->appendPlainText(outcome_.message);
    closeButton_->setText(QStringLiteral("Schließen"));
    closeButton_->setEnabled(true);
}

} // namespace vamo::shell::backup
