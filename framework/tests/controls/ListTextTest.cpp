/*
 * Tests for the list and button behaviour of TsEdit, the lookup text TsText and the control class
 * registry, each run on a FormFixture form with its table and data source. A list edit binds its
 * items to a field through the data source: picking an item puts the record into edit, and the
 * field gets the text only once the focus moves on. The button styles either send a command
 * request through BasisDefs().OnExecuteCommand or open the date dialog. A rights level of 3 on the
 * form keeps both the list and the date button from changing the record.
 */
#include "ControlTestSupport.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/ControlMessages.h"
#include "framework/controls/TsDatum.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsPopup.h"
#include "framework/controls/TsText.h"
#include "framework/data/Field.h"
#include "framework/forms/Component.h"

#include <QCalendarWidget>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vamo::test;

namespace {

// A list edit and a second edit that gives the focus somewhere to go, so that leaving the list
// stores its text; changes counts the OnComboChange calls.
struct ListFixture : FormFixture {
    TsEdit* list;
    TsEdit* other;
    int changes = 0;
    explicit ListFixture(TsEditButtonStyle style, const QStringList& items)
    {
        list = new TsEdit(form.get());
        list->setGeometry(8, 8, 120, 21);
        list->SetItems(items);
        list->SetButtonStyle(style);
        list->OnComboChange = [this](TsCustomEdit*) { ++changes; };
        other = new TsEdit(form.get());
        other->setGeometry(8, 40, 120, 21);
        show();
    }
};

} // namespace

// Each typed letter moves to the next item starting with it and wraps around: "b" from an empty
// edit gives Beta, then Bravo, then Beta again.
TEST(TsEditList, ListOnlyTypingCyclesThroughItemsWithThatLetter)
{
    ListFixture f(ebsComboList, {"Alpha", "Beta", "Bravo"});
    f.list->setFocus();
    const char* expected[] = {"Beta", "Bravo", "Beta"};
    for (const char* want : expected) {
        type(f.list, "b");
        EXPECT_EQ(f.list->displayText(), QString::fromUtf8(want));
    }
    type(f.list, "A");
    EXPECT_EQ(f.list->displayText(), QStringLiteral("Alpha"));
    type(f.list, "z"); // no item: nothing changes
    EXPECT_EQ(f.list->displayText(), QStringLiteral("Alpha"));
}

// FindItem searches from the item after the given index and wraps past the end, comparing
// case-sensitively.
TEST(TsEditList, FindItemWrapsFromAfterTheGivenIndex)
{
    TsEdit edit;
    edit.SetItems({"Alpha", "Beta", "Bravo", "Charlie"});
    // From -1 the search starts at Alpha; Beta is the first match.
    EXPECT_EQ(edit.FindItem("B", -1), 1);
    EXPECT_EQ(edit.FindItem("B", 1), 2);
    // From Bravo the search goes on to Charlie, wraps to Alpha, and ends at Beta.
    EXPECT_EQ(edit.FindItem("B", 2), 1);
    EXPECT_EQ(edit.FindItem("b", -1), -1); // case-sensitive
    // An empty text matches any item, so the item after index 0 is found.
    EXPECT_EQ(edit.FindItem("", 0), 1);
    // An index past the end still wraps to the start and finds Alpha at 0.
    EXPECT_EQ(edit.FindItem("Alpha", 99), 0);
}

