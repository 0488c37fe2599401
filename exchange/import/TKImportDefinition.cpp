/*
 * Edits import definitions, which are rows of the data module's TA_ImpFiles table, together with
 * their field mapping in TA_Zuord and a column preview of the source in TA_W1. FormCreate points
 * the form's data sources at those tables and hooks their events: scrolling reloads the edit
 * controls and mapping, and posting copies the controls back and stores the mapping as text in
 * DEFINITION. Each save runs through a RowSave that is begun in BeforePost, committed in AfterPost
 * and dropped on a post error. The mappingEvents_ flag keeps the form's own loading from putting
 * the definition into edit mode; it is first switched on by FormShow. FormCloseQuery removes every
 * hook again and runs from both closeEvent and the destructor.
 */
#include "exchange/import/TKImportDefinition.h"

#include "framework/controls/UserAction.h"
#include "framework/table/FormWrite.h"
#include "framework/table/RowSave.h"

#include "exchange/import/ClientImport.h"
#include "exchange/import/DefinitionNumber.h"
#include "exchange/import/DefinitionRules.h"
#include "exchange/import/ImportKinds.h"
#include "exchange/import/SelectionSettings.h"
#include "exchange/import/TDM_ImpExp.h"
#include "exchange/odbc/AdoConnectionDialog.h"
#include "exchange/odbc/AdoSource.h"
#include "exchange/odbc/ConnectionText.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/TsDatabase.h"
#include "framework/formats/XmlFieldTypes.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/ColumnFieldType.h"
#include "framework/table/SelectText.h"
#include "masterdata/copy/MasterCopy.h"
#include "masterdata/pattern/TMasterForm.h"
#include "shell/datamodule/SqlRows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>

