// The assignment row editor driven by mouse and keys on the tree client: what it shows at the start, what it lets
// the operator type, and what a save it cannot do says.
#include "RowEditorDriver.h"

#include "allocation/tests/TreeClient.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsText.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsNavBar.h"
#include "tests/TestApplication.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace vamo::allocation::test {

namespace {

QString editorField(TFILVBearbeitung& e, const char* name) { return e.TA_Verrtab->FieldByName(QLatin1String(name)).AsString(); }

// Clicks into the edit and types the text after what it shows.
void typeAfterText(QWidget* edit, const QString& text)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, text);
}

// Lets a lookup that waits for the first paint run.
void letLookupsRun()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

} // namespace

using RowEditorInput = TreeClient;

// At the start the validity text says the row is always valid, in the words of the start.
TEST_F(RowEditorInput, TheStartSaysTheRowIsAlwaysValid)
{
    QString text;
    driveRowEditor(QStringLiteral("StartArt=Insert\r\nKzVerrech=V\r\nKalkNr=1"), nullptr,
                   [&](TFILVBearbeitung& e) { text = e.CDT_Gueltig1->text(); });
    EXPECT_EQ(text, QStringLiteral("Verteilung ist immer gültig."));
}

// The account's name is looked up beside its key, without a message.
TEST_F(RowEditorInput, TheAccountShowsItsName)
{
    const auto caller = storedAssignmentRow(client, 1, 4);
    QString name;
    driveRowEditor(QStringLiteral("StartArt=Update\r\nKzVerrech=V"), caller.get(), [&](TFILVBearbeitung& e) {
        letLookupsRun();
        name = e.CDT_KTNRBez->QLineEdit::text();
    });
    EXPECT_EQ(name, QStringLiteral("Stelle 100"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
}

// The calculation number cannot be typed, before or while the record is edited; a row for a calculation that
// does not exist is refused and nothing is written.
TEST_F(RowEditorInput, TheCalculationIsReadOnlyAndMustExist)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    const auto caller = storedAssignmentRow(client, 1, 4);
    QString untouched, whileEdited;
    driveRowEditor(QStringLiteral("StartArt=Update\r\nKzVerrech=V"), caller.get(), [&](TFILVBearbeitung& e) {
        typeAfterText(e.ED_Kalknr, QStringLiteral("9"));
        untouched = editorField(e, "kalknr") + QLatin1Char('|') + e.ED_Kalknr->Text();
        typeAfterText(e.ED_Ktnr, QStringLiteral("0"));
        typeAfterText(e.ED_Kalknr, QStringLiteral("9"));
        QTest::keyClick(e.ED_Kalknr, Qt::Key_Tab);
        whileEdited = editorField(e, "kalknr") + QLatin1Char('|') + e.ED_Kalknr->Text();
        e.TA_Verrtab->Cancel();
    });
    EXPECT_EQ(untouched, QStringLiteral("1|1"));
    EXPECT_EQ(whileEdited, QStringLiteral("1|1"));

    const QStringList before = verrtab();
    const QString result = driveRowEditor(
        QStringLiteral("StartArt=Insert\r\nKzVerrech=V\r\nKalkNr=9\r\nverrechnr=3\r\nktnr=K20\r\nkoartnr=4100"),
        nullptr, [&](TFILVBearbeitung& e) {
            typeAfterText(e.ED_Ktnr, QStringLiteral("0"));
            QTest::keyClick(e.ED_Ktnr, Qt::Key_S, Qt::ControlModifier);
            e.TA_Verrtab->Cancel();
        });
    EXPECT_EQ(result, QString());
    EXPECT_TRUE(shown.contains(QStringLiteral(":Kalkulation 9 nicht angelegt!"))) << shown.join(u'\n').toStdString();
    EXPECT_EQ(verrtab(), before);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// A row another session deleted meanwhile is not reported saved, and nothing is written in its place.
TEST_F(RowEditorInput, AnUpdateOfADeletedRowSaysSo)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    const auto caller = storedAssignmentRow(client, 1, 5);
    bool stayedOpen = false;
    const QString result =
        driveRowEditor(QStringLiteral("StartArt=Update\r\nKzVerrech=V"), caller.get(), [&](TFILVBearbeitung& e) {
            client.exec(QStringLiteral("delete from k_verrtab where verrtabnr = 5"));
            typeAfterText(e.ED_Ktnr, QStringLiteral("0"));
            QTest::keyClick(e.ED_Ktnr, Qt::Key_S, Qt::ControlModifier);
            stayedOpen = e.isVisible() && e.ReturnValue.isEmpty();
            e.TA_Verrtab->Cancel();
        });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(result, QString());
    EXPECT_TRUE(shown.contains(QStringLiteral(":Zuordnung 5 nicht gefunden."))) << shown.join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_verrtab where verrtabnr = 5")), 0);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// A new row opens the definition form once account and cost type are typed: the first accrual of a client is
// made from the row that needs it.
TEST_F(RowEditorInput, ANewRowOpensTheDefinitionFormOnceAccountAndCostTypeAreTyped)
{
    replies.insert(QStringLiteral("ShowAccrualEditor"), QStringLiteral("1"));
    bool enabledAtStart = true, enabledAfter = false;
    QString number;
    driveRowEditor(QStringLiteral("StartArt=Insert\r\nKzVerrech=A\r\nKalkNr=1"), nullptr, [&](TFILVBearbeitung& e) {
        enabledAtStart = e.SB_Neuanlage->isEnabled();
        typeAfterText(e.ED_Ktnr, QStringLiteral("K100"));
        typeAfterText(e.ED_Koart, QStringLiteral("4000"));
        QTest::keyClick(e.ED_Koart, Qt::Key_Tab);
        enabledAfter = e.SB_Neuanlage->isEnabled();
        QTest::mouseClick(e.SB_Neuanlage, Qt::LeftButton);
        number = editorField(e, "verrechnr");
        e.TA_Verrtab->Cancel();
    });
    EXPECT_FALSE(enabledAtStart);
    EXPECT_TRUE(enabledAfter);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().name, QStringLiteral("ShowAccrualEditor"));
    EXPECT_EQ(commands.back().start, QStringLiteral("verrechnr=\r\nktnr=K100\r\nkoartnr=4000"));
    EXPECT_EQ(number, QStringLiteral("1"));
}

// ✓ with a field missing, as the operator leaves it: "+" on a cost centre's empty allocation list (no calculation
// to take over), or a row without its cost type.
struct MissingFieldCase {
    const char* name;
    const char* start;
    const char* costType; // typed before ✓; none: left out
    bool fillable;        // the missing field can be typed: it is, and ✓ stores the row
};

void PrintTo(const MissingFieldCase& c, std::ostream* os) { *os << c.name; }

const MissingFieldCase kMissingFieldCases[] = {
    {"NoCalculation", "StartArt=Insert\r\nKzVerrech=V\r\nktnr=K100", "4000", false},
    {"NoCostType", "StartArt=Insert\r\nKzVerrech=V\r\nKalkNr=1\r\nktnr=K100", nullptr, true},
};

class RowEditorMissingField : public TreeClient, public ::testing::WithParamInterface<MissingFieldCase> {};

// "Alle Felder müssen gefüllt sein!", and the row stays in edit with what was entered: ✓ stays enabled, the missing
// field can be filled and the next ✓ stores the row; Exit asks before it throws the row away.
TEST_P(RowEditorMissingField, TheRowStaysInEditSoThatTheMissingFieldCanBeFilled)
{
    const MissingFieldCase& c = GetParam();
    const QStringList before = verrtab();
    bool inEdit = false, saveEnabled = false, stored = false, asked = false;
    const QString result = driveRowEditor(QString::fromLatin1(c.start), nullptr, [&](TFILVBearbeitung& e) {
        QWidget* save = e.pNavBar1->Button(QStringLiteral("SAVE"));
        ASSERT_NE(save, nullptr);
        typeAfterText(e.ED_Verrechnr, QStringLiteral("3"));
        if (c.costType)
            typeAfterText(e.ED_Koart, QString::fromLatin1(c.costType));
        QTest::mouseClick(save, Qt::LeftButton); // ✓
        letLookupsRun();
        ASSERT_TRUE(shown.contains(QStringLiteral(":Alle Felder müssen gefüllt sein!"))) << shown.join(u'\n').toStdString();
        inEdit = e.TA_Verrtab->State() == dsInsert || e.TA_Verrtab->State() == dsEdit;
        saveEnabled = save->isEnabled();
        shown.clear();
        if (c.fillable) {
            typeAfterText(e.ED_Koart, QStringLiteral("4000"));
            QTest::mouseClick(save, Qt::LeftButton); // ✓
            letLookupsRun();
            stored = e.TA_Verrtab->State() == dsBrowse && shown.isEmpty();
        } else {
            answers = {int(mrNo)};
            QTest::mouseClick(e.pNavBar1->Button(QStringLiteral("EXIT")), Qt::LeftButton);
            letLookupsRun();
            asked = shown.contains(QStringLiteral("STABLE_2356:Daten wurden geändert. Speichern?"));
        }
    });
    EXPECT_TRUE(inEdit);
    EXPECT_TRUE(saveEnabled);
    if (c.fillable) {
        EXPECT_TRUE(stored) << shown.join(u'\n').toStdString();
        EXPECT_EQ(verrtab().size(), before.size() + 1);
        EXPECT_TRUE(result.startsWith(QStringLiteral("verrtabnr="))) << result.toStdString();
    } else {
        EXPECT_TRUE(asked) << shown.join(u'\n').toStdString();
        EXPECT_EQ(verrtab(), before);
        EXPECT_EQ(result, QString());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RowEditorMissingField, ::testing::ValuesIn(kMissingFieldCases),
                         [](const ::testing::TestParamInfo<MissingFieldCase>& info) { return std::string(info.param.name); });

} // namespace vamo::allocation::test
