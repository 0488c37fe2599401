#pragma once
// TKImportDefinition: the editor of the import definitions of one record kind. A definition names its source
// (import kind, file or ODBC connection, source table), its target table and the mapping of source columns to
// target columns; choosing or loading a source reads it into the work dataset of the import data module, shows its
// rows and keeps the targets of the source columns it still has. The import run form opens it modally for a
// record kind.
#include "exchange/import/Mapping.h"
#include "framework/forms/TsForm.h"
#include "framework/table/RowSave.h"

#include <QHash>

#include <memory>

class QPushButton;
class QWidget;
class TDataSource;
class TsEdit;
namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::exchange::import {

class TKImportDefinition : public forms::TsForm {
    Q_OBJECT
    Q_CLASSINFO("FormKey", "TKImportDefinition")
public:
    using TsForm::TsForm;
    ~TKImportDefinition() override;

    // The choice lists of a record kind: target tables, extra import kinds, the Ziel names of postings.
    void SetRecordKind(const QString& satzart);

    void FormCreate() override;
    void FormShow();
    void TA_DefAfterScroll();
    void TA_DefBeforePost();
    void ED_TabelleExit();
    void ED_ArtChange();
    void ED_ImportdateiButtonClick();
    void ED_ImportdateiChange();
    void BT_OpenClick();
    void FormCloseQuery();
    // COPY: the current definition under a new number of its record kind (the copy dialog), then located.
    void CopyDefinition();
    // DELETE: whether the current definition may go. Not while postings it imported are stored: "Löschen" of the
    // import run reaches them only through their definition, so the operator is told to delete them first.
    bool DefinitionDeletable();

    // The Ziel choices in force (target columns of the table shown).
    const QStringList& zielChoices() const { return zielChoices_; }

    grid::TsNavBar* pNavBar1 = nullptr;
    TsEdit* ED_Nummer = nullptr;
    TsEdit* ED_Bezeichnung = nullptr;
    TsEdit* ED_Tabelle = nullptr;
    TsEdit* ED_Art = nullptr;
    TsEdit* ED_Importdatei = nullptr;
    TsEdit* ED_QuellTabelle = nullptr;
    QPushButton* BT_Open = nullptr;
    QWidget* PAN_Eintellungen = nullptr;
    TsEdit* ED_Einstellungen = nullptr;
    grid::TsGrid* GR_Felder = nullptr;
    grid::TsGrid* GR_Werte = nullptr;
    TDataSource* DS_Def = nullptr;
    TDataSource* DS_Zuord = nullptr;
    TDataSource* DS_Werte = nullptr;

protected:
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;
    void closeEvent(QCloseEvent* e) override;

private:
    template <class F> void guarded(F&& work);
    void readSource(const QString& kind, const QString& file, const QString& table);
    void listSourceTables();
    void setZielPickList();
    void definitionToEdit();
    QString storedText(const char* field) const;
    QStringList databaseTables() const;

    QString satzart_ = QStringLiteral("S");
    QString shownTable_;
    QStringList zielChoices_;
    QHash<QString, QString> targetTypes_; // type names of the target table's columns
    bool mappingEvents_ = false;
    std::unique_ptr<table::RowSave> save_;
};

} // namespace vamo::exchange::import
