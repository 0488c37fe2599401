#pragma once
// The SQL tool's window: the statement editor, "Ausführen", the switch "Schreiben", commit and rollback, and the
// result grid, which reads further pages as it is scrolled.
#include "plugins/sqlsystem/SqlSession.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace vamo::sqltool {

class SqlWindow : public QDialog {
    Q_OBJECT
public:
    SqlWindow(SqlSession& session, QWidget* parent = nullptr);
    ~SqlWindow() override;

    QPlainTextEdit* editor() const { return editor_; }
    QTableView* grid() const { return grid_; }
    QLabel* status() const { return status_; }
    QCheckBox* writing() const { return writing_; }

    void run();
    // Commits after the operator confirmed (`confirm` answers the question; by default a message box asks).
    void commit();
    std::function<bool(const QString& question)> confirm;

protected:
    void done(int result) override;

private:
    void update();

    SqlSession& session_;
    QPlainTextEdit* editor_ = nullptr;
    QTableView* grid_ = nullptr;
    QLabel* status_ = nullptr;
    QCheckBox* writing_ = nullptr;
    QPushButton* commit_ = nullptr;
    QPushButton* rollback_ = nullptr;
    std::unique_ptr<ResultModel> model_;
};

} // namespace vamo::sqltool
