// The lookup button of grid columns over a real grid on a memory table; the lookup-list dialog is played by a
// command handler on the settings object.
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "shell/ktools/GridButton.h"
#include "tests/TestApplication.h"

#include <QAction>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace vamo::ktools;
using vamo::grid::TColumnEh;
using vamo::grid::TsGrid;

namespace {

// Lookup lines of the BABNR column. GridButtonStartLines puts the current value into the Start
// line, so with "12" Start=babnr=BABNR becomes Start=babnr=12, and with no value the Start line is
// dropped.
const QStringList kLookup{QStringLiteral("Dialog=KBAB"), QStringLiteral("Start=babnr=BABNR"),
                          QStringLiteral("Return=babnr=BABNR")};

// Gives the grid four columns over a memory table; the first three carry lookup lines and
// BEMERKUNG has none. Two seams are replaced: commands land in requests and answer with answer,
// and messages land in messages.
class GridButton : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.FieldDefs().Add(QStringLiteral("BABNR"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
        table.FieldDefs().Add(QStringLiteral("WERT"), ftFloat);
        table.FieldDefs().Add(QStringLiteral("BEMERKUNG"), ftString, 20);
        table.CreateTable();
        table.Open();
        source.SetDataSet(&table);

        std::vector<TColumnEh> columns(4);
        columns[0].FieldName = QStringLiteral("BABNR");
        columns[0].PickList = kLookup;
        columns[1].FieldName = QStringLiteral("NAME");
        columns[1].PickList = {QStringLiteral("Dialog=KNAME"), QStringLiteral("Start=name=NAME")};
        columns[2].FieldName = QStringLiteral("WERT");
        columns[2].PickList = {QStringLiteral("Dialog=KWERT"), QStringLiteral("Start=wert=WERT")};
        columns[3].FieldName = QStringLiteral("BEMERKUNG"); // no lookup
        grid = new TsGrid(&form);
        grid->SetColumns(columns);
        grid->SetDataSource(&source);
        form.setObjectName(QStringLiteral("FTest"));

        // The old handler is kept for TearDown. The replacement records every request before
        // anything else, so a failing call is still counted. It throws EVamo when error is set and
        // otherwise hands answer back as the dialog result.
        saved = BasisDefs().OnExecuteCommand;
        BasisDefs().OnExecuteCommand = [this](const CommandRequest& r, QString& result) {
            requests.push_back(r);
            if (!error.isEmpty())
                throw EVamo(error);
            result = answer;
        };
        // Each message is recorded and answered with mrOk, so no dialog waits for a user.
        setMessageSeam([this](const MessageRequest& m) {
            messages.push_back(m);
            return int(mrOk);
        });
    }
    // Both lambdas capture this, so they are reset here to keep later tests from calling into a
    // destroyed fixture.
    void TearDown() override
    {
        BasisDefs().OnExecuteCommand = saved;
        setMessageSeam({});
    }

    // Makes cell (0, column) current. On an empty table the index is invalid and the assertion
    // fails, which ends only this helper, not the calling test.
    void select(int column)
    {
        grid->setCurrentIndex(grid->model()->index(0, column));
        ASSERT_EQ(grid->currentIndex().column(), column);
    }
    // Calls edit(index) through the QAbstractItemView base and returns the first QLineEdit among
    // the viewport's children. It returns nullptr when no editor was opened.
    QLineEdit* openEditor()
    {
        static_cast<QAbstractItemView*>(grid)->edit(grid->currentIndex());
        for (QObject* child : grid->viewport()->children())
            if (auto* edit = qobject_cast<QLineEdit*>(child))
                return edit;
        return nullptr;
    }

    QWidget form;
    TMemTable table;
    TDataSource source;
    // Created in SetUp with form as parent, so form deletes it.
    TsGrid* grid = nullptr;
    TBasisDefs::CommandHandler saved;
    std::vector<CommandRequest> requests;
    std::vector<MessageRequest> messages;
    QString answer;
    // When not empty, the handler throws this text instead of answering.
    QString error;
};

// The value becomes the third =-separated part of the Start line, replacing BABNR or appended
// after KTNR. A lowercase start= line is matched too, and lists without a Start line come back
// unchanged.
TEST(GridButtonLines, StartLineCompletedOrRemoved)
{
    EXPECT_EQ(GridButtonStartLines(kLookup, QStringLiteral("12")),
              QStringList({"Dialog=KBAB", "Start=babnr=12", "Return=babnr=BABNR"}));
    EXPECT_EQ(GridButtonStartLines(kLookup, {}), QStringList({"Dialog=KBAB", "Return=babnr=BABNR"}));
    EXPECT_EQ(GridButtonStartLines({"start=KTNR", "Filter=x=1"}, QStringLiteral("K1")),
              QStringList({"start=KTNR=K1", "Filter=x=1"}));
    EXPECT_EQ(GridButtonStartLines({"Dialog=KBAB"}, QStringLiteral("12")), QStringList({"Dialog=KBAB"}));
}

// The value is the text after the first '=' of the first line. Later lines are ignored, further
// '=' stay in the value, 0xFE comes back as an apostrophe, and an answer without '=' gives an
// empty value.
TEST(GridButtonLines, AnswerValue)
{
    struct {
        QString answer;
        QString value;
    } cases[] = {
        {"babnr=4711\r\n", "4711"},
        {"babnr=4711\r\nname=Halle 1\r\n", "4711"},
        {"text=a=b", "a=b"},
        {QStringLiteral("name=O") + QChar(0xFE) + QStringLiteral("Brien"), "O'Brien"},
        {"babnr=", ""},
        {"", ""},
        {"4711", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridButtonAnswerValue(c.answer), c.value) << c.answer.toStdString();
}

// Integer types keep only the digits before the comma and give "0" for unreadable text. Float
// types drop trailing zeros and give "0" for empty text. String and BCD fields keep the text as it
// is.
TEST(GridButtonLines, FieldTextByFieldType)
{
    struct {
        TFieldType type;
        const char* value;
        const char* text;
    } cases[] = {
        {ftInteger, "4711,9", "4711"}, {ftSmallint, " 12", "12"}, {ftAutoInc, "x", "0"},
        {ftFloat, "12,50", "12,5"},    {ftCurrency, "", "0"},     {ftString, "4711,90", "4711,90"},
        {ftBCD, "1,50", "1,50"},
    };
    for (const auto& c : cases) {
        // A field with no owner, used here only for its type.
        TField field(nullptr, QStringLiteral("F"), c.type);
        EXPECT_EQ(GridButtonFieldText(field, QString::fromUtf8(c.value)), QString::fromUtf8(c.text)) << c.value;
    }
}

TEST_F(GridButton, ChosenValueIsWrittenIntoTheRecord)
{
    table.AppendRecord({12, QStringLiteral("alt")});
    select(0);
    answer = QStringLiteral("babnr=4711\r\n");
    CallGridButton(grid, &form);

    // Exactly one request: modal, owned by form, with each lookup line ended by CRLF. The chosen
    // value leaves the record in edit state and shows in the grid.
    ASSERT_EQ(requests.size(), 1u);
    const CommandRequest& r = requests.front();
    EXPECT_EQ(r.Name, "zqGridBtn.dll");
    EXPECT_EQ(r.Modal, 1);
    EXPECT_EQ(r.Owner, &form);
    EXPECT_EQ(r.Start, "Dialog=KBAB\r\nStart=babnr=12\r\nReturn=babnr=BABNR\r\n");
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(table.FieldByName(QStringLiteral("BABNR")).AsInteger(), 4711);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "4711");
    EXPECT_TRUE(messages.empty());
}

TEST_F(GridButton, EmptyDataSetGetsARecord)
{
    // No row, so no cell to select: the first column's lookup runs.
    answer = QStringLiteral("babnr=4711");
    ASSERT_FALSE(grid->currentIndex().isValid());
    CallGridButton(grid, &form);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().Start, "Dialog=KBAB\r\nReturn=babnr=BABNR\r\n");
    // The answer was written into an inserted record, which counts only after the Post below.
    EXPECT_EQ(table.State(), dsInsert);
    table.Post();
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.FieldByName(QStringLiteral("BABNR")).AsInteger(), 4711);
}

