// A data edit the form makes read-only stays read-only whatever the state of its data set: neither the focus
// coming in nor the record going into edit state (through another edit) lets typing through.
#include "ControlTestSupport.h"
#include "framework/controls/TsEdit.h"
#include "framework/data/Field.h"

#include <QMouseEvent>
#include <functional>
#include <gtest/gtest.h>

using namespace vamo::test;

namespace {

// A left click into the widget, as the mouse gives it: the focus comes with the press.
void click(QWidget* w)
{
    const QPointF at(4, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    w->setFocus(Qt::MouseFocusReason);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

struct ReadOnlyForm : FormFixture {
    TsEdit* number;
    TsEdit* name;
    ReadOnlyForm()
    {
        number = new TsEdit(form.get());
        number->setGeometry(8, 8, 120, 21);
        number->SetDataSource(source);
        number->SetDataField(QStringLiteral("ID"));
        name = new TsEdit(form.get());
        name->setGeometry(8, 40, 120, 21);
        name->SetDataSource(source);
        name->SetDataField(QStringLiteral("NAME"));
        table->Append();
        table->FieldByName(QStringLiteral("ID")).SetAsInteger(7);
        table->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("Alt"));
        table->Post();
        show();
    }
};

} // namespace

TEST(TsEditReadOnly, ARecordInEditOrBrowseTakesNoTypingInAReadOnlyEdit)
{
    struct Case {
        const char* how;
        std::function<void(TsEdit&)> makeReadOnly;
    };
    const Case cases[] = {
        // Forms and designs set it through the platform edit.
        {"platform setter", [](TsEdit& e) { static_cast<QLineEdit&>(e).setReadOnly(true); }},
        {"SetReadOnly", [](TsEdit& e) { e.SetReadOnly(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ReadOnlyForm f;
        c.makeReadOnly(*f.number);

        // Browsing: the focus comes in, the typing is refused and the record stays unchanged.
        click(f.number);
        type(f.number, QStringLiteral("9"));
        EXPECT_EQ(f.table->State(), dsBrowse);
        EXPECT_TRUE(f.number->isReadOnly());

        // Another edit puts the record into edit state; the read-only edit still takes nothing.
        click(f.name);
        type(f.name, QStringLiteral("x"));
        ASSERT_EQ(f.table->State(), dsEdit);
        click(f.number);
        key(f.number, Qt::Key_End);
        type(f.number, QStringLiteral("9"));
        key(f.number, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        EXPECT_TRUE(f.number->isReadOnly());
        EXPECT_EQ(f.number->Text(), QStringLiteral("7"));
        f.table->Post();
        EXPECT_EQ(f.table->FieldByName(QStringLiteral("ID")).AsInteger(), 7);
        EXPECT_TRUE(f.number->isReadOnly());
        EXPECT_TRUE(f.number->ReadOnly());
    }
}

// Made writable again, the edit takes typing as any data edit does.
TEST(TsEditReadOnly, WritableAgainItEditsTheRecord)
{
    ReadOnlyForm f;
    f.number->SetReadOnly(true);
    f.number->SetReadOnly(false);
    click(f.number);
    key(f.number, Qt::Key_End);
    type(f.number, QStringLiteral("8"));
    EXPECT_EQ(f.table->State(), dsEdit);
    key(f.number, Qt::Key_Tab);
    f.table->Post();
    EXPECT_EQ(f.table->FieldByName(QStringLiteral("ID")).AsInteger(), 78);
}