namespace vamo::exchange::import {

namespace {

// Reads the column names of a table from the database's system catalog, in column order, trimmed
// because the catalog pads names with blanks. A table the catalog does not know yields an empty
// list.
QStringList tableColumns(TsDatabase& db, const QString& table)
{
    QStringList columns;
    for (const auto& row : datamodule::selectRows(
             db, QStringLiteral("select trim(rdb$field_name) n from rdb$relation_fields where rdb$relation_name = :t "
                                "order by rdb$field_position"),
             {{QStringLiteral("t"), table}}))
        columns << row.text(QStringLiteral("N"));
    return columns;
}

// The type names of a table's columns by upper-cased column name, as the XML data file names them.
QHash<QString, QString> columnTypeNames(TsDatabase& db, const QString& tableName)
{
    QHash<QString, QString> names;
    // The name is pasted into the statement text, so only a plain SQL identifier is used; any
    // other name gives an empty map.
    if (!table::isSqlIdentifier(tableName))
        return names;
    // "where 1 = 0" fetches no rows; only the statement's column description is read.
    TsStatement st(db, QStringLiteral("select * from ") + tableName + QStringLiteral(" where 1 = 0"));
    for (int c = 0; c < st.ColumnCount(); ++c)
        names.insert(st.ColumnName(c).trimmed().toUpper(),
                     xmlTypeName(xmlFieldType(table::fieldTypeOf(st.ColumnTypeOf(c)).first)));
    return names;
}

} // namespace

// The hooks that FormCreate set on the data module's tables capture this form, so they are removed
// here too, even when closeEvent never ran. Errors are swallowed because a destructor must not
// throw.
TKImportDefinition::~TKImportDefinition()
{
    try {
        FormCloseQuery();
    } catch (const EVamo&) {
    }
}

template <class F>
void TKImportDefinition::guarded(F&& work)
{
    // EAbort ends the work silently and an EVamo is shown in a dialog; any other exception passes
    // on to the caller.
    try {
        work();
    } catch (const EAbort&) {
    } catch (const EVamo& e) {
        // Errors of the sources (ODBC driver, files) show here; passwords never reach the text.
        vamo::controls::showActionError(e, QStringLiteral("!"), windowTitle());
    }
}

void TKImportDefinition::registerHandlers(forms::HandlerTable& h)
{
    h.addNotify(QStringLiteral("FormShow"), [this](QObject*) { guarded([this] { FormShow(); }); });
}

void TKImportDefinition::bindFields(forms::ComponentBinder& b)
{
    b.bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(ED_Nummer, QStringLiteral("ED_Nummer"))
        .bind(ED_Bezeichnung, QStringLiteral("ED_Bezeichnung"))
        .bind(ED_Tabelle, QStringLiteral("ED_Tabelle"))
        .bind(ED_Art, QStringLiteral("ED_Art"))
        .bind(ED_Importdatei, QStringLiteral("ED_Importdatei"))
        .bind(ED_QuellTabelle, QStringLiteral("ED_QuellTabelle"))
        .bind(BT_Open, QStringLiteral("BT_Open"))
        .bind(PAN_Eintellungen, QStringLiteral("PAN_Eintellungen"))
        .bind(ED_Einstellungen, QStringLiteral("ED_Einstellungen"))
        .bind(GR_Felder, QStringLiteral("GR_Felder"))
        .bind(GR_Werte, QStringLiteral("GR_Werte"))
        .bind(DS_Def, QStringLiteral("DS_Def"))
        .bind(DS_Zuord, QStringLiteral("DS_Zuord"))
        .bind(DS_Werte, QStringLiteral("DS_Werte"));
}

void TKImportDefinition::FormCreate()
{
    TDM_ImpExp& dm = DM_ImpExp();
    DS_Def->SetDataSet(&dm.TA_ImpFiles);
    DS_Zuord->SetDataSet(&dm.TA_Zuord);
    DS_Werte->SetDataSet(&dm.TA_W1);
    // A definition takes no lock: a save over one another program stored since it was read is refused, and the
    // definition is shown as stored, its mapping with it.
    save_ = std::make_unique<table::RowSave>(
        dm.TA_ImpFiles,
        [] {
            // Called at save time, so the conflict check is keyed by the number of the row being
            // posted, not the row current when FormCreate ran.
            return db::ConflictRecord{QStringLiteral("K_IMPORT"),
                                      QStringLiteral("IMPORTNR ") + DM_ImpExp().TA_ImpFiles.FieldByName(QStringLiteral("IMPORTNR")).AsString().trimmed()};
        },
        [this] { guarded([this] { TA_DefAfterScroll(); }); });
    // The level check and the copying of the controls in TA_DefBeforePost come before Begin, so a
    // refused or invalid save throws before any transaction is opened.
    dm.TA_ImpFiles.BeforePost = [this](TDataSet&) {
        TA_DefBeforePost();
        save_->Begin();
        save_->Attach();
        // A definition typed into the empty editor comes without a number: it takes the next one of its record
        // kind's range in the save's transaction, as one made with "+" does.
        TsTable& defs = DM_ImpExp().TA_ImpFiles;
        TField& number = defs.FieldByName(QStringLiteral("IMPORTNR"));
        // A number is drawn only for a new row whose number field is not yet a number, and only
        // when a database is present.
        if (defs.State() == dsInsert && !definitionNumbered(number.AsString()) && DM_ImpExp().database()) {
            try {
                number.SetValue(drawDefinitionNumber(*DM_ImpExp().database(), save_->transaction(),
                                                     defs.Satzarten().ParamByName(QStringLiteral("Satzart")).Value.toString()));
            } catch (...) {
                // Drawing failed after Begin: the save is dropped before the error goes on, so no
                // open save remains behind the failed post.
                save_->Drop();
                throw;
            }
        }
    };
    // Together with OnPostError, this ends the save begun in BeforePost whether the post succeeds
    // or fails.
    dm.TA_ImpFiles.AfterPost = [this](TDataSet&) { save_->Commit(); };
    dm.TA_ImpFiles.OnPostError = [this](TDataSet&, EDatabaseError&, TDataAction&) { save_->Drop(); };
    dm.TA_ImpFiles.AfterScroll = [this](TDataSet&) { guarded([this] { TA_DefAfterScroll(); }); };
    // The mapping table is opened only once; a table that is already open keeps its rows.
    if (!dm.TA_Zuord.Active())
        dm.TA_Zuord.Open();
    // The type column offers the target domains as a pick list.
    for (grid::TColumnEh& c : GR_Felder->Columns())
        if (c.FieldName.compare(QLatin1String("typ"), Qt::CaseInsensitive) == 0)
            c.PickList = targetDomains();
    GR_Felder->ColumnsChanged();
    // A row without a type of its own shows the type of its target column (nothing is stored).
    GR_Felder->gridModel()->OnCellText = [this](const grid::TColumnEh& column, QString& text, QColor&) {
        if (column.FieldName.compare(QLatin1String("typ"), Qt::CaseInsensitive) == 0 && text.trimmed().isEmpty())
            text = targetTypes_.value(DM_ImpExp().TA_Zuord.FieldByName(QStringLiteral("Ziel")).AsString().trimmed().toUpper());
    };
    // A Ziel is an item of the target list (in the list's spelling); any other text typed into the cell is refused
    // and the row keeps its target.
    GR_Felder->OnUpdateData = [](grid::TsGrid&, const grid::TColumnEh& column, QString&, QString& value, bool& useText,
                                 bool&) {
        if (column.FieldName.compare(QLatin1String("Ziel"), Qt::CaseInsensitive) != 0)
            return;
        // Only the Ziel column is checked. The typed value is replaced by the list item that
        // chosenTarget finds, so the list's spelling is what gets stored.
        const std::optional<QString> target = chosenTarget(value, column.PickList);
        if (!target)
            throw EVamo(QStringLiteral("Das Ziel \"%1\" steht nicht in der Liste der Ziele.").arg(value.trimmed()));
        value = *target;
        useText = false;
    };
    // Until SetRecordKind sets a record kind, the kinds offered are those for an empty record
    // kind.
    ED_Art->SetItems(importKindsFor(QString()));
    // A table or file kind chosen (or typed) is a change of the definition: it is saved with it.
    ED_Art->OnComboChange = [this](TsCustomEdit*) {
        guarded([this] {
            ED_ArtChange();
            // Loading sets ED_Art to the stored text, so a load finds no difference; besides,
            // definitionToEdit does nothing while mapping events are off.
            if (ED_Art->Text() != storedText("IMPORTART"))
                definitionToEdit();
        });
    };
    ED_Tabelle->OnComboChange = [this](TsCustomEdit*) { guarded([this] { ED_TabelleExit(); }); };
    // Both choosing from the list and leaving the field run the same check; a repeat call for an
    // unchanged table returns early because of the shownTable_ cache.
    connect(ED_Tabelle, &QLineEdit::editingFinished, this, [this] { guarded([this] { ED_TabelleExit(); }); });
    ED_Importdatei->OnButtonClick = [this](TsCustomEdit*, const QString&, bool& ok) {
        ok = false;
        guarded([this] { ED_ImportdateiButtonClick(); });
    };
    ED_Einstellungen->OnButtonClick = [this](TsCustomEdit*, const QString&, bool& ok) {
        ok = false;
        guarded([this] { editSelectionSettings(this, DM_ImpExp().TA_ImpFiles, ED_Art->Text(), windowTitle()); });
    };
    connect(BT_Open, &QPushButton::clicked, this, [this] { guarded([this] { BT_OpenClick(); }); });
    pNavBar1->OnButtonClick = [this](QObject* sender, bool& ok) {
        // The clicked navigator button is recognised by its object name; any button not handled
        // here keeps ok and does its default action.
        const QString word = sender->objectName().toUpper();
        if (word == QLatin1String("INSERT")) {
            ok = false;
            guarded([this] {
                // A new definition takes the next number of its record kind's range.
                TsTable& defs = DM_ImpExp().TA_ImpFiles;
                QString number;
                // InsertWithNumber reports whether a row was stored and returns its number;
                // Refresh then Locate moves to that row, which assumes the number is numeric.
                if (defs.InsertWithNumber(QStringLiteral("IMPORTNR"), number, true)) {
                    defs.Refresh();
                    defs.Locate(QStringLiteral("IMPORTNR"), number.toInt());
                }
            });
        } else if (word == QLatin1String("COPY")) {
            ok = false;
            guarded([this] { CopyDefinition(); });
        } else if (word == QLatin1String("DELETE")) {
            ok = false;
            // If guarded catches an error, ok stays false and the deletion is refused.
            guarded([this, &ok] { ok = DefinitionDeletable(); });
        }
    };
}

void TKImportDefinition::CopyDefinition()
{
    TsTable& defs = DM_ImpExp().TA_ImpFiles;
    // A copy needs an open table, a current row and a name; otherwise nothing happens.
    if (!defs.Active() || defs.IsEmpty() || defs.FieldByName(QStringLiteral("BEZEICHNUNG")).AsString().trimmed().isEmpty())
        return;
    // The copy reads the stored row: what is being edited is saved first.
    if (defs.State() == dsEdit || defs.State() == dsInsert)
        defs.Post();
    const QString source = defs.FieldByName(QStringLiteral("IMPORTNR")).AsString();
    if (source.trimmed().isEmpty())
        return;
    // Keyed by the number within the definition's record kind: an empty number takes the next one of the kind's
    // number range, so the copy always has its own number (a copy keyed by the name alone would have none). Every
    // other column comes along: name, source, mapping (DEFINITION) and settings.
    masterdata::CopyRequest c;
    c.table = QStringLiteral("K_IMPORT");
    c.keyColumn = QStringLiteral("IMPORTNR");
    c.captionWord = QStringLiteral("Importdefinition");
    c.leftOut = QStringLiteral("IMPORTNR");
    c.mask = ED_Nummer->EditMask();
    c.satzarten = masterdata::recordTypesText(defs.Satzarten());
    c.dialogClass = QStringLiteral("TStammKopieren");
    const QString number = masterdata::runCopyDialog(this, pNavBar1->Button(QStringLiteral("COPY")), c, source);
    // An empty number means the copy dialog was cancelled or made no copy.
    if (number.isEmpty())
        return;
    defs.Refresh();
    defs.Locate(QStringLiteral("IMPORTNR"), number.toInt());
}

bool TKImportDefinition::DefinitionDeletable()
{
    TDM_ImpExp& dm = DM_ImpExp();
    TsTable& defs = dm.TA_ImpFiles;
    // When no check is possible (no row, an unsaved new row, or no connected database), the
    // deletion is allowed.
    if (!defs.Active() || defs.IsEmpty() || defs.State() == dsInsert || !dm.database() || !dm.database()->Connected())
        return true;
    const qint64 postings = importedPostingCount(*dm.database(), satzart_,
                                                 defs.FieldByName(QStringLiteral("IMPORTNR")).AsInteger());
    // Example: with 12 stored postings imported under this definition's number, the message names
    // the definition and the count 12, and false refuses the deletion.
    if (postings < 1)
        return true;
    sMessageDlg(QStringLiteral("!o"), windowTitle(),
                QStringLiteral("Die Import-Definition \"%s\" kann nicht gelöscht werden: %d mit ihr importierte "
                               "Buchungen sind noch gespeichert.\\nLöschen Sie diese zuerst im Daten-Import mit "
                               "\"Löschen\"."),
                QStringLiteral("kimpdef_451"),
                {defs.FieldByName(QStringLiteral("BEZEICHNUNG")).AsString().trimmed(), static_cast<int>(postings)});
    return false;
}

void TKImportDefinition::SetRecordKind(const QString& satzart)
{
    // satzart_ drives the table check, the mapping targets and the number range, so this must be
    // called before definitions are edited.
    satzart_ = satzart;
    ED_Tabelle->SetItems(targetTablesFor(satzart, databaseTables()));
    ED_Art->SetItems(importKindsFor(satzart));
    setZielPickList();
}

QStringList TKImportDefinition::databaseTables() const
{
    TDM_ImpExp& dm = DM_ImpExp();
    QStringList names;
    // An unconnected database gives an empty list of table names.
    if (dm.database() && dm.database()->Connected())
        dm.TA_ImpFiles.GetTableNames(names, false);
    return names;
}

void TKImportDefinition::FormShow()
{
    TDM_ImpExp& dm = DM_ImpExp();
    // Any preview left from an earlier read is closed before the current definition is loaded.
    dm.TA_W1.Close();
    TA_DefAfterScroll();
    // Mapping events are turned on only after the first load, and the TA_Zuord hooks are set here,
    // so each later post or deletion in the mapping grid puts the definition into edit mode.
    mappingEvents_ = true;
    dm.TA_Zuord.AfterPost = [this](TDataSet&) { definitionToEdit(); };
    dm.TA_Zuord.AfterDelete = [this](TDataSet&) { definitionToEdit(); };
}

void TKImportDefinition::definitionToEdit()
{
    TDataSet& defs = DM_ImpExp().TA_ImpFiles;
    // Only a stored row in browse mode is switched to edit; while the form loads rows itself, or
    // with no row, nothing happens.
    if (mappingEvents_ && defs.Active() && !defs.IsEmpty() && defs.State() == dsBrowse)
        defs.Edit();
}

QString TKImportDefinition::storedText(const char* field) const
{
    TDataSet& defs = DM_ImpExp().TA_ImpFiles;
    // No table or no row gives an empty string, which the callers read as nothing stored.
    if (!defs.Active() || defs.IsEmpty())
        return {};
    return defs.FieldByName(QString::fromLatin1(field)).AsString();
}

void TKImportDefinition::TA_DefAfterScroll()
{
    TDM_ImpExp& dm = DM_ImpExp();
    const bool events = mappingEvents_;
    // Loading must not mark the definition as changed, so events are off until the earlier state
    // is restored at the end.
    mappingEvents_ = false;
    ED_Tabelle->SetText(storedText("TABELLE"));
    ED_Art->SetText(storedText("IMPORTART"));
    // The stored connection text stays in the field and only a masked form is shown.
    // TA_DefBeforePost skips IMPORTDATEI for ODBC, so the masked text is never written back.
    ED_Importdatei->SetText(odbc::maskedConnectionText(storedText("IMPORTDATEI")));
    ED_QuellTabelle->SetText(storedText("IMPTABELLE"));
    // The old definition's mapping is emptied before the table check, so clearUnknownTargets does
    // not act on rows of the previous definition; the new mapping is loaded afterwards.
    dm.TA_Zuord.EmptyTable();
    ED_TabelleExit();
    dm.LoadZuordnung(dm.TA_Zuord);
    dm.TA_Zuord.Last();
    dm.TA_Zuord.First();
    ED_ArtChange();
    ED_ImportdateiChange();
    mappingEvents_ = events;
}

void TKImportDefinition::TA_DefBeforePost()
{
    TDM_ImpExp& dm = DM_ImpExp();
    TDataSet& defs = dm.TA_ImpFiles;
    // The definitions' table belongs to the data module: the editor's level governs what it stores.
    if (const data::WriteKind kind = defs.State() == dsInsert ? data::WriteKind::Insert : data::WriteKind::Edit;
        !table::formAllowsWrite(this, kind)) {
        defs.Cancel();
        data::refuseWrite(this, kind);
    }
    // A field is written only when its text differs from the shown value.
    const auto take = [&](const char* field, const QString& shown) {
        if (defs.FieldByName(QString::fromLatin1(field)).AsString() != shown)
            defs.FieldByName(QString::fromLatin1(field)).SetValue(shown);
    };
    // Only a target the record kind offers and the database has is stored.
    const QString table = ED_Tabelle->Text().trimmed();
    if (!table.isEmpty() && !targetAllowed(satzart_, table, databaseTables()))
        throw EVamo(QStringLiteral("Die Tabelle \"%1\" kann hier nicht gewählt werden.").arg(table));
    take("TABELLE", table);
    take("IMPORTART", ED_Art->Text());
    if (ED_Art->Text() != kKindOdbc)
        take("IMPORTDATEI", ED_Importdatei->Text());
    take("IMPTABELLE", ED_QuellTabelle->Text());
    // No mapping rows store an empty DEFINITION; otherwise the whole mapping is stored as one
    // text.
    defs.FieldByName(QStringLiteral("DEFINITION")).SetValue(dm.TA_Zuord.IsEmpty() ? QString() : dm.SaveZuordnung(dm.TA_Zuord));
}

void TKImportDefinition::ED_TabelleExit()
{
    TDM_ImpExp& dm = DM_ImpExp();
    const QString shown = ED_Tabelle->Text().trimmed();
    if (shown != storedText("TABELLE").trimmed())
        definitionToEdit();
    // The same table (case ignored) with targets already known needs no new lookup. An empty
    // target list is looked up again each time.
    if (shown.compare(shownTable_, Qt::CaseInsensitive) == 0 && !zielChoices_.isEmpty())
        return;
    shownTable_ = shown;
    zielChoices_.clear();
    targetTypes_.clear();
    // With no table or no connected database, the targets are cleared and the mapping rows are
    // left as they are.
    if (shown.isEmpty() || !dm.database() || !dm.database()->Connected()) {
        setZielPickList();
        return;
    }
    if (!targetAllowed(satzart_, shown, databaseTables()))
        throw EVamo(QStringLiteral("Die Tabelle \"%1\" kann hier nicht gewählt werden.").arg(shown));
    const QStringList columns = tableColumns(*dm.database(), targetTableName(shown));
    targetTypes_ = columnTypeNames(*dm.database(), targetTableName(shown));
    // Record kind "S" and "K_BUCH direkt" offer every column of the table; any other table offers
    // what targetChoices picks from its columns.
    zielChoices_ = satzart_ == QLatin1String("S") || shown.compare(QLatin1String("K_BUCH direkt"), Qt::CaseInsensitive) == 0
                       ? columns
                       : targetChoices(shown, columns);
    std::vector<MappingRow> rows = mappingRows(dm.TA_Zuord);
    const std::vector<MappingRow> before = rows;
    // Mapping rows whose target the new table does not offer lose that target; only a real change
    // puts the definition into edit mode.
    clearUnknownTargets(rows, zielChoices_);
    if (rows != before) {
        setMappingRows(dm.TA_Zuord, rows);
        definitionToEdit();
    }
    setZielPickList();
}

void TKImportDefinition::setZielPickList()
{
    // Without table targets, record kind "K" falls back to the posting target names and "I" to the
    // ident target names; any other kind gets an empty list.
    QStringList choices = zielChoices_;
    if (choices.isEmpty() && satzart_ == QLatin1String("K"))
        choices = postingTargetNames();
    if (choices.isEmpty() && satzart_ == QLatin1String("I"))
        choices = identTargetNames();
    for (grid::TColumnEh& c : GR_Felder->Columns())
        if (c.FieldName.compare(QLatin1String("Ziel"), Qt::CaseInsensitive) == 0)
            c.PickList = choices;
    GR_Felder->ColumnsChanged();
}

void TKImportDefinition::ED_ArtChange()
{
    const QString kind = ED_Art->Text();
    // The settings panel is usable only for the two kinds it belongs to.
    PAN_Eintellungen->setEnabled(kind == kKindMorva || kind == kKindQuila);
}

void TKImportDefinition::ED_ImportdateiChange()
{
    const bool odbc = ED_Art->Text() == kKindOdbc;
    const bool stored = !storedText("IMPORTDATEI").isEmpty();
    // Source tables are listed only for an ODBC definition that has a stored connection; any other
    // case disables the source table field.
    if (odbc && stored)
        listSourceTables();
    ED_QuellTabelle->setEnabled(odbc && stored);
}

void TKImportDefinition::listSourceTables()
{
    try {
        ED_QuellTabelle->SetItems(odbc::GetAdoTableNames(storedText("IMPORTDATEI")));
    } catch (const EVamo&) {
        // A failed listing empties the list before the error goes on, so tables of an earlier
        // connection are not offered.
        ED_QuellTabelle->SetItems({});
        throw;
    }
}

void TKImportDefinition::readSource(const QString& kind, const QString& file, const QString& table)
{
    TDM_ImpExp& dm = DM_ImpExp();
    // The targets chosen so far are kept aside; after the read, restoreMapping carries them over
    // to the mapping rows that are then present.
    const std::vector<MappingRow> saved = mappingRows(dm.TA_Zuord);
    const bool events = mappingEvents_;
    mappingEvents_ = false;
    dm.LogMode = false;
    // The read fills TA_W1 from the given source with events off, so the mapping changes it causes
    // do not put the definition into edit mode one by one.
    dm.ReadSource(kind, file, table, dm.TA_W1, 0, 0);
    // Only the columns are wanted here: what a sibling product's read left open is taken back.
    dm.EndSiblingRead(false);
    std::vector<MappingRow> rows = mappingRows(dm.TA_Zuord);
    restoreMapping(rows, saved);
    setMappingRows(dm.TA_Zuord, rows);
    mappingEvents_ = events;
    // The definition goes into edit mode once, after the flag is restored, because the mapping may
    // have changed.
    definitionToEdit();
}

void TKImportDefinition::ED_ImportdateiButtonClick()
{
    TDM_ImpExp& dm = DM_ImpExp();
    TDataSet& defs = dm.TA_ImpFiles;
    const QString kind = ED_Art->Text();
    if (!defs.Active() || defs.IsEmpty())
        return;
    if (kind == kKindOdbc) {
        const QString given = storedText("IMPORTDATEI");
        // An empty result or an unchanged connection leaves the stored one as it is; in either
        // case the source tables are listed again.
        const QString edited = odbc::EditAdoConnection(this, given);
        if (!edited.isEmpty() && edited != given) {
            if (defs.State() == dsBrowse)
                defs.Edit();
            // The field gets the connection in its stored form, while the editor shows only the
            // masked text.
            defs.FieldByName(QStringLiteral("IMPORTDATEI")).SetValue(odbc::storedConnectionText(edited));
            ED_Importdatei->SetText(odbc::maskedConnectionText(edited));
        }
        listSourceTables();
        // The source table field is usable only when the connection lists at least one table.
        ED_QuellTabelle->setEnabled(!ED_QuellTabelle->Items().isEmpty());
        return;
    }
    const QString chosen = dm.ChooseSourceFile(this, kind, storedText("IMPORTDATEI"));
    // An empty result means no file was chosen, and the definition stays unchanged.
    if (chosen.isEmpty())
        return;
    if (defs.State() == dsBrowse)
        defs.Edit();
    defs.FieldByName(QStringLiteral("IMPORTDATEI")).SetValue(chosen);
    ED_Importdatei->SetText(chosen);
    readSource(kind, chosen, QString());
}

void TKImportDefinition::BT_OpenClick()
{
    TDM_ImpExp& dm = DM_ImpExp();
    TDataSet& defs = dm.TA_ImpFiles;
    if (!defs.Active() || defs.IsEmpty())
        return;
    const QString kind = ED_Art->Text();
    if (kind == kKindOdbc) {
        const QString connection = storedText("IMPORTDATEI");
        const QString table = ED_QuellTabelle->Text();
        // An ODBC read needs both a stored connection and a chosen source table; otherwise nothing
        // happens.
        if (connection.isEmpty() || table.isEmpty())
            return;
        if (defs.State() == dsBrowse)
            defs.Edit();
        // The chosen source table is stored with the definition before the read.
        defs.FieldByName(QStringLiteral("IMPTABELLE")).SetValue(table);
        readSource(kind, connection, table);
        return;
    }
    // File kinds read the file named in the editor, which is the stored file name since only ODBC
    // text is masked.
    readSource(kind, ED_Importdatei->Text(), QString());
}

void TKImportDefinition::FormCloseQuery()
{
    TDM_ImpExp& dm = DM_ImpExp();
    // Every hook this form set on the data module's tables is removed; after this, posts and
    // scrolls no longer reach this form.
    dm.TA_ImpFiles.BeforePost = nullptr;
    dm.TA_ImpFiles.AfterPost = nullptr;
    dm.TA_ImpFiles.OnPostError = nullptr;
    dm.TA_ImpFiles.AfterScroll = nullptr;
    // A save begun but not ended is dropped.
    if (save_)
        save_->Drop();
    dm.TA_Zuord.AfterPost = nullptr;
    dm.TA_Zuord.AfterDelete = nullptr;
    mappingEvents_ = false;
    dm.TA_1.Close();
    dm.TA_Zuord.EmptyTable();
    dm.TA_W1.Close();
}

void TKImportDefinition::closeEvent(QCloseEvent* e)
{
    // A changed definition (a value typed, a target of the mapping, a source chosen) is stored or thrown away as the
    // user answers the question, whichever way the window is closed; "Abbrechen" keeps it open with the change. A
    // mapping cell still being typed is part of the change.
    bool mayClose = false;
    // mayClose stays false if the open cell editor refuses its value, if posting the mapping row
    // fails, or if the user cancels, so in any of these cases the window stays open.
    guarded([this, &mayClose] {
        TDM_ImpExp& dm = DM_ImpExp();
        if (!GR_Felder->commitOpenEditor())
            return;
        // A mapping row still being edited is posted first, so its change marks the definition as
        // changed before the question.
        if (dm.TA_Zuord.Active() && (dm.TA_Zuord.State() == dsEdit || dm.TA_Zuord.State() == dsInsert))
            dm.TA_Zuord.Post();
        mayClose = AskSaveChanges(dm.TA_ImpFiles);
    });
    if (!mayClose) {
        e->ignore();
        return;
    }
    FormCloseQuery();
    TsForm::closeEvent(e);
}

} // namespace vamo::exchange::import
