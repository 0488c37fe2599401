/*
 * Creates and removes per-language text files for the program. The form keeps two in-memory
 * tables: TA_Alle lists languages that have no program text file yet, and TA_Alt lists those that
 * do. The arrow buttons move the selected row between them, calling CreateLanguage or
 * DeleteLanguage. CreateLanguage checks the code and writes the program texts, then the form,
 * mask, lookup-list and grid files in that order, and the menu file last. While it runs, runCreate
 * stores "0" under CanLoadSprache, and closeEvent reads that value to refuse closing. The helpers
 * merge new keys into files that already exist, so translations already written there stay.
 */
#include "framework/forms/AddSprachen.h"

#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/ErrorText.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/LanguageFile.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/GridLayout.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"

#include <QApplication>
#include <QRegularExpression>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QStatusBar>
#include <QToolButton>

namespace vamo::forms {
namespace {

// Key in BasisDefs that runCreate sets to "0" while a language is being created and clears to an
// empty value afterwards; closeEvent only compares it with "0".
const QString kCanLoadSprache = QStringLiteral("CanLoadSprache");

QString progName() { return BasisDefs().GetValue(QStringLiteral("ProgName")); }

// A language code makes part of file names: three letters or digits.
void checkCode(const QString& code)
{
    // Compiled once. It is anchored at both ends and accepts 1 to 8 ASCII letters or digits, so
    // "ENU" passes while "../X", "E*" or an empty code throw. The code goes into file names and
    // into the deletion wildcards, so slashes and wildcard characters cannot get into them.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    if (!pattern.match(code).hasMatch())
        throw EVamo(QStringLiteral("Ungültiger Sprachcode '%1'").arg(code));
}

// The lines of `add` whose keys `lines` does not hold yet are appended.
void addMissingKeys(QStringList& lines, const QStringList& add)
{
    // Keys are compared upper-cased, so "Title" and "TITLE" count as the same key.
    QSet<QString> keys;
    for (const QString& l : std::as_const(lines))
        keys.insert(languageKey(l).toUpper());
    for (const QString& l : add)
        if (!keys.contains(languageKey(l).toUpper())) {
            // The key is recorded as soon as its line is appended, so when `add` holds the same
            // key twice, only its first line is kept.
            keys.insert(languageKey(l).toUpper());
            lines << l;
        }
}

// Writes `lines` to the file, or, when it exists, adds only the keys it does not hold yet.
void writeKeepingExisting(const QString& fileName, const QStringList& lines)
{
    // The file name is matched without regard to case in its folder, so an existing "app.enu.txt"
    // is found for "APP.ENU.TXT" and is rewritten under its existing spelling.
    const std::optional<QString> existing = paths::findNoCase(QFileInfo(fileName).absolutePath(), QFileInfo(fileName).fileName());
    if (!existing) {
        writeLanguageFile(fileName, lines);
        return;
    }
    // Existing lines stay first and keep their texts; only keys they lack are appended at the end.
    QStringList all = readLanguageFile(*existing);
    addMissingKeys(all, lines);
    writeLanguageFile(*existing, all);
}

// A form text read without its form class: every reading error is ignored and no handler is bound.
std::unique_ptr<TsForm> readLeniently(const QByteArray& text)
{
    auto form = std::make_unique<TsForm>();
    ComponentRegistry& registry = componentClasses();
    // The issue callback returns true for every ReaderIssue.
    ComponentBuilder builder(registry, [](const ReaderIssue&) { return true; });
    // TsForm is used as the root class, so the text of any form loads onto a plain TsForm.
    builder.build(readStreamBytes(text), form.get(), *registry.find(QStringLiteral("TsForm")));
    bindComponents(form.get(), HandlerTable(), {}, false);
    return form;
}

// Reads the whole file as bytes. If the file cannot be opened, it throws EFileError with the file
// name and Qt's error text, which the per-file loops below catch and show.
QByteArray readWhole(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("%1: %2").arg(fileName, f.errorString()));
    return f.readAll();
}

// A form resource read without its form class.
std::unique_ptr<TsForm> readResourceLeniently(const QString& design)
{
    // Designs are read from the Qt resource path ":/designs/<design>.txt".
    return readLeniently(readWhole(QStringLiteral(":/designs/%1.txt").arg(design)));
}

// The class a form text names in its first line ("object Name: TClass").
QString formTextClass(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("%1: %2").arg(fileName, f.errorString()));
    // Only the first line is read, as Latin-1. For "object FMain: TFMain", everything after the
    // first ':' is "TFMain". A line without ':' yields an empty class name.
    return QString::fromLatin1(f.readLine()).trimmed().section(QLatin1Char(':'), 1).trimmed();
}