TEST(TsEditList, EnterInOpenListEditsRecordAndFiresChangeOnce)
{
    ListFixture f(ebsCombo, {"Nord", "Sued", "West"});
    f.table->AppendRecord({1, "Nord", QVariant(), "J", 0.0});
    f.list->SetDataSource(f.source);
    f.list->SetDataField("NAME");
    f.list->setFocus();
    // Alt+Down opens the list.
    key(f.list, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(f.list->DroppedDown());
    ASSERT_NE(f.list->Popup(), nullptr);
    type(f.list, "w"); // incremental search in the list
    // "w" selects West, which is row 2 in the open list.
    EXPECT_EQ(f.list->Popup()->currentRow(), 2);
    enter(f.list);
    EXPECT_FALSE(f.list->DroppedDown());
    EXPECT_EQ(f.changes, 0); // the change arrives as a posted message
    // Posted events are delivered twice, so that a message posted while the first batch is handled
    // also arrives.
    QCoreApplication::sendPostedEvents(f.list);
    QCoreApplication::sendPostedEvents(f.list);
    EXPECT_EQ(f.list->displayText(), QStringLiteral("West"));
    EXPECT_EQ(f.table->State(), dsEdit);
    EXPECT_EQ(f.changes, 1);
    // Moving the focus to the other edit stores the picked text into the record's NAME field.
    f.other->setFocus();
    EXPECT_EQ(f.table->FieldByName("NAME").AsString(), QStringLiteral("West"));
}

TEST(TsEditList, EscapeClosesWithoutApplying)
{
    ListFixture f(ebsCombo, {"Nord", "Sued"});
    f.list->setFocus();
    f.list->ButtonClick();
    ASSERT_TRUE(f.list->DroppedDown());
    key(f.list, Qt::Key_Down);
    // Down moves within the open list, but Escape closes it without taking that item: the text
    // stays empty and OnComboChange never fires.
    escape(f.list);
    QCoreApplication::sendPostedEvents(f.list);
    EXPECT_FALSE(f.list->DroppedDown());
    EXPECT_TRUE(f.list->displayText().isEmpty());
    EXPECT_EQ(f.changes, 0);
}

// Esc in a list edit whose list is closed is passed on to the form once, as every edit passes it on: the form does
// not get it a second time from the edit's parent chain.
TEST(TsEditList, EscapeWithTheListClosedReachesTheFormOnce)
{
    for (const TsEditButtonStyle style : {ebsCombo, ebsComboList}) {
        SCOPED_TRACE(int(style));
        ListFixture f(style, {"Nord", "Sued"});
        // Counts every Escape key press that reaches the form itself, whether it comes from the
        // edit or from the form's parent chain.
        struct EscCounter : QObject {
            int count = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                    ++count;
                return false;
            }
        } counter;
        f.form->installEventFilter(&counter);
        f.list->setFocus();
        ASSERT_FALSE(f.list->DroppedDown());
        escape(f.list);
        // Delivers every posted event, so an Escape passed on a second time would also be counted.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(counter.count, 1);
        f.form->removeEventFilter(&counter);
    }
}

TEST(TsEditList, BoundValueNotInItemsShowsFirstItemWithoutChangingField)
{
    // Tried with a stored value that is not one of the items and with a null value.
    for (const QVariant& stored : {QVariant("Ost"), QVariant()}) {
        ListFixture f(ebsComboList, {"Nord", "Sued"});
        f.table->AppendRecord({1, stored, QVariant(), "J", 0.0});
        f.list->SetDataSource(f.source);
        f.list->SetDataField("NAME");
        EXPECT_EQ(f.list->displayText(), QStringLiteral("Nord"));
        EXPECT_EQ(f.list->ItemIndex(), 0);
        // The list only shows the first item; the field is not written, so the record stays in
        // browse.
        EXPECT_EQ(f.table->State(), dsBrowse);
    }
}

TEST(TsEditList, TwelveItemsShowTenLines)
{
    QStringList items;
    for (int i = 0; i < 12; ++i)
        items << QString("Item %1").arg(i);
    ListFixture f(ebsCombo, items);
    f.list->setFocus();
    f.list->DropDown();
    TsPopup* popup = f.list->Popup();
    ASSERT_NE(popup, nullptr);
    const int row = popup->sizeHintForRow(0);
    // The popup is ten lines high for twelve items, each line at least 11 pixels, plus 4: with
    // 16-pixel rows that gives 164.
    EXPECT_EQ(popup->height(), 10 * std::max(11, row) + 4);
    f.list->CloseUp(false);
}

TEST(TsEditButton, CommandButtonsOnlySendTheirCommand)
{
    struct Case {
        TsEditButtonStyle style;
        const char* command;
        int modal;
        bool start;
    };
    // The grid button sends its command modally (Modal 1) and without the edit's text; the other
    // styles pass the text on as Start.
    const Case cases[] = {
        {ebsHttp, "HTTP", 0, true},
        {ebsMail, "Mailto", 0, true},
        {ebsPhone, "TELEFON", 0, true},
        {ebsGridButton, "zqGridBtn.dll", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        FormFixture f;
        auto* edit = new TsEdit(f.form.get());
        edit->setObjectName("ED_Web");
        edit->SetButtonStyle(c.style);
        edit->setText("www.example.org");
        f.show();
        ASSERT_NE(edit->Button(), nullptr);
        // The button's object name is the edit's object name with SB_ put in front.
        EXPECT_EQ(edit->Button()->objectName(), QStringLiteral("SB_ED_Web"));
        std::vector<CommandRequest> seen;
        BasisDefs().OnExecuteCommand = [&](const CommandRequest& r, QString&) { seen.push_back(r); };
        edit->Button()->click();
        BasisDefs().OnExecuteCommand = nullptr;
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].Name, QString::fromUtf8(c.command));
        EXPECT_EQ(seen[0].Sender, edit);
        EXPECT_EQ(seen[0].Modal, c.modal);
        EXPECT_EQ(seen[0].Start, c.start ? QStringLiteral("www.example.org") : QString());
    }
}

