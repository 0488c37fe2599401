#pragma once
// TKKstStruktur: the hierarchy of all cost centres and all cost objects as one read-only tree, as the server's
// tree procedure lists them depth first, and the structure reports of the selected account. The names are read
// per painted row by the account's key (once per row and load).
#include "framework/forms/TsForm.h"

#include <QHash>

class TDataSource;
class TMemTable;
class TsEdit;
class TsTable;
namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::masterdata {

class TKKstStruktur : public forms::TsForm {
    Q_OBJECT
public:
    explicit TKKstStruktur(QWidget* owner = nullptr);
    ~TKKstStruktur() override;

    TsTable* TA_Kst = nullptr;
    TDataSource* DS_Kst = nullptr;
    TMemTable* TA_Struktur = nullptr;
    TDataSource* DS_Struktur = nullptr;
    grid::TsNavBar* pNavBar1 = nullptr;
    QWidget* PAN_Filter = nullptr;
    TsEdit* ED_Filter = nullptr;
    grid::TsGrid* GR_Auswahl = nullptr;

    // Reads the tree again (the filter of the hidden line applied to both halves).
    void LoadTree();
    // The list filter of the hidden line; runs when the text differs from the one applied.
    void ApplyFilter();
    void Report(const QString& menuCaption);
    // The names of an account (bezeich1, bezeich2, abteilung), read once per load.
    QStringList AccountNames(const QString& ktnr);
    int NameReads() const { return nameReads_; }

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void FormInit() override;
    void closeEvent(QCloseEvent* e) override;

private:
    QHash<QString, QStringList> names_;
    int nameReads_ = 0;
    QString appliedFilter_;
    QString filterWhere_;
    QStringList filterNames_, filterPatterns_;
};

// Registers the form class "TKKstStruktur" and its built-in design.
void registerKstStrukturForm();

} // namespace vamo::masterdata
