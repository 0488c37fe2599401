#pragma once
// TKKontierschluessel: the account-assignment keys, i.e. the distribution definitions (K_VERRECH kind "V") with
// their receivers, listed as a tree read from BRQ_VAMO_LOAD_VERTEIL. Double click, Enter and INSERT open the
// distribution editor on the row's definition, DELETE removes a definition that no assignment row uses (its
// distribution rows go with it), and the tree is read again after each of them.
#include "framework/forms/TsForm.h"

class TDataSource;
class TMemTable;
class TsTable;
namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::masterdata {

class TKKontierschluessel : public forms::TsForm {
    Q_OBJECT
public:
    explicit TKKontierschluessel(QWidget* owner = nullptr);
    ~TKKontierschluessel() override;

    TMemTable* TA_Verteil = nullptr;
    TDataSource* DS_Verteil = nullptr;
    grid::TsGrid* GR_Verteilung = nullptr;
    grid::TsNavBar* NV_Verteil = nullptr;

    // Reads the tree of the current fiscal year again.
    void LoadTree();
    // The distribution editor on the current row's definition (modal), then the tree again.
    void EditDefinition();
    // Deletes the current row's definition after the question, then the tree again.
    void DeleteDefinition();
    void Report(const QString& menuCaption);
    // The text of the definition row of the current row (its node without parent and with the same key).
    QString DefinitionCaption() const;

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void FormInit() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void sortByColumn(int viewColumn);
};

// Registers the form class "TKKontierschluessel" and its built-in design.
void registerKontierschluesselForm();

} // namespace vamo::masterdata
