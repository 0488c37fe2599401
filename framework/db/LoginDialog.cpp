/*
 * Builds the login dialog's widgets and fills and reads them through LoginDialogData. A
 * process-wide seam can answer in the dialog's place. ShowLoginDialog returns only user, password
 * and role. DatabaseLoginDialog shortens the name and always starts with an empty password.
 */
#include "framework/db/LoginDialog.h"

#include "framework/db/ConnectionName.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// An empty std::function here means the real dialog is shown.
LoginDialogSeam& seam()
{
    static LoginDialogSeam s;
    return s;
}
} // namespace

// Passing an empty function brings the real dialog back.
void setLoginDialogSeam(LoginDialogSeam s)
{
    seam() = std::move(s);
}

TfrmFIBDBLoginDlg2::TfrmFIBDBLoginDlg2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFIBDBLoginDlg2"));
    setWindowTitle(QStringLiteral("Datenbank - Anmeldung"));
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Datenbank :"), this);
    auto* frameLayout = new QVBoxLayout(frame);
    lbDBName = new QLabel(frame);
    lbDBName->setObjectName(QStringLiteral("lbDBName"));
    frameLayout->addWidget(lbDBName);
    layout->addWidget(frame);

    auto* form = new QFormLayout;
    EdUserName = new QLineEdit(this);
    EdUserName->setObjectName(QStringLiteral("EdUserName"));
    EdPassword = new QLineEdit(this);
    EdPassword->setObjectName(QStringLiteral("EdPassword"));
    EdPassword->setEchoMode(QLineEdit::Password);
    EdRole = new QLineEdit(this);
    EdRole->setObjectName(QStringLiteral("EdRole"));
    // The role is shown but cannot be edited; data() still returns its text.
    EdRole->setEnabled(false);
    form->addRow(QStringLiteral("Benutzername :"), EdUserName);
    form->addRow(QStringLiteral("Passwort :"), EdPassword);
    form->addRow(QStringLiteral("Role :"), EdRole);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Abbrechen"), QDialogButtonBox::RejectRole); // Esc rejects the dialog
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    EdPassword->setFocus();
}

void TfrmFIBDBLoginDlg2::setData(const LoginDialogData& d)
{
    lbDBName->setText(d.databaseName);
    EdUserName->setText(d.user);
    EdPassword->setText(d.password);
    EdRole->setText(d.role);
}

LoginDialogData TfrmFIBDBLoginDlg2::data() const
{
    // The field order follows LoginDialogData: name, user, password, role.
    return {lbDBName->text(), EdUserName->text(), EdPassword->text(), EdRole->text()};
}

bool ShowLoginDialog(LoginDialogData& data)
{
    // The seam gets the caller's data directly, so it can change any field, databaseName included,
    // unlike the dialog path.
    if (seam())
        return seam()(data);
    TfrmFIBDBLoginDlg2 dlg;
    dlg.setData(data);
    // Focus is set again after setData, so the password field takes the first keystrokes.
    dlg.EdPassword->setFocus();
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Only these three fields are copied back; databaseName stays as the caller gave it.
    const LoginDialogData entered = dlg.data();
    data.user = entered.user;
    data.password = entered.password;
    data.role = entered.role;
    return true;
}

bool DatabaseLoginDialog(const QString& databaseName, QString& user, QString& password, QString& role)
{
    // Any password the caller already holds is not shown. The name goes through ShortDatabaseName.
    // On Cancel, user, password and role are left untouched.
    LoginDialogData data{vamo::db::ShortDatabaseName(databaseName), user, QString(), role};
    if (!ShowLoginDialog(data))
        return false;
    user = data.user;
    password = data.password;
    role = data.role;
    return true;
}

// The dialog's meta-object code lives with it: the plug-ins' access library compiles this file too.
#include "moc_LoginDialog.cpp"
