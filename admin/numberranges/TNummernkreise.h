#pragma once
// The number ranges form "TNummernkreise": the number ranges (BRQDEF "TI") as a tree, their basic data, two
// free texts, the additional fields of the numbered table and, for document ranges, the e-mail template
// ("EML"). Everything is edited in a working copy; saving writes it in one transaction (only what changed since
// loading) and, after asking, gives the tables their additional fields.
#include "admin/numberranges/NumberRangeStore.h"
#include "framework/forms/TsForm.h"

#include <functional>
#include <map>

class QCloseEvent;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TDataSource;
class TsCheck;
class TsEdit;
class TsTable;

namespace vamo::grid {
class TsNavBar;
}

namespace vamo::numberranges {

class FieldGrid;

class TNummernkreise : public forms::TsForm {
    Q_OBJECT
public:
    explicit TNummernkreise(QWidget* owner = nullptr);
    ~TNummernkreise() override;

    // Loads the ranges, the templates and the tree.
    void FormInit() override;
    void LoadAll();
    // Writes all changes; false when a check or the database refused them (the working copy stays).
    bool SaveAll();
    // Gives the numbered tables the additional fields the ranges define.
    void ReorganizeFields();

    // Inserts a new range below the first top node and selects it.
    void InsertRange();
    // Removes the selected range (not a group node).
    void DeleteRange();
    // The working copy: the ranges by their ID.
    const std::map<int, RangeRow>& ranges() const { return ranges_; }
    // The range of the selected node; nullptr for a group node.
    RangeRow* currentRange();
    bool changed() const { return changed_; }
    // Selects the node of the range with that key; false when there is none.
    bool selectRange(const QString& ind1, const QString& ind2 = {}, const QString& ind3 = {});

    // The file dialog of the attachment button (several files); by default the platform's.
    std::function<QStringList(QWidget* parent)> ChooseAttachments;
    // The database the form works on (by default the client's).
    TsDatabase* database() const;

    // Components of the design.
    TsTable* TA_Basis = nullptr;
    TDataSource* DS_Basis = nullptr;
    grid::TsNavBar* NB_1 = nullptr;
    QWidget* BT_Insert = nullptr;
    QWidget* BT_Delete = nullptr;
    QTreeWidget* TV_NumK = nullptr;
    QTabWidget* NO_1 = nullptr;
    QWidget* TS_GrundDaten = nullptr;
    QWidget* TS_ClipBoard = nullptr;
    QWidget* TS_BRQBasic = nullptr;
    QWidget* TS_Zusatzfelder = nullptr;
    QWidget* TS_Email = nullptr;
    QWidget* PN_Grund = nullptr;
    TsEdit* ED_Beschreibung = nullptr;
    TsEdit* ED_Tabellen = nullptr;
    TsEdit* ED_PrimaryField = nullptr;
    TsEdit* ED_UnterTyp = nullptr;
    TsEdit* ED_Kuerzel = nullptr;
    TsEdit* ED_VonNr = nullptr;
    TsEdit* ED_BisNr = nullptr;
    TsEdit* ED_AktNr = nullptr;
    TsEdit* ED_Step = nullptr;
    QPlainTextEdit* RE_ClipBoard = nullptr;
    QPlainTextEdit* RE_BRQBasic = nullptr;
    QWidget* PN_Zusatz = nullptr;
    FieldGrid* GR_Zusatzfelder = nullptr;
    QPlainTextEdit* ME_Wertebereich = nullptr;
    QTabWidget* PC_emlAdresse = nullptr;
    QWidget* TS_emlAnhang = nullptr;
    QPlainTextEdit* ME_emlAn = nullptr;
    QPlainTextEdit* ME_emlCC = nullptr;
    QPlainTextEdit* ME_emlBCC = nullptr;
    QPlainTextEdit* ME_emlAnhang = nullptr;
    QWidget* ED_Anhang = nullptr;
    TsEdit* ED_emlBetreff = nullptr;
    TsCheck* CK_emlMeldung = nullptr;
    QPlainTextEdit* RT_emlText = nullptr;

    // Handlers of the design.
    void TV_NumKChange();
    void EditChange(QObject* sender);
    void ME_emlAnChange();
    void PC_emlAdresseChange();
    void ED_AnhangButtonClick();
    void ED_TabellenButtonClick();
    void ED_PrimaryFieldButtonClick();
    bool FormCloseQuery();

protected:
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void closeEvent(QCloseEvent* e) override;

private:
    // What a save of the working ranges would do to the stored ones (the kind the level must allow).
    data::WriteKind saveKind(const std::vector<RangeRow>& working) const;
    struct EditBinding {
        TsEdit* edit;
        const char* column;
    };
    std::vector<EditBinding> editBindings() const;
    void buildTree();
    void showRange();
    // Takes over the selected range and its pending field row: false (after the message) when a check refuses.
    bool postCurrent();
    bool checkRange(const RangeRow& range, int id);
    // Takes over a row of the field grid; false (after the message) when refused.
    bool postFieldRow(int row);
    void fieldCellEdited(int row, int column);
    void writeFieldsToRange();
    void showFieldValues();
    EmailTemplate& templateOf(int id);
    void setChanged();
    void message(const char* style, const QString& caption, const QString& text, const char* key,
                 const QVariantList& args = {});

    std::vector<RangeRow> loaded_;
    std::vector<EmailTemplate> loadedTemplates_;
    std::map<int, RangeRow> ranges_;
    std::map<int, EmailTemplate> templates_;
    QStringList tableNames_;
    int nextId_ = 0;
    int currentId_ = -1;
    bool tracking_ = false;
    bool changed_ = false;
    bool fieldsChanged_ = false;
};

// Registers the form class "TNummernkreise" and its built-in design.
void registerNummernkreiseForm();

} // namespace vamo::numberranges
