#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/MemTable.h"
#include "framework/forms/AddSprachen.h"
#include "framework/forms/LanguageFile.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace vamo::forms;

namespace {

const QChar A6(0xA6);
const QChar FF(0xFF);

QString line(const QString& key, const QString& text, const QString& translation = {})
{
    return key + A6 + text + A6 + translation + FF;
}

struct AddSprachenTest : ::testing::Test {
    vamo::test::TempDir dir;
    QString savedExe, savedProg;
    std::vector<MessageRequest> messages;
    int answer = mrYes;
    std::unique_ptr<TFAddSprachen> form;

    void SetUp() override
    {
        savedExe = BasisDefs().GetValue(QStringLiteral("ExePath"));
        savedProg = BasisDefs().GetValue(QStringLiteral("ProgName"));
        BasisDefs().SetValue(QStringLiteral("ExePath"), dir.path() + QLatin1Char('/'));
        BasisDefs().SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        BasisDefs().SetValue(QStringLiteral("Zoom"), QString());
        QDir(dir.path()).mkpath(QStringLiteral("Sprachen"));
        QDir(dir.path()).mkpath(QStringLiteral("Masken"));
        setMessageSeam([this](const MessageRequest& r) {
            messages.push_back(r);
            return answer;
        });
        form.reset(TsForm::create<TFAddSprachen>(nullptr));
    }
    void TearDown() override
    {
        form.reset();
        setMessageSeam({});
        BasisDefs().SetValue(QStringLiteral("ExePath"), savedExe);
        BasisDefs().SetValue(QStringLiteral("ProgName"), savedProg);
        BasisDefs().List(QStringLiteral("Menue")).clear();
    }
    QString sprachen(const QString& name) const { return dir.path() + QStringLiteral("/Sprachen/") + name; }
    static QStringList names(QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->data(Qt::UserRole).toString();
        return out;
    }
};

} // namespace

TEST_F(AddSprachenTest, ExistingLanguagesAreListedApart)
{
    writeLanguageFile(sprachen(QStringLiteral("VAMO.DEU.TXT")), {});
    writeLanguageFile(sprachen(QStringLiteral("vamo.eng.txt")), {});
    form->FillLanguages();
    EXPECT_EQ(names(form->GR_Alt), QStringList({"DEU", "ENG"})); // sorted by name
    EXPECT_FALSE(names(form->GR_Alle).contains(QStringLiteral("ENG")));
    EXPECT_EQ(form->TA_Alle->RecordCount() + form->TA_Alt->RecordCount(), int(TFAddSprachen::knownLanguages().size()));
    QStringList shown;
    for (int i = 0; i < form->GR_Alle->count(); ++i)
        shown << form->GR_Alle->item(i)->text();
    EXPECT_LT(shown.indexOf(QStringLiteral("Dänisch")), shown.indexOf(QStringLiteral("Englisch (USA)")));
}

TEST_F(AddSprachenTest, GermanCannotBeDeleted)
{
    writeLanguageFile(sprachen(QStringLiteral("VAMO.DEU.TXT")), {});
    EXPECT_FALSE(form->DeleteLanguage(QStringLiteral("DEU")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].key, "SADDSPRACHE_415");
    EXPECT_EQ(messages[0].text, "Die Sprache 'Deutsch (Deutschland)' darf nicht gelöscht werden.");
    EXPECT_TRUE(QFile::exists(sprachen(QStringLiteral("VAMO.DEU.TXT"))));
}

TEST_F(AddSprachenTest, DeletingALanguageRemovesItsFilesOnly)
{
    for (const char* f : {"VAMO.ENG.TXT", "KST.eng.txt", "Konten.ENG.GBTN", "Liste.ENG.GDEF", "VAMO.FRA.TXT", "ENG.txt"})
        writeLanguageFile(sprachen(QLatin1String(f)), {});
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
    writeLanguageFile(sprachen(QStringLiteral("VAMO.DEU.TXT")),
                      {line("sform_99", "Abbrechen?"), line("sform_100", "Weiter", "Weiter")});
    // An existing program file keeps its lines; only keys it lacks are added.
    writeLanguageFile(sprachen(QStringLiteral("VAMO.ENG.TXT")), {line("sform_99", "Abbrechen?", "Cancel?")});
    QFile design(QStringLiteral(":/designs/TFAddSprachen.txt"));
    ASSERT_TRUE(design.open(QIODevice::ReadOnly));
    dir.write(QStringLiteral("Masken/SPR.txt"), design.readAll()
                                                    .replace("Caption = 'Sprache hinzuf'#252'gen'", "Caption = 'Sprachen'")
                                                    .replace("Caption = 'Verf'#252'gbare Sprachen'", "Caption = 'Alle'"));
    BasisDefs().List(QStringLiteral("Menue")) = QStringList{
        QStringLiteral("[MENUE]"), QStringLiteral("1=M1,Datei,x"), QStringLiteral("2=M2,-,x"), QStringLiteral("3=M3, ,x"),
        QStringLiteral("4=M4,Konten,y"), QStringLiteral("[ANDERES]"), QStringLiteral("5=M5,Nicht,z")};

    EXPECT_TRUE(form->CreateLanguage(QStringLiteral("Englisch (Großbritannien)"), QStringLiteral("ENG")));
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();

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
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("CanLoadSprache")), QString());

    // A second run merges: a translation made in the meantime stays.
    writeLanguageFile(sprachen(QStringLiteral("TFAddSprachen.ENG.txt")),
                      QStringList(formFile).replaceInStrings(line("Caption", QStringLiteral("Sprache hinzufügen")),
                                                             line("Caption", QStringLiteral("Sprache hinzufügen"), "Add language")));
    EXPECT_TRUE(form->CreateLanguage(QStringLiteral("Englisch (Großbritannien)"), QStringLiteral("ENG")));
    EXPECT_TRUE(readLanguageFile(sprachen(QStringLiteral("TFAddSprachen.ENG.txt")))
                    .contains(line("Caption", QStringLiteral("Sprache hinzufügen"), "Add language")));
}

TEST_F(AddSprachenTest, GermanGetsNoProgramTextFileAndUnsafeCodesAreRefused)
{
    writeLanguageFile(sprachen(QStringLiteral("VAMO.DEU.TXT")), {line("sform_99", "Abbrechen?")});
    EXPECT_TRUE(form->CreateLanguage(QStringLiteral("Deutsch (Deutschland)"), QStringLiteral("DEU")));
    EXPECT_EQ(readLanguageFile(sprachen(QStringLiteral("VAMO.DEU.TXT"))), QStringList({line("sform_99", "Abbrechen?")}));
    EXPECT_TRUE(QFile::exists(sprachen(QStringLiteral("TFAddSprachen.DEU.txt"))));
    EXPECT_THROW(form->CreateLanguage(QStringLiteral("x"), QStringLiteral("../X")), EVamo);
}

TEST_F(AddSprachenTest, ClosingIsRefusedWhileLanguageFilesAreCreated)
{
    form->show();
    BasisDefs().SetValue(QStringLiteral("CanLoadSprache"), QStringLiteral("0"));
    EXPECT_FALSE(form->close());
    BasisDefs().SetValue(QStringLiteral("CanLoadSprache"), QString());
    EXPECT_TRUE(form->close());
}
