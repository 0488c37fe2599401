/*
 * Tests of the data-bound check box and memo. TsCheck turns a stored text into a check state
 * through its semicolon-separated ValueChecked list, fills a default on append, and refuses clicks
 * when read-only or at rights level 3. TsMemo shows rich text from a memo field, writes it back
 * only after a real change, and sends a command on F4. Each test builds a FormFixture (or a
 * MemoFixture with its own notes table), binds the control by data source and then data field,
 * drives it with focus, clicks and keys, and reads the field after focus has moved to another
 * control.
 */
#include "ControlTestSupport.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsMemo.h"
#include "framework/core/Codec.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/text/RichText.h"

#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace vamo::test;

TEST(TsCheck, ReadsStoredTexts)
{
    // One row per stored value: the ValueChecked text it is read with and whether the box must
    // come out checked.
    struct Case {
        QVariant stored;
        const char* valueChecked;
        bool checked;
    };
    // Every entry of the list counts as checked, not just the first: with "Y;X" both "Y" and "X"
    // check the box, while "J" does not. A null, or a text in no list, reads as unchecked.
    const Case cases[] = {
        {"1", "1;J", true},  {"J", "1;J", true}, {"j", "1;J", true}, // regardless of case
        {"0", "1;J", false}, {"N", "1;J", false}, {QVariant(), "1;J", false},
        {"X", "Y;X", true},  {"Y", "Y;X", true}, {"J", "Y;X", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString() + " " + c.valueChecked);
        FormFixture f;
        f.table->AppendRecord({1, "A", QVariant(), c.stored, 0.0});
        auto* check = new TsCheck(f.form.get());
        // With tristate on, the null row still expects Unchecked, so a null value is not shown as
        // partially checked.
        check->setTristate(true);
        check->SetValueChecked(QString::fromUtf8(c.valueChecked));
        check->SetDataSource(f.source);
        check->SetDataField("KENN");
        EXPECT_EQ(check->checkState(), c.checked ? Qt::Checked : Qt::Unchecked);
    }
}

// The stored "j" matches "J" in "X;1;J", so the box starts checked. The first click writes "0".
// The second writes "X", the list's first entry, not the "j" that was read.
TEST(TsCheck, ToggleWritesFirstEntry)
{
    FormFixture f;
    f.table->AppendRecord({1, "A", QVariant(), "j", 0.0});
    auto* check = new TsCheck(f.form.get());
    check->SetValueChecked("X;1;J");
    check->SetDataSource(f.source);
    check->SetDataField("KENN");
    auto* other = new TsEdit(f.form.get());
    f.show();
    check->setFocus();
    ASSERT_TRUE(check->isChecked());
    check->click();
    // The click alone is enough to put the table into edit state.
    EXPECT_EQ(f.table->State(), dsEdit);
    other->setFocus();
    EXPECT_EQ(f.table->FieldByName("KENN").AsString(), QStringLiteral("0"));
    check->setFocus();
    check->click();
    other->setFocus();
    EXPECT_EQ(f.table->FieldByName("KENN").AsString(), QStringLiteral("X"));
}

// A checked DefaultValue writes "1" into the appended row. An unchecked one leaves the field empty
// rather than writing "0".
TEST(TsCheck, DefaultValueOnInsert)
{
    for (const bool checked : {true, false}) {
        FormFixture f;
        auto* check = new TsCheck(f.form.get());
        check->DefaultValue = checked ? Qt::Checked : Qt::Unchecked;
        check->SetDataSource(f.source);
        check->SetDataField("KENN");
        f.table->Append();
        EXPECT_EQ(f.table->FieldByName("KENN").AsString(), checked ? QStringLiteral("1") : QString());
        EXPECT_EQ(check->isChecked(), checked);
    }
}

// The box is never shown or focused here. A read-only box must neither change its state nor start
// an edit.
TEST(TsCheck, ReadOnlyDoesNotToggle)
{
    FormFixture f;
    f.table->AppendRecord({1, "A", QVariant(), "0", 0.0});
    auto* check = new TsCheck(f.form.get());
    check->SetDataSource(f.source);
    check->SetDataField("KENN");
    check->SetReadOnly(true);
    check->click();
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(f.table->State(), dsBrowse);
}

