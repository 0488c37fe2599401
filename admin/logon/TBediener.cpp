/*
 * Lets the logged-on operator edit the own USERTABLE row and the settings list "Bediener".
 * LoadSettings opens the row chosen by program and operator name and fills the controls while
 * loaded_ is false, so the filling itself starts no edit. Once loaded_ is set, DatenChange puts
 * the row into edit on any change. Before the row is posted, the password change is checked and
 * hashed, the shown settings go into the list and the basis settings, and the operator file is
 * written. After the post the plain new password reaches BedPass, and a cancel reloads everything.
 */
#include "admin/logon/TBediener.h"

#include "admin/logon/NameValueFile.h"
#include "admin/logon/OperatorFile.h"
#include "admin/logon/OperatorSettings.h"
#include "admin/logon/PasswordHash.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsText.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QLabel>

// Outside any namespace, as the resource initialiser requires.
static void initLogonDesigns() { Q_INIT_RESOURCE(logon_designs); }

namespace vamo::logon {
namespace {

// The colour identifiers ColorExit falls back to when the highlight or tree colour edit names no
// colour.
const QString kHighFallback = QStringLiteral("clLime");
const QString kTreeFallback = QStringLiteral("clInfoBk");

// Reads one key of the basis settings by name, such as "ProgName", "Bedname" or "ExePath".
QString setting(const char* name) { return BasisDefs().GetValue(QLatin1String(name)); }

// Changes only the Base role, the background of edit fields. The palette is copied, changed and
// set back because palette() hands out a read-only reference.
void paintBase(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

// A colour identifier such as "clWindow" resolved through sStrToColor, with white passed as its
// default.
QColor namedColor(const char* name) { return sStrToColor(QLatin1String(name), QColor(Qt::white)); }

} // namespace

// The default ColorDialog wraps QColorDialog::getColor, which gives an invalid colour when the
// user cancels; that case becomes nullopt.
TBediener::TBediener(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
    ColorDialog = [](const QColor& preset, QWidget* parent) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(preset, parent);
        return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
    };
}

// loaded_ is cleared before the cancel, so TA_UserAfterCancel does not run LoadSettings on a form
// that is being destroyed.
TBediener::~TBediener()
{
    // A form freed while its row is edited gives the row's lock back.
    loaded_ = false;
    if (TA_User && (TA_User->State() == dsEdit || TA_User->State() == dsInsert))
        controls::runGuarded([this] { TA_User->Cancel(); });
}

// Each design handler name is tied to the member of that name. The sender passed to the notify
// callback is dropped. The colour buttons are not listed here; FormCreate attaches them directly.
void TBediener::registerHandlers(forms::HandlerTable& h)
{
    const auto add = [&h](const char* name, std::function<void()> fn) {
        h.addNotify(QLatin1String(name), [fn = std::move(fn)](QObject*) { fn(); });
    };
    add("TA_UserBeforePost", [this] { TA_UserBeforePost(); });
    add("TA_UserAfterPost", [this] { TA_UserAfterPost(); });
    add("TA_UserAfterCancel", [this] { TA_UserAfterCancel(); });
    add("DatenChange", [this] { DatenChange(); });
    add("CH_LiveUpdateClick", [this] { CH_LiveUpdateClick(); });
    add("CB_ColorExit", [this] { CB_ColorExit(); });
    add("CB_TreeColorExit", [this] { CB_TreeColorExit(); });
}

// Each design component is bound by its name to the member of the same name, so these strings must
// match the design's component names.
void TBediener::bindFields(forms::ComponentBinder& b)
{
    b.bind(TA_User, QStringLiteral("TA_User"))
        .bind(DS_User, QStringLiteral("DS_User"))
        .bind(NB_1, QStringLiteral("NB_1"))
        .bind(ED_Bediener, QStringLiteral("ED_Bediener"))
        .bind(ED_Name, QStringLiteral("ED_Name"))
        .bind(DT_Gruppe, QStringLiteral("DT_Gruppe"))
        .bind(ED_AltCodewort, QStringLiteral("ED_AltCodewort"))
        .bind(ED_NeuCodewort, QStringLiteral("ED_NeuCodewort"))
        .bind(CH_Hauptfenster, QStringLiteral("CH_Hauptfenster"))
        .bind(CH_Fenster, QStringLiteral("CH_Fenster"))
        .bind(CB_Color, QStringLiteral("CB_Color"))
        .bind(CB_TreeColor, QStringLiteral("CB_TreeColor"))
        .bind(CB_Sprache, QStringLiteral("CB_Sprache"))
        .bind(CH_LiveUpdate, QStringLiteral("CH_LiveUpdate"))
        .bind(LA_LiveTage, QStringLiteral("LA_LiveTage"))
        .bind(ED_LiveTage, QStringLiteral("ED_LiveTage"))
        .bind(ED_LiveDatum, QStringLiteral("ED_LiveDatum"));
}

// ok is cleared before the colour dialog runs, in place of the edit's own button action.
void TBediener::FormCreate()
{
    // The colour edits' buttons open the colour dialog instead of a lookup list.
    CB_Color->OnButtonClick = [this](TsCustomEdit*, const QString&, bool& ok) {
        ok = false;
        CB_ColorButtonClick();
    };
    CB_TreeColor->OnButtonClick = [this](TsCustomEdit*, const QString&, bool& ok) {
        ok = false;
        CB_TreeColorButtonClick();
    };
}

// The "ExePath" setting, or the data root when that setting is empty, passed through fromStored,
// with a trailing slash.
QString TBediener::exePath()
{
    const QString exe = setting("ExePath");
    return paths::withSlash(paths::fromStored(exe.isEmpty() ? paths::dataRoot() : exe));
}

// The base form's initialisation runs before the controls are filled.
void TBediener::FormInit()
{
    TsForm::FormInit();
    LoadSettings();
}

// loaded_ stays false until the end, so the setText and setChecked calls below reach DatenChange
// without starting an edit. It also keeps the Cancel below from running TA_UserAfterCancel back
// into this method.
void TBediener::LoadSettings()
{
    loaded_ = false;
    pendingPassword_.reset();
    // A row still being edited is given up first (and its lock with it).
    if (TA_User->State() == dsEdit || TA_User->State() == dsInsert)
        TA_User->Cancel();
    // The table is closed before its parameters change, so that Open reads the row for the new
    // values.
    TA_User->Close();
    // The row is chosen by the program name and the upper-cased operator name, for example "meier"
    // becomes "MEIER".
    const QString progName = setting("ProgName");
    if (TParam* p = TA_User->Params().FindParam(QStringLiteral("Programm")))
        p->Value = progName;
    if (TParam* p = TA_User->Params().FindParam(QStringLiteral("Bedname")))
        p->Value = setting("Bedname").toUpper();
    // Only the program's own row of the operator is written (USERTABLE holds one row per program).
    if (TParam* p = TA_User->Satzarten().FindParam(QStringLiteral("PROGRAMM")))
        p->Value = progName;
    TA_User->Open();

    // Both password edits start empty, so that only text typed afterwards counts as a new
    // password.
    ED_AltCodewort->SetText(QString());
    ED_NeuCodewort->SetText(QString());

    const OperatorSettings s = ReadOperatorSettings(BasisDefs().List(QStringLiteral("Bediener")));
    CH_Hauptfenster->setChecked(s.saveMainWindowSize);
    CH_Fenster->setChecked(s.saveWindowSize);
    CB_Color->SetText(s.highColor);
    // ColorExit normalises the stored text and paints the edit. A text naming no colour is
    // replaced by kHighFallback, and for the tree colour by kTreeFallback.
    ColorExit(CB_Color, kHighFallback);
    CB_TreeColor->SetText(s.treeColor);
    ColorExit(CB_TreeColor, kTreeFallback);
    CB_Sprache->SetText(s.sprache);
    CH_LiveUpdate->setChecked(s.liveUpdate);
    ED_LiveTage->SetText(QString::number(s.liveTage));
    // This sets the days edit to match the checkbox. Its DatenChange call does nothing here,
    // because loaded_ is still false.
    CH_LiveUpdateClick();

    QString liveDatum;
    // The file Design/<ProgName>_Version.txt under the program folder is found regardless of case.
    // When it is missing or unreadable, LiveDatum stays empty.
    if (const auto version = paths::findNoCase(exePath(), QStringLiteral("Design/") + progName + QStringLiteral("_Version.txt")))
        liveDatum = LineValue(ReadLinesFile(*version).value_or(QStringList()), QStringLiteral("LiveDatum"));
    ED_LiveDatum->SetText(liveDatum);

    // Set only after every control is filled; from here on, changes reach the row.
    loaded_ = true;
    FillLanguageList();
}

// The list starts as kDefaultSprache alone. The languages are gathered from the program folder and
// the shipped folder for this program name.
void TBediener::FillLanguageList()
{
    QStringList items{kDefaultSprache};
    try {
        items = LanguageItems(LanguageCodes({exePath(), paths::shippedDir()}, setting("ProgName")));
    } catch (const std::exception&) {
        // An unreadable language folder leaves the default language alone in the list.
    }
    // Reached whether or not the language lookup threw.
    CB_Sprache->SetItems(items);
}

// Enters edit only from browse, with the table open and holding a row. Repeated calls while the
// row is already in edit or insert therefore do nothing.
void TBediener::DatenChange()
{
    if (!loaded_ || !TA_User->Active() || TA_User->IsEmpty() || TA_User->State() != dsBrowse)
        return;
    controls::runGuarded([this] { TA_User->Edit(); });
}

// The days edit and its label follow the checkbox, and the edit's background shows the window
// colour or the button face colour.
void TBediener::CH_LiveUpdateClick()
{
    const bool on = CH_LiveUpdate->isChecked();
    ED_LiveTage->setEnabled(on);
    LA_LiveTage->setEnabled(on);
    // A change of the checkbox counts as a change of the row.
    paintBase(ED_LiveTage, namedColor(on ? "clWindow" : "clBtnFace"));
    DatenChange();
}

// sStrToColor gets an invalid QColor as its default. The text is rewritten only when the
// normalised form differs from what the edit shows.
void TBediener::ColorExit(TsEdit* edit, const QString& fallback)
{
    const QString text = ColorText(edit->Text(), fallback);
    if (edit->Text() != text)
        edit->SetText(text);
    const QColor color = sStrToColor(text, QColor());
    // While the edit shows the focus colour, the colour is the one the highlight gives back on leaving.
    if (BasisDefs().highlightedControl() == edit)
        BasisDefs().savedColor = color;
    else
        paintBase(edit, color);
}

void TBediener::CB_ColorExit() { ColorExit(CB_Color, kHighFallback); }

void TBediener::CB_TreeColorExit() { ColorExit(CB_TreeColor, kTreeFallback); }

// The preset falls back to clWindow when the edit's text names no colour. An empty ColorDialog
// behaves like a cancelled dialog.
void TBediener::PickColor(TsEdit* edit, const QString& fallback)
{
    // A colour the form could not store is not chosen: the dialog does not open.
    if (!table::formAllowsWrite(this, data::WriteKind::Edit))
        return;
    const QColor preset = sStrToColor(edit->Text(), namedColor("clWindow"));
    const std::optional<QColor> chosen = ColorDialog ? ColorDialog(preset, this) : std::nullopt;
    if (!chosen)
        return;
    // The row goes into edit before the text changes, so the new colour belongs to the edited row.
    DatenChange();
    edit->SetText(sColorToStr(*chosen));
    ColorExit(edit, fallback);
}

void TBediener::CB_ColorButtonClick() { PickColor(CB_Color, kHighFallback); }

void TBediener::CB_TreeColorButtonClick() { PickColor(CB_TreeColor, kTreeFallback); }

// Runs before the row is written; every check or write below that fails leaves the row unwritten.
void TBediener::TA_UserBeforePost()
{
    TBasisDefs& defs = BasisDefs();
    // The colours as their edits' exit would leave them (the focus may still be in one of them).
    CB_ColorExit();
    CB_TreeColorExit();

    // 1. A new password needs the old one; the row keeps only the new one's hash.
    if (ED_NeuCodewort->isModified()) {
        TField& passwort = TA_User->FieldByName(QStringLiteral("PASSWORT"));
        // The old password is checked against OldValue, the hash the row held before this edit,
        // not against any value changed in it since.
        if (!VerifyOperatorPassword(ED_AltCodewort->text(), passwort.OldValue().toString())) {
            sMessageDlg(QStringLiteral("!O"), windowTitle(), QStringLiteral("Alt Codewort ist falsch!"),
                        QStringLiteral("sbediener_154"), {});
            ED_AltCodewort->setFocus();
            Abort();
        }
        // A password typed and emptied again is no password: without one anybody could log on under this number.
        if (ED_NeuCodewort->text().isEmpty()) {
            sMessageDlg(QStringLiteral("!O"), windowTitle(), QStringLiteral("Bitte geben Sie ein Passwort ein."),
                        QStringLiteral("sbediener_155"), {});
            ED_NeuCodewort->setFocus();
            Abort();
        }
        passwort.SetAsString(HashOperatorPassword(ED_NeuCodewort->text()));
        // The plain text is kept only until TA_UserAfterPost; the row itself receives the hash.
        pendingPassword_ = ED_NeuCodewort->text();
    }
    // 2.
    TField& number = TA_User->FieldByName(QStringLiteral("BEDIENERNR"));
    // The operator number is stored upper-case, for example "ab1" becomes "AB1"; the field is
    // written only when that changes it.
    if (number.AsString() != number.AsString().toUpper())
        number.SetAsString(number.AsString().toUpper());
    // 3.
    ED_AltCodewort->SetText(QString());
    ED_NeuCodewort->SetText(QString());

    // 4. The list "Bediener" and the settings take the shown values.
    OperatorSettings s;
    s.saveMainWindowSize = CH_Hauptfenster->isChecked();
    s.saveWindowSize = CH_Fenster->isChecked();
    s.highColor = CB_Color->Text();
    s.treeColor = CB_TreeColor->Text();
    s.sprache = CB_Sprache->Text();
    s.liveUpdate = CH_LiveUpdate->isChecked();
    // A days text that is not a whole number is stored as 7, for example "" or "abc"; " 14 " gives
    // 14 after trimming.
    bool isNumber = false;
    s.liveTage = ED_LiveTage->Text().trimmed().toInt(&isNumber);
    if (!isNumber)
        s.liveTage = 7;
    // The language before storing, so that step 6 can tell whether it changed.
    const QString languageBefore = defs.GetValue(QStringLiteral("Sprache"));
    QStringList& list = defs.List(QStringLiteral("Bediener"));
    StoreOperatorSettings(list, s);
    // The colours and the language are also written as the basis settings StdHighColor,
    // StdTreeColor and Sprache.
    defs.SetValue(QStringLiteral("StdHighColor"), s.highColor);
    defs.SetValue(QStringLiteral("StdTreeColor"), s.treeColor);
    defs.SetValue(QStringLiteral("Sprache"), s.sprache);

    // 5. The operator file is written now; when it cannot be, the row is not written either.
    const QString bedname = setting("Bedname");
    if (!SaveOperatorFile(exePath(), setting("ProgName"), bedname, list))
        throw EFileError(QStringLiteral("Die Bedienerdatei für \"%1\" kann nicht geschrieben werden").arg(bedname));

    // 6.
    if (s.sprache != languageBefore)
        defs.ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("Sprache"), 1);
}