TEST_F(GridButton, ValuesAreNormalisedForTheFieldType)
{
    struct {
        int column;
        QString answer;
        const char* field;
        QVariant value;
    } cases[] = {
        {0, "babnr=4711,9", "BABNR", 4711},
        {2, "wert=12,50", "WERT", 12.5},
        {1, "name=4711,90", "NAME", "4711,90"},
    };
    // One empty row, so select has a cell to make current for every case.
    table.AppendRecord({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        select(c.column);
        answer = c.answer;
        CallGridButton(grid, &form);
        // Each case leaves its value in the same row: "4711,9" becomes integer 4711, "12,50"
        // becomes 12.5, and the string column keeps "4711,90" as typed.
        EXPECT_EQ(table.FieldByName(QString::fromLatin1(c.field)).Value(), c.value);
    }
}

TEST_F(GridButton, StartLineFromFieldValueOrEditorText)
{
    // BABNR is 0, NAME is null and WERT is 12.5.
    table.AppendRecord({0, QString(), 12.5});
    // A float value is given as literal.
    select(2);
    CallGridButton(grid, &form);
    ASSERT_EQ(requests.size(), 1u);
    // The float is given with a point, not the comma that answers use.
    EXPECT_EQ(requests.back().Start, "Dialog=KWERT\r\nStart=wert=12.5\r\n");

    // A value of 0 counts as none: the text typed into the open editor is taken.
    select(0);
    table.Edit(); // typing has begun
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(grid->EditorShown());
    editor->setText(QStringLiteral("47"));
    answer = QStringLiteral("babnr=4711");
    // The editor widget is passed instead of the grid, and the grid is found as the editor's
    // owner.
    CallGridButton(editor, &form);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests.back().Start, "Dialog=KBAB\r\nStart=babnr=47\r\nReturn=babnr=BABNR\r\n");
    EXPECT_EQ(table.FieldByName(QStringLiteral("BABNR")).AsInteger(), 4711);

    // An editor that is still open shows the value and does not write its old text back when it closes.
    ASSERT_TRUE(grid->EditorShown());
    EXPECT_EQ(editor->text(), "4711");
    // Plays the delegate's usual close sequence. BABNR keeps 4711 because the editor's text was
    // already replaced.
    emit grid->itemDelegate()->commitData(editor);
    emit grid->itemDelegate()->closeEditor(editor);
    EXPECT_EQ(table.FieldByName(QStringLiteral("BABNR")).AsInteger(), 4711);

    // Neither a value nor an editor: the Start line goes.
    table.Post();
    select(1);
    // An empty answer writes nothing, so only the Start line is checked.
    answer.clear();
    CallGridButton(grid, &form);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests.back().Start, "Dialog=KNAME\r\n");
}

