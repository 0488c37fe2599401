/*
 * Drives TsEdit on a shown, active form bound to a memory table, with key events sent through the
 * support header's key, type, enter and escape helpers. The tests cover picture filtering, default
 * pictures from the bound field, writing on leaving, Escape reloading the field, date completion
 * and refusal, rights levels, primary-key lookups, page keys and the context menu. Messages do not
 * open real dialogs: setMessageSeam installs a function that records each request's text or key
 * and returns a fixed answer. Every test that installs one clears it again before its captured
 * locals go out of scope.
 */
#include "ControlTestSupport.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"

#include <algorithm>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <gtest/gtest.h>

using namespace vamo::test;

namespace {

// A table that answers the key edit's lookups the way the paged table does and writes down every call.
class LookupTable : public TMemTable {
public:
    using TMemTable::TMemTable;
    // Each zqFind lookup is logged here as "result:key" in call order, so tests can compare the
    // exact sequence.
    QStringList calls;
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& result) override
    {
        // Lookups whose result name does not start with zqFind (case ignored) go to the memory
        // table as usual.
        if (!result.startsWith(QLatin1String("zqFind"), Qt::CaseInsensitive))
            return TMemTable::Lookup(keyFields, keyValues, result);
        calls << result + QLatin1Char(':') + keyValues.toString();
        // Found means the record is current and the lookup answers true, whichever zqFind variant
        // was asked.
        if (Locate(keyFields, keyValues.toInt()))
            return true;
        // zqFindEdit on a missing key appends a record with that key, posts it, locates it again
        // and puts it back in edit state, so the edit continues on the new record; the record
        // count grows by one.
        if (result == QLatin1String("zqFindEdit")) {
            Append();
            FieldByName(keyFields).SetValue(keyValues.toInt());
            Post();
            Locate(keyFields, keyValues.toInt());
            Edit();
            return true;
        }
        // Any other zqFind variant, e.g. zqFindkey, reports a missing key as false without
        // creating anything.
        return false;
    }
};

// Two edits, one below the other, so focus can move off `edit` to `next`; recht sets the form's
// rights level before the form is shown.
struct EditFixture : FormFixture {
    TsEdit* edit;
    TsEdit* next;
    explicit EditFixture(int recht = 0) : FormFixture(recht)
    {
        edit = new TsEdit(form.get());
        edit->setGeometry(8, 8, 120, 21);
        next = new TsEdit(form.get());
        next->setGeometry(8, 40, 120, 21);
        show();
    }
};

} // namespace

// The highlight finds edits by this exact meta-object class name, so a renamed or wrapped class
// would break it.
TEST(TsEdit, ClassNameIsTheOneTheHighlightLooksFor)
{
    TsEdit edit;
    EXPECT_STREQ(edit.metaObject()->className(), "TsEdit");
}

