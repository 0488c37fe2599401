/*
 * Runs the reorganisation with the shipped metadata folder, located at run time, on a temporary
 * database; each test is skipped when that folder is absent. The first test builds a client
 * database from nothing, imports default data and writes the base records, then checks that a
 * second run finds neither structure nor data to change. The second requests cancellation as soon
 * as the index stage begins. It then checks that no further statement ran and which base records
 * get written.
 */
#include "admin/tests/metadaten/MetaDatenModel.h"
#include "admin/tests/reorg/QStringPrint.h"
#include "admin/tests/reorg/ReorgFixture.h"
#include "framework/core/BasisDefs.h"

#include <gtest/gtest.h>

using vamo::test::ReorgRun;
using vamo::test::TempDatabase;

namespace {

class ShippedStructure : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = vamo::metadaten::metaDatenFolder();
        if (folder.isEmpty())
            GTEST_SKIP() << "db/MetaDaten not found";
        // Set only after the folder was found; TearDown clears it in either case.
        BasisDefs().Database = &t.db();
    }
    void TearDown() override { BasisDefs().Database = nullptr; }
    TempDatabase t;
    QString folder;
};

// The client database is built from nothing by the shipped metadata and default data; a second check finds
// neither structure nor default data to change.
TEST_F(ShippedStructure, NewClientDatabaseReachesAFixpoint)
{
    {
        ReorgRun run(t.path(), folder);
        // Set before Check.
        run.reorg->Neuanlage = true;
        ASSERT_FALSE(run.reorg->MetaFiles.isEmpty());
        ASSERT_TRUE(run.reorg->Check()) << run.all().toStdString();
        EXPECT_EQ(run.reorg->RunTodo(), 0) << run.all().toStdString();
        // The XML file list must be loaded before the default data can be imported.
        run.reorg->LoadXmlFileList();
        run.reorg->ImportDefaultData();
        // Level 10 holds errors; none may occur.
        EXPECT_TRUE(run.lines(10).isEmpty()) << run.all().toStdString();
        // Level 5 reports the inserted rows.
        EXPECT_FALSE(run.lines(5).filter(QStringLiteral("Sätze eingefügt")).isEmpty()) << run.all().toStdString();
        BasisDefs().SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        // WriteBaseRecords reads these settings.
        BasisDefs().SetValue(QStringLiteral("PROGVERSION"), QStringLiteral("2.0"));
        EXPECT_TRUE(run.reorg->WriteBaseRecords(QStringLiteral("1"), QStringLiteral("Firma"), QString(), QString(),
                                                QString(), QStringLiteral("hash"), QString(), QStringLiteral("menu")))
            << run.all().toStdString();
    }
    // The VI record for program VAMO carries the version "2.0" set above.
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("SELECT F1 FROM BRQDEF WHERE SATZART = 'VI' AND IND1 = 'VAMO'")),
              QVariantList{QStringLiteral("2.0")});
    ReorgRun again(t.path(), folder);
    // Loaded before Check so the default data is compared as well.
    again.reorg->LoadXmlFileList();
    ASSERT_TRUE(again.reorg->Check()) << again.all().toStdString();
    EXPECT_TRUE(again.reorg->todo().isEmpty()) << again.all().toStdString();
    EXPECT_TRUE(again.noChanges()) << again.all().toStdString();
}

TEST_F(ShippedStructure, ACancelledRunStopsBetweenStatementsAndKeepsTheVersion)
{
    ReorgRun run(t.path(), folder);
    ASSERT_TRUE(run.reorg->Check());
    bool indices = false;
    int afterCancel = 0;
    QStringList seen;
    run.reorg->OnProtocol = [&](const QString& text, int level) {
        seen << QString::number(level) + QLatin1Char('|') + text;
        // A level-4 line "INDEX" marks the start of the index stage; cancellation is requested
        // there.
        if (level == 4 && text == QLatin1String("INDEX")) {
            indices = true;
            run.reorg->CancelRequested = true;
        } else if (indices && level == 3 && text.endsWith(QLatin1String(" ok"))) {
            // Counts statements reported as done after the cancel request; none may appear.
            ++afterCancel;
        }
    };
    // A cancelled run counts no failures.
    EXPECT_EQ(run.reorg->RunTodo(), 0) << seen.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(indices);
    EXPECT_EQ(afterCancel, 0);
    BasisDefs().SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
    EXPECT_TRUE(run.reorg->WriteBaseRecords(QStringLiteral("1"), QStringLiteral("Firma"), QString(), QString(),
                                            QString(), QStringLiteral("hash"), QString(), QStringLiteral("menu")));
    // After the cancelled run, the test expects no VI record to be written, while the FA1 record
    // is written.
    EXPECT_TRUE(t.db().SelectRow(QStringLiteral("SELECT F1 FROM BRQDEF WHERE SATZART = 'VI'")).isEmpty());
    EXPECT_FALSE(t.db().SelectRow(QStringLiteral("SELECT F1 FROM BRQDEF WHERE SATZART = 'FA1'")).isEmpty());
}

} // namespace
