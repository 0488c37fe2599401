#pragma once
// The database login dialog TfrmFIBDBLoginDlg2 ("Datenbank - Anmeldung"): database name, user, password and the
// (disabled) role. Tests and batch runs answer it through a seam instead of showing it.
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;

struct LoginDialogData {
    QString databaseName; // as shown
    QString user;
    QString password;
    QString role;
};

class TfrmFIBDBLoginDlg2 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFIBDBLoginDlg2(QWidget* parent = nullptr);
    void setData(const LoginDialogData& data);
    LoginDialogData data() const;

    QLabel* lbDBName;
    QLineEdit* EdUserName;
    QLineEdit* EdPassword;
    QLineEdit* EdRole;
};

// When set, the dialog is not shown: the seam gets the data the dialog would show, may change it, and returns
// true for OK or false for Cancel.
using LoginDialogSeam = std::function<bool(LoginDialogData& data)>;
void setLoginDialogSeam(LoginDialogSeam seam);

// Shows the dialog with the data filled in; true on OK with the entered user, password and role in `data`.
bool ShowLoginDialog(LoginDialogData& data);

// The connection's login prompt: the database name (shortened when long), the user and the role filled in, the
// password empty. True on OK with the three values entered.
bool DatabaseLoginDialog(const QString& databaseName, QString& user, QString& password, QString& role);