TEST(TsEdit, PictureFiltersTyping)
{
    struct Case {
        const char* picture;
        const char* typed;
        const char* shown;
    };
    // Worked example: "N7.2" with "12a3.5x" drops 'a' and 'x' and turns '.' into ',', giving
    // "123,5". "123456789" stops after 7 digits, the integer length.
    const Case cases[] = {
        {"N7.2", "12a3.5x", "123,5"},       // letters dropped, "." becomes the decimal separator
        {"N7.2", "123456789", "1234567"},   // length from the integer part
        {"A1JN", "j", "J"},                 // upper case of an allowed character
        {"A1JN", "x", ""},
        {"A1JN", "NJ", "N"},                // one character only
        {"U", "abc", "ABC"},
        {"L", "AbC", "abc"},
        {"C3", "abcdef", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture + std::string(" ") + c.typed);
        EditFixture f;
        // The picture code goes in through SetEditMask; each case gets a fresh fixture so no text
        // carries over.
        f.edit->SetEditMask(QString::fromUtf8(c.picture));
        f.edit->setFocus();
        type(f.edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(f.edit->displayText(), QString::fromUtf8(c.shown));
    }
}

TEST(TsEdit, BoundFieldGetsDefaultPictureAndValue)
{
    EditFixture f;
    f.table->AppendRecord({1, "Meier", QDate(2024, 3, 9), "J", 1234.5});
    f.edit->SetDataSource(f.source);
    f.edit->SetDataField("BETRAG");
    // The float field's default picture "N12.2" shows 1234.5 with two decimals and a comma:
    // "1234,50".
    EXPECT_EQ(f.edit->Picture(), QStringLiteral("N12.2"));
    EXPECT_EQ(f.edit->Text(), QStringLiteral("1234,50"));
    f.next->SetDataSource(f.source);
    f.next->SetDataField("NAME");
    EXPECT_EQ(f.next->Picture(), QStringLiteral("C20"));
    // The string field's size 20 becomes both the picture "C20" and the edit's maxLength.
    EXPECT_EQ(f.next->maxLength(), 20);
    EXPECT_EQ(f.next->Text(), QStringLiteral("Meier"));
}

TEST(TsEdit, TypingEditsRecordAndLeavingWritesIt)
{
    EditFixture f;
    f.table->AppendRecord({1, "Meier", QVariant(), "J", 0.0});
    f.edit->SetDataSource(f.source);
    f.edit->SetDataField("NAME");
    f.edit->setFocus();
    ASSERT_TRUE(f.edit->hasFocus());
    // End moves the cursor behind "Meier", so the typed 's' is appended rather than inserted.
    key(f.edit, Qt::Key_End);
    type(f.edit, "s");
    // A single typed character already puts the table into edit state, before the edit is left.
    EXPECT_EQ(f.table->State(), dsEdit);
    EXPECT_EQ(f.edit->displayText(), QStringLiteral("Meiers"));
    // Return moves the focus to the next edit, and leaving writes the text into the field.
    enter(f.edit);
    EXPECT_TRUE(f.next->hasFocus());
    EXPECT_EQ(f.table->FieldByName("NAME").AsString(), QStringLiteral("Meiers"));
}

TEST(TsEdit, EscapeOnModifiedEditReloadsField)
{
    EditFixture f;
    f.table->AppendRecord({1, "Meier", QVariant(), "J", 0.0});
    f.edit->SetDataSource(f.source);
    f.edit->SetDataField("NAME");
    f.edit->setFocus();
    type(f.edit, "Xy");
    EXPECT_EQ(f.edit->displayText(), QStringLiteral("Xy"));
    // Escape after typing discards "Xy" and shows the field's stored value again.
    escape(f.edit);
    EXPECT_EQ(f.edit->displayText(), QStringLiteral("Meier"));
}

TEST(TsEdit, DateIsCompletedWhileTypedAndStoredOnExit)
{
    EditFixture f;
    f.table->AppendRecord({1, "Meier", QVariant(), "J", 0.0});
    f.edit->SetDataSource(f.source);
    f.edit->SetDataField("DATUM");
    EXPECT_EQ(f.edit->Picture(), QStringLiteral("D10"));
    // The focus goes to `next` first so the date edit gets a real focus-in, which is when its
    // typing mask is set; leaving clears it again.
    f.next->setFocus();
    f.edit->setFocus();
    EXPECT_EQ(f.edit->PlatformMask(), QStringLiteral("!09/09/0000;1;_"));
    key(f.edit, Qt::Key_Home);
    // "1205" fills the day and the month only; the year stays blank.
    type(f.edit, "1205");
    EXPECT_EQ(f.edit->displayText(), QStringLiteral("12.05.____"));
    f.next->setFocus();
    EXPECT_TRUE(f.edit->PlatformMask().isEmpty());
    // On leaving, the missing year is completed with the current year, and the date is shown as
    // dd.MM.yyyy and stored in the field.
    const QDate expected(QDate::currentDate().year(), 5, 12);
    EXPECT_EQ(f.edit->displayText(), expected.toString("dd.MM.yyyy"));
    EXPECT_EQ(f.table->FieldByName("DATUM").AsDateTime().date(), expected);
}

// The date edit of a record dated 02.01.2024, typed over with "3.13" (no month 13).
static void typeDateThatDoesNotRead(EditFixture& f)
{
    f.table->AppendRecord({1, "Meier", QDate(2024, 1, 2), "J", 0.0});
    f.edit->SetDataSource(f.source);
    f.edit->SetDataField("DATUM");
    f.next->setFocus();
    f.edit->setFocus();
    key(f.edit, Qt::Key_Home);
    type(f.edit, "3");
    // The period is sent with its text so the edit receives a typed '.', not just the key code.
    key(f.edit, Qt::Key_Period, Qt::NoModifier, ".");
    type(f.edit, "13");
}

TEST(TsEdit, DateThatDoesNotReadKeepsTheFocus)
{
    EditFixture f;
    QStringList shown;
    // Each message text is recorded and answered with Ok, so no dialog blocks the test.
    setMessageSeam([&](const MessageRequest& r) {
        shown << r.text;
        return int(mrOk);
    });
    typeDateThatDoesNotRead(f);
    f.next->setFocus();
    // The seam captures `shown` by reference, so it is cleared before that local ends.
    setMessageSeam({});
    EXPECT_EQ(shown, QStringList{"Fehler Datumseingabe"});
    EXPECT_TRUE(f.edit->hasFocus());
    EXPECT_EQ(f.table->FieldByName("DATUM").AsDateTime().date(), QDate(2024, 1, 2));
}

// A message takes the focus into a window of its own, as the dialog does on screen: the wrong date is told once,
// and a later question of the form (the close question) comes without the date's message over it.
TEST(TsEdit, DateThatDoesNotReadIsToldOnceAndNotOverAQuestion)
{
    EditFixture f;
    QStringList shown;
    // The seam acts like a dialog: it activates a window of its own, lets events run, then gives
    // the activation back to the form, which moves the focus out of the edit and back in.
    setMessageSeam([&](const MessageRequest& r) {
        shown << r.text;
        QWidget dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QApplication::processEvents();
        dialog.hide();
        QApplication::setActiveWindow(f.form.get());
        return int(mrNo);
    });
    typeDateThatDoesNotRead(f);
    // Tab leaves the edit the way the keyboard does, not through setFocus.
    key(f.edit, Qt::Key_Tab);
    // The error is shown once, even though the message's own window took the focus away again
    // while it was shown.
    EXPECT_EQ(shown, QStringList{"Fehler Datumseingabe"});
    EXPECT_TRUE(f.edit->hasFocus());
    shown.clear();
    // A later question asked by the form shows only its own text, with no date message in front of
    // it.
    sMessageDlg(QStringLiteral("?_JN"), QStringLiteral("Dateneingabe"), QStringLiteral("Speichern ?"), QString(), {});
    EXPECT_EQ(shown, QStringList{"Speichern ?"});
    // Left for another control once more: told again, the record keeps its date.
    shown.clear();
    f.next->setFocus();
    EXPECT_EQ(shown, QStringList{"Fehler Datumseingabe"});
    EXPECT_EQ(f.table->FieldByName("DATUM").AsDateTime().date(), QDate(2024, 1, 2));
    // The lambda captures `f` and `shown` by reference, so the seam must be cleared while both
    // still exist.
    setMessageSeam({});
}

TEST(TsEdit, RightsLevelThreeRefusesTypingExceptInThePrimaryEdit)
{
    // Rights level 3 is given to the form before it is shown.
    EditFixture f(3);
    f.table->AppendRecord({1, "Meier", QVariant(), "J", 0.0});
    f.edit->SetDataSource(f.source);
    f.edit->SetDataField("ID");
    // Only the primary edit still takes typing at level 3.
    f.edit->SetPrimary(true);
    f.next->SetDataSource(f.source);
    f.next->SetDataField("NAME");
    f.next->setFocus();
    // Both a typed letter and Delete are refused in the NAME edit, and the table stays in browse
    // state.
    type(f.next, "X");
    key(f.next, Qt::Key_Delete);
    EXPECT_EQ(f.next->displayText(), QStringLiteral("Meier"));
    EXPECT_EQ(f.table->State(), dsBrowse);
    f.edit->setFocus();
    type(f.edit, "7");
    EXPECT_EQ(f.edit->displayText(), QStringLiteral("7"));
}

TEST(TsEdit, ClosedDataSetRefusesTyping)
{
    EditFixture f;
    f.edit->SetDataSource(f.source);
    f.edit->SetDataField("NAME");
    // The table is closed after binding, so a field is bound but there is no record to edit.
    f.table->Close();
    f.edit->setFocus();
    type(f.edit, "abc");
    EXPECT_TRUE(f.edit->displayText().isEmpty());
}

TEST(TsEdit, PrimaryEditFindsOrCreatesByRights)
{
    struct Case {
        int recht;
        const char* typed;
        QStringList calls;
        int records;
        const char* shown;   // the key edit's text afterwards
        QStringList said;    // messages, by key
    };
    // The only message key expected in this test, raised when a key may not be created as a new
    // record.
    const QStringList refused{QStringLiteral("SDBCTRL_1660")};
    // With rights 0 and "9", zqFindkey:9 misses and zqFindEdit:9 creates record 3. With rights 2
    // and "9", only zqFindkey:9 runs, the refusal key is shown and "1" comes back. With rights 3
    // and no key, no lookup runs at all. With rights 0 and no key, zqFindEdit runs at once with an
    // empty key.
    const Case cases[] = {
        {0, "2", {"zqFindkey:2"}, 2, "2", {}},
        {0, "9", {"zqFindkey:9", "zqFindEdit:9"}, 3, "9", {}},
        {1, "9", {"zqFindkey:9", "zqFindEdit:9"}, 3, "9", {}},
        {2, "2", {"zqFindkey:2"}, 2, "2", {}},
        // No new record without the right to insert: the key is refused, the record's own key shows again.
        {2, "9", {"zqFindkey:9"}, 2, "1", refused},
        {3, "9", {"zqFindkey:9"}, 2, "1", refused},
        {3, "", {}, 2, "1", {}},           // an empty key would draw a new number
        {0, "", {"zqFindEdit:"}, 3, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.recht) + " " + c.typed);
        QStringList said;
        // Messages are recorded by key, not by text, because the cases expect the key.
        setMessageSeam([&](const MessageRequest& r) {
            said << r.key;
            return int(mrOk);
        });
        FormFixture f(c.recht);
        // A LookupTable replaces the fixture's table as the source's data set, so every key lookup
        // is logged.
        auto* table = new LookupTable(f.form.get());
        table->FieldDefs().Add("ID", ftInteger);
        table->FieldDefs().Add("NAME", ftString, 20);
        table->CreateTable();
        table->Open();
        table->AppendRecord({1, "Eins"});
        table->AppendRecord({2, "Zwei"});
        // Record 1 is current, so its key "1" is what the edit shows again after a refusal.
        table->First();
        f.source->SetDataSet(table);
        auto* key = new TsEdit(f.form.get());
        key->SetDataSource(f.source);
        key->SetDataField("ID");
        key->SetPrimary(true);
        auto* name = new TsEdit(f.form.get());
        name->SetDataSource(f.source);
        name->SetDataField("NAME");
        f.show();
        key->setFocus();
        // The whole key is selected so the typed digits replace it.
        key->selectAll();
        if (*c.typed)
            type(key, QString::fromUtf8(c.typed));
        else
            vamo::test::key(key, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        enter(key);
        EXPECT_EQ(table->calls, c.calls);
        EXPECT_EQ(table->TotalRecordCount(), c.records);
        EXPECT_EQ(key->displayText().trimmed(), QString::fromUtf8(c.shown));
        EXPECT_EQ(said, c.said);
        EXPECT_TRUE(name->hasFocus()); // Enter still moves on
        // The seam captures this iteration's `said`, so it is cleared before the next case.
        setMessageSeam({});
    }
}

TEST(TsEdit, PageKeysMoveThroughRecords)
{
    EditFixture f;
    // Four records, N1 to N4; First() then makes record 1 current.
    for (int i = 1; i <= 4; ++i)
        f.table->AppendRecord({i, QString("N%1").arg(i), QVariant(), "J", 0.0});
    f.table->First();
    f.edit->SetDataSource(f.source);
    f.edit->SetDataField("NAME");
    f.edit->setFocus();
    // Worked example: PageDown goes from 1 to 2, Ctrl+PageDown jumps to the last record (4), and
    // PageUp goes back to 3. After a typed 'x', Ctrl+PageUp leaves the table at 3.
    key(f.edit, Qt::Key_PageDown);
    EXPECT_EQ(f.table->RecNo(), 2);
    key(f.edit, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(f.table->RecNo(), 4);
    key(f.edit, Qt::Key_PageUp);
    EXPECT_EQ(f.table->RecNo(), 3);
    type(f.edit, "x"); // unsaved typing: the keys do nothing
    key(f.edit, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(f.table->RecNo(), 3);
}

namespace {

// Runs the context menu's action `name` the way the menu does: the edit is told the focus went to the popup
// and came back around it.
void runMenuAction(TsEdit* edit, const char* name)
{
    // The menu is owned here and deleted at the end of the function; the action is looked up by
    // its object name.
    std::unique_ptr<QMenu> menu(edit->CreateContextMenu());
    QAction* action = menu->findChild<QAction*>(QString::fromUtf8(name));
    ASSERT_NE(action, nullptr) << name;
    // The focus-out and focus-in with PopupFocusReason bracket the action as the open menu would,
    // so the edit handles the change the way it does on screen.
    QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(edit, &out);
    action->trigger();
    QFocusEvent in(QEvent::FocusIn, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(edit, &in);
}

} // namespace

TEST(TsEdit, ContextMenuPasteAndCutEditTheRecord)
{
    struct Case {
        const char* action;
        const char* stored;
    };
    // Paste puts the clipboard's "Neu" over the selected text; cut and delete remove the selection
    // and leave an empty field.
    const Case cases[] = {{"edit-paste", "Neu"}, {"edit-cut", ""}, {"edit-delete", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        EditFixture f;
        f.table->AppendRecord({1, "Meier", QVariant(), "J", 0.0});
        f.next->SetDataSource(f.source);
        f.next->SetDataField("NAME");
        f.next->setFocus();
        f.next->selectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("Neu"));
        runMenuAction(f.next, c.action);
        EXPECT_EQ(f.table->State(), dsEdit);
        EXPECT_EQ(f.next->displayText(), QString::fromUtf8(c.stored));
        // Moving the focus away writes the edited text into the field.
        f.edit->setFocus();
        EXPECT_EQ(f.table->FieldByName("NAME").AsString(), QString::fromUtf8(c.stored));
    }
}

TEST(TsEdit, RightsLevelThreeRefusesContextMenuPaste)
{
    EditFixture f(3);
    f.table->AppendRecord({1, "Meier", QVariant(), "J", 0.0});
    f.next->SetDataSource(f.source);
    f.next->SetDataField("NAME");
    f.next->setFocus();
    f.next->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("Neu"));
    {
        // The changing entries are grey; copying still goes.
        std::unique_ptr<QMenu> menu(f.next->CreateContextMenu());
        // At rights level 3, the three entries that change the text are disabled.
        for (const char* name : {"edit-cut", "edit-paste", "edit-delete"}) {
            const QAction* action = menu->findChild<QAction*>(QString::fromUtf8(name));
            ASSERT_NE(action, nullptr) << name;
            EXPECT_FALSE(action->isEnabled()) << name;
        }
        // Copy is found by its translated caption, comparing only the part before the tab that
        // carries the shortcut.
        const QString copyCaption = QCoreApplication::translate("QLineEdit", "&Copy");
        const QList<QAction*> actions = menu->actions();
        const auto copy = std::find_if(actions.begin(), actions.end(), [&](const QAction* a) {
            return a->text().section(QLatin1Char('\t'), 0, 0) == copyCaption;
        });
        ASSERT_NE(copy, actions.end());
        EXPECT_TRUE((*copy)->isEnabled());
    }
    // Even when the paste action is triggered directly, the text stays as it was and the table
    // stays in browse state.
    runMenuAction(f.next, "edit-paste");
    EXPECT_EQ(f.next->displayText(), QStringLiteral("Meier"));
    EXPECT_EQ(f.table->State(), dsBrowse);
}
