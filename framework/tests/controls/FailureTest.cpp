// Failures inside the controls' event handlers: shown to the user, never thrown into the event loop; a record
// that cannot be written on leaving keeps the focus in the control.
#include "ControlTestSupport.h"
#include "tests/TestApplication.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsMemo.h"
#include "framework/controls/TsText.h"
#include "framework/core/Errors.h"
#include "framework/core/KeyState.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"

#include <gtest/gtest.h>

using namespace vamo::test;

namespace {

// Every message shown while it lives, answered with `answer`. The failures these tests provoke are expected.
struct ShownMessages {
    // Declared first, so it is constructed before the constructor body installs the seam and
    // destroyed after the destructor body has cleared it.
    ExpectedActionErrors expected;
    QStringList texts;
    explicit ShownMessages(int answer = mrOk)
    {
        // The seam captures `this`, so the object has to stay where it is while it is installed;
        // the tests only use it as a local.
        setMessageSeam([this, answer](const MessageRequest& r) {
            texts << r.text;
            return answer;
        });
    }
    ~ShownMessages() { setMessageSeam({}); }
};

// The tests compare the shown messages with this text; [[noreturn]] lets the overrides below end
// without a return.
[[noreturn]] void fail() { throw EVamo(QStringLiteral("Satz gesperrt")); }

// A table whose searches fail the way a lost connection makes them fail.
class FailingTable : public TMemTable {
public:
    using TMemTable::TMemTable;
    // Every Lookup and every Locate throws, so any search the controls make fails.
    QVariant Lookup(const QString&, const QVariant&, const QString&) override { fail(); }
    bool Locate(const QString&, const QVariant&, TLocateOptions) override { fail(); }
};

} // namespace

TEST(ControlFailure, PrimaryLookupFailureIsShownAndTheFocusStays)
{
    FormFixture f;
    auto* table = new FailingTable(f.form.get());
    table->FieldDefs().Add("ID", ftInteger);
    table->CreateTable();
    table->Open();
    table->AppendRecord({1});
    f.source->SetDataSet(table);
    auto* key = new TsEdit(f.form.get());
    key->SetDataSource(f.source);
    key->SetDataField("ID");
    key->SetPrimary(true);
    auto* next = new TsEdit(f.form.get());
    f.show();
    key->setFocus();
    ShownMessages shown;
    // Return on the key "7" starts the lookup, which throws. The message is shown, and Enter does
    // not move the focus to `next`.
    type(key, "7");
    enter(key);
    EXPECT_EQ(shown.texts, QStringList{"Satz gesperrt"});
    EXPECT_TRUE(key->hasFocus());
    EXPECT_FALSE(next->hasFocus());
}

TEST(ControlFailure, PageKeyFailureIsShown)
{
    FormFixture f;
    f.table->AppendRecord({1, "A", QVariant(), "J", 0.0});
    f.table->AppendRecord({2, "B", QVariant(), "J", 0.0});
    f.table->First();
    // Every scroll is refused by throwing before it happens, so PageDown cannot leave record 1.
    f.table->BeforeScroll = [](TDataSet&) { fail(); };
    auto* edit = new TsEdit(f.form.get());
    edit->SetDataSource(f.source);
    edit->SetDataField("NAME");
    f.show();
    edit->setFocus();
    ShownMessages shown;
    key(edit, Qt::Key_PageDown);
    EXPECT_EQ(shown.texts, QStringList{"Satz gesperrt"});
    EXPECT_EQ(f.table->RecNo(), 1);
}