// BedPass receives the plain new password only once the row holding its hash is written. The reset
// also runs when no password was changed.
void TBediener::TA_UserAfterPost()
{
    if (pendingPassword_)
        BasisDefs().SetValue(QStringLiteral("BedPass"), *pendingPassword_);
    pendingPassword_.reset();
}

// A cancel drops the pending password and reloads all controls, so that no unsaved value stays on
// screen. The loaded_ check skips this while loading or destroying the form.
void TBediener::TA_UserAfterCancel()
{
    pendingPassword_.reset();
    if (loaded_)
        LoadSettings();
}

// mayClose starts false, so the form stays open unless AskSaveChanges returned true.
bool TBediener::FormCloseQuery()
{
    bool mayClose = false;
    controls::runGuarded([this, &mayClose] { mayClose = AskSaveChanges(*TA_User); });
    return mayClose;
}

void TBediener::closeEvent(QCloseEvent* e)
{
    // Ignoring the event keeps the window open.
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

// The static flag makes the resource setup and the class registration run once, on the first call.
// Later calls do nothing. Local static initialisation in C++ also runs once when calls come from
// several threads.
void registerOperatorForm()
{
    static const bool done = [] {
        initLogonDesigns();
        forms::registerFormClass(QStringLiteral("TBediener"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TBediener>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::logon
