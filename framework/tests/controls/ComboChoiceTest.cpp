// A choice made in the open list of a combo bound to a field: by keys (Down, End, a typed letter, then Return) or
// by a click on a line, in a form and in a modal dialog. Each way makes the chosen item the one in force: its text,
// its index (which the forms' change handlers read) and the field of the edited record.
#include "ControlTestSupport.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsPopup.h"
#include "framework/data/Field.h"

#include <QShortcut>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace vamo::test;

namespace {

const QStringList kItems{"Nord", "Sued", "West", "Ost"};

struct ChoiceFixture : FormFixture {
    TsEdit* list = nullptr;
    TsEdit* other = nullptr;
    std::vector<int> indexAtChange; // ItemIndex() seen by each change handler call
    int shortcuts = 0;

    ChoiceFixture(TsEditButtonStyle style, bool modal)
    {
        table->AppendRecord({1, "Nord", QVariant(), "J", 0.0});
        list = new TsEdit(form.get());
        list->setGeometry(8, 8, 120, 21);
        list->SetItems(kItems);
        list->SetButtonStyle(style);
        list->SetDataSource(source);
        list->SetDataField("NAME");
        list->OnComboChange = [this](TsCustomEdit* e) { indexAtChange.push_back(e->ItemIndex()); };
        other = new TsEdit(form.get());
        other->setGeometry(8, 40, 120, 21);
        // Shortcuts of the form on the keys the open list takes (a navigation bar's End, for one).
        for (const int k : {int(Qt::Key_End), int(Qt::Key_Down), int(Qt::Key_Return), int(Qt::Key_W)}) {
            auto* shortcut = new QShortcut(QKeySequence(k), form.get());
            QObject::connect(shortcut, &QShortcut::activated, [this] { ++shortcuts; });
        }
        if (modal)
            form->setWindowModality(Qt::ApplicationModal);
        show();
        other->setFocus();
        list->setFocus();
    }

    ~ChoiceFixture() { form->hide(); }

    TsPopup* drop()
    {
        key(list, Qt::Key_Down, Qt::AltModifier);
        return list->Popup();
    }

    // A click on a line of the open list, delivered the way the window system delivers it (a modal window blocks
    // the windows outside its own).
    void click(int row)
    {
        TsPopup* popup = list->Popup();
        QWindow* window = popup->window()->windowHandle();
        const QPoint at = popup->viewport()->mapTo(popup->window(), popup->visualItemRect(popup->item(row)).center());
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
    }
};

// Keys as the keyboard sends them (a shortcut of the window gets its chance first).
void keys(ChoiceFixture& f, std::initializer_list<Qt::Key> ks)
{
    for (const Qt::Key k : ks)
        QTest::keyClick(f.list, k);
}

struct ChoiceCase {
    const char* name;
    std::function<void(ChoiceFixture&)> choose;
    int chosen;
};

} // namespace

TEST(TsEditListChoice, KeysAndClicksInTheOpenListStoreTheChosenItem)
{
    const ChoiceCase cases[] = {
        {"Down, Return", [](ChoiceFixture& f) { keys(f, {Qt::Key_Down, Qt::Key_Return}); }, 1},
        {"End, Return", [](ChoiceFixture& f) { keys(f, {Qt::Key_End, Qt::Key_Return}); }, 3},
        {"typed letter, Return", [](ChoiceFixture& f) { keys(f, {Qt::Key_W, Qt::Key_Return}); }, 2},
        {"click on a line", [](ChoiceFixture& f) { f.click(2); }, 2},
    };
    for (const TsEditButtonStyle style : {ebsComboList, ebsCombo}) {
        for (const bool modal : {false, true}) {
            for (const ChoiceCase& c : cases) {
                SCOPED_TRACE(testing::Message() << c.name << (modal ? ", modal dialog" : ", form")
                                                << (style == ebsCombo ? ", combo" : ", list only"));
                ChoiceFixture f(style, modal);
                ASSERT_NE(f.drop(), nullptr);
                c.choose(f);
                QCoreApplication::sendPostedEvents(f.list);
                QCoreApplication::sendPostedEvents(f.list);
                const QString chosen = kItems[c.chosen];
                EXPECT_FALSE(f.list->DroppedDown());
                EXPECT_EQ(f.list->displayText(), chosen);
                EXPECT_EQ(f.list->ItemIndex(), c.chosen);
                EXPECT_EQ(f.indexAtChange, std::vector<int>{c.chosen});
                EXPECT_EQ(f.shortcuts, 0);
                EXPECT_EQ(f.table->State(), dsEdit);
                f.other->setFocus();
                EXPECT_EQ(f.table->FieldByName("NAME").AsString(), chosen);
            }
        }
    }
}
