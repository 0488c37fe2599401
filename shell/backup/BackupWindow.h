#pragma once
// The backup program's window: the archive file (proposed, changeable through a file dialog), the start button and
// the progress lines of the server.
#include "shell/backup/BackupRun.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vamo::shell::backup {

class BackupWindow : public QDialog {
    Q_OBJECT
public:
    BackupWindow(const BackupRequest& request, const QString& proposedArchive, QWidget* parent = nullptr);

    // The archive of the run (empty until started) and its outcome.
    const QString& archive() const { return archive_; }
    const BackupOutcome& outcome() const { return outcome_; }
    bool started() const { return started_; }
    // The backup program, started as the watcher of a restore (BackupRun::WatchProgram).
    void setWatchProgram(const QString& program) { watchProgram_ = program; }

private:
    void chooseFile();
    void start();
    void addLine(const QString& line);

    BackupRequest request_;
    QLineEdit* file_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QString archive_;
    BackupOutcome outcome_;
    bool started_ = false;
    QString watchProgram_;
};

} // namespace vamo::shell::backup
