#pragma once
// The new-client wizard of the logon: new client, or an existing database taken over as a new client, then the
// run page with the reorganisation's log. A thin window over NewClientProcess; it ends with accept() after the
// run page's "&Weiter" (the new client is then current in the logon's list) and with reject() when left from its
// first page.
#include "admin/newclient/NewClientProcess.h"

#include <QDialog>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextEdit;
class QTreeView;

class TNeuanlage : public QDialog {
    Q_OBJECT
public:
    // The wizard works on the logon's state; the operator must be ADMIN (see Start).
    TNeuanlage(vamo::logon::LogonProcess& logon, const QString& operatorName, QWidget* parent = nullptr);

    // False when the operator may not create a client (a message was shown); the window is then not to be shown.
    bool Start();

    vamo::newclient::NewClientProcess& process() { return process_; }

    // Top bar
    QRadioButton* RB_Neu = nullptr;
    QRadioButton* RB_DBAuswahl = nullptr;
    QLabel* LB_Titel = nullptr;
    QStackedWidget* PC_Seiten = nullptr;
    QWidget* TS_Neu = nullptr;
    QWidget* TS_Datenbank = nullptr;
    QWidget* TS_Bestehend = nullptr;
    QWidget* TS_Lauf = nullptr;
    // New client
    QLineEdit* ED_Nr = nullptr;
    QLineEdit* ED_Name1 = nullptr;
    QLineEdit* ED_Name2 = nullptr;
    QLineEdit* ED_Strasse = nullptr;
    QLineEdit* ED_Ort = nullptr;
    QLineEdit* ED_AdminPass = nullptr;
    QLineEdit* ED_Datenbank = nullptr;
    QLineEdit* ED_DBUser = nullptr;
    QLineEdit* ED_DBPass = nullptr;
    // Database page
    QTreeView* TV_Ordner = nullptr;
    QListWidget* LB_Dateien = nullptr;
    // Existing database
    QLabel* LB_Firma = nullptr;
    QLabel* LB_Programm = nullptr;
    QLineEdit* ED_AdminPass_ = nullptr;
    QLineEdit* ED_Datenbank_ = nullptr;
    // Run page
    QTextEdit* RE_Log = nullptr;
    QProgressBar* PB_Anz = nullptr;
    QPushButton* BT_Fertig = nullptr;
    // Bottom bar
    QLabel* LB_Ordner = nullptr;
    QLineEdit* ED_Ordner = nullptr;
    QPushButton* BT_Prior = nullptr;
    QPushButton* BT_Next = nullptr;

public slots:
    void BT_NextClick();
    void BT_PriorClick();
    void BT_FertigClick();
    void RB_DBAuswahlClick();
    void ED_NrChange();

private:
    void AddLogLine(const QString& text, int level);
    void SetProgress(int position, int value);
    void showPage(QWidget* page);
    void showFolder(const QString& folder);
    void listDatabases(const QString& folder);
    vamo::newclient::ClientData pageData() const;

    vamo::logon::LogonProcess& logon_;
    vamo::newclient::NewClientProcess process_;
    QString operator_;
    QFileSystemModel* folders_ = nullptr;
    bool ran_ = false;
};
