// The text editor's reply (F4) goes into a memo only as a change of its record: on a form whose level refuses
// the change (the record's writes are governed by the form) the memo keeps showing what is stored and nothing
// goes into edit; where the level allows it the reply is taken over as before.
#include "ControlTestSupport.h"
#include "framework/controls/TsMemo.h"
#include "framework/data/Field.h"

#include <gtest/gtest.h>

using namespace vamo::test;

TEST(TsMemoRights, TheEditorsReplyChangesOnlyARecordTheLevelLetsChange)
{
    struct Case {
        int level;
        bool taken;
    };
    for (const Case& c : {Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(c.level);
        FormFixture f(c.level);
        f.table->Append();
        f.table->FieldByName(QStringLiteral("ID")).SetAsInteger(1);
        f.table->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("Alt"));
        f.table->Post();
        f.table->GuardWrites = true;
        auto* memo = new TsMemo(f.form.get());
        memo->setGeometry(8, 8, 200, 100);
        memo->SetDataSource(f.source);
        memo->SetDataField(QStringLiteral("NAME"));
        f.show();
        ASSERT_EQ(memo->toPlainText(), QStringLiteral("Alt"));
        EXPECT_NO_THROW(memo->ApplyEditorContent(QByteArrayLiteral("Neu")));
        EXPECT_EQ(f.table->State(), c.taken ? dsEdit : dsBrowse);
        EXPECT_EQ(memo->toPlainText(), c.taken ? QStringLiteral("Neu") : QStringLiteral("Alt"));
        if (c.taken) {
            f.table->Post();
            EXPECT_EQ(f.table->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Neu"));
        }
    }
}
