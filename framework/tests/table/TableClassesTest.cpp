// The paged table in stored designs.
#include "framework/forms/FormBuilder.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/StreamWriter.h"
#include "framework/forms/TsForm.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"

#include <gtest/gtest.h>

using namespace vamo::forms;

namespace {

// A stored design of a form holding one TsTable. Each property the test below checks back after
// reading is written here in the stream format, including two Satzarten items, an SQL of two lines
// and the AfterPost handler name.
const char* const kDesign = "object F: TsForm\n"
                            "  object TA_Kst: TsTable\n"
                            "    Options = [soRefreshAfterPost]\n"
                            "    Satzarten = <\n"
                            "      item\n        DataType = ftString\n        Name = 'SATZART'\n"
                            "        ParamType = ptInput\n        Value = 'K'\n      end\n"
                            "      item\n        DataType = ftInteger\n        Name = 'JAHR'\n"
                            "        ParamType = ptInput\n        Value = 2024\n      end>\n"
                            "    SQL.Strings = (\n      'select * from KST'\n      'order by KSTNR')\n"
                            "    KeyFields = 'KSTNR'\n"
                            "    openOption = poLast\n"
                            "    AfterPost = TA_KstAfterPost\n"
                            "    Bufferchunks = 40\n"
                            "    Tablename = 'KST'\n"
                            "    Locking = False\n"
                            "    Defaultfields = 'ANLBED=ANNA'\n"
                            "    Left = 16\n    Top = 8\n"
                            "  end\n"
                            "end\n";

std::unique_ptr<TsForm> build(const QByteArray& text, std::vector<ReaderIssue>& issues, const HandlerTable& handlers)
{
    // The table classes are registered before the builder looks up TsTable in componentClasses.
    vamo::table::ensureTableClasses();
    auto root = std::make_unique<TsForm>();
    // Every reader issue is collected into `issues` for the caller to check.
    ComponentBuilder builder(componentClasses(), [&](const ReaderIssue& i) {
        issues.push_back(i);
        return true;
    });
    builder.build(readStreamBytes(text), root.get(), *componentClasses().find(QStringLiteral("TsForm")));
    // Binding resolves handler names such as TA_KstAfterPost against `handlers`.
    EXPECT_TRUE(bindComponents(root.get(), handlers).ok());
    return root;
}

} // namespace

TEST(TableClasses, ATableOfAStoredDesignReadsBindsAndWritesBack)
{
    std::vector<ReaderIssue> issues;
    int posted = 0;
    HandlerTable handlers;
    handlers.addNotify(QStringLiteral("TA_KstAfterPost"), [&](QObject*) { ++posted; });
    auto form = build(kDesign, issues, handlers);
    // The streamed issues[0] is evaluated only when the assertion fails, that is, when there is at
    // least one issue.
    ASSERT_TRUE(issues.empty()) << issues[0].message.toStdString();
    auto* t = form->findChild<TsTable*>(QStringLiteral("TA_Kst"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Options, TsOptions(soRefreshAfterPost));
    ASSERT_EQ(t->Satzarten().Count(), 2);
    EXPECT_EQ(t->Satzarten()[0].Value, QVariant(QStringLiteral("K")));
    EXPECT_EQ(t->Satzarten()[1].Value.toInt(), 2024);
    EXPECT_EQ(t->SQL(), (QStringList{QStringLiteral("select * from KST"), QStringLiteral("order by KSTNR")}));
    EXPECT_EQ(t->KeyFields, "KSTNR");
    EXPECT_EQ(t->openOption, poLast);
    EXPECT_EQ(t->Bufferchunks(), 40);
    EXPECT_FALSE(t->Locking);
    // WriteOption is not in the design, so it holds its default, true; for the same reason the
    // written text leaves it out.
    EXPECT_TRUE(t->WriteOption);
    EXPECT_EQ(t->Defaultfields, "ANLBED=ANNA");
    ASSERT_TRUE(t->AfterPost);
    // Calling the bound AfterPost runs the handler registered under TA_KstAfterPost, which counts
    // once.
    t->AfterPost(*t);
    EXPECT_EQ(posted, 1);

    // Written back and read again, the design stays as it is.
    const QByteArray written = writeStreamBytes(dumpComponents(form.get()));
    std::vector<ReaderIssue> again;
    auto second = build(written, again, handlers);
    EXPECT_EQ(writeStreamBytes(dumpComponents(second.get())), written);
    EXPECT_TRUE(written.contains("Satzarten = <")) << written.toStdString();
    EXPECT_FALSE(written.contains("WriteOption")) << written.toStdString(); // defaults are not written
    // The class registry records TsTable as inheriting from TsCustomTable.
    EXPECT_TRUE(componentClasses().find(QStringLiteral("TsTable"))->inherits(QStringLiteral("TsCustomTable")));
}