TEST(TsEditButton, OnButtonClickCanSuppressTheAction)
{
    FormFixture f;
    auto* edit = new TsEdit(f.form.get());
    edit->SetButtonStyle(ebsPhone);
    // Setting ok to false in OnButtonClick keeps the button's command from being sent.
    edit->OnButtonClick = [](TsCustomEdit*, const QString&, bool& ok) { ok = false; };
    int commands = 0;
    BasisDefs().OnExecuteCommand = [&](const CommandRequest&, QString&) { ++commands; };
    // WM_EDITBUTTON delivers the button press to the edit directly, without a click on its button.
    QEvent press(vamo::controls::WM_EDITBUTTON);
    QCoreApplication::sendEvent(edit, &press);
    BasisDefs().OnExecuteCommand = nullptr;
    EXPECT_EQ(commands, 0);
}

TEST(TsEditButton, DateButtonOpensOnDialogDefaultAndWritesChosenDate)
{
    FormFixture f;
    f.table->AppendRecord({1, "A", QVariant(), "J", 0.0});
    auto* edit = new TsEdit(f.form.get());
    edit->SetDataSource(f.source);
    edit->SetDataField("DATUM");
    edit->SetButtonStyle(ebsDate);
    // The dialog opens on Dialog.Default when the field is empty.
    edit->Dialog.Default = "24.12.2023";
    auto* other = new TsEdit(f.form.get());
    other->setGeometry(8, 40, 120, 21);
    f.show();
    QDate opened;
    // ButtonClick returns only after the dialog has closed, so this timer runs inside the dialog's
    // own loop: it reads the opening date, picks 29.02.2024 and confirms.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TsDatum*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        opened = dialog->ED_Kalender->selectedDate();
        dialog->ED_Kalender->setSelectedDate(QDate(2024, 2, 29));
        dialog->BT_OK->click();
    });
    edit->ButtonClick();
    EXPECT_EQ(opened, QDate(2023, 12, 24));
    EXPECT_EQ(f.table->State(), dsEdit);
    // The chosen date is shown in dd.MM.yyyy form, and the data link is marked as modified.
    EXPECT_EQ(edit->Text(), QStringLiteral("29.02.2024"));
    EXPECT_TRUE(edit->DataLink().Modified());
    QApplication::setActiveWindow(f.form.get()); // no window manager gives the form back its activation
    edit->setFocus();
    // Leaving the edit writes the date into DATUM.
    other->setFocus();
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(f.table->FieldByName("DATUM").AsDateTime().date(), QDate(2024, 2, 29));
}

namespace {

// Records the key it is given in the query parameters at position 1, and answers with an AUSGABE
// column that holds "Bez " followed by that key.
class FakeSql : public ClientSqlSource {
public:
    QStringList queries;
    QVariant query(TDataSet*, const QString& sql, const ResultRow& params) override
    {
        queries << params.value(1).toString();
        return ResultRow{QStringLiteral("AUSGABE"), QStringLiteral("Bez ") + params.value(1).toString()};
    }
};

} // namespace

TEST(TsText, LooksUpOncePerKeyChangeAndWaitsWhileHidden)
{
    FormFixture f;
    f.table->AppendRecord({1, "100", QVariant(), "J", 0.0});
    f.table->AppendRecord({2, "100", QVariant(), "J", 0.0});
    f.table->AppendRecord({3, "", QVariant(), "J", 0.0});
    f.table->AppendRecord({4, "200", QVariant(), "J", 0.0});
    f.table->First();
    auto* text = new TsText(f.form.get());
    auto sql = std::make_shared<FakeSql>();
    text->SetSqlSource(sql);
    text->SetClientSQL("select BEZEICH1 ausgabe from KST where KSTNR = :feldname");
    text->hide();
    text->SetDataSource(f.source);
    text->SetDataField("NAME");
    f.show();
    // A hidden TsText sends no query and only marks its lookup as pending.
    EXPECT_TRUE(sql->queries.isEmpty()); // hidden: waits for its first paint
    EXPECT_TRUE(text->LookupPending());
    text->show();
    // grab() paints the control; the lookup it then posts is delivered by the next line.
    text->grab();
    QCoreApplication::sendPostedEvents(text); // the lookup follows the first paint
    EXPECT_EQ(sql->queries, QStringList{"100"});
    EXPECT_EQ(text->displayText(), QStringLiteral("Bez 100"));
    // Records 1 and 2 have the same key, 100, so no second query is sent.
    f.table->Next(); // same key
    EXPECT_EQ(sql->queries.size(), 1);
    // An empty key clears the text without sending any query.
    f.table->Next(); // empty key: empty text, no query
    EXPECT_EQ(sql->queries.size(), 1);
    EXPECT_TRUE(text->displayText().isEmpty());
    f.table->Next();
    EXPECT_EQ(sql->queries, (QStringList{"100", "200"}));
    EXPECT_EQ(text->displayText(), QStringLiteral("Bez 200"));
    // The lookup text never takes the focus.
    EXPECT_EQ(text->focusPolicy(), Qt::NoFocus);
}

