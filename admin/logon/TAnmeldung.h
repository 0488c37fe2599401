#pragma once
// The logon dialog: the client list (or the logo panel in its place), operator and password, and the page that
// reports a database needing its reorganisation. A thin window over LogonProcess; modal result 1 means logged on
// with the database connected.
#include "admin/logon/LogonProcess.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class TDataSource;
class TMemTable;
class TNeuanlage;

namespace vamo::grid {
class TsGrid;
}

class TAnmeldung : public QDialog {
    Q_OBJECT
public:
    TAnmeldung(vamo::logon::LogonProcess::Environment env, QWidget* parent = nullptr);

    // Stores the flag; on the first logon the logo panel comes to the front, otherwise the client grid when the
    // Design-list key Mandantenanzeige says so, else the logo panel.
    void ShowClientList(bool firstLogon);
    // Rebuilds the client list (the first row becomes current) and the operator pick list.
    void LoadClientList();
    // Runs once when the dialog is first shown: the operator edit is left once, and with AutoLogon set the logon
    // button is pressed (then once the dialog is on screen, after its show event).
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
    // the take-over password typed must match. True when it ran. "Fertigstellen" and "&Zurück" are disabled and
    // the wait cursor shows while it runs.
    bool ReorgDatabase();
    // The reorganisation's protocol (levels 4, 5, 9 and 10) and progress (position 0: maximum; -1: one step); both
    // let the window repaint.
    void AddLogLine(const QString& text, int level);
    void SetProgress(int position, int value);

    // Page 0: the client grid over TA_Mandant and the logo panel share one place (PN_Mandant).
    QStackedWidget* PN_Mandant = nullptr;
    vamo::grid::TsGrid* GR_Mandant = nullptr;
    TMemTable* TA_Mandant = nullptr;
    TDataSource* DS_Mandant = nullptr;
    QWidget* PN_Logo = nullptr;
    QLabel* IM_Logo = nullptr;
    QLabel* LB_Bediener = nullptr;
    QComboBox* ED_Bediener = nullptr;
    QLabel* LB_Codewort = nullptr;
    QLineEdit* ED_Codewort = nullptr;
    QPushButton* BT_Anmelden = nullptr;
    QPushButton* BT_Neuanlage = nullptr;
    QPushButton* BT_Abbruch = nullptr;
    QStackedWidget* NB_Seiten = nullptr;
    // Page 1: the reorganisation of the logon path.
    QTextEdit* RE_Log = nullptr;
    QProgressBar* PB_Anz = nullptr;
    QLabel* LB_Programm = nullptr;
    QPushButton* BT_Fertig = nullptr;
    QPushButton* BT_Prior = nullptr;
    QLabel* LB_Firma = nullptr;
    QLabel* LB_AdminPass_ = nullptr;
    QLineEdit* ED_AdminPass_ = nullptr; // a first call: ADMIN's password (for a new ADMIN row)
    QLabel* LB_Datenbank_ = nullptr;
    QLineEdit* ED_Datenbank_ = nullptr; // a first call: the database's take-over password

public slots:
    void BT_AnmeldClick();
    void BT_AbbruchClick();
    // Leaving the operator edit (`sender` the edit); FormInit runs it once without a sender.
    void ED_BedienerExit(QObject* sender = nullptr);
    // A click on a column title of the client grid: the list is sorted by that column, ascending, ignoring case.
    void GR_MandantTitleBtnClick(int column);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createClientTable();
    void loadLogonPicture();
    void fillClients();
    void followClientRow();
    void act(const vamo::logon::LogonProcess::Step& step);

    vamo::logon::LogonProcess process_;
    bool initialised_ = false;
    bool firstCall_ = false;
    bool filling_ = false;
};
