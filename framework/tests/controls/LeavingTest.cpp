// Leaving the last field of a record and the close question. The last field stores the record when the operator
// moves on in the form (Tab, a click), never when a question, a message or another window takes the focus: the
// record then waits for the form's save or its close question. The close question stores or throws away what is in
// edit, asks nothing at a read-only rights level (where nothing is stored), and its "Ja" never fails on a record
// that is no longer in edit.
#include "ControlTestSupport.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsMemo.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/table/TsTable.h"

#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace vamo::test;

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The last field of the form (an edit, a memo or a check box on KENN or NAME) after an edit that comes first.
struct LastFieldForm : FormFixture {
    TsEdit* first = nullptr;
    QWidget* last = nullptr;

    explicit LastFieldForm(const char* kind)
    {
        table->AppendRecord({1, "A", QVariant(), "0", 0.0});
        first = new TsEdit(form.get());
        first->SetDataSource(source);
        first->SetDataField(QStringLiteral("ID"));
        first->setGeometry(10, 10, 100, 20);
        const QString k = QString::fromLatin1(kind);
        if (k == QLatin1String("edit")) {
            auto* e = new TsEdit(form.get());
            e->SetDataSource(source);
            e->SetDataField(QStringLiteral("NAME"));
            e->SetLastField(true);
            last = e;
        } else if (k == QLatin1String("memo")) {
            auto* m = new TsMemo(form.get());
            m->SetDataSource(source);
            m->SetDataField(QStringLiteral("NAME"));
            m->SetLastField(true);
            last = m;
        } else {
            auto* c = new TsCheck(form.get());
            c->SetDataSource(source);
            c->SetDataField(QStringLiteral("KENN"));
            c->SetLastField(true);
            last = c;
        }
        last->setGeometry(10, 40, 200, 40);
        show();
        settle();
    }

    // Changes the last field with keys, as the operator does.
    void change()
    {
        last->setFocus(Qt::MouseFocusReason);
        settle();
        if (auto* c = qobject_cast<TsCheck*>(last))
            QTest::keyClick(c, Qt::Key_Space);
        else
            QTest::keyClicks(last->focusProxy() ? last->focusProxy() : last, QStringLiteral("xy"));
        settle();
    }
};

} // namespace

// Takes the focus back once when it leaves the watched control, as a control that refuses its input does.
struct TakesFocusBack : QObject {
    QWidget* control;
    bool done = false;
    explicit TakesFocusBack(QWidget* c) : control(c) { c->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == control && e->type() == QEvent::FocusOut && !done) {
            done = true;
            control->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }
};

TEST(LastField, StoresWhenTheOperatorMovesOnAndWaitsWhenAnotherWindowTakesTheFocus)
{
    struct Case {
        const char* kind;
        const char* leaving;
        bool posted;
    };
    const Case cases[] = {
        {"edit", "tab", true},          {"memo", "click", true},          {"check", "tab", true},
        {"edit", "program", true},      {"edit", "window", false},        {"memo", "window", false},
        {"check", "window", false},     {"edit", "passed", false},        {"memo", "passed", false},
        {"check", "passed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.leaving);
        LastFieldForm f(c.kind);
        const QString leaving = QString::fromLatin1(c.leaving);
        QWidget other;
        if (leaving == QLatin1String("passed")) {
            // The first edit is changed and left with Tab for the last field, but takes the focus back at once:
            // the last field only had the focus pass through.
            f.first->setFocus(Qt::MouseFocusReason);
            settle();
            QTest::keyClicks(f.first, QStringLiteral("5"));
            ASSERT_EQ(f.table->State(), dsEdit);
            TakesFocusBack back(f.first);
            QTest::keyClick(f.first, Qt::Key_Tab);
            settle();
            EXPECT_TRUE(f.first->hasFocus());
            EXPECT_EQ(f.table->State(), dsEdit);
            f.table->Cancel();
            continue;
        }
        f.change();
        ASSERT_EQ(f.table->State(), dsEdit);
        if (leaving == QLatin1String("tab")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        } else if (leaving == QLatin1String("click")) {
            QTest::mouseClick(f.first, Qt::LeftButton);
            f.first->setFocus(Qt::MouseFocusReason);
        } else if (leaving == QLatin1String("window")) {
            // A question or another window of the program.
            auto* button = new QPushButton(QStringLiteral("OK"), &other);
            other.show();
            QApplication::setActiveWindow(&other);
            button->setFocus(Qt::ActiveWindowFocusReason);
        } else {
            f.first->setFocus();
        }
        settle();
        EXPECT_EQ(f.table->State(), c.posted ? dsBrowse : dsEdit);
        f.table->Cancel();
    }
}

TEST(CloseQuestion, StoresOrThrowsAwayAndAsksNothingAtAReadOnlyLevel)
{
    struct Case {
        int recht;
        int answer;
        bool postedMeanwhile; // the record left edit while the question showed
        bool asked;
        const char* stored;   // NAME afterwards
        bool mayClose;
    };
    const Case cases[] = {
        {0, mrYes, false, true, "neu", true},  {2, mrYes, false, true, "neu", true},
        {0, mrNo, false, true, "alt", true},   {0, mrCancel, false, true, "neu", false},
        {3, mrYes, false, false, "alt", true}, {4, mrYes, false, false, "alt", true},
        {0, mrYes, true, true, "neu", true},   {0, mrNo, true, true, "neu", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("level %1 answer %2 posted %3").arg(c.recht).arg(c.answer).arg(c.postedMeanwhile).toStdString());
        FormFixture f(c.recht);
        f.table->AppendRecord({1, "alt", QVariant(), "0", 0.0});
        f.table->Edit();
        f.table->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("neu"));
        bool asked = false;
        setMessageSeam([&](const MessageRequest& r) {
            asked = r.text == QStringLiteral("Daten wurden geändert. Speichern?");
            if (c.postedMeanwhile)
                f.table->Post();
            return c.answer;
        });
        bool mayClose = false;
        EXPECT_NO_THROW(mayClose = AskSaveChanges(*f.table));
        setMessageSeam({});
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(mayClose, c.mayClose);
        EXPECT_EQ(f.table->FieldByName(QStringLiteral("NAME")).AsString(), QString::fromLatin1(c.stored));
        if (c.mayClose) {
            EXPECT_EQ(f.table->State(), dsBrowse);
        }
    }
}
