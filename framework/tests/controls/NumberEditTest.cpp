// An edit of a number field takes a number only: a text it cannot read as one is refused when the edit is left, with
// the words the field gives, and the field keeps its value.
#include "ControlTestSupport.h"
#include "framework/controls/TsEdit.h"
#include "framework/data/Field.h"
#include "tests/TestApplication.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <optional>

using namespace vamo::test;

TEST(NumberEdit, TakesANumberOnly)
{
    struct Case {
        const char* text;
        bool pasted;
        std::optional<double> stored; // nothing: refused
    };
    const Case cases[] = {
        {"-", false, std::nullopt},       {"1,2,3", false, std::nullopt}, {"nan", true, std::nullopt},
        {"inf", true, std::nullopt},      {"1e999", true, std::nullopt},  {"12,5", false, 12.5},
        {"1.234,50", true, 1234.5},       {"", false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Before the form: leaving a refused text once more as the form closes is refused alike.
        const ExpectedActionErrors refused;
        FormFixture f;
        auto* edit = new TsEdit(f.form.get());
        edit->setGeometry(8, 8, 120, 21);
        auto* next = new TsEdit(f.form.get());
        next->setGeometry(8, 40, 120, 21);
        f.show();
        f.table->AppendRecord({1, "Meier", QVariant(), "J", 10.0});
        edit->SetDataSource(f.source);
        edit->SetDataField("BETRAG");
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        edit->selectAll();
        const QString text = QString::fromUtf8(c.text);
        if (c.pasted) {
            QGuiApplication::clipboard()->setText(text);
            key(edit, Qt::Key_V, Qt::ControlModifier);
        } else if (text.isEmpty()) {
            key(edit, Qt::Key_Delete);
        } else {
            type(edit, text);
        }
        next->setFocus();
        if (c.stored) {
            EXPECT_TRUE(refused.texts().isEmpty()) << refused.texts().join(u'\n').toStdString();
            EXPECT_DOUBLE_EQ(f.table->FieldByName("BETRAG").AsFloat(), *c.stored);
        } else {
            EXPECT_EQ(refused.texts(), QStringList{QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(text)});
            EXPECT_DOUBLE_EQ(f.table->FieldByName("BETRAG").AsFloat(), 10.0);
            EXPECT_TRUE(edit->hasFocus());
        }
    }
}