TEST(ControlFailure, FailedPostOnLeavingKeepsTheFocus)
{
    enum Kind { Edit, Check, Memo };
    for (const Kind kind : {Edit, Check, Memo}) {
        SCOPED_TRACE(int(kind));
        FormFixture f;
        f.table->AppendRecord({1, "A", QVariant(), "0", 0.0});
        QWidget* control = nullptr;
        if (kind == Edit) {
            auto* edit = new TsEdit(f.form.get());
            edit->SetDataSource(f.source);
            edit->SetDataField("NAME");
            edit->SetLastField(true);
            control = edit;
        } else if (kind == Check) {
            auto* check = new TsCheck(f.form.get());
            check->SetDataSource(f.source);
            check->SetDataField("KENN");
            check->SetLastField(true);
            control = check;
        } else {
            auto* memo = new TsMemo(f.form.get());
            memo->SetDataSource(f.source);
            memo->SetDataField("NAME");
            memo->SetLastField(true);
            control = memo;
        }
        auto* other = new TsEdit(f.form.get());
        other->move(0, 150);
        f.show();
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        // The check box is changed with Space; the edit and the memo are changed by typing.
        if (kind == Check)
            key(control, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        else
            type(control, "x");
        ASSERT_EQ(f.table->State(), dsEdit);
        // BeforePost is set only after edit state is reached, so typing is unaffected and only the
        // post when leaving throws.
        f.table->BeforePost = [](TDataSet&) { fail(); };
        ShownMessages shown;
        other->setFocus();
        EXPECT_EQ(shown.texts, QStringList{"Satz gesperrt"});
        EXPECT_TRUE(control->hasFocus());
        EXPECT_EQ(f.table->State(), dsEdit); // the input is still there to be saved
        f.table->BeforePost = nullptr;
    }
}

TEST(ControlFailure, FailedSaveAfterThePromptIsShown)
{
    FormFixture f;
    f.table->AppendRecord({1, "A", QVariant(), "J", 0.0});
    auto* key = new TsEdit(f.form.get());
    key->SetDataSource(f.source);
    key->SetDataField("ID");
    key->SetPrimary(true);
    auto* name = new TsEdit(f.form.get());
    name->move(0, 40);
    name->SetDataSource(f.source);
    name->SetDataField("NAME");
    f.show();
    name->setFocus();
    type(name, "x");
    ASSERT_EQ(f.table->State(), dsEdit);
    f.table->BeforePost = [](TDataSet&) { fail(); };
    // Escape is pressed before the focus moves and released after it, so the edit is left while
    // Escape is held down. With the seam answering Yes, first the save prompt appears and then the
    // failed post's message.
    ASSERT_NE(KeyState::instance(), nullptr);
    QObject target;
    QKeyEvent escDown(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &escDown);
    ShownMessages shown(mrYes);
    key->setFocus();
    QKeyEvent escUp(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &escUp);
    // Exactly two messages: the prompt starting with "Daten wurden", then the failure. The table
    // stays in edit state.
    ASSERT_EQ(shown.texts.size(), 2);
    EXPECT_TRUE(shown.texts[0].startsWith("Daten wurden"));
    EXPECT_EQ(shown.texts[1], QStringLiteral("Satz gesperrt"));
    EXPECT_EQ(f.table->State(), dsEdit);
    f.table->BeforePost = nullptr;
}

TEST(ControlFailure, DefaultValueThatCannotBeWrittenIsShown)
{
    FormFixture f;
    // Writing KENN throws during validation, which includes the check box's default written on
    // Append.
    f.table->FieldByName("KENN").OnValidate = [](TField&) { fail(); };
    auto* check = new TsCheck(f.form.get());
    // The default is set before binding. The failed write on Append is shown, and the new record
    // stays in insert state.
    check->DefaultValue = Qt::Checked;
    check->SetDataSource(f.source);
    check->SetDataField("KENN");
    ShownMessages shown;
    f.table->Append();
    EXPECT_EQ(shown.texts, QStringList{"Satz gesperrt"});
    EXPECT_EQ(f.table->State(), dsInsert);
}

TEST(ControlFailure, ListApplyThatCannotLocateIsShown)
{
    FormFixture f;
    auto* table = new FailingTable(f.form.get());
    table->FieldDefs().Add("NAME", ftString, 10);
    table->CreateTable();
    table->Open();
    table->AppendRecord({"Nord"});
    f.source->SetDataSet(table);
    auto* list = new TsEdit(f.form.get());
    list->SetItems({"Nord", "Sued"});
    list->SetButtonStyle(ebsCombo);
    list->SetDataSource(f.source);
    list->SetDataField("NAME");
    // The list is the primary control, so applying a chosen item searches the table, and that
    // search throws.
    list->SetPrimary(true);
    f.show();
    list->setFocus();
    list->DropDown();
    ASSERT_NE(list->Popup(), nullptr);
    // Row 1, "Sued", is selected in the open list, and Return applies it.
    list->Popup()->setCurrentRow(1);
    ShownMessages shown;
    enter(list);
    // The choice is applied through a posted event, so the posted events are delivered before the
    // message is checked.
    QCoreApplication::sendPostedEvents(list);
    EXPECT_EQ(shown.texts, QStringList{"Satz gesperrt"});
}

namespace {

class FailingSql : public ClientSqlSource {
public:
    // Counts the query calls; each call throws.
    int queries = 0;
    QVariant query(TDataSet*, const QString&, const ResultRow&) override
    {
        ++queries;
        fail();
    }
};

} // namespace

TEST(ControlFailure, LookupTextThatCannotBeQueriedIsShownOnce)
{
    FormFixture f;
    f.table->AppendRecord({1, "100", QVariant(), "J", 0.0});
    f.table->AppendRecord({2, "200", QVariant(), "J", 0.0});
    f.table->First();
    auto* text = new TsText(f.form.get());
    auto sql = std::make_shared<FailingSql>();
    text->SetSqlSource(sql);
    text->SetClientSQL("select BEZEICH1 ausgabe from KST where KSTNR = :feldname");
    // The text control is hidden until the form is shown, and its lookup comes after its first
    // paint.
    text->hide();
    text->SetDataSource(f.source);
    text->SetDataField("NAME");
    f.show();
    ShownMessages shown;
    text->show();
    text->grab(); // the first paint: the lookup follows it
    // A second paint and the delivered posted events still make only one query and show the
    // failure once.
    text->grab();
    QCoreApplication::sendPostedEvents(text);
    EXPECT_EQ(sql->queries, 1);
    EXPECT_EQ(shown.texts, QStringList{"Satz gesperrt"});
    EXPECT_TRUE(text->displayText().isEmpty());
    // Moving to the next record while visible queries at once, and the new failure is shown a
    // second time.
    f.table->Next(); // visible: the next key is looked up at once
    EXPECT_EQ(sql->queries, 2);
    EXPECT_EQ(shown.texts.size(), 2);
}