// The files of a pattern in a folder below the program folder (the shipped one when the program folder's holds
// none) and then below the client folder; a name found in both is taken from the client's. Sorted by upper-cased
// name.
QList<QString> programAndClientFiles(const QString& program, const QString& sub, const QString& pattern)
{
    // Keyed by the upper-cased file name. A later folder overwrites an earlier entry, which is why
    // the client folder wins. values() comes back in key order, which gives the sorting.
    QMap<QString, QString> files;
    QStringList folders{paths::lookupFolder({program, paths::shippedDir()}, sub, {pattern}).value_or(program + sub)};
    const QString client = BasisDefs().GetValue(QStringLiteral("MandPfad"));
    // With no MandPfad set, only the program-side folder is searched.
    if (!client.isEmpty())
        folders << paths::withSlash(paths::fromStored(client)) + sub;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& f : dir.entryList({pattern}, QDir::Files, QDir::Name))
            files.insert(f.toUpper(), dir.filePath(f));
    }
    return files.values();
}

} // namespace

const std::vector<TFAddSprachen::Language>& TFAddSprachen::knownLanguages()
{
    // Built once on first use. Each entry holds a display name, an LCID string and the code used
    // in file names such as App.ENU.txt. FillLanguages appends the rows in this order.
    static const std::vector<Language> languages = {
        {QStringLiteral("Deutsch (Deutschland)"), QStringLiteral("1031"), QStringLiteral("DEU")},
        {QStringLiteral("Deutsch (Österreich)"), QStringLiteral("3079"), QStringLiteral("DEA")},
        {QStringLiteral("Deutsch (Schweiz)"), QStringLiteral("2055"), QStringLiteral("DES")},
        {QStringLiteral("Englisch (USA)"), QStringLiteral("1033"), QStringLiteral("ENU")},
        {QStringLiteral("Englisch (Großbritannien)"), QStringLiteral("2057"), QStringLiteral("ENG")},
        {QStringLiteral("Französisch (Frankreich)"), QStringLiteral("1036"), QStringLiteral("FRA")},
        {QStringLiteral("Französisch (Schweiz)"), QStringLiteral("4108"), QStringLiteral("FRS")},
        {QStringLiteral("Italienisch (Italien)"), QStringLiteral("1040"), QStringLiteral("ITA")},
        {QStringLiteral("Spanisch (Spanien)"), QStringLiteral("3082"), QStringLiteral("ESN")},
        {QStringLiteral("Niederländisch (Niederlande)"), QStringLiteral("1043"), QStringLiteral("NLD")},
        {QStringLiteral("Portugiesisch (Portugal)"), QStringLiteral("2070"), QStringLiteral("PTG")},
        {QStringLiteral("Portugiesisch (Brasilien)"), QStringLiteral("1046"), QStringLiteral("PTB")},
        {QStringLiteral("Dänisch"), QStringLiteral("1030"), QStringLiteral("DAN")},
        {QStringLiteral("Schwedisch"), QStringLiteral("1053"), QStringLiteral("SVE")},
        {QStringLiteral("Norwegisch (Bokmål)"), QStringLiteral("1044"), QStringLiteral("NOR")},
        {QStringLiteral("Finnisch"), QStringLiteral("1035"), QStringLiteral("FIN")},
        {QStringLiteral("Polnisch"), QStringLiteral("1045"), QStringLiteral("PLK")},
        {QStringLiteral("Tschechisch"), QStringLiteral("1029"), QStringLiteral("CSY")},
        {QStringLiteral("Slowakisch"), QStringLiteral("1051"), QStringLiteral("SKY")},
        {QStringLiteral("Slowenisch"), QStringLiteral("1060"), QStringLiteral("SLV")},
        {QStringLiteral("Kroatisch"), QStringLiteral("1050"), QStringLiteral("HRV")},
        {QStringLiteral("Ungarisch"), QStringLiteral("1038"), QStringLiteral("HUN")},
        {QStringLiteral("Rumänisch"), QStringLiteral("1048"), QStringLiteral("ROM")},
        {QStringLiteral("Griechisch"), QStringLiteral("1032"), QStringLiteral("ELL")},
        {QStringLiteral("Türkisch"), QStringLiteral("1055"), QStringLiteral("TRK")},
        {QStringLiteral("Russisch"), QStringLiteral("1049"), QStringLiteral("RUS")},
    };
    return languages;
}

