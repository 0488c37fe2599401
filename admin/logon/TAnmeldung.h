#pragma once
// The logon dialog: the client list, operator and password, and the page that reports a database needing its
// reorganisation. A thin window over LogonProcess; modal result 1 means logged on with the database connected.
#include "admin/logon/LogonProcess.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class TNeuanlage;

class TAnmeldung : public QDialog {
    Q_OBJECT
public:
    TAnmeldung(vamo::logon::LogonProcess::Environment env, QWidget* parent = nullptr);

    // Stores the flag and rebuilds nothing; the client list is loaded at creation.
    void ShowClientList(bool firstLogon);
    void LoadClientList();
    // Runs once before the dialog is first shown: the operator edit is left once, and with AutoLogon set the logon
    // button is pressed.
    void FormInit();

    bool FirstLogon = false;
    bool AutoLogon = false;
    vamo::logon::LogonProcess& process() { return process_; }

    // Run by "Fertigstellen" on the reorganisation page; true when the database was brought up to date (the
    // logon is then tried again). Without it the button is disabled.
    std::function<bool(TAnmeldung&)> onReorganise;
    // Run by "&Neuanlage" and by the logon button over an empty client list. By default the new-client wizard.
    std::function<void(TAnmeldung&)> onNewClient;
    // Shows the wizard modally; tests replace it to drive the wizard's window themselves.
    std::function<int(TNeuanlage&)> runWizard;

    // The new-client wizard over this dialog's client list (only for ADMIN); true when a client was created or
    // taken over (it is then current).
    bool StartWizard();
    // The reorganisation of the database the logon found older than the program (or new to it); for a first call
    // the take-over password typed must match. True when it ran.
    bool ReorgDatabase();

    QComboBox* GR_Mandant = nullptr;
    QComboBox* ED_Bediener = nullptr;
    QLineEdit* ED_Codewort = nullptr;
    QPushButton* BT_Anmelden = nullptr;
    QPushButton* BT_Neuanlage = nullptr;
    QPushButton* BT_Abbruch = nullptr;
    QStackedWidget* NB_Seiten = nullptr;
    QTextEdit* RE_Log = nullptr;
    QLabel* LB_Programm = nullptr;
    QPushButton* BT_Fertig = nullptr;
    QLabel* LB_Firma = nullptr;
    QLineEdit* ED_AdminPass_ = nullptr; // a first call: ADMIN's password (for a new ADMIN row)
    QLineEdit* ED_Datenbank_ = nullptr; // a first call: the database's take-over password

public slots:
    void BT_AnmeldClick();
    void BT_AbbruchClick();
    void ED_BedienerExit();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillClients();
    void act(const vamo::logon::LogonProcess::Step& step);

    vamo::logon::LogonProcess process_;
    bool initialised_ = false;
    bool firstCall_ = false;
};
