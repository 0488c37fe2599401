#pragma once
// The editor of an ODBC connection text: the driver (provider) from the driver manager's list or typed, a data
// source to add, the connection string as one key=value entry per line, and a button that tries the connection.
#include <QDialog>
#include <QString>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QLabel;

namespace vamo::exchange::odbc {

class AdoConnectionDialog : public QDialog {
    Q_OBJECT
public:
    AdoConnectionDialog(QWidget* owner, const QString& connectionText);
    // The edited text, passwords scrambled.
    QString connectionText() const;

    QComboBox* provider() const { return provider_; }
    QComboBox* dataSource() const { return dataSource_; }
    QPlainTextEdit* entries() const { return entries_; }
    QPushButton* testButton() const { return test_; }
    QLabel* testResult() const { return result_; }

private:
    void testClicked();
    QComboBox* provider_;
    QComboBox* dataSource_;
    QPlainTextEdit* entries_;
    QPushButton* test_;
    QLabel* result_;
};

// Shows the editor; the edited text when confirmed, else the given text unchanged.
QString EditAdoConnection(QWidget* owner, const QString& connectionText);

} // namespace vamo::exchange::odbc
