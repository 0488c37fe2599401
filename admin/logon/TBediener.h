#pragma once
// The operator settings window: the logged-on operator's name, password, language and preferences (window sizes,
// colours, update reminder). A thin window over OperatorSettings; the database is the session's.
#include "admin/logon/OperatorSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TBediener : public QDialog {
    Q_OBJECT
public:
    // `db` is the session's connection, `dataRoot` the folder holding Bediener and Sprachen.
    TBediener(TsDatabase& db, QString dataRoot, QWidget* parent = nullptr);

    // Fills the window from the operator's row and the list "Bediener"; nothing counts as changed afterwards.
    void FormInit();
    // Saves; false when the old password was wrong (a message was shown) or nothing was changed.
    bool Save();
    bool modified() const { return modified_; }

    QLineEdit* ED_Bediener = nullptr;
    QLineEdit* ED_Name = nullptr;
    QLineEdit* DT_Gruppe = nullptr;
    QLineEdit* ED_AltCodewort = nullptr;
    QLineEdit* ED_NeuCodewort = nullptr;
    QCheckBox* CH_Hauptfenster = nullptr;
    QCheckBox* CH_Fenster = nullptr;
    QLineEdit* CB_Color = nullptr;
    QLineEdit* CB_TreeColor = nullptr;
    QComboBox* CB_Sprache = nullptr;
    QCheckBox* CH_LiveUpdate = nullptr;
    QLineEdit* ED_LiveTage = nullptr;
    QLabel* ED_LiveDatum = nullptr;
    QPushButton* BT_Speichern = nullptr;
    QPushButton* BT_Ende = nullptr;

public slots:
    void CH_LiveUpdateClick();
    void CB_ColorExit();
    void CB_TreeColorExit();

private:
    void changed();
    void paintColor(QLineEdit* edit, const QString& fallback);
    void pickColor(QLineEdit* edit, const QString& fallback);

    TsDatabase& db_;
    QString dataRoot_;
    bool loaded_ = false;
    bool modified_ = false;
    bool passwordTyped_ = false;
};