// Grid component classes are ensured here and again in CreateLanguage before the grid files are
// built.
TFAddSprachen::TFAddSprachen(QWidget* owner) : TsForm(owner) { grid::ensureGridClasses(); }

void TFAddSprachen::registerHandlers(HandlerTable& h)
{
    // These names are the handler names the form's design text refers to; each lambda captures
    // this, so handlers only run while the form lives.
    h.addNotify(QStringLiteral("SB_toAltClick"), [this](QObject*) { SB_toAltClick(); });
    h.addNotify(QStringLiteral("SB_toAlleClick"), [this](QObject*) { SB_toAlleClick(); });
    h.addNotify(QStringLiteral("SB_RefreshClick"), [this](QObject*) { SB_RefreshClick(); });
}

void TFAddSprachen::bindFields(ComponentBinder& b)
{
    // Each member is bound to the component of the same name in the design; the binder returns
    // itself, so the calls chain.
    b.bind(TA_Alle, QStringLiteral("TA_Alle"))
        .bind(TA_Alt, QStringLiteral("TA_Alt"))
        .bind(GR_Alle, QStringLiteral("GR_Alle"))
        .bind(GR_Alt, QStringLiteral("GR_Alt"))
        .bind(NB_Alt, QStringLiteral("NB_Alt"))
        .bind(SB_toAlt, QStringLiteral("SB_toAlt"))
        .bind(SB_toAlle, QStringLiteral("SB_toAlle"))
        .bind(SB_Refresh, QStringLiteral("SB_Refresh"))
        .bind(StatusBar, QStringLiteral("StatusBar"));
}

void TFAddSprachen::FormInit()
{
    // The base initialisation runs first, then both tables are filled.
    TsForm::FormInit();
    FillLanguages();
}

void TFAddSprachen::FillLanguages()
{
    // Each table is opened when closed and then emptied, so filling it again does not duplicate
    // rows.
    for (TkbmMemTable* t : {TA_Alle, TA_Alt}) {
        if (!t->Active())
            t->Open();
        t->EmptyTable();
    }
    for (const Language& l : knownLanguages()) {
        const QString file = QStringLiteral("Sprachen/%1.%2.txt").arg(progName(), l.ext);
        // A language counts as present when "Sprachen/<ProgName>.<ext>.txt" is found in the
        // program folder or the shipped folder; for ProgName "App" and ext "ENU" that is
        // "Sprachen/App.ENU.txt". When the program name fails isSafeFileName, no language is
        // present and every row goes to TA_Alle.
        const bool exists = paths::isSafeFileName(progName()) && paths::lookup({ExePathFolder(), paths::shippedDir()}, file);
        TkbmMemTable* t = exists ? TA_Alt : TA_Alle;
        t->Append();
        // Rows found on disk get kzNeu false; moveLanguage sets it true for rows moved in, when
        // the target has that field.
        if (exists)
            t->FieldByName(QStringLiteral("kzNeu")).SetAsBoolean(false);
        t->FieldByName(QStringLiteral("Name")).SetAsString(l.name);
        t->FieldByName(QStringLiteral("LCID")).SetAsString(l.lcid);
        t->FieldByName(QStringLiteral("Ext")).SetAsString(l.ext);
        t->Post();
    }
    // Both cursors are put on the first row, so the selection starts at the top.
    TA_Alle->First();
    TA_Alt->First();
}

std::optional<TFAddSprachen::Language> TFAddSprachen::selected(TkbmMemTable* table) const
{
    // Returns nothing for a closed or empty table; otherwise it returns the row under the table's
    // current cursor.
    if (!table->Active() || table->IsEmpty())
        return std::nullopt;
    return Language{table->FieldByName(QStringLiteral("Name")).AsString(), table->FieldByName(QStringLiteral("LCID")).AsString(),
                    table->FieldByName(QStringLiteral("Ext")).AsString()};
}

