#pragma once
// The small dialogs of a TsGrid: opening a layout from a scope (TFLoadDefOpen), saving it to scopes
// (TFLoadDefSave) and the find dialog. Their parts carry the names the language files address.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vamo::grid {

class TsGrid;

// A file filter in the "description|pattern|description|pattern" form as a Qt file dialog takes it
// ("description (pattern);;..."; patterns separated by ";" become separated by spaces). A description that already
// ends with its pattern in parentheses keeps it there instead of naming it twice.
QString qtFileFilter(const QString& filter);

// The groups of the program's menus (MENUES for Programm = ProgName), through the settings' database; empty
// without a connection.
QStringList menuGroups();

class TFLoadDefOpen : public QDialog {
    Q_OBJECT
public:
    // `group` presets the group list (empty: the setting Gruppe).
    TFLoadDefOpen(QWidget* owner, const QString& layoutName, int scope, const QStringList& groups,
                  const QString& group = {});
    // The scope checked (0 group, 1 client, 2 global), the group chosen for the group scope and the file they
    // name (empty for an unusable name).
    int Scope() const;
    QString Group() const;
    QString Path() const;
    void Refresh();
    void DeleteGroupLayout();
    void DeleteClientLayout();
    // The double click on the "Name" label: hides the delete buttons and widens the group list.
    void HideDeleteButtons();

    QLabel* TE_Name;
    QRadioButton* RB_Gruppe;
    QRadioButton* RB_Mandant;
    QRadioButton* RB_Global;
    QComboBox* ED_Gruppe;
    QPushButton* BT_OK;
    QPushButton* BT_Abbruch;
    QPushButton* BT_DelGruppe;
    QPushButton* BT_DelMandant;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString name_;
    QLabel* nameLabel_;
    QString path_;
};

class TFLoadDefSave : public QDialog {
    Q_OBJECT
public:
    TFLoadDefSave(QWidget* owner, const QString& layoutName, int scope, const QStringList& groups,
                  const QString& group = {});
    // The checked scopes in the order they are saved: global, client, group; and the group to save under.
    std::vector<int> Scopes() const;
    QString Group() const;

    QLabel* TE_Name;
    QCheckBox* CH_Gruppe;
    QCheckBox* CH_Mandant;
    QCheckBox* CH_Global;
    QComboBox* ED_Gruppe;
    QPushButton* BT_OK;
    QPushButton* BT_Abbruch;
};

class TsGridFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TsGridFindDialog(TsGrid* grid);
    // Searches the next match with the dialog's choices; false when none.
    bool FindNext();

    QLineEdit* ED_Text;
    QComboBox* CB_Column;
    QRadioButton* RB_Contains;
    QRadioButton* RB_Equal;
    QRadioButton* RB_Begins;
    QRadioButton* RB_Up;
    QRadioButton* RB_Down;
    QRadioButton* RB_All;
    QPushButton* BT_Find;

private:
    TsGrid* grid_;
    bool first_ = true;
};

} // namespace vamo::grid