TEST(ControlClasses, MasksCreateControlsByName)
{
    // The control classes must be registered before the registry can create any control by name.
    vamo::controls::ensureControlClasses();
    auto& registry = vamo::forms::componentClasses();
    for (const char* name : {"TsEdit", "TsText", "TsCheck", "TsMemo"}) {
        // Each name must find a class whose create gives an object of that same class name.
        const vamo::forms::ClassInfo* cls = registry.find(name);
        ASSERT_NE(cls, nullptr) << name;
        std::unique_ptr<QObject> obj(cls->create(nullptr));
        EXPECT_STREQ(obj->metaObject()->className(), name);
    }
    std::unique_ptr<QObject> obj(registry.find("TsEdit")->create(nullptr));
    // Attaches the streamed-property state that setComponentProperty and componentProperty work
    // on.
    vamo::forms::attachComponentState(obj.get(), *registry.find("TsEdit"));
    using vamo::forms::StreamValue;
    EXPECT_TRUE(vamo::forms::setComponentProperty(obj.get(), "EditMask", StreamValue(QStringLiteral("N7.2"))));
    // Enum values such as ButtonStyle are given as identifiers, and flags such as Primary as
    // booleans.
    EXPECT_TRUE(vamo::forms::setComponentProperty(obj.get(), "ButtonStyle", StreamValue::ident("ebsDate")));
    EXPECT_TRUE(vamo::forms::setComponentProperty(obj.get(), "Primary", StreamValue::boolean(true)));
    auto* edit = static_cast<TsEdit*>(obj.get());
    EXPECT_EQ(edit->EditMask(), QStringLiteral("N7.2"));
    EXPECT_EQ(edit->ButtonStyle(), ebsDate);
    EXPECT_TRUE(edit->Primary());
    // After these settings the component state reports CR as true.
    EXPECT_EQ(vamo::forms::componentProperty(obj.get(), "CR")->toBool(), true);
}

TEST(TsEditButton, RightsLevelThreeRefusesTheDateButton)
{
    FormFixture f(3);
    f.table->AppendRecord({1, "A", QDate(2024, 1, 2), "J", 0.0});
    auto* edit = new TsEdit(f.form.get());
    edit->SetDataSource(f.source);
    edit->SetDataField("DATUM");
    edit->SetButtonStyle(ebsDate);
    f.show();
    bool opened = false;
    // The callback is tied to the form, so it is only run while the form exists; it would confirm
    // a date if a dialog opened.
    QTimer::singleShot(0, f.form.get(), [&] {
        auto* dialog = qobject_cast<TsDatum*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        opened = true;
        dialog->ED_Kalender->setSelectedDate(QDate(2024, 2, 29));
        dialog->BT_OK->click();
    });
    edit->ButtonClick();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(opened);
    // The shown date and the field stay as stored, and the record stays in browse.
    EXPECT_EQ(edit->Text(), QStringLiteral("02.01.2024"));
    EXPECT_FALSE(edit->DataLink().Modified());
    EXPECT_EQ(f.table->State(), dsBrowse);
}

TEST(TsEditList, RightsLevelThreeRefusesPickingFromTheList)
{
    ListFixture f(ebsCombo, {"Nord", "Sued", "West"});
    // The rights level is raised after the fixture is built and before the record is bound.
    f.form->Recht = 3;
    f.table->AppendRecord({1, "Nord", QVariant(), "J", 0.0});
    f.list->SetDataSource(f.source);
    f.list->SetDataField("NAME");
    f.other->setFocus();
    // Moving the focus from the other edit gives the list a fresh focus entry before it opens.
    f.list->setFocus();
    f.list->DropDown();
    ASSERT_NE(f.list->Popup(), nullptr);
    TsPopup* popup = f.list->Popup();
    const QRect row = popup->visualItemRect(popup->item(2));
    // A press and a release on row 2 (West) in the popup's viewport stand in for the operator's
    // click.
    QMouseEvent press(QEvent::MouseButtonPress, row.center(), popup->mapToGlobal(row.center()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(popup->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, row.center(), popup->mapToGlobal(row.center()), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(popup->viewport(), &release);
    QCoreApplication::sendPostedEvents(f.list);
    QCoreApplication::sendPostedEvents(f.list);
    // The click closes the list, but at this level neither the text nor the record changes, and
    // OnComboChange never fires.
    EXPECT_FALSE(f.list->DroppedDown());
    EXPECT_EQ(f.list->displayText(), QStringLiteral("Nord"));
    EXPECT_EQ(f.table->State(), dsBrowse);
    EXPECT_EQ(f.changes, 0);
}