TEST_F(GridButton, NothingHappensWithoutLookupLinesOrAnswer)
{
    table.AppendRecord({12, QStringLiteral("alt")});
    // BEMERKUNG has no lookup lines, so no command is even sent.
    select(3);
    answer = QStringLiteral("bemerkung=x");
    CallGridButton(grid, &form);
    EXPECT_TRUE(requests.empty());

    select(0);
    answer.clear();
    // The dialog is called, but an empty answer leaves the record in browse state with its old
    // value.
    CallGridButton(grid, &form);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.FieldByName(QStringLiteral("BABNR")).AsInteger(), 12);

    QWidget elsewhere;
    // A widget outside any grid: no request and no message.
    CallGridButton(&elsewhere, &form);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(GridButton, ErrorsAreShown)
{
    // Collects the errors the action reports; the two failing calls below should add exactly two.
    const vamo::test::ExpectedActionErrors expectedFailures;
    table.AppendRecord({12});
    select(0);
    error = QStringLiteral("Liste KBAB nicht gefunden");
    // The thrown text is shown as a warning with one OK button under key KTOOL_104, and the record
    // is not put into edit.
    CallGridButton(grid, &form);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Grid-Aufruf Fehler");
    EXPECT_EQ(messages[0].key, "KTOOL_104");
    EXPECT_EQ(messages[0].text, "Liste KBAB nicht gefunden");
    EXPECT_EQ(messages[0].style.kind, MessageKind::Warning);
    EXPECT_EQ(messages[0].style.buttons, std::vector<MessageResult>{mrOk});
    EXPECT_EQ(table.State(), dsBrowse);

    // A column bound to a field the data set does not have.
    error.clear();
    // Rebinds column 0 to a field the table lacks; the error text must name that field.
    std::vector<TColumnEh> columns = grid->Columns();
    columns[0].FieldName = QStringLiteral("FEHLT");
    grid->SetColumns(columns);
    select(0);
    CallGridButton(grid, &form);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].text.contains(QStringLiteral("FEHLT"))) << messages[1].text.toStdString();
    EXPECT_EQ(expectedFailures.texts().size(), 2);
}

TEST_F(GridButton, OwnerGridIsFoundUpTheOwnerChain)
{
    EXPECT_EQ(FindOwnerGrid(grid), grid);
    EXPECT_EQ(FindOwnerGrid(grid->viewport()), grid);
    // Owned by the viewport, so it is freed with the grid.
    auto* inner = new QAction(grid->viewport());
    EXPECT_EQ(FindOwnerGrid(inner), grid);
    // The form sits above the grid, not inside it, so no grid is found.
    EXPECT_EQ(FindOwnerGrid(&form), nullptr);
    EXPECT_EQ(FindOwnerGrid(nullptr), nullptr);
}

} // namespace