void TFAddSprachen::moveLanguage(TkbmMemTable* from, TkbmMemTable* to, const QString& code)
{
    // Nothing happens when no row in `from` has this Ext.
    if (!from->Locate(QStringLiteral("Ext"), code))
        return;
    // The values are read before Delete, because deleting moves the cursor off the row.
    const QString name = from->FieldByName(QStringLiteral("Name")).AsString();
    const QString lcid = from->FieldByName(QStringLiteral("LCID")).AsString();
    from->Delete();
    to->Append();
    if (TField* neu = to->FindField(QStringLiteral("kzNeu")))
        neu->SetAsBoolean(true);
    to->FieldByName(QStringLiteral("Name")).SetAsString(name);
    to->FieldByName(QStringLiteral("LCID")).SetAsString(lcid);
    to->FieldByName(QStringLiteral("Ext")).SetAsString(code);
    to->Post();
}

void TFAddSprachen::status(const QString& text)
{
    // Sets SimpleText on the status bar. processEvents lets the text repaint while the long
    // creation loops keep the event loop busy.
    setComponentProperty(StatusBar, QStringLiteral("SimpleText"), StreamValue(text));
    QCoreApplication::processEvents();
}

bool TFAddSprachen::runCreate(const QString& name, const QString& code)
{
    // The "0" makes closeEvent refuse to close while processEvents runs inside the creation.
    // Disabling the form keeps clicks from starting a second run.
    BasisDefs().SetValue(kCanLoadSprache, QStringLiteral("0"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    // The destructor runs on every way out of this function, including exceptions other than
    // EVamo. It clears the flag, pops the one override cursor pushed above and enables the form
    // again.
    struct Restore {
        TFAddSprachen* form;
        ~Restore()
        {
            BasisDefs().SetValue(kCanLoadSprache, QString());
            QApplication::restoreOverrideCursor();
            form->setEnabled(true);
        }
    } restore{this};
    try {
        return CreateLanguage(name, code);
    } catch (const EVamo& e) {
        vamo::controls::showActionError(e, QStringLiteral("!"), ProgTitle());
        return false;
    }
}

void TFAddSprachen::SB_toAltClick()
{
    if (!TA_Alle->Active() || TA_Alle->IsEmpty())
        return;
    // The values are copied out before moveLanguage deletes the row they came from.
    const std::optional<Language> l = selected(TA_Alle);
    if (!l)
        return;
    runCreate(l->name, l->ext);
    moveLanguage(TA_Alle, TA_Alt, l->ext);
}

void TFAddSprachen::SB_toAlleClick()
{
    const std::optional<Language> l = selected(TA_Alt);
    // The row moves back only when DeleteLanguage returns true, that is, when the code is not DEU
    // and the user confirmed.
    if (l && DeleteLanguage(l->ext))
        moveLanguage(TA_Alt, TA_Alle, l->ext);
}

void TFAddSprachen::SB_RefreshClick()
{
    // Runs creation again for a language that already has files. The program-text, grid and menu
    // steps merge into what is already there.
    if (const std::optional<Language> l = selected(TA_Alt))
        runCreate(l->name, l->ext);
}

bool TFAddSprachen::DeleteLanguage(const QString& code)
{
    // The display name falls back to the code itself when the code is not in the known list; the
    // code is matched without regard to case.
    QString name = code;
    for (const Language& l : knownLanguages())
        if (l.ext.compare(code, Qt::CaseInsensitive) == 0)
            name = l.name;
    // DEU is refused before the code check and before any question is asked; the name fills the %s
    // of the message.
    if (code.compare(QLatin1String("DEU"), Qt::CaseInsensitive) == 0) {
        sMessageDlg(QStringLiteral("!"), QStringLiteral("Sprache löschen"), QStringLiteral("Die Sprache '%s' darf nicht gelöscht werden."),
                    QStringLiteral("sAddSprache_415"), {name});
        return false;
    }
    // The code is checked before it is built into the wildcards. For "ENU", the patterns are
    // "*.ENU.txt", "*.ENU.GBTN" and "*.ENU.GDEF".
    checkCode(code);
    if (sMessageDlg(QStringLiteral("?J_N"), QStringLiteral("Sprache löschen"),
                    QStringLiteral("Möchten Sie '%s' Sprache jetzt löschen?\\nDieser Vorgang ist unwiderruflich."),
                    QStringLiteral("sAddSprache_421"), {name})
        != mrYes)
        return false;
    QDir dir(languageFolder());
    const QStringList files = dir.entryList({QStringLiteral("*.%1.txt").arg(code), QStringLiteral("*.%1.GBTN").arg(code),
                                             QStringLiteral("*.%1.GDEF").arg(code)},
                                            QDir::Files);
    // Only matching files directly in the language folder are removed; the result of each remove
    // is not checked.
    for (const QString& f : files)
        dir.remove(f);
    return true;
}

void TFAddSprachen::closeEvent(QCloseEvent* e)
{
    // While runCreate is busy, the close is ignored, because processEvents in status() could
    // deliver it in the middle of writing files.
    if (BasisDefs().GetValue(kCanLoadSprache) == QLatin1String("0")) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

bool TFAddSprachen::goOnAfter(const QString& text, const QString& key, const QString& file, const QString& language,
                              const QString& error)
{
    // "?JN" asks yes or no. The three values fill the %s placeholders in the order file, language,
    // error text, and only mrYes returns true.
    return sMessageDlg(QStringLiteral("?JN"), ProgTitle(), text, key, {file, language, error}) == mrYes;
}

bool TFAddSprachen::CreateLanguage(const QString& name, const QString& code)
{
    checkCode(code);
    const QStringList designs = builtInDesignNames();
    // Without built-in designs, nothing is written and the result is false.
    if (designs.isEmpty()) {
        sMessageDlg(QStringLiteral("!"), ProgTitle(), QStringLiteral("Resource kann nicht geladen werden!"),
                    QStringLiteral("sAddSprache_199"), {});
        return false;
    }
    // Program texts are skipped for DEU, because the German file is their source.
    if (code.compare(QLatin1String("DEU"), Qt::CaseInsensitive) != 0)
        createProgramTexts(code);
    grid::ensureGridClasses();
    // The && chain stops at the first step that returns false. Each step returns false only when
    // the user answers no to going on after an error. The menu file is written only when every
    // step went through.
    const bool done = createFormFiles(name, code) && createMaskFiles(name, code) && createLookupListFiles(name, code)
        && createGridFiles(name, code);
    if (done)
        createMenuFile(code);
    status(QString());
    return done;
}

bool TFAddSprachen::createProgramTexts(const QString& code)
{
    const QString prog = progName();
    // The program name becomes part of the file paths, so nothing is written when it fails
    // isSafeFileName.
    if (!paths::isSafeFileName(prog))
        return false;
    const QString german = prog + QStringLiteral(".DEU.TXT");
    status(german);
    // The German program text file is looked up under Sprachen/ in the program folder or the
    // shipped folder. When none is found, nothing is written.
    const std::optional<QString> source = paths::lookup({ExePathFolder(), paths::shippedDir()}, QStringLiteral("Sprachen/") + german);
    if (!source)
        return false;
    QStringList lines;
    // Each line is rebuilt from its key and German text, which become the starting text of the new
    // language.
    for (const QString& line : readLanguageFile(*source))
        lines << languageLine(languageKey(line), languageText(line));
    writeKeepingExisting(languageFolder() + prog + QLatin1Char('.') + code + QStringLiteral(".TXT"), lines);
    return true;
}

bool TFAddSprachen::createFormFiles(const QString& name, const QString& code)
{
    for (const QString& design : builtInDesignNames()) {
        status(design);
        try {
            // When no form comes back for the design name, the design is read from the resource
            // instead. An error on one design asks whether to go on; yes moves to the next design.
            std::unique_ptr<TsForm> form(CreateFormByName(design, QString()));
            if (!form)
                form = readResourceLeniently(design);
            UpdateFormLanguage(form.get(), languageFolder() + design + QLatin1Char('.') + code + QStringLiteral(".txt"), false, true);
        } catch (const std::exception& e) {
            if (!goOnAfter(QStringLiteral("Resource \"%s\" kann nicht geladen werden!\\nSprache : %s\\nFehlerText : %s\\n\\nWeiter?"),
                           QStringLiteral("sAddSprache_228"), design, name, errorText(e)))
                return false;
        }
    }
    return true;
}

bool TFAddSprachen::createMaskFiles(const QString& name, const QString& code)
{
    for (const QString& mask : programAndClientFiles(ExePathFolder(), QStringLiteral("Masken/"), QStringLiteral("*.txt"))) {
        const QFileInfo info(mask);
        status(info.fileName());
        try {
            // The form class is taken from the mask's first line and the mask path is passed
            // along. A mask for which no form is created is skipped without a message.
            std::unique_ptr<TsForm> form(CreateFormByName(formTextClass(mask), mask));
            if (form)
                UpdateFormLanguage(form.get(), languageFolder() + info.completeBaseName() + QLatin1Char('.') + code + QStringLiteral(".txt"),
                                   false, true);
        } catch (const std::exception& e) {
            if (!goOnAfter(QStringLiteral("Maskendatei \"%s\" kann nicht geladen werden!\\nSprache : %s\\nFehlerText : %s\\n\\nWeiter?"),
                           QStringLiteral("sAddSprache_274"), info.fileName(), name, errorText(e)))
                return false;
        }
    }
    return true;
}

bool TFAddSprachen::createLookupListFiles(const QString& name, const QString& code)
{
    for (const QString& list : programAndClientFiles(ExePathFolder(), QStringLiteral("Grids/"), QStringLiteral("*.GBTN"))) {
        const QFileInfo info(list);
        status(info.fileName());
        try {
            // The list is read like a form resource, without binding its handlers: its texts are all it needs
            // here, and a list that its own form class would not take (a mask question) still has them.
            std::unique_ptr<TsForm> form = readLeniently(readWhole(list));
            // The output keeps the .GBTN extension, for example "Liste.<code>.GBTN".
            UpdateFormLanguage(form.get(), languageFolder() + info.completeBaseName() + QLatin1Char('.') + code + QStringLiteral(".GBTN"),
                               false, true);
        } catch (const std::exception& e) {
            if (!goOnAfter(QStringLiteral("Gridbuttondatei \"%s\" kann nicht geladen werden!\\nSprache : %s\\nFehlerText : %s\\n\\nWeiter?"),
                           QStringLiteral("sAddSprache_320"), info.fileName(), name, errorText(e)))
                return false;
        }
    }
    return true;
}

// The texts of a grid layout as it is stored (untranslated), each without translation.
static QStringList gridLayoutTexts(const QString& layoutFile)
{
    // An unreadable layout gives an empty list, and createGridFiles then skips that file.
    const std::optional<grid::TColumnsWrapper> layout = grid::readLayoutFile(layoutFile);
    if (!layout)
        return {};
    QStringList lines;
    // Columns with an empty text add no line.
    for (const auto& [key, text] : grid::columnTexts(layout->Columns))
        if (!text.isEmpty())
            AddTextLine(key, text, lines);
    return lines;
}

bool TFAddSprachen::createGridFiles(const QString& name, const QString& code)
{
    for (const QString& layout : programAndClientFiles(ExePathFolder(), QStringLiteral("Grids/"), QStringLiteral("*.GDEF"))) {
        const QFileInfo info(layout);
        status(info.fileName());
        try {
            const QStringList texts = gridLayoutTexts(layout);
            if (texts.isEmpty())
                continue;
            // Translations already in the file stay; new texts come without one.
            const QString file = languageFolder() + info.completeBaseName() + QLatin1Char('.') + code + QStringLiteral(".GDEF");
            QStringList lines = readLanguageFile(file);
            // Existing lines keep their translations, and the layout's texts are merged in.
            MergeLanguageLines(lines, texts);
            writeLanguageFile(file, lines);
        } catch (const std::exception& e) {
            if (!goOnAfter(QStringLiteral("Griddefinitiondatei \"%s\" kann nicht geladen werden!\\nSprache : %s\\nFehlerText : %s\\n\\nWeiter?"),
                           QStringLiteral("sAddSprache_362"), info.fileName(), name, errorText(e)))
                return false;
        }
    }
    return true;
}

void TFAddSprachen::createMenuFile(const QString& code)
{
    const QString prog = progName();
    if (!paths::isSafeFileName(prog))
        return;
    QStringList section;
    // Only the MENUE section of the Menue list is taken.
    sIniSection(BasisDefs().List(QStringLiteral("Menue")), section, QStringLiteral("MENUE"));
    QStringList lines;
    for (const QString& line : std::as_const(section)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The caption is field 1 of the comma-separated value after '='. A line without '=' gives
        // an empty caption and is skipped, as are "-" entries.
        const QString caption = sGetField(eq < 0 ? QString() : line.mid(eq + 1), 1, QLatin1Char(','), false);
        if (caption.trimmed().isEmpty() || caption == QLatin1String("-"))
            continue;
        // The caption serves as both key and starting text.
        lines << languageLine(caption, caption);
    }
    // Without any caption, no menu file is written or touched.
    if (lines.isEmpty())
        return;
    status(prog + QStringLiteral("_MENUE.") + code + QStringLiteral(".TXT"));
    // The file is "<prog>_MENUE.<code>.TXT" in the language folder. Existing keys keep their texts
    // and only new captions are appended.
    writeKeepingExisting(languageFolder() + prog + QStringLiteral("_MENUE.") + code + QStringLiteral(".TXT"), lines);
}

} // namespace vamo::forms