namespace {

// Adds a second table with an integer ID and a memo TEXT field for the memo. The extra TsEdit is
// only there to take the focus away from the memo.
struct MemoFixture : FormFixture {
    TMemTable* notes;
    TDataSource* notesSource;
    TsMemo* memo;
    TsEdit* other;
    MemoFixture()
    {
        notes = new TMemTable(form.get());
        notes->FieldDefs().Add("ID", ftInteger);
        notes->FieldDefs().Add("TEXT", ftMemo);
        notes->CreateTable();
        notes->Open();
        notesSource = new TDataSource(form.get());
        notesSource->SetDataSet(notes);
        memo = new TsMemo(form.get());
        memo->setGeometry(8, 8, 200, 100);
        other = new TsEdit(form.get());
        other->setGeometry(8, 120, 100, 21);
    }
};

// A cursor at position 1 reports the format of the character before it, i.e. the document's first
// character. The const_cast is needed because QTextCursor takes a non-const document.
bool firstCharBold(const QTextDocument* doc)
{
    QTextCursor c(const_cast<QTextDocument*>(doc));
    c.setPosition(1);
    return c.charFormat().fontWeight() >= QFont::Bold;
}

} // namespace

// "Fett" is bold in the RTF. After typing at the end and posting, the bytes must still be RTF.
// Refresh plus DataLink().Reset make the memo load them again, and the bold must survive that
// round trip.
TEST(TsMemo, RichTextInBlobKeepsFormattingAfterSaveAndReload)
{
    MemoFixture f;
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 {\\b Fett} normal\\par}";
    f.notes->AppendRecord({1, rtf});
    f.memo->SetDataSource(f.notesSource);
    f.memo->SetDataField("TEXT");
    f.show();
    EXPECT_TRUE(firstCharBold(f.memo->document()));
    f.memo->setFocus();
    f.memo->moveCursor(QTextCursor::End);
    type(f.memo, "x");
    EXPECT_EQ(f.notes->State(), dsEdit);
    f.other->setFocus();
    f.notes->Post();
    const QByteArray stored = f.notes->FieldByName("TEXT").AsBytes();
    EXPECT_TRUE(stored.startsWith("{\\rtf"));
    f.notes->Refresh();
    f.memo->DataLink().Reset();
    EXPECT_TRUE(firstCharBold(f.memo->document()));
    EXPECT_TRUE(f.memo->toPlainText().startsWith("Fett normal"));
    EXPECT_TRUE(f.memo->toPlainText().contains('x'));
}

// Entering and leaving the memo without typing must not start an edit or change even one byte of
// the stored RTF.
TEST(TsMemo, UnchangedValueIsNotRewritten)
{
    MemoFixture f;
    const QByteArray rtf = "{\\rtf1\\ansi {\\b A}\\par}";
    f.notes->AppendRecord({1, rtf});
    f.memo->SetDataSource(f.notesSource);
    f.memo->SetDataField("TEXT");
    f.show();
    f.memo->setFocus();
    f.other->setFocus();
    EXPECT_EQ(f.notes->State(), dsBrowse);
    EXPECT_EQ(f.notes->FieldByName("TEXT").AsBytes(), rtf);
}

// F4 goes through BasisDefs().OnExecuteCommand. The handler is cleared right after the key so it
// does not stay set for later tests.
TEST(TsMemo, F4SendsTheTextEditorCommand)
{
    MemoFixture f;
    f.notes->AppendRecord({1, QByteArray("plain")});
    f.memo->SetDataSource(f.notesSource);
    f.memo->SetDataField("TEXT");
    CommandRequest seen;
    BasisDefs().OnExecuteCommand = [&](const CommandRequest& r, QString&) { seen = r; };
    key(f.memo, Qt::Key_F4);
    BasisDefs().OnExecuteCommand = nullptr;
    EXPECT_EQ(seen.Name, QStringLiteral("zqEditor.dll"));
    EXPECT_EQ(seen.Sender, f.memo);
    EXPECT_EQ(seen.DataSet, f.notes);
    EXPECT_EQ(seen.Modal, 1);
}

// An unbound box has no field to reread, so setting the texts after Checked must not reset its
// state.
TEST(TsCheck, UnboundBoxKeepsItsStateWhenTheTextsAreSet)
{
    // The order a design streams them in: Checked first, then the stored texts.
    TsCheck check;
    check.setChecked(true);
    check.SetValueChecked("X;1");
    check.SetValueUnchecked("Y");
    EXPECT_TRUE(check.isChecked());
}

