/*
 * Reads a design with two memory tables and a data source into a TsForm root, then binds the name
 * references between them. It then checks that the properties and links arrived on the live
 * objects. Last, it writes the components back out and compares the result with the parsed design
 * written by the same writer. The order is build, then bind, then inspect, then dump.
 */
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/StreamWriter.h"
#include "framework/forms/TsForm.h"

#include <gtest/gtest.h>

using namespace vamo::forms;

namespace {

// The master table carries field definitions, a filter, an index and ReadOnly. DS_Master points at
// the master by name. TA_Detail follows the master through MasterSource, DetailFields and
// MasterFields, so both directions of reference are exercised.
const char* const kTables = "object F: TsForm\n"
                            "  object TA_Master: TkbmMemTable\n"
                            "    Active = True\n"
                            "    Filter = 'BETRAG > 0'\n"
                            "    FieldDefs = <\n"
                            "      item\n        Name = 'KTNR'\n        DataType = ftString\n        Size = 20\n      end\n"
                            "      item\n        Name = 'BETRAG'\n        DataType = ftFloat\n      end>\n"
                            "    IndexFieldNames = 'KTNR'\n"
                            "    ReadOnly = True\n"
                            "    Left = 16\n    Top = 8\n"
                            "  end\n"
                            "  object DS_Master: TDataSource\n    AutoEdit = False\n    DataSet = TA_Master\n    Left = 48\n    Top = 8\n  end\n"
                            "  object TA_Detail: TkbmMemTable\n    MasterFields = 'KTNR'\n    DetailFields = 'KONTO'\n"
                            "    MasterSource = DS_Master\n    Left = 80\n    Top = 8\n  end\n"
                            "end\n";

} // namespace

TEST(DataClasses, TablesAndSourcesReadBindAndWriteBack)
{
    TsForm root;
    std::vector<ReaderIssue> issues;
    // Records each issue and answers true so that reading goes on. The test then requires that
    // none were raised.
    ComponentBuilder builder(componentClasses(), [&](const ReaderIssue& i) {
        issues.push_back(i);
        return true;
    });
    const StreamObject tree = readStreamBytes(kTables);
    builder.build(tree, &root, *componentClasses().find(QStringLiteral("TsForm")));
    // gtest builds the streamed message only when the assertion fails, so issues[0] is read only
    // when at least one issue exists.
    ASSERT_TRUE(issues.empty()) << issues[0].message.toStdString();
    // DataSet and MasterSource are still bare names after building. They point at objects only
    // once bindComponents resolves them, which needs no handlers here.
    ASSERT_TRUE(bindComponents(&root, HandlerTable()).ok());

    auto* master = root.findChild<TkbmMemTable*>(QStringLiteral("TA_Master"));
    auto* source = root.findChild<TDataSource*>(QStringLiteral("DS_Master"));
    auto* detail = root.findChild<TkbmMemTable*>(QStringLiteral("TA_Detail"));
    ASSERT_TRUE(master && source && detail);
    EXPECT_TRUE(master->Active()); // opened once the design was read, with the fields of its definitions
    EXPECT_EQ(master->FieldCount(), 2);
    EXPECT_EQ(master->FieldByName(QStringLiteral("KTNR")).Size(), 20);
    EXPECT_EQ(master->Filter(), "BETRAG > 0");
    EXPECT_TRUE(master->ReadOnly);
    EXPECT_EQ(master->IndexFieldNames(), "KTNR");
    EXPECT_EQ(source->DataSet(), master);
    EXPECT_FALSE(source->AutoEdit);
    EXPECT_EQ(detail->MasterSource(), source);
    EXPECT_EQ(detail->DetailFields(), "KONTO");

    // Both sides go through writeStreamBytes, so only a real difference in content shows.
    // Comparing strings puts both texts into the failure message.
    EXPECT_EQ(QString::fromLatin1(writeStreamBytes(dumpComponents(&root))).toStdString(),
              QString::fromLatin1(writeStreamBytes(tree)).toStdString());
}
