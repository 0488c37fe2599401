/*
 * Tests the language files of forms. Each line holds a key, the design text and a translation,
 * separated by kA6 and ended by kFF. A form collects its texts by property path when it is
 * created, then applies ExePath/Sprachen/<name>.<Sprache>.txt, or a mask's own file first. Merge,
 * save and escape rules are checked here as well. The fixture points ExePath at a temporary
 * directory, sets Sprache to ENG and clears Zoom and CanLoadSprache. It also routes message
 * dialogs to a seam that records each request and returns answer.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/LanguageFile.h"
#include "framework/forms/PropertyPath.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/TsForm.h"
#include "TestClasses.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vamo::forms;

namespace {

const QChar kA6(0xA6);
const QChar kFF(0xFF);

// With no translation, a line ends right after the second kA6, just before kFF.
QString expectedLine(const QString& key, const QString& text, const QString& translation = {})
{
    return key + kA6 + text + kA6 + translation + kFF;
}

// ED_Leer has no text, so it gives no line. BT_OK's OnClick needs the handler that TFLangForm
// registers.
const char* const kLangDesign = "object FLang: TFLangForm\n"
                                "  ClientWidth = 300\n  ClientHeight = 200\n  Caption = 'Konten'\n  Hint = 'Liste'\n"
                                "  object LA_Name: TLabel\n    Left = 8\n    Top = 8\n    Caption = 'Name:'\n  end\n"
                                "  object ME_Notiz: TMemo\n    Left = 8\n    Top = 30\n    Lines.Strings = (\n      'Zeile 1'\n      'Zeile 2')\n"
                                "    TabOrder = 0\n  end\n"
                                "  object ED_Leer: TEdit\n    Left = 8\n    Top = 130\n    TabOrder = 1\n  end\n"
                                "  object BT_OK: TButton\n    Left = 200\n    Top = 160\n    Caption = 'OK'\n    TabOrder = 2\n"
                                "    OnClick = BT_OKClick\n  end\n"
                                "end\n";

// The form supplies its design, the BT_OKClick handler that binding needs, and the two typed
// fields filled by bindFields after the build.
class TFLangForm : public TsForm {
    Q_OBJECT
public:
    using TsForm::TsForm;
    QLabel* LA_Name = nullptr;
    QPushButton* BT_OK = nullptr;

protected:
    QByteArray builtInDesign() const override { return kLangDesign; }
    void registerHandlers(HandlerTable& h) override { h.addNotify(QStringLiteral("BT_OKClick"), [](QObject*) {}); }
    void bindFields(ComponentBinder& b) override { b.bind(LA_Name, QStringLiteral("LA_Name")).bind(BT_OK, QStringLiteral("BT_OK")); }
};

struct LanguageFileTest : ::testing::Test {
    vamo::test::TempDir dir;
    QString savedExe;
    std::vector<MessageRequest> messages;
    // Every message the seam sees is answered with this value. Tests change it before the call
    // that will ask.
    int answer = mrNo;

    void SetUp() override
    {
        // The old ExePath is kept for TearDown, and the new one ends in a slash. TearDown resets
        // Sprache to DEU, not to a saved value.
        savedExe = BasisDefs().GetValue(QStringLiteral("ExePath"));
        BasisDefs().SetValue(QStringLiteral("ExePath"), dir.path() + QLatin1Char('/'));
        BasisDefs().SetValue(QStringLiteral("Sprache"), QStringLiteral("ENG"));
        BasisDefs().SetValue(QStringLiteral("Zoom"), QString());
        BasisDefs().SetValue(QStringLiteral("CanLoadSprache"), QString());
        QDir(dir.path()).mkpath(QStringLiteral("Sprachen"));
        setMessageSeam([this](const MessageRequest& r) {
            messages.push_back(r);
            return answer;
        });
    }
    void TearDown() override
    {
        setMessageSeam({});
        BasisDefs().SetValue(QStringLiteral("ExePath"), savedExe);
        BasisDefs().SetValue(QStringLiteral("Sprache"), QStringLiteral("DEU"));
        BasisDefs().SetValue(QStringLiteral("CanLoadSprache"), QString());
    }
    QString sprachen(const QString& name) const { return dir.path() + QStringLiteral("/Sprachen/") + name; }
    void writeLines(const QString& name, const QStringList& lines) const { writeLanguageFile(sprachen(name), lines); }
};

TEST_F(LanguageFileTest, FormTextsAreCollectedByPropertyPath)
{
    std::unique_ptr<TFLangForm> form(TsForm::create<TFLangForm>(nullptr));
    // ED_Leer is absent because its text is empty. The memo's two lines become one value joined by
    // a backslash-n escape.
    const QStringList texts = formTexts(form.get());
    // Declaration order: Hint belongs to the control base, Caption to the form.
    EXPECT_EQ(texts, QStringList({expectedLine("Hint", "Liste"), expectedLine("Caption", "Konten"), expectedLine("LA_Name.Caption", "Name:"),
                                  expectedLine("ME_Notiz.Lines.Text", "Zeile 1\\nZeile 2"), expectedLine("BT_OK.Caption", "OK")}));
    // Collected before any translation, on creation.
    EXPECT_EQ(form->untranslatedTexts, texts);
}

TEST_F(LanguageFileTest, CollectionItemsAreKeyedByFieldNameOrPosition)
{
    auto registry = test::makeTestRegistry();
    QWidget root;
    ComponentBuilder builder(*registry);
    builder.build(readStreamBytes("object F: TFKostenstellen\n"
                                  "  object GR_Liste: TsGrid\n    Columns = <\n"
                                  "      item\n        FieldName = 'KTNR'\n        Title.Caption = 'Konto'\n      end\n"
                                  "      item\n        Title.Caption = 'Summe'\n      end>\n  end\n"
                                  "end\n"),
                  &root, *registry->find(QStringLiteral("TFKostenstellen")));
    // A column with a FieldName is keyed by it, as KTNR is. A column without one is keyed by its
    // zero-based position, which is 1 for the second.
    EXPECT_EQ(formTexts(&root), QStringList({expectedLine("GR_Liste.Columns[KTNR].Title.Caption", "Konto"),
                                             expectedLine("GR_Liste.Columns[1].Title.Caption", "Summe")}));
}

TEST_F(LanguageFileTest, TextsAreEscaped)
{
    QStringList lines;
    // Escaping traced: the CR LF pair becomes one \n, the tab becomes \t, and the kA6 inside the
    // text becomes \x. So the line can never be split at a separator.
    AddTextLine(QStringLiteral("X.Caption"), QStringLiteral("a\r\nb\tc") + kA6 + QStringLiteral("d"), lines);
    EXPECT_EQ(lines, QStringList({expectedLine("X.Caption", "a\\nb\\tc\\xd")}));
}

TEST_F(LanguageFileTest, MergeKeepsTranslationsAndAppendsNewKeys)
{
    // target is changed in place by MergeLanguageLines, which is why the loop takes each case by
    // non-const reference.
    struct Case {
        const char* name;
        QStringList target;
        QStringList source;
        QStringList expected;
    } cases[] = {
        {"source without translation keeps the file's", {expectedLine("Caption", "Konten", "Accounts")},
         {expectedLine("CAPTION", "Konten neu")}, {expectedLine("CAPTION", "Konten neu", "Accounts")}},
        {"source translation wins", {expectedLine("Caption", "Konten", "Accounts")}, {expectedLine("Caption", "Konten", "Ledger")},
         {expectedLine("Caption", "Konten", "Ledger")}},
        {"blank translation counts as none", {expectedLine("Caption", "Konten", "Accounts")}, {expectedLine("Caption", "Konten", "  ")},
         {expectedLine("Caption", "Konten", "Accounts")}},
        {"new keys are appended, others stay", {expectedLine("A.Caption", "a", "x")}, {expectedLine("B.Caption", "b")},
         {expectedLine("A.Caption", "a", "x"), expectedLine("B.Caption", "b")}},
        {"every target languageLine of a key is rewritten", {expectedLine("K", "1", "x"), expectedLine("k", "2")}, {expectedLine("K", "3")},
         {expectedLine("K", "3", "x"), expectedLine("K", "3")}},
    };
    for (Case& c : cases) {
        MergeLanguageLines(c.target, c.source);
        EXPECT_EQ(c.target, c.expected) << c.name;
    }
}

TEST_F(LanguageFileTest, FileIsWindows1252WithCrLfLines)
{
    const QStringList lines{expectedLine("LA_Name.Caption", QStringLiteral("Größe:"), QStringLiteral("Size:")), expectedLine("Caption", "Konten")};
    // Each character becomes one Windows-1252 byte, kA6 and kFF included, and each line ends in
    // CRLF. readLanguageFile must give back the same lines.
    writeLines(QStringLiteral("X.ENG.txt"), lines);
    const QByteArray bytes = vamo::test::readAll(sprachen(QStringLiteral("X.ENG.txt")));
    EXPECT_EQ(bytes, QByteArray("LA_Name.Caption\xA6Gr\xF6\xDF" "e:\xA6Size:\xFF\r\nCaption\xA6Konten\xA6\xFF\r\n"));
    EXPECT_EQ(readLanguageFile(sprachen(QStringLiteral("X.ENG.txt"))), lines);
}

TEST_F(LanguageFileTest, LanguageFileTranslatesTheForm)
{
    // The file is found although its name's case differs from the class and the language. Matching
    // goes by key: ME_Notiz applies despite a different source text, LA_Fehlt matches nothing, and
    // an empty translation leaves BT_OK at OK.
    writeLines(QStringLiteral("tflangform.eng.TXT"),
               {expectedLine("Caption", "Konten", "Accounts"), expectedLine("LA_Name.Caption", "Name:", "Name\\tfirst"),
                expectedLine("ME_Notiz.Lines.Text", "x", "Line 1\\nLine 2"), expectedLine("LA_Fehlt.Caption", "x", "gone"),
                expectedLine("BT_OK.Caption", "OK", ""), expectedLine("BT_OK.OnClick", "", "Unbekannt")});
    std::unique_ptr<TFLangForm> form(TsForm::create<TFLangForm>(nullptr));
    EXPECT_EQ(form->windowTitle(), "Accounts");
    EXPECT_EQ(form->LA_Name->text(), "Name\tfirst");
    // Escaped \n in the translation becomes CR LF in the memo's text.
    EXPECT_EQ(propertyPathText(form.get(), QStringLiteral("ME_Notiz.Lines.Text")), "Line 1\r\nLine 2");
    EXPECT_EQ(form->BT_OK->text(), "OK");
    // The untranslated texts are those of the design.
    EXPECT_TRUE(form->untranslatedTexts.contains(expectedLine("Caption", "Konten")));
}

TEST_F(LanguageFileTest, NothingIsAppliedWhileLoadingIsSwitchedOff)
{
    writeLines(QStringLiteral("TFLangForm.ENG.txt"), {expectedLine("Caption", "Konten", "Accounts")});
    // With CanLoadSprache set to 0, neither translation nor text collection happens.
    BasisDefs().SetValue(QStringLiteral("CanLoadSprache"), QStringLiteral("0"));
    std::unique_ptr<TFLangForm> form(TsForm::create<TFLangForm>(nullptr));
    EXPECT_EQ(form->windowTitle(), "Konten");
    EXPECT_TRUE(form->untranslatedTexts.isEmpty());
}

TEST_F(LanguageFileTest, MaskLanguageFileComesBeforeTheFormsFile)
{
    QDir(dir.path()).mkpath(QStringLiteral("Masken"));
    // The mask differs from the design only in its Caption. The translation still applies by key,
    // so the form's file is used as long as the mask has no file of its own.
    const QString mask = dir.write(QStringLiteral("Masken/KST.txt"), QByteArray(kLangDesign).replace("'Konten'", "'Kostenstellen'"));
    writeLines(QStringLiteral("TFLangForm.ENG.txt"), {expectedLine("Caption", "Konten", "Accounts")});
    {
        std::unique_ptr<TFLangForm> form(TsForm::create<TFLangForm>(nullptr, mask));
        EXPECT_EQ(form->windowTitle(), "Accounts"); // no file of the mask: the form's
    }
    // Once KST.ENG.txt exists, the mask's file is used instead of the form's.
    writeLines(QStringLiteral("KST.ENG.txt"), {expectedLine("Caption", "Kostenstellen", "Cost centres")});
    std::unique_ptr<TFLangForm> form(TsForm::create<TFLangForm>(nullptr, mask));
    EXPECT_EQ(form->windowTitle(), "Cost centres");
    EXPECT_EQ(maskLanguageFile(mask), sprachen(QStringLiteral("KST.ENG.txt")));
}

TEST_F(LanguageFileTest, SaveLanguageRecordsTheShownTranslation)
{
    writeLines(QStringLiteral("TFLangForm.ENG.txt"), {expectedLine("Caption", "Konten", "Accounts")});
    std::unique_ptr<TFLangForm> form(TsForm::create<TFLangForm>(nullptr));
    form->LA_Name->setText(QStringLiteral("Name (en):"));
    // Both the widget and the property path are set so the saved translation reflects what is
    // shown.
    setPropertyPath(form.get(), QStringLiteral("LA_Name.Caption"), QStringLiteral("Name (en):"));
    const QString file = sprachen(QStringLiteral("Neu.ENG.txt"));
    form->SaveLanguage(file, true, false);
    const QStringList written = readLanguageFile(file);
    // Index 0 holds Hint. Each line keeps the design text and records the shown text as
    // translation. Where the shown text equals the design's, as with BT_OK, the translation stays
    // empty.
    EXPECT_EQ(written.value(1), expectedLine("Caption", "Konten", "Accounts"));
    EXPECT_EQ(written.value(2), expectedLine("LA_Name.Caption", "Name:", "Name (en):"));
    EXPECT_EQ(written.value(4), expectedLine("BT_OK.Caption", "OK"));
    EXPECT_TRUE(messages.empty()); // a new file is written without asking

    // An existing file: asked; Yes merges (keys of the file stay), No replaces.
    writeLines(QStringLiteral("Neu.ENG.txt"), {expectedLine("Alt.Caption", "a", "b"), expectedLine("BT_OK.Caption", "OK", "Okay")});
    answer = mrYes;
    form->SaveLanguage(file, true, false);
    // One confirmation is asked because the file already exists. With Yes, the file's Alt line and
    // BT_OK's Okay stay, and the four other form texts are appended, which gives 6 lines.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].style.kind, MessageKind::Confirmation);
    QStringList merged = readLanguageFile(file);
    EXPECT_EQ(merged.value(0), expectedLine("Alt.Caption", "a", "b"));
    EXPECT_EQ(merged.value(1), expectedLine("BT_OK.Caption", "OK", "Okay"));
    EXPECT_EQ(merged.size(), 6);
    answer = mrNo;
    form->SaveLanguage(file, true, false);
    // With No, the file is replaced by the form's five lines.
    EXPECT_EQ(readLanguageFile(file).size(), 5);
}

TEST_F(LanguageFileTest, SavingAMaskWritesItsLanguageFileAndKeepsGermanTextsInTheMask)
{
    writeLines(QStringLiteral("TFLangForm.ENG.txt"), {expectedLine("Caption", "Konten", "Accounts")});
    std::unique_ptr<TFLangForm> form(TsForm::create<TFLangForm>(nullptr));
    QDir(dir.path()).mkpath(QStringLiteral("Masken"));
    const QString mask = dir.path() + QStringLiteral("/Masken/KST.txt");
    // The mask keeps the German design texts, the translations go to Sprachen/KST.ENG.txt, and the
    // form is translated again afterward.
    form->SaveMask(mask);
    EXPECT_TRUE(vamo::test::readAll(mask).contains("Caption = 'Konten'"));
    EXPECT_FALSE(vamo::test::readAll(mask).contains("Accounts"));
    EXPECT_EQ(readLanguageFile(sprachen(QStringLiteral("KST.ENG.txt"))).value(1), expectedLine("Caption", "Konten", "Accounts"));
    EXPECT_EQ(form->windowTitle(), "Accounts"); // translated again after saving
}

TEST_F(LanguageFileTest, ApplyLanguageFileTranslatesAPlainWindow)
{
    auto registry = test::makeTestRegistry();
    QWidget root;
    ComponentBuilder builder(*registry);
    builder.build(readStreamBytes("object F: TFKostenstellen\n  Caption = 'Konten'\nend\n"), &root,
                  *registry->find(QStringLiteral("TFKostenstellen")));
    writeLines(QStringLiteral("TFKostenstellen.ENG.txt"), {expectedLine("Caption", "Konten", "Accounts")});
    // A plain QWidget gets its file name from its class, TFKostenstellen, and the empty second
    // argument is passed as is.
    ApplyLanguageFile(&root, QString());
    EXPECT_EQ(root.windowTitle(), "Accounts");
}

} // namespace

#include "LanguageFileTest.moc"
