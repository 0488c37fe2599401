/*
 * Tests the form that manages the program's language files under the temporary "Sprachen" folder.
 * It lists present and missing languages, deletes a language's files, and creates or merges the
 * files of a new language. The fixture points ExePath at a fresh directory and records every
 * message instead of showing it. Each test writes input files, calls FillLanguages, DeleteLanguage
 * or CreateLanguage on one form instance, then reads the results back. The results are the files
 * on disk, the form's tables and the recorded messages.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/MemTable.h"
#include "framework/forms/AddSprachen.h"
#include "framework/forms/LanguageFile.h"
#include "framework/grid/GridLayout.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include "framework/grid/TsGrid.h"
#include <gtest/gtest.h>

using namespace vamo::forms;

namespace {

const QChar A6(0xA6);
const QChar FF(0xFF);

// Builds one language file entry: key, source text and translation joined by A6 and closed by FF,
// so expectations compare whole entries; the translation defaults to empty, as for newly added
// keys.
QString line(const QString& key, const QString& text, const QString& translation = {})
{
    return key + A6 + text + A6 + translation + FF;
}

// Holds one form per test, built after the paths are set, since the form reads ExePath and
// ProgName when it works.
struct AddSprachenTest : ::testing::Test {
    vamo::test::TempDir dir;
    QString savedExe, savedProg;
    std::vector<MessageRequest> messages;
    // Reply the message seam hands back to every question; tests set mrNo to take the refusing
    // branch.
    int answer = mrYes;
    std::unique_ptr<TFAddSprachen> form;

    void SetUp() override
    {
        // The old values are kept so TearDown can restore them for tests outside this fixture.
        savedExe = BasisDefs().GetValue(QStringLiteral("ExePath"));
        savedProg = BasisDefs().GetValue(QStringLiteral("ProgName"));
        BasisDefs().SetValue(QStringLiteral("ExePath"), dir.path() + QLatin1Char('/'));
        BasisDefs().SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        // An empty Zoom keeps form geometry unscaled.
        BasisDefs().SetValue(QStringLiteral("Zoom"), QString());
        QDir(dir.path()).mkpath(QStringLiteral("Sprachen"));
        QDir(dir.path()).mkpath(QStringLiteral("Masken"));
        // Records each request and answers with the current answer, so no dialog opens and a test
        // can check key and text.
        setMessageSeam([this](const MessageRequest& r) {
            messages.push_back(r);
            return answer;
        });
        // Created last, after ExePath, the folders and the seam are in place.
        form.reset(TsForm::create<TFAddSprachen>(nullptr));
    }
    void TearDown() override
    {
        // The form goes before the seam is cleared, so anything it shows while closing is still
        // captured.
        form.reset();
        setMessageSeam({});
        BasisDefs().SetValue(QStringLiteral("ExePath"), savedExe);
        BasisDefs().SetValue(QStringLiteral("ProgName"), savedProg);
        // Clears state that single tests set (menu list, client path), so it cannot leak into the
        // next test.
        BasisDefs().List(QStringLiteral("Menue")).clear();
        BasisDefs().SetValue(QStringLiteral("MandPfad"), QString());
    }
    QString sprachen(const QString& name) const { return dir.path() + QStringLiteral("/Sprachen/") + name; }
    // A field of every row of a table, in its order.
    static QStringList rows(TkbmMemTable* table, const char* field)
    {
        QStringList out;
        // Walks the table from First to Eof.
        for (table->First(); !table->Eof(); table->Next())
            out << table->FieldByName(QLatin1String(field)).AsString();
        // Rewinds so later reads or the grid see the table at its first record again.
        table->First();
        return out;
    }
};

TEST_F(AddSprachenTest, ExistingLanguagesAreListedApart)
{
    // File names differ in case; the extension is matched whatever its case, so both count as
    // existing.
    writeLanguageFile(sprachen(QStringLiteral("VAMO.DEU.TXT")), {});
    writeLanguageFile(sprachen(QStringLiteral("vamo.eng.txt")), {});
    form->FillLanguages();
    EXPECT_EQ(rows(form->TA_Alt, "Ext"), QStringList({"DEU", "ENG"})); // sorted by name
    EXPECT_FALSE(rows(form->TA_Alle, "Ext").contains(QStringLiteral("ENG")));
    // Every known language sits in exactly one of the two tables.
    EXPECT_EQ(form->TA_Alle->RecordCount() + form->TA_Alt->RecordCount(), int(TFAddSprachen::knownLanguages().size()));
    const QStringList shown = rows(form->TA_Alle, "Name");
    EXPECT_EQ(form->GR_Alle->DataSet(), form->TA_Alle);
    EXPECT_EQ(form->GR_Alle->model()->rowCount(), form->TA_Alle->RecordCount());
    // The available languages are ordered by name.
    EXPECT_LT(shown.indexOf(QStringLiteral("Dänisch")), shown.indexOf(QStringLiteral("Englisch (USA)")));
}

TEST_F(AddSprachenTest, GermanCannotBeDeleted)
{
    writeLanguageFile(sprachen(QStringLiteral("VAMO.DEU.TXT")), {});
    // German is refused before any question, so exactly one message is recorded and the file
    // stays.
    EXPECT_FALSE(form->DeleteLanguage(QStringLiteral("DEU")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].key, "SADDSPRACHE_415");
    EXPECT_EQ(messages[0].text, "Die Sprache 'Deutsch (Deutschland)' darf nicht gelöscht werden.");
    EXPECT_TRUE(QFile::exists(sprachen(QStringLiteral("VAMO.DEU.TXT"))));
}

TEST_F(AddSprachenTest, DeletingALanguageRemovesItsFilesOnly)
{
    // Only names with ENG as the middle segment belong to English, in any case and with any prefix
    // or suffix; "ENG.txt" has no prefix and survives, as does the French file.
    for (const char* f : {"VAMO.ENG.TXT", "KST.eng.txt", "Konten.ENG.GBTN", "Liste.ENG.GDEF", "VAMO.FRA.TXT", "ENG.txt"})
        writeLanguageFile(sprachen(QLatin1String(f)), {});
    // The deletion is confirmed first; declining leaves every file in place.
    answer = mrNo;
    EXPECT_FALSE(form->DeleteLanguage(QStringLiteral("ENG")));
    EXPECT_TRUE(QFile::exists(sprachen(QStringLiteral("VAMO.ENG.TXT"))));
    answer = mrYes;
    EXPECT_TRUE(form->DeleteLanguage(QStringLiteral("ENG")));
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/Sprachen")).entryList(QDir::Files, QDir::Name),
              QStringList({"ENG.txt", "VAMO.FRA.TXT"}));
}

TEST_F(AddSprachenTest, CreateLanguageWritesProgramFormMaskAndMenuFiles)
{
    // German is the source: each key of VAMO.DEU.TXT is offered to the new language, but its
    // translations are not copied.
    writeLanguageFile(sprachen(QStringLiteral("VAMO.DEU.TXT")),
                      {line("sform_99", "Abbrechen?"), line("sform_100", "Weiter", "Weiter")});
    // An existing program file keeps its lines; only keys it lacks are added.
    writeLanguageFile(sprachen(QStringLiteral("VAMO.ENG.TXT")), {line("sform_99", "Abbrechen?", "Cancel?")});
    QFile design(QStringLiteral(":/designs/TFAddSprachen.txt"));
    ASSERT_TRUE(design.open(QIODevice::ReadOnly));
    // A mask with changed captions proves mask files are translated from their own text, not from
    // the built-in design.
    dir.write(QStringLiteral("Masken/SPR.txt"), design.readAll()
                                                    .replace("Caption = 'Sprache hinzuf'#252'gen'", "Caption = 'Sprachen'")
                                                    .replace("Caption = 'Verf'#252'gbare Sprachen'", "Caption = 'Alle'"));
    // Only entries of the [MENUE] section go into the menu file; captions "-" and blank are
    // skipped, so M1 and M4 remain while M2, M3 and M5 do not.
    BasisDefs().List(QStringLiteral("Menue")) = QStringList{
        QStringLiteral("[MENUE]"), QStringLiteral("1=M1,Datei,x"), QStringLiteral("2=M2,-,x"), QStringLiteral("3=M3, ,x"),
        QStringLiteral("4=M4,Konten,y"), QStringLiteral("[ANDERES]"), QStringLiteral("5=M5,Nicht,z")};

    EXPECT_TRUE(form->CreateLanguage(QStringLiteral("Englisch (Großbritannien)"), QStringLiteral("ENG")));
    // The streamed text is only evaluated when the check fails, and then the vector is not empty.
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();

    // The existing English line with "Cancel?" is kept as is; sform_100 is appended with an empty
    // translation.
    EXPECT_EQ(readLanguageFile(sprachen(QStringLiteral("VAMO.ENG.TXT"))),
              QStringList({line("sform_99", "Abbrechen?", "Cancel?"), line("sform_100", "Weiter")}));
    const QStringList formFile = readLanguageFile(sprachen(QStringLiteral("TFAddSprachen.ENG.txt")));
    EXPECT_TRUE(formFile.contains(line("Caption", QStringLiteral("Sprache hinzufügen"))));
    EXPECT_TRUE(formFile.contains(line("SB_toAlle.Hint", QStringLiteral("Sprache löschen"))));
    const QStringList maskFile = readLanguageFile(sprachen(QStringLiteral("SPR.ENG.txt")));
    EXPECT_TRUE(maskFile.contains(line("Caption", "Sprachen")));
    EXPECT_TRUE(maskFile.contains(line("LA_Alle.Caption", "Alle")));
    EXPECT_EQ(readLanguageFile(sprachen(QStringLiteral("VAMO_MENUE.ENG.TXT"))),
              QStringList({line("Datei", "Datei"), line("Konten", "Konten")}));
    // The busy flag is empty again once the run ends, which also lets the form close.
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("CanLoadSprache")), QString());

    // A second run merges: a translation made in the meantime stays.
    writeLanguageFile(sprachen(QStringLiteral("TFAddSprachen.ENG.txt")),
                      QStringList(formFile).replaceInStrings(line("Caption", QStringLiteral("Sprache hinzufügen")),
                                                             line("Caption", QStringLiteral("Sprache hinzufügen"), "Add language")));
    // A second run must merge into the present form file rather than overwrite it.
    EXPECT_TRUE(form->CreateLanguage(QStringLiteral("Englisch (Großbritannien)"), QStringLiteral("ENG")));
    EXPECT_TRUE(readLanguageFile(sprachen(QStringLiteral("TFAddSprachen.ENG.txt")))
                    .contains(line("Caption", QStringLiteral("Sprache hinzufügen"), "Add language")));
}

TEST_F(AddSprachenTest, GermanGetsNoProgramTextFileAndUnsafeCodesAreRefused)
{
    writeLanguageFile(sprachen(QStringLiteral("VAMO.DEU.TXT")), {line("sform_99", "Abbrechen?")});
    // For German the program text file is left untouched, while form files are still written.
    EXPECT_TRUE(form->CreateLanguage(QStringLiteral("Deutsch (Deutschland)"), QStringLiteral("DEU")));
    EXPECT_EQ(readLanguageFile(sprachen(QStringLiteral("VAMO.DEU.TXT"))), QStringList({line("sform_99", "Abbrechen?")}));
    EXPECT_TRUE(QFile::exists(sprachen(QStringLiteral("TFAddSprachen.DEU.txt"))));
    // A code that could leave the Sprachen folder is refused by an exception rather than by a
    // message.
    EXPECT_THROW(form->CreateLanguage(QStringLiteral("x"), QStringLiteral("../X")), EVamo);
}

TEST_F(AddSprachenTest, ClosingIsRefusedWhileLanguageFilesAreCreated)
{
    form->show();
    // "0" marks a creation run in progress, and while it stands the form refuses to close.
    BasisDefs().SetValue(QStringLiteral("CanLoadSprache"), QStringLiteral("0"));
    EXPECT_FALSE(form->close());
    BasisDefs().SetValue(QStringLiteral("CanLoadSprache"), QString());
    EXPECT_TRUE(form->close());
}

// Builds a grid column with only the fields the layout translation reads.
vamo::grid::TColumnEh column(const QString& field, const QString& caption, const QString& hint = {})
{
    vamo::grid::TColumnEh c;
    c.FieldName = field;
    c.Title.Caption = caption;
    c.Title.Hint = hint;
    return c;
}

TEST_F(AddSprachenTest, CreateLanguageWritesGridLayoutFilesKeepingTheirTranslations)
{
    // The client folder under MandPfad is a second source of grid layouts, next to the program's
    // Grids folder.
    const QString client = dir.path() + QStringLiteral("/Mandanten/M1/");
    BasisDefs().SetValue(QStringLiteral("MandPfad"), client);
    vamo::grid::TColumnsWrapper konten;
    // The third column has no field name, so its key falls back to its index, "Columns[2]".
    konten.Columns = {column("KTNR", "Konto", "Kontonummer"), column("BEZ", "Bezeichnung"), column({}, "Summe")};
    vamo::grid::writeLayoutFile(dir.path() + QStringLiteral("/Grids/KONTEN.GDEF"), konten);
    vamo::grid::TColumnsWrapper kst;
    kst.Columns = {column("KSTNR", "Kostenstelle")};
    vamo::grid::writeLayoutFile(client + QStringLiteral("Grids/KST_ADMIN.GDEF"), kst);
    // An empty layout yields no texts and so no language file.
    dir.write(QStringLiteral("Grids/LEER.GDEF"), QByteArray());
    // Existing translations and keys with no matching column (ALT) are kept; new keys are appended
    // after them.
    writeLanguageFile(sprachen(QStringLiteral("KONTEN.ENG.GDEF")),
                      {line("Columns[KTNR].Title.Caption", "Konto", "Account"), line("Columns[ALT].Title.Caption", "Alt", "Old")});

    EXPECT_TRUE(form->CreateLanguage(QStringLiteral("Englisch (Großbritannien)"), QStringLiteral("ENG")));
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();

    EXPECT_EQ(readLanguageFile(sprachen(QStringLiteral("KONTEN.ENG.GDEF"))),
              QStringList({line("Columns[KTNR].Title.Caption", "Konto", "Account"), line("Columns[ALT].Title.Caption", "Alt", "Old"),
                           line("Columns[KTNR].Title.Hint", "Kontonummer"), line("Columns[BEZ].Title.Caption", "Bezeichnung"),
                           line("Columns[2].Title.Caption", "Summe")}));
    EXPECT_EQ(readLanguageFile(sprachen(QStringLiteral("KST_ADMIN.ENG.GDEF"))),
              QStringList({line("Columns[KSTNR].Title.Caption", "Kostenstelle")}));
    // No file is written when a layout has nothing to translate.
    EXPECT_FALSE(QFile::exists(sprachen(QStringLiteral("LEER.ENG.GDEF"))));
}

TEST_F(AddSprachenTest, CreateLanguageWritesLookupListFilesWithTheirGridTexts)
{
    const QString client = dir.path() + QStringLiteral("/Mandanten/M1/");
    BasisDefs().SetValue(QStringLiteral("MandPfad"), client);
    // Lookup list design: the form caption, the grid columns and the button caption are
    // translatable, while OnClick is a handler and yields no entry.
    const QByteArray list = "object FGridButton: TFGridButton\n"
                            "  Caption = 'Kostenstellen'\n"
                            "  object GR_Liste: TsGrid\n"
                            "    Columns = <\n"
                            "      item\n"
                            "        FieldName = 'KSTNR'\n"
                            "        Title.Caption = 'Nummer'\n"
                            "      end\n"
                            "      item\n"
                            "        Title.Caption = 'Gr'#246#223'e'\n"
                            "      end>\n"
                            "  end\n"
                            "  object BT_OK: TButton\n"
                            "    Caption = 'OK'\n"
                            "    OnClick = BT_OKClick\n"
                            "  end\n"
                            "end\n";
    dir.write(QStringLiteral("Grids/KOSTENSTELLEN.GBTN"), list);
    // The client's list of the same name replaces the program's.
    QDir().mkpath(client + QStringLiteral("Grids"));
    QFile own(client + QStringLiteral("Grids/kostenstellen.gbtn"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write(QByteArray(list).replace("'Kostenstellen'", "'Eigene Kostenstellen'"));
    own.close();

    EXPECT_TRUE(form->CreateLanguage(QStringLiteral("Englisch (Großbritannien)"), QStringLiteral("ENG")));
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();

    // No file is written for the program's own version, only for the client's.
    EXPECT_FALSE(QFile::exists(sprachen(QStringLiteral("KOSTENSTELLEN.ENG.GBTN"))));
    // Keys carry the component name as prefix, and a column without a field uses its index, here
    // 1.
    EXPECT_EQ(readLanguageFile(sprachen(QStringLiteral("kostenstellen.ENG.GBTN"))),
              QStringList({line("Caption", "Eigene Kostenstellen"), line("GR_Liste.Columns[KSTNR].Title.Caption", "Nummer"),
                           line("GR_Liste.Columns[1].Title.Caption", QStringLiteral("Größe")), line("BT_OK.Caption", "OK")}));
}

TEST_F(AddSprachenTest, AFaultyLookupListAsksAndNoEndsTheRun)
{
    // A.GBTN is not a form, so loading it raises the question; answering mrNo ends the whole run
    // with false.
    dir.write(QStringLiteral("Grids/A.GBTN"), "kein Formular");
    dir.write(QStringLiteral("Grids/B.GBTN"), "object F: TFGridButton\n  Caption = 'B'\nend\n");
    answer = mrNo;
    EXPECT_FALSE(form->CreateLanguage(QStringLiteral("Englisch (Großbritannien)"), QStringLiteral("ENG")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].key, QStringLiteral("SADDSPRACHE_320"));
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Gridbuttondatei \"A.GBTN\" kann nicht geladen werden!"))) << messages[0].text.toStdString();
    // B.GBTN is valid but no file is written for it once the run has been ended.
    EXPECT_FALSE(QFile::exists(sprachen(QStringLiteral("B.ENG.GBTN"))));
}

} // namespace