// "X" is not among the default checked texts, so the box starts unchecked. Once ValueChecked names
// it, the bound box rereads the field at once.
TEST(TsCheck, BoundBoxRereadsWhenTheTextsChange)
{
    FormFixture f;
    f.table->AppendRecord({1, "A", QVariant(), "X", 0.0});
    auto* check = new TsCheck(f.form.get());
    check->SetDataSource(f.source);
    check->SetDataField("KENN");
    EXPECT_FALSE(check->isChecked());
    check->SetValueChecked("X");
    EXPECT_TRUE(check->isChecked());
}

// At rights level 3, neither a click nor the space key may toggle the box or put the table into
// edit.
TEST(TsCheck, RightsLevelThreeRefusesTheClick)
{
    FormFixture f(3);
    f.table->AppendRecord({1, "A", QVariant(), "0", 0.0});
    auto* check = new TsCheck(f.form.get());
    check->SetDataSource(f.source);
    check->SetDataField("KENN");
    f.show();
    check->setFocus();
    check->click();
    key(check, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(f.table->State(), dsBrowse);
}

// Each key carries the text a real key event would have, e.g. Ctrl+C as its control character.
// Every case runs both while browsing and while already editing.
TEST(TsMemo, KeysThatChangeNothingLeaveTheRecordAlone)
{
    // Plain text in a blob: rewriting it would turn it into rich text.
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
    };
    const Case cases[] = {
        {"right", Qt::Key_Right, Qt::NoModifier, ""},
        {"copy", Qt::Key_C, Qt::ControlModifier, "\x03"},
        {"backspace at the start", Qt::Key_Backspace, Qt::NoModifier, "\b"},
        {"cut without selection", Qt::Key_X, Qt::ControlModifier, "\x18"},
    };
    const QByteArray plain = "erste Zeile\r\nzweite";
    for (const bool editing : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (editing ? " editing" : " browsing"));
            MemoFixture f;
            f.notes->AppendRecord({1, plain});
            f.memo->SetDataSource(f.notesSource);
            f.memo->SetDataField("TEXT");
            f.memo->CR = false;
            f.show();
            if (editing)
                f.notes->Edit();
            f.memo->setFocus();
            f.memo->moveCursor(QTextCursor::Start);
            QStringList shown;
            // Any message dialog the key or the focus change raises is collected here, and none
            // may appear.
            setMessageSeam([&](const MessageRequest& r) {
                shown << r.text;
                return int(mrOk);
            });
            key(f.memo, c.key, c.mods, QString::fromLatin1(c.text));
            f.other->setFocus();
            setMessageSeam({});
            EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
            EXPECT_TRUE(f.other->hasFocus());
            EXPECT_EQ(f.notes->State(), editing ? dsEdit : dsBrowse);
            EXPECT_EQ(f.notes->FieldByName("TEXT").AsBytes(), plain);
        }
    }
}

// While browsing, the memo is read-only. The first typed character starts the edit and makes it
// writable. The stored bytes are checked through RichText, so only their plain text has to be
// "abcd".
TEST(TsMemo, BrowsingMemoIsReadOnlyUntilTextIsTyped)
{
    MemoFixture f;
    f.notes->AppendRecord({1, QByteArray("abc")});
    f.memo->SetDataSource(f.notesSource);
    f.memo->SetDataField("TEXT");
    f.memo->CR = false;
    f.show();
    EXPECT_TRUE(f.memo->isReadOnly());
    f.memo->setFocus();
    f.memo->moveCursor(QTextCursor::End);
    type(f.memo, "d");
    EXPECT_EQ(f.notes->State(), dsEdit);
    EXPECT_FALSE(f.memo->isReadOnly());
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("abcd"));
    f.other->setFocus();
    EXPECT_EQ(vamo::text::RichText(f.notes->FieldByName("TEXT").AsBytes()).plainText(), QStringLiteral("abcd"));
}

// The rights level is set on the form after the fixture is built. Typing and Delete must both
// leave the text and the table state as they were.
TEST(TsMemo, RightsLevelThreeRefusesTyping)
{
    MemoFixture f;
    f.form->Recht = 3;
    f.notes->AppendRecord({1, QByteArray("abc")});
    f.memo->SetDataSource(f.notesSource);
    f.memo->SetDataField("TEXT");
    f.show();
    f.memo->setFocus();
    type(f.memo, "x");
    key(f.memo, Qt::Key_Delete);
    EXPECT_EQ(f.notes->State(), dsBrowse);
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("abc"));
}
