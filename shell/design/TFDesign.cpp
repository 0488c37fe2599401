/*
 * A form that edits four keys of the "Design" list through the one row of the memory table TA_1.
 * FormCreate wires the edits' buttons and the table's before-post handler. FormInit fills the row
 * from the list and posts it with the controls disabled, so the handler stores nothing. Later
 * posts write the list and the design file, then refresh the main window. The colour and picture
 * buttons put their result into the row, switching it to edit first.
 */
#include "shell/design/TFDesign.h"

#include "admin/logon/NameValueFile.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Paths.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/Component.h"
#include "framework/forms/FileDialogs.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "shell/design/ColorChoice.h"
#include "shell/design/DesignFile.h"
#include "shell/main/TFHaupt.h"

#include <QCloseEvent>

// Q_INIT_RESOURCE has to be used at global scope, so it is wrapped here outside the namespaces.
static void initDesignDesigns() { Q_INIT_RESOURCE(design_designs); }

namespace vamo::design {

namespace {

const QString kDesignSection = QStringLiteral("Design");
// Both the field names of TA_1 and the keys of the list and the design file; loading and saving
// walk them in the same order.
const char* const kKeys[] = {"DesktopColor", "DESKTOPLOGO", "AnmeldeLogo", "Mandantenanzeige"};

// A null dataset counts as not being edited.
bool editing(const TDataSet* ds) { return ds && (ds->State() == dsEdit || ds->State() == dsInsert); }

QString designFolder() { return vamo::paths::join(BasisDefs().GetValue(QStringLiteral("ExePath")), kDesignSection); }

} // namespace

TFDesign::TFDesign(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

void TFDesign::bindFields(forms::ComponentBinder& b)
{
    // Each member is bound to the design's component of the same name.
    b.bind(NB_1, QStringLiteral("NB_1"))
        .bind(ED_DesktopColor, QStringLiteral("ED_DesktopColor"))
        .bind(sEdit2, QStringLiteral("sEdit2"))
        .bind(sEdit3, QStringLiteral("sEdit3"))
        .bind(sCheck1, QStringLiteral("sCheck1"))
        .bind(TA_1, QStringLiteral("TA_1"))
        .bind(DS_1, QStringLiteral("DS_1"))
        .bind(OpenPicture, QStringLiteral("OpenPicture"))
        .bind(ColorDialog, QStringLiteral("ColorDialog"));
}

void TFDesign::FormCreate()
{
    // The value is set on the row instead of through the edit's own lookup.
    ED_DesktopColor->OnButtonClick = [this](TsCustomEdit*, const QString&, bool& ok) {
        ok = false; // the edit's own lookup is not wanted
        ED_DesktopColorButtonClick();
    };
    // Both picture edits share one handler, which is told which edit was clicked.
    for (TsEdit* edit : {sEdit2, sEdit3})
        edit->OnButtonClick = [this, edit](TsCustomEdit*, const QString&, bool& ok) {
            ok = false;
            sEdit2ButtonClick(edit);
        };
    // This is wired as before-post, so an exception thrown while saving stops the post.
    TA_1->BeforePost = [this](TDataSet&) { TA_1AfterPost(); };
    // The table is opened once here; each FormInit empties it and appends a fresh row.
    TA_1->Open();
}

void TFDesign::FormInit()
{
    TsForm::FormInit();
    QStringList& design = BasisDefs().List(kDesignSection);
    TA_1->EmptyTable();
    TA_1->Append();
    for (const char* key : kKeys) {
        const QString name = QString::fromLatin1(key);
        QString value = logon::LineValue(design, name);
        if (name == QLatin1String("Mandantenanzeige"))
            value = value.left(1);
        TA_1->FieldByName(name).SetValue(value);
    }
    // With the controls disabled the post loads the row without saving it.
    TA_1->DisableControls();
    controls::runGuarded([this] { TA_1->Post(); });
    TA_1->EnableControls();
    // From here on the row is what the form stores: its level governs every change of it.
    TA_1->GuardWrites = true;
}

void TFDesign::TA_1AfterPost()
{
    // True only during FormInit's loading post; every later post saves.
    if (TA_1->ControlsDisabled())
        return;
    TBasisDefs& defs = BasisDefs();
    KeyValues values;
    for (const char* key : kKeys) {
        const QString name = QString::fromLatin1(key);
        const QString value = TA_1->FieldByName(name).AsString();
        logon::SetLineValue(defs.List(kDesignSection), name, value);
        values.append({name, value});
    }
    // The file path is built from the ExePath and ProgName settings.
    const QString file = designFilePath(defs.GetValue(QStringLiteral("ExePath")), defs.GetValue(QStringLiteral("ProgName")));
    setDesignFileValues(file, values); // a failure stops the post and shows the error
    // Without a main window, only the list and the file are updated.
    if (auto* main = shell::TFHaupt::find()) {
        main->LoadDesignTxt();
        main->LoadMandantColor();
        main->update();
    }
}

void TFDesign::ED_DesktopColorButtonClick()
{
    const std::optional<QString> chosen = chooseColorText(ED_DesktopColor->Text(), this, chooseColor);
    if (!chosen)
        return;
    // Edit is called only when not already editing, so an insert in progress keeps its state.
    if (!editing(TA_1))
        TA_1->Edit();
    TA_1->FieldByName(QStringLiteral("DesktopColor")).SetValue(*chosen);
}

void TFDesign::sEdit2ButtonClick(TsEdit* edit)
{
    // A picture that could not be stored is not chosen: the dialog does not open.
    if (!table::formAllowsWrite(this, data::WriteKind::Edit))
        return;
    const QString folder = designFolder();
    // The dialog starts in the Design folder, with the edit's current text as the file name.
    forms::setComponentProperty(OpenPicture, QStringLiteral("InitialDir"), forms::StreamValue(folder));
    forms::setComponentProperty(OpenPicture, QStringLiteral("FileName"), forms::StreamValue(edit->Text()));
    if (!forms::ExecuteFileDialog(OpenPicture, this))
        return;
    if (!editing(TA_1))
        TA_1->Edit();
    // sEdit2 holds the desktop picture and sEdit3 the logon picture.
    const QString field = edit == sEdit2 ? QStringLiteral("DESKTOPLOGO") : QStringLiteral("AnmeldeLogo");
    TA_1->FieldByName(field).SetValue(storedPictureValue(forms::fileDialogRequest(OpenPicture).fileName, folder));
}

void TFDesign::closeEvent(QCloseEvent* e)
{
    // While the row is edited: "Daten wurden geändert. Speichern?" (Yes saves, No discards, Cancel stays).
    bool closes = false;
    // closes starts false, so if the question does not complete, the form stays open.
    controls::runGuarded([&] { closes = AskSaveChanges(*TA_1); });
    // A row still in edit after the question also keeps the form open.
    if (!closes || editing(TA_1)) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

void registerDesignForm()
{
    // A static local is initialised once, so repeated calls load the resource and register the
    // class only once.
    static const bool done = [] {
        initDesignDesigns();
        forms::registerFormClass(QStringLiteral("TFDesign"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TFDesign>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::design
